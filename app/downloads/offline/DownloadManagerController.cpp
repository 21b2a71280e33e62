/*
 * Turns the download controller's task list into the rows of two tabs and carries out what the
 * user does with them. Each tasksChanged leads to refresh(), which puts unfinished tasks in one
 * model and groups completed ones by name in the other, reusing cached rows, orders and folder
 * sizes. Selection is a list of task ids shared by the edit actions and cleared when edit mode
 * ends. Deletions run one at a time as coroutines, which check after a wait that this object still
 * exists.
 */
#include "downloads/offline/DownloadManagerController.h"

#include "catalogue/detail/EpisodeOrder.h"
#include "downloads/offline/OfflinePlayerController.h"
#include "downloads/tasks/DownloadLog.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/SnackBarService.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QUrl>

namespace yj {

namespace {
// The one role hands a delegate its whole row as a map, so a new row entry needs no new role.
enum Role { MapRole = Qt::UserRole + 1 };
// Callers compare the dialog's answer with the second label, so a change of wording here must be
// made there too.
QStringList confirmButtons() { return {QStringLiteral("取消"), QStringLiteral("确定")}; }
QStringList confirmStyles() { return {DialogService::PlainButton, DialogService::DangerButton}; }
} // namespace

int DownloadRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DownloadRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != MapRole)
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> DownloadRowsModel::roleNames() const { return {{MapRole, "row"}}; }

// Returns true when the model was reset, false when the rows were updated in place. In place needs
// the same keys in the same positions; an insertion, removal or move resets the model, and
// countChanged then fires even if the count is equal.
bool DownloadRowsModel::update(const QList<QVariantMap> &rows)
{
    bool same = rows.size() == m_rows.size();
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows[i].value(QStringLiteral("key")) == m_rows[i].value(QStringLiteral("key"));
    if (same) {
        // One dataChanged per run of changed rows.
        qsizetype first = -1;
        // Runs one step past the end so that a run reaching the last row is flushed too. With rows
        // 1 and 2 of 4 changed, i = 3 emits a single dataChanged for 1 to 2.
        for (qsizetype i = 0; i <= rows.size(); ++i) {
            // isSharedWith is the cheap test: a row that came unchanged from the cache still
            // shares its data with the model's copy, so the maps need no comparison by value.
            const bool changed = i < rows.size() && !rows[i].isSharedWith(m_rows[i]) && rows[i] != m_rows[i];
            if (changed) {
                m_rows[i] = rows[i];
                if (first < 0)
                    first = i;
            } else if (first >= 0) {
                emit dataChanged(index(int(first)), index(int(i) - 1), {MapRole});
                first = -1;
            }
        }
        return false;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
    emit countChanged();
    return true;
}

DownloadManagerController::DownloadManagerController(QObject *parent) : QObject(parent) {}

// The old controller is disconnected first, or its signals would go on refreshing this object.
// Null is allowed: the refresh then empties both lists.
void DownloadManagerController::setController(DownloadController *controller)
{
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &DownloadController::tasksChanged, this, &DownloadManagerController::refresh);
    refresh();
}

void DownloadManagerController::attach()
{
    setController(ControllerRegistry::instance().findOrCreate<DownloadController>());
    if (m_controller)
        m_controller->reload();
}

// A failure text is cut to 30 characters without a mark, unlike in errorBadgeText().
QString DownloadManagerController::downloadStatusText(const DownloadTask &task)
{
    switch (task.status) {
    case DownloadStatus::pending: return QStringLiteral("等待中");
    case DownloadStatus::downloading: return QStringLiteral("下载中");
    case DownloadStatus::paused: return QStringLiteral("已暂停");
    case DownloadStatus::completed: return QStringLiteral("已完成");
    case DownloadStatus::failed:
        if (!task.errorMsg || task.errorMsg->isEmpty())
            return QStringLiteral("下载失败");
        return QStringLiteral("失败: ") + task.errorMsg->left(30);
    }
    return {};
}

