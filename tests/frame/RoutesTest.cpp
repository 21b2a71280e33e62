/*
 * Checks the application's route table and how its guards redirect navigation, using the shared
 * Navigator. The fixture installs the table afresh and clears SourcesFlag for each test, since
 * both objects outlive it. While the flag is false, the guarded routes lead to /lanjie instead of
 * their own page.
 */
#include "frame/database/SourcesFlag.h"
#include "frame/routes/AppRoutes.h"
#include "platform/navigation/Navigator.h"

#include <gtest/gtest.h>

using namespace yj;

namespace {

class RoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before install() because the first test compares the complete list of names, where
        // a leftover route would show.
        nav.reset();
        AppRoutes::install(nav);
        SourcesFlag::instance().set(false);
    }
    void TearDown() override
    {
        nav.reset();
        SourcesFlag::instance().set(false);
    }
    Navigator &nav = Navigator::instance();
};

TEST_F(RoutesTest, TableInDeclarationOrderWithReadingLast)
{
    EXPECT_EQ(nav.routeNames(), (QStringList{"/kaiping", "/sousuo", "/kan", "/lanjie", "/home", "/", "/test",
                                             "/demo", "/share", "/login", "/download", "reading"}));
    EXPECT_EQ(nav.route("/")->page, QUrl("qrc:/Yunjian/Frame/tabs/MainTabsPage.qml"));
    EXPECT_EQ(nav.route("reading")->page, QUrl("qrc:/Yunjian/Novels/reader/ReaderPage.qml"));
    EXPECT_EQ(nav.route("/download")->page, QUrl("qrc:/Yunjian/Downloads/DownloadManagerPage.qml"));
    EXPECT_FALSE(nav.hasRoute("download")) << "no entry without the leading slash";
    for (const auto &name : nav.routeNames()) {
        const bool guarded = name == "/" || name == "/home" || name == "/sousuo";
        // Checked in both directions: a guard added to another route fails here just as a lost one
        // does.
        EXPECT_EQ(nav.route(name)->guard != nullptr, guarded) << qPrintable(name);
    }
}

// flag × push/replace-all × every route: what ends on top, and the stack.
TEST_F(RoutesTest, GuardTable)
{
    const QStringList all = AppRoutes::table().size() ? nav.routeNames() : QStringList{};
    for (bool flag : {false, true}) {
        for (bool push : {true, false}) {
            for (const QString &route : all) {
                // Gives every case the same one-entry stack. The flag is false at this point, so
                // the base has to be a route that is not redirected.
                nav.replaceAll("/kan"); // unguarded base
                SourcesFlag::instance().set(flag);
                const bool guarded = route == "/" || route == "/home" || route == "/sousuo";
                // With the flag false, pushing /home leaves /kan and /lanjie, and replacing leaves
                // /lanjie alone. With it true, /home itself ends on top.
                const QString expected = (guarded && !flag) ? "/lanjie" : route;
                if (push) {
                    nav.push(route, {{"name", "x"}});
                    // Pushing /kan onto itself must give two entries: equal names are not merged.
                    EXPECT_EQ(nav.stackNames(), (QStringList{"/kan", expected}))
                        << "push " << qPrintable(route) << " flag " << flag;
                } else {
                    nav.replaceAll(route);
                    EXPECT_EQ(nav.stackNames(), QStringList{expected})
                        << "replace " << qPrintable(route) << " flag " << flag;
                }
                // Clears the flag again so that the next base is set under the same conditions.
                SourcesFlag::instance().set(false);
            }
        }
    }
}

TEST_F(RoutesTest, ReadingCarriesItsArguments)
{
    nav.replaceAll("/kaiping");
    nav.push("reading", {{"bookId", 7}, {"initChapterName", "第一章"}});
    EXPECT_EQ(nav.stack().last().arguments, (QVariantMap{{"bookId", 7}, {"initChapterName", "第一章"}}));
}

} // namespace
