// yuedu.db: schema and upgrades, chapters, books and the shelf, sources.

#include "NovelTestKit.h"
#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "platform/time/WallClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace yj::novels;
using yj::test::NovelLogCapture;
using yj::test::NovelFixture;

namespace {

// Runs NovelDatabase against an SQLite file of the fixture's, covering schema, upgrades, chapters,
// source links, shelf, sources, settings and reads on the database thread. Tests mostly write
// through its methods and check through them or through raw SQL on the same connection, so both
// see the same state. The helper here returns the first column of the first row, or an invalid
// QVariant without a row, which converts to 0 or an empty text. Since upserting a book does not
// make its link current, tests do that before they load chapters.
QVariant one(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(NovelDatabase::instance().connection());
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString();
    return q.next() ? q.value(0) : QVariant();
}

// ASSERT_TRUE returns from this helper only, which is why it has to be void. The calling test goes
// on after a failure, with the failure recorded.
void exec(const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(NovelDatabase::instance().connection());
    q.prepare(sql);
    for (const QVariant &v : binds)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << sql.toStdString();
}

// The new row has the largest _id, so MAX(_id) gives it back. enabledExplore is left out and
// ruleToc holds a small object; the export test relies on both.
qint64 addSource(const QString &name, const QString &url)
{
    exec(QStringLiteral("INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled, searchUrl, ruleToc, ruleExplore, "
                        "ruleSearch, ruleBookInfo, ruleContent) "
                        "VALUES (?, ?, 1, '/s?k={{key}}', '{\"chapterList\":\"li\"}', '{}', '{}', '{}', '{}')"),
         {name, url});
    return one(QStringLiteral("SELECT MAX(_id) FROM book_sources")).toLongLong();
}

// Goes through the search upsert, so a name and author already stored give the same book id again,
// and another sourceId adds a second link to that book.
qint64 addBook(const QString &name, const QString &author, qint64 sourceId, const QString &bookUrl)
{
    BookInfoBean hit;
    hit.name = name;
    hit.author = author;
    hit.bookUrl = bookUrl;
    hit.sourceId = sourceId;
    return NovelDatabase::instance().upsertSearchedBook(hit);
}

BookChapterBean chapter(qint64 book, qint64 source, const QString &name, const QString &url)
{
    BookChapterBean c;
    c.bookId = book;
    c.sourceId = source;
    c.name = name;
    c.url = url;
    return c;
}

// The file is not opened by the fixture but by a test's first database call. The tests that
// capture the opening's log line or block the folder depend on that.
class NovelDatabaseTest : public ::testing::Test {
protected:
    NovelFixture fixture;
    NovelDatabase &db = NovelDatabase::instance();
};

} // namespace

