/*
 * Turns an episode into a stored, running download and keeps the list of tasks for the pages in
 * step with the store. An add uses a media address as it is or resolves one through the parse
 * interfaces, saves the row, reloads the list and then starts the engine. A resolved download also
 * gets a timer that reads its row; when the row says failed, the task is deleted and the add runs
 * again from the next start index. Coroutines that use the controller after a wait hold a QPointer
 * to it, because it can be destroyed meanwhile.
 */
#include "downloads/controller/DownloadController.h"

#include "downloads/engine/DownloadPaths.h"
#include "downloads/tasks/DownloadLog.h"
#include "frame/core/FrameSettings.h"
#include "frame/net/HttpHelpers.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/overlays/ToastService.h"
#include "platform/time/Clock.h"
#include "playback/controllers/ParseController.h"
#include "playback/resolve/ParseEntry.h"
#include "playback/resolve/PlayUrlRules.h"
#include "playback/state/PlayerGlobals.h"

#include <QDir>

namespace yj {

// What a watched download needs for its failover step.
struct DownloadController::Failover {
    TaskPtr task;
    QString episodeAddress;
    QString videoName;
    QString episodeName;
    QString coverAddress;
    // Zero-based index of the parse candidate that the resolution began with.
    int retry = 0;
    // Guarded, since the timer belongs to the controller and is deleted while ticks may still hold
    // this context.
    QPointer<QTimer> timer;
    // True while a tick waits for the store; further ticks return at once.
    bool busy = false;
};

DownloadController::DownloadController(QObject *parent) : Controller(parent), m_store(std::make_shared<TaskStore>())
{
    // Only configured here; start() sets it running.
    m_refreshTimer.setInterval(RefreshIntervalMs);
    m_refreshTimer.setSingleShot(false);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DownloadController::onRefreshTick);
}

DownloadController::~DownloadController() = default;

DownloadEngine *DownloadController::engine()
{
    // Built on first use from the options and store held at that moment. A later setStore()
    // changes the member but does not rebuild the engine.
    if (!m_engine)
        m_engine = new DownloadEngine(m_options.engine, m_store, this);
    return m_engine;
}

QCoro::Task<void> DownloadController::start()
{
    downloadLog(QStringLiteral("DownloadController 初始化"));
    engine();
    loadDownloadTasks(); // runs on by itself; nothing waits for it
    m_refreshTimer.start();
    co_return;
}

void DownloadController::close()
{
    m_refreshTimer.stop();
    // Stopping a watcher also ends a tick that is waiting for the store: it tests isActive() after
    // the wait and returns.
    for (const auto &w : std::as_const(m_watchers))
        if (w)
            w->stop();
}

int DownloadController::watcherCount() const
{
    int n = 0;
    // A finished watcher is a null pointer or, until its deferred deletion runs, a stopped timer.
    // Neither counts.
    for (const auto &w : m_watchers)
        if (w && w->isActive())
            ++n;
    return n;
}

// ---- the list --------------------------------------------------------------

