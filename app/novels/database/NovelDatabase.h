#pragma once

#include "novels/core/NovelError.h"
#include "novels/records/BookRecords.h"
#include "platform/threads/WorkerPriority.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QThreadPool;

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
//
// Long reads run on the database thread (`offThread`), which opens its own
// named connection to the same file (WAL: its reads see every commit and
// block no writer). There the operations behave the same, on that connection.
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

    // The database thread: a pool of one that never expires, so work queued
    // there runs in the order queued, on one connection.
    static QThreadPool &workerPool();
    // Runs `work` (which uses instance() as usual) on the database thread and
    // gives its result back on the caller's loop; its NovelError (or any
    // exception's text) is thrown there. The UI connection opens first, so a
    // new file gets its schema before the thread reads it.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F>> offThread(F work);

    // Runs each non-blank piece of the script (split at ";") in order.
    static void runSqlScript(QSqlDatabase &db, const QString &script);

    // --- chapters
    QList<BookChapterBean> loadChapters(qint64 bookId, qint64 afterId = -1, qint64 limit = 99999);
    // Stores the chapters in list order (addresses are unique across books);
    // an address this book already has under another source moves to the
    // chapter's source, its cached text kept.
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
    // `log` gets the lines of the save. Returns the number saved. A failure
    // (the file, a statement, the commit) ends the save; its text goes to
    // the log and to `failure` when given.
    int saveBookSources(const QList<BookSourceBean> &sources, const std::function<void(const QString &)> &log,
                        QString *failure = nullptr);

    // --- display settings and the whole data
    DisplayConfig loadDisplayConfig();
    void saveDisplayConfig(const DisplayConfig &config);
    // Empties book, book_comb_source, book_chapter and book_sources in one
    // transaction; display_config stays.
    void clearNovelData();

private:
    NovelDatabase() = default;
    bool openFile(const QString &name);
    QSqlDatabase workerConnection();
};

template <typename F>
QCoro::Task<std::invoke_result_t<F>> NovelDatabase::offThread(F work)
{
    using T = std::invoke_result_t<F>;
    connection();
    QFuture<std::pair<std::optional<T>, QString>> done
        = runOnWorker(workerPool(), [work = std::move(work)]() -> std::pair<std::optional<T>, QString> {
              try {
                  return {std::optional<T>(work()), QString()};
              } catch (const std::exception &e) {
                  return {std::nullopt, errorText(e)};
              }
          });
    std::pair<std::optional<T>, QString> answer = co_await done;
    if (!answer.first)
        throw NovelError(answer.second);
    co_return std::move(*answer.first);
}

} // namespace yj::novels