TEST_F(NovelDatabaseTest, FreshFileHasFiveTablesSixIndexesAndTheDefaultRow)
{
    // Has to exist before connection(), because the line it counts is written while the file is
    // opened.
    NovelLogCapture log;
    db.connection();
    EXPECT_EQ(log.count(QStringLiteral("数据库:") + NovelDatabase::filePath() + QStringLiteral(",true")), 1);
    QSqlQuery q(db.connection());
    // The filter leaves out SQLite's own objects, such as the sqlite_sequence table that
    // AUTOINCREMENT brings. Sorting by type puts the indexes before the tables, as in the expected
    // list.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name")));
    QStringList objects;
    while (q.next())
        objects << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    EXPECT_EQ(objects, (QStringList{"index:book_id_index", "index:book_name_author_index", "index:chapter_id_index",
                                    "index:chapter_url_index", "index:sources_id_index", "index:sources_url_index",
                                    "table:book", "table:book_chapter", "table:book_comb_source", "table:book_sources",
                                    "table:display_config"}));
    EXPECT_EQ(one(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM display_config")).toInt(), 1);
    QSqlQuery row(db.connection());
    ASSERT_TRUE(row.exec(QStringLiteral("SELECT * FROM display_config")) && row.next());
    EXPECT_EQ(row.value(QStringLiteral("_id")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("isSinglePage")).toInt(), 1);
    // 4294309365 is above 2147483647, the largest 32-bit int, so the value has to be read as a
    // 64-bit number.
    EXPECT_EQ(row.value(QStringLiteral("backgroundColor")).toLongLong(), 4294309365LL);
    EXPECT_EQ(row.value(QStringLiteral("lineSpace")).toDouble(), 1.2);
    EXPECT_EQ(row.value(QStringLiteral("fontPath")).toString(), QString());
    // A null QString equals an empty one, so the comparison above would pass for NULL too. This
    // check tells the two apart.
    EXPECT_FALSE(row.value(QStringLiteral("fontPath")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("extConfig")).toString(),
              QStringLiteral(R"({"direction":0,"animPage":true,"paragraphSpace":false})"));
    const DisplayConfig c = db.loadDisplayConfig();
    EXPECT_EQ(c.textSize, 18.0);
    // animPage has no column of its own; it is read from the JSON text in extConfig.
    EXPECT_TRUE(c.animPage);
}

TEST_F(NovelDatabaseTest, OlderVersionsAreUpgradedWithValuesKept)
{
    for (int version : {1, 2}) {
        // The connection has to be closed before its file is replaced. The next call on db then
        // opens the file built here, also on the second pass.
        NovelDatabase::closeForTests();
        QFile::remove(NovelDatabase::filePath());
        // SQLite creates a missing file but not a missing folder.
        QDir().mkpath(QFileInfo(NovelDatabase::filePath()).path());
        {
            // The block ends the lives of this handle and its query before removeDatabase below,
            // which needs a connection nobody uses any more.
            QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            old.setDatabaseName(NovelDatabase::filePath());
            ASSERT_TRUE(old.open());
            QSqlQuery q(old);
            ASSERT_TRUE(q.exec(QStringLiteral(
                "CREATE TABLE display_config (_id INTEGER PRIMARY KEY AUTOINCREMENT, isSinglePage integer NOT NULL, "
                "isVertical integer NOT NULL, marginLeft REAL NOT NULL, marginTop REAL NOT NULL, marginRight REAL NOT NULL, "
                "marginBottom REAL NOT NULL, backgroundColor integer NOT NULL, inSizeMargin REAL NOT NULL, "
                "textSize REAL NOT NULL, textColor integer NOT NULL, titleSize REAL NOT NULL, titleColor integer NOT NULL, "
                "titleMargin REAL NOT NULL, spaceParagraph integer NOT NULL, lineSpace REAL NOT NULL, "
                "isTitleBold integer NOT NULL, isTextBold integer NOT NULL)")));
            // The two old versions differ in this column only; neither has extConfig.
            if (version == 2) {
                ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE display_config ADD COLUMN fontPath TEXT")));
            }
            // Values go by position: 18 for version 1, and 'kai' as a 19th for version 2. The
            // checks below look at the third (isVertical, 1), the eighth (backgroundColor, 123)
            // and the tenth (textSize, 30).
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO display_config VALUES (1, 0, 1, 5, 6, 7, 8, 123, 9, 30, 456, "
                                              "40, 789, 2, 3, 1.5, 0, 1%1)")
                                   .arg(version == 2 ? QStringLiteral(", 'kai'") : QString())));
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
            old.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));

        // This first call opens the old file and upgrades it, so it has to come before the version
        // is read.
        const DisplayConfig c = db.loadDisplayConfig();
        EXPECT_EQ(one(QStringLiteral("PRAGMA user_version")).toInt(), 3);
        EXPECT_EQ(c.textSize, 30.0) << version;
        EXPECT_EQ(c.backgroundColor, 123) << version;
        EXPECT_EQ(c.isVertical, 1) << version;
        // Coming from version 1 the column is new and stays NULL, which loads as no value, unlike
        // the empty text in a fresh file.
        EXPECT_EQ(c.fontPath, version == 2 ? OptText(QStringLiteral("kai")) : OptText()) << version;
        EXPECT_TRUE(c.animPage) << "a NULL extConfig reads as {}";
        // The upgrade adds the column without filling it, and loading the settings does not write
        // the defaults back.
        EXPECT_TRUE(one(QStringLiteral("SELECT extConfig FROM display_config")).isNull());
    }
}

