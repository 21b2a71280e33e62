#pragma once

#include "novels/records/BookRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QTimer>
#include <functional>

namespace yj::novels {

// The merged hits of one search (the search page and the change-source sheet
// use it). Hits are merged into `results` as they come; the rows a view sees
// are brought up to date by publish() (row inserts and dataChanged), which the
// rebuild scheduler calls at most every 500 ms.
class SearchResultList : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, AuthorRole, IntroRole, CoverRole, KindRole, LastChapterRole,
                SourceNameRole, SourceCountRole, BookIdRole };
    static constexpr int MaxBooks = 200;

    explicit SearchResultList(QObject *parent = nullptr);

    // Empties the results and the shown rows and clears `positioned`.
    void clear();
    // Merges one hit for the keyword: a known book (by name and author) raises
    // its sourceCount and fills a missing intro; a new one goes to position 0
    // (name equals the key), after the key's position (name contains it; past
    // the end it is appended) or to the end; beyond 200 books it is dropped.
    void mergeSearchHit(const BookInfoBean &hit, const QString &key);
    // Sorts by sourceCount, highest first, unless a hit was placed by its title.
    void sortBySourceCount();
    // Brings the shown rows up to date with the results.
    void publish();

    const QList<BookInfoBean> &results() const { return m_results; }
    bool positioned() const { return m_positioned; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<BookInfoBean> m_results;
    QList<BookInfoBean> m_shown;
    bool m_positioned = false;
};

// The search page's refresh after each parsed source page: a request while a
// rebuild is pending only notes that another is wanted; otherwise the list is
// sorted (unless positioned) and published 500 ms later, and once more when
// another refresh was wanted meanwhile. Owned by the page: it stops with it.
class ResultRebuildScheduler : public QObject {
    Q_OBJECT
public:
    static constexpr int RebuildDelayMs = 500;
    explicit ResultRebuildScheduler(SearchResultList *list, QObject *parent = nullptr);

    void scheduleResultRebuild();
    bool isPending() const { return m_pending; }

private:
    void fire();

    SearchResultList *m_list;
    QTimer *m_timer;
    bool m_pending = false;
    bool m_wanted = false;
};

} // namespace yj::novels
