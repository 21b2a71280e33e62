// The bookshelf page used by touch: 一键添加推荐源 on the empty shelf when the
// sources cannot be saved; the rows' fallback lines, unread badge and strip.

#include "NovelPagesKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"

#include <QQuickItem>
#include <functional>
#include <QQuickWindow>
#include <QSqlQuery>
#include <QTest>
#include <cmath>

using namespace yj;
using namespace yj::novels;
using namespace yj::test;

namespace {

class BookshelfPageViewTest : public NovelPagesFixture {
protected:
    void TearDown() override
    {
        harness.reset();
        ScreenMetrics::instance().setMainWindow(nullptr);
        ThemeState::instance().setMode(ThemeState::Mode::System);
        NovelPagesFixture::TearDown();
    }
    void loadShelf()
    {
        harness = std::make_unique<QmlPageHarness>();
        ASSERT_TRUE(harness->loadPage(QUrl("qrc:/Yunjian/Novels/pages/BookshelfPage.qml"), {}, {390, 844}));
        ScreenMetrics::instance().setMainWindow(harness->window());
    }
    QQuickItem *item(const QString &name) const { return harness->findAs<QQuickItem>(name); }

    std::unique_ptr<QmlPageHarness> harness;
};

} // namespace

// A save that stops (a source the database refuses, a file that is no
// database) is said as such; the button is free again afterwards.
TEST_F(BookshelfPageViewTest, RecommendedSourcesThatCannotBeSavedSaySo)
{
    ScopedClockScale fast(0.05);
    ConfigGlobals::instance().novelLinksRef().recommendedSourcesUrl = site.url("/recommended-sources.json");
    struct Case {
        const char *name;
        std::function<void()> breakSaving;
        QString why;
        int stored; // -1: the file cannot be read
    };
    const Case cases[] = {
        {"the second source refused",
         [] {
             QSqlQuery refuse(NovelDatabase::instance().connection());
             ASSERT_TRUE(refuse.exec(u8("CREATE TRIGGER refuse BEFORE INSERT ON book_sources WHEN NEW.bookSourceName = "
                                        "'GBK书源' BEGIN SELECT RAISE(ABORT, 'disk is full'); END")));
         },
         QStringLiteral("disk is full"), 1},
        {"a file that is no database", [] { damageNovelDatabase(); }, u8("数据库打开失败:"), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakSaving();
        ToastService::instance().clearHistory();
        loadShelf();
        ASSERT_TRUE(harness->waitFor("importRecommendedButton", 5000));
        clickItem(harness->window(), item("importRecommendedButton"));
        ASSERT_TRUE(spinUntil([] { return !toasts().isEmpty(); }));
        const QString toast = toasts().first();
        EXPECT_TRUE(toast.startsWith(u8("推荐源保存失败: ")) && toast.contains(c.why)) << toast.toStdString();
        if (c.stored >= 0)
            EXPECT_EQ(count("SELECT COUNT(*) FROM book_sources"), c.stored);
        auto *shelf = harness->find("bookshelfState");
        ASSERT_TRUE(spinUntil([&] { return !shelf->property("importing").toBool(); }));
        EXPECT_TRUE(item("importRecommendedButton")->property("visible").toBool());
    }
}

// Two shelved books: one never opened, without author or chapters, shows the
// fallback lines and no unread marks; one read to its first of four chapters
// shows 3 in the badge and "未读 3" on its cover's strip, whose bottom corners
// follow the cover's. A tap on a book opens the reader on it.
TEST_F(BookshelfPageViewTest, ShelfRowsFallbackTextsAndUnreadMarks)
{
    ScopedClockScale fast(0.05);
    ThemeState::instance().setMode(ThemeState::Mode::Light); // a light card around the dark strip
    storeSiteSources();
    auto &db = NovelDatabase::instance();
    const qint64 source = *db.loadSources().first().id;
    auto shelve = [&](const QString &name, const QString &author) {
        BookInfoBean hit;
        hit.name = name;
        hit.author = author;
        hit.sourceId = source;
        hit.bookUrl = site.url("/b/") + name;
        const qint64 id = db.upsertSearchedBook(hit);
        db.loadBookWithSource(id, -1); // its link becomes current
        db.addBookToShelf(id);
        return id;
    };
    const qint64 bare = shelve(u8("无名之书"), u8("佚名")); // its author cleared below
    const qint64 read = shelve(u8("斗罗大陆"), u8("唐家三少"));
    QSqlQuery(db.connection()).exec(QStringLiteral("UPDATE book SET lastChapter = NULL, author = '' WHERE _id = %1").arg(bare));
    QList<BookChapterBean> chapters;
    for (int i = 1; i <= 4; ++i) {
        BookChapterBean c;
        c.bookId = read;
        c.sourceId = source;
        c.name = u8("第%1章").arg(i);
        c.url = site.url("/c/1/%1.html").arg(i);
        chapters << c;
    }
    db.insertChapters(chapters);
    db.saveReadingProgress(read, u8("第1章"), 1);
    loadShelf();
    auto *grid = item("shelfList");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(spinUntil([&] { return grid->isVisible() && grid->property("count").toInt() == 2; }));
    QTest::qWait(100); // one frame with the rows laid out

    struct Row {
        qint64 bookId;
        QString author, lastRead, newest;
        int unread;
    };
    const Row rows[] = {
        {bare, u8("未知作者"), u8("尚未开始阅读"), u8("暂无目录"), 0},
        {read, u8("唐家三少"), u8("第1章"), u8("第4章"), 3},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bookId);
        QQuickItem *cover = item(QStringLiteral("book-cover-%1").arg(r.bookId));
        ASSERT_TRUE(cover);
        QQuickItem *cell = cover->parentItem();
        auto named = [&](QQuickItem *within, const char *name) -> QQuickItem * {
            QSet<QObject *> seen;
            return qobject_cast<QQuickItem *>(findNamed(within, QString::fromLatin1(name), seen));
        };
        auto lineText = [&](const char *name) {
            QQuickItem *line = named(cell, name);
            return line ? line->property("text").toString() : QString();
        };
        EXPECT_EQ(lineText("shelfAuthor"), r.author);
        EXPECT_EQ(lineText("shelfLastRead"), r.lastRead);
        EXPECT_EQ(lineText("shelfNewest"), r.newest);
        QQuickItem *badge = named(cell, "shelfUnreadBadge");
        QQuickItem *strip = named(cover, "unreadStrip");
        ASSERT_TRUE(badge && strip);
        EXPECT_EQ(badge->isVisible(), r.unread > 0);
        EXPECT_EQ(strip->isVisible(), r.unread > 0);
        if (r.unread == 0)
            continue;
        QQuickItem *badgeText = badge->childItems().value(0);
        ASSERT_TRUE(badgeText);
        EXPECT_EQ(badgeText->property("text").toString(), QString::number(r.unread));
        EXPECT_EQ(named(cover, "unreadText")->property("text").toString(), u8("未读 %1").arg(r.unread));
        // The strip's bottom-left corner lies outside the cover's rounded
        // corner: there the card shows, not the strip's shade.
        const QImage shot = harness->window()->grabWindow();
        const QPointF corner = cover->mapToScene(QPointF(1, cover->height() - 1));
        const QPointF inside = cover->mapToScene(QPointF(cover->width() / 2, cover->height() - 2));
        const QColor card = shot.pixelColor(cover->mapToScene(QPointF(-3, cover->height() / 2)).toPoint());
        const QColor atCorner = shot.pixelColor(corner.toPoint());
        EXPECT_LT(std::abs(atCorner.lightness() - card.lightness()), 24)
            << "corner " << atCorner.name().toStdString() << " card " << card.name().toStdString();
        EXPECT_GT(std::abs(shot.pixelColor(inside.toPoint()).lightness() - card.lightness()), 40);
    }

    // A tap on a book opens the reader on it.
    clickItem(harness->window(), item(QStringLiteral("book-cover-%1").arg(read)));
    ASSERT_TRUE(spinUntil([] { return Navigator::instance().stackNames().contains(QStringLiteral("reading")); }));
    EXPECT_EQ(Navigator::instance().argumentsOf(Navigator::instance().topId()).value("bookId").toLongLong(), read);
}
