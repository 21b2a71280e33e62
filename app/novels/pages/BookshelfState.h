#pragma once

#include "novels/records/BookRecords.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace yj::novels {

// The shelf's rows, replaced as a whole by each load.
class BookshelfModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { BookIdRole = Qt::UserRole + 1, NameRole, AuthorRole, CoverRole, LastChapterRole,
                LastReadChapterRole, UnreadRole, SourceIdRole };
    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QList<BookshelfEntry> &entries);
    const QList<BookshelfEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<BookshelfEntry> m_entries;
};

// What the shelf reads and fetches outside itself; the defaults use yuedu.db,
// the shared chapter-list fetcher and HttpClient.
struct ShelfServices {
    // The shelf's rows; the standard one reads them on the database thread.
    std::function<QCoro::Task<QList<BookshelfEntry>>(int order)> loadShelf;
    std::function<QCoro::Task<QList<BookChapterBean>>(qint64 bookId, qint64 sourceId)> fetchToc;
    // The text of an import address (http and https only, 30 s); throws
    // NovelError with the failure's message.
    std::function<QCoro::Task<QString>(QString url)> fetchImportText;

    static ShelfServices standard();
};

// The bookshelf page's state: the shelf list in its order (1 = last read
// first, 0 = order of adding; 1 at every visit), the pull to refresh, the
// removal dialog, the recommended sources of the empty shelf, and a reload
// whenever the page is shown again (a page above it in the section or the
// reader on the root navigator has gone).
class BookshelfState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel *model READ model CONSTANT)
    Q_PROPERTY(int sortMode READ sortMode WRITE setSortMode NOTIFY sortModeChanged)
    Q_PROPERTY(QString sortModeText READ sortModeText NOTIFY sortModeChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY entriesChanged)
    Q_PROPERTY(int routeId READ routeId WRITE setRouteId)

public:
    explicit BookshelfState(QObject *parent = nullptr);
    BookshelfState(ShelfServices services, QObject *parent = nullptr);
    ~BookshelfState() override;

    QAbstractListModel *model() { return &m_model; }
    const QList<BookshelfEntry> &entries() const { return m_model.entries(); }
    int sortMode() const { return m_sortMode; }
    void setSortMode(int mode);
    QString sortModeText() const;
    bool importing() const { return m_importing; }
    bool refreshing() const { return m_refreshing; }
    // Known to be empty: not before the first answer.
    bool empty() const { return m_answered && m_model.rowCount() == 0; }
    int routeId() const { return m_routeId; }
    // The shelf's route instance on the section navigator: the shelf reloads
    // when it is on top again.
    void setRouteId(int id);

    // Page start, after a removal, before and after a refresh. False when
    // the query failed (the list stays as it was) or a newer reload began
    // meanwhile (its answer replaces the list; this one is dropped).
    QCoro::Task<bool> reloadBookshelf();
    Q_INVOKABLE void reload() { reloadBookshelf(); }
    // Pull to refresh: every book's chapter list at once, then one reload.
    QCoro::Task<void> refreshBookshelf();
    Q_INVOKABLE void refresh() { refreshBookshelf(); }
    Q_INVOKABLE void openBook(int row);
    QCoro::Task<void> confirmRemove(int row);
    Q_INVOKABLE void askRemove(int row) { confirmRemove(row); }
    // "一键添加推荐源": ignored while it runs.
    QCoro::Task<void> importRecommendedSources();
    Q_INVOKABLE void importRecommended() { importRecommendedSources(); }
    Q_INVOKABLE void openSearchPage();
    Q_INVOKABLE void openImportPage();

signals:
    void sortModeChanged();
    void importingChanged();
    void refreshingChanged();
    void entriesChanged();

private:
    void watchNavigators();
    void checkShown();
    bool shown() const;

    ShelfServices m_services;
    BookshelfModel m_model;
    int m_sortMode = 1;
    bool m_importing = false;
    bool m_refreshing = false;
    int m_routeId = 0;
    int m_rootDepth = 0;
    bool m_covered = false;
    bool m_answered = false;
    quint64 m_loadGeneration = 0;
};

} // namespace yj::novels