QCoro::Task<void> DownloadController::loadDownloadTasks()
{
    QPointer<DownloadController> self(this);
    downloadLog(QStringLiteral("加载任务列表"));
    const auto loaded = co_await m_store->queryAllTasks();
    // An empty optional is a failed read and leaves the list alone; a successful read of zero rows
    // goes on and clears it.
    if (!self || !loaded)
        co_return;

    QList<TaskPtr> tasks;
    QList<TaskPtr> stopped;
    tasks.reserve(loaded->size());
    int active = 0;
    for (const DownloadTask &t : *loaded) {
        // Each load makes new objects, so a pointer taken from the list earlier is no longer the
        // listed one. replaceTaskInList() can put a particular object back.
        auto task = std::make_shared<DownloadTask>(t);
        if (task->status == DownloadStatus::downloading && !engine()->isActive(task->id)) {
            // Left downloading by a process that ended mid-transfer: nothing
            // runs it, so it is paused and waits for its resume button.
            task->status = DownloadStatus::paused;
            task->speed = 0;
            stopped.append(task);
        }
        // Counted after the correction above: an orphaned downloading row, a pending one and a
        // completed one give 1.
        if (task->status == DownloadStatus::downloading || task->status == DownloadStatus::pending)
            ++active;
        tasks.append(std::move(task));
    }
    for (const TaskPtr &task : std::as_const(stopped)) {
        // Asked again because the writes in this loop wait, and a download may start in between;
        // its row must not be overwritten as paused.
        if (engine()->isActive(task->id))
            continue;
        downloadLog(QStringLiteral("任务未在下载，标记为暂停: ") + task->id);
        co_await m_store->updateTask(*task);
        if (!self)
            co_return;
    }
    self->m_model.reset(std::move(tasks));
    // Compared before the assignment, so activeCountChanged is emitted only for a real change, and
    // after the new rows are in place.
    const bool activeChanged = self->m_activeCount != active;
    self->m_activeCount = active;
    downloadLog(QStringLiteral("加载完成, 任务数量: %1, 下载中: %2").arg(self->count()).arg(active));
    if (activeChanged)
        emit self->activeCountChanged();
    emit self->tasksChanged();
    self->publish();
}

// The returned task is dropped; a QCoro coroutine starts at once and runs on without being
// awaited.
void DownloadController::reload() { loadDownloadTasks(); }

bool DownloadController::replaceTaskInList(const TaskPtr &task)
{
    if (!task)
        return false;
    const auto &list = m_model.tasks();
    for (int row = 0; row < list.size(); ++row) {
        if (list[row]->id == task->id) {
            m_model.replace(row, task);
            republish();
            return true;
        }
    }
    return false;
}

void DownloadController::onRefreshTick()
{
    // Running downloads change the task objects without a signal, so this tick is what makes new
    // progress visible. An empty list has nothing to announce.
    if (count() > 0)
        republish();
}

void DownloadController::republish()
{
    m_model.publish();
    emit tasksChanged();
    publish();
}

// ---- adding ----------------------------------------------------------------

bool DownloadController::isDirectDownloadAddress(const QString &address)
{
    const QString lower = address.toLower();
    // Searches the whole address instead of its end, so "v.MP4?t=1" counts as direct.
    return lower.contains(QLatin1String(".m3u8")) || lower.contains(QLatin1String(".mp4"));
}

