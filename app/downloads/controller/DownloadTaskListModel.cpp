/*
 * Serves the shared task objects to views as rows, reading each value from its object when a view
 * asks for it. The objects can change without the model knowing, so new values show once publish()
 * announces all rows. replace() relies on that call too, while reset() swaps the whole list and
 * announces itself.
 */
#include "downloads/controller/DownloadTaskListModel.h"

namespace yj {

int DownloadTaskListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : count();
}

QVariant DownloadTaskListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tasks.size())
        return {};
    const DownloadTask &t = *m_tasks[index.row()];
    switch (role) {
    case IdRole: return t.id;
    case NameRole: return t.name;
    case EpisodeRole: return t.episode;
    case UrlRole: return t.url;
    case LocalPathRole: return t.localPath;
    case CoverUrlRole: return t.coverUrl;
    case ProgressRole: return t.progress;
    case StatusRole: return static_cast<int>(t.status);
    case TotalSizeRole: return t.totalSize;
    case DownloadedSizeRole: return t.downloadedSize;
    case SpeedRole: return t.speed;
    // An unset optional becomes an invalid QVariant, which QML sees as undefined, not as an empty
    // text.
    case ErrorMsgRole: return t.errorMsg ? QVariant(*t.errorMsg) : QVariant();
    case CreateTimeRole: return DownloadTask::formatCreateTime(t.createTime);
    case LocalFilePathRole: return t.localFilePath ? QVariant(*t.localFilePath) : QVariant();
    case IsM3U8Role: return t.isM3U8;
    case StatusTextRole: return downloadStatusText(t.status);
    default: return {};
    }
}

QHash<int, QByteArray> DownloadTaskListModel::roleNames() const
{
    // Delegates reach a role by these names, so a new role needs an entry here as well as a case
    // in data().
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {EpisodeRole, "episode"},
        {UrlRole, "url"},
        {LocalPathRole, "localPath"},
        {CoverUrlRole, "coverUrl"},
        {ProgressRole, "progress"},
        {StatusRole, "status"},
        {TotalSizeRole, "totalSize"},
        {DownloadedSizeRole, "downloadedSize"},
        {SpeedRole, "speed"},
        {ErrorMsgRole, "errorMsg"},
        {CreateTimeRole, "createTime"},
        {LocalFilePathRole, "localFilePath"},
        {IsM3U8Role, "isM3U8"},
        {StatusTextRole, "statusText"},
    };
}

QVariantMap DownloadTaskListModel::get(int row) const
{
    if (row < 0 || row >= m_tasks.size())
        return {};
    return m_tasks[row]->toVariantMap();
}

void DownloadTaskListModel::reset(QList<TaskPtr> tasks)
{
    const int before = count();
    beginResetModel();
    m_tasks = std::move(tasks);
    endResetModel();
    // Emitted after the reset has ended, so handlers see the new rows; a list of equal length
    // emits nothing.
    if (before != count())
        emit countChanged();
}

void DownloadTaskListModel::replace(int row, TaskPtr task)
{
    // A row out of range is ignored, and the row count stays the same.
    if (row >= 0 && row < m_tasks.size())
        m_tasks[row] = std::move(task);
}

void DownloadTaskListModel::publish()
{
    // With no rows the last index would be index(-1), which is invalid.
    if (m_tasks.isEmpty())
        return;
    // Without a role list, dataChanged covers every role; three rows give the range 0 to 2.
    emit dataChanged(index(0), index(count() - 1));
}

} // namespace yj
