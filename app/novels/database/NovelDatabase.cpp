/*
 * Keeps the novel data in one SQLite file and hides from callers which thread they are on. The UI
 * thread uses one named connection and other threads go through a thread-local one; both are
 * opened on first need, and opening also brings the schema to the current version. Methods whose
 * statements depend on each other hold a Transaction, while single statements commit by
 * themselves. Failing queries surface as NovelError, except in the import of sources, which logs
 * them and reports a count.
 */
#include "novels/database/NovelDatabase.h"

#include "frame/core/FrameSettings.h"
#include "frame/database/SqlRows.h"
#include "frame/database/ThreadConnection.h"
#include "frame/database/UnreadableDatabases.h"
#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelSchema.h"
#include "platform/threads/ApplicationThread.h"
#include "platform/threads/SerialPool.h"
#include "platform/time/WallClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>

namespace yj::novels {

namespace {

// Describes the UI thread's connection alone and is set only after a successful open, so a failed
// open is tried again by the next call. The database thread keeps its state in t_worker.
bool g_open = false;
// Keeps a file that fails to open again and again from writing the same log line at each call.
bool g_loggedOpen = false;
// What the user loses sight of while yuedu.db cannot be read.
const QString NovelUnreadableData = QStringLiteral("小说数据（书架、书源、阅读进度、章节缓存）");
// Bumped by closeForTests: the database thread drops its connection and
// opens the (possibly other) file again.
std::atomic<int> g_epoch{0};

// Without an application object the calling thread counts as the UI thread.
bool onUiThread()
{
    return !QCoreApplication::instance() || onApplicationThread();
}

NovelError sqlError(const QSqlQuery &q)
{
    return NovelError(QStringLiteral("数据库错误:") + q.lastError().text());
}

// A QVariant that has the text type but no value, which Qt binds as SQL NULL.
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }
// A present text binds as text even when empty (never as NULL).
QVariant bindText(const OptText &t)
{
    if (!t)
        return nullText();
    // Qt would bind a null QString as NULL, so a present but null text is swapped for an empty one
    // that is not null.
    return t->isNull() ? QVariant(QStringLiteral("")) : QVariant(*t);
}

// One prepared statement: binds the values in order, executes, throws on failure.
QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    // Rows are read once from first to last, so Qt need not keep the ones already passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw sqlError(q);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw sqlError(q);
    // The query comes back standing before its first row, so callers call next() first. A SELECT
    // not read to its end keeps its read open until finish() or the end of its scope.
    return q;
}

// Prepared statements of the hot paths (a search stores every hit), kept
// for the life of the connection.
QHash<QString, QSqlQuery> *g_statements = nullptr;

// The database thread's connection and its statements.
thread_local ThreadConnection t_worker;
// A bare pointer, freed by the callback that workerConnection() hands to t_worker.
thread_local QHash<QString, QSqlQuery> *t_statements = nullptr; // of t_worker's connection

// A prepared statement belongs to the connection it was prepared on, so each side has its own
// table. The pointer is returned by reference to let runCached() create the table in place.
QHash<QString, QSqlQuery> *&statementsHere() { return onUiThread() ? g_statements : t_statements; }

// Like run(), on a statement prepared once; the caller finishes it.
QSqlQuery &runCached(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QHash<QString, QSqlQuery> *&statements = statementsHere();
    if (!statements)
        statements = new QHash<QString, QSqlQuery>;
    // The SQL text is the key. It has to be fixed text with placeholders: values written into it
    // would add a new statement at each call, and none is removed before the connection goes.
    auto it = statements->find(sql);
    if (it == statements->end()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw sqlError(q);
        it = statements->insert(sql, q);
    }
    // The reference points into the hash, and a later insert can move the entries. Callers
    // therefore finish with one statement before they ask for the next, as upsertSearchedBook()
    // does.
    QSqlQuery &q = *it;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        // The error is copied out before finish() resets the statement, which stays in the table
        // and can be bound again.
        const NovelError error = sqlError(q);
        q.finish();
        throw error;
    }
    return q;
}

QList<Json> rows(QSqlQuery &q)
{
    QList<Json> out;
    while (q.next())
        out.append(sqlRecordToJson(q.record()));
    return out;
}

// A transaction that rolls back unless committed, also when an exception
// leaves the scope.
class Transaction {
public:
    // SQLite does not nest BEGIN, so a method that holds a Transaction must not call another one
    // that starts its own on the same connection. When BEGIN fails the constructor throws, the
    // destructor does not run, and a transaction already open is left alone.
    explicit Transaction(QSqlDatabase &db) : m_db(db)
    {
        if (!m_db.transaction())
            throw NovelError(QStringLiteral("数据库错误:") + m_db.lastError().text());
    }
    ~Transaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void commit()
    {
        if (!m_db.commit()) {
            // A failed commit can leave the transaction open, hence the explicit rollback. The
            // message is read first because the rollback may replace it, and m_done keeps the
            // destructor from rolling back a second time.
            const QString text = m_db.lastError().text();
            m_db.rollback();
            m_done = true;
            throw NovelError(QStringLiteral("数据库错误:") + text);
        }
        m_done = true;
    }

private:
    // Only a reference: the QSqlDatabase must be declared before the Transaction so that it is
    // still there for the rollback.
    QSqlDatabase &m_db;
    bool m_done = false;
};

NovelError missingRow(const char *what) { return NovelError(QStringLiteral("数据不存在:") + QLatin1String(what)); }

Json firstRow(QSqlQuery &q, const char *what)
{
    if (!q.next())
        throw missingRow(what);
    return sqlRecordToJson(q.record());
}

