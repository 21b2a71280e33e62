// The novel section's pages on screen: the shell's stack view mirroring the
// section navigator through tab taps and a rotation, the links started once
// after the first frame, and screenshots of the shell, shelf, search, detail,
// settings and a legal page in light and dark at phone and tablet sizes.

#include "NovelPagesKit.h"
#include "PointerStrokes.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "ScreenItems.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include "novels/pages/BookDetailState.h"
#include "novels/pages/BookSearchState.h"
#include "novels/pages/NovelSectionState.h"
#include "novels/cache/ChapterCacheQueue.h"
#include "novels/pages/NovelSettingsState.h"
#include "novels/search/BookSearcher.h"
#include "novels/sources/web/NovelWebState.h"
#include "novels/sources/web/SourceImportWebState.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace yj;
using namespace yj::novels;
using namespace yj::test;

namespace {

const QUrl ShellPage(QStringLiteral("qrc:/Yunjian/Novels/pages/NovelSectionApp.qml"));

// Shows one page at a time through harness. The application font, the theme and the main window
// known to ScreenMetrics are shared by the whole process, so whatever SetUp and the tests change
// there is put back in TearDown.
class NovelSectionViewTest : public NovelPagesFixture {
protected:
    void SetUp() override
    {
        NovelPagesFixture::SetUp();
        m_font = QGuiApplication::font();
        // This font has the Chinese glyphs that the pages need in the screenshots; the font in use
        // before is kept in m_font.
        QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    }
    void TearDown() override
    {
        // The order matters: dialogs are closed while their window still exists, then the harness
        // goes, then ScreenMetrics lets go of the window. The base comes last, so no page of this
        // harness is still alive when it cleans up.
        closeDialogs();
        harness.reset();
        ScreenMetrics::instance().setMainWindow(nullptr);
        ThemeState::instance().setMode(ThemeState::Mode::System);
        ThemeState::instance().setSystemDarkOverride(std::nullopt);
        QGuiApplication::setFont(m_font);
        NovelPagesFixture::TearDown();
    }
    QObject *load(const QUrl &page, QSize size, const QVariantMap &props = {})
    {
        // A page that fails to load gives null, which the callers assert on; ScreenMetrics gets
        // the window only when there is a page in it.
        QObject *root = harness->loadPage(page, props, size);
        if (root)
            ScreenMetrics::instance().setMainWindow(harness->window());
        return root;
    }
    void resize(QSize size)
    {
        harness->window()->resize(size);
        // The content item's children are resized by hand as well, so the page follows the window
        // even where nothing ties its size to it.
        QQuickItem *content = harness->window()->contentItem();
        for (QQuickItem *child : content->childItems())
            child->setSize(size);
        settle();
    }
    // The condition is never true, so the event loop runs for the full time, 400 ms by default.
    // The time is real and not shortened by ScopedClockScale.
    static void settle(int ms = 400) { spinUntil([] { return false; }, ms); }
    QQuickItem *item(const QString &name) const { return harness->findAs<QQuickItem>(name); }
    // False both for an item that is missing and for one that is hidden. isVisible() also counts
    // hidden parents, so an item inside a hidden one is not visible either.
    bool visible(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    // Gives an empty name while there is no stack or no current page, so it can be polled before
    // the shell is ready.
    QString topPageName() const
    {
        QObject *stack = harness->find(QStringLiteral("novelStack"));
        QObject *top = stack ? stack->property("currentItem").value<QObject *>() : nullptr;
        return top ? top->objectName() : QString();
    }
    // Needs the stack to exist. The waits below ask for topPageName() first, and the && keeps this
    // from running until a page is there.
    int stackDepth() const { return harness->find(QStringLiteral("novelStack"))->property("depth").toInt(); }
    void shot(const QString &name) { EXPECT_FALSE(harness->screenshot(name).isEmpty()) << name.toStdString(); }
    static void setDark(bool dark)
    {
        ThemeState::instance().setMode(dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light);
    }

    // Tests that need a fresh page assign a new harness. The new one is constructed before the
    // assignment destroys the old one, so the two overlap for a moment.
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    QFont m_font;
};

} // namespace

TEST_F(NovelSectionViewTest, TheStackViewFollowsTheTabsAndARotationKeepsTabAndStack)
{
    // Shortens times that go through the scaled clock to a twentieth until the end of the test.
    ScopedClockScale fast(0.05);
    setDark(false);
    ASSERT_TRUE(load(ShellPage, {390, 844}));
    ASSERT_TRUE(harness->waitFor("bookshelfPage"));
    auto *section = harness->findAs<NovelSectionState>("novelSection");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(visible("novelTabBar"));
    EXPECT_FALSE(visible("novelTabRail"));
    EXPECT_EQ(item("novelTabBar")->height(), 50);
    settle();
    shot("novel-shell-bar-light-390");

    NovelNavigation::instance().push(QStringLiteral("book_add"));
    EXPECT_TRUE(spinUntil([&] { return topPageName() == "bookSearchPage"; }));
    // Emits the tab's signal directly, without a mouse event, so neither the item's position nor
    // anything lying over it plays a part.
    QMetaObject::invokeMethod(item("novelTab0"), "tapped");
    // Nothing is expected to change here, and a wait for the expected state would succeed at once.
    // A fixed pause gives a wrong page change the time to appear.
    settle();
    EXPECT_EQ(topPageName(), "bookSearchPage");
    EXPECT_EQ(stackDepth(), 2);
    QMetaObject::invokeMethod(item("novelTab2"), "tapped");
    // The depth belongs to the condition because the new page may already be on top while the old
    // ones are still leaving the stack.
    EXPECT_TRUE(spinUntil([&] { return topPageName() == "bookSourceManagerPage" && stackDepth() == 1; }));
    QMetaObject::invokeMethod(item("novelTab1"), "tapped");
    EXPECT_TRUE(spinUntil([&] { return topPageName() == "bookSourceImportWebPage" && stackDepth() == 1; }));
    QMetaObject::invokeMethod(item("novelTab0"), "tapped");
    EXPECT_TRUE(spinUntil([&] { return topPageName() == "bookshelfPage" && stackDepth() == 1; }));
    EXPECT_EQ(section->currentTab(), NovelSectionState::ShelfTab);

    // Rotation: the rail instead of the bar; the tab and the pages stay.
    NovelNavigation::instance().push(QStringLiteral("book_add"));
    EXPECT_TRUE(spinUntil([&] { return topPageName() == "bookSearchPage"; }));
    // The pointer is kept to compare after the rotation: a page rebuilt under the same name would
    // pass a check by name, but not this one.
    QObject *searchPage = harness->find("novelStack")->property("currentItem").value<QObject *>();
    resize({844, 390});
    EXPECT_TRUE(spinUntil([&] { return visible("novelTabRail") && !visible("novelTabBar"); }));
    EXPECT_EQ(stackDepth(), 2);
    EXPECT_EQ(harness->find("novelStack")->property("currentItem").value<QObject *>(), searchPage);
    EXPECT_EQ(section->currentTab(), NovelSectionState::ShelfTab);
    EXPECT_EQ(item("novelTabRail")->width(), 180);
    // The rail's tabs drive the same section as the bar's, so the settings tab chosen here must
    // still be current once the bar is back.
    QMetaObject::invokeMethod(item("novelRailTab3"), "tapped");
    EXPECT_TRUE(spinUntil([&] { return topPageName() == "novelSettingsPage"; }));
    settle();
    setDark(true);
    settle();
    shot("novel-shell-rail-dark-844");
    resize({390, 844});
    EXPECT_TRUE(spinUntil([&] { return visible("novelTabBar"); }));
    EXPECT_EQ(section->currentTab(), NovelSectionState::SettingsTab);
    EXPECT_EQ(topPageName(), "novelSettingsPage");
}

TEST_F(NovelSectionViewTest, TheLinksLoadOnceAfterTheFirstFrame)
{
    // Has to be set before the page loads, because the request goes out on its own after the first
    // frame.
    ConfigGlobals::instance().setServiceBaseUrl(site.url("/"));
    site.route("/api.php", FakeResponse::text(R"({"shequurl":"https://c.example.org/"})"));
    ASSERT_TRUE(load(ShellPage, {390, 844}));
    EXPECT_TRUE(spinUntil([&] { return ConfigGlobals::instance().novelLinks().communityUrl == "https://c.example.org/"; }));
    // Asks for another frame once the links have arrived. If each frame started a load, the pause
    // after it would let a second request reach the site and the count would be 2.
    harness->window()->update();
    settle(300);
    EXPECT_EQ(site.requestsTo("/api.php").size(), 1);
    EXPECT_EQ(site.requestsTo("/api.php").first().query("id"), "novel");
}

// At the product's own pace: a faster clock cuts the searches' 8 s bound down
// to less than a search takes on a busy machine.
TEST_F(NovelSectionViewTest, ShelfSearchAndDetailScreens)
{
    storeSiteSources();
    // Phone portrait, tablet portrait and tablet landscape. Only 1180x820 is wider than high, so
    // it alone takes the landscape branches below.
    const struct Look {
        QSize size;
        bool dark;
    } looks[] = {{{390, 844}, false}, {{820, 1180}, true}, {{1180, 820}, false}};
    for (const Look &look : looks) {
        setDark(look.dark);
        const QString tag = QStringLiteral("%1x%2-%3").arg(look.size.width()).arg(look.size.height())
                                .arg(look.dark ? "dark" : "light");
        // The empty shelf, then one with books.
        NovelDatabase::instance().clearNovelData();
        // The sources go in again after the clear, so each look starts from the same sources and
        // an empty shelf.
        storeSiteSources();
        storeMoreSources(0); // the legacy source lists every book: off
        harness = std::make_unique<QmlPageHarness>();
        ASSERT_TRUE(load(QUrl("qrc:/Yunjian/Novels/pages/BookshelfPage.qml"), look.size));
        ASSERT_TRUE(harness->waitFor("shelfEmptyState"));
        settle();
        shot("novel-shelf-empty-" + tag);

        // The search is run for the rows it stores, which the updates below turn into shelf books;
        // the callback has no use for the hits themselves.
        await(runBookSearchRounds(BookSearcher::instance(), QString(), QStringLiteral("x"), [](const BookInfoBean &) {}));
        QSqlQuery(NovelDatabase::instance().connection()).exec("UPDATE book SET inbookShelf = 1");
        // Marks one source per book as the used one, the row with the lowest _id. If rows 1 and 2
        // belong to one book and row 3 to another, rows 1 and 3 are marked.
        QSqlQuery(NovelDatabase::instance().connection())
            .exec("UPDATE book_comb_source SET used = 1 WHERE _id IN (SELECT MIN(_id) FROM book_comb_source GROUP BY bookid)");
        // Only this title gets a last-read chapter, so the filled shelf can show a book in
        // progress beside unread ones.
        QSqlQuery(NovelDatabase::instance().connection()).exec("UPDATE book SET lastReadChapter = '第1章' WHERE name = '斗罗大陆'");
        QObject *shelf = harness->find("bookshelfState");
        // The updates above go straight to the database, past the shelf's state, so it has to be
        // told to read the rows again.
        QMetaObject::invokeMethod(shelf, "reload");
        ASSERT_TRUE(harness->waitFor("shelfList"));
        settle();
        EXPECT_FALSE(visible("shelfEmptyState"));
        shot("novel-shelf-filled-" + tag);

        // Search: results, then a detail (overlay in portrait, the right half in landscape).
        harness = std::make_unique<QmlPageHarness>();
        ASSERT_TRUE(load(QUrl("qrc:/Yunjian/Novels/pages/BookSearchPage.qml"), look.size));
        harness->addOverlayRoutes();
        auto *search = harness->findAs<BookSearchState>("bookSearchState");
        ASSERT_NE(search, nullptr);
        // Decides which detail layout the checks expect: in landscape the right half is there
        // before any search and shows a hint, in portrait the detail comes up over the page once a
        // book is chosen.
        const bool landscape = look.size.width() > look.size.height();
        if (landscape) {
            settle();
            EXPECT_TRUE(visible("detailMessage"));
            EXPECT_EQ(item("detailMessage")->property("text").toString(), u8("要不你先搜索下\n(*^_^*)"));
        }
        search->setFieldText(u8("斗罗"));
        await(search->startBookSearch());
        ASSERT_TRUE(spinUntil([&] { return search->resultCount() >= 2; }));
        // A dialog still open from the search would cover the results in the screenshot.
        closeDialogs();
        settle();
        shot("novel-search-results-" + tag);
        search->selectBook(search->resultList().results().first().id);
        EXPECT_TRUE(harness->waitFor("detailTitle"));
        // The table of contents line starts with 获取 while it is being fetched, so the wait ends
        // when that prefix is gone. The state is looked up on each turn because it may not exist
        // yet at the first.
        EXPECT_TRUE(spinUntil([&] {
            auto *detail = harness->findAs<BookDetailState>("bookDetailState");
            return detail && !detail->tocText().startsWith(u8("获取"));
        }));
        settle();
        // Only the overlay needs a close button; the right half in landscape stays where it is.
        EXPECT_EQ(visible("detailCloseButton"), !landscape);
        shot("novel-detail-" + tag);

        // Nothing found: "搜索失败" over the page.
        search->closeDetail();
        search->setFieldText(u8("没有这本书"));
        await(search->startBookSearch());
        EXPECT_TRUE(harness->waitFor("searchFailedDialog"));
        settle();
        shot("novel-search-failed-" + tag);
        // Closed before the next look replaces the harness that the dialog belongs to.
        closeDialogs();
    }
}

TEST_F(NovelSectionViewTest, SettingsAndLegalScreens)
{
    for (bool dark : {false, true}) {
        setDark(dark);
        for (QSize size : {QSize(390, 844), QSize(820, 1180)}) {
            const QString tag = QStringLiteral("%1-%2").arg(size.width()).arg(dark ? "dark" : "light");
            // A new harness for each size and theme, so no page state carries over from the
            // picture before.
            harness = std::make_unique<QmlPageHarness>();
            ASSERT_TRUE(load(QUrl("qrc:/Yunjian/Novels/pages/NovelSettingsPage.qml"), size));
            ASSERT_TRUE(harness->waitFor("queueEmpty"));
            EXPECT_TRUE(harness->waitFor("novelReadingSettings"));
            settle();
            shot("novel-settings-" + tag);
            harness = std::make_unique<QmlPageHarness>();
            // The page gets both its title and its text through routeArgs. Index 1 is the privacy
            // policy, which the title check below confirms.
            ASSERT_TRUE(load(QUrl("qrc:/Yunjian/Novels/pages/LegalTextPage.qml"), size,
                             {{"routeArgs", QVariantMap{{"title", NovelSettingsState::legalTitle(1)},
                                                        {"text", NovelSettingsState::legalText(1)}}}}));
            ASSERT_TRUE(harness->waitFor("legalText"));
            EXPECT_EQ(item("legalTitle")->property("text").toString(), u8("云笺·阅读隐私政策"));
            // As plain text, characters that look like markup appear as written instead of being
            // interpreted.
            EXPECT_EQ(item("legalText")->property("textFormat").toInt(), int(Qt::PlainText));
            settle();
            shot("novel-legal-" + tag);
        }
    }
}

// Two settings pages alive at once (a new one opened before the old one is
// gone): whichever goes first, the other's "下载管理" line still follows the
// queue, and its close button cancels the run.
TEST_F(NovelSectionViewTest, TheDownloadLineOfOneSettingsPageOutlivesTheOther)
{
    setDark(false);
    auto held = std::make_shared<std::atomic_bool>(false);
    // Requests under /held/ get no reply while the flag is false and a 500 once it is true, so the
    // test decides when the running fetches end.
    site.route(QStringLiteral("/held/*"), FakeResponse::code(500, "down").heldUntil(held));
    auto &db = novels::NovelDatabase::instance();
    storeSiteSources();
    novels::BookInfoBean hit;
    hit.name = u8("缓存测试");
    hit.author = u8("佚名");
    hit.bookUrl = site.url(QStringLiteral("/held/book"));
    // Dereferences the id of the first stored source, so the sources must be in the database
    // before this line.
    hit.sourceId = *db.loadSources().first().id;
    const qint64 bookId = db.upsertSearchedBook(hit);
    db.setCurrentSource(bookId, hit.sourceId);
    QList<novels::BookChapterBean> chapters;
    // Twenty chapters are more than the five fetches that run at once, which leaves 20 - 5 = 15 in
    // pending(), the number the page has to show.
    for (int i = 0; i < 20; ++i) {
        novels::BookChapterBean c;
        c.bookId = bookId;
        c.sourceId = hit.sourceId;
        c.name = u8("第%1章").arg(i + 1);
        c.url = site.url(QStringLiteral("/held/c%1").arg(i));
        chapters.append(c);
    }
    db.insertChapters(chapters);
    auto &queue = novels::ChapterCacheQueue::instance();
    // Both rounds use the same book and chapters. The fetches end in a 500, so the first round
    // caches nothing and the second again finds all twenty to do.
    for (const bool oldGoesFirst : {true, false}) {
        SCOPED_TRACE(oldGoesFirst ? "the old page goes first" : "the new page goes first");
        // Closes the hold again, since the first round ended by opening it.
        held->store(false);
        // The run is kept and not awaited yet: it cannot end while its fetches are held, and the
        // pages have to be looked at in the meantime.
        auto run = queue.runChapterCache(bookId); // five fetches held, fifteen waiting
        ASSERT_EQ(queue.pending().size(), 15);
        // Each page gets a harness of its own instead of the fixture's, so that either one can be
        // destroyed while the other lives on.
        auto older = std::make_unique<QmlPageHarness>();
        ASSERT_TRUE(older->loadPage(QUrl("qrc:/Yunjian/Novels/pages/NovelSettingsPage.qml"), {}, {820, 1180}));
        auto newer = std::make_unique<QmlPageHarness>();
        ASSERT_TRUE(newer->loadPage(QUrl("qrc:/Yunjian/Novels/pages/NovelSettingsPage.qml"), {}, {820, 1180}));
        ASSERT_TRUE(newer->waitFor("queueLine"));
        EXPECT_EQ(newer->find("queueLine")->property("text").toString(), u8("缓存测试 待缓存章节: 15"));
        (oldGoesFirst ? older : newer).reset();
        QmlPageHarness &shown = oldGoesFirst ? *newer : *older;
        // Lets whatever the closed page left in the event queue run before the other page is
        // clicked.
        QCoreApplication::processEvents();
        clickItem(shown.window(), shown.find("queueCancelButton"));
        EXPECT_TRUE(shown.waitFor("queueEmpty")) << "the line stays after its close button";
        EXPECT_FALSE(shown.findAs<QQuickItem>("queueLine")->isVisible());
        // The close button has emptied the waiting list, but the fetches already sent still hang
        // on the server. They are released only now, so the run can finish and be awaited.
        held->store(true);
        await(std::move(run));
        // The next round counts on all five places being free: with one still taken, sixteen
        // chapters would wait instead of fifteen.
        EXPECT_TRUE(spinUntil([&] { return queue.gate().running() == 0; }));
    }
}

// Both web pages: a pull down from the card reloads the page; a short pull,
// a push upwards and a tap do not.
TEST_F(NovelSectionViewTest, PullingTheWebCardDownReloadsThePage)
{
    ScopedClockScale fast(0.05);
    setDark(false);
    const struct {
        const char *page;
        QVariantMap args;
    } pages[] = {
        {"qrc:/Yunjian/Novels/sources/web/BookSourceImportWebPage.qml", {}},
        {"qrc:/Yunjian/Novels/sources/web/NovelWebBrowsePage.qml", {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:1/rank")}}},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        harness = std::make_unique<QmlPageHarness>();
        QObject *root = load(QUrl(QString::fromLatin1(p.page)), {390, 844}, {{QStringLiteral("routeArgs"), p.args}});
        ASSERT_TRUE(root);
        // The property holds a plain QObject; the cast gives null for any other type, which the
        // assertion below catches.
        auto *state = qobject_cast<NovelWebState *>(root->property("webState").value<QObject *>());
        ASSERT_TRUE(state && state->handle());
        // No web view is attached here, so the handle's signals are the requests a view would
        // carry out, and counting them is enough.
        QSignalSpy reloads(state->handle(), &WebViewHandle::reloadRequested);
        QQuickItem *card = item("novelWebCard");
        ASSERT_TRUE(card);
        QQuickWindow *w = harness->window();
        // Starts in the middle of the card's width, 60 below its top edge. The point is worked out
        // anew for each drag because the card may have moved with the one before.
        const auto drag = [&](qreal dy) {
            const QPointF start = card->mapToScene(QPointF(card->width() / 2, 60));
            mouseDrag(w, start, start + QPointF(0, dy), 10);
            settle(100);
        };
        // A short pull of 30, a push up of 150 and a press without movement all leave the count at
        // 0; the pull of 140 after them adds the single reload. The distance that triggers it lies
        // between 30 and 140.
        drag(30);
        drag(-150);
        drag(0);
        EXPECT_EQ(reloads.size(), 0);
        drag(140);
        EXPECT_EQ(reloads.size(), 1);
        EXPECT_FALSE(visible("novelWebRefreshIndicator")) << "no view here: nothing to wait for";
        // At this clock scale 1500 ms become 75 ms and the one-second tip comes after 50 ms, so it
        // appears while its page still exists and not during the next one.
        settle(Clock::scaled(1500)); // the browse page's usage tip is due after a second
    }
}

// 社区: an address typed without "http://" opens over http; after 后退 the
// field shows the page the view went back to.
TEST_F(NovelSectionViewTest, CommunityAddressFieldAndBackButton)
{
    ScopedClockScale fast(0.05);
    setDark(false);
    // Written straight into the shared links, so the community page has a start address without
    // any configuration service; the last line of the test empties it again.
    ConfigGlobals::instance().novelLinksRef().communityUrl = QStringLiteral("http://127.0.0.1:1/community");
    ASSERT_TRUE(load(ShellPage, {390, 844}));
    ASSERT_TRUE(harness->waitFor("bookshelfPage"));
    QQuickWindow *w = harness->window();
    ASSERT_TRUE(spinUntil([&] { return visible("novelTabBar"); }));
    w->requestActivate();
    // The keys typed below go to the window, and they reach the field reliably only while that
    // window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    settle();
    clickItem(w, item("novelTab1"));
    ASSERT_TRUE(spinUntil([&] { return topPageName() == "bookSourceImportWebPage"; })) << topPageName().toStdString();
    ASSERT_TRUE(harness->waitFor("webAddressField"));
    settle();
    auto *state = harness->findAs<SourceImportWebState>("sourceImportWebState");
    ASSERT_TRUE(state && state->handle());
    // Created after the page has opened, so its request for the start page is not counted and the
    // typed address must be the first entry.
    QSignalSpy loads(state->handle(), &WebViewHandle::loadRequested);

    QQuickItem *field = item("webAddressField");
    field->forceActiveFocus();
    ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }));
    for (const char c : std::string_view("127.0.0.1:1/typed.html"))
        QTest::keyClick(w, c);
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_EQ(loads.size(), 1) << "the typed address, not the start page again";
    EXPECT_EQ(loads[0][0].toString(), QStringLiteral("http://127.0.0.1:1/typed.html"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("http://127.0.0.1:1/typed.html"));
    // With no view attached, the test plays its part and reports the page as started and finished,
    // with a history to go back to.
    state->handle()->reportStarted(QStringLiteral("http://127.0.0.1:1/typed.html"));
    state->handle()->reportFinished();
    state->handle()->reportCanGoBack(true);

    // 后退 under a resting mouse shows its tooltip; the tap takes it away.
    QTest::mouseMove(w, sceneCentre(item("webBack")).toPoint());
    ASSERT_TRUE(spinUntil([&] { return shownToolTip(harness->engine()) == u8("后退"); }));
    shot("novel-community-back-tip");
    // Counts only what the click on the button asks for; the address in the field is checked after
    // the view has reported its new page.
    QSignalSpy backs(state->handle(), &WebViewHandle::backRequested);
    clickItem(w, item("webBack"));
    EXPECT_EQ(backs.size(), 1);
    EXPECT_TRUE(spinUntil([&] { return shownToolTip(harness->engine()).isEmpty(); }, 5000)) << "a tooltip left over the tabs";
    shot("novel-community-after-back");
    // The view steps back, and the field follows the page it shows.
    state->handle()->reportStarted(QStringLiteral("http://127.0.0.1:1/community"));
    // The new address comes from reportStarted() and not from the click, which has no address to
    // offer: backRequested merely asks the view to step back.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("http://127.0.0.1:1/community"));

    // 书架 replaces the page: no tooltip of it stays behind.
    clickItem(w, item("novelTab0"));
    ASSERT_TRUE(spinUntil([&] { return topPageName() == "bookshelfPage" && stackDepth() == 1; }));
    EXPECT_EQ(shownToolTip(harness->engine()), QString());
    ConfigGlobals::instance().novelLinksRef().communityUrl.clear();
}
