// The long session of a new user, end to end through the real root, in the
// order of the session that once ended in a corrupted heap (Parts 6.206,
// 6.212, 6.213 and 3.112 at its end): HLS playback, fullscreen, the download
// sheet, the download manager, the offline player and an edit-mode delete;
// another line (MP4) and another episode; the source hub (a subscription, an
// API source, a parse interface added and swiped away); the dark theme; the
// 社区 web page; a book searched, its source changed twice in the detail,
// put on the shelf (whose covers answer 404); the reader opened from the
// shelf, its source changed twice, the reading-settings pickers; 缓存 →
// 缓存全部 (chapter 3 fails with "正文分页超过十页", its pages come slowly);
// and while that run still fetches: back to the shelf, the round button that
// brings the tab bar back, and 发现, whose grid loads its posters.
//
// It runs in its own ctest entry (journeys_long), with glibc's heap checks in
// its environment, and under valgrind by scripts/check-memory.sh
// (YJ_JOURNEY_TIME_SCALE stretches its waits there).
#include "JourneySteps.h"

#include "novels/cache/ChapterCacheQueue.h"
#include "novels/database/NovelDatabase.h"
#include "novels/sources/web/NovelWebState.h"
#include "playback/state/PlayerGlobals.h"

#include <QTest>

using namespace yj;
using namespace yj::journey;

namespace {

const QString SessionBook = QStringLiteral("斗罗大陆");

// Types into the field of that name (its input line).
Result sessionFill(Journey &j, const QString &field, const QString &text)
{
    if (Result r = j.tap(field + QStringLiteral("Input")); !r)
        return r;
    return j.type(text);
}

// The button of the standard dialog on screen that reads `text`.
Result sessionDialogButton(Journey &j, const QString &text)
{
    return j.waitUntil(
        [&] {
            for (int i = 0; i < 4; ++i)
                if (j.tapNow(QStringLiteral("dialogButton%1").arg(i), text))
                    return true;
            return false;
        },
        QStringLiteral("the dialog's button \"%1\"").arg(text));
}

// The change-source sheet (opened by `opener`): a source that is not the one
// in use, tapped; the sheet closes. Returns the chosen source's name.
Result sessionChangeSource(Journey &j, const std::function<Result()> &opener, QString *chosen)
{
    if (Result r = opener(); !r)
        return r;
    if (Result r = j.waitSeen(QStringLiteral("changeSourceSheet")); !r)
        return r;
    QString name;
    if (Result r = j.waitUntil(
            [&] {
                auto *list = qobject_cast<QQuickItem *>(j.object(QStringLiteral("changeSourceList")));
                if (!list || !list->isVisible())
                    return false;
                // Of the rows on screen, one not in use whose tap reaches it.
                QList<QQuickItem *> rows;
                std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                    if (item->objectName() == QLatin1String("changeSourceRow") && j.onScreen(item))
                        rows << item;
                    for (QQuickItem *child : item->childItems())
                        walk(child);
                };
                walk(list);
                for (QQuickItem *row : rows)
                    if (!row->property("used").toBool()) {
                        name = row->property("name").toString();
                        return !name.isEmpty() && j.tappable(QStringLiteral("changeSourceRow"), name);
                    }
                return false;
            },
            QStringLiteral("a source not in use in the sheet"));
        !r)
        return r;
    j.shot(QStringLiteral("change-source-sheet"));
    if (Result r = j.tap(QStringLiteral("changeSourceRow"), name); !r)
        return r;
    if (Result r = j.waitGone(QStringLiteral("changeSourceSheet")); !r)
        return r;
    *chosen = name;
    return ::testing::AssertionSuccess();
}