TEST_F(NovelDatabaseTest, AFailedOpenIsRetriedByTheNextOperation)
{
    // The databases folder is a file: the open fails, and so does the operation.
    QFile blocker(QFileInfo(NovelDatabase::filePath()).path());
    // Opening for writing creates an empty file at the folder's path, so the folder cannot be made
    // there.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NovelLogCapture log;
    EXPECT_THROW(db.loadBook(1), NovelError);
    EXPECT_TRUE(log.contains(QStringLiteral(",false")));
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    // The failed attempt must not be remembered: with the path free again, the next call makes the
    // folder and opens the file.
    EXPECT_NO_THROW(db.loadDisplayConfig());
}

TEST_F(NovelDatabaseTest, ChaptersAreUniqueByAddressAcrossBooks)
{
    const qint64 s = addSource(QStringLiteral("s"), QStringLiteral("http://s"));
    const qint64 a = addBook(QStringLiteral("A"), QStringLiteral("x"), s, QStringLiteral("http://s/a"));
    const qint64 b = addBook(QStringLiteral("B"), QStringLiteral("x"), s, QStringLiteral("http://s/b"));
    QList<BookChapterBean> list;
    // Both kinds of quote stand in names and addresses, so a statement that pasted them in
    // unescaped would break or store something else.
    for (int i = 1; i <= 3; ++i)
        list << chapter(a, s, QStringLiteral("第%1章 'it' \"q\"").arg(i), QStringLiteral("http://s/a/%1'\".html").arg(i));
    db.insertChapters(list);
    db.insertChapters(list);
    // Chapter 2's address again, for book B: ignored; B's lastChapter is still set.
    db.insertChapters({chapter(b, s, QStringLiteral("B1"), QStringLiteral("http://s/b/1")),
                       chapter(b, s, QStringLiteral("B2"), list[1].url.value())});
    // A's three chapters count once although inserted twice, and B adds only B1: 3 + 1 = 4.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_chapter")).toInt(), 4);
    EXPECT_EQ(one(QStringLiteral("SELECT bookId FROM book_chapter WHERE url = ?"), {list[1].url.value()}).toLongLong(), a);
    // lastChapter follows the last entry of the list given, even when that entry's row was
    // ignored.
    EXPECT_EQ(db.loadBook(b).lastChapter, QStringLiteral("B2"));
    EXPECT_EQ(db.loadBook(a).lastChapter, list[2].name);

    db.loadBookWithSource(a, -1); // makes the link current
    const QList<BookChapterBean> stored = db.loadChapters(a);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].name, list[0].name);
    EXPECT_EQ(stored[2].url, list[2].url);
    // Asks for at most 1 chapter after the first one's id, so the second comes back alone.
    const QList<BookChapterBean> after = db.loadChapters(a, stored[0].id, 1);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].id, stored[1].id);
    EXPECT_EQ(db.loadChapterUrl(stored[1].id), list[1].url.value());

    db.storeChapterText(stored[0].id, QStringLiteral("正文"));
    // The length counts characters: 正文 is 2, though it takes 6 bytes in UTF-8.
    EXPECT_EQ(db.loadChapters(a).first().length, 2);
    // A chapter without text has no length at all. The chapter list marks any present length as
    // stored, even 0, so the two must stay distinct.
    EXPECT_FALSE(db.loadChapters(a).last().length.has_value());
    EXPECT_EQ(db.loadStoredChapterText(stored[0].id), QStringLiteral("正文"));
    // An unknown chapter id gives an empty text here, whereas asking for its address throws.
    EXPECT_EQ(db.loadStoredChapterText(9999), QString());
    EXPECT_THROW(db.loadChapterUrl(9999), NovelError);
    EXPECT_EQ(db.loadChapterSource(stored[0].id).bookSourceName, QStringLiteral("s"));
}

