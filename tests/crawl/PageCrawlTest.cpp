// Every page, dialog and sheet of the catalogue, opened over the demo's
// content in the light and the dark theme, and every control on it pressed
// once, the way a person would: a press and release at its centre when it is
// visible, enabled and the first thing a press there reaches. A control that
// opens a menu or a dialog gets its own controls pressed too, one per fresh
// opening. When a press leaves the page (another page, the page closed) the
// page opens again and the crawl goes on with the next control. A QML error
// or warning anywhere fails the entry (the test kit's watch), and so does a
// crash.

#include "PageCatalogue.h"
#include "QmlPageHarness.h"
#include "ScreenItems.h"
#include "frame/routes/AppRoutes.h"

#include <gtest/gtest.h>

#include <QQuickWindow>

using namespace yj;
using namespace yj::test;

namespace {

struct CrawlCase {
    PageEntry entry;
    bool dark = false;
};

class PageCrawlTest : public ::testing::TestWithParam<CrawlCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(world.start().toStdString(), std::string());
        open();
    }

    void open()
    {
        QString error;
        shown = world.open(GetParam().entry, &error);
        ASSERT_TRUE(shown.root) << error.toStdString();
        fresh = true;
        ++openings;
    }

    void press(QQuickItem *control)
    {
        world.tap(control);
        fresh = false;
        world.settle();
        ++presses;
    }

    // The controls of what the press on the page's control `index` opened
    // above the page (a menu, a dialog), each pressed after opening it anew.
    void crawlOpened(int index)
    {
        for (int j = 0;; ++j) {
            if (j > 0) {
                open();
                if (HasFatalFailure())
                    return;
                const QList<QQuickItem *> controls = world.controlsUnder({shown.root});
                if (index >= controls.size() || !world.reaches(controls[index]))
                    return;
                const QSet<QQuickItem *> before = world.overlaysShown();
                press(controls[index]);
                opened = (world.overlaysShown() - before).values();
            }
            const QList<QQuickItem *> inside = world.controlsUnder(opened);
            if (j >= inside.size())
                return;
            if (world.reaches(inside[j]))
                press(inside[j]);
        }
    }

    PageWorld world{GetParam().dark};
    PageWorld::Opened shown;
    QList<QQuickItem *> opened;
    bool fresh = false;
    int openings = 0;
    int presses = 0;
};

TEST_P(PageCrawlTest, PressesEveryControl)
{
    const PageEntry &entry = GetParam().entry;
    world.harness().screenshot(QStringLiteral("crawl-%1-%2").arg(entry.id(), GetParam().dark ? "dark" : "light"));
    QStringList covered;
    for (int i = 0;; ++i) {
        if (!world.isShowing(shown)) {
            open();
            if (HasFatalFailure())
                return;
        }
        QList<QQuickItem *> controls = world.controlsUnder({shown.root});
        if (i >= controls.size())
            break;
        if (!world.reaches(controls[i]) && !fresh) {
            // Something an earlier press left open lies over it.
            open();
            if (HasFatalFailure())
                return;
            controls = world.controlsUnder({shown.root});
            if (i >= controls.size())
                break;
        }
        if (!world.reaches(controls[i])) {
            covered << describeItem(controls[i]);
            continue;
        }
        const QSet<QQuickItem *> before = world.overlaysShown();
        press(controls[i]);
        opened = (world.overlaysShown() - before).values();
        if (!opened.isEmpty()) {
            crawlOpened(i);
            if (HasFatalFailure())
                return;
        }
    }
    RecordProperty("presses", presses);
    RecordProperty("openings", openings);
    if (!covered.isEmpty())
        RecordProperty("covered", covered.join(QStringLiteral("; ")).toStdString());
    // The page showed something to press (a dialog, a sheet, a page with a
    // way back): a page without any would be a dead end for a person.
    EXPECT_GT(presses, 0) << "nothing on " << entry.file.toStdString() << " could be pressed";
}

std::vector<CrawlCase> allCases()
{
    std::vector<CrawlCase> cases;
    for (const PageEntry &e : PageCatalogue::entries())
        for (const bool dark : {false, true})
            cases.push_back({e, dark});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PageCrawlTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<CrawlCase> &info) {
                             return (info.param.entry.id() + (info.param.dark ? "_dark" : "_light")).toStdString();
                         });

// The catalogue holds every routed page and every file its fixtures name, so
// that neither a new route nor a renamed page slips past the crawl.
TEST(PageCatalogueTest, HoldsEveryRouteAndEveryFixture)
{
    const QList<PageEntry> entries = PageCatalogue::entries();
    QSet<QString> files;
    QSet<QString> names;
    for (const PageEntry &e : entries) {
        files.insert(e.file);
        names.insert(e.name);
    }
    for (const RouteDefinition &r : AppRoutes::table())
        EXPECT_TRUE(files.contains(r.page.toString())) << r.name.toStdString() << " " << r.page.toString().toStdString();
    for (const QString &name : PageCatalogue::fixtureNames())
        EXPECT_TRUE(names.contains(name)) << "a fixture names " << name.toStdString() << ", which no module holds";
    EXPECT_TRUE(names.contains(QStringLiteral("BookSourceManagerPage")));
    EXPECT_TRUE(names.contains(QStringLiteral("CastDeviceSheet")));
    EXPECT_FALSE(names.contains(QStringLiteral("RoutePage")));
}

} // namespace