QString idList(const QList<qint64> &ids)
{
    // The leading 0 keeps the list from being empty. Ids 4 and 7 go on as 0, 4, 7, and an empty
    // selection as 0 alone, which selects nothing unless a row has that id.
    QList<qint64> all{0};
    all.append(ids);
    return numericIdList(all);
}

// The chapter list is the bulk of the file (thousands of rows per book,
// stored and read back whole): its two hot statements talk to SQLite
// directly on the connection's own handle, inside the same transactions,
// instead of converting every value through QVariant.
class RawStatement {
public:
    RawStatement(QSqlDatabase &db, const char *sql)
    {
        // The handle arrives in a QVariant whose type depends on the driver. The cast is valid
        // only for this exact type name; with anything else m_db stays null and the constructor
        // throws.
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.constData());
        if (!m_db)
            throw NovelError(QStringLiteral("数据库错误:no SQLite handle"));
        // The length -1 lets SQLite read up to the terminating zero. On failure it leaves the
        // statement null, so nothing is lost although the destructor does not run.
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    // Ending the statement also ends its read or write. The methods below put it in an inner block
    // so that this happens before they commit.
    ~RawStatement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement twice.
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    // A present text binds as text even when empty (never as NULL). The
    // file's encoding is UTF-8: the text goes in as UTF-8, kept until the
    // next bind of the same index.
    void bind(int index, const OptText &text)
    {
        int rc = SQLITE_OK;
        if (!text) {
            rc = sqlite3_bind_null(m_statement, index);
        } else {
            // SQLITE_STATIC tells SQLite to use these bytes in place, so they have to outlive the
            // step. If the hash moves its entries, the QByteArray objects move but their heap data
            // stays put. The size passed is in bytes: a name of two Chinese characters usually
            // takes 6.
            QByteArray &utf8 = m_texts[index];
            utf8 = text->toUtf8();
            rc = sqlite3_bind_text(m_statement, index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                                   SQLITE_STATIC);
        }
        if (rc != SQLITE_OK)
            fail();
    }
    void bind(int index, qint64 value)
    {
        if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
            fail();
    }
    // Steps once: true with a row, false when done; throws on failure.
    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    void reset()
    {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so this must
        // come between two rows of a loop. Clearing the bindings keeps a value of one row from
        // reaching the next.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    // Result columns count from 0, while the parameters of bind() count from 1.
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const
    {
        // The text is asked for before its byte count, so that the count belongs to the UTF-8
        // form. The pointer is good only until the next step, and fromUtf8() copies the data out
        // in time.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        // NULL and empty text look alike here, so callers that need the difference ask isNull()
        // first.
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column)) : QStringLiteral("");
    }

private:
    [[noreturn]] void fail() const
    {
        throw NovelError(QStringLiteral("数据库错误:") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    // Borrowed from Qt's connection, which remains its owner; it is not closed here.
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QHash<int, QByteArray> m_texts;
};

} // namespace

NovelDatabase &NovelDatabase::instance()
{
    static NovelDatabase db;
    return db;
}

QString NovelDatabase::filePath()
{
    return FrameSettings::instance().databasesDir() + QLatin1Char('/') + QLatin1String(FileName);
}

bool NovelDatabase::isOpen() const { return g_open && QSqlDatabase::contains(QLatin1String(ConnectionName)); }

QThreadPool &NovelDatabase::workerPool()
{
    static QThreadPool *pool = makeSerialPool();
    return *pool;
}

void NovelDatabase::closeForTests()
{
    // The database thread's connection is not closed here, since Qt allows a connection to be used
    // only on its own thread. That thread compares the number on its next call.
    ++g_epoch;
    // The statements go before the connection they were prepared on.
    delete g_statements;
    g_statements = nullptr;
    if (QSqlDatabase::contains(QLatin1String(ConnectionName))) {
        {
            // The inner block ends this handle before removeDatabase(), which expects that no
            // QSqlDatabase of that name is in use any more. The false argument keeps the lookup
            // from opening the file.
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(ConnectionName), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
    }
    g_open = false;
    g_loggedOpen = false;
}

void NovelDatabase::runSqlScript(QSqlDatabase &db, const QString &script)
{
    // The cut is made at every semicolon, so a script must not hold one inside a text literal or a
    // trigger body.
    for (const QString &piece : script.split(QLatin1Char(';'))) {
        // The rest after the last semicolon is usually just white space and is not a statement.
        if (piece.trimmed().isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(piece))
            throw sqlError(q);
    }
}

bool NovelDatabase::openFile(const QString &name)
{
    const QString dir = FrameSettings::instance().databasesDir();
    if (dir.isEmpty() || (!QDir(dir).exists() && !QDir().mkpath(dir)))
        return false;
    // A file that cannot be read is left exactly as it is (no schema is
    // created in it); every operation fails until it reads again.
    if (UnreadableDatabases::fileIsDamaged(filePath())) {
        UnreadableDatabases::instance().report(NovelUnreadableData, filePath());
        return false;
    }
    // Adding a name a second time would replace the connection that others may hold, so a
    // registered one is taken again. It can be registered yet closed, because the failures below
    // close it without removing it.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(filePath());
    if (!db.isOpen() && !db.open())
        return false;
    // A second check, made on the opened connection before anything is written through it.
    if (!UnreadableDatabases::schemaReadable(db)) {
        db.close();
        UnreadableDatabases::instance().report(NovelUnreadableData, filePath());
        return false;
    }
    try {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            throw sqlError(q);
        // SQLite gives a new file the user_version 0, which leads to the full schema; another
        // number that differs from SchemaVersion leads to the upgrade, and an equal one skips the
        // transaction. The query is finished first so that no read is open when the schema
        // changes.
        const int version = q.value(0).toInt();
        q.finish();
        if (version != SchemaVersion) {
            // The tables and the version number are committed together. If a step fails, both roll
            // back and the next open starts from the same old version.
            Transaction t(db);
            if (version == 0)
                createNovelSchema(db);
            else
                upgradeNovelSchema(db, version, SchemaVersion);
            QSqlQuery v(db);
            if (!v.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion)))
                throw sqlError(v);
            t.commit();
        }
        // Runs after the commit because SQLite cannot enter WAL mode inside a transaction. The
        // result is not checked: if the mode is refused, the file goes on working in its former
        // one.
        QSqlQuery wal(db);
        // Many small commits (one per search hit): WAL keeps them cheap.
        wal.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // This setting belongs to the connection and is not stored in the file, so it is made at
        // each open. In WAL mode a power cut may then cost the latest commits but does not corrupt
        // the file.
        wal.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    } catch (const NovelError &e) {
        novelLog(QStringLiteral("数据库准备失败:") + e.message());
        db.close();
        return false;
    }
    return true;
}

