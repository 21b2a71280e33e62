// The reader page over a stored book (chapters and their texts in yuedu.db,
// nothing fetched): first page shown, page turns by tap zone and key, the
// menu, double-page mode and a dark preset, with screenshots at phone and
// tablet sizes.

#include "NovelTestKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "novels/database/NovelDatabase.h"
#include "novels/reader/ReaderCommandBus.h"
#include "novels/reader/ReaderController.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;

namespace {

qint64 storeDemoBook()
{
    auto &db = NovelDatabase::instance();
    QSqlQuery q(db.connection());
    q.prepare(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled, searchUrl, ruleToc, "
                             "ruleExplore, ruleSearch, ruleBookInfo, ruleContent) "
                             "VALUES ('演示书源', 'http://127.0.0.1:9', 1, '/s', '{}', '{}', '{}', '{}', '{}')"));
    EXPECT_TRUE(q.exec());
    BookInfoBean hit;
    hit.name = QStringLiteral("山中夜行");
    hit.author = QStringLiteral("佚名");
    hit.bookUrl = QStringLiteral("http://127.0.0.1:9/book/1");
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
        c.url = QStringLiteral("http://127.0.0.1:9/c/%1").arg(i);
        chapters.append(c);
    }
    db.insertChapters(chapters);
    for (const auto &c : db.loadChapters(bookId)) {
        if (c.url == QStringLiteral("http://127.0.0.1:9/c/3"))
            continue; // its text is fetched from a closed port: the failed page
        QString text;
        for (int p = 0; p < 40; ++p)
            text += QStringLiteral("%1，第%2段。夜色渐深，山间的风带着松针的气味吹过石阶，他提着灯慢慢往上走，心里想着明天的事情。\n")
                        .arg(c.name.value_or(QString()))
                        .arg(p + 1);
        db.storeChapterText(c.id, text);
    }
    return bookId;
}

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
        if (look.dark) {
            defaultDisplayConfig().backgroundColor = 0xFF1E1E1E;
            defaultDisplayConfig().textColor = 0xFFB0B0B0;
            defaultDisplayConfig().titleColor = 0xFFD0D0D0;
        }
        NovelDatabase::instance().saveReadingProgress(bookId, QStringLiteral("第1章 山路"), 1);
        test::QmlPageHarness harness;
        QObject *page = harness.loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/ReaderPage.qml")),
                                         {{"bookId", double(bookId)}}, look.size);
        ASSERT_NE(page, nullptr);
        auto *reader = harness.findAs<ReaderController>(QStringLiteral("readerController"));
        ASSERT_NE(reader, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(ReaderPageCache::instance().get(ReaderController::BaseIndex)
                                     && ReaderPageCache::instance().get(ReaderController::BaseIndex)->kind
                                         == ReaderPageEntry::Text,
                                 10000);
        EXPECT_EQ(ReaderCommandBus::instance().chapterName(), QStringLiteral("第1章 山路"));
        harness.screenshot(QString::fromLatin1(look.name));

        // The right third turns to the next page.
        auto *root = qobject_cast<QQuickItem *>(page);
        ASSERT_NE(root, nullptr);
        QTest::mouseClick(root->window(), Qt::LeftButton, {},
                          QPoint(look.size.width() - 20, look.size.height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(qint64(reader->viewPage()), ReaderController::BaseIndex + 1, 5000);
        // The middle opens the menu.
        QTest::mouseClick(root->window(), Qt::LeftButton, {}, QPoint(look.size.width() / 2, look.size.height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(page->property("menuShown").toBool(), 5000);
        QTest::qWait(400); // the page view's move animation (drawn frames only)
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-menu"));

        // The chapter list: the chapter being read is marked; a tap opens another.
        QMetaObject::invokeMethod(page, "openChapterList");
        auto *chapters = harness.find(QStringLiteral("chapterList"));
        ASSERT_NE(chapters, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(chapters->property("count").toInt(), 4, 5000);
        QTest::qWait(400); // the drawer's slide (drawn frames only)
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-chapters"));
        QTest::mouseClick(root->window(), Qt::LeftButton, {}, QPoint(60, 8 + 2 * 56 + 26));
        QTRY_VERIFY_WITH_TIMEOUT(ReaderPageCache::instance().get(ReaderController::BaseIndex)
                                     && ReaderPageCache::instance().get(ReaderController::BaseIndex)->chapterIndex == 2
                                     && ReaderPageCache::instance().get(ReaderController::BaseIndex)->kind
                                         == ReaderPageEntry::Text,
                                 5000);

        // A chapter whose text cannot be fetched shows its error and 重新加载.
        reader->openChapter(3);
        QTRY_VERIFY_WITH_TIMEOUT(ReaderPageCache::instance().get(ReaderController::BaseIndex)
                                     && ReaderPageCache::instance().get(ReaderController::BaseIndex)->kind
                                         == ReaderPageEntry::Error,
                                 10000);
        QObject *drawer = harness.find(QStringLiteral("chapterDrawer"));
        ASSERT_NE(drawer, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(drawer->property("position").toDouble(), 0.0, 5000);
        QTest::qWait(100); // one frame with the error page drawn
        harness.screenshot(QString::fromLatin1(look.name) + QStringLiteral("-failed"));
    }
    defaultDisplayConfig() = savedConfig;
    QGuiApplication::setFont(savedFont);
}