QCoro::Task<void> DownloadController::addDownloadTask(QString videoName, QString episodeName, QString episodeAddress,
                                                      QString coverAddress, int retry)
{
    QPointer<DownloadController> self(this);
    downloadLog(QStringLiteral("添加下载任务(重试第%1次): name=%2, episode=%3").arg(retry + 1).arg(videoName, episodeName));
    downloadLog(QStringLiteral("原始URL: ") + episodeAddress);

    const bool direct = isDirectDownloadAddress(episodeAddress);
    QString downloadAddress;
    if (direct) {
        downloadLog(QStringLiteral("检测到直接可下载格式，跳过解析: ") + episodeAddress);
        downloadAddress = episodeAddress;
    } else {
        // Without a registered ParseController the add ends here: no task, no toast and no
        // addRecorded.
        if (!ControllerRegistry::instance().find<ParseController>())
            co_return;
        const QString line = PlayerGlobals::instance().currentLineCode();
        // The index is zero-based and the text one-based: retry 1 announces interface 2. A first
        // attempt shows nothing.
        if (retry > 0)
            showTextToast(QStringLiteral("第%1个解析接口尝试中...").arg(retry + 1));
        const std::optional<QString> resolved = co_await resolveViaParseInterfaces(episodeAddress, line, retry);
        if (!self)
            co_return;
        if (!resolved || resolved->isEmpty()) {
            downloadLog(QStringLiteral("解析失败，已尝试所有接口"));
            showTextToast(QStringLiteral("下载失败，所有解析接口均无法获取下载地址"));
            co_return;
        }
        downloadAddress = *resolved;
    }
    downloadLog(QStringLiteral("最终下载URL: ") + downloadAddress);

    // Made from the two names and not from the address, so a retry with another address has the
    // same id as the task it replaces.
    const QString id = downloadTaskId(videoName, episodeName);
    for (const TaskPtr &existing : tasks()) {
        if (existing->id != id)
            continue;
        // Any status but failed blocks the add, so paused and completed tasks count as existing
        // too.
        if (existing->status != DownloadStatus::failed) {
            downloadLog(QStringLiteral("任务已存在且正在下载: ") + id);
            showTextToast(QStringLiteral("任务已存在"));
            co_return;
        }
        downloadLog(QStringLiteral("删除旧失败任务: ") + id);
        co_await engine()->deleteDownloadTask(id);
        if (!self)
            co_return;
        co_await loadDownloadTasks();
        if (!self)
            co_return;
        // The reload has replaced the list this loop runs over, so the loop must not take another
        // step.
        break;
    }

    const QString dir = download_paths::downloadsDir();
    if (!QDir(dir).exists())
        QDir().mkpath(dir);
    auto task = std::make_shared<DownloadTask>(id, videoName, episodeName, downloadAddress, dir, coverAddress);
    const bool stored = co_await m_store->insertTask(*task);
    if (!self)
        co_return;
    // Emitted for both outcomes, before the refusal below returns.
    emit addRecorded(id, stored);
    if (!stored) {
        // A download without its row would be listed nowhere and could be
        // neither paused nor deleted: it does not start.
        downloadLog(QStringLiteral("任务保存失败，未开始下载: ") + id);
        showTextToast(QStringLiteral("无法添加下载任务：任务保存失败"));
        co_return;
    }
    // Lists the new task before it starts, so that replaceTaskInList() can find its id during the
    // run.
    co_await loadDownloadTasks();
    if (!self)
        co_return;

    // A direct address has no other interface to switch to, so it gets no failover watcher.
    if (direct)
        co_await engine()->startDownload(task, this);
    else
        co_await startDownloadWithFailover(task, episodeAddress, videoName, episodeName, coverAddress, retry);
    if (!self)
        co_return;
    co_await loadDownloadTasks();
}

QCoro::Task<std::optional<QString>> DownloadController::resolveViaParseInterfaces(QString episodeAddress,
                                                                                  QString lineName, int start)
{
    QPointer<DownloadController> self(this);
    downloadLog(QStringLiteral("下载解析开始: ") + episodeAddress);
    downloadLog(QStringLiteral("从第 %1 个接口开始尝试").arg(start + 1));
    const std::optional<QList<ParseEntry>> entries = co_await readParseEntries(lineName);
    if (!self)
        co_return std::nullopt;
    if (!entries) {
        downloadLog(QStringLiteral("解析异常: 无法读取解析接口"));
        co_return std::nullopt;
    }
    if (entries->isEmpty()) {
        downloadLog(QStringLiteral("没有找到解析接口"));
        co_return std::nullopt;
    }
    const int count = static_cast<int>(entries->size());
    downloadLog(QStringLiteral("共有 %1 个解析接口").arg(count));
    const QString signing = FrameSettings::instance().parseSigningValue();

    // Start 2 of 5 tries indexes 2, 3 and 4. A negative start begins at 0, and a start at or past
    // the count tries nothing and gives nullopt.
    for (int i = std::max(0, start); i < count; ++i) {
        const QString candidate = entries->at(i).parse;
        downloadLog(QStringLiteral("尝试第 %1/%2 个解析接口: %3").arg(i + 1).arg(count).arg(candidate));
        if (candidate.isNull()) {
            // A row without this address ends the whole resolution.
            downloadLog(QStringLiteral("解析异常: 第 %1 个解析接口地址为空").arg(i + 1));
            co_return std::nullopt;
        }
        // Passed over without a request; countParseInterfaces() leaves these out as well.
        if (candidate.contains(QLatin1String("web="))) {
            downloadLog(QStringLiteral("跳过 web= 类型的接口"));
            continue;
        }
        const QString requestUrl = parseRequestUrl(candidate, episodeAddress, signing);
        // Candidates are asked one after another, each with its own timeout, so several silent
        // ones add up their waits.
        const std::optional<ReplyData> reply = co_await httpGetText(requestUrl, m_options.parseTimeoutSeconds);
        if (!self)
            co_return std::nullopt;
        if (!reply) {
            downloadLog(QStringLiteral("第 %1 个接口请求返回空").arg(i + 1));
            continue;
        }
        downloadLog(QStringLiteral("解析接口返回: ") + parseAnswerText(*reply));
        if (!reply->isJson || !reply->json.is_object()) {
            downloadLog(QStringLiteral("解析数据失败: 返回的不是JSON对象"));
            continue;
        }
        const auto it = reply->json.find("url");
        // A number or object under "url" is refused here. A missing or null "url" passes, becomes
        // an empty string below and fails the address test.
        if (it != reply->json.end() && !it->is_string() && !it->is_null()) {
            downloadLog(QStringLiteral("解析数据失败: url字段不是文本"));
            continue;
        }
        // Tests is_string() first because get<std::string>() throws on any other JSON type.
        const QString url = it != reply->json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                       : QString();
        // Only an absolute http or https address can be downloaded.
        if (!isPlayableNetworkAddress(url)) {
            downloadLog(QStringLiteral("第 %1 个接口未找到有效url字段").arg(i + 1));
            continue;
        }
        downloadLog(QStringLiteral("第 %1 个接口解析成功: %2").arg(i + 1).arg(url));
        co_return url;
    }
    downloadLog(QStringLiteral("所有解析接口均失败"));
    co_return std::nullopt;
}

