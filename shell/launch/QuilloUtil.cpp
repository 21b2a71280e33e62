/*
 * Runs the launch as a chain of event-loop steps that lead to a single start of the application.
 * With an ad-free expiry in force the start is queued directly. Otherwise the loading screen is
 * queued, the advertising SDK is started and a splash is requested, and the start waits for a
 * skip, a failed splash or a closed one. After a successful start a full-screen advertisement is
 * requested. The configuration fetch runs alongside and shares the user defaults from which the
 * advertising identifiers are read.
 */
#include "launch/QuilloUtil.h"

#include "ads/AdProvider.h"
#include "ads/RemoteAdConfig.h"
#include "frame/screen/ScreenMetrics.h"
#include "host/HostFiles.h"
#include "host/UserDefaults.h"
#include "platform/time/Clock.h"
#include "screens/HostToast.h"
#include "screens/HostWindow.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaObject>
#include <QQuickWindow>
#include <QTimer>

namespace yj {

namespace {
QString joined(const char *format, const char *first, const char *second)
{
    return QString::fromUtf8(format).arg(QString::fromUtf8(first), QString::fromUtf8(second));
}

// Runs `step` on the object after the delay; the timer belongs to the object,
// so nothing runs once the object is gone.
template <typename Step>
void later(QuilloUtil *object, int ms, Step step)
{
    QTimer *timer = Clock::makeTimer(ms, object, true);
    QObject::connect(timer, &QTimer::timeout, object, [object, timer, step = std::move(step)]() mutable {
        // Deletion is left to the event loop because this handler is running inside the timer's
        // own signal.
        timer->deleteLater();
        step(object);
    });
    timer->start();
}
} // namespace

QuilloUtil::QuilloUtil(HostServices services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    // The provider is optional: without one, nothing is connected and the advertising methods
    // return early, so the loading screen's callback is what leads to showGuide().
    if (AdProvider *ads = m_services.ads) {
        connect(ads, &AdProvider::splashLoaded, this, &QuilloUtil::onSplashLoaded);
        connect(ads, &AdProvider::splashFailed, this, &QuilloUtil::onSplashFailed);
        connect(ads, &AdProvider::splashClosed, this, &QuilloUtil::onSplashClosed);
        connect(ads, &AdProvider::fullscreenLoaded, this, &QuilloUtil::onFullscreenLoaded);
    }
}

QuilloUtil::~QuilloUtil() = default;

QString QuilloUtil::adFreeNotice() { return joined("%1，%2", "免广告特权生效中", "已为您跳过广告"); }

QString QuilloUtil::landscapeNotice() { return joined("%1，%2", "检测到横屏", "请竖屏使用以获得最佳体验"); }

void QuilloUtil::runLaunchFlow(bool guidePresent)
{
    if (!guidePresent) {
        qInfo() << "首次启动，等待重启";
        return;
    }
    writeHello();
    if (checkTimeStatus()) {
        showGuide();
        // Queued behind the start, so that keyWindow() can find the application's window by the
        // time the toast is shown.
        QMetaObject::invokeMethod(this, [this] { showToast(adFreeNotice()); }, Qt::QueuedConnection);
    } else {
        showLoad();
        configureAndStartAds();
        // The delay gives the queued loading screen time to appear, since the check does nothing
        // without a visible window.
        later(this, kOrientationCheckDelayMs, [](QuilloUtil *self) { self->checkiPadOrientation(); });
    }
    // Comes after configure() has read the application identifier, so a fetched one first counts
    // at the next launch. Slot identifiers are read later and can still change in this one.
    gameResourceLogic();
}

bool QuilloUtil::writeHello()
{
    const bool ok = HostFiles::writeMarker();
    if (!ok)
        qInfo().noquote() << "标记文件写入失败:" << HostFiles::markerFile();
    return ok;
}

bool QuilloUtil::checkTimeStatus() const { return HostFiles::adFreeInForce(nowSeconds()); }

qint64 QuilloUtil::nowSeconds() const
{
    if (m_services.nowSeconds)
        return m_services.nowSeconds();
    return QDateTime::currentSecsSinceEpoch();
}

void QuilloUtil::showLoad()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            HostWindow *window = m_services.window;
            // A start that ran before this queued call has already hidden the launch window, which
            // must not be brought back.
            if (!window || m_appStarted)
                return;
            // The window is not owned here and may outlive this object, so its callback holds a
            // guarded pointer.
            QPointer<QuilloUtil> self(this);
            window->showLoading([self] {
                if (self)
                    self->showGuide();
            });
            window->show();
        },
        Qt::QueuedConnection);
}

void QuilloUtil::showGuide()
{
    // The flag is never reset: a skip followed by a failed splash still queues one start, and
    // later requests are ignored even if that start gave no window.
    if (m_startQueued)
        return;
    m_startQueued = true;
    QMetaObject::invokeMethod(this, &QuilloUtil::startApplication, Qt::QueuedConnection);
}