QSqlDatabase NovelDatabase::workerConnection()
{
    // The current epoch goes along so that a connection from before closeForTests() is recognised
    // as old. The last callback drops the statements prepared on the connection being given up,
    // which must not be used with its successor.
    QSqlDatabase db = t_worker.get(
        QLatin1StringView(ConnectionName), g_epoch.load(), [this](const QString &name) { return openFile(name); },
        [] {
            delete t_statements;
            t_statements = nullptr;
        });
    if (!db.isValid())
        throw NovelError(QStringLiteral("数据库打开失败:") + filePath());
    return db;
}

QSqlDatabase NovelDatabase::connection()
{
    if (!onUiThread())
        return workerConnection();
    if (!isOpen()) {
        const bool ok = openFile(QLatin1String(ConnectionName));
        // Logged before the throw below, so that a failed first open shows in the log as well.
        if (!g_loggedOpen) {
            g_loggedOpen = true;
            novelLog(QStringLiteral("数据库:") + filePath() + QLatin1Char(',')
                     + (ok ? QStringLiteral("true") : QStringLiteral("false")));
        }
        if (!ok)
            throw NovelError(QStringLiteral("数据库打开失败:") + filePath());
        g_open = true;
    }
    return QSqlDatabase::database(QLatin1String(ConnectionName), false);
}


// --- chapters

QList<BookChapterBean> NovelDatabase::loadChapters(qint64 bookId, qint64 afterId, qint64 limit)
{
    QSqlDatabase db = connection();
    // The current source and its chapters are read in one transaction, so a change of source made
    // in between by the other connection cannot mix the two.
    Transaction t(db);
    // Should several links be marked as used, the one with the lowest _id counts. With none marked
    // the method throws and does not guess a source.
    QSqlQuery again = run(db, QStringLiteral("SELECT sourceid FROM book_comb_source WHERE bookid = ? AND used = 1 ORDER BY _id"),
                          {bookId});
    if (!again.next())
        throw missingRow("book_comb_source");
    const qint64 source = again.value(0).toLongLong();
    again.finish();
    QList<BookChapterBean> out;
    {
        // LENGTH lets SQLite count the characters without handing over the text. A chapter never
        // stored has NULL content and so a NULL length, which leaves c.length unset. With afterId
        // 20 and limit 5 the result is the five lowest ids above 20.
        RawStatement q(db, "SELECT _id, name, url, hasRead, LENGTH(content) AS length FROM book_chapter "
                           "WHERE bookId = ? AND sourceId = ? AND _id > ? ORDER BY _id LIMIT ?");
        q.bind(1, bookId);
        q.bind(2, source);
        q.bind(3, afterId);
        q.bind(4, limit);
        while (q.step()) {
            BookChapterBean c;
            c.id = q.integer(0);
            if (!q.isNull(1))
                c.name = q.text(1);
            if (!q.isNull(2))
                c.url = q.text(2);
            if (!q.isNull(4))
                c.length = q.integer(4);
            out.append(std::move(c));
        }
    }
    t.commit();
    return out;
}

void NovelDatabase::insertChapters(const QList<BookChapterBean> &chapters)
{
    QSqlDatabase db = connection();
    Transaction t(db);
    {
        // In list order. The address is unique across the table: one already
        // stored for another book (or twice in this list) is left as it is.
        // One stored for this book under another source (two sources of one
        // site list the same addresses) passes to the source inserting now,
        // with its cached text, so the book's list follows its current source.
        RawStatement q(db, "INSERT INTO book_chapter (name, url, bookId, sourceId) VALUES (?, ?, ?, ?) "
                           "ON CONFLICT (url) DO UPDATE SET name = excluded.name, sourceId = excluded.sourceId "
                           "WHERE book_chapter.bookId = excluded.bookId "
                           "AND book_chapter.sourceId IS NOT excluded.sourceId");
        // Say an address is stored for book 7 under source 2. Coming in for book 7 under source 3,
        // it moves to source 3 and takes the new name. Coming in again under source 3, or for book
        // 8, it changes nothing and raises no error.
        for (const BookChapterBean &c : chapters) {
            q.bind(1, c.name);
            q.bind(2, c.url);
            q.bind(3, c.bookId);
            q.bind(4, c.sourceId);
            q.step();
            // Without the reset the next bind would fail.
            q.reset();
        }
    }
    if (!chapters.isEmpty()) {
        // The last element names the newest chapter even if its own row was left alone above. Its
        // book id alone decides which book is updated, so a list should hold the chapters of one
        // book. An empty list leaves lastChapter as it was.
        const BookChapterBean &last = chapters.last();
        run(db, QStringLiteral("UPDATE book SET lastChapter = ? WHERE _id = ?"), {bindText(last.name), last.bookId});
    }
    t.commit();
}

