// The reader page over a stored book (chapters and their texts in yuedu.db,
// nothing fetched): first page shown, page turns by tap zone and key, the
// menu, double-page mode and a dark preset, with screenshots at phone and
// tablet sizes.

#include "LeakCheckPause.h"
#include "AsyncTest.h"
#include "NovelTestKit.h"
#include "PointerStrokes.h"
#include "QmlPageHarness.h"
#include "RowDismissal.h"
#include "ScopedClockScale.h"
#include "fake/LoopbackFake.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ReaderCommandBus.h"
#include "novels/reader/ReaderController.h"
#include "novels/reader/ReaderPageController.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include <atomic>
#include <cmath>

#include <QGuiApplication>
#include <QScopeGuard>
#include <QQuickItem>
#include <functional>
#include <QSqlQuery>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using yj::test::clickItem;

// Waits on the event loop for a condition; a failure ends the test here.
#define WAIT_TRUE(cond) ASSERT_TRUE(yj::test::spinUntil([&] { return bool(cond); })) << #cond
#define WAIT_EQ(actual, expected)                                                                         \
    ASSERT_TRUE(yj::test::spinUntil([&] { return (actual) == (expected); })) << #actual << " never became " \
                                                                              << #expected

namespace {

// Four chapters on the site at base, the first three stored with their text;
// the fourth's text is fetched from base + "/c/3" (by default a closed port).
qint64 storeDemoBook(const QString &base = QStringLiteral("http://127.0.0.1:9"), int paragraphs = 40)
{
    auto &db = NovelDatabase::instance();
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled, searchUrl, ruleToc, "
                             "ruleExplore, ruleSearch, ruleBookInfo, ruleContent) "
                             "VALUES ('演示书源', ?, 1, '/s', '{}', '{}', '{}', '{}', '{\"content\":\"@css:#content@text\"}')"));
    q.addBindValue(base);
    EXPECT_TRUE(q.exec());
    BookInfoBean hit;
    hit.name = QStringLiteral("山中夜行");
    hit.author = QStringLiteral("佚名");
    hit.bookUrl = base + QStringLiteral("/book/1");
    QSqlQuery max(db.connection());
    EXPECT_TRUE(max.exec(QStringLiteral("SELECT MAX(_id) FROM book_sources")) && max.next());
    hit.sourceId = max.value(0).toLongLong();
    const qint64 bookId = db.upsertSearchedBook(hit);
    db.setCurrentSource(bookId, hit.sourceId);
    QList<BookChapterBean> chapters;
    for (int i = 0; i < 4; ++i) {
        BookChapterBean c;
        c.bookId = bookId;
        c.sourceId = hit.sourceId;
        c.name = QStringLiteral("第%1章 山路").arg(i + 1);
        c.url = base + QStringLiteral("/c/%1").arg(i);
        chapters.append(c);
    }
    db.insertChapters(chapters);
    for (const auto &c : db.loadChapters(bookId)) {
        if (c.url == base + QStringLiteral("/c/3"))
            continue; // its text is fetched: the failed page
        QString text;
        for (int p = 0; p < paragraphs; ++p)
            text += QStringLiteral("%1，第%2段。夜色渐深，山间的风带着松针的气味吹过石阶，他提着灯慢慢往上走，心里想着明天的事情。\n")
                        .arg(c.name.value_or(QString()))
                        .arg(p + 1);
        db.storeChapterText(c.id, text);
    }
    return bookId;
}

} // namespace

namespace {

const ReaderPageEntry *base() { return ReaderPageCache::instance().get(ReaderController::BaseIndex); }

// The first item of that name that is shown (pages of the pager repeat names).
QQuickItem *shownItem(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = shownItem(child, name))
            return found;
    return nullptr;
}

bool baseIs(int kind, int chapterIndex = -1)
{
    const ReaderPageEntry *e = base();
    return e && e->kind == kind && (chapterIndex < 0 || e->chapterIndex == chapterIndex);
}

// A finger drawn across the middle of the pager: direction +1 to the page
// before, -1 to the page after.
void swipe(QQuickWindow *window, QQuickItem *pager, int direction)
{
    const QPointF middle = pager->mapToScene(QPointF(pager->width() / 2, pager->height() / 2));
    const QPointF delta(direction * pager->width() * 0.3, 0);
    test::mouseDrag(window, middle - delta, middle + delta, 12);
}

// The first shown text item that reads `text`.
QQuickItem *shownText(QQuickItem *root, const QString &text)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->inherits("QQuickText") && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = shownText(child, text))
            return found;
    return nullptr;
}

