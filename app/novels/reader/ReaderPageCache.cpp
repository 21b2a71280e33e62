#include "novels/reader/ReaderPageCache.h"

namespace yj::novels {

ReaderPageCache &ReaderPageCache::instance()
{
    static ReaderPageCache cache;
    return cache;
}

void ReaderPageCache::clear()
{
    m_entries.clear();
    m_batches.clear();
    ++m_generation;
}

void ReaderPageCache::put(qint64 index, ReaderPageEntry entry)
{
    m_entries.insert(index, std::move(entry));
}

const ReaderPageEntry *ReaderPageCache::get(qint64 index) const
{
    const auto it = m_entries.constFind(index);
    return it == m_entries.cend() ? nullptr : &*it;
}

ReaderPageEntry *ReaderPageCache::find(qint64 index)
{
    const auto it = m_entries.find(index);
    return it == m_entries.end() ? nullptr : &*it;
}

void ReaderPageCache::addBatch(const QList<qint64> &indices)
{
    m_batches.append(indices);
    const qsizetype count = m_batches.size();
    if (count <= MaxBatches)
        return;
    const qsizetype dropped = (count + 1) / 2;
    for (qsizetype i = 0; i < dropped; ++i)
        for (qint64 index : m_batches.at(i))
            m_entries.remove(index);
    // The dropped batches leave the list too: the pages of at most
    // MaxBatches chapter loads stay, however long the reading goes on.
    m_batches.remove(0, dropped);
}

} // namespace yj::novels