QString NovelDatabase::loadChapterUrl(qint64 chapterId)
{
    QSqlDatabase db = connection();
    QSqlQuery q = run(db, QStringLiteral("SELECT url FROM book_chapter WHERE _id = ?"), {chapterId});
    // A row whose address is NULL is treated like a missing row, so callers receive a stored
    // address or an exception.
    if (!q.next() || q.value(0).isNull())
        throw missingRow("book_chapter.url");
    return q.value(0).toString();
}

BookSourceBean NovelDatabase::loadChapterSource(qint64 chapterId)
{
    QSqlDatabase db = connection();
    // For an unknown chapter the inner query yields NULL, which equals no _id. A missing chapter
    // and a missing source therefore end in the same error.
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT * FROM book_sources WHERE _id = "
                                     "(SELECT sourceId FROM book_chapter WHERE _id = ?)"),
                      {chapterId});
    Json row = firstRow(q, "book_sources");
    return BookSourceBean::fromMap(row);
}

QString NovelDatabase::loadStoredChapterText(qint64 chapterId)
{
    QSqlDatabase db = connection();
    QSqlQuery q = run(db, QStringLiteral("SELECT content FROM book_chapter WHERE _id = ?"), {chapterId});
    // No row and no stored text both give a null QString, which getChapterContent() takes as a
    // reason to fetch.
    if (!q.next() || q.value(0).isNull())
        return QString();
    return q.value(0).toString();
}

void NovelDatabase::storeChapterText(qint64 chapterId, const QString &text)
{
    QSqlDatabase db = connection();
    // An id without a row updates nothing and raises no error, as happens when the book was
    // removed during the download.
    run(db, QStringLiteral("UPDATE book_chapter SET content = ? WHERE _id = ?"), {text, chapterId});
}

// --- books and the shelf

BookInfoBean NovelDatabase::loadBook(qint64 bookId)
{
    QSqlDatabase db = connection();
    QSqlQuery q = run(db, QStringLiteral("SELECT * FROM book WHERE _id = ?"), {bookId});
    return BookInfoBean::fromMap(firstRow(q, "book"));
}

BookInfoBean NovelDatabase::loadBookWithSource(qint64 bookId, qint64 sourceId)
{
    QSqlDatabase db = connection();
    // Covers the reads and the possible write of `used` further down.
    Transaction t(db);
    QSqlQuery bq = run(db, QStringLiteral("SELECT * FROM book WHERE _id = ?"), {bookId});
    BookInfoBean book = BookInfoBean::fromMap(firstRow(bq, "book"));
    bq.finish();
    QSqlQuery lq = run(db, QStringLiteral("SELECT * FROM book_comb_source WHERE bookid = ? ORDER BY _id"), {bookId});
    const QList<Json> links = rows(lq);
    lq.finish();
    qint64 source = -1;
    // A missing key, NULL and a value that is not text all come out as absent.
    auto textOf = [](const Json &row, const char *key) -> OptText {
        auto it = row.find(key);
        if (it == row.end() || !it->is_string())
            return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    // A source asked for by id is used for this result only; the `used` marks stay as they are. It
    // must be linked to the book, otherwise firstRow() throws.
    if (sourceId > 0) {
        QSqlQuery sq = run(db, QStringLiteral("SELECT * FROM book_comb_source WHERE sourceid = ? AND bookid = ? ORDER BY _id"),
                           {sourceId, bookId});
        const Json link = firstRow(sq, "book_comb_source");
        book.bookUrl = textOf(link, "bookurl");
        source = sourceId;
    } else {
        const Json *chosen = nullptr;
        // The links are sorted by _id, so the first marked one is the same link that
        // loadChapters() picks.
        for (const Json &link : links) {
            if (link.value("used", Json()).is_number_integer() && link["used"].get<qint64>() == 1) {
                chosen = &link;
                break;
            }
        }
        if (!chosen) {
            if (links.isEmpty())
                throw missingRow("book_comb_source");
            chosen = &links.first();
            // No link was marked, so the lowest one becomes current and the choice is stored.
            // loadChapters() and loadBookshelf() look for used = 1 and would otherwise not find
            // this book's source.
            run(db, QStringLiteral("UPDATE book_comb_source SET used = 1 WHERE _id = ?"), {(*chosen)["_id"].get<qint64>()});
        }
        book.bookUrl = textOf(*chosen, "bookurl");
        source = (*chosen)["sourceid"].get<qint64>();
    }
    QSqlQuery srcq = run(db, QStringLiteral("SELECT * FROM book_sources WHERE _id = ?"), {source});
    // If the source row is gone the book is still returned, with its address but without the
    // source.
    if (srcq.next()) {
        Json row = sqlRecordToJson(srcq.record());
        book.sourceId = source;
        book.source = BookSourceBean::fromMap(row);
    }
    srcq.finish();
    t.commit();
    return book;
}

QList<BookSourceLink> NovelDatabase::loadSourceLinks(qint64 bookId)
{
    QSqlDatabase db = connection();
    // The inner join leaves out links whose source is disabled or no longer exists. The _id in
    // each row is that of the link, since the source's own _id is not selected.
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT book_comb_source.*, book_sources.bookSourceName, book_sources.bookSourceUrl, "
                                     "book_sources.enabled, book_sources.header, book_sources.searchUrl, book_sources.ruleToc "
                                     "FROM book_comb_source JOIN book_sources ON book_comb_source.sourceid = book_sources._id "
                                     "WHERE book_comb_source.bookid = ? AND book_sources.enabled = 1 "
                                     "ORDER BY book_comb_source._id"),
                      {bookId});
    QList<BookSourceLink> out;
    for (const Json &row : rows(q))
        out.append(BookSourceLink::fromRow(row));
    return out;
}

