/*
 * Loads the source lists, the hot lists, the home list and the shortcuts, and keeps the first two
 * in JSON files for later runs. The source lists exist twice: m_apiSources and m_webSources are
 * emptied and refilled by each load, while the active pair keeps its content until a load has
 * something to replace it with. Hot lists come from the cache first and then from the network, in
 * that order, so old items cannot cover new ones. When no sources can be had at all, the failure
 * goes to HomeBannerController, which shows it.
 */
#include "catalogue/home/HomeController.h"

#include "catalogue/home/HomeBannerController.h"
#include "catalogue/search/SearchJson.h"
#include "catalogue/search/SearchSourceRows.h"
#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/net/HttpHelpers.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/SubscriptionStore.h"
#include "sources/store/WebSourceStore.h"
#include "sources/subscriptions/SubscriptionDocuments.h"

#include <QPointer>
#include <QtDebug>

namespace yj {

using Json = nlohmann::ordered_json;

namespace {

const bool declaredHomeController = ControllerRegistry::declare<HomeController>();

constexpr int BannerSeconds = 4;
constexpr int HomeListSeconds = 5;
constexpr int HotListSeconds = 5;
constexpr int DocumentSeconds = 3;

const QString SearchKey = QStringLiteral("search");
const QString HotCacheKey = QStringLiteral("hot_cache");

void homeLog(const QString &line) { qInfo().noquote() << line; }

// Brings differently named fields to one shape: the home list gives "pic" and the hot lists
// "cover", and both end up as "image".
Json listItem(const Json &source, const char *imageKey, const char *nameKey)
{
    return Json{{"image", search_json::member(source, imageKey)}, {"name", search_json::member(source, nameKey)}};
}

// To be asked after a co_await and before touching members: the pointer is null once the
// controller is destroyed, and isClosed covers one that is closed but still exists.
bool alive(const QPointer<HomeController> &self) { return self && !self->isClosed(); }

} // namespace

// The position in this table is also the slot in m_hot and the value of HotList, so a change of
// order here must be made in the enum too. The targets are already percent-encoded and are
// appended to the site address unchanged.
const std::vector<HotListRequest> &hotListRequests()
{
    static const std::vector<HotListRequest> requests = {
        {"Julist", "热播剧",
         "/j/search_subjects?type=tv&tag=%E5%9B%BD%E4%BA%A7%E5%89%A7&page_limit=12&page_start=0"},
        {"Dylist", "热播电影", "/j/search_subjects?type=movie&tag=%E6%9C%80%E6%96%B0&page_limit=12&page_start=0"},
        {"Dmlist", "热播动漫",
         "/j/search_subjects?type=%E5%8A%A8%E7%94%BB&tag=%E5%9B%BD%E4%BA%A7%E5%8A%A8%E7%94%BB&page_limit=12&page_start=0"},
        {"Zylist", "热播综艺",
         "/j/search_subjects?type=%E7%BB%BC%E8%89%BA&tag=%E5%9B%BD%E4%BA%A7%E7%BB%BC%E8%89%BA&page_limit=12&page_start=0"},
    };
    return requests;
}

// Knows no controller, so each caller has to check after the await that it still exists.
QCoro::Task<std::optional<Json>> fetchBannerReply()
{
    const auto reply = co_await httpGetText(serviceBaseUrl() + QStringLiteral("api.php?id=banner"), BannerSeconds);
    if (!reply || reply->isJson)
        co_return std::nullopt;
    co_return decodeResponseJson(reply->text, false);
}

HomeController::HomeController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> HomeController::start()
{
    homeLog(QStringLiteral("=======homedata获取数据"));
    // The three loads run side by side and may end in any order; each fills members the other two
    // do not touch.
    loadHomeSources();
    loadHotLists();
    loadHomeIcons();
    co_return;
}

QCoro::Task<void> HomeController::loadHomeSources()
{
    QPointer<HomeController> self(this);
    // Emptied before the first suspension, so readers see empty lists until the load ends, and an
    // early return leaves them empty. The active lists are not affected.
    m_apiSources.clear();
    m_webSources.clear();

    const auto subscriptions = co_await SubscriptionStore().loadSubscriptions();
    // A store that gives nothing ends the load here, whereas an empty list of subscriptions goes
    // on with the rows of the other two stores.
    if (!alive(self) || !subscriptions)
        co_return;
    const auto apiRows = co_await ApiSourceStore().loadApiSources();
    if (!alive(self) || !apiRows)
        co_return;
    const auto webRows = co_await WebSourceStore().loadWebSources();
    if (!alive(self) || !webRows)
        co_return;
    Json shown = Json::array();
    for (const Subscription &s : *subscriptions)
        shown.push_back(s.toJson());
    homeLog(QStringLiteral("======") + QString::fromStdString(shown.dump()));

    SearchSourceRows rows;
    for (const ApiSource &row : *apiRows)
        rows.api.push_back(row.toJson());
    for (const WebSource &row : *webRows)
        rows.web.push_back(row.toJson());

    if (!subscriptions->isEmpty()) {
        QStringList documentUrls;
        for (const Subscription &s : *subscriptions)
            documentUrls << s.dyurl;
        // (named: see VideoSearchController::loadSubscriptionSourceLists)
        const std::function<bool()> stillWanted = [self] { return alive(self); };
        const auto documents = co_await fetchSubscriptionDocuments(documentUrls, DocumentSeconds, stillWanted);
        if (!documents)
            co_return;
        // Must come before the rows.empty() test below: documents alone are enough to make the
        // load a success.
        rows.appendDocuments(*documents);
    }
    // Runs of this call overlap: each fills the lists it emptied.
    m_apiSources.insert(m_apiSources.end(), rows.api.begin(), rows.api.end());
    m_webSources.insert(m_webSources.end(), rows.web.begin(), rows.web.end());

    // The lists in use are replaced, not added to, so of two overlapping runs the later one's rows
    // remain. They are also stored, which is what the fallback below reads when a later run finds
    // no rows.
    if (!rows.empty()) {
        m_activeApiSources = rows.api;
        m_activeWebSources = rows.web;
        JsonFileStore::write(SearchKey, QString::fromStdString(rows.toStoredText()));
        co_return;
    }

    // Reached only when neither the stores nor the documents gave a row; the lists stored by an
    // earlier run are then used.
    const auto stored = co_await JsonFileStore::read(SearchKey);
    if (!alive(self))
        co_return;
    // Starts as true so that a missing file, text that is not JSON and a value of the wrong shape
    // all count as failure without a branch of their own.
    bool failed = true;
    if (stored) {
        if (auto decoded = search_json::parse(*stored); decoded && decoded->is_array()) {
            if (decoded->empty()) {
                failed = false; // "[]": the lists in use stay
            } else if (decoded->size() == 2 && (*decoded)[0].is_array() && (*decoded)[1].is_array()) {
                // The stored form is a pair, sources of the first kind and then of the second:
                // [[a,b],[c]] gives two api sources and one web source.
                m_activeApiSources.assign((*decoded)[0].begin(), (*decoded)[0].end());
                m_activeWebSources.assign((*decoded)[1].begin(), (*decoded)[1].end());
                failed = false;
            }
        }
    }
    // Being readable is not enough: "[[],[]]" empties both lists and raises the error, and so does
    // "[]" when no lists are in use yet.
    if (failed || (m_activeApiSources.empty() && m_activeWebSources.empty())) {
        if (auto *banner = ControllerRegistry::instance().find<HomeBannerController>())
            banner->raiseSourcesError();
    }
}

QCoro::Task<void> HomeController::loadHotLists()
{
    QPointer<HomeController> self(this);
    // Awaited, not merely started: run side by side, a slow cache read could put old items over
    // fresh ones.
    co_await loadHotCache();
    if (!alive(self))
        co_return;
    co_await loadHomeLists();
}

QCoro::Task<void> HomeController::loadHotCache()
{
    QPointer<HomeController> self(this);
    const auto stored = co_await JsonFileStore::read(HotCacheKey);
    if (!alive(self))
        co_return;
    if (!stored || stored->isEmpty()) {
        homeLog(QStringLiteral("===== 无缓存数据 ====="));
        co_return;
    }
    auto fail = [](const QString &why) { homeLog(QStringLiteral("===== 加载缓存失败: ") + why + QStringLiteral(" =====")); };
    // With exceptions turned off, bad text gives a discarded value, which the next test catches.
    const Json cache = Json::parse(stored->toStdString(), nullptr, false);
    if (cache.is_discarded()) {
        fail(QStringLiteral("缓存不是有效的 JSON"));
        co_return;
    }
    if (!cache.is_object()) {
        fail(QStringLiteral("缓存不是对象"));
        co_return;
    }
    const auto &requests = hotListRequests();
    for (int i = 0; i < 4; ++i) {
        const auto it = cache.find(requests[std::size_t(i)].cacheKey);
        // Skips this list only; the other lists are still read.
        if (it == cache.end() || !it->is_array() || it->empty())
            continue;
        for (const Json &element : *it) {
            // The whole list is checked before it is shown, so none appears in part. A bad element
            // ends the cache read: one in Dmlist leaves Julist and Dylist loaded and Zylist
            // unread.
            if (!element.is_object()) {
                fail(QStringLiteral("%1 的元素不是对象").arg(QLatin1String(requests[std::size_t(i)].cacheKey)));
                co_return;
            }
        }
        setHot(i, List(it->begin(), it->end()));
        homeLog(QStringLiteral("===== 从缓存加载%1成功，共 %2 条 =====")
                .arg(QString::fromUtf8(requests[std::size_t(i)].label))
                .arg(it->size()));
    }
}

QCoro::Task<void> HomeController::loadHomeLists()
{
    QPointer<HomeController> self(this);
    const auto home = co_await httpGetText(serviceBaseUrl() + QStringLiteral("api.php?id=home"), HomeListSeconds);
    if (!alive(self))
        co_return;
    // No reply at all only skips the home list; the hot lists come from a different address and
    // are still asked for.
    if (home) {
        // Text only: a reply declared as JSON, an empty text, bad JSON or a
        // value that is no list ends the run before the hot lists.
        if (home->isJson)
            co_return;
        const auto decoded = decodeResponseJson(home->text, false);
        if (!decoded || !decoded->is_array())
            co_return;
        List items;
        for (const Json &element : *decoded)
            items.push_back(listItem(element, "pic", "title"));
        m_homeList = std::move(items);
        emit homeListChanged();
    }

    const QString site = FrameSettings::instance().ratingSiteUrl();
    const auto &requests = hotListRequests();
    // One request at a time, in table order, so each list appears as soon as its own reply is in.
    for (int i = 0; i < 4; ++i) {
        const auto reply = co_await httpGetText(site + QString::fromLatin1(requests[std::size_t(i)].target),
                                                HotListSeconds);
        if (!alive(self))
            co_return;
        if (!reply)
            continue; // keeps its (cached) items
        List items;
        // The opposite of the home list above: this reply must be declared as JSON. The contains
        // test also guards the subscript after it.
        const bool good = reply->isJson && reply->json.is_object() && reply->json.contains("subjects")
            && reply->json["subjects"].is_array();
        if (good) {
            for (const Json &subject : reply->json["subjects"])
                items.push_back(listItem(subject, "cover", "title"));
        }
        // An answer of the wrong shape empties its list and ends the run before the cache is
        // written. If the second request gets one, the movies become empty, the last two lists
        // keep their items and the stored cache stays as it was.
        setHot(i, std::move(items));
        if (!good)
            co_return;
    }
    // Reached only when no reply had the wrong shape. A list whose request got no reply is saved
    // with the items it still holds, so its cached content is not lost.
    co_await saveHotCache();
    if (!alive(self))
        co_return;
    homeLog(QStringLiteral("===== 网络数据加载完成并已缓存 ====="));
}

// Reads the members before its only co_await and just logs afterwards, so it needs no check that
// the controller still exists.
QCoro::Task<void> HomeController::saveHotCache()
{
    Json cache = Json::object();
    const auto &requests = hotListRequests();
    for (int i = 0; i < 4; ++i)
        cache[requests[std::size_t(i)].cacheKey] = Json(m_hot[i]);
    // The four lists in the stored order: Julist, Dylist, Dmlist, Zylist.
    Json ordered = Json::object();
    // ordered_json writes keys in the order of insertion, so this list alone fixes the order in
    // the file.
    for (const char *key : {"Julist", "Dylist", "Dmlist", "Zylist"})
        ordered[key] = cache[key];
    if (co_await JsonFileStore::write(HotCacheKey, QString::fromStdString(ordered.dump())))
        homeLog(QStringLiteral("===== 热播数据已缓存 ====="));
    else
        homeLog(QStringLiteral("===== 保存缓存失败: 写入失败 ====="));
}

QCoro::Task<void> HomeController::loadHomeIcons()
{
    // Makes repeated calls cheap: once shortcuts are there, no request is sent. loadBanner may
    // also have filled them.
    if (!m_shortcuts.empty())
        co_return;
    QPointer<HomeController> self(this);
    const auto value = co_await fetchBannerReply();
    if (!alive(self) || !value)
        co_return;
    takeShortcuts(*value);
}

void HomeController::takeShortcuts(const Json &bannerReply)
{
    if (!bannerReply.is_object())
        return;
    const auto icons = bannerReply.find("homeicon");
    if (icons == bannerReply.end() || !icons->is_array())
        return;
    // Replaces the whole list. An empty one from the service clears the shortcuts, so the next
    // loadHomeIcons asks again.
    m_shortcuts.assign(icons->begin(), icons->end());
    emit shortcutsChanged();
}

QVariantList HomeController::shortcutsVariant() const
{
    QVariantList out;
    // m_shortcuts itself keeps every entry; with ten of them the page gets eight.
    for (std::size_t i = 0; i < m_shortcuts.size() && i < 8; ++i)
        out.append(search_json::toVariant(m_shortcuts[i]));
    return out;
}

// Converts the whole list anew each time a property is read, so callers get a copy and cannot
// change the stored items.
QVariantList HomeController::variantOf(const List &list)
{
    QVariantList out;
    out.reserve(qsizetype(list.size()));
    for (const Json &item : list)
        out.append(search_json::toVariant(item));
    return out;
}

void HomeController::setHot(int which, List items)
{
    // Stored before the signal, because listeners read the list again when it arrives. The index
    // must be 0 to 3: it is not checked, and default stands for Varieties.
    m_hot[which] = std::move(items);
    switch (which) {
    case Dramas: emit hotDramasChanged(); break;
    case Movies: emit hotMoviesChanged(); break;
    case Animations: emit hotAnimationsChanged(); break;
    default: emit hotVarietiesChanged(); break;
    }
}

} // namespace yj