QCoro::Task<int> DownloadController::countParseInterfaces(QString lineName)
{
    const std::optional<QList<ParseEntry>> entries = co_await readParseEntries(lineName);
    // The failover step reads 0 as nothing left to try, since retry + 1 is at least 1, so a failed
    // read ends the retries.
    if (!entries) {
        downloadLog(QStringLiteral("获取解析接口数量失败: 无法读取解析接口"));
        co_return 0;
    }
    int n = 0;
    for (const ParseEntry &e : *entries) {
        // One null address makes the whole count 0, just as it ends a resolution that reaches it.
        if (e.parse.isNull()) {
            downloadLog(QStringLiteral("获取解析接口数量失败: 解析接口地址为空"));
            co_return 0;
        }
        if (!e.parse.contains(QLatin1String("web=")))
            ++n;
    }
    downloadLog(QStringLiteral("有效解析接口数量: %1").arg(n));
    co_return n;
}

// ---- failover --------------------------------------------------------------

QCoro::Task<void> DownloadController::startDownloadWithFailover(TaskPtr task, QString episodeAddress, QString videoName,
                                                                QString episodeName, QString coverAddress, int retry)
{
    QPointer<DownloadController> self(this);
    // Waits for the first run to end, so the watcher below begins with a run that has finished,
    // failed or been paused.
    co_await engine()->startDownload(task, this);
    if (!self)
        co_return;
    // Shared by the timer's connection and by each running tick, so it outlives the timer. It
    // holds the timer weakly and forms no ownership cycle.
    auto context = std::make_shared<Failover>();
    context->task = task;
    context->episodeAddress = episodeAddress;
    context->videoName = videoName;
    context->episodeName = episodeName;
    context->coverAddress = coverAddress;
    context->retry = retry;
    QTimer *timer = Clock::makeTimer(m_options.watchIntervalMs, this);
    context->timer = timer;
    m_watchers.append(timer);
    connect(timer, &QTimer::timeout, this, [this, context] { watchDownloadForFailover(context); });
    timer->start();
}

