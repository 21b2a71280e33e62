#pragma once

#include "downloads/tasks/DownloadTask.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace yj {

// The controller's task list for the pages: one row per shared task object,
// newest first. Re-publishing is one dataChanged over every row, so views
// keep their scroll position and selection; only a reload resets the rows
// and only a change of membership inserts or removes them.
class DownloadTaskListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by DownloadController")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using TaskPtr = std::shared_ptr<DownloadTask>;
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        EpisodeRole,
        UrlRole,
        LocalPathRole,
        CoverUrlRole,
        ProgressRole,
        StatusRole,
        TotalSizeRole,
        DownloadedSizeRole,
        SpeedRole,
        ErrorMsgRole,
        CreateTimeRole,
        LocalFilePathRole,
        IsM3U8Role,
        StatusTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_tasks.size()); }
    const QList<TaskPtr> &tasks() const { return m_tasks; }
    // The row's map form plus "statusText" (empty for a row out of range).
    Q_INVOKABLE QVariantMap get(int row) const;

    // A reload: every row anew.
    void reset(QList<TaskPtr> tasks);
    // Puts the object at that row (no signal of its own: a publish follows).
    void replace(int row, TaskPtr task);
    // One dataChanged over every row.
    void publish();

signals:
    void countChanged();

private:
    QList<TaskPtr> m_tasks;
};

} // namespace yj
