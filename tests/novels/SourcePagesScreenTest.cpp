// The book-source pages load over their states and show what they hold:
// the import page with a log and its help, the manager (filled, empty and
// validating), the web pages' frames and the import dialogs. Screenshots at
// 390 x 844 and 820 x 1180, portrait and landscape, light and dark, for a look.

#include "NovelTestKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/theme/ThemeState.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/sources/BookSourceImportState.h"
#include "novels/sources/BookSourceManagerState.h"
#include "novels/sources/web/SourceImportLinks.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"

#include <QQuickItem>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using namespace yj::test;

namespace {

// One window size paired with one theme. The tests run once per look, and name() labels both the
// failure trace and the screenshots.
struct Look {
    QSize size;
    bool dark;
    // A 390 by 844 window in the dark theme gives "390x844-dark". Size and theme are both in the
    // name, so no two looks overwrite each other's screenshots.
    QString name() const
    {
        return QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
    }
};

QList<Look> looks()
{
    // Four sizes times two themes make eight looks. The last two sizes are the first two turned on
    // their side, and within each size light comes before dark.
    QList<Look> out;
    for (const QSize size : {QSize(390, 844), QSize(820, 1180), QSize(844, 390), QSize(1180, 820)})
        for (bool dark : {false, true})
            out.append({size, dark});
    return out;
}

class SourcePagesScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recommended link points at the fake site's own list, so the import button can run a
        // whole fetch without a real server.
        site.install();
        site.serve(QStringLiteral("/list.json"), site.sourcesJson());
        ConfigGlobals::instance().novelLinksRef().recommendedSourcesUrl = site.url(QStringLiteral("/list.json"));
    }
    void TearDown() override
    {
        // Config, theme and navigator are singletons that outlive the test, so their values are
        // put back here. TearDown also runs after a failed ASSERT has left the test body early.
        ConfigGlobals::instance().novelLinksRef().recommendedSourcesUrl.clear();
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        ThemeState::instance().setMode(ThemeState::Mode::System);
        Navigator::instance().reset();
    }
    // Picks an explicit mode instead of System, so the look does not follow the theme of the
    // machine running the tests.
    void setDark(bool dark) { ThemeState::instance().setMode(dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light); }
    // The condition is never true, so the wait runs to its limit of 150 while events go on being
    // processed. It gives a page time to finish drawing before a screenshot and checks nothing
    // itself.
    void settle() { spinUntil([] { return false; }, 150); }

    // Members are built in this order and destroyed in reverse, so the fixture is there before the
    // fake site and outlasts it.
    NovelFixture fixture;
    FakeBookSite site;
};

} // namespace

TEST_F(SourcePagesScreenTest, ImportPageWithItsLogAndHelp)
{
    for (const Look &look : looks()) {
        SCOPED_TRACE(look.name().toStdString());
        setDark(look.dark);
        // A new harness for each look, made after the theme is set, so that the page starts with
        // an empty log in the right colours.
        QmlPageHarness harness;
        QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/BookSourceImportPage.qml")), {}, look.size);
        ASSERT_TRUE(page);
        // Each test here that waits for a dialog calls this before the dialog is opened.
        harness.addOverlayRoutes();
        auto *state = harness.findAs<BookSourceImportState>(QStringLiteral("bookSourceImportState"));
        ASSERT_TRUE(state);
        auto *log = harness.find(QStringLiteral("importLogText"));
        ASSERT_TRUE(log);
        EXPECT_EQ(log->property("text").toString(), q("暂无日志"));
        EXPECT_FALSE(harness.find(QStringLiteral("importSpinner"))->property("visible").toBool());
        if (look.size == QSize(390, 844) && !look.dark)
            harness.screenshot(QStringLiteral("source-import-empty-") + look.name());

        // The link is expected in the field as soon as the call returns. The fetch ends later, so
        // the log is read only once busy has dropped.
        state->importRecommendedAction();
        EXPECT_EQ(harness.find(QStringLiteral("sourceLinkField"))->property("text").toString(),
                  site.url(QStringLiteral("/list.json")));
        ASSERT_TRUE(spinUntil([&] { return !state->busy(); }));
        // Only the beginning is compared, because the link and the parse's own lines follow it in
        // the same text.
        EXPECT_TRUE(log->property("text").toString().startsWith(q("网络请求成功->")));
        settle();
        harness.screenshot(QStringLiteral("source-import-log-") + look.name());

        state->showHelp();
        ASSERT_TRUE(harness.waitFor(QStringLiteral("bookSourceHelpDialog")));
        settle();
        harness.screenshot(QStringLiteral("source-import-help-") + look.name());
        // Takes the help away before the next look, which expects to open its own.
        Navigator::instance().reset();
    }
}

