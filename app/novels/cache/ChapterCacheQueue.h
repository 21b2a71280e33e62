#pragma once

#include "novels/records/BookRecords.h"
#include "novels/search/ConcurrencyGate.h"

#include <QCoroTask>
#include <functional>
#include <optional>

namespace yj::novels {

// Downloads chapter texts ahead of reading, five at a time. One run at a
// time: a run fills `pending` with the chapters of the range that are not
// cached (stored text shorter than 2 characters) and starts them one by one.
class ChapterCacheQueue {
public:
    static constexpr int MinCachedLength = 2;

    static ChapterCacheQueue &instance();
    static void resetForTests();

    // Completes when the last chapter of the run has been started (its
    // fetches may still run) or the run was refused or ended early.
    QCoro::Task<void> runChapterCache(qint64 bookId, qint64 afterId = -1, qint64 limit = 999999);
    // Empties pending and forgets the current book; started chapters finish.
    void cancelChapterCache();

    const QList<BookChapterBean> &pending() const { return m_pending; }
    const std::optional<BookInfoBean> &currentBook() const { return m_book; }
    // Run when a chapter finishes and when a run ends (the queue views set
    // it). `owner` names who set it: releaseOnChange(owner) puts back a hook
    // that does nothing, unless someone else has set one since.
    void setOnChange(std::function<void()> onChange, const void *owner = nullptr)
    {
        m_onChange = std::move(onChange);
        m_onChangeOwner = owner;
    }
    void releaseOnChange(const void *owner)
    {
        if (owner != m_onChangeOwner)
            return;
        m_onChange = [] {};
        m_onChangeOwner = nullptr;
    }
    ConcurrencyGate &gate() { return m_gate; }

    static bool isCached(const BookChapterBean &chapter)
    {
        return chapter.length && *chapter.length >= MinCachedLength;
    }

private:
    ChapterCacheQueue() = default;
    void changed()
    {
        if (m_onChange)
            m_onChange();
    }
    QCoro::Task<void> fetchOne(qint64 chapterId);

    ConcurrencyGate m_gate{5};
    QList<BookChapterBean> m_pending;
    std::optional<BookInfoBean> m_book;
    std::function<void()> m_onChange = [] {};
    const void *m_onChangeOwner = nullptr;
};

} // namespace yj::novels