void QuilloUtil::startApplication()
{
    if (m_appStarted)
        return;
    // Set before startApp runs, so a nested call returns early. It stays set on failure, so
    // appStarted() and the counter record the attempt, not its success.
    m_appStarted = true;
    ++m_appStartCount;
    qInfo() << "===== 启动应用 =====";
    QQuickWindow *appWindow = m_services.startApp ? m_services.startApp() : nullptr;
    if (!appWindow) {
        qCritical() << "应用启动失败";
        return;
    }
    m_appWindow = appWindow;
    if (m_services.window)
        m_services.window->hide();
    appWindow->show();
    appWindow->requestActivate();
    emit applicationStarted();
    showInnerAD();
}

QQuickWindow *QuilloUtil::keyWindow() const
{
    // The guarded pointer turns null when the application's window is destroyed; a hidden or
    // destroyed one falls through to the launch window.
    if (m_appWindow && m_appWindow->isVisible())
        return m_appWindow;
    if (m_services.window && m_services.window->isVisible())
        return m_services.window->window();
    return nullptr;
}

void QuilloUtil::showToast(const QString &text)
{
    QQuickWindow *window = keyWindow();
    if (!window)
        return;
    HostToast::show(window, text);
    emit toastShown(text);
}

void QuilloUtil::checkiPadOrientation()
{
    QQuickWindow *window = keyWindow();
    if (!window)
        return;
    const QSizeF size = window->size();
    if (ScreenMetrics::isWideFor(size) && ScreenMetrics::isLandscapeFor(size))
        showToast(landscapeNotice());
}

void QuilloUtil::configureAndStartAds()
{
    AdProvider *ads = m_services.ads;
    if (!ads)
        return;
    AdSdkConfig config;
    config.appId = m_services.defaults->textOr(QString::fromLatin1(defaults_keys::AdAppId),
                                               m_services.identifiers.appId);
    ads->configure(config);
    // The pointers are parameters because those are copied into the coroutine's frame. Captures
    // would be lost with the temporary lambda at the end of this statement, while the coroutine
    // may still be suspended.
    [](QPointer<QuilloUtil> self, QPointer<AdProvider> ads) -> QCoro::Task<void> {
        const AdStartResult result = co_await ads->start();
        // This object may have been destroyed while the start was awaited.
        if (!self)
            co_return;
        if (!result.ok) {
            qInfo().noquote() << "广告 SDK 启动失败:" << result.error;
            co_return;
        }
        self->showSplashAD();
    }(this, ads);
}

void QuilloUtil::showSplashAD()
{
    later(this, kSplashDelayMs, [](QuilloUtil *self) {
        AdProvider *ads = self->m_services.ads;
        if (!ads)
            return;
        AdSlot slot;
        // Read when the delay is over, so a configuration applied by then supplies the slot; a key
        // it removed falls back to the built-in identifier.
        slot.slotId = self->m_services.defaults->textOr(QString::fromLatin1(defaults_keys::SplashSlot),
                                                        self->m_services.identifiers.splashSlotId);
        ads->loadSplash(slot);
    });
}

void QuilloUtil::showInnerAD()
{
    later(this, kInnerAdDelayMs, [](QuilloUtil *self) {
        AdProvider *ads = self->m_services.ads;
        if (!ads)
            return;
        AdSlot slot;
        slot.slotId = self->m_services.defaults->textOr(QString::fromLatin1(defaults_keys::FullscreenSlot),
                                                        self->m_services.identifiers.fullscreenSlotId);
        slot.mutedIfPossible = false;
        ads->loadFullscreen(slot, {{QStringLiteral("show_direction"), 0}});
    });
}

void QuilloUtil::onSplashLoaded()
{
    if (m_services.ads)
        m_services.ads->showSplash(keyWindow());
}

void QuilloUtil::onSplashFailed(const QString &error)
{
    qInfo().noquote() << "开屏广告加载失败:" << error;
    // A missing advertisement must not hold up the launch. If a skip has already queued the start,
    // this does nothing.
    showGuide();
}

void QuilloUtil::onSplashClosed()
{
    if (m_services.ads)
        m_services.ads->destroySplash();
    showGuide();
}

void QuilloUtil::onFullscreenLoaded()
{
    if (m_services.ads)
        m_services.ads->showFullscreen(keyWindow());
}

void QuilloUtil::gameResourceLogic()
{
    // The coroutine shares ownership of the defaults, so the fetch can still store its result
    // after this object is gone; only the signal is then left out.
    [](QPointer<QuilloUtil> self, QString url, std::shared_ptr<UserDefaults> defaults) -> QCoro::Task<void> {
        const bool applied = co_await RemoteAdConfig::fetchAndApply(url, defaults);
        if (self)
            emit self->adConfigFinished(applied);
    }(this, m_services.adConfigUrl, m_services.defaults);
}

} // namespace yj