// Two sources of one site give the same addresses: the book's rows pass to
// the source inserting them, text and order kept, and back again; another
// book's rows and a repeat within one list stay as they were.
TEST_F(NovelDatabaseTest, ASecondSourceOfTheSameSiteTakesOverTheBooksChapters)
{
    const qint64 first = addSource(QStringLiteral("站"), QStringLiteral("http://s"));
    const qint64 second = addSource(QStringLiteral("站#2"), QStringLiteral("http://s#2"));
    const qint64 a = addBook(QStringLiteral("A"), QStringLiteral("x"), first, QStringLiteral("http://s/a"));
    // Same name and author, so this links the second source to book A instead of adding a book.
    addBook(QStringLiteral("A"), QStringLiteral("x"), second, QStringLiteral("http://s/a"));
    const qint64 b = addBook(QStringLiteral("B"), QStringLiteral("x"), second, QStringLiteral("http://s/b"));
    // The three addresses are the same for either source. The suffix in the name shows whose
    // insert wrote a row last.
    auto listOf = [&](qint64 source, const QString &suffix) {
        QList<BookChapterBean> list;
        for (int i = 1; i <= 3; ++i)
            list << chapter(a, source, QStringLiteral("第%1章").arg(i) + suffix, QStringLiteral("http://s/a/%1.html").arg(i));
        return list;
    };
    db.insertChapters(listOf(first, QString()));
    db.setCurrentSource(a, first);
    // Keeps the ids, against which each takeover below is compared.
    const QList<BookChapterBean> before = db.loadChapters(a);
    ASSERT_EQ(before.size(), 3);
    db.storeChapterText(before[1].id, QStringLiteral("正文"));
    // Book B lists A's first address, and one of its own twice: neither moves.
    db.insertChapters({chapter(b, second, QStringLiteral("B1"), QStringLiteral("http://s/a/1.html")),
                       chapter(b, second, QStringLiteral("B2"), QStringLiteral("http://s/b/2.html")),
                       chapter(b, second, QStringLiteral("B2又"), QStringLiteral("http://s/b/2.html"))});
    // Within one list the first entry of an address wins, so B2又 is dropped.
    EXPECT_EQ(one(QStringLiteral("SELECT name FROM book_chapter WHERE url = 'http://s/b/2.html'")).toString(),
              QStringLiteral("B2"));

    // The second source takes the rows over, then the first takes them back. The order matters,
    // since the rows belong to the first source at the start.
    for (const auto &[source, suffix] : {std::pair{second, QStringLiteral("(二)")}, std::pair{first, QString()}}) {
        SCOPED_TRACE(source);
        db.insertChapters(listOf(source, suffix));
        db.setCurrentSource(a, source);
        const QList<BookChapterBean> now = db.loadChapters(a);
        ASSERT_EQ(now.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Same ids in the same places: the rows were changed where they are, not deleted and
            // inserted anew, which would lose their text.
            EXPECT_EQ(now[i].id, before[i].id);
            EXPECT_EQ(now[i].name, QStringLiteral("第%1章").arg(i + 1) + suffix);
        }
        // The text stored under the first source is still there, 2 characters long.
        EXPECT_EQ(now[1].length, 2);
        EXPECT_EQ(db.loadChapterSource(now[0].id).bookSourceName, source == first ? QStringLiteral("站") : QStringLiteral("站#2"));
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE bookId = ?"), {a}).toInt(), 3);
        // B holds one row, B2: its B1 used an address that A already has, and the repeat was
        // ignored.
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE bookId = ?"), {b}).toInt(), 1);
    }
}

TEST_F(NovelDatabaseTest, LoadChaptersNeedsACurrentSource)
{
    const qint64 s = addSource(QStringLiteral("s"), QStringLiteral("http://s"));
    const qint64 a = addBook(QStringLiteral("A"), QStringLiteral("x"), s, QStringLiteral("http://s/a"));
    // The book has a link, but upserting left it with used = 0, so no source is current and the
    // load throws instead of returning an empty list.
    EXPECT_THROW(db.loadChapters(a), NovelError);
}

