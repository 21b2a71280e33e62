/*
 * Takes the app from launch to the main tabs as a chain of coroutines, one awaiting the next: find
 * a service address, load the remote configuration, check for an update, store the parse
 * interfaces, navigate. begin() clears the shown state and starts the chain beside a timer that
 * offers the skip pill when things are slow. A run carries its number and compares it with m_run
 * after waiting, so raising m_run retires it. stop() ends a run early and leaves the user on the
 * page. skip() and the chain's own exit share m_exitDone, so only one of them navigates.
 */
#include "frame/splash/StartupChain.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/config/ConfigRequest.h"
#include "frame/config/ParseConfigTable.h"
#include "frame/config/PublicSubscription.h"
#include "frame/core/FrameSettings.h"
#include "frame/splash/UpdateLink.h"
#include "frame/store/JsonFileStore.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/time/Clock.h"

#include <QDebug>
#include <QTimer>

namespace yj {

namespace {
constexpr auto LinePairKey = "rsaurl";
constexpr auto LastServiceKey = "fuwuurl";
// The dialog's answer is compared with these same texts, so the label shown and the label tested
// must stay one constant.
const QString LaterButton = QStringLiteral("下次再说");
const QString UpdateButton = QStringLiteral("立即更新");
} // namespace

StartupChain &StartupChain::instance()
{
    static StartupChain *chain = new StartupChain; // lives for the process
    return *chain;
}

StartupChain::StartupChain() { m_statusText = QStringLiteral("初始化中..."); }

void StartupChain::reset()
{
    // A waiting chain holds the old number: started as run 0, it finds m_run at 1, alive() turns
    // false and it returns.
    ++m_run;
    if (m_startTimer)
        m_startTimer->deleteLater();
    m_started = m_skipped = m_finished = m_exitDone = false;
    m_remoteConfig.reset();
    m_stopReason.clear();
    m_progress = 0;
    m_statusText = QStringLiteral("初始化中...");
    setCanSkip(false);
    setTimedOut(false);
    setDialogShowing(false);
    emit progressChanged();
    emit statusTextChanged();
}

void StartupChain::beginAnotherRun()
{
    // The older run stops at its next step. An exit already done stays done,
    // so neither this run nor "跳过" navigates again.
    ++m_run;
    // m_started has to be cleared here, or begin() would return at once.
    m_started = m_skipped = m_finished = false;
    m_stopReason.clear();
    if (m_startTimer)
        m_startTimer->deleteLater();
    begin();
}

void StartupChain::begin()
{
    if (m_started)
        return;
    m_started = true;
    setTimedOut(false);
    setCanSkip(false);
    setDialogShowing(false);
    m_progress = 0;
    m_statusText = QStringLiteral("初始化中...");
    emit progressChanged();
    emit statusTextChanged();

    // The task runs at once up to its first real wait, so the first step is already reported when
    // this call returns. The resets above must come first, or they would wipe that progress.
    run(m_run); // not awaited

    m_startTimer = Clock::makeTimer(SkipPillDelayMs, this, true);
    connect(m_startTimer, &QTimer::timeout, this, [this] {
        if (m_startTimer)
            m_startTimer->deleteLater();
        // A finished, skipped or dialog-covered run gets no late pill. Otherwise a slow chain, or
        // one that stop() ended early, becomes skippable here.
        if (m_finished || m_skipped || m_dialogShowing)
            return;
        setTimedOut(true);
        setCanSkip(true);
    });
    m_startTimer->start();
}

void StartupChain::cancelStartTimer()
{
    if (m_startTimer) {
        m_startTimer->stop();
        m_startTimer->deleteLater();
    }
}

// Does not retire the run: the chain works on and can still store the parse interfaces, while
// m_skipped silences advance() and blocks finishStartup(). If the chain is already in its last
// wait, m_exitDone is set and the navigation is left to goToMainOnce().
void StartupChain::skip()
{
    if (m_skipped)
        return;
    m_skipped = true;
    setTimedOut(true);
    cancelStartTimer();
    if (!m_exitDone) {
        m_exitDone = true;
        Navigator::instance().replaceAll(QString::fromLatin1(MainRoute));
    }
}

// Amounts add up because the path varies. A working first line, a good configuration and no update
// give 5, 10, 15, 25, 45, 55, 65, 75, 85, 95, then finishStartup() sets 100. Declining an update
// adds another 10, which would reach 105, hence the cap. The pill unlocks at the first value of 30
// or more, here 45.
void StartupChain::advance(int hundredths, const QString &text)
{
    if (m_skipped || m_finished)
        return;
    m_progress = std::min(m_progress + hundredths, 100);
    m_statusText = text;
    emit progressChanged();
    emit statusTextChanged();
    emit stepReported(progress(), text);
    if (m_progress >= 30)
        setCanSkip(true);
}

// pillVisible is derived from three flags, so their setters announce it too. The signal can come
// without a changed result, as when canSkip turns true after timedOut already showed the pill.
void StartupChain::setCanSkip(bool v)
{
    if (m_canSkip == v)
        return;
    m_canSkip = v;
    emit canSkipChanged();
    emit pillVisibleChanged();
}

void StartupChain::setTimedOut(bool v)
{
    if (m_timedOut == v)
        return;
    m_timedOut = v;
    emit timedOutChanged();
    emit pillVisibleChanged();
}

void StartupChain::setDialogShowing(bool v)
{
    if (m_dialogShowing == v)
        return;
    m_dialogShowing = v;
    emit dialogShowingChanged();
    emit pillVisibleChanged();
}

// Ignored for a retired run, which must not write its reason into the new one. m_finished stays
// false, so the pill timer can still offer a way off the page.
void StartupChain::stop(quint64 run, const QString &reason)
{
    if (!alive(run))
        return;
    qWarning().noquote() << "启动流程中止：" + reason;
    m_stopReason = reason;
    emit stopped(reason);
}

QCoro::Task<void> StartupChain::run(quint64 run)
{
    co_await startServiceLineCheck(run);
}

QCoro::Task<void> StartupChain::startServiceLineCheck(quint64 run)
{
    advance(5, QStringLiteral("检测最优线路中..."));
    const auto stored = co_await readStoreValue(QLatin1String(LinePairKey));
    if (!alive(run))
        co_return;
    std::optional<QString> primary, backup;
    if (stored) {
        qInfo().noquote() << "======本地rsa服务：" + *stored;
        if (stored->contains(QLatin1Char('|'))) {
            const QStringList parts = stored->split(QLatin1Char('|'));
            primary = parts.at(0);
            backup = parts.at(1);
        } else {
            // A pair without its separator would stop every start here.
            qWarning().noquote() << "本地线路对缺少分隔符“|”，改用内置线路";
        }
    }
    co_await checkServiceLines(run, primary, backup);
}

// The file's body is itself the service address. A request without text and a body that is no
// usable address both give nullopt, which sends checkServiceLines() to its next fallback.
QCoro::Task<std::optional<QString>> StartupChain::fetchLineFile(const QString &address)
{
    const auto reply = co_await fetchConfigReply(address, LineFileSeconds);
    bool jsonTyped = false;
    const auto body = replyText(reply, &jsonTyped);
    if (!body)
        co_return std::nullopt;
    if (!isUsableServiceBase(*body)) {
        qWarning().noquote() << "线路文件内容不是有效的 http/https 地址：" << address;
        co_return std::nullopt;
    }
    co_return body;
}

// When both lines of a stored pair fail, the method calls itself once with nullopt to try the
// built-in pair. If that fails too, the missing pair selects the branch with the last stored
// address, so a second recursion cannot follow. Without a usable stored address the current one
// stays.
QCoro::Task<void> StartupChain::checkServiceLines(quint64 run, std::optional<QString> primary,
                                                  std::optional<QString> backup)
{
    const QStringList builtIn = FrameSettings::instance().serviceLineFiles();
    advance(5, QStringLiteral("检测线路1..."));
    auto body = co_await fetchLineFile(primary.value_or(builtIn.value(0)));
    if (!alive(run))
        co_return;
    if (!body) {
        advance(2, QStringLiteral("切换备用线路..."));
        body = co_await fetchLineFile(backup.value_or(builtIn.value(1)));
        if (!alive(run))
            co_return;
    }
    auto &globals = ConfigGlobals::instance();
    if (body) {
        globals.setServiceBaseUrl(*body);
        writeStoreValue(QLatin1String(LastServiceKey), *body); // not awaited
        advance(5, QStringLiteral("线路检测完成"));
    } else if (!primary || !backup) {
        const auto last = co_await readStoreValue(QLatin1String(LastServiceKey));
        if (!alive(run))
            co_return;
        if (last && isUsableServiceBase(*last))
            globals.setServiceBaseUrl(*last);
        qInfo().noquote() << "======失败 本地服务";
        advance(3, QStringLiteral("使用本地配置"));
    } else {
        // Both lines of the stored pair failed: try the built-in pair.
        co_await checkServiceLines(run, std::nullopt, std::nullopt);
        co_return;
    }
    qInfo().noquote() << "======appurl:" + globals.serviceBaseUrl();
    co_await loadRemoteConfig(run);
}

QCoro::Task<void> StartupChain::loadRemoteConfig(quint64 run)
{
    auto &globals = ConfigGlobals::instance();
    advance(10, QStringLiteral("获取配置信息..."));
    const QString url = globals.serviceUrl(QStringLiteral("api.php?id=pingguo&appid="))
                        + FrameSettings::instance().appId();
    const auto reply = co_await fetchConfigReply(url, ConfigSeconds);
    if (!alive(run))
        co_return;
    qInfo().noquote() << "==========code1: " + (reply ? (reply->isJson ? QString::fromStdString(reply->json.dump())
                                                                        : reply->text)
                                                       : QStringLiteral("null"));
    // No reply at all is tolerated: the update check is left out and the chain goes on to the
    // parse configuration. An unreadable reply stops it below.
    if (!reply) {
        advance(15, QStringLiteral("配置获取失败，使用本地配置"));
        co_await loadParseConfig(run);
        co_return;
    }
    const auto text = replyText(reply);
    if (!text) {
        stop(run, QStringLiteral("配置应答不是文本"));
        co_return;
    }
    const ordered_json config = decodeJsonText(*text);
    if (config.is_discarded()) {
        stop(run, QStringLiteral("配置应答不是有效的JSON"));
        co_return;
    }
    m_remoteConfig = config;
    const RemoteConfigCheck check = checkRemoteConfig(config);
    // Comparing with >= lets a partly valid configuration count: a check that ended at
    // BadSubscription still delivers its announcement, although the chain then stops.
    if (check.stage >= RemoteConfigCheck::BadSubscription)
        globals.setAnnouncementConfig(check.announcement);
    // A text `dyurl` takes effect (and its row is started) before a bad
    // `rsaurl` stops the chain.
    if (check.stage >= RemoteConfigCheck::BadLinePair) {
        globals.setPublicSubscriptionUrl(check.publicSubscriptionUrl);
        ensurePublicSubscription(check.publicSubscriptionUrl); // not awaited
    }
    if (check.stage != RemoteConfigCheck::Complete) {
        stop(run, check.error);
        co_return;
    }
    // Only a complete configuration gets here, so a bad pair does not replace the stored one. This
    // run keeps the address it has; the pair serves a later start.
    writeStoreValue(QLatin1String(LinePairKey), check.linePair); // not awaited
    advance(20, QStringLiteral("配置信息获取成功"));
    co_await checkForUpdate(run);
}

QCoro::Task<void> StartupChain::checkForUpdate(quint64 run)
{
    advance(10, QStringLiteral("检查版本更新..."));
    if (!m_remoteConfig) {
        co_await continueStartup(run);
        co_return;
    }
    const UpdateCheck update = readUpdateInfo(*m_remoteConfig);
    if (!update.ok) {
        stop(run, update.error);
        co_return;
    }
    if (!update.offered) {
        advance(10, QStringLiteral("版本检查完成"));
        co_await continueStartup(run);
        co_return;
    }
    const auto newer = isNewerVersion(update.info.version, FrameSettings::instance().appVersion());
    // An optional bool: empty means the versions could not be compared, a contained false means
    // nothing newer. Presence is therefore tested before the value.
    if (!newer) {
        stop(run, QStringLiteral("版本号格式错误：") + update.info.version);
        co_return;
    }
    if (!*newer) {
        advance(10, QStringLiteral("版本已是最新"));
        co_await continueStartup(run);
        co_return;
    }
    advance(10, QStringLiteral("发现新版本"));
    // Hides the pill while the dialog is open. Only a live run clears the flag afterwards, since
    // begin() has already reset it for a newer one.
    setDialogShowing(true);
    const QVariantMap args{{"title", QStringLiteral("发现新版本")},
                           {"content", update.info.text},
                           {"forced", update.info.forced},
                           {"secondText", update.info.forced ? QString() : LaterButton},
                           {"updateText", UpdateButton},
                           {"dismissible", !update.info.forced}};
    const QString button = co_await DialogService::instance().open(QUrl(QString::fromLatin1(UpdateDialogPage)), args);
    if (!alive(run))
        co_return;
    setDialogShowing(false);
    if (button == UpdateButton) {
        openUpdateLink(update.info.url); // not awaited
        co_return; // the user stays; the pill leads on
    }
    if (button == LaterButton && !update.info.forced) {
        advance(10, QStringLiteral("跳过更新，继续加载"));
        co_await continueStartup(run);
    }
    // Dismissed without a choice: the chain waits here, the pill leads on.
}

QCoro::Task<void> StartupChain::continueStartup(quint64 run)
{
    advance(10, QStringLiteral("加载中..."));
    co_await Clock::delay(ContinueDelayMs);
    if (!alive(run))
        co_return;
    co_await loadParseConfig(run);
}

QCoro::Task<void> StartupChain::loadParseConfig(quint64 run)
{
    advance(10, QStringLiteral("加载解析配置..."));
    const auto reply = co_await fetchConfigReply(ConfigGlobals::instance().serviceUrl(QStringLiteral("api.php?id=jiexinew")),
                                                 ParseConfigSeconds);
    if (!alive(run))
        co_return;
    if (reply && reply->isJson) {
        stop(run, QStringLiteral("解析配置应答不是文本"));
        co_return;
    }
    // A missing or empty reply skips this block and start-up still finishes. A failed write is
    // merely logged and does not hold the user back either.
    if (reply && !reply->text.isEmpty()) {
        const ordered_json list = decodeJsonText(reply->text);
        if (list.is_discarded()) {
            stop(run, QStringLiteral("解析配置不是有效的JSON"));
            co_return;
        }
        const auto entries = readParseConfigList(list);
        if (!entries.ok()) {
            stop(run, entries.error);
            co_return;
        }
        if (!co_await waitForVideoDatabase() && !alive(run))
            co_return;
        QString error;
        if (replaceRemoteParseInterfaces(*entries.value, &error))
            advance(10, QStringLiteral("解析配置加载完成"));
        else
            qWarning().noquote() << "解析配置写入失败：" + error;
    }
    if (!alive(run))
        co_return;
    if (!m_skipped)
        co_await finishStartup(run);
}

QCoro::Task<void> StartupChain::finishStartup(quint64 run)
{
    if (m_skipped || m_finished)
        co_return;
    // Set before the wait, so advance() falls silent and the timer offers no new pill. A pill
    // already visible can still be pressed during the delay, which is why m_skipped is tested
    // again.
    m_finished = true;
    m_progress = 100;
    m_statusText = QStringLiteral("加载完成");
    emit progressChanged();
    emit statusTextChanged();
    emit stepReported(progress(), m_statusText);
    co_await Clock::delay(FinishDelayMs);
    if (!alive(run) || m_skipped)
        co_return;
    co_await goToMainOnce(run);
}

QCoro::Task<void> StartupChain::goToMainOnce(quint64 run)
{
    if (m_exitDone)
        co_return;
    // Claimed before the wait, so a skip during this last delay does not navigate a second time.
    m_exitDone = true;
    co_await Clock::delay(ExitDelayMs);
    if (!alive(run))
        co_return;
    Navigator::instance().replaceAll(QString::fromLatin1(MainRoute));
}

} // namespace yj