QList<BookshelfEntry> NovelDatabase::loadBookshelf(int order)
{
    QSqlDatabase db = connection();
    Transaction t(db);
    // A sort column cannot be bound as a parameter, so one of two fixed texts is appended: 1 puts
    // the latest updatetime first, and any other value sorts by book id.
    QSqlQuery q = run(db,
                      QStringLiteral("SELECT book.name, book.author, book.coverUrl, book.lastChapter, book.lastReadChapter, "
                                     "book.updatetime, book_comb_source.bookid, book_comb_source.sourceid "
                                     "FROM book JOIN book_comb_source ON book._id = book_comb_source.bookid "
                                     "WHERE book.inbookShelf = 1 AND book_comb_source.used = 1 ORDER BY ")
                          + (order == 1 ? QStringLiteral("book.updatetime DESC") : QStringLiteral("book._id ASC")));
    QList<BookshelfEntry> shelf;
    for (const Json &row : rows(q))
        shelf.append(BookshelfEntry::fromMap(row));
    q.finish();

    if (!shelf.isEmpty()) {
        // Two passes over book_chapter inside SQLite (it has no index by book):
        // book_chapter is the outer loop (CROSS JOIN), each row looked up by
        // key in a small temporary table of the shelf books, which lives in
        // the connection's temp schema, not in the file. The marker of a book
        // is its first chapter, in _id order, whose name holds the last-read
        // name as a literal substring; the rows after it are unread.
        run(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS shelf_read (bookid INTEGER NOT NULL, sourceid INTEGER NOT NULL, "
                               "lastRead TEXT NOT NULL, marker INTEGER, PRIMARY KEY (bookid, sourceid))"));
        // The temporary table stays with the connection between calls, so rows of an earlier call
        // are cleared before the new ones go in.
        run(db, QStringLiteral("DELETE FROM temp.shelf_read"));
        QSqlQuery fill(db);
        if (!fill.prepare(QStringLiteral("INSERT OR IGNORE INTO temp.shelf_read (bookid, sourceid, lastRead) VALUES (?, ?, ?)")))
            throw sqlError(fill);
        for (const BookshelfEntry &e : shelf) {
            fill.bindValue(0, e.bookid);
            fill.bindValue(1, e.sourceid);
            // The column does not allow NULL, so a book without a last-read name gets empty text.
            // SQLite's instr finds that in any named chapter, which makes the first named chapter
            // the marker.
            fill.bindValue(2, e.lastReadChapter.value_or(QStringLiteral("")));
            if (!fill.exec())
                throw sqlError(fill);
        }
        fill.finish();
        // A book whose last-read name occurs in none of its chapters is missing from the inner
        // result and keeps its NULL marker.
        run(db, QStringLiteral("UPDATE temp.shelf_read SET marker = m.marker FROM (SELECT s.bookid AS bookid, "
                               "s.sourceid AS sourceid, MIN(c._id) AS marker FROM book_chapter c CROSS JOIN temp.shelf_read s "
                               "ON s.bookid = c.bookId AND s.sourceid = c.sourceId WHERE instr(c.name, s.lastRead) > 0 "
                               "GROUP BY s.bookid, s.sourceid) AS m "
                               "WHERE temp.shelf_read.bookid = m.bookid AND temp.shelf_read.sourceid = m.sourceid"));
        // With chapters 11 to 15 and marker 13, chapters 14 and 15 are counted and the result is
        // 2. Comparing with a NULL marker is never true, so such a book yields no row here.
        QSqlQuery cq = run(db, QStringLiteral("SELECT s.bookid, s.sourceid, COUNT(*) FROM book_chapter c CROSS JOIN temp.shelf_read s "
                                              "ON s.bookid = c.bookId AND s.sourceid = c.sourceId AND c._id > s.marker "
                                              "GROUP BY s.bookid, s.sourceid"));
        QHash<QPair<qint64, qint64>, qint64> unread;
        while (cq.next())
            unread.insert({cq.value(0).toLongLong(), cq.value(1).toLongLong()}, cq.value(2).toLongLong());
        cq.finish();
        run(db, QStringLiteral("DELETE FROM temp.shelf_read"));
        // Books without a row in the count get the default 0. That is the case when the last
        // chapter was read and when no marker was found.
        for (BookshelfEntry &e : shelf)
            e.unreadCount = unread.value({e.bookid, e.sourceid});
    }
    t.commit();
    return shelf;
}

void NovelDatabase::addBookToShelf(qint64 bookId)
{
    QSqlDatabase db = connection();
    run(db, QStringLiteral("UPDATE book SET inbookShelf = 1 WHERE _id = ?"), {bookId});
}