TEST_F(NovelDatabaseTest, BookWithSourceMakesTheFirstLinkCurrent)
{
    const qint64 s1 = addSource(QStringLiteral("s1"), QStringLiteral("http://s1"));
    const qint64 s2 = addSource(QStringLiteral("s2"), QStringLiteral("http://s2"));
    const qint64 a = addBook(QStringLiteral("A"), QStringLiteral("x"), s1, QStringLiteral("http://s1/a"));
    // The second source finds the same name and author, so it returns the id of the book already
    // stored.
    EXPECT_EQ(addBook(QStringLiteral("A"), QStringLiteral("x"), s2, QStringLiteral("http://s2/a")), a);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_comb_source WHERE used = 0")).toInt(), 2);

    // -1 asks for no particular source. With no link current yet, the first one is taken and
    // marked as used.
    const BookInfoBean current = db.loadBookWithSource(a, -1);
    EXPECT_EQ(current.sourceId, s1);
    EXPECT_EQ(current.bookUrl, QStringLiteral("http://s1/a"));
    EXPECT_EQ(current.source->bookSourceName, QStringLiteral("s1"));
    EXPECT_EQ(one(QStringLiteral("SELECT sourceid FROM book_comb_source WHERE used = 1")).toLongLong(), s1);

    // Naming a source gives that link's own address, although s1 is the current one.
    const BookInfoBean other = db.loadBookWithSource(a, s2);
    EXPECT_EQ(other.bookUrl, QStringLiteral("http://s2/a"));
    EXPECT_EQ(other.sourceId, s2);

    db.setCurrentSource(a, s2);
    EXPECT_EQ(one(QStringLiteral("SELECT sourceid FROM book_comb_source WHERE used = 1")).toLongLong(), s2);
    // Setting a current source also clears the mark on the old one, so a book has one current link
    // at a time.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_comb_source WHERE used = 1")).toInt(), 1);
    const QList<BookSourceLink> links = db.loadSourceLinks(a);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[1].used, 1);
    EXPECT_EQ(links[1].source.bookSourceName, QStringLiteral("s2"));

    // A source row that is gone leaves the book without a source.
    exec(QStringLiteral("DELETE FROM book_sources WHERE _id = ?"), {s2});
    const BookInfoBean orphan = db.loadBookWithSource(a, -1);
    // The row was deleted by plain SQL, so the link to s2 stayed current and points to nothing.
    // deleteSources would have moved the book to a remaining link.
    EXPECT_EQ(orphan.sourceId, -1);
    EXPECT_FALSE(orphan.source.has_value());
    // A missing book throws, unlike a missing source.
    EXPECT_THROW(db.loadBookWithSource(4242, -1), NovelError);
}

TEST_F(NovelDatabaseTest, SearchedBooksFillGapsAndReplaceNewestChapter)
{
    const qint64 s = addSource(QStringLiteral("s"), QStringLiteral("http://s"));
    // The clock is shared by the whole process. It is fixed to make updatetime exact, and has to
    // be released again before the test ends.
    yj::WallClock::setFixed(QDateTime::fromMSecsSinceEpoch(1700000000000LL));
    BookInfoBean hit;
    hit.name = QStringLiteral("书");
    hit.author = QStringLiteral("人");
    hit.coverUrl = QStringLiteral("c1");
    hit.lastChapter = QStringLiteral("第1章");
    hit.sourceId = s;
    hit.bookUrl = QStringLiteral("http://s/1");
    const qint64 id = db.upsertSearchedBook(hit);
    hit.coverUrl = QStringLiteral("c2");
    hit.intro = QStringLiteral("简介");
    hit.lastChapter = QStringLiteral("第2章");
    hit.bookUrl = QStringLiteral("http://s/other");
    // Same name, author and source as the first hit, so the stored book is updated.
    EXPECT_EQ(db.upsertSearchedBook(hit), id);
    yj::WallClock::setFixed(std::nullopt);
    const BookInfoBean stored = db.loadBook(id);
    // The cover was already there and is kept, the missing intro is filled in, and the newest
    // chapter is replaced.
    EXPECT_EQ(stored.coverUrl, QStringLiteral("c1"));
    EXPECT_EQ(stored.intro, QStringLiteral("简介"));
    EXPECT_EQ(stored.lastChapter, QStringLiteral("第2章"));
    EXPECT_EQ(stored.kind, QString(QLatin1String("")));
    EXPECT_EQ(one(QStringLiteral("SELECT updatetime FROM book")).toLongLong(), 1700000000000LL);
    EXPECT_EQ(one(QStringLiteral("SELECT bookurl FROM book_comb_source")).toString(), QStringLiteral("http://s/1"));
}

