#pragma once

#include "downloads/controller/DownloadController.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace yj {

// Rows of one tab of the download manager: plain maps rebuilt from the
// controller's list at every re-publish. The same ids in the same order give
// one dataChanged (views keep scroll and selection); only a change of
// membership resets the rows.
class DownloadRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by DownloadManagerController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    Q_INVOKABLE QVariantMap get(int row) const { return m_rows.value(row); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    // Returns true when the rows were reset (membership changed). With the
    // same keys in the same order, only the rows whose maps differ are
    // reported changed (a map handed in again unchanged costs nothing).
    bool update(const QList<QVariantMap> &rows);

signals:
    void countChanged();

private:
    QList<QVariantMap> m_rows;
};

// The download manager page's state: its two tabs derived from the shared
// DownloadController, edit mode with an ordered selection, and the page's
// actions. The page only binds.
class DownloadManagerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(yj::DownloadRowsModel *downloading READ downloading CONSTANT)
    Q_PROPERTY(yj::DownloadRowsModel *completed READ completed CONSTANT)
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY changed)
    Q_PROPERTY(bool editMode READ editMode WRITE setEditMode NOTIFY changed)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    Q_PROPERTY(QString deleteLabel READ deleteLabel NOTIFY changed)

public:
    explicit DownloadManagerController(QObject *parent = nullptr);

    // The shared controller (registered when none is); by default the one
    // of the registry, tests hand in their own.
    void setController(DownloadController *controller);
    DownloadController *controller() const { return m_controller; }

    DownloadRowsModel *downloading() { return &m_downloading; }
    DownloadRowsModel *completed() { return &m_completed; }
    int tabIndex() const { return m_tab; }
    void setTabIndex(int index);
    bool editMode() const { return m_editMode; }
    void setEditMode(bool on);
    QStringList selectedIds() const { return m_selected; }
    bool allSelected() const;
    QString deleteLabel() const;

    // The page's start: the registered DownloadController (created and
    // registered when none is), then a reload of the task table.
    Q_INVOKABLE void attach();
    // Recomputes both tabs from the controller's list.
    Q_INVOKABLE void refresh();
    // Ids of the current tab, in its order.
    QStringList currentTabIds() const;

    Q_INVOKABLE bool isSelected(const QString &id) const { return m_selected.contains(id); }
    Q_INVOKABLE void toggleSelected(const QString &id);
    Q_INVOKABLE bool isGroupSelected(const QStringList &ids) const;
    Q_INVOKABLE void toggleGroup(const QStringList &ids);
    Q_INVOKABLE void toggleSelectAll();
    Q_INVOKABLE void invertSelection();

    Q_INVOKABLE void pauseTask(const QString &id);
    Q_INVOKABLE void resumeTask(const QString &id);
    Q_INVOKABLE void deleteTask(const QString &id);
    Q_INVOKABLE void deleteSelected() { deleteSelectedAsync(); }
    Q_INVOKABLE void clearTab() { clearTabAsync(); }
    // Opens the offline player with the group's ordered tasks.
    Q_INVOKABLE void playGroup(int row);

    QCoro::Task<void> resumeTaskAsync(QString id);
    QCoro::Task<void> deleteSelectedAsync();
    QCoro::Task<void> clearTabAsync();
    // Deletes ids one after another, each awaited; false at the first failure.
    QCoro::Task<bool> deleteIds(QStringList ids);

    // Text of the page.
    static QString downloadStatusText(const DownloadTask &task);
    static QString errorBadgeText(const DownloadTask &task);
    static QString formatProgressPercent(double progress);
    static QString formatSpeed(double kbPerSecond);
    static QString formatByteSize(qint64 bytes);
    // Bytes under a folder (files only, links not followed).
    static qint64 folderSize(const QString &folder);

signals:
    void changed();
    // The page shows the player (args: tasks, dramaName).
    void playRequested(const QVariantList &tasks, const QString &dramaName);

private:
    using TaskPtr = DownloadController::TaskPtr;
    qint64 groupBytes(const DownloadTask &task);
    QVariantMap rowOf(const DownloadTask &task) const;
    bool isIdle(const DownloadTask &task) const;
    // The row of a downloading task, made again only when what it shows changed.
    QVariantMap cachedRowOf(const DownloadTask &task);
    // A video's completed tasks in play order; the order is kept while the
    // group holds the same tasks.
    QList<TaskPtr> orderedGroup(const QString &name, const QList<TaskPtr> &tasks);

    QPointer<DownloadController> m_controller;
    DownloadRowsModel m_downloading;
    DownloadRowsModel m_completed;
    QList<QList<TaskPtr>> m_groupTasks; // per completed row: the tasks in play order
    struct RowEntry {
        // the values the row was made from
        DownloadStatus status = DownloadStatus::pending;
        double progress = 0;
        double speed = 0;
        std::optional<QString> errorMsg;
        QString name, episode, coverUrl;
        bool idle = false;
        QVariantMap row;
    };
    QHash<QString, RowEntry> m_rows; // downloading rows by task id
    struct OrderEntry {
        QStringList ids;        // the group's ids in the controller's order
        QList<qsizetype> order; // positions in that list, in play order
    };
    QHash<QString, OrderEntry> m_orders; // by video name
    struct SizeEntry {
        QString path;
        qint64 bytes = 0;
    };
    QHash<QString, SizeEntry> m_sizes; // HLS folder sizes by task id
    int m_tab = 0;
    bool m_editMode = false;
    QStringList m_selected;
};

} // namespace yj