// Every shown item of that name, popups included.
QList<QQuickItem *> shownItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root || !root->isVisible())
        return found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << shownItems(child, name);
    return found;
}

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// A book whose 第4章 text comes from a site that answers 500 while `down`
// (else `text` as the chapter page), with the reader's CJK font and
// single-page mode for as long as it lives.
struct FailingFourthChapter {
    explicit FailingFourthChapter(const QString &text)
    {
        QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
        defaultDisplayConfig().isSinglePage = 1;
        site.route(QStringLiteral("/c/3"), [this, text](const test::RecordedRequest &) {
            return down ? test::FakeResponse::code(500, "down")
                        : test::FakeResponse::html(QStringLiteral("<html><body><div id=\"content\">%1</div></body></html>")
                                                       .arg(text)
                                                       .toUtf8());
        });
        bookId = storeDemoBook(site.url(QString()), 120);
    }
    ~FailingFourthChapter()
    {
        defaultDisplayConfig() = savedConfig;
        QGuiApplication::setFont(savedFont);
    }

    const QFont savedFont = QGuiApplication::font();
    const DisplayConfig savedConfig = defaultDisplayConfig();
    test::LoopbackFake site;
    std::atomic<bool> down{true};
    qint64 bookId = -1;
};

} // namespace

