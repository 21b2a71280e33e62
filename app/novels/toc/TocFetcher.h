#pragma once

#include "novels/records/BookRecords.h"

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <optional>

namespace yj::novels {

struct TocFetchOptions {
    std::optional<BookInfoBean> book; // used as given (with its source and sourceId)
    bool dontSave = false;
    bool latestOnly = false;
    std::function<void(const QString &)> onTaskId;
};

// Fetches a book's chapter list over its list pages, stores it and hands back
// the stored list; a running fetch stops at its next check once its task id
// was cancelled.
class TocFetcher {
public:
    static constexpr int MaxListPages = 500;

    static TocFetcher &instance();
    static void resetForTests();

    // Appends a non-empty id to the cancelled list (ids may repeat).
    void cancel(const QString &taskId);
    const QStringList &cancelledTaskIds() const { return m_cancelled; }

    // sourceId not above 0: the book's current source. Throws NovelError.
    QCoro::Task<QList<BookChapterBean>> fetchTableOfContents(qint64 bookId, qint64 sourceId,
                                                             TocFetchOptions options = {});

    // Loads the stored chapters of the book's current source (reader, cache).
    QList<BookChapterBean> loadStoredChapters(qint64 bookId);

    // Queues a next-page link of a list page: "null" is skipped; the link is
    // made absolute against the page, trimmed; "null", "" or an address
    // already queued is skipped.
    static void enqueueNextTocLink(const QString &pageUrl, const QString &link, QStringList &queue,
                                   QStringList &queued);

    // The task id of a fetch starting now: local time to the microsecond.
    static QString newTaskId();

private:
    TocFetcher() = default;
    void checkCancelled(const QString &taskId);

    QStringList m_cancelled;
};

} // namespace yj::novels