// Computed for every unfinished row whatever its status, so a task without an error also carries
// the default text; the view has to go by the status.
QString DownloadManagerController::errorBadgeText(const DownloadTask &task)
{
    if (!task.errorMsg || task.errorMsg->isEmpty())
        return QStringLiteral("下载失败");
    return task.errorMsg->size() > 30 ? task.errorMsg->left(30) + QStringLiteral("...") : *task.errorMsg;
}

// Takes a fraction: 0.256 gives "25.6%".
QString DownloadManagerController::formatProgressPercent(double progress)
{
    return QString::number(progress * 100, 'f', 1) + '%';
}

// The speed is in KB/s: 0.5 gives "512 B/s", 1536 gives "1.5 MB/s".
QString DownloadManagerController::formatSpeed(double speed)
{
    // Written as a negation so that NaN also lands here, as it would fail a plain "speed <= 0".
    if (!(speed > 0))
        return QStringLiteral("0 B/s");
    if (speed < 1)
        return QString::number(speed * 1024, 'f', 0) + QStringLiteral(" B/s");
    if (speed >= 1024)
        return QString::number(speed / 1024, 'f', 1) + QStringLiteral(" MB/s");
    return QString::number(speed, 'f', 1) + QStringLiteral(" KB/s");
}

// Units step by 1024, so 1536 gives "1.5 KB". Zero counts as an unknown size, which is also what a
// group with an empty or absent folder shows.
QString DownloadManagerController::formatByteSize(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("未知");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(bytes / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
}

// Counts hidden files and subfolders but no symbolic links. A folder that does not exist gives 0.
// The walk blocks the calling thread, hence the cache in groupBytes().
qint64 DownloadManagerController::folderSize(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

qint64 DownloadManagerController::groupBytes(const DownloadTask &task)
{
    if (task.isM3U8 != 1)
        return task.totalSize;
    // An HLS task counts segments; its bytes are those of its folder, read
    // once per task and kept until the task's folder changes.
    const QString path = task.localFilePath.value_or(QString());
    auto it = m_sizes.find(task.id);
    if (it == m_sizes.end() || it->path != path) {
        // The path may name the playlist or the folder itself: "/d/x/index.m3u8" is measured as
        // "/d/x", and "/d/x" as it stands. An empty path gives 0 without a walk.
        QString folder = path.endsWith(QLatin1String(".m3u8")) ? QFileInfo(path).absolutePath() : path;
        it = m_sizes.insert(task.id, {path, path.isEmpty() ? 0 : folderSize(folder)});
    }
    return it->bytes;
}

QVariantMap DownloadManagerController::rowOf(const DownloadTask &t) const
{
    return QVariantMap{{QStringLiteral("key"), t.id},
                       {QStringLiteral("id"), t.id},
                       {QStringLiteral("title"), t.name + ' ' + t.episode},
                       {QStringLiteral("coverUrl"), t.coverUrl},
                       {QStringLiteral("status"), int(t.status)},
                       {QStringLiteral("statusText"), downloadStatusText(t)},
                       {QStringLiteral("progress"), t.progress},
                       {QStringLiteral("progressText"), formatProgressPercent(t.progress)},
                       {QStringLiteral("speedText"), formatSpeed(t.speed)},
                       {QStringLiteral("errorBadge"), errorBadgeText(t)},
                       {QStringLiteral("idle"), isIdle(t)}};
}

bool DownloadManagerController::isIdle(const DownloadTask &t) const
{
    // A pending row that no run of this process holds (its process ended
    // before the run started): only a resume moves it on.
    return t.status == DownloadStatus::pending && m_controller && !m_controller->engine()->isActive(t.id);
}

// The comparison must cover every task field that rowOf() reads; one left out would keep showing
// its old value. Idle is compared as well because it depends on the engine and can change while
// the task stays the same. Returning the stored map keeps its data shared, which
// DownloadRowsModel::update() uses to skip the row.
QVariantMap DownloadManagerController::cachedRowOf(const DownloadTask &t)
{
    auto it = m_rows.find(t.id);
    if (it != m_rows.end() && it->status == t.status && it->progress == t.progress && it->speed == t.speed
        && it->errorMsg == t.errorMsg && it->name == t.name && it->episode == t.episode && it->coverUrl == t.coverUrl
        && it->idle == isIdle(t))
        return it->row;
    const QVariantMap row = rowOf(t);
    m_rows.insert(t.id, {t.status, t.progress, t.speed, t.errorMsg, t.name, t.episode, t.coverUrl, isIdle(t), row});
    return row;
}

QList<DownloadManagerController::TaskPtr> DownloadManagerController::orderedGroup(const QString &name,
                                                                                const QList<TaskPtr> &tasks)
{
    QStringList ids;
    ids.reserve(tasks.size());
    for (const TaskPtr &t : tasks)
        ids << t->id; // made of the video and episode names the order comes from
    // A name seen for the first time gets an empty entry here, whose ids differ from those of any
    // group with a task, so it is sorted at once.
    OrderEntry &entry = m_orders[name];
    if (entry.ids != ids) {
        QList<qsizetype> positions;
        positions.reserve(tasks.size());
        for (qsizetype i = 0; i < tasks.size(); ++i)
            positions << i;
        // Sorts positions, not tasks, so the cached order holds no task pointers. An order of 2,
        // 0, 1 puts tasks.at(2) first; it fits only a list with the same ids in the same sequence,
        // which the test above ensures.
        entry.order = yj::sortEpisodes(positions, [&tasks](qsizetype i) { return tasks.at(i)->episode; });
        entry.ids = ids;
    }
    QList<TaskPtr> ordered;
    ordered.reserve(tasks.size());
    for (qsizetype i : std::as_const(entry.order))
        ordered << tasks.at(i);
    return ordered;
}

void DownloadManagerController::refresh()
{
    // Every 500 ms tick comes here: rows and orders are made again only
    // where a task changed, so a tick costs little beside the views' updates.
    QList<QVariantMap> downloading;
    QMap<QString, QList<TaskPtr>> groups; // ordered by name (code order)
    QSet<QString> present;
    if (m_controller) {
        for (const TaskPtr &ptr : m_controller->tasks()) {
            if (ptr->status == DownloadStatus::completed) {
                groups[ptr->name].append(ptr);
            } else {
                downloading.append(cachedRowOf(*ptr));
                present.insert(ptr->id);
            }
        }
    }
    // Drops the cached rows of tasks that were completed or removed, so the cache does not outgrow
    // the list. Orders of vanished groups go the same way below.
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = present.contains(it.key()) ? std::next(it) : m_rows.erase(it);
    for (auto it = m_orders.begin(); it != m_orders.end();)
        it = groups.contains(it.key()) ? std::next(it) : m_orders.erase(it);

    QList<QVariantMap> completed;
    // Rebuilt in step with the completed rows: entry n holds the tasks of row n, which playGroup()
    // relies on.
    m_groupTasks.clear();
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QList<TaskPtr> ordered = orderedGroup(it.key(), it.value());
        QStringList ids;
        qint64 bytes = 0;
        for (const TaskPtr &t : ordered) {
            ids << t->id;
            bytes += groupBytes(*t);
        }
        m_groupTasks.append(ordered);
        completed.append(QVariantMap{{QStringLiteral("key"), it.key()},
                                     {QStringLiteral("name"), it.key()},
                                     {QStringLiteral("coverUrl"), ordered.first()->coverUrl},
                                     {QStringLiteral("countText"), QStringLiteral("已下载 %1集").arg(ordered.size())},
                                     {QStringLiteral("sizeText"), QStringLiteral("共 ") + formatByteSize(bytes)},
                                     {QStringLiteral("ids"), ids}});
    }
    // Both models are updated before changed() is emitted, so its listeners read the new rows. It
    // fires on every refresh, even when no row differs.
    m_downloading.update(downloading);
    m_completed.update(completed);
    emit changed();
}

// A row of tab 0 stands for one task, a row of the other tab for a whole group, whose ids are
// joined in episode order: groups of 3 and 2 episodes give 5 ids.
QStringList DownloadManagerController::currentTabIds() const
{
    QStringList ids;
    if (m_tab == 0) {
        for (const auto &row : m_downloading.rows())
            ids << row.value(QStringLiteral("id")).toString();
    } else {
        for (const auto &row : m_completed.rows())
            ids << row.value(QStringLiteral("ids")).toStringList();
    }
    return ids;
}

void DownloadManagerController::setTabIndex(int index)
{
    if (index == m_tab)
        return;
    m_tab = index;
    // The selected ids belong to the tab being left, so edit mode ends and takes them with it.
    // m_tab is set before this because setEditMode() emits changed() and listeners should see the
    // new tab.
    if (m_editMode)
        setEditMode(false);
    emit changed();
}

void DownloadManagerController::setEditMode(bool on)
{
    m_editMode = on;
    if (!on)
        m_selected.clear();
    emit changed();
}

bool DownloadManagerController::allSelected() const { return isGroupSelected(currentTabIds()); }

QString DownloadManagerController::deleteLabel() const
{
    return m_selected.isEmpty() ? QStringLiteral("删除") : QStringLiteral("删除(%1)").arg(m_selected.size());
}

void DownloadManagerController::toggleSelected(const QString &id)
{
    if (!m_selected.removeOne(id))
        m_selected.append(id);
    emit changed();
}

// An empty list counts as not selected; otherwise "select all" would appear ticked on an empty
// tab.
bool DownloadManagerController::isGroupSelected(const QStringList &ids) const
{
    for (const QString &id : ids)
        if (!m_selected.contains(id))
            return false;
    return !ids.isEmpty();
}

// A partly selected group is completed first: with only a of a and b selected, one call adds b and
// the next removes both. The check before appending keeps ids unique, which the count in
// deleteLabel() and the single removeOne() in toggleSelected() depend on.
void DownloadManagerController::toggleGroup(const QStringList &ids)
{
    if (isGroupSelected(ids)) {
        for (const QString &id : ids)
            m_selected.removeAll(id);
    } else {
        for (const QString &id : ids)
            if (!m_selected.contains(id))
                m_selected.append(id);
    }
    emit changed();
}

void DownloadManagerController::toggleSelectAll() { toggleGroup(currentTabIds()); }

// Each id of the current tab changes sides: removeOne() reports whether it was selected, and if
// not it is added.
void DownloadManagerController::invertSelection()
{
    for (const QString &id : currentTabIds())
        if (!m_selected.removeOne(id))
            m_selected.append(id);
    emit changed();
}

void DownloadManagerController::pauseTask(const QString &id)
{
    downloadLog(QStringLiteral("暂停任务: ") + id);
    if (m_controller)
        m_controller->pause(id);
}

void DownloadManagerController::resumeTask(const QString &id) { resumeTaskAsync(id); }

// What happens depends on the status: a failed task only brings up a hint to add it again, a
// paused one goes through the controller's resume(), and one in another state, such as an idle
// pending row, is handed to the engine directly. An unknown id just leads to a reload.
QCoro::Task<void> DownloadManagerController::resumeTaskAsync(QString id)
{
    downloadLog(QString::fromUtf8("恢复任务: ") + id);
    QPointer<DownloadController> controller = m_controller;
    if (!controller)
        co_return;
    DownloadController::TaskPtr task;
    for (const auto &t : controller->tasks())
        if (t->id == id)
            task = t;
    if (task && task->status == DownloadStatus::failed) {
        downloadLog(QString::fromUtf8("失败任务重试，请重新从剧集页面添加"));
        SnackBarService::instance().showTitled(QString::fromUtf8("提示"), QString::fromUtf8("请重新从剧集页面添加下载任务"));
    } else if (task && task->status == DownloadStatus::paused) {
        controller->resume(id);
        co_return;
    } else if (task) {
        controller->engine()->startDownload(task, controller);
    }
    if (controller)
        controller->reload();
}

void DownloadManagerController::deleteTask(const QString &id) { deleteIds({id}); }

// Takes the ids by value, since the caller's list, such as m_selected, may change while a deletion
// is awaited. Returns true once each id was deleted, also for an empty list; false ends the batch,
// and ids deleted before that stay deleted.
QCoro::Task<bool> DownloadManagerController::deleteIds(QStringList ids)
{
    QPointer<DownloadManagerController> self(this);
    for (const QString &id : ids) {
        downloadLog(QString::fromUtf8("删除任务: ") + id);
        // Fetched anew for each id because m_controller may be replaced during a wait; the
        // QPointer turns null if the controller is destroyed meanwhile.
        QPointer<DownloadController> c = m_controller;
        if (!c)
            co_return false;
        const bool ok = co_await c->deleteDownloadTask(id);
        if (c)
            co_await c->loadDownloadTasks();
        // Must come after both waits and before the next pass, which reads a member of this
        // object.
        if (!self)
            co_return false;
        if (!ok) {
            // The batch ends here: later ids and the selection stay.
            downloadLog(QString::fromUtf8("删除任务失败，已停止: ") + id);
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<void> DownloadManagerController::deleteSelectedAsync()
{
    if (m_selected.isEmpty())
        co_return;
    QPointer<DownloadManagerController> self(this);
    const QString message = QStringLiteral("确定要删除选中的 %1 个任务吗？").arg(m_selected.size());
    const QString answer = co_await DialogService::instance().ask(QString::fromUtf8("确认删除"), message,
        confirmButtons(), true, confirmStyles());
    if (!self || answer != QString::fromUtf8("确定"))
        co_return;
    const bool ok = co_await deleteIds(m_selected);
    if (!self || !ok)
        co_return; // the selection stays as it was
    // Leaving edit mode also clears the selection, whose ids no longer name existing tasks.
    setEditMode(false);
}

QCoro::Task<void> DownloadManagerController::clearTabAsync()
{
    // The ids are taken before the question, so a task added while the dialog is open is kept. One
    // that moves to the other tab meanwhile is still deleted.
    const QStringList ids = currentTabIds();
    if (ids.isEmpty())
        co_return;
    QPointer<DownloadManagerController> self(this);
    const QString tabName = m_tab != 0 ? QString::fromUtf8("已完成") : QString::fromUtf8("正在下载");
    const QString message = QString::fromUtf8("确定要清空所有「%1」的任务吗？").arg(tabName);
    const QString answer = co_await DialogService::instance().ask(QString::fromUtf8("确认清空"), message,
        confirmButtons(), true, confirmStyles());
    if (!self || answer != QString::fromUtf8("确定"))
        co_return;
    co_await deleteIds(ids);
}

// The row indexes m_groupTasks and m_completed alike. The signal and the page receive the same
// maps, made now from the tasks in episode order.
void DownloadManagerController::playGroup(int row)
{
    if (row < 0 || row >= m_groupTasks.size())
        return;
    QVariantList tasks;
    for (const TaskPtr &t : m_groupTasks.at(row))
        tasks << t->toVariantMap();
    const QString name = m_completed.get(row).value(QStringLiteral("name")).toString();
    emit playRequested(tasks, name);
    Navigator::instance().pushPage(QUrl(QStringLiteral("qrc:/Yunjian/Downloads/OfflinePlayerPage.qml")),
                                   {{QStringLiteral("tasks"), tasks}, {QStringLiteral("dramaName"), name}});
}

} // namespace yj