TEST(ReaderPageRenderTest, PagesThroughAStoredBookAtPhoneAndTabletSizes)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    const QFont savedFont = QGuiApplication::font();
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    const DisplayConfig savedConfig = defaultDisplayConfig();
    const qint64 bookId = storeDemoBook();

    struct Look {
        const char *name;
        QSize size;
        bool single;
        bool dark;
    };
    const Look looks[] = {
        {"reader-phone-single", {390, 844}, true, false},
        {"reader-tablet-double-dark", {820, 1180}, false, true},
    };
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        defaultDisplayConfig() = savedConfig;
        defaultDisplayConfig().isSinglePage = look.single ? 1 : 0;
        ThemeState::instance().setMode(look.dark ? ThemeState::Mode::Dark : ThemeState::Mode::Light);
        if (look.dark) { // the seventh preset
            defaultDisplayConfig().backgroundColor = 0xFF2A2C37;
            defaultDisplayConfig().textColor = 0xFFCACCDF;
            defaultDisplayConfig().titleColor = 0xFFCACCDF;
        }
        NovelDatabase::instance().saveReadingProgress(bookId, QStringLiteral("第1章 山路"), 1);
        test::QmlPageHarness harness;
        QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")),
                                         {{"bookId", double(bookId)}}, look.size);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(harness.addOverlayRoutes(), nullptr);
        auto *root = qobject_cast<QQuickItem *>(page);
        ASSERT_NE(root, nullptr);
        QQuickWindow *window = root->window();
        // The view of the moment (a replaced one may linger until deleted).
        auto reader = [&] {
            return qobject_cast<ReaderController *>(
                harness.find(QStringLiteral("readerPageController"))->property("reader").value<QObject *>());
        };
        WAIT_TRUE(baseIs(ReaderPageEntry::Text, 0) && reader());
        EXPECT_EQ(ReaderCommandBus::instance().chapterName(), QStringLiteral("第1章 山路"));
        WAIT_EQ(page->property("chapterTitle").toString(), QStringLiteral("第1章 山路"));
        harness.screenshot(QString::fromLatin1(look.name));

        // Tap zones and keys turn pages; the left of the first page reaches the end page.
        const int midY = look.size.height() / 2;
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(look.size.width() - 20, midY));
        WAIT_EQ(qint64(reader()->viewPage()), ReaderController::BaseIndex + 1);
        // (In double-page mode the next chapter may start there: loaded once page 2 settled.)
        WAIT_TRUE(ReaderPageCache::instance().get(ReaderController::BaseIndex + 2));
        QTest::keyClick(window, Qt::Key_D);
        WAIT_EQ(qint64(reader()->viewPage()), ReaderController::BaseIndex + 2);
        QTest::keyClick(window, Qt::Key_A);
        QTest::keyClick(window, Qt::Key_Left);
        WAIT_EQ(qint64(reader()->viewPage()), ReaderController::BaseIndex);
        // A tap on the left of the first page turns nowhere; a swipe shows the end page.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, midY));
        EXPECT_EQ(qint64(reader()->viewPage()), ReaderController::BaseIndex);
        // A swipe ends with the pager's current row on the page before.
        auto *pager = harness.find(QStringLiteral("readerPager"));
        const auto endRow = [&] {
            return pager->property("rows").toList().indexOf(QVariant(double(ReaderController::BaseIndex - 1)));
        };
        // The pager's window of rows follows the page it rests on.
        WAIT_TRUE(endRow() >= 0);
        pager->setProperty("currentIndex", endRow());
        QMetaObject::invokeMethod(pager, "settle");
        WAIT_EQ(qint64(reader()->viewPage()), ReaderController::BaseIndex - 1);
        EXPECT_TRUE(reader()->isEndPage(ReaderController::BaseIndex - 1));
        QTest::qWait(400); // the page view's move animation (drawn frames only)
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-end"));
        QTest::keyClick(window, Qt::Key_Right);
        WAIT_EQ(qint64(reader()->viewPage()), ReaderController::BaseIndex);

        // The middle shows the top bar and the style panel together; 阅读样式
        // hides the panel alone; a tap outside the menus hides both.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(look.size.width() / 2, midY));
        EXPECT_TRUE(page->property("topBarVisible").toBool());
        EXPECT_TRUE(page->property("stylePanelVisible").toBool());
        EXPECT_EQ(harness.find(QStringLiteral("readerChapterButtons"))->property("visible").toBool(),
                  look.size.width() >= 600);
        EXPECT_EQ(harness.find(QStringLiteral("readerFontSizeText"))->property("text").toString(),
                  QStringLiteral("字号 18.0"));
        QTest::qWait(100); // one frame with the menus drawn
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-menu"));
        clickItem(window, harness.find(QStringLiteral("readerStyleButton")));
        EXPECT_TRUE(page->property("topBarVisible").toBool());
        EXPECT_FALSE(page->property("stylePanelVisible").toBool());
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(look.size.width() / 2, midY));
        EXPECT_FALSE(page->property("menuShown").toBool());

        // The drawer's chapter list: the chapter read marked, a tap reopens the view there.
        QMetaObject::invokeMethod(page, "openChapterList");
        QObject *list = nullptr;
        WAIT_TRUE((list = harness.find(QStringLiteral("chapterList"))) && list->property("count").toInt() == 4);
        QTest::qWait(400); // the drawer's slide (drawn frames only)
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-chapters"));
        const int topOfList = (look.size.height() > look.size.width() ? 0 : 0) + 56 + 2 + 8;
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(80, topOfList + 1 * 56 + 26));
        WAIT_TRUE(baseIs(ReaderPageEntry::Text, 1));
        EXPECT_EQ(page->property("chapterName").toString(), QStringLiteral("第2章 山路"));

        // Reading on into the next chapter, then a larger font: the view
        // starts over at the chapter chosen, not the one read last.
        WAIT_TRUE(page->property("chapterTitle").toString() == QStringLiteral("第2章 山路"));
        ReaderCommandBus::instance().sendNextChapter();
        WAIT_TRUE(baseIs(ReaderPageEntry::Text, 2)
                                     && page->property("chapterTitle").toString() == QStringLiteral("第3章 山路"));
        QMetaObject::invokeMethod(harness.find(QStringLiteral("readerPageController")), "largerText");
        EXPECT_DOUBLE_EQ(defaultDisplayConfig().textSize, 19.0);
        WAIT_TRUE(baseIs(ReaderPageEntry::Text, 1));

        // A chapter whose text cannot be fetched shows its error and 重新加载.
        reader()->openChapter(3);
        WAIT_TRUE(baseIs(ReaderPageEntry::Error));
        QObject *drawer = harness.find(QStringLiteral("chapterDrawer"));
        ASSERT_NE(drawer, nullptr);
        WAIT_EQ(drawer->property("position").toDouble(), 0.0);
        QTest::qWait(100); // one frame with the error page drawn
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-failed"));

        // The change-source sheet over the reader: its one link probed (a
        // closed port: the failure text).
        QMetaObject::invokeMethod(harness.find(QStringLiteral("readerPageController")), "changeSource");
        QObject *sheet = nullptr;
        WAIT_TRUE((sheet = harness.find(QStringLiteral("changeSourceController")))
                                     && sheet->property("count").toInt() == 1);
        auto *sheetState = qobject_cast<QAbstractItemModel *>(sheet);
        WAIT_EQ(sheetState->index(0, 0).data(Qt::UserRole + 2).toString(),
                                  QStringLiteral("[X]目录解析异常"));
        QTest::qWait(100);
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-sheet"));
        const int dialog = Navigator::instance().topId();
        DialogService::instance().dismiss(dialog); // dismissed: nothing changes
        WAIT_TRUE(!DialogService::instance().isOpen(dialog));
        QCoreApplication::processEvents();
        EXPECT_EQ(page->property("chapterName").toString(), QStringLiteral("第2章 山路"));

        // Choosing the row in use still closes with a result: the view starts
        // over at the last-read chapter, the menus hidden.
        const int keyBefore = page->property("readerKey").toInt();
        page->setProperty("topBarVisible", true);
        QMetaObject::invokeMethod(harness.find(QStringLiteral("readerPageController")), "changeSource");
        QQuickItem *rows = nullptr;
        WAIT_TRUE((rows = harness.findAs<QQuickItem>(QStringLiteral("changeSourceList"))) && rows->isVisible()
                      && rows->property("count").toInt() == 1);
        QTest::qWait(50); // one frame with the row laid out
        QTest::mouseClick(window, Qt::LeftButton, {}, rows->mapToScene(QPointF(rows->width() / 2, 30)).toPoint());
        WAIT_EQ(page->property("readerKey").toInt(), keyBefore + 1);
        EXPECT_EQ(page->property("chapterName").toString(), QString());
        EXPECT_FALSE(page->property("menuShown").toBool());
        WAIT_TRUE(baseIs(ReaderPageEntry::Text));
    }
    ThemeState::instance().setMode(ThemeState::Mode::System);
    defaultDisplayConfig() = savedConfig;
    QGuiApplication::setFont(savedFont);
}

