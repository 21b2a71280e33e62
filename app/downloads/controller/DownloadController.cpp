#include "downloads/controller/DownloadController.h"

#include "downloads/tasks/DownloadDatabase.h"
#include "downloads/tasks/DownloadLog.h"

#include <QPointer>

namespace yj {

DownloadController::DownloadController(QObject *parent) : Controller(parent)
{
    m_refreshTimer.setInterval(RefreshIntervalMs);
    m_refreshTimer.setSingleShot(false);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DownloadController::onRefreshTick);
}

QCoro::Task<void> DownloadController::start()
{
    downloadLog(QStringLiteral("DownloadController 初始化"));
    loadDownloadTasks(); // runs on by itself; nothing waits for it
    m_refreshTimer.start();
    co_return;
}

void DownloadController::close() { m_refreshTimer.stop(); }

QCoro::Task<void> DownloadController::loadDownloadTasks()
{
    QPointer<DownloadController> self(this);
    downloadLog(QStringLiteral("加载任务列表"));
    const auto loaded = co_await DownloadDatabase::instance().queryAllTasks();
    if (!self || !loaded)
        co_return;

    QList<TaskPtr> tasks;
    tasks.reserve(loaded->size());
    int active = 0;
    for (const DownloadTask &t : *loaded) {
        if (t.status == DownloadStatus::downloading || t.status == DownloadStatus::pending)
            ++active;
        tasks.append(std::make_shared<DownloadTask>(t));
    }
    self->m_tasks = std::move(tasks);
    const bool activeChanged = self->m_activeCount != active;
    self->m_activeCount = active;
    downloadLog(QStringLiteral("加载完成, 任务数量: %1, 下载中: %2").arg(self->m_tasks.size()).arg(active));
    if (activeChanged)
        emit self->activeCountChanged();
    self->republish();
}

void DownloadController::reload() { loadDownloadTasks(); }

bool DownloadController::replaceTaskInList(const TaskPtr &task)
{
    if (!task)
        return false;
    for (TaskPtr &entry : m_tasks) {
        if (entry->id == task->id) {
            entry = task;
            republish();
            return true;
        }
    }
    return false;
}

void DownloadController::onRefreshTick()
{
    if (!m_tasks.isEmpty())
        republish();
}

void DownloadController::republish()
{
    emit tasksChanged();
    publish();
}

QVariantList DownloadController::tasksForQml() const
{
    QVariantList list;
    list.reserve(m_tasks.size());
    for (const TaskPtr &t : m_tasks)
        list.append(t->toVariantMap());
    return list;
}

} // namespace yj
