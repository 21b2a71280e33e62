#pragma once

#include "novels/reader/ReaderPageLayout.h"

#include <QHash>
#include <QList>
#include <optional>

namespace yj::novels {

// One item of the reader's page view: a page (a spread in double-page mode),
// or the placeholder / failure of a chapter load.
struct ReaderPageEntry {
    enum Kind { Loading = 11, Error = 12, Text = 13 };
    int kind = Loading;
    std::optional<ReaderTextPage> page;
    std::optional<ReaderTextPage> secondPage;
    int chapterIndex = 0;
    int pageNumber = 1;
    std::optional<int> pageCount;   // text entries only
    // Text entries of a chapter whose later pages are still being laid out:
    // pageCount counts the entries placed so far and grows.
    bool moreToCome = false;
    std::optional<qint64> startIndex; // loading and error entries
    std::optional<bool> backward;     // loading and error entries
    QString errorText;
};

// The process-wide store of laid-out pages by global index, with one batch of
// indices per chapter load. Once more than 20 batches are listed, the older
// half of the list is dropped with its pages, so the pages of at most 20
// chapter loads are kept. Each clear starts a new generation: a chapter load
// that began under an older one places nothing.
class ReaderPageCache {
public:
    static constexpr qint64 BaseIndex = 1000000000;
    static constexpr int MaxBatches = 20;

    static ReaderPageCache &instance();

    void clear();
    void put(qint64 index, ReaderPageEntry entry);
    const ReaderPageEntry *get(qint64 index) const;
    ReaderPageEntry *find(qint64 index);
    bool contains(qint64 index) const { return m_entries.contains(index); }
    void addBatch(const QList<qint64> &indices);

    quint64 generation() const { return m_generation; }
    int batchCount() const { return int(m_batches.size()); }
    int size() const { return int(m_entries.size()); }

private:
    QHash<qint64, ReaderPageEntry> m_entries;
    QList<QList<qint64>> m_batches;
    quint64 m_generation = 1;
};

} // namespace yj::novels