TEST(ReaderPageRenderTest, ScrollModeMovesContinuouslyAndSettlesOnThePageInView)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    const QFont savedFont = QGuiApplication::font();
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    const DisplayConfig savedConfig = defaultDisplayConfig();
    const qint64 bookId = storeDemoBook();
    defaultDisplayConfig().isVertical = 1;
    NovelDatabase::instance().saveReadingProgress(bookId, QStringLiteral("第1章 山路"), 1);
    test::QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")),
                                     {{"bookId", double(bookId)}}, {390, 844});
    ASSERT_NE(page, nullptr);
    WAIT_TRUE(baseIs(ReaderPageEntry::Text, 0));
    auto *pager = harness.find(QStringLiteral("readerPager"));
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->property("orientation").toInt(), 2); // ListView.Vertical
    auto *reader = harness.findAs<ReaderController>(QStringLiteral("readerController"));
    // Scrolled by a page and a half, the view stays where it was left (no
    // snapping) and the page filling most of it becomes current.
    WAIT_TRUE(pager->property("count").toInt() >= 2);
    const double height = pager->property("height").toDouble();
    auto rowOf = [&](qint64 index) { return pager->property("rows").toList().indexOf(QVariant(double(index))); };
    const int first = rowOf(ReaderController::BaseIndex);
    ASSERT_GE(first, 0);
    pager->setProperty("contentY", pager->property("originY").toDouble() + (first + 1.4) * height);
    QMetaObject::invokeMethod(pager, "settle");
    WAIT_EQ(qint64(reader->viewPage()), ReaderController::BaseIndex + 1);
    const int row = rowOf(ReaderController::BaseIndex + 1);
    ASSERT_GE(row, 0);
    const double into = pager->property("contentY").toDouble() - pager->property("originY").toDouble() - row * height;
    EXPECT_NEAR(into, 0.4 * height, 1.0);
    harness.screenshot(QStringLiteral("reader-phone-scroll"));
    defaultDisplayConfig() = savedConfig;
    QGuiApplication::setFont(savedFont);
}

