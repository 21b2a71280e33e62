/*
 * Feeds the home tab's carousel, error view and continue card. Its loads run as coroutines nobody
 * awaits, so checkHomeConnectivity and loadBanner take a QPointer before suspending and test it
 * afterwards, because the controller may be gone or closed by then. Both write the failure flags,
 * and the page learns of a change only through publish. One banner reply serves two controllers:
 * the banners stay here, the shortcuts go to HomeController.
 */
#include "catalogue/home/HomeBannerController.h"

#include "catalogue/home/HomeController.h"
#include "catalogue/records/WatchRecordListing.h"
#include "catalogue/search/SearchJson.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/config/RemoteConfigLoaders.h"
#include "frame/net/HttpHelpers.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/ToastService.h"
#include "platform/threads/FreeOffThread.h"
#include "platform/time/Clock.h"

#include <QPointer>
#include <QTimer>

namespace yj {

namespace {
// Initialising this constant is what makes the declare call, during static initialisation; the
// value itself is not read here.
const bool declaredHomeBannerController = ControllerRegistry::declare<HomeBannerController>();

const QStringList HomeError{QStringLiteral("homeerror")};

// A function-local static is built on first use, so the setter works whatever the order in which
// translation units are initialised.
HomeBannerController::LoginRestore &loginRestore()
{
    static HomeBannerController::LoginRestore restore;
    return restore;
}
} // namespace

// Has to be called before start(), which reads the function once; a later call does not reach a
// controller that has already started.
void HomeBannerController::setLoginRestore(LoginRestore restore) { loginRestore() = std::move(restore); }

HomeBannerController::HomeBannerController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> HomeBannerController::start()
{
    checkHomeConnectivity();
    loadBanner();
    loadUserAgentRules();
    reloadRecentHistory();
    QPointer<HomeBannerController> self(this);
    // The restore may call back after this controller is destroyed, so the callback holds a
    // QPointer and not a bare this.
    if (const auto &restore = loginRestore())
        restore([self](const QString &name) {
            if (self)
                self->recordLogin(name);
        });
    co_return;
}

QCoro::Task<void> HomeBannerController::checkHomeConnectivity()
{
    QPointer<HomeBannerController> self(this);
    const int status = co_await probeConnectivity();
    if (!self || self->isClosed())
        co_return;
    // Any status outside 200 to 299 counts as failure: 204 passes, 302 does not. A good status
    // leaves the flags alone; clearing them is left to loadBanner and retryHome.
    if (status < 200 || status > 299) {
        m_networkFailed = true;
        publish(HomeError);
    }
}

QCoro::Task<void> HomeBannerController::loadBanner()
{
    QPointer<HomeBannerController> self(this);
    const auto value = co_await fetchBannerReply();
    if (!value || !self || self->isClosed())
        co_return;
    // Any decoded reply shows that the network works, so the flags are cleared before the reply's
    // shape is looked at.
    m_networkFailed = false;
    m_sourcesFailed = false;
    publish(HomeError);
    if (!value->is_object())
        co_return;
    const auto banner = value->find("banner");
    // Without a banner list the old banners stay, and the reply's shortcuts are not handed on
    // either.
    if (banner == value->end() || !banner->is_array())
        co_return;
    m_banners = *banner;
    emit bannersChanged();
    // A shorter list can leave the index past its end: index 4 with three new banners goes back to
    // 0, index 2 stays.
    if (m_bannerIndex >= int(m_banners.size()))
        setBannerIndex(0);
    // Creates the home controller if need be, so the shortcuts have somewhere to go; refreshHome
    // and retryHome only use one that exists.
    auto *home = ControllerRegistry::instance().findOrCreate<HomeController>();
    if (home)
        home->takeShortcuts(*value);
}

QCoro::Task<void> HomeBannerController::reloadRecentHistory()
{
    return refillRecordList(this, &HomeBannerController::setRecentHistory, m_store,
                            WatchRecordListing::NewestFirst, &HomeBannerController::m_recentReloads);
}

void HomeBannerController::refreshHome()
{
    loadBanner();
    checkHomeConnectivity();
    reloadRecentHistory();
    if (auto *home = ControllerRegistry::instance().find<HomeController>()) {
        home->loadHomeSources();
        home->loadHotLists();
        // Returns at once when the shortcuts are already there.
        home->loadHomeIcons();
    }
}

void HomeBannerController::retryHome()
{
    m_sourcesFailed = false;
    m_networkFailed = false;
    // The page sees the cleared flags when this load publishes after a decoded reply.
    loadBanner();
    if (auto *home = ControllerRegistry::instance().find<HomeController>())
        home->loadHomeSources();
}

void HomeBannerController::homeContentBuilt()
{
    QTimer *timer = Clock::makeTimer(1000, this, true);
    connect(timer, &QTimer::timeout, this, [timer] {
        // deleteLater, because the timer is still emitting its own signal here. Each call of
        // homeContentBuilt makes a timer of its own.
        timer->deleteLater();
        if (auto *home = ControllerRegistry::instance().find<HomeController>())
            home->loadHomeIcons();
    });
    timer->start();
}

QVariantList HomeBannerController::bannersVariant() const
{
    return search_json::toVariant(m_banners).toList();
}

void HomeBannerController::setBannerIndex(int index)
{
    // Without this test a binding that writes the index back would cause another signal.
    if (index == m_bannerIndex)
        return;
    m_bannerIndex = index;
    emit bannerIndexChanged();
}

void HomeBannerController::raiseSourcesError()
{
    // Set before publishing, since the page reads homeFailed() on that event.
    m_sourcesFailed = true;
    publish(HomeError);
    showTextToast(QStringLiteral("请下拉再试..."));
}

QVariantList HomeBannerController::recentHistoryVariant() const
{
    return toVariantList(m_recentHistory);
}

void HomeBannerController::setRecentHistory(QList<WatchRecord> records)
{
    // After the swap `records` holds the old list, so the size test below concerns the list being
    // dropped, not the new one. A short old list is freed on return.
    std::swap(m_recentHistory, records);
    if (records.size() >= OffThreadListRows) { // freeing thousands of records takes longer than a frame
        freeOffThread(std::move(records));
    }
    emit recentHistoryChanged();
}

void HomeBannerController::recordLogin(const QString &name)
{
    m_loggedIn = true;
    m_userName = name;
    // Sent once both fields are set, because loggedIn and userName share this signal.
    emit loginChanged();
}

QVariantMap HomeBannerController::continueArgs() const
{
    if (m_recentHistory.isEmpty())
        return {};
    // The first record is the newest because reloadRecentHistory asks for NewestFirst; another
    // order there would change what the card continues.
    return search_json::toVariant(kanArgsFromRecord(m_recentHistory.first())).toMap();
}

QString HomeBannerController::continueLabel() const
{
    if (m_recentHistory.isEmpty())
        return QString();
    const WatchRecord &r = m_recentHistory.first();
    // jishu counts from 0, so a stored 11 is shown as "第12集".
    return r.name + QStringLiteral(" · 第%1集").arg(r.jishu + 1);
}

QVariantMap HomeBannerController::bannerAction(int index) const
{
    // Both keys are present in every result; an empty kind tells the page that the tap does
    // nothing.
    QVariantMap action{{QStringLiteral("kind"), QString()}, {QStringLiteral("value"), QString()}};
    if (index < 0 || index >= int(m_banners.size()))
        return action;
    const auto &banner = m_banners[std::size_t(index)];
    const auto type = search_json::member(banner, "vod_type");
    // Only an integer 1 counts: a text "1" or 1.0 takes the web branch.
    const bool search = type.is_number_integer() && type.get<long long>() == 1;
    const QString title = search_json::asText(search_json::member(banner, "vod_title"));
    if (search) {
        action[QStringLiteral("kind")] = QStringLiteral("search");
        action[QStringLiteral("value")] = title;
        return action;
    }
    const QString url = search_json::asText(search_json::member(banner, "vod_url")).trimmed();
    if (url.isEmpty())
        return action;
    const auto rawTitle = search_json::member(banner, "vod_title");
    action[QStringLiteral("kind")] = QStringLiteral("web");
    action[QStringLiteral("value")] = url;
    action[QStringLiteral("title")] = rawTitle.is_null() ? QStringLiteral("详情") : title;
    return action;
}

} // namespace yj