void NovelDatabase::removeBook(qint64 bookId)
{
    QSqlDatabase db = connection();
    // Book, links and chapters go together, so a failure halfway leaves no rows that belong to a
    // deleted book.
    Transaction t(db);
    run(db, QStringLiteral("DELETE FROM book WHERE _id = ?"), {bookId});
    run(db, QStringLiteral("DELETE FROM book_comb_source WHERE bookid = ?"), {bookId});
    run(db, QStringLiteral("DELETE FROM book_chapter WHERE bookId = ?"), {bookId});
    t.commit();
}

void NovelDatabase::touchBook(qint64 bookId)
{
    QSqlDatabase db = connection();
    run(db, QStringLiteral("UPDATE book SET updatetime = ? WHERE _id = ?"), {WallClock::nowMs(), bookId});
}

int NovelDatabase::saveReadingProgress(qint64 bookId, const OptText &chapterName, qint64 page)
{
    QSqlDatabase db = connection();
    // loadBookshelf() searches for this name inside the chapter names, and white space around it
    // could prevent a match. An absent name is stored as empty text.
    QSqlQuery q = run(db, QStringLiteral("UPDATE book SET lastReadChapter = ?, lastReadPage = ? WHERE _id = ?"),
                      {chapterName ? chapterName->trimmed() : QStringLiteral(""), page, bookId});
    // The result is 0 when no book has this id.
    return q.numRowsAffected();
}

qint64 NovelDatabase::upsertSearchedBook(const BookInfoBean &hit)
{
    QSqlDatabase db = connection();
    Transaction t(db);
    const QString name = hit.name.value_or(QStringLiteral("none"));
    const QString author = hit.author.value_or(QStringLiteral("none"));
    QSqlQuery &find = runCached(db, QStringLiteral("SELECT _id FROM book WHERE name = ? AND author = ? ORDER BY _id"), {name, author});
    const bool exists = find.next();
    // A cached statement outlives this call, so it is finished by hand; left open, its read would
    // last into the writes that follow.
    find.finish();
    if (!exists) {
        runCached(db,
            QStringLiteral("INSERT INTO book (name, author, coverUrl, intro, kind, lastChapter, wordCount, inbookShelf, "
                           "groupId, updatetime) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0, ?)"),
            {name, author, bindText(hit.coverUrl), bindText(hit.intro), hit.kind.value_or(QStringLiteral("")),
             bindText(hit.lastChapter), bindText(hit.wordCount), WallClock::nowMs()})
            .finish();
    }
    // Read again for old and new rows alike: this gives the id and also the stored values that
    // decide below what may be overwritten.
    QSqlQuery &again = runCached(db,
                          QStringLiteral("SELECT _id, lastChapter, wordCount, coverUrl, intro FROM book "
                                         "WHERE name = ? AND author = ? ORDER BY _id"),
                          {name, author});
    if (!again.next()) {
        again.finish();
        throw NovelError(QStringLiteral("书表插入异常!"));
    }
    const qint64 id = again.value(0).toLongLong();
    const QString storedCover = again.value(3).toString();
    const QString storedIntro = again.value(4).toString();
    again.finish();

    QStringList sets;
    QVariantList values;
    // The last chapter and the word count change over time, so a hit that has them replaces the
    // stored ones. An empty value in the hit does not erase what is known.
    if (hit.lastChapter && !hit.lastChapter->isEmpty()) {
        sets << QStringLiteral("lastChapter = ?");
        values << *hit.lastChapter;
    }
    if (hit.wordCount && !hit.wordCount->isEmpty()) {
        sets << QStringLiteral("wordCount = ?");
        values << *hit.wordCount;
    }
    // Cover and intro are only filled in while the stored one is empty. The first source that
    // supplies them wins, and later hits do not make them jump from one to another.
    if (storedCover.isEmpty()) {
        sets << QStringLiteral("coverUrl = ?");
        values << bindText(hit.coverUrl);
    }
    if (storedIntro.isEmpty()) {
        sets << QStringLiteral("intro = ?");
        values << bindText(hit.intro);
    }
    if (!sets.isEmpty()) {
        // The id goes in last, to match the placeholder of the WHERE clause.
        values << id;
        run(db, QStringLiteral("UPDATE book SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE _id = ?"),
            values);
    }
    // One link per book and source. A link already there keeps its address and its mark. A new one
    // starts with used = 0, so a search does not change which source a book is read from.
    QSqlQuery &link = runCached(db, QStringLiteral("SELECT _id FROM book_comb_source WHERE bookid = ? AND sourceid = ?"),
                                {id, hit.sourceId});
    const bool linked = link.next();
    link.finish();
    if (!linked) {
        runCached(db, QStringLiteral("INSERT INTO book_comb_source (bookid, sourceid, bookurl, used) VALUES (?, ?, ?, 0)"),
                  {id, hit.sourceId, hit.bookUrl.value_or(QStringLiteral(""))})
            .finish();
    }
    t.commit();
    return id;
}

void NovelDatabase::setCurrentSource(qint64 bookId, qint64 sourceId)
{
    QSqlDatabase db = connection();
    Transaction t(db);
    // All marks are cleared before one is set, which leaves at most one source in use; the
    // transaction hides the moment without any. The link to the new source must exist already,
    // because the second update creates none.
    run(db, QStringLiteral("UPDATE book_comb_source SET used = 0 WHERE bookid = ?"), {bookId});
    run(db, QStringLiteral("UPDATE book_comb_source SET used = 1 WHERE bookid = ? AND sourceid = ?"), {bookId, sourceId});
    t.commit();
}

// --- sources

