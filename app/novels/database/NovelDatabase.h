#pragma once

#include "novels/records/BookRecords.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace yj::novels {

// yuedu.db: every novel table (sources, books, links, chapters, display
// settings) in one SQLite file of the databases folder, schema version 3.
//
// One named connection on the UI thread, opened on first use and kept for the
// process. Every operation first makes sure the connection is open (a failed
// create or upgrade fails that operation, and the next one tries the open
// again), binds every value, and runs the statements that belong together in
// one transaction; a failing statement rolls its transaction back. Failures
// are thrown as NovelError. The statements run synchronously on the one
// connection, so they execute in the order they were issued and a transaction
// excludes every other statement.
class NovelDatabase {
public:
    static constexpr auto ConnectionName = "yj_yuedu";
    static constexpr auto FileName = "yuedu.db";
    static constexpr int SchemaVersion = 3;

    static NovelDatabase &instance();

    // Databases folder + "/yuedu.db".
    static QString filePath();
    // The open connection; opens (create or upgrade) on first use. Throws
    // NovelError when the file cannot be opened or prepared.
    QSqlDatabase connection();
    bool isOpen() const;
    // Test kit: closes the connection and forgets it, as in a fresh process.
    static void closeForTests();

    // Runs each non-blank piece of the script (split at ";") in order.
    static void runSqlScript(QSqlDatabase &db, const QString &script);

    // --- chapters
    QList<BookChapterBean> loadChapters(qint64 bookId, qint64 afterId = -1, qint64 limit = 99999);
    void insertChapters(const QList<BookChapterBean> &chapters);
    QString loadChapterUrl(qint64 chapterId);
    BookSourceBean loadChapterSource(qint64 chapterId);
    QString loadStoredChapterText(qint64 chapterId);
    void storeChapterText(qint64 chapterId, const QString &text);

    // --- books and the shelf
    BookInfoBean loadBook(qint64 bookId);
    BookInfoBean loadBookWithSource(qint64 bookId, qint64 sourceId);
    QList<BookSourceLink> loadSourceLinks(qint64 bookId);
    QList<BookshelfEntry> loadBookshelf(int order);
    void addBookToShelf(qint64 bookId);
    void removeBook(qint64 bookId);
    void touchBook(qint64 bookId);
    int saveReadingProgress(qint64 bookId, const OptText &chapterName, qint64 page);
    // Finds the book by name and author (inserting it when missing), fills
    // gaps, and links it to the hit's source. Returns the book's _id.
    qint64 upsertSearchedBook(const BookInfoBean &hit);
    void setCurrentSource(qint64 bookId, qint64 sourceId);

    // --- sources
    QList<BookSourceBean> loadSources(const OptText &filter = std::nullopt);
    QList<BookSourceBean> loadEnabledSources();
    std::optional<BookSourceBean> loadSourceById(qint64 id);
    std::optional<Json> loadSourceRow(qint64 id);
    // The exported form of a stored source; none when the row is gone.
    std::optional<Json> sourceAsJson(qint64 id);
    void setSourceEnabled(qint64 id, bool enabled);
    void setSourcesEnabled(const QList<qint64> &ids, bool enabled);
    void deleteSources(const QList<qint64> &ids);
    // Inserts or updates each source by bookSourceUrl in one transaction;
    // `log` gets the lines of the save. Returns the number saved.
    int saveBookSources(const QList<BookSourceBean> &sources, const std::function<void(const QString &)> &log);

    // --- display settings and the whole data
    DisplayConfig loadDisplayConfig();
    void saveDisplayConfig(const DisplayConfig &config);
    // Empties book, book_comb_source, book_chapter and book_sources in one
    // transaction; display_config stays.
    void clearNovelData();

private:
    NovelDatabase() = default;
    bool openFile();
};

} // namespace yj::novels
