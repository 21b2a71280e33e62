// The chapter list page over a stored book whose source cannot be reached:
// the stored rows stay, the chapter being read is marked and scrolled to;
// shown as a dialog, a tap answers it with the chapter's name.

#include "AsyncTest.h"
#include "NovelTestKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ChapterListModel.h"
#include "platform/overlays/DialogService.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QStyleHints>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using yj::test::spinUntil;

namespace {

qint64 storeLongBook(int chapterCount)
{
    auto &db = NovelDatabase::instance();
    QSqlQuery q(db.connection());
    EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled, searchUrl, "
                                      "ruleToc, ruleExplore, ruleSearch, ruleBookInfo, ruleContent) VALUES ('演示书源', "
                                      "'http://127.0.0.1:9', 1, '/s', '{}', '{}', '{}', '{}', '{}')")));
    BookInfoBean hit;
    hit.name = QStringLiteral("长篇");
    hit.author = QStringLiteral("佚名");
    hit.bookUrl = QStringLiteral("http://127.0.0.1:9/book/1"); // a closed port: every fetch fails
    hit.sourceId = q.lastInsertId().toLongLong();
    const qint64 bookId = db.upsertSearchedBook(hit);
    db.setCurrentSource(bookId, hit.sourceId);
    QList<BookChapterBean> chapters;
    for (int i = 0; i < chapterCount; ++i) {
        BookChapterBean c;
        c.bookId = bookId;
        c.sourceId = hit.sourceId;
        c.name = QStringLiteral("第%1章").arg(i + 1);
        c.url = QStringLiteral("http://127.0.0.1:9/c/%1").arg(i);
        chapters.append(c);
    }
    db.insertChapters(chapters);
    db.storeChapterText(db.loadChapters(bookId).at(1).id, QStringLiteral("正文"));
    return bookId;
}

// The first shown text item (popups included) that reads `text`.
QQuickItem *visibleTextItem(QQuickItem *root, const QString &text)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->inherits("QQuickText") && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleTextItem(child, text))
            return found;
    return nullptr;
}

void clickItem(QQuickWindow *window, QQuickItem *item, QPointF at)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
}

} // namespace

TEST(ChapterListPageTest, MarksAndScrollsToTheChapterReadAndKeepsStoredRowsWhenTheFetchFails)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    // A pointer resting on a control shows its tooltip (hover effects are
    // off on the headless platform).
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    const auto noHover = qScopeGuard([] { QGuiApplication::styleHints()->setUseHoverEffects(false); });
    const qint64 bookId = storeLongBook(1000);
    // A name too long for one line takes two, cut with an ellipsis.
    QSqlQuery rename(NovelDatabase::instance().connection());
    ASSERT_TRUE(rename.exec(QStringLiteral("UPDATE book_chapter SET name = '第1章 %1' WHERE name = '第1章'")
                                .arg(QString(80, QChar(0x5c71)))));
    test::QmlPageHarness harness;
    QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ChapterListPage.qml")),
                                     {{"bookId", double(bookId)}, {"currentChapterName", QStringLiteral("第300章")}},
                                     {390, 844});
    ASSERT_NE(page, nullptr);
    QObject *state = harness.find(QStringLiteral("chapterListController"));
    auto *list = harness.findAs<QQuickItem>(QStringLiteral("chapterList"));
    ASSERT_TRUE(state && list);
    ASSERT_TRUE(spinUntil([&] { return list->property("scrolledTo").toInt() == 299; }));
    EXPECT_EQ(state->property("count").toInt(), 1000);
    // The failed fetch ends the loading and leaves the stored rows.
    ASSERT_TRUE(spinUntil([&] { return !state->property("loading").toBool(); }));
    EXPECT_EQ(state->property("count").toInt(), 1000);
    auto *model = qobject_cast<ChapterListModel *>(state->property("model").value<QObject *>());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->readingRow(), 299);
    EXPECT_TRUE(model->data(model->index(1), ChapterListModel::StoredRole).toBool());
    EXPECT_FALSE(model->data(model->index(2), ChapterListModel::StoredRole).toBool());
    // Row × (row height + 4) from the top of the list.
    EXPECT_DOUBLE_EQ(list->property("contentY").toDouble() - list->property("originY").toDouble(), 299 * 56.0);
    QTest::qWait(50); // one frame with the rows drawn
    harness.screenshot(QStringLiteral("chapter-list-reading-300"));

    // Back at the top: the long name in two lines; the close button's tooltip.
    list->setProperty("contentY", list->property("originY"));
    QQuickItem *firstName = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        firstName = row ? visibleTextItem(row, QStringLiteral("第1章 ") + QString(80, QChar(0x5c71))) : nullptr;
        return firstName != nullptr;
    }));
    EXPECT_EQ(firstName->property("lineCount").toInt(), 2) << "a long name in two lines";
    EXPECT_TRUE(firstName->property("truncated").toBool());
    EXPECT_LE(firstName->height(), 52);
    auto *close = harness.findAs<QQuickItem>(QStringLiteral("chapterListClose"));
    ASSERT_NE(close, nullptr);
    QTest::mouseMove(harness.window(), close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return visibleTextItem(harness.window()->contentItem(), QStringLiteral("关闭")); }))
        << "the tooltip of the close button";
    QTest::qWait(50);
    harness.screenshot(QStringLiteral("chapter-list-top"));
}

TEST(ChapterListPageTest, AsADialogATapAnswersWithTheChaptersName)
{
    test::NovelFixture fixture;
    test::ScopedClockScale fast(0.01);
    const qint64 bookId = storeLongBook(20);
    test::QmlPageHarness harness;
    QObject *base = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/reader/ReadingSettingsPage.qml")), {}, {820, 1180});
    ASSERT_NE(base, nullptr);
    ASSERT_NE(harness.addOverlayRoutes(), nullptr);
    std::optional<QString> answer;
    const QUrl url(QStringLiteral("qrc:/Yunjian/Novels/reader/ChapterListPage.qml"));
    const QVariantMap args{{QStringLiteral("bookId"), double(bookId)}};
    auto open = [&]() -> QCoro::Task<void> {
        QCoro::Task<QString> dialog = DialogService::instance().open(url, args);
        answer = co_await std::move(dialog);
    };
    auto running = open();
    QQuickItem *list = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        list = harness.findAs<QQuickItem>(QStringLiteral("chapterList"));
        return list && list->property("count").toInt() == 20 && list->property("scrolledTo").toInt() == 0;
    }));
    QTest::qWait(50); // one frame with the rows drawn
    harness.screenshot(QStringLiteral("chapter-list-dialog"));
    clickItem(harness.window(), list, QPointF(100, 56 * 2 + 26)); // the third row
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QStringLiteral("第3章"));
}