// A row of the reading settings, scrolled into view and tapped.
Result sessionSettingRow(Journey &j, const QString &row)
{
    if (Result r = novelPagesAtRest(j); !r)
        return r;
    // A picker that was just confirmed may still be fading out over the list.
    if (Result r = j.waitUntil(
            [&] {
                QQuickWindow *w = j.window();
                if (!w)
                    return true;
                for (QQuickItem *layer : w->contentItem()->childItems()) {
                    if (!layer->inherits("QQuickOverlay"))
                        continue;
                    for (QQuickItem *item : layer->childItems())
                        if (item->isVisible() && item->inherits("QQuickPopupItem"))
                            return false;
                }
                return true;
            },
            QStringLiteral("the pickers to close"));
        !r)
        return r;
    for (int i = 0; i < 12 && !j.tappable(row); ++i) {
        // Down the list first, then back up once at its end.
        const QPointF delta = i < 6 ? QPointF(0, -250) : QPointF(0, 250);
        if (Result r = j.drag(QStringLiteral("readingSettingsList"), {0.5, 0.5}, delta); !r)
            return r;
        QTest::qWait(400);
    }
    return novelTap(j, row);
}

} // namespace

TEST_F(JourneyTest, LongSessionEndsOnDiscoverWhileTheCacheRuns)
{
    auto &g = PlayerGlobals::instance();
    Journey j(QStringLiteral("long-session"));
    ASSERT_TRUE(j.launchToHome());

    // --- videos: HLS, fullscreen, the download sheet and manager, offline --
    ASSERT_TRUE(searchAndPlay(j, QStringLiteral("山河远方")));
    EXPECT_EQ(g.lineIndex(), 0);
    j.shot(QStringLiteral("hls-playing"));
    ASSERT_TRUE(tapPlayerControl(j, QStringLiteral("fullscreenButton")));
    ASSERT_TRUE(j.waitUntil([&] { return g.isFullscreen() && j.window()->width() > j.window()->height(); },
                            QStringLiteral("fullscreen, the window turned")));
    ASSERT_TRUE(j.waitPlaying(500));
    j.shot(QStringLiteral("fullscreen"));
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitUntil([&] { return !g.isFullscreen() && j.window()->width() < j.window()->height(); },
                            QStringLiteral("the portrait player after back")));

    ASSERT_TRUE(j.tap(QStringLiteral("infoAction_download")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("episodeDownloadSheet")));
    ASSERT_TRUE(j.tap(QStringLiteral("downloadTile"), QStringLiteral("1")));
    j.shot(QStringLiteral("download-sheet"));
    ASSERT_TRUE(j.tap(QStringLiteral("toDownloadManager")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("downloadManagerPage")));
    ASSERT_TRUE(j.tap(QStringLiteral("managerTab1")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("playGroup")));
    ASSERT_TRUE(j.waitFile(QStringLiteral("*.ts")));
    ASSERT_TRUE(j.tap(QStringLiteral("playGroup")));
    ASSERT_TRUE(offlineEpisodePlays(j));
    j.shot(QStringLiteral("offline-playing"));
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitGone(QStringLiteral("offlinePlayerPage")));
    // Edit mode: all selected, deleted, confirmed.
    ASSERT_TRUE(j.tap(QStringLiteral("managerAction_编辑")));
    ASSERT_TRUE(j.tapText(QStringLiteral("全选")));
    ASSERT_TRUE(j.tap(QStringLiteral("deleteSelected")));
    ASSERT_TRUE(sessionDialogButton(j, QStringLiteral("确定")));
    ASSERT_TRUE(j.waitText(QStringLiteral("暂无已完成任务")));
    j.shot(QStringLiteral("downloads-deleted"));
    ASSERT_TRUE(j.tap(QStringLiteral("managerBack")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("downloadManagerPage")));

    // Another line (MP4), another episode.
    ASSERT_TRUE(j.waitSeen(QStringLiteral("playerPage")));
    ASSERT_TRUE(j.tap(QStringLiteral("lineChip1")));
    ASSERT_TRUE(j.waitUntil([&] { return g.lineIndex() == 1; }, QStringLiteral("the MP4 line")));
    ASSERT_TRUE(j.waitPlaying());
    const int another = g.episodeIndex() == 1 ? 0 : 1;
    ASSERT_TRUE(j.tap(QStringLiteral("episode%1").arg(another)));
    ASSERT_TRUE(j.waitUntil([&] { return g.episodeIndex() == another; }, QStringLiteral("another episode")));
    ASSERT_TRUE(j.waitPlaying(500));
    j.shot(QStringLiteral("mp4-other-episode"));

    // --- the source hub ------------------------------------------------------
    ASSERT_TRUE(backToTab(j, 4));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("minePage")));
    ASSERT_TRUE(j.tap(QStringLiteral("mineTile_sources")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sourceManagementPage")));
    ASSERT_TRUE(j.tap(QStringLiteral("addSubscriptionButton")));
    ASSERT_TRUE(sessionFill(j, QStringLiteral("subscriptionAddress"), j.base() + QStringLiteral("/dy/second.json")));
    ASSERT_TRUE(j.tap(QStringLiteral("addSubscriptionSubmit")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("addSubscriptionDialog")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("subscriptionCard1")));
    ASSERT_TRUE(j.tap(QStringLiteral("hubTab1")));
    ASSERT_TRUE(j.tap(QStringLiteral("addApiSourceButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("addApiSourceDialog")));
    ASSERT_TRUE(sessionFill(j, QStringLiteral("apiName"), QStringLiteral("我的接口")));
    ASSERT_TRUE(sessionFill(j, QStringLiteral("apiAddress"), j.base() + QStringLiteral("/cms/json/api.php/provide/vod")));
    ASSERT_TRUE(j.tap(QStringLiteral("addApiSourceSubmit")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("addApiSourceDialog")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("cardTitle"), QStringLiteral("我的接口")));
    ASSERT_TRUE(j.tap(QStringLiteral("hubTab2")));
    ASSERT_TRUE(j.tap(QStringLiteral("addParseInterfaceButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("parseInterfaceDialog")));
    ASSERT_TRUE(sessionFill(j, QStringLiteral("parseCode"), QStringLiteral("我的解析")));
    ASSERT_TRUE(sessionFill(j, QStringLiteral("parseMain"), j.base() + QStringLiteral("/parse/?url=")));
    ASSERT_TRUE(sessionFill(j, QStringLiteral("parseBackup"), j.base() + QStringLiteral("/parse2/?url=")));
    ASSERT_TRUE(j.tap(QStringLiteral("addParseInterfaceSubmit")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("parseInterfaceDialog")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("cardTitle"), QStringLiteral("我的解析")));
    {
        QQuickItem *card = j.seen(QStringLiteral("cardTitle"), QStringLiteral("我的解析"));
        while (card && !card->objectName().startsWith(QStringLiteral("parseInterfaceCard")))
            card = card->parentItem();
        ASSERT_TRUE(card);
        ASSERT_TRUE(j.dragItem(card, {0.85, 0.4}, {-card->width() * 0.8, 0}));
    }
    ASSERT_TRUE(j.waitSeen(QStringLiteral("standardDialog")));
    ASSERT_TRUE(j.tap(QStringLiteral("dialogButton1")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("cardTitle"), QStringLiteral("我的解析")));
    j.shot(QStringLiteral("source-hub"));

    // --- the dark theme --------------------------------------------------------
    ASSERT_TRUE(backToTab(j, 0));
    ASSERT_TRUE(j.tap(QStringLiteral("homeMenuButton")));
    ASSERT_TRUE(j.tap(QStringLiteral("menuTheme")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("themeSettingsPage")));
    ASSERT_TRUE(j.tap(QStringLiteral("themeOption_dark")));
    ASSERT_TRUE(j.waitUntil(
        [&] {
            QObject *tabs = j.object(QStringLiteral("mainTabsPage"));
            return tabs && tabs->property("dark").toBool();
        },
        QStringLiteral("the dark theme")));
    j.shot(QStringLiteral("dark-theme"));
    ASSERT_TRUE(backToTab(j, 2));

    // --- the novel section: 社区 in the web engine ------------------------------
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bookshelfPage")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("importRecommendedButton")));
    ASSERT_TRUE(j.waitText(QStringLiteral("推荐源导入成功，共 3 个")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("novelTab1")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bookSourceImportWebPage")));
    {
        QObject *page = j.object(QStringLiteral("bookSourceImportWebPage"));
        ASSERT_TRUE(page);
        auto *state = qobject_cast<novels::NovelWebState *>(page->property("webState").value<QObject *>());
        ASSERT_TRUE(state);
        ASSERT_TRUE(j.waitUntil([&] { return state->handle() && state->progress() == 100 && !state->loading(); },
                                QStringLiteral("the community page to load")));
    }
    j.shot(QStringLiteral("community"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("novelTab0")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bookshelfPage")));

    // --- a book: its source changed twice in the detail, on the shelf ----------
    ASSERT_TRUE(novelTap(j, QStringLiteral("goSearchButton")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchField")));
    ASSERT_TRUE(j.type(QStringLiteral("斗罗")));
    ASSERT_TRUE(j.key(Qt::Key_Return));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("searchRow"), SessionBook));
    ASSERT_TRUE(j.waitGone(QStringLiteral("stopSearchPill")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchRow"), SessionBook));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("detailTitle"), SessionBook));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("detailTocRow"), QStringLiteral("第1章")));
    for (int round = 0; round < 2; ++round) {
        QString chosen;
        ASSERT_TRUE(sessionChangeSource(j, [&] { return novelTap(j, QStringLiteral("changeSourceChip")); }, &chosen));
        ASSERT_TRUE(j.waitText(QStringLiteral("来源: ") + chosen));
    }
    ASSERT_TRUE(novelTap(j, QStringLiteral("shelfButton"), QStringLiteral("加入书架")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("shelfButtonText"), QStringLiteral("已在书架")));
    j.shot(QStringLiteral("detail-on-shelf"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("detailCloseButton")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchBackButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("shelfTitle"), SessionBook));
    j.shot(QStringLiteral("shelf"));

    // --- the reader from the shelf ------------------------------------------------
    ASSERT_TRUE(novelTap(j, QStringLiteral("shelfItem"), SessionBook));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("readerPage")));
    ASSERT_TRUE(novelWaitChapter(j, QStringLiteral("第1章 1-1")));
    ASSERT_TRUE(novelPressReader(j, {0.85, 0.5}, {-250, 0}));
    ASSERT_TRUE(novelWaitChapter(j, QStringLiteral("第2章 1-2")));
    for (int round = 0; round < 2; ++round) {
        QString chosen;
        ASSERT_TRUE(sessionChangeSource(
            j,
            [&]() -> Result {
                if (Result r = novelShowReaderMenus(j, QStringLiteral("readerChangeSourceButton")); !r)
                    return r;
                return novelTap(j, QStringLiteral("readerChangeSourceButton"));
            },
            &chosen));
        ASSERT_TRUE(j.waitUntil([&] { return !novelChapterShown(j).isEmpty(); }, QStringLiteral("a chapter after 换源")));
    }
    j.shot(QStringLiteral("reader-after-sources"));

    // The reading settings' pickers: a wheel, a colour, a font, the direction.
    ASSERT_TRUE(novelShowReaderMenus(j, QStringLiteral("readerMoreSettings")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("readerMoreSettings")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("readingSettingsPage")));
    ASSERT_TRUE(sessionSettingRow(j, QStringLiteral("settingRow_marginLeft")));
    // (the pickers are popups: their items are what shows)
    ASSERT_TRUE(j.waitSeen(QStringLiteral("numberWheel")));
    ASSERT_TRUE(j.drag(QStringLiteral("numberWheel"), {0.5, 0.5}, {0, -60}));
    ASSERT_TRUE(j.tap(QStringLiteral("numberWheelConfirm")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("numberWheel")));
    ASSERT_TRUE(sessionSettingRow(j, QStringLiteral("textColorRow")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("colorPickerArea")));
    ASSERT_TRUE(j.drag(QStringLiteral("colorPickerArea"), {0.3, 0.3}, {20, 20}));
    ASSERT_TRUE(j.tap(QStringLiteral("colorPickerConfirm")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("colorPickerArea")));
    ASSERT_TRUE(sessionSettingRow(j, QStringLiteral("fontRow")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("fontChooserDialogRow0")));
    ASSERT_TRUE(j.tap(j.seen(QStringLiteral("fontChooserDialogRow1")) ? QStringLiteral("fontChooserDialogRow1")
                                                                       : QStringLiteral("fontChooserDialogRow0")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("fontChooserDialogRow0")));
    ASSERT_TRUE(sessionSettingRow(j, QStringLiteral("directionRow")));
    ASSERT_TRUE(j.tap(QStringLiteral("directionChooserDialogRow1")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("directionChooserDialogRow1")));
    j.shot(QStringLiteral("reading-settings"));
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitGone(QStringLiteral("readingSettingsPage")));
    ASSERT_TRUE(j.waitUntil([&] { return !novelChapterShown(j).isEmpty(); }, QStringLiteral("the reader again")));

    // 缓存 → 缓存全部: chapter 3 (eleven pages, slow after its first) keeps the
    // run busy while the person leaves.
    auto &queue = novels::ChapterCacheQueue::instance();
    ASSERT_TRUE(novelShowReaderMenus(j, QStringLiteral("readerCacheButton")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("readerCacheButton")));
    ASSERT_TRUE(j.tap(QStringLiteral("readerCacheEntry0"), QStringLiteral("缓存全部")));
    ASSERT_TRUE(j.waitUntil([&] { return queue.gate().running() > 0; }, QStringLiteral("the cache run to fetch")));
    j.shot(QStringLiteral("cache-all"));

    // Back to the shelf (its covers answer 404), the tab bar back, 发现.
    ASSERT_TRUE(novelShowReaderMenus(j, QStringLiteral("readerCloseButton")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("readerCloseButton")));
    // (the book is on the shelf: the reader closes without asking; should
    // it ask, the book goes on the shelf)
    ASSERT_TRUE(j.waitUntil([&] { return !j.seen(QStringLiteral("readerPage")) || j.seen(QStringLiteral("standardDialog")); },
                            QStringLiteral("the reader to close")));
    if (j.seen(QStringLiteral("standardDialog")))
        ASSERT_TRUE(sessionDialogButton(j, QStringLiteral("加入书架")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("readerPage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("shelfTitle"), SessionBook));
    const bool cacheRanOnShelf = queue.gate().running() > 0;
    ASSERT_TRUE(novelTap(j, QStringLiteral("barButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bottomBar")));
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem1")));
    const bool cacheRanOnDiscover = queue.gate().running() > 0;
    ASSERT_TRUE(j.waitSeen(QStringLiteral("discoverPage")));
    if (j.seen(QStringLiteral("discoverRetry")))
        ASSERT_TRUE(j.tap(QStringLiteral("discoverRetry")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("videoCard")));
    j.shot(QStringLiteral("discover"));
    // (under a slow tool the run may end before the person gets there; the
    // journey's own timing holds it open)
    if (qEnvironmentVariableIntValue("YJ_JOURNEY_TIME_SCALE") <= 1) {
        EXPECT_TRUE(cacheRanOnShelf) << "the cache run ended before the reader closed";
        EXPECT_TRUE(cacheRanOnDiscover) << "the cache run ended before 发现 was tapped";
    }

    // The run ends by itself: chapter 3 stays uncached, the others are stored.
    ASSERT_TRUE(j.waitUntil([&] { return queue.gate().running() == 0 && queue.pending().isEmpty(); },
                            QStringLiteral("the cache run to end")));
    qint64 bookId = -1;
    for (const auto &entry : novels::NovelDatabase::instance().loadBookshelf(1))
        if (entry.name == SessionBook)
            bookId = entry.bookid;
    ASSERT_GT(bookId, 0);
    int numbered = 0;
    for (const auto &chapter : novels::NovelDatabase::instance().loadChapters(bookId)) {
        const QString name = chapter.name.value_or(QString());
        if (!name.startsWith(QStringLiteral("第")))
            continue;
        ++numbered;
        EXPECT_EQ(novels::ChapterCacheQueue::isCached(chapter), !name.startsWith(QStringLiteral("第3章")))
            << name.toStdString();
    }
    EXPECT_EQ(numbered, 5);

    // The sections once more: the shelf, 发现 again.
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem2")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bookshelfPage")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("barButton")));
    ASSERT_TRUE(j.tap(QStringLiteral("tabItem1")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("videoCard")));
    j.shot(QStringLiteral("discover-again"));
}