// 下一章 and 刷新 from page 3 whose load fails: the reader moves to the error
// page at the base, whose 重新加载 then loads the chapter there.
TEST(ReaderPageRenderTest, AChapterCommandThatFailsShowsItsErrorAndRetry)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    QString body;
    for (int p = 0; p < 200; ++p)
        body += QStringLiteral("第四章，第%1段。雨停了，山门外的石狮子湿漉漉的，他站在檐下等天亮。").arg(p + 1);
    FailingFourthChapter book(body);
    std::atomic<bool> &down = book.down;
    const qint64 bookId = book.bookId;
    NovelDatabase::instance().saveReadingProgress(bookId, QStringLiteral("第3章 山路"), 3);
    const QSize size(820, 1180); // wide enough for the top bar's chapter buttons
    ScreenMetrics::instance().setSafeArea(QMarginsF(0, 40, 0, 0)); // a status bar 40 high
    const auto restoreInsets = qScopeGuard([] { ScreenMetrics::instance().setSafeArea({}); });
    test::QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")),
                                     {{"bookId", double(bookId)}}, size);
    ASSERT_NE(page, nullptr);
    // The pages lie below the status bar and are measured without it.
    QQuickItem *pager = nullptr;
    WAIT_TRUE((pager = harness.findAs<QQuickItem>(QStringLiteral("readerPager"))) && pager->height() > 0);
    EXPECT_EQ(pager->mapToScene(QPointF(0, 0)).y(), 40);
    EXPECT_EQ(pager->height(), size.height() - 40);
    QQuickWindow *window = qobject_cast<QQuickItem *>(page)->window();
    auto reader = [&] {
        return qobject_cast<ReaderController *>(
            harness.find(QStringLiteral("readerPageController"))->property("reader").value<QObject *>());
    };
    const QPoint middle(size.width() / 2, size.height() / 2);
    const qint64 Base = ReaderController::BaseIndex;
    // Opened at the saved page 3 of 第3章.
    WAIT_TRUE(reader() && baseIs(ReaderPageEntry::Text, 2) && qint64(reader()->viewPage()) == Base + 2);

    struct Step {
        const char *name;
        const char *button;
    };
    for (const Step step : {Step{"下一章", "readerNextChapter"}, Step{"刷新", "readerRefreshButton"}}) {
        SCOPED_TRACE(step.name);
        // On page 3 of its chapter.
        if (qint64(reader() ? reader()->viewPage() : 0) != Base + 2) {
            WAIT_TRUE(reader() && baseIs(ReaderPageEntry::Text) && ReaderPageCache::instance().get(Base + 2));
            for (int i = 0; i < 2; ++i)
                QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(size.width() - 20, middle.y()));
        }
        WAIT_EQ(qint64(reader()->viewPage()), Base + 2);
        const int chapter = ReaderPageCache::instance().get(Base + 2)->chapterIndex;
        WAIT_EQ(reader()->currentChapterIndex(), chapter); // the page-change handler ran
        down = true;
        QTest::mouseClick(window, Qt::LeftButton, {}, middle);
        ASSERT_TRUE(page->property("topBarVisible").toBool());
        clickItem(window, harness.find(QString::fromLatin1(step.button)));
        WAIT_TRUE(baseIs(ReaderPageEntry::Error, 3));
        EXPECT_TRUE(base()->errorText.startsWith(QStringLiteral("Exception: 正文请求失败[500] "))) << base()->errorText.toStdString();
        WAIT_EQ(qint64(reader()->viewPage()), Base);
        QQuickItem *retry = nullptr;
        WAIT_TRUE((retry = shownItem(window->contentItem(), QStringLiteral("readerRetry"))));
        EXPECT_EQ(retry->property("text").toString(), QStringLiteral("重新加载"));
        EXPECT_EQ(chapter, step.button == std::string("readerNextChapter") ? 2 : 3);

        down = false;
        clickItem(window, retry);
        WAIT_TRUE(baseIs(ReaderPageEntry::Text, 3));
        EXPECT_EQ(qint64(reader()->viewPage()), Base);
        WAIT_TRUE(!shownItem(window->contentItem(), QStringLiteral("readerRetry")));
    }
}

