/*
 * Builds the novel tables in a new SQLite database and brings older databases up to the current
 * columns. A new database gets its tables and indexes from constant SQL scripts, then one row of
 * default display settings; an older one only gets the display columns it lacks. Both paths hand
 * their SQL to NovelDatabase::runSqlScript, which splits at ";", so no statement here may contain
 * a semicolon inside a literal. Neither path begins or commits a transaction itself. A column
 * added to a CREATE script needs a matching upgrade step, or new and upgraded files will differ.
 */
#include "novels/database/NovelSchema.h"

#include "frame/database/SqlRows.h"
#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"
#include "novels/records/BookRecords.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace yj::novels {

namespace {

const char *const SourcesTable =
    "CREATE TABLE book_sources (_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, bookSourceName TEXT NOT NULL, "
    "bookSourceGroup TEXT, bookSourceUrl TEXT, bookUrlPattern TEXT, bookSourceType INTEGER NOT NULL DEFAULT 0, "
    "customOrder INTEGER DEFAULT 0, enabled INTEGER NOT NULL DEFAULT 0, enabledExplore INTEGER NOT NULL DEFAULT 0, "
    "header TEXT, loginUrl TEXT, bookSourceComment TEXT, lastUpdateTime REAL, weight INTEGER NOT NULL DEFAULT 0, "
    "exploreUrl TEXT, ruleExplore TEXT, searchUrl TEXT, ruleSearch TEXT, ruleBookInfo TEXT, ruleToc TEXT, "
    "ruleContent TEXT)";
// The unique address index allows one row per bookSourceUrl, though SQLite still accepts several
// rows whose address is NULL.
const char *const SourcesIndexes =
    "CREATE UNIQUE INDEX sources_id_index ON book_sources (_id);"
    "CREATE UNIQUE INDEX sources_url_index ON book_sources (bookSourceUrl)";
// The name and author index speeds up lookups but is not unique, so the table itself accepts two
// books with the same pair.
const char *const BookTable =
    "CREATE TABLE book (_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, author TEXT NOT NULL, "
    "coverUrl TEXT, intro TEXT, kind TEXT, lastChapter TEXT, wordCount TEXT, inbookShelf integer, groupId INTEGER, "
    "updatetime integer, lastReadChapter TEXT, lastReadPage INTEGER NOT NULL DEFAULT 1);"
    "CREATE INDEX book_id_index ON book (_id);"
    "CREATE INDEX book_name_author_index ON book (name, author)";
// NO ACTION means that deleting a book or source never removes its links along with it.
const char *const LinkTable =
    "CREATE TABLE book_comb_source (_id integer NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "bookid INTEGER NOT NULL REFERENCES book(_id) ON DELETE NO ACTION ON UPDATE NO ACTION, "
    "sourceid INTEGER NOT NULL REFERENCES book_sources(_id) ON DELETE NO ACTION ON UPDATE NO ACTION, "
    "bookurl TEXT NOT NULL, used integer DEFAULT 0)";
// A chapter address is unique over the whole table, not per book, so a plain insert of an address
// held by another book fails.
const char *const ChapterTable =
    "CREATE TABLE book_chapter (_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, bookId INTEGER, sourceId INTEGER, "
    "name TEXT, url TEXT, content TEXT, hasRead integer DEFAULT 0);"
    "CREATE INDEX chapter_id_index ON book_chapter (_id);"
    "CREATE UNIQUE INDEX chapter_url_index ON book_chapter (url)";
// Colours, sizes and line spacing are NOT NULL without a default, so an insert must supply them.
const char *const DisplayTable =
    "CREATE TABLE display_config (_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "isSinglePage integer NOT NULL DEFAULT 0, isVertical integer NOT NULL DEFAULT 0, "
    "marginLeft REAL NOT NULL DEFAULT 20, marginTop REAL NOT NULL DEFAULT 20, marginRight REAL NOT NULL DEFAULT 20, "
    "marginBottom REAL NOT NULL DEFAULT 20, backgroundColor integer NOT NULL, inSizeMargin REAL NOT NULL, "
    "textSize REAL NOT NULL, textColor integer NOT NULL, titleSize REAL NOT NULL, titleColor integer NOT NULL, "
    "titleMargin REAL NOT NULL, spaceParagraph integer NOT NULL DEFAULT 4, lineSpace REAL NOT NULL, "
    "isTitleBold integer NOT NULL DEFAULT 1, isTextBold integer NOT NULL DEFAULT 0, fontPath TEXT, extConfig TEXT)";

// Keys become column names inside the SQL text and only values are bound, so the table and keys
// must be fixed names. Keys a and b give "(a,b) VALUES (?,?)".
void insertRow(QSqlDatabase &db, const char *table, const nlohmann::ordered_json &map)
{
    QStringList columns, marks;
    QSqlQuery q(db);
    for (auto it = map.begin(); it != map.end(); ++it) {
        columns << QString::fromStdString(it.key());
        marks << QStringLiteral("?");
    }
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QLatin1String(table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        throw NovelError(q.lastError().text());
    // Placeholders are positional: this second pass must visit the keys in the same order as the
    // first.
    for (auto it = map.begin(); it != map.end(); ++it)
        q.addBindValue(jsonToSqlValue(it.value()));
    if (!q.exec())
        throw NovelError(q.lastError().text());
}

} // namespace

void createNovelSchema(QSqlDatabase &db)
{
    // The scripts have no IF NOT EXISTS, so they need a database without these tables.
    for (const char *script : {SourcesTable, SourcesIndexes, BookTable, LinkTable, ChapterTable, DisplayTable})
        NovelDatabase::runSqlScript(db, QString::fromUtf8(script));
    insertRow(db, "display_config", DisplayConfig().toMap());
}

void upgradeNovelSchema(QSqlDatabase &db, int from, int to)
{
    const QString fontPath = QStringLiteral("ALTER TABLE display_config ADD COLUMN fontPath TEXT");
    const QString extConfig = QStringLiteral("ALTER TABLE display_config ADD COLUMN extConfig TEXT");
    // Each pair of versions has its own branch, and a pair not listed changes nothing. Going from
    // 1 to 3 adds fontPath before extConfig, the column order of a new table.
    if (from == 1 && to == 2)
        NovelDatabase::runSqlScript(db, fontPath);
    else if (from == 1 && to == 3)
        NovelDatabase::runSqlScript(db, fontPath + QLatin1Char(';') + extConfig);
    else if (from == 2 && to == 3)
        NovelDatabase::runSqlScript(db, extConfig);
}

} // namespace yj::novels
