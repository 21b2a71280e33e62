#pragma once

#include "novels/records/BookRecords.h"
#include "novels/search/BookSearcher.h"
#include "novels/search/ConcurrencyGate.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace yj::novels {

// What the change-source sheet reads and runs; the defaults use yuedu.db, the
// chapter-list fetcher and the shared book searcher (token "source").
struct ChangeSourceServices {
    std::function<QList<BookSourceLink>(qint64 bookId)> loadLinks;
    // A latest-chapter probe: the chapter list of (bookId, sourceId), not
    // stored, keeping only the last entry of each list page.
    std::function<QCoro::Task<QList<BookChapterBean>>(qint64 bookId, qint64 sourceId,
                                                      std::function<void(const QString &)> onTaskId)>
        probe;
    std::function<void(const QString &taskId)> cancelProbe;
    std::function<std::optional<BookInfoBean>(qint64 bookId)> loadBook;
    // Exact search rounds under the token "source"; completes when they end.
    std::function<QCoro::Task<int>(QString keyword, OptText author, HitHandler onHit)> search;
    std::function<void()> stopSearch;
    std::function<void(qint64 bookId, qint64 sourceId)> setCurrentSource;

    static ChangeSourceServices standard();
};

// The state of the change-source sheet "选择书源" for one book: its source
// links (enabled sources only) with their latest chapters, probed at most
// four at a time; a search for more sources; the choice of a new current
// source. The rows redraw at most once per 500 ms while probes end. Made anew
// for every sheet; closing it (or destroying it) stops the search "source"
// and cancels every probe it started.
class ChangeSourceController : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bookId READ bookIdReal WRITE setBookIdReal)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)
public:
    static constexpr int ProbeLimit = 4;
    static constexpr int RebuildDelayMs = 500;
    static inline const QString ProbeFailedText = QStringLiteral("[X]目录解析异常");

    enum Roles { NameRole = Qt::UserRole + 1, LatestChapterRole, UsedRole };

    explicit ChangeSourceController(QObject *parent = nullptr);
    ChangeSourceController(qint64 bookId, ChangeSourceServices services, QObject *parent = nullptr);
    ~ChangeSourceController() override;

    double bookIdReal() const { return double(m_bookId); }
    void setBookIdReal(double id) { m_bookId = qint64(id); }
    bool searching() const { return m_searching; }
    int rowCountValue() const { return m_shown; }

    // Opening: the links, then a probe per link (`probeLatestChapters`).
    Q_INVOKABLE void open() { loadAndProbe(); }
    // "刷新目录": the list emptied and read again; older probes update only
    // the rows they were started for.
    Q_INVOKABLE void refresh();
    // The header's search button: starts the search, or stops it.
    Q_INVOKABLE void toggleSearch() { runSearchButton(); }
    // A row chosen: it becomes the book's current source. The sheet's
    // result: the link's row id, or for a link found by this sheet's search
    // its source id; "" when the row is gone or the write failed (a failed
    // write shows the toast "换源失败: " and its error).
    Q_INVOKABLE QString choose(int row);
    // The sheet closes: stops the search "source", cancels every probe.
    Q_INVOKABLE void close();

    QCoro::Task<void> loadAndProbe();
    QCoro::Task<void> runSearchButton();

    // For tests: what the sheet holds now (the rows shown lag by a redraw).
    QList<BookSourceLink> links() const;
    const QStringList &taskIds() const { return m_taskIds; }
    bool closed() const { return m_closed; }
    int redraws() const { return m_redraws; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void searchingChanged();
    void countChanged();

private:
    using LinkPtr = std::shared_ptr<BookSourceLink>;
    QCoro::Task<void> probeWhenFree(LinkPtr link);
    QCoro::Task<void> probe(LinkPtr link, std::shared_ptr<ConcurrencyGate> gate);
    void onSearchHit(const BookInfoBean &hit);
    void requestRebuild();
    void rebuildNow();
    void setSearching(bool on);

    qint64 m_bookId = -1;
    ChangeSourceServices m_services;
    QList<LinkPtr> m_links;
    int m_shown = 0;
    QStringList m_taskIds;
    bool m_searching = false;
    quint64 m_searchRun = 0;
    bool m_rebuildGateOpen = true;
    bool m_rebuildPending = false;
    bool m_closed = false;
    int m_redraws = 0;
    // Shared with the probes so that a probe ending after the sheet still
    // has its gate to release.
    std::shared_ptr<ConcurrencyGate> m_gate = std::make_shared<ConcurrencyGate>(ProbeLimit);
};

} // namespace yj::novels