TEST_F(NovelDatabaseTest, ShelfUnreadCountsAndOrder)
{
    const qint64 s = addSource(QStringLiteral("s"), QStringLiteral("http://s"));
    // Each book gets chapters 1 to 5, and unread counts those after the one matching lastRead. 第2章
    // leaves 3, 4 and 5, so 3; 4章 matches within 第4章 and leaves 1; a name without a match gives 0.
    struct Case {
        const char *name;
        std::optional<QString> lastRead;
        qint64 unread;
    };
    const Case cases[] = {
        {"never read", std::nullopt, 4},               // all after the first
        {"read ch 2", QStringLiteral("第2章"), 3},
        {"matches nothing", QStringLiteral("第9章"), 0},
        {"percent is literal", QStringLiteral("%"), 0},
        {"underscore is literal", QStringLiteral("第_章"), 0},
        {"substring", QStringLiteral("4章"), 1},
    };
    QList<qint64> ids;
    // All books get the same time, so touching one later is enough to put it first.
    yj::WallClock::setFixed(QDateTime::fromMSecsSinceEpoch(1000));
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const qint64 book = addBook(name, QStringLiteral("a"), s, QStringLiteral("http://s/") + name);
        ids << book;
        db.loadBookWithSource(book, -1);
        QList<BookChapterBean> list;
        // The book's name is part of the address because chapter addresses are unique across
        // books. Keep markers like %1 out of the case names: the second arg call would fill them.
        for (int i = 1; i <= 5; ++i)
            list << chapter(book, s, QStringLiteral("第%1章").arg(i), QStringLiteral("http://s/%1/%2").arg(name).arg(i));
        db.insertChapters(list);
        db.addBookToShelf(book);
        // The name is saved with spaces around it; the check on ids[1] below expects them trimmed.
        if (c.lastRead)
            db.saveReadingProgress(book, QStringLiteral("  ") + *c.lastRead + QStringLiteral(" "), 3);
    }
    yj::WallClock::setFixed(std::nullopt);
    const QList<BookshelfEntry> shelf = db.loadBookshelf(0);
    ASSERT_EQ(shelf.size(), int(std::size(cases)));
    for (int i = 0; i < shelf.size(); ++i) {
        EXPECT_EQ(shelf[i].bookid, ids[i]);
        EXPECT_EQ(shelf[i].unreadCount, cases[i].unread) << cases[i].name;
    }
    EXPECT_EQ(db.loadBook(ids[1]).lastReadChapter, QStringLiteral("第2章"));
    EXPECT_EQ(db.loadBook(ids[1]).lastReadPage, 3);

    yj::WallClock::setFixed(QDateTime::fromMSecsSinceEpoch(5000));
    db.touchBook(ids[3]);
    yj::WallClock::setFixed(std::nullopt);
    // The argument 1 lists the latest touched first: this book has the time 5000, the others 1000.
    EXPECT_EQ(db.loadBookshelf(1).first().bookid, ids[3]);

    // A NULL cover reads as "" instead of failing the shelf.
    exec(QStringLiteral("UPDATE book SET coverUrl = NULL"));
    EXPECT_EQ(db.loadBookshelf(0).size(), shelf.size());

    // Removing a book takes its chapters and source links along, not just its shelf entry.
    db.removeBook(ids[0]);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_chapter WHERE bookId = ?"), {ids[0]}).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_comb_source WHERE bookid = ?"), {ids[0]}).toInt(), 0);
    EXPECT_EQ(db.loadBookshelf(0).size(), shelf.size() - 1);
}