namespace {

QList<BookSourceBean> readSources(QSqlQuery &q)
{
    QList<BookSourceBean> out;
    for (Json &row : rows(q))
        out.append(BookSourceBean::fromMap(row));
    return out;
}

QString likeEscaped(const QString &text)
{
    // Puts a backslash before the two LIKE wildcards and before the backslash itself, so typed
    // text matches literally: 50%_a becomes 50\%\_a. It works only together with the ESCAPE clause
    // in loadSources().
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

QList<BookSourceBean> NovelDatabase::loadSources(const OptText &filter)
{
    QSqlDatabase db = connection();
    if (!filter) {
        QSqlQuery q = run(db, QStringLiteral("SELECT * FROM book_sources ORDER BY _id"));
        return readSources(q);
    }
    // An empty filter becomes two percent signs and matches any source that has a name. An absent
    // filter takes the branch above and applies no condition.
    QSqlQuery q = run(db, QStringLiteral("SELECT * FROM book_sources WHERE bookSourceName LIKE ? ESCAPE '\\' ORDER BY _id"),
                      {QLatin1Char('%') + likeEscaped(*filter) + QLatin1Char('%')});
    return readSources(q);
}

QList<BookSourceBean> NovelDatabase::loadEnabledSources()
{
    QSqlDatabase db = connection();
    QSqlQuery q = run(db, QStringLiteral("SELECT * FROM book_sources WHERE enabled = 1 ORDER BY _id"));
    return readSources(q);
}

std::optional<BookSourceBean> NovelDatabase::loadSourceById(qint64 id)
{
    std::optional<Json> row = loadSourceRow(id);
    if (!row)
        return std::nullopt;
    return BookSourceBean::fromMap(*row);
}

std::optional<Json> NovelDatabase::loadSourceRow(qint64 id)
{
    QSqlDatabase db = connection();
    QSqlQuery q = run(db, QStringLiteral("SELECT * FROM book_sources WHERE _id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return sqlRecordToJson(q.record());
}

std::optional<Json> NovelDatabase::sourceAsJson(qint64 id)
{
    std::optional<Json> row = loadSourceRow(id);
    if (!row)
        return std::nullopt;
    Json out = *row;
    // The row id has a meaning only in this database, so it is not part of the exported source.
    out.erase("_id");
    for (const char *key : {"enabled", "enabledExplore"}) {
        const Json &v = out[key];
        // The columns hold numbers, the exported source holds booleans. Only the integer 1 becomes
        // true; NULL, 0 and other types become false.
        out[key] = v.is_number_integer() && v.get<qint64>() == 1;
    }
    for (const char *key : {"ruleExplore", "ruleSearch", "ruleBookInfo", "ruleToc", "ruleContent"}) {
        const Json &v = out[key];
        // Rows stored before absent rules became "null" hold SQL NULL.
        if (v.is_null())
            continue;
        if (!v.is_string())
            throw NovelError(QStringLiteral("书源规则为空:") + QLatin1String(key));
        // The rules are stored as JSON text and are decoded so that they appear as nested objects,
        // not as quoted strings. The false argument makes the parser return a discarded value
        // instead of throwing its own exception type, and that value is turned into a NovelError
        // naming the column.
        Json decoded = Json::parse(v.get<std::string>(), nullptr, false);
        if (decoded.is_discarded())
            throw NovelError(QStringLiteral("书源规则无法解析:") + QLatin1String(key));
        out[key] = decoded;
    }
    return out;
}

void NovelDatabase::setSourceEnabled(qint64 id, bool enabled)
{
    QSqlDatabase db = connection();
    run(db, QStringLiteral("UPDATE book_sources SET enabled = ? WHERE _id = ?"), {enabled ? 1 : 0, id});
}

void NovelDatabase::setSourcesEnabled(const QList<qint64> &ids, bool enabled)
{
    QSqlDatabase db = connection();
    run(db, QStringLiteral("UPDATE book_sources SET enabled = ? WHERE _id IN (%1)").arg(idList(ids)), {enabled ? 1 : 0});
}

void NovelDatabase::deleteSources(const QList<qint64> &ids)
{
    QSqlDatabase db = connection();
    Transaction t(db);
    const QString list = idList(ids);
    // Books whose link in use goes away keep a current source: the lowest
    // remaining link of each becomes current, so they stay on the shelf.
    QSqlQuery orphaned = run(db, QStringLiteral("SELECT DISTINCT bookid FROM book_comb_source WHERE used = 1 AND sourceid IN (%1)")
                                     .arg(list));
    // Collected before the deletes, because afterwards the links that name these books no longer
    // exist.
    QList<qint64> books;
    while (orphaned.next())
        books.append(orphaned.value(0).toLongLong());
    orphaned.finish();
    run(db, QStringLiteral("DELETE FROM book_sources WHERE _id IN (%1)").arg(list));
    run(db, QStringLiteral("DELETE FROM book_comb_source WHERE sourceid IN (%1)").arg(list));
    // If book 5 has link 10 in use and links 12 and 15 spare, and the source of link 10 is
    // deleted, link 12 becomes current. A book that still has a marked link is left alone. When no
    // link remains, MIN gives NULL and nothing is updated.
    for (qint64 book : books) {
        run(db,
            QStringLiteral("UPDATE book_comb_source SET used = 1 WHERE _id = "
                           "(SELECT MIN(_id) FROM book_comb_source WHERE bookid = ?) "
                           "AND NOT EXISTS (SELECT 1 FROM book_comb_source WHERE bookid = ? AND used = 1)"),
            {book, book});
    }
    t.commit();
}

int NovelDatabase::saveBookSources(const QList<BookSourceBean> &sources, const std::function<void(const QString &)> &log,
                                   QString *failure)
{
    log(QStringLiteral("准备更新数据库:数量") + QString::number(sources.size()) + QLatin1Char('\n'));
    int count = 0;
    // The first failure is logged and handed back; the sources written before
    // a failing one stay.
    auto failed = [&](const NovelError &e) {
        log(e.message() + QLatin1Char('\n'));
        if (failure)
            *failure = e.message();
    };
    try {
        QSqlDatabase db = connection();
        Transaction t(db);
        for (const BookSourceBean &s : sources) {
            // The order follows the placeholders of both statements below: 19 values, to which the
            // insert adds an id in front and the update an address at the end. A new column has to
            // be added here and in both texts at the same position.
            const QVariantList columns{s.bookSourceName,
                                       bindText(s.bookSourceGroup),
                                       s.bookSourceUrl,
                                       s.bookUrlPattern,
                                       s.bookSourceType,
                                       s.enabled ? 1 : 0,
                                       s.enabledExplore ? 1 : 0,
                                       bindText(s.header),
                                       bindText(s.loginUrl),
                                       bindText(s.bookSourceComment),
                                       s.lastUpdateTime ? QVariant(*s.lastUpdateTime) : QVariant(QMetaType::fromType<double>()),
                                       s.weight,
                                       bindText(s.exploreUrl),
                                       s.ruleExplore.columnText(),
                                       bindText(s.searchUrl),
                                       s.ruleSearch.columnText(),
                                       s.ruleBookInfo.columnText(),
                                       s.ruleToc.columnText(),
                                       s.ruleContent.columnText()};
            try {
                // The stored row is found by its address alone: an imported _id
                // is not used, so a clashing id cannot keep the source out.
                QVariantList insert{QVariant(QMetaType::fromType<qlonglong>())};
                // The leading NULL lets SQLite assign the id.
                insert.append(columns);
                run(db,
                    QStringLiteral("INSERT OR IGNORE INTO book_sources (_id, bookSourceName, bookSourceGroup, bookSourceUrl, "
                                   "bookUrlPattern, bookSourceType, enabled, enabledExplore, header, loginUrl, "
                                   "bookSourceComment, lastUpdateTime, weight, exploreUrl, ruleExplore, searchUrl, ruleSearch, "
                                   "ruleBookInfo, ruleToc, ruleContent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?)"),
                    insert);
                // The update runs for each source: after a fresh insert it writes the same values
                // again, and for a stored one it brings in the new ones. The stored row keeps its
                // _id, on which the links and chapters depend; replacing the row would break them.
                QVariantList update = columns;
                update.append(s.bookSourceUrl);
                run(db,
                    QStringLiteral("UPDATE book_sources SET bookSourceName = ?, bookSourceGroup = ?, bookSourceUrl = ?, "
                                   "bookUrlPattern = ?, bookSourceType = ?, enabled = ?, enabledExplore = ?, header = ?, "
                                   "loginUrl = ?, bookSourceComment = ?, lastUpdateTime = ?, weight = ?, exploreUrl = ?, "
                                   "ruleExplore = ?, searchUrl = ?, ruleSearch = ?, ruleBookInfo = ?, ruleToc = ?, "
                                   "ruleContent = ? WHERE bookSourceUrl = ?"),
                    update);
            } catch (const NovelError &e) {
                failed(e);
                // Leaves the loop but still reaches the commit. If the second of three sources
                // fails, the first is saved, the third is not tried, and the count is 1.
                break;
            }
            ++count;
            log(QStringLiteral("更新数据:") + s.bookSourceUrl + QLatin1Char('\n'));
        }
        try {
            t.commit();
        } catch (const NovelError &e) {
            failed(e);
            // The failed commit has rolled everything back, so the sources counted so far are not
            // in the file.
            count = 0;
        }
    } catch (const NovelError &e) {
        // The file could not be opened, or no transaction began: nothing saved.
        failed(e);
        count = 0;
    }
    log(QStringLiteral("更新数据库结束:更新数量") + QString::number(count) + QLatin1Char('\n'));
    return count;
}

// --- display settings and the whole data

DisplayConfig NovelDatabase::loadDisplayConfig()
{
    QSqlDatabase db = connection();
    // Takes the row with the lowest _id and throws when the table is empty.
    QSqlQuery q = run(db, QStringLiteral("SELECT * FROM display_config ORDER BY _id"));
    return DisplayConfig::fromMap(firstRow(q, "display_config"));
}

void NovelDatabase::saveDisplayConfig(const DisplayConfig &config)
{
    QSqlDatabase db = connection();
    const Json map = config.toMap();
    QStringList sets;
    QVariantList values;
    // Column names cannot be bound, so the keys of toMap() go into the SQL text and have to match
    // the columns of the table. Names and values are appended in step, which keeps each value at
    // its placeholder.
    for (auto it = map.begin(); it != map.end(); ++it) {
        sets << QString::fromStdString(it.key()) + QStringLiteral(" = ?");
        values << jsonToSqlValue(it.value());
    }
    // Only an update: the row with _id 1 has to exist already, or the call changes nothing.
    run(db, QStringLiteral("UPDATE display_config SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE _id = 1"),
        values);
}

void NovelDatabase::clearNovelData()
{
    QSqlDatabase db = connection();
    // All or nothing: a failing delete leaves every table as it was.
    Transaction t(db);
    // The display settings are not in this list and survive the clearing.
    for (const char *table : {"book", "book_comb_source", "book_chapter", "book_sources"})
        run(db, QStringLiteral("DELETE FROM ") + QLatin1String(table));
    t.commit();
}

} // namespace yj::novels