TEST_F(SourcePagesScreenTest, ManagerFilledEmptyAndValidating)
{
    // Shortens the app's scaled delays to a hundredth until the test ends: a wait of one second
    // takes about 10 ms.
    ScopedClockScale fast(0.01);
    auto &importer = BookSourceImporter::instance();
    // A search that never answers keeps the batch on its first source.
    site.fake.route(QStringLiteral("/s.php"), FakeResponse::hanging());
    for (const Look &look : looks()) {
        SCOPED_TRACE(look.name().toStdString());
        setDark(look.dark);
        // The previous look left three sources stored. Without this the empty page would not show
        // 0/0.
        NovelDatabase::instance().connection().exec(QStringLiteral("DELETE FROM book_sources"));
        {
            // This harness lives only in the inner block, so the empty page is gone before sources
            // are saved and the second page loads them afresh.
            QmlPageHarness harness;
            ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/BookSourceManagerPage.qml")), {}, look.size));
            auto *state = harness.findAs<BookSourceManagerState>(QStringLiteral("bookSourceManagerState"));
            ASSERT_TRUE(state);
            ASSERT_TRUE(spinUntil([&] { return !state->loading(); }));
            ASSERT_TRUE(harness.waitFor(QStringLiteral("sourcesEmpty")));
            EXPECT_EQ(harness.find(QStringLiteral("selectAllText"))->property("text").toString(), q("全选 (0/0)"));
            // With no rows, the selected count equals the total (0 of 0), yet the box must not
            // show as ticked.
            EXPECT_FALSE(harness.find(QStringLiteral("selectAllCheck"))->property("checked").toBool());
            // Tests the width alone, so it matches 390x844 in both themes but not 844x390.
            if (look.size.width() == 390)
                harness.screenshot(QStringLiteral("source-manager-empty-") + look.name());
        }
        importer.saveBookSources(importer.parseBookSourceJson(QString::fromUtf8(site.sourcesJson())));
        // Turns off the second of the three sources, so the screenshot shows a disabled row among
        // enabled ones. The id is optional and is dereferenced unchecked, which relies on rows
        // read from the database carrying one.
        NovelDatabase::instance().setSourceEnabled(*NovelDatabase::instance().loadSources().at(1).id, false);
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/BookSourceManagerPage.qml")), {}, look.size));
        auto *state = harness.findAs<BookSourceManagerState>(QStringLiteral("bookSourceManagerState"));
        ASSERT_TRUE(state);
        ASSERT_TRUE(spinUntil([&] { return !state->loading(); }));
        auto *list = harness.find(QStringLiteral("sourceList"));
        // The state's loading flag and the view's row count are separate, so the list is awaited
        // too before a row is selected.
        ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 3; }));
        // One selected row makes a batch of one, which is why the status further down reads [1/1].
        state->setSelected(0, true);
        const bool landscape = look.size.width() > look.size.height();
        // The delete button is expected at 844x390 and 1180x820, and hidden at the two upright
        // sizes.
        EXPECT_EQ(harness.find(QStringLiteral("deleteSelected"))->property("visible").toBool(), landscape);
        settle();
        harness.screenshot(QStringLiteral("source-manager-") + look.name());

        state->validateSelected();
        ASSERT_TRUE(harness.waitFor(QStringLiteral("validationBar")));
        EXPECT_EQ(harness.find(QStringLiteral("validationStatus"))->property("text").toString(), q("校验中... [1/1]"));
        settle();
        harness.screenshot(QStringLiteral("source-manager-validating-") + look.name());
        // The search never answers, so the batch would not end by itself. It is stopped before the
        // page goes and the next look deletes the rows.
        state->stopValidation();
    }
}

// A catalogue link with a very long address: the choice keeps its question
// and buttons on the screen, and "直接导入" imports the list.
TEST_F(SourcePagesScreenTest, ALongImportLinkLeavesTheChoiceOnTheScreen)
{
    ScopedClockScale fast(0.01);
    ConfigGlobals::instance().novelLinksRef().communityUrl = site.url(QStringLiteral("/community/index.html"));
    // The 3000 characters sit in the query, so the path is still /list.json and the import is
    // expected to bring the same three sources.
    const QString link = site.url(QStringLiteral("/list.json?from=")) + QString(3000, QLatin1Char('x'));
    for (const QSize size : {QSize(390, 844), QSize(844, 390)}) {
        SCOPED_TRACE(size.width());
        // Each size starts from no rows, so the count of 3 at the end comes from this pass's
        // import.
        NovelDatabase::instance().connection().exec(QStringLiteral("DELETE FROM book_sources"));
        QmlPageHarness harness;
        ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/web/BookSourceImportWebPage.qml")), {}, size));
        harness.addOverlayRoutes();
        askImportFromWebLink(link);
        ASSERT_TRUE(harness.waitFor(QStringLiteral("importVerifyDialog")));
        settle();
        harness.screenshot(QStringLiteral("source-store-long-link-%1x%2").arg(size.width()).arg(size.height()));
        // The visible area in scene coordinates, the same system the items' rectangles are mapped
        // into below.
        const QRectF window(QPointF(0, 0), QSizeF(harness.window()->size()));
        for (const char *name : {"importDirect", "importVerify", "importVerifyQuestion"}) {
            auto *item = harness.findAs<QQuickItem>(QString::fromLatin1(name));
            ASSERT_TRUE(item) << name;
            // The whole rectangle must lie inside: in a window 390 high, a button reaching down to
            // 395 fails. EXPECT lets the remaining items be checked as well.
            EXPECT_TRUE(window.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))) << name;
        }
        clickItem(harness.window(), harness.find(QStringLiteral("importDirect")));
        ASSERT_TRUE(harness.waitFor(QStringLiteral("importProgressClose")));
        EXPECT_EQ(harness.find(QStringLiteral("importProgressText"))->property("text").toString(),
                  q("批量导入成功,请关闭..."));
        EXPECT_EQ(NovelDatabase::instance().loadSources().size(), 3);
        Navigator::instance().reset();
    }
    ConfigGlobals::instance().novelLinksRef().communityUrl.clear();
}