TEST_F(NovelDatabaseTest, SourcesFilterEnableDeleteAndExport)
{
    const qint64 a = addSource(QStringLiteral("小说'甲"), QStringLiteral("http://a"));
    const qint64 b = addSource(QStringLiteral("100%书源"), QStringLiteral("http://b"));
    const qint64 c = addSource(QStringLiteral("书_源"), QStringLiteral("http://c"));
    EXPECT_EQ(db.loadSources().size(), 3);
    EXPECT_EQ(db.loadSources(QStringLiteral("小说'")).size(), 1);
    // As a LIKE wildcard, % would match all three names; taken literally it finds only 100%书源. The
    // same goes for _ on the next line.
    EXPECT_EQ(db.loadSources(QStringLiteral("%")).first().id, b);
    EXPECT_EQ(db.loadSources(QStringLiteral("_")).first().id, c);

    // An empty id list changes no source, rather than all of them.
    db.setSourcesEnabled({}, false);
    EXPECT_EQ(db.loadEnabledSources().size(), 3);
    db.setSourcesEnabled({a, c}, false);
    EXPECT_EQ(db.loadEnabledSources().size(), 1);
    db.setSourceEnabled(a, true);
    EXPECT_EQ(db.loadEnabledSources().size(), 2);

    // The pointer-like access needs the source to exist; for an unknown id the result has no
    // value, as checked further down.
    const Json exported = *db.sourceAsJson(a);
    EXPECT_FALSE(exported.contains("_id"));
    // The columns hold numbers, but the export has booleans. enabledExplore was never set by
    // addSource and comes out as false.
    EXPECT_EQ(exported["enabled"], true);
    EXPECT_EQ(exported["enabledExplore"], false);
    // The rule is stored as text and exported as a nested object, so its fields can be reached
    // directly.
    EXPECT_EQ(exported["ruleToc"]["chapterList"], "li");
    exec(QStringLiteral("UPDATE book_sources SET ruleContent = NULL WHERE _id = ?"), {b});
    // A row stored before absent rules became the text "null" exports null.
    EXPECT_TRUE(db.sourceAsJson(b).value()["ruleContent"].is_null());
    EXPECT_FALSE(db.sourceAsJson(999).has_value());

    // Deleting the current source of a book keeps the book on the shelf with
    // its lowest remaining link.
    const qint64 book = addBook(QStringLiteral("书"), QStringLiteral("人"), a, QStringLiteral("http://a/1"));
    // Two more links for the same book, added in the order b, c, so b's is the lowest once a's is
    // gone.
    addBook(QStringLiteral("书"), QStringLiteral("人"), b, QStringLiteral("http://b/1"));
    addBook(QStringLiteral("书"), QStringLiteral("人"), c, QStringLiteral("http://c/1"));
    db.setCurrentSource(book, a);
    db.addBookToShelf(book);
    db.deleteSources({a});
    EXPECT_EQ(db.loadSources().size(), 2);
    const QList<BookshelfEntry> shelf = db.loadBookshelf(0);
    ASSERT_EQ(shelf.size(), 1);
    EXPECT_EQ(shelf[0].sourceid, b);
    // Deleting the current source hands the mark to one link only, so the book still has exactly
    // one current source.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_comb_source WHERE used = 1")).toInt(), 1);
}

