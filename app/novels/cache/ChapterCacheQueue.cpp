#include "novels/cache/ChapterCacheQueue.h"

#include "novels/content/ChapterText.h"
#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelDatabase.h"
#include "platform/overlays/ToastService.h"

namespace yj::novels {

namespace {
ChapterCacheQueue *g_queue = nullptr;
}

ChapterCacheQueue &ChapterCacheQueue::instance()
{
    if (!g_queue)
        g_queue = new ChapterCacheQueue;
    return *g_queue;
}

void ChapterCacheQueue::resetForTests()
{
    // Work of the old instance may still be under way (a fetch whose answer
    // comes after the test): it keeps running against the retired instance,
    // which stays until the process ends.
    static auto *retired = new QList<ChapterCacheQueue *>; // never freed: still reachable at exit
    if (g_queue) {
        g_queue->cancelChapterCache();
        g_queue->setOnChange({});
        retired->append(g_queue);
    }
    g_queue = nullptr;
}

void ChapterCacheQueue::cancelChapterCache()
{
    m_pending.clear();
    m_book.reset();
    changed();
}

QCoro::Task<void> ChapterCacheQueue::fetchOne(qint64 chapterId)
{
    try {
        co_await fetchChapterText(chapterId);
    } catch (const std::exception &) {
        // Logged by the fetch; the chapter stays uncached for the next run.
    }
    m_gate.release();
    changed();
}

QCoro::Task<void> ChapterCacheQueue::runChapterCache(qint64 bookId, qint64 afterId, qint64 limit)
{
    if (!m_pending.isEmpty()) {
        showTextToast(QStringLiteral("已经有缓存任务..."));
        co_return;
    }
    QList<BookChapterBean> chapters;
    try {
        m_book = NovelDatabase::instance().loadBook(bookId);
        chapters = NovelDatabase::instance().loadChapters(bookId, afterId, limit);
    } catch (const std::exception &e) {
        novelLog(QStringLiteral("缓存失败 ") + errorText(e));
        m_book.reset();
        co_return;
    }
    for (const BookChapterBean &c : chapters)
        if (!isCached(c))
            m_pending.append(c);
    if (m_pending.isEmpty()) {
        showTextToast(QStringLiteral("全部已缓存"));
        co_return;
    }
    while (!m_pending.isEmpty()) {
        co_await m_gate.acquire();
        if (m_pending.isEmpty()) {
            // Cancelled while waiting: the slot goes back at once.
            m_gate.release();
            break;
        }
        const BookChapterBean next = m_pending.takeFirst();
        fetchOne(next.id); // not awaited
    }
    showTextToast(QStringLiteral("缓存任务结束"));
    m_book.reset();
    changed();
}

} // namespace yj::novels