// "直接导入" of a long list with a source without an address: the dialog's
// first line says which source and why, ahead of the parse's log.
TEST_F(SourcePagesScreenTest, ABrokenListLeadsTheImportDialogWithTheReason)
{
    // (No faster clock: the fetch of the long list keeps its whole 30 s bound.)
    const nlohmann::ordered_json good = nlohmann::ordered_json::parse(site.singleSourceJson().toStdString());
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 2000; ++i) {
        nlohmann::ordered_json source = good;
        // Every copy gets an address of its own, /copy0 to /copy1999, so the entries are not
        // duplicates of one another.
        source["bookSourceUrl"] = site.url(QStringLiteral("/copy%1").arg(i)).toStdString();
        list.push_back(source);
    }
    // Index 499 is the 500th entry counted from one, the number the message names. It must be
    // removed before the list is dumped and served.
    list[499].erase("bookSourceUrl");
    site.serve(QStringLiteral("/broken.json"), QByteArray::fromStdString(list.dump()));
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/web/BookSourceImportWebPage.qml")), {}, {390, 844}));
    harness.addOverlayRoutes();
    askImportFromWebLink(site.url(QStringLiteral("/broken.json")));
    ASSERT_TRUE(harness.waitFor(QStringLiteral("importVerifyDialog")));
    clickItem(harness.window(), harness.find(QStringLiteral("importDirect")));
    ASSERT_TRUE(harness.waitFor(QStringLiteral("importProgressClose")));
    const QString shown = harness.find(QStringLiteral("importProgressText"))->property("text").toString();
    // Section 0 to 0 is the text before the first line break, so the log that follows does not
    // affect the comparison.
    EXPECT_EQ(shown.section(QLatin1Char('\n'), 0, 0), q("NULL 获取书源失败: 第500个书源无效: 缺少bookSourceUrl"));
    // The 1999 valid sources are not stored either: one broken entry makes the whole import save
    // nothing.
    EXPECT_EQ(NovelDatabase::instance().loadSources().size(), 0);
    settle();
    harness.screenshot(QStringLiteral("source-store-broken-list"));
    Navigator::instance().reset();
}

TEST_F(SourcePagesScreenTest, WebPagesAndImportDialogs)
{
    ScopedClockScale fast(0.01);
    ConfigGlobals::instance().novelLinksRef().communityUrl = site.url(QStringLiteral("/community/index.html"));
    for (const Look &look : looks()) {
        // Leaves 390x844 and 1180x820, each in light and dark, so four looks instead of eight.
        if (look.size.width() != 390 && look.size.width() != 1180)
            continue;
        SCOPED_TRACE(look.name().toStdString());
        setDark(look.dark);
        {
            QmlPageHarness harness;
            ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/web/BookSourceImportWebPage.qml")), {}, look.size));
            harness.addOverlayRoutes();
            askImportFromWebLink(site.url(QStringLiteral("/list.json")));
            ASSERT_TRUE(harness.waitFor(QStringLiteral("importVerifyDialog")));
            settle();
            harness.screenshot(QStringLiteral("source-store-choice-") + look.name());
            // Answers through the service instead of a click. The last dialog in the history is
            // the choice just opened, and "not" makes the import go ahead.
            DialogService::instance().answer(DialogService::instance().history().last().id, QStringLiteral("not"));
            ASSERT_TRUE(harness.waitFor(QStringLiteral("importProgressClose")));
            // The rows are not deleted between looks, so from the second look on the same list is
            // imported over itself and must still report success.
            EXPECT_EQ(harness.find(QStringLiteral("importProgressText"))->property("text").toString(),
                      q("批量导入成功,请关闭..."));
            settle();
            harness.screenshot(QStringLiteral("source-store-progress-") + look.name());
            Navigator::instance().reset();
        }
        {
            QmlPageHarness harness;
            ASSERT_TRUE(harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/web/NovelWebBrowsePage.qml")),
                                         {{"routeArgs", QVariantMap{{"url", site.url(QStringLiteral("/rank.html"))}}}},
                                         look.size));
            harness.addOverlayRoutes();
            // The tip comes up by itself once the page is open; nothing in the test asks for it.
            ASSERT_TRUE(harness.waitFor(QStringLiteral("usageTipDialog")));
            settle();
            harness.screenshot(QStringLiteral("novel-browse-tip-") + look.name());
            Navigator::instance().reset();
        }
    }
    ConfigGlobals::instance().novelLinksRef().communityUrl.clear();
}