// 下一章 from the middle of the book while the site fails: the error page at
// the base names the failed chapter, a swipe back reaches the end of the
// chapter before it (not the end page of the book), and 刷新 there loads the
// chapter shown. From the chapter's page 3 and from its page 1 (where the
// view does not move).
TEST(ReaderPageRenderTest, AFailedNextChapterInTheMiddleOfTheBookKeepsTheChaptersBeforeIt)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    FailingFourthChapter book(QStringLiteral("第四章，雨停了。"));
    std::atomic<bool> &down = book.down;
    const qint64 bookId = book.bookId;
    const QSize size(820, 1180); // wide enough for the top bar's chapter buttons
    const QPoint middle(size.width() / 2, size.height() / 2);
    const qint64 Base = ReaderController::BaseIndex;
    const QString third = QStringLiteral("第3章 山路");
    const QString fourth = QStringLiteral("第4章 山路");
    for (const int startPage : {3, 1}) {
        SCOPED_TRACE(startPage);
        down = true;
        QSqlQuery forget(NovelDatabase::instance().connection()); // 第4章 as yet unread
        ASSERT_TRUE(forget.exec(QStringLiteral("UPDATE book_chapter SET content = NULL WHERE url LIKE '%/c/3'")));
        NovelDatabase::instance().saveReadingProgress(bookId, third, startPage);
        test::QmlPageHarness harness;
        QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")),
                                         {{"bookId", double(bookId)}}, size);
        ASSERT_NE(page, nullptr);
        QQuickWindow *window = qobject_cast<QQuickItem *>(page)->window();
        auto reader = [&] {
            return qobject_cast<ReaderController *>(
                harness.find(QStringLiteral("readerPageController"))->property("reader").value<QObject *>());
        };
        QQuickItem *pager = nullptr;
        WAIT_TRUE((pager = harness.findAs<QQuickItem>(QStringLiteral("readerPager"))));
        WAIT_TRUE(reader() && baseIs(ReaderPageEntry::Text, 2) && qint64(reader()->viewPage()) == Base + startPage - 1);
        WAIT_EQ(page->property("chapterTitle").toString(), third);

        QTest::mouseClick(window, Qt::LeftButton, {}, middle);
        ASSERT_TRUE(page->property("topBarVisible").toBool());
        clickItem(window, harness.find(QStringLiteral("readerNextChapter")));
        WAIT_TRUE(baseIs(ReaderPageEntry::Error, 3));
        WAIT_EQ(qint64(reader()->viewPage()), Base);
        WAIT_EQ(page->property("chapterTitle").toString(), fourth);

        // The chapter before the failed one comes in below it.
        const auto before = [] { return ReaderPageCache::instance().get(Base - 1); };
        WAIT_TRUE(before() && before()->kind == ReaderPageEntry::Text);
        swipe(window, pager, +1);
        WAIT_EQ(qint64(reader()->viewPage()), Base - 1);
        EXPECT_FALSE(reader()->isEndPage(Base - 1));
        EXPECT_EQ(before()->chapterIndex, 2);
        EXPECT_EQ(before()->pageNumber, before()->pageCount.value_or(-1));
        WAIT_EQ(page->property("chapterTitle").toString(), third);

        // Back on the failed page, 刷新 loads 第4章, the chapter shown.
        swipe(window, pager, -1);
        WAIT_EQ(qint64(reader()->viewPage()), Base);
        WAIT_EQ(page->property("chapterTitle").toString(), fourth);
        down = false;
        QTest::mouseClick(window, Qt::LeftButton, {}, middle);
        ASSERT_TRUE(page->property("topBarVisible").toBool());
        clickItem(window, harness.find(QStringLiteral("readerRefreshButton")));
        WAIT_TRUE(baseIs(ReaderPageEntry::Text, 3));
        EXPECT_EQ(page->property("chapterTitle").toString(), fourth);
    }
}