QCoro::Task<void> DownloadController::watchDownloadForFailover(std::shared_ptr<Failover> context)
{
    // Without this, a slow store read would let two ticks both find the failure and start two
    // retries.
    if (context->busy)
        co_return;
    context->busy = true;
    QPointer<DownloadController> self(this);
    auto stopTimer = [context] {
        if (context->timer) {
            context->timer->stop();
            // Deletion is deferred because this can run inside the timer's own timeout signal.
            context->timer->deleteLater();
        }
    };
    const std::optional<DownloadTask> row = co_await m_store->findTaskById(context->task->id);
    // Valid even if the controller is gone, because this coroutine holds the context itself.
    context->busy = false;
    if (!self || !context->timer || !context->timer->isActive())
        co_return;
    const QString who = QStringLiteral("《%1 %2》").arg(context->videoName, context->episodeName);
    // The row was deleted during the watch, so there is nothing left to retry.
    if (!row) {
        stopTimer();
        co_return;
    }
    if (row->status == DownloadStatus::completed) {
        downloadLog(QStringLiteral("下载成功，停止重试检查"));
        SnackBarService::instance().showTitled(QStringLiteral("下载成功"), who + QStringLiteral("下载完成"),
                                               SuccessSnackMs, QLatin1String(SnackGreen), QLatin1String(SnackText));
        stopTimer();
        co_return;
    }
    // Pending, downloading and paused leave the timer ticking, so a resumed run that fails later
    // still gets its failover.
    if (row->status != DownloadStatus::failed)
        co_return;

    downloadLog(QStringLiteral("下载失败，准备换解析接口重试"));
    // Stopped before the waits below, so no later tick starts a second retry. The next attempt
    // makes its own watcher.
    stopTimer();
    if (!ControllerRegistry::instance().find<ParseController>())
        co_return;
    const QString line = PlayerGlobals::instance().currentLineCode();
    const int count = co_await countParseInterfaces(line);
    if (!self)
        co_return;
    // With a count of 3, retry 0 and 1 go on and retry 2 ends here.
    if (context->retry + 1 >= count) {
        downloadLog(QStringLiteral("所有解析接口都已尝试，下载失败"));
        SnackBarService::instance().showTitled(QStringLiteral("下载失败"), who + QStringLiteral("下载失败，已尝试所有解析接口"),
                                               FailureSnackMs, QLatin1String(SnackRed), QLatin1String(SnackText));
        co_return;
    }
    // Shows the next attempt counted from one: after retry 0 the text names interface 2.
    SnackBarService::instance().showTitled(QStringLiteral("切换解析接口"),
                                           QStringLiteral("正在切换到第%1个解析接口重试...").arg(context->retry + 2),
                                           SwitchSnackMs, QLatin1String(SnackOrange), QLatin1String(SnackText));
    // The next attempt uses the same id, so the failed task is removed before its row is inserted.
    co_await engine()->deleteDownloadTask(context->task->id);
    if (!self)
        co_return;
    co_await addDownloadTask(context->videoName, context->episodeName, context->episodeAddress, context->coverAddress,
                             context->retry + 1);
}

// ---- pause, resume, delete -------------------------------------------------

QCoro::Task<void> DownloadController::pauseDownloadTask(QString id) { return engine()->pauseDownloadTask(id); }
// Hands back the engine's task without a reload; the page-facing methods below add that.
QCoro::Task<void> DownloadController::resumeDownloadTask(QString id) { return engine()->resumeDownloadTask(id, this); }
QCoro::Task<bool> DownloadController::deleteDownloadTask(QString id) { return engine()->deleteDownloadTask(id); }

namespace {
// The operation is already running when it arrives here. The pointer is taken by value so that it
// lives in the coroutine frame across the wait.
QCoro::Task<void> thenReload(QPointer<DownloadController> self, QCoro::Task<void> op)
{
    co_await std::move(op);
    if (self)
        co_await self->loadDownloadTasks();
}
} // namespace

void DownloadController::pause(const QString &id) { thenReload(this, pauseDownloadTask(id)); }
void DownloadController::resume(const QString &id)
{
    // The reload shows the task pending at once; the run goes on by itself.
    resumeDownloadTask(id);
    loadDownloadTasks();
}
void DownloadController::remove(const QString &id)
{
    // Controller and id are parameters, not captures: captures live in the lambda object, which is
    // gone after this statement, while parameters are kept in the coroutine frame.
    [](QPointer<DownloadController> self, QString id) -> QCoro::Task<void> {
        co_await self->deleteDownloadTask(id);
        // Reloads whatever the delete returned, so a task whose row could not be deleted stays
        // listed.
        if (self)
            co_await self->loadDownloadTasks();
    }(this, id);
}

} // namespace yj