TEST_F(NovelDatabaseTest, AFailingStatementRollsItsTransactionBack)
{
    const qint64 s = addSource(QStringLiteral("s"), QStringLiteral("http://s"));
    const qint64 a = addBook(QStringLiteral("A"), QStringLiteral("x"), s, QStringLiteral("http://s/a"));
    db.insertChapters({chapter(a, s, QStringLiteral("1"), QStringLiteral("http://s/a/1"))});
    // The trigger makes any delete of a source link fail, which stops removeBook partway.
    exec(QStringLiteral("CREATE TRIGGER no_link_delete BEFORE DELETE ON book_comb_source BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    EXPECT_THROW(db.removeBook(a), NovelError);
    // Whatever removeBook had deleted before it reached the links has to be back, so both the book
    // and its chapter are still counted.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM book_chapter")).toInt(), 1);
}

TEST_F(NovelDatabaseTest, DisplaySettingsAndClearingTheData)
{
    DisplayConfig c = db.loadDisplayConfig();
    c.textSize = 22.5;
    // direction is kept inside the extConfig JSON, while textSize and fontPath have columns, so
    // both ways of storing are covered.
    c.direction = 2;
    c.fontPath = QStringLiteral("kai");
    db.saveDisplayConfig(c);
    // Drops the values held in memory, so that the load below shows what was written to the file.
    resetDisplayConfigForTests();
    const DisplayConfig back = db.loadDisplayConfig();
    EXPECT_EQ(back.textSize, 22.5);
    EXPECT_EQ(back.direction, 2);
    // Loading also fills the shared default config that was just reset.
    EXPECT_EQ(defaultDisplayConfig().fontPath, QStringLiteral("kai"));

    const qint64 s = addSource(QStringLiteral("s"), QStringLiteral("http://s"));
    addBook(QStringLiteral("A"), QStringLiteral("x"), s, QStringLiteral("http://s/a"));
    db.clearNovelData();
    for (const char *table : {"book", "book_comb_source", "book_chapter", "book_sources"})
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt(), 0) << table;
    // Clearing the novel data leaves the display settings row in place.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM display_config")).toInt(), 1);
}

TEST_F(NovelDatabaseTest, DatabaseThreadReadsWithItsOwnConnectionAndFollowsAReopenedFile)
{
    const qint64 source = addSource(QStringLiteral("源"), QStringLiteral("http://a"));
    const qint64 book = addBook(QStringLiteral("书"), QStringLiteral("人"), source, QStringLiteral("http://a/b"));
    // Makes the book's only link current, which the loadChapters call on the worker needs.
    db.loadBookWithSource(book, -1);
    db.addBookToShelf(book);
    db.insertChapters({chapter(book, source, QStringLiteral("第1章"), QStringLiteral("http://a/1")),
                       chapter(book, source, QStringLiteral("第2章"), QStringLiteral("http://a/2"))});

    // Off the UI thread, on a connection of its own, it sees what the UI committed.
    auto onWorker = [](auto work) { return yj::test::await(NovelDatabase::instance().offThread(std::move(work))); };
    // A Qt SQL connection may only be used on the thread that created it, so the worker opens its
    // own to the same file.
    const QString connectionThere = onWorker([] { return NovelDatabase::instance().connection().connectionName(); });
    EXPECT_NE(connectionThere, db.connection().connectionName());
    const QList<BookshelfEntry> shelf = onWorker([] { return NovelDatabase::instance().loadBookshelf(1); });
    ASSERT_EQ(shelf.size(), 1);
    EXPECT_EQ(shelf.first().unreadCount, 1); // no last-read name: the first chapter is the marker
    EXPECT_EQ(onWorker([book] { return NovelDatabase::instance().loadChapters(book).size(); }), 2);

    // A failure there comes back here as the same message.
    const auto failure = yj::test::failureOf(db.offThread([] { return NovelDatabase::instance().loadBook(999); }));
    ASSERT_TRUE(failure);
    // Only the start of the message is compared; the rest is left open.
    EXPECT_TRUE(failure->startsWith(QStringLiteral("数据不存在"))) << failure->toStdString();

    // Another file (a fresh process's): the thread opens that one too.
    yj::test::TempAppFolders other;
    // Closing and reopening here happens on the UI thread. The worker has to notice the change by
    // itself.
    NovelDatabase::closeForTests();
    db.connection();
    // A worker still on its old connection would return the one book added above; the new file's
    // shelf is empty.
    EXPECT_TRUE(onWorker([] { return NovelDatabase::instance().loadBookshelf(1); }).isEmpty());
}
