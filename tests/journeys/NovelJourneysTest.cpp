// The 小说 tab as a new reader meets it: a search without sources ends in
// "搜索失败", whose "去添加书源" shows the import page; the recommended
// sources in one tap; a search, a book's detail and 开始阅读; in the reader
// the next page, 目录, 阅读设置 (turned to landscape) and 下一章; back asks
// about the shelf, "加入书架" puts the book there. And the community page in
// the real web engine: an import link, "直接导入", the sources listed.
#include "JourneySteps.h"

#include "demo/DemoSite.h"
#include "novels/database/NovelDatabase.h"
#include "novels/sources/web/NovelWebState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace yj;
using namespace yj::journey;

namespace {

const QString Book = QStringLiteral("斗罗大陆");

// From the home tab to the 小说 tab's shelf.
Result novelOpenShelf(Journey &j)
{
    if (Result r = novelTap(j, QStringLiteral("tabItem2")); !r)
        return r;
    return j.waitSeen(QStringLiteral("bookshelfPage"));
}

// The search field of the search page, the text typed, the search key.
Result novelSearch(Journey &j, const QString &text)
{
    if (Result r = novelTap(j, QStringLiteral("searchField")); !r)
        return r;
    if (Result r = j.type(text); !r)
        return r;
    return j.key(Qt::Key_Return);
}

} // namespace

