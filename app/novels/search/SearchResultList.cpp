/*
 * Collects search hits in one list and shows them to a view through a second one. mergeSearchHit()
 * and sortBySourceCount() touch only the results, which views never read; publish() is the step
 * that copies them into the shown rows with the matching model signals. The scheduler ties the two
 * together: it sorts when a refresh is asked for and publishes when its timer fires, folding
 * requests made in between into one further round.
 */
#include "novels/search/SearchResultList.h"

#include "platform/time/Clock.h"

#include <algorithm>

namespace yj::novels {

SearchResultList::SearchResultList(QObject *parent) : QAbstractListModel(parent) {}

void SearchResultList::clear()
{
    // beginRemoveRows needs a last row not below the first, so an empty list skips the notice.
    if (!m_shown.isEmpty()) {
        beginRemoveRows({}, 0, int(m_shown.size()) - 1);
        m_shown.clear();
        endRemoveRows();
    }
    m_results.clear();
    m_positioned = false;
}

void SearchResultList::mergeSearchHit(const BookInfoBean &hit, const QString &key)
{
    const BookKey k = hit.key();
    // Runs before the size limit is checked, so a known book still gains sources when the list is
    // full.
    for (BookInfoBean &known : m_results) {
        if (known.key() == k) {
            if (!known.intro || known.intro->isEmpty())
                known.intro = hit.intro;
            ++known.sourceCount;
            return;
        }
    }
    if (m_results.size() >= MaxBooks || !hit.name)
        return;
    BookInfoBean entry = hit;
    // Counting starts at 0 and grows with later hits: a book found by three sources ends at 2.
    entry.sourceCount = 0;
    if (*hit.name == key) {
        m_results.insert(0, entry);
        m_positioned = true;
    } else if (hit.name->contains(key)) {
        // With the key at index 2 of the name, p is 3: among five results the book is inserted at
        // position 3, among two it is appended.
        const qsizetype p = hit.name->indexOf(key) + 1;
        if (p <= m_results.size())
            m_results.insert(p, entry);
        else
            m_results.append(entry);
        m_positioned = true;
    } else {
        m_results.append(entry);
    }
}

void SearchResultList::sortBySourceCount()
{
    if (m_positioned)
        return;
    // Stable, so books with equal counts keep the order in which they were merged.
    std::stable_sort(m_results.begin(), m_results.end(),
                     [](const BookInfoBean &a, const BookInfoBean &b) { return a.sourceCount > b.sourceCount; });
}

void SearchResultList::publish()
{
    // Rows both lists have are overwritten in place; only the difference is removed or inserted.
    // Going from 5 shown to 3 results removes rows 3 to 4 and refreshes 0 to 2; going from 3 to 5
    // refreshes 0 to 2 and inserts 3 to 4.
    const int common = int(std::min(m_shown.size(), m_results.size()));
    if (m_shown.size() > m_results.size()) {
        beginRemoveRows({}, common, int(m_shown.size()) - 1);
        m_shown.resize(common);
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i)
        m_shown[i] = m_results[i];
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));
    if (m_results.size() > common) {
        beginInsertRows({}, common, int(m_results.size()) - 1);
        for (qsizetype i = common; i < m_results.size(); ++i)
            m_shown.append(m_results[i]);
        endInsertRows();
    }
}

int SearchResultList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant SearchResultList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const BookInfoBean &b = m_shown.at(index.row());
    switch (role) {
    case NameRole: return b.name.value_or(QString());
    case AuthorRole: return b.author.value_or(QString());
    case IntroRole: return b.intro.value_or(QString());
    case CoverRole: return b.coverUrl.value_or(QString());
    case KindRole: return b.kind.value_or(QString());
    case LastChapterRole: return b.lastChapter.value_or(QString());
    case SourceNameRole: return b.source ? b.source->bookSourceName : QString();
    case SourceCountRole: return b.sourceCount;
    case BookIdRole: return b.id;
    default: return {};
    }
}

QHash<int, QByteArray> SearchResultList::roleNames() const
{
    return {{NameRole, "name"},           {AuthorRole, "author"},         {IntroRole, "intro"},
            {CoverRole, "coverUrl"},      {KindRole, "kind"},             {LastChapterRole, "lastChapter"},
            {SourceNameRole, "sourceName"}, {SourceCountRole, "sourceCount"}, {BookIdRole, "bookId"}};
}

ResultRebuildScheduler::ResultRebuildScheduler(SearchResultList *list, QObject *parent)
    : QObject(parent), m_list(list), m_timer(Clock::makeTimer(RebuildDelayMs, this, true))
{
    connect(m_timer, &QTimer::timeout, this, &ResultRebuildScheduler::fire);
}

void ResultRebuildScheduler::scheduleResultRebuild()
{
    if (m_pending) {
        m_wanted = true;
        return;
    }
    m_pending = true;
    m_list->sortBySourceCount();
    m_timer->start();
}

void ResultRebuildScheduler::fire()
{
    m_list->publish();
    // Must be cleared before the repeat call below, which would otherwise only set `wanted` again
    // and never start the timer.
    m_pending = false;
    if (m_wanted) {
        m_wanted = false;
        scheduleResultRebuild();
    }
}

} // namespace yj::novels