// The book opens at a chapter whose text fails, then a change of look: the
// application's dark theme, then a dark colour preset (the view starts over).
// Each time the failed page shows with its 重新加载 in the page's colours,
// which then loads the chapter.
TEST(ReaderPageRenderTest, AChangeOfThemeKeepsTheFailedPageAndItsRetry)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    const auto restoreTheme = qScopeGuard([] { ThemeState::instance().setMode(ThemeState::Mode::System); });
    FailingFourthChapter book(QStringLiteral("第四章，雨停了。"));
    std::atomic<bool> &down = book.down;
    const qint64 bookId = book.bookId;
    NovelDatabase::instance().saveReadingProgress(bookId, QStringLiteral("第4章 山路"), 1);
    const QSize size(820, 1180);
    const QPoint middle(size.width() / 2, size.height() / 2);
    test::QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")),
                                     {{"bookId", double(bookId)}}, size);
    ASSERT_NE(page, nullptr);
    QQuickWindow *window = qobject_cast<QQuickItem *>(page)->window();
    WAIT_TRUE(baseIs(ReaderPageEntry::Error, 3));
    WAIT_TRUE(shownItem(window->contentItem(), QStringLiteral("readerRetry")));
    QTest::qWait(100);
    harness.screenshot(QStringLiteral("reader-failed-before"));

    struct Change {
        const char *name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"dark theme", [] { ThemeState::instance().setMode(ThemeState::Mode::Dark); }},
        {"a colour preset",
         [&] {
             QTest::mouseClick(window, Qt::LeftButton, {}, middle);
             ASSERT_TRUE(page->property("stylePanelVisible").toBool());
             auto *swatches = harness.findAs<QQuickItem>(QStringLiteral("readerSwatches"));
             ASSERT_NE(swatches, nullptr);
             const int key = page->property("readerKey").toInt();
             QTest::mouseClick(window, Qt::LeftButton, {}, swatches->mapToScene(QPointF(20 + 7 * 50, swatches->height() / 2)).toPoint());
             ASSERT_EQ(page->property("readerKey").toInt(), key + 1);
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        WAIT_TRUE(baseIs(ReaderPageEntry::Error, 3));
        QQuickItem *retry = nullptr;
        WAIT_TRUE((retry = shownItem(window->contentItem(), QStringLiteral("readerRetry"))));
        // Drawn in the page's colours, whatever the application's theme.
        QQuickItem *label = shownItem(retry, QStringLiteral("readerRetryLabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->property("color").value<QColor>(), QColor::fromRgba(QRgb(quint32(defaultDisplayConfig().textColor))));
        QTest::qWait(100); // one frame with the page drawn
        harness.screenshot(QStringLiteral("reader-failed-after-") + QString::fromLatin1(change.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
    // A tap beside the menus puts them away; 重新加载 then loads the chapter.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(size.width() / 2, 300));
    ASSERT_FALSE(page->property("menuShown").toBool());
    down = false;
    clickItem(window, shownItem(window->contentItem(), QStringLiteral("readerRetry")));
    WAIT_TRUE(baseIs(ReaderPageEntry::Text, 3));
}

// The menus' buttons by touch: 缓存 (its tooltip gives way to the menu, and
// the toasts of 缓存全部 show above the style panel), A− and A+ within 12–40,
// every colour swatch, and 关闭 with and without the book on the shelf.
TEST(ReaderPageRenderTest, TheMenuButtonsByTouch)
{
    // The 缓存 menu's item images leave their textures to no window (see LeakCheckPause.h).
    const test::LeakCheckPause menuTextures;
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    const QFont savedFont = QGuiApplication::font();
    QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    const DisplayConfig savedConfig = defaultDisplayConfig();
    // A pointer resting on a button shows its tooltip (hover effects are off
    // on the headless platform).
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    const auto noHover = qScopeGuard([] { QGuiApplication::styleHints()->setUseHoverEffects(false); });
    const qint64 bookId = storeDemoBook();
    NovelDatabase::instance().saveReadingProgress(bookId, QStringLiteral("第1章 山路"), 1);
    ToastService::instance().clearHistory();
    DialogService::instance().clearHistory();
    const QSize size(820, 1180);
    test::QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")),
                                     {{"bookId", double(bookId)}}, size);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(harness.addOverlayRoutes(), nullptr);
    ASSERT_NE(harness.addToWindow(QUrl(QStringLiteral("qrc:/Yunjian/Frame/views/ToastOverlay.qml"))), nullptr);
    QQuickWindow *window = qobject_cast<QQuickItem *>(page)->window();
    WAIT_TRUE(baseIs(ReaderPageEntry::Text, 0));
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 2));
    ASSERT_TRUE(page->property("stylePanelVisible").toBool());
    auto *stylePanel = harness.findAs<QQuickItem>(QStringLiteral("readerStylePanel"));
    ASSERT_NE(stylePanel, nullptr);

    // 缓存: the tooltip while the pointer rests on it, the menu (and no
    // tooltip over it) once pressed.
    auto *cacheButton = harness.findAs<QQuickItem>(QStringLiteral("readerCacheButton"));
    ASSERT_NE(cacheButton, nullptr);
    const QPoint onCache = cacheButton->mapToScene(QPointF(cacheButton->width() / 2, cacheButton->height() / 2)).toPoint();
    QTest::mouseMove(window, onCache);
    WAIT_TRUE(shownText(window->contentItem(), QStringLiteral("缓存")));
    QTest::mouseClick(window, Qt::LeftButton, {}, onCache);
    QQuickItem *cacheAll = nullptr;
    WAIT_TRUE((cacheAll = shownText(window->contentItem(), QStringLiteral("缓存全部"))));
    // The tooltip goes (it fades out) and stays away while the pointer rests on the button.
    WAIT_TRUE(!shownText(window->contentItem(), QStringLiteral("缓存")));
    QTest::qWait(600); // past the tooltip's delay
    EXPECT_EQ(shownText(window->contentItem(), QStringLiteral("缓存")), nullptr) << "the tooltip over the menu";
    harness.screenshot(QStringLiteral("reader-cache-menu"));
    QTest::mouseClick(window, Qt::LeftButton, {}, sceneRect(cacheAll).center().toPoint());
    const QString started = QStringLiteral("开始缓存,请到【设置】查看下载进度~");
    WAIT_TRUE(ToastService::instance().history().contains(started));
    WAIT_TRUE(ToastService::instance().history().contains(QStringLiteral("缓存任务结束")));
    // Both toasts lie above the font size and page mode controls.
    QList<QQuickItem *> bubbles;
    WAIT_TRUE((bubbles = shownItems(window->contentItem(), QStringLiteral("toast"))).size() == 2);
    for (QQuickItem *bubble : bubbles)
        EXPECT_LE(sceneRect(bubble).bottom(), sceneRect(stylePanel).top()) << "a toast over the style panel";
    harness.screenshot(QStringLiteral("reader-cache-toasts"));

    // A− and A+: one point each, nothing beyond 12 and 40.
    const struct {
        const char *button;
        double from;
        double to;
    } sizes[] = {
        {"readerFontLarger", 18.0, 19.0}, {"readerFontSmaller", 19.0, 18.0},
        {"readerFontLarger", 40.0, 40.0}, {"readerFontSmaller", 12.0, 12.0},
    };
    for (const auto &step : sizes) {
        SCOPED_TRACE(step.button);
        SCOPED_TRACE(step.from);
        defaultDisplayConfig().textSize = step.from;
        const int key = page->property("readerKey").toInt();
        clickItem(window, harness.find(QString::fromLatin1(step.button)));
        EXPECT_DOUBLE_EQ(defaultDisplayConfig().textSize, step.to);
        EXPECT_EQ(page->property("readerKey").toInt(), key + (step.from == step.to ? 0 : 1)) << "the view starts over";
    }
    defaultDisplayConfig().textSize = 18.0;

    // Every preset swatch sets its colours; the first (the current colour) does nothing.
    auto *swatches = harness.findAs<QQuickItem>(QStringLiteral("readerSwatches"));
    ASSERT_NE(swatches, nullptr);
    const auto &presets = ReaderPageController::colourPresets();
    for (int i = 0; i <= presets.size(); ++i) {
        SCOPED_TRACE(i);
        const quint32 before = quint32(defaultDisplayConfig().backgroundColor);
        const int key = page->property("readerKey").toInt();
        const QPointF at = swatches->mapToScene(QPointF(20 + i * 50, swatches->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, at.toPoint());
        if (i == 0) {
            EXPECT_EQ(quint32(defaultDisplayConfig().backgroundColor), before);
            EXPECT_EQ(page->property("readerKey").toInt(), key);
            continue;
        }
        EXPECT_EQ(quint32(defaultDisplayConfig().backgroundColor), presets[i - 1].first);
        EXPECT_EQ(quint32(defaultDisplayConfig().textColor), presets[i - 1].second);
        EXPECT_EQ(quint32(defaultDisplayConfig().titleColor), presets[i - 1].second);
        EXPECT_EQ(page->property("readerKey").toInt(), key + 1);
    }

    // 关闭 for a book off the shelf asks; "加入书架" shelves it and leaves
    // (the reader's route pops off the page it was opened from).
    Navigator::instance().pushPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/pages/BookshelfPage.qml")));
    const int readerRoute = Navigator::instance().pushPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")));
    const int depth = Navigator::instance().depth();
    clickItem(window, harness.find(QStringLiteral("readerCloseButton")));
    ASSERT_TRUE(test::tapDialogButton(harness, QStringLiteral("加入书架")));
    const auto asked = DialogService::instance().history().last();
    EXPECT_EQ(asked.title, QStringLiteral("加入书架"));
    EXPECT_EQ(asked.message, QStringLiteral("是否将《山中夜行》加入书架？"));
    WAIT_EQ(Navigator::instance().depth(), depth - 1);
    EXPECT_EQ(NovelDatabase::instance().loadBook(bookId).inbookShelf, 1);
    // On the shelf now: 关闭 leaves at once.
    Navigator::instance().pushPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReaderPage.qml")));
    const int asks = int(DialogService::instance().history().size());
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 2));
    if (!page->property("topBarVisible").toBool())
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(size.width() / 2, size.height() / 2));
    clickItem(window, harness.find(QStringLiteral("readerCloseButton")));
    WAIT_EQ(Navigator::instance().depth(), depth - 1);
    EXPECT_EQ(int(DialogService::instance().history().size()), asks);
    Q_UNUSED(readerRoute);
    Navigator::instance().reset();
    defaultDisplayConfig() = savedConfig;
    QGuiApplication::setFont(savedFont);
}