TEST_F(JourneyTest, NovelSearchReadAndShelf)
{
    Journey j(QStringLiteral("novel-read"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(novelOpenShelf(j));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("shelfEmptyState")));
    j.shot(QStringLiteral("empty-shelf"));

    // No source yet: the search fails, and "去添加书源" shows the import page above the dialog.
    ASSERT_TRUE(novelTap(j, QStringLiteral("goSearchButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bookSearchPage")));
    ASSERT_TRUE(novelSearch(j, Book));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("searchFailedDialog")));
    ASSERT_TRUE(j.waitText(QStringLiteral("请确认已经添加并启用了书源")));
    j.shot(QStringLiteral("search-failed"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchFailedAddSources")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bookSourceImportPage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("recommendedButton")));
    j.shot(QStringLiteral("import-page"));
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitGone(QStringLiteral("bookSourceImportPage")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchFailedOk")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("searchFailedDialog")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchBackButton")));

    // 一键添加推荐源 on the empty shelf.
    ASSERT_TRUE(novelTap(j, QStringLiteral("importRecommendedButton")));
    ASSERT_TRUE(j.waitText(QStringLiteral("推荐源导入成功，共 3 个")));
    EXPECT_EQ(novels::NovelDatabase::instance().loadSources().size(), 3);
    j.shot(QStringLiteral("recommended-imported"));

    // 去搜索 → the book → its detail.
    ASSERT_TRUE(novelTap(j, QStringLiteral("goSearchButton")));
    ASSERT_TRUE(novelSearch(j, QStringLiteral("斗罗")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("searchRow"), Book));
    ASSERT_TRUE(j.waitGone(QStringLiteral("stopSearchPill")));
    j.shot(QStringLiteral("results"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchRow"), Book));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("detailTitle"), Book));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("detailTocRow"), QStringLiteral("第1章")));
    j.shot(QStringLiteral("detail"));

    // 开始阅读: the first chapter; a swipe turns to the next page, the next chapter's.
    ASSERT_TRUE(novelTap(j, QStringLiteral("readButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("readerPage")));
    ASSERT_TRUE(novelWaitChapter(j, QStringLiteral("第1章 1-1")));
    j.shot(QStringLiteral("reading"));
    ASSERT_TRUE(novelPressReader(j, {0.85, 0.5}, {-250, 0}));
    ASSERT_TRUE(novelWaitChapter(j, QStringLiteral("第2章 1-2")));
    j.shot(QStringLiteral("next-page"));

    // 目录: the chapter list in the drawer, a chapter chosen.
    ASSERT_TRUE(novelShowReaderMenus(j, QStringLiteral("readerTocButton")));
    j.shot(QStringLiteral("menus"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("readerTocButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("chapterList"), QStringLiteral("第4章 1-4")));
    j.shot(QStringLiteral("chapter-list"));
    ASSERT_TRUE(novelTapText(j, QStringLiteral("第4章 1-4")));
    ASSERT_TRUE(novelWaitChapter(j, QStringLiteral("第4章 1-4")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("chapterListPage")));

    // 阅读设置 (更多设置): the reading direction turned to landscape, then back.
    ASSERT_TRUE(novelShowReaderMenus(j, QStringLiteral("readerMoreSettings")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("readerMoreSettings")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("readingSettingsPage")));
    ASSERT_TRUE(novelPagesAtRest(j));
    ASSERT_TRUE(j.swipeUntilSeen(QStringLiteral("readingSettingsList"), {0, -300}, QStringLiteral("directionRow")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("directionRow")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("directionChooserDialogRow2"), QStringLiteral("横屏")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("directionRow"), QStringLiteral("横屏")));
    j.shot(QStringLiteral("reading-settings"));
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitGone(QStringLiteral("readingSettingsPage")));
    ASSERT_TRUE(j.waitUntil([&] { return j.window()->width() > j.window()->height(); },
                            QStringLiteral("the window turned to landscape")));
    ASSERT_TRUE(novelWaitChapter(j, QStringLiteral("第4章 1-4")));

    // 下一章, which the top bar has on a wide screen.
    ASSERT_TRUE(novelShowReaderMenus(j, QStringLiteral("readerNextChapter")));
    ASSERT_TRUE(j.seen(QStringLiteral("readerTitleBox"), QStringLiteral("第4章 1-4")));
    j.shot(QStringLiteral("landscape-menus"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("readerNextChapter")));
    ASSERT_TRUE(novelWaitChapter(j, QStringLiteral("第5章 1-5")));
    j.shot(QStringLiteral("next-chapter"));

    // Back: the book is not on the shelf yet, so the reader asks; "加入书架".
    ASSERT_TRUE(j.back());
    ASSERT_TRUE(j.waitSeen(QStringLiteral("standardDialog")));
    ASSERT_TRUE(j.waitText(QStringLiteral("是否将当前阅读加入书架")));
    j.shot(QStringLiteral("add-to-shelf-question"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("dialogButton1"), QStringLiteral("加入书架")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("readerPage")));
    ASSERT_TRUE(j.waitUntil([&] { return j.window()->width() < j.window()->height(); },
                            QStringLiteral("the window back in portrait")));

    // The detail again; closed, then back to the shelf, which shows the book.
    ASSERT_TRUE(novelTap(j, QStringLiteral("detailCloseButton")));
    ASSERT_TRUE(novelTap(j, QStringLiteral("searchBackButton")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("shelfTitle"), Book));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("shelfLastRead"), QStringLiteral("第5章 1-5")));
    j.shot(QStringLiteral("shelf"));
}

TEST_F(JourneyTest, NovelCommunityImportLinkSavesTheSources)
{
    Journey j(QStringLiteral("novel-community"));
    ASSERT_TRUE(j.launchToHome());
    ASSERT_TRUE(novelOpenShelf(j));
    ASSERT_TRUE(novelTap(j, QStringLiteral("novelTab1")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("bookSourceImportWebPage")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("engineWebView")));

    // The catalogue comes from the demo site and the engine finishes it.
    QObject *page = j.object(QStringLiteral("bookSourceImportWebPage"));
    ASSERT_TRUE(page);
    auto *state = qobject_cast<novels::NovelWebState *>(page->property("webState").value<QObject *>());
    ASSERT_TRUE(state);
    ASSERT_TRUE(j.waitUntil([&] { return state->handle() && state->progress() == 100 && !state->loading(); },
                            QStringLiteral("the community page to load")));
    ASSERT_TRUE(j.waitUntil([&] { return state->handle()->title() == QStringLiteral("书源仓库"); },
                            QStringLiteral("the community page's title")));
    EXPECT_FALSE(j.site()->fake().requestsTo(QStringLiteral("/community/index.html")).isEmpty());
    j.shot(QStringLiteral("community"));

    // Where the page draws the link to the whole list (read through the page's
    // title, which is put back); a person taps it there.
    QQuickItem *view = j.seen(QStringLiteral("engineWebView"));
    ASSERT_TRUE(view);
    QMetaObject::invokeMethod(view, "runJavaScript",
                              Q_ARG(QString, QStringLiteral("(function () { var r = document.getElementById('importAll')"
                                                            ".getBoundingClientRect(); document.title = JSON.stringify("
                                                            "{x: r.left + r.width / 2, y: r.top + r.height / 2}); })()")));
    QJsonObject at;
    ASSERT_TRUE(j.waitUntil(
        [&] {
            at = QJsonDocument::fromJson(state->handle()->title().toUtf8()).object();
            return at.contains(QStringLiteral("x"));
        },
        QStringLiteral("the link's place")));
    QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, QStringLiteral("document.title = '书源仓库'")));
    // The card holds the view under its pull-to-reload layer, which passes taps on.
    QQuickItem *card = j.seen(QStringLiteral("novelWebCard"));
    ASSERT_TRUE(card);
    const QPointF inCard = card->mapFromScene(
        view->mapToScene(QPointF(at.value(QStringLiteral("x")).toDouble(), at.value(QStringLiteral("y")).toDouble())));
    const QPointF link(inCard.x() / card->width(), inCard.y() / card->height());
    // The engine takes input once its first frame is up: a tap before that is
    // dropped, so the person taps again until the choice opens.
    for (int tries = 0; tries < 20 && !j.seen(QStringLiteral("importVerifyDialog")); ++tries) {
        ASSERT_TRUE(j.drag(QStringLiteral("novelWebCard"), link, {0, 0}));
        QTest::qWait(500);
    }
    ASSERT_TRUE(j.waitSeen(QStringLiteral("importVerifyDialog")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("importVerifyText"), QStringLiteral("/novels/recommended-sources.json")));
    j.shot(QStringLiteral("import-choice"));

    ASSERT_TRUE(novelTap(j, QStringLiteral("importDirect")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("importProgressText"), QStringLiteral("批量导入成功,请关闭...")));
    j.shot(QStringLiteral("imported"));
    ASSERT_TRUE(novelTap(j, QStringLiteral("importProgressClose")));
    ASSERT_TRUE(j.waitGone(QStringLiteral("importProgressDialog")));
    EXPECT_EQ(novels::NovelDatabase::instance().loadSources().size(), 3);

    // The 书源 tab lists them.
    ASSERT_TRUE(novelTap(j, QStringLiteral("novelTab2")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sourceList"), QStringLiteral("UTF-8书源")));
    ASSERT_TRUE(j.waitSeen(QStringLiteral("sourceList"), QStringLiteral("GBK书源")));
    j.shot(QStringLiteral("sources"));
}
