/*
 * Finds browsable video sources, then loads the categories of the chosen one and the videos of the
 * current category. Control runs down a chain: loadDiscoverSources picks the first source and
 * awaits loadDiscoverCategories, which picks a category and awaits loadDiscoverVideos; switching
 * the source or category enters that chain further down. The steps share m_choice: each loader
 * notes the token before it suspends and compares it afterwards, along with a QPointer that tells
 * whether the controller still exists. Answers are parsed on a worker, while members are changed
 * and signals emitted in the controller's own methods.
 */
#include "catalogue/discover/DiscoverController.h"

#include "catalogue/discover/DiscoverReaders.h"
#include "catalogue/records/WatchRecord.h"
#include "catalogue/search/SearchJson.h"
#include "frame/net/HttpHelpers.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "platform/threads/FreeOffThread.h"
#include "platform/threads/WorkerPriority.h"
#include "platform/time/Clock.h"
#include "sources/store/SubscriptionStore.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

#include <memory>

namespace yj {

using Json = nlohmann::ordered_json;
using namespace discover;

namespace {

const bool declaredDiscoverController = ControllerRegistry::declare<DiscoverController>();

// The documents are asked for with this shortened Android web-view agent.
constexpr const char *DocumentUserAgent =
    "Mozilla/5.0 (Linux; Android 12; Redmi K30 Pro Build/SKQ1.220303.001; wv) AppleWebKit/537.36";
// Rows of an API list whose search address lacks this text are skipped as sources.
constexpr const char *VideoCmsMark = "api.php/provide/vod";

void discoverLog(const QString &line) { qInfo().noquote() << line; }

QString textMember(const Json &object, const char *key)
{
    return search_json::asText(search_json::member(object, key));
}

// Gives the bare address, to which the loaders join their own query: "host/vod?ac=list" becomes
// "host/vod". An address without a question mark comes back unchanged.
QString beforeQuery(const QString &url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return q < 0 ? url : url.left(q);
}

// A static inside a function is created on first use, so the hold can be set at any point of
// start-up.
std::function<void()> &readHold()
{
    static std::function<void()> hold;
    return hold;
}

// Reads an answer on a worker: a feed of a megabyte takes several frames.
// The rows come back in a shared box, so nothing copies them on this thread.
QCoro::Task<std::vector<Json>> readOffThread(QString answer, std::vector<Json> (*reader)(const QString &))
{
    // The hold is copied into the job here, before the worker runs, so a later setReadHoldForTests
    // only affects reads started after it.
    QFuture<std::shared_ptr<std::vector<Json>>> reading
        = runOnWorker(backgroundPool(), [answer = std::move(answer), reader, hold = readHold()] {
              if (hold)
                  hold();
              return std::make_shared<std::vector<Json>>(reader(answer));
          });
    // The rows are moved out of the box, so it can be emptied only once; this coroutine is its
    // only reader.
    const std::shared_ptr<std::vector<Json>> box = co_await reading;
    co_return std::move(*box);
}

} // namespace

DiscoverController::DiscoverController(QObject *parent) : Controller(parent) {}

void DiscoverController::setReadHoldForTests(std::function<void()> hold) { readHold() = std::move(hold); }

QCoro::Task<void> DiscoverController::start()
{
    // Not awaited: the switch is read while the timer below is already being set up.
    loadHomeSearchSwitch();
    QTimer *timer = Clock::makeTimer(StartDelayMs, this, true);
    // With this as the context object, the connection ends when the controller is destroyed.
    // isClosed() covers a controller that was closed within the delay but still exists.
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        if (!isClosed())
            loadDiscoverSources();
    });
    timer->start();
    co_return;
}

QCoro::Task<void> DiscoverController::loadHomeSearchSwitch()
{
    QPointer<DiscoverController> self(this);
    const auto stored = co_await JsonFileStore::read(QStringLiteral("homesearch"));
    if (!self)
        co_return;
    // A missing entry, or a stored text other than exactly "true", counts as off.
    const bool on = stored && *stored == QLatin1String("true");
    if (on != m_homeSearch) {
        m_homeSearch = on;
        emit homeSearchChanged();
    }
}

void DiscoverController::toggleHomeSearch()
{
    // Flipped at once, so that a second tap before the write ends flips back.
    const bool next = !m_homeSearch;
    m_homeSearch = next;
    emit homeSearchChanged();
    QPointer<DiscoverController> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine frame. Captures would live in the lambda object, which is gone
    // once this statement ends, while the write is still pending.
    [](QPointer<DiscoverController> self, bool next) -> QCoro::Task<void> {
        // (named: scripts/check-coawait-temporaries.py)
        const QString value = next ? QStringLiteral("true") : QStringLiteral("false");
        co_await JsonFileStore::write(QStringLiteral("homesearch"), value);
        // Reading the entry back makes the switch end on what the store really holds, not on what
        // was asked for.
        if (self)
            co_await self->loadHomeSearchSwitch();
    }(self, next);
}

// Looks for sources in two stages: the stored "search" entry first, and the subscriptions'
// documents only if that gave no candidate. It takes a new token at the start, so loads already
// under way drop their results. A return on a stale token leaves the loading flag alone, since the
// newer choice now drives it.
QCoro::Task<void> DiscoverController::loadDiscoverSources()
{
    QPointer<DiscoverController> self(this);
    const quint64 choice = newChoice();
    setLoading(true);
    std::vector<Json> candidates;

    const auto stored = co_await JsonFileStore::read(QStringLiteral("search"));
    if (!self || choice != m_choice)
        co_return;
    if (stored && !stored->isEmpty()) {
        const auto decoded = search_json::parse(*stored);
        if (decoded && decoded->is_array() && decoded->size() >= 2) {
            // A lambda called on the spot, so that one return can leave both loops. A row that is
            // not an object ends the reading of both lists, yet the candidates gathered before it
            // stay: with a bad third API row, the first two can still be used and the web list is
            // not read.
            [&] {
                const Json &api = (*decoded)[0];
                if (!api.is_array())
                    return;
                for (const Json &row : api) {
                    if (!row.is_object())
                        return;
                    const QString searchurl = textMember(row, "searchurl");
                    if (!searchurl.contains(QLatin1String(VideoCmsMark)))
                        continue;
                    const Json name = search_json::member(row, "name");
                    candidates.push_back({{"name", name.is_null() ? Json("API源") : name},
                                          {"url", beforeQuery(searchurl).toStdString()}});
                }
                // Unlike the API rows, web rows are not filtered by the mark, and their address is
                // kept whole, query included.
                const Json &web = (*decoded)[1];
                if (!web.is_array())
                    return;
                for (const Json &row : web) {
                    if (!row.is_object())
                        return;
                    const Json name = search_json::member(row, "name");
                    candidates.push_back({{"name", name.is_null() ? Json("站源码") : name},
                                          {"url", textMember(row, "searchUrl").toStdString()}});
                }
            }();
        }
    }

    if (candidates.empty()) {
        const auto subscriptions = co_await SubscriptionStore().loadSubscriptions();
        if (!self || choice != m_choice)
            co_return;
        // The documents are fetched one after another, and the token is compared after each, so a
        // newer choice stops the remaining requests. A document that fails or has another shape is
        // passed over without ending the search.
        for (const Subscription &s : subscriptions.value_or(QList<Subscription>())) {
            const auto reply = co_await getWithHeaders(s.dyurl, QString::fromLatin1(DocumentUserAgent),
                                                       DocumentSeconds, QString());
            if (!self || choice != m_choice)
                co_return;
            if (!reply || reply->isJson)
                continue;
            const auto document = search_json::parse(reply->text);
            if (!document || !document->is_object() || !document->contains("apiyuan"))
                continue;
            const Json &api = (*document)["apiyuan"];
            if (!api.is_array())
                continue;
            for (const Json &row : api) {
                // Ends this document only; the next subscription is still asked.
                if (!row.is_object())
                    break;
                const QString searchurl = textMember(row, "searchurl");
                if (!searchurl.contains(QLatin1String(VideoCmsMark)))
                    continue;
                // A source without a name takes the name of the subscription that lists it.
                const Json name = search_json::member(row, "name");
                candidates.push_back({{"name", name.is_null() ? Json(s.dyname.toStdString()) : name},
                                      {"url", beforeQuery(searchurl).toStdString()}});
            }
        }
    }

    // Keeps the first candidate for each address and the order they were found in: addresses A, B,
    // A give A, B, with the name of the first A.
    std::vector<Json> unique;
    for (Json &c : candidates) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const Json &u) { return u["url"] == c["url"]; });
        if (!seen)
            unique.push_back(std::move(c));
    }
    m_sources = std::move(unique);
    emit sourcesChanged();

    // A reload goes back to the first source, whichever was selected before. Loading stays on
    // here, because loadDiscoverCategories takes the flag over.
    if (!m_sources.empty()) {
        m_selected = m_sources.front();
        m_selectedIndex = 0;
        emit selectedSourceChanged();
        co_await loadDiscoverCategories();
        co_return;
    }
    setLoading(false);
    setError(true);
    showTextToast(QStringLiteral("没有找到可用的苹果CMS源"));
}

// Works under the current token instead of taking a new one, so callers that change the source
// must call newChoice() first. Without a selected source it returns without touching any flag.
QCoro::Task<void> DiscoverController::loadDiscoverCategories()
{
    if (m_selected.is_null())
        co_return;
    QPointer<DiscoverController> self(this);
    const quint64 choice = m_choice;
    setLoading(true);
    setError(false);
    const QString address = joinQuery(textMember(m_selected, "url"), QStringLiteral("ac=list&pg=1"));
    discoverLog(QStringLiteral("===== 【请求分类URL】: ") + address + QStringLiteral(" ====="));
    auto reply = co_await httpGetText(address, RequestSeconds);
    if (!self || choice != m_choice)
        co_return;
    if (!reply || reply->isJson) {
        setError(true);
        setLoading(false);
        co_return;
    }
    QCoro::Task<std::vector<Json>> reading = readOffThread(std::move(reply->text), &readCategories);
    std::vector<Json> categories = co_await std::move(reading);
    // A newer choice or a close while the answer was read drops it.
    if (!self || isClosed() || choice != m_choice)
        co_return;
    // The fallback list also matters for the code below, which dereferences begin() when no
    // top-level row is found and so needs at least one row.
    if (categories.empty())
        categories = defaultCategories();
    // The categories must be in place before setCurrentCategory runs, since syncTopCategory looks
    // the new id up in m_categories.
    setCategories(std::move(categories));

    auto current = std::find_if(m_categories.begin(), m_categories.end(), [](const Json &c) { return isTopLevel(c); });
    if (current == m_categories.end())
        current = m_categories.begin();
    const QString id = idText((*current)["id"]);
    setCurrentCategory(id);
    discoverLog(QStringLiteral("===== 设置当前分类: ") + idText((*current)["name"]) + QStringLiteral(" (id=") + id
        + QStringLiteral(") ====="));
    setLoading(false);
    co_await loadDiscoverVideos(false);
}

// Loads page 1 in place of the list, or the page after m_page at its end. Like the category
// loader, it runs under the caller's token.
QCoro::Task<void> DiscoverController::loadDiscoverVideos(bool isLoadMore)
{
    if (m_selected.is_null() || (isLoadMore && !m_hasMore))
        co_return;
    QPointer<DiscoverController> self(this);
    const quint64 choice = m_choice;
    discoverLog(QStringLiteral("===== loadMovies 开始, isLoadMore=%1 =====").arg(isLoadMore ? "true" : "false"));
    if (!isLoadMore) {
        m_videos.clear();
        setError(false);
    }
    setLoading(true);
    const QString category = m_currentCategoryId.isEmpty() ? QStringLiteral("1") : m_currentCategoryId;
    // m_page counts pages that have arrived and moves on only after a success. With m_page at 2,
    // page 3 is asked for; if that fails, the next attempt asks for page 3 again.
    const int pageNumber = isLoadMore ? m_page + 1 : 1;
    const QString address = joinQuery(textMember(m_selected, "url"),
                                      QStringLiteral("ac=detail&t=%1&pg=%2").arg(category).arg(pageNumber));
    discoverLog(QStringLiteral("===== 【请求影片URL】: ") + address + QStringLiteral(" ====="));
    auto reply = co_await httpGetText(address, RequestSeconds);
    if (!self)
        co_return;
    // Returns without resetting the loading flag, which by now belongs to the load of the newer
    // choice.
    if (choice != m_choice) {
        discoverLog(QStringLiteral("===== 丢弃过时的回复 ====="));
        co_return;
    }
    if (!reply || reply->isJson) {
        discoverLog(QStringLiteral("===== 加载影片失败: %1 =====")
                .arg(reply ? QStringLiteral("回复不是文本") : QStringLiteral("请求失败")));
        // A failed further page leaves the rows already shown and raises no error; only a failed
        // first page does.
        if (!isLoadMore) {
            m_videos.clear();
            setError(true);
        }
        setLoading(false);
        co_return;
    }
    // The page's rows are built on a worker and land below in one step,
    // moved into the list; a newer choice or a close meanwhile drops them
    // (and lets them go on a worker: a page can hold thousands).
    QCoro::Task<std::vector<Json>> reading = readOffThread(std::move(reply->text), &readVideos);
    std::vector<Json> items = co_await std::move(reading);
    if (!self || isClosed()) {
        freeOffThread(std::move(items));
        co_return;
    }
    if (choice != m_choice) {
        discoverLog(QStringLiteral("===== 丢弃过时的回复 ====="));
        freeOffThread(std::move(items));
        co_return;
    }
    discoverLog(QStringLiteral("===== 解析出影片数量: %1 =====").arg(items.size()));
    // The count has to be taken here, because both branches below move the rows away.
    const int count = int(items.size());
    if (isLoadMore) {
        m_videos.append(std::move(items));
        ++m_page;
    } else {
        m_videos.replace(std::move(items));
        m_page = 1;
    }
    // A full page is taken as a sign that more follow: 20 rows keep hasMore on, 19 turn it off. If
    // the last page happens to be full, one more request brings an empty page, which then ends the
    // paging.
    setHasMore(count >= PageSize);
    setLoading(false);
}

void DiscoverController::loadMoreDiscoverVideos()
{
    // loadDiscoverVideos raises the loading flag before it first suspends, so further calls are
    // refused here until that page has been dealt with.
    if (m_hasMore && !m_isLoading)
        loadDiscoverVideos(true);
}

void DiscoverController::selectCategory(const QString &id)
{
    if (id == m_currentCategoryId)
        return;
    // The token is taken before any state changes, so an answer for the previous category can no
    // longer land in the cleared list.
    newChoice();
    setCurrentCategory(id);
    m_videos.clear();
    setHasMore(true);
    m_page = 1;
    loadDiscoverVideos(false);
}

void DiscoverController::selectTopCategory(const QString &id)
{
    // The highlight is set first, so it also takes effect when selectCategory returns early
    // because the id is already current.
    setSelectedTop(id);
    selectCategory(id);
}

void DiscoverController::switchDiscoverSource(int index)
{
    if (index < 0 || index >= int(m_sources.size()) || index == m_selectedIndex)
        return;
    newChoice();
    const Json &source = m_sources[std::size_t(index)];
    discoverLog(QStringLiteral("===== 切换源: ") + textMember(source, "name") + QStringLiteral(" ====="));
    m_selected = source;
    m_selectedIndex = index;
    emit selectedSourceChanged();
    // Clearing the id lets the loader's setCurrentCategory see a change even if both sources begin
    // with the same category id. Without a change it would return early and the top-level chip
    // would not be matched to the new categories.
    setCurrentCategory(QString());
    setCategories({});
    m_videos.clear();
    setHasMore(true);
    m_page = 1;
    setError(false);
    loadDiscoverCategories();
}

void DiscoverController::onGridScroll(qreal offset, qreal maxOffset)
{
    const bool show = offset >= 300;
    if (show != m_showBackToTop) {
        m_showBackToTop = show;
        emit showBackToTopChanged();
    }
    // Asks for the next page shortly before the end: with a greatest offset of 1000, from 800 on.
    // If the whole grid scrolls by less than 200, the condition holds at offset 0 already.
    if (offset >= maxOffset - 200 && m_hasMore && !m_isLoading)
        loadMoreDiscoverVideos();
}

void DiscoverController::refreshDiscover()
{
    // A pull while one runs joins it: the indicator is already showing.
    if (m_refreshing)
        return;
    setRefreshing(true);
    QPointer<DiscoverController> self(this);
    [](QPointer<DiscoverController> self) -> QCoro::Task<void> {
        discoverLog(QStringLiteral("===== 下拉刷新开始 ====="));
        // self needs no test before this use, because the coroutine starts running inside the call
        // to refreshDiscover, while the controller still exists.
        co_await self->loadDiscoverSources();
        if (!self)
            co_return;
        if (!self->m_sources.empty()) {
            co_await self->loadDiscoverCategories();
            if (!self)
                co_return;
            if (!self->m_selected.is_null())
                co_await Clock::delay(300);
        }
        if (!self)
            co_return;
        // The early returns above are taken only when the controller is gone, so a living one gets
        // here and has its indicator turned off.
        emit self->scrollToTopRequested();
        discoverLog(QStringLiteral("===== 下拉刷新完成 ====="));
        self->setRefreshing(false);
    }(self);
}

void DiscoverController::setRefreshing(bool on)
{
    if (m_refreshing == on)
        return;
    m_refreshing = on;
    emit refreshingChanged();
}

void DiscoverController::reloadCategoriesIfEmpty()
{
    // Categories can be empty beside known sources when a source was switched, which clears them,
    // and the request for the new ones failed.
    if (m_categories.empty() && !m_sources.empty())
        loadDiscoverCategories();
}

QVariantMap DiscoverController::openDiscoverItem(int row) const
{
    const auto &rows = m_videos.rows();
    // The row comes from the view and may not fit the list any more; nothing is opened then and
    // the returned map is empty.
    if (row < 0 || row >= int(rows.size()))
        return {};
    const Json &item = rows[std::size_t(row)];
    QVariantMap out;
    // With the switch on, a card leads to a search for its title; otherwise it opens the video
    // itself, with a detail address built from the selected source and the row's vod_id.
    if (m_homeSearch) {
        QVariantMap args{{QStringLiteral("name"), search_json::toVariant(item["vod_name"])}};
        out = {{QStringLiteral("route"), QStringLiteral("/sousuo")}, {QStringLiteral("args"), args}};
    } else {
        const QString url = m_selected.is_null() ? QString() : textMember(m_selected, "url");
        const QString sourceName = m_selected.is_null() ? QString() : textMember(m_selected, "name");
        const QString detail = joinQuery(url, QStringLiteral("ac=detail&ids=") + textMember(item, "vod_id"));
        const Json args = kanArgsFromDiscover(textMember(item, "vod_name"), textMember(item, "vod_pic"), sourceName,
                                              detail, url);
        out = {{QStringLiteral("route"), QStringLiteral("/kan")}, {QStringLiteral("args"), search_json::toVariant(args)}};
    }
    Navigator::instance().push(out[QStringLiteral("route")].toString(), out[QStringLiteral("args")].toMap());
    return out;
}

QVariantMap DiscoverController::selectedSourceVariant() const
{
    return m_selected.is_null() ? QVariantMap() : search_json::toVariant(m_selected).toMap();
}

QVariantList DiscoverController::sourcesVariant() const
{
    QVariantList out;
    for (const Json &s : m_sources) {
        QVariantMap m = search_json::toVariant(s).toMap();
        if (search_json::member(s, "name").is_null())
            m[QStringLiteral("name")] = QStringLiteral("未知源");
        out << m;
    }
    return out;
}

// The id and name are read with [] on constant rows, which requires both keys to exist, so
// whatever fills m_categories has to supply them.
QVariantList DiscoverController::topCategories() const
{
    QVariantList out;
    for (const Json &c : m_categories)
        if (isTopLevel(c))
            out << QVariantMap{{QStringLiteral("id"), idText(c["id"])}, {QStringLiteral("name"), idText(c["name"])}};
    return out;
}

QVariantList DiscoverController::subCategories() const
{
    QVariantList out;
    if (m_selectedTopCategoryId.isEmpty())
        return out;
    // Compares ids as texts through idText. The top-level test keeps a top-level row out even if
    // its pid matches the selected id.
    for (const Json &c : m_categories)
        if (idText(search_json::member(c, "pid")) == m_selectedTopCategoryId && !isTopLevel(c))
            out << QVariantMap{{QStringLiteral("id"), idText(c["id"])}, {QStringLiteral("name"), idText(c["name"])}};
    return out;
}

// Like the setters below it, this signals only a real change, so callers may set the same value
// repeatedly without waking the bindings.
void DiscoverController::setLoading(bool on)
{
    if (on != m_isLoading) {
        m_isLoading = on;
        emit isLoadingChanged();
    }
}

void DiscoverController::setHasMore(bool on)
{
    if (on != m_hasMore) {
        m_hasMore = on;
        emit hasMoreChanged();
    }
}

void DiscoverController::setError(bool on)
{
    if (on != m_hasError) {
        m_hasError = on;
        emit hasErrorChanged();
    }
}

void DiscoverController::setCurrentCategory(const QString &id)
{
    if (id == m_currentCategoryId)
        return;
    m_currentCategoryId = id;
    emit currentCategoryIdChanged();
    syncTopCategory();
}

// Replaces the rows and announces them before a default chip is chosen; that choice can announce
// them a second time through setSelectedTop.
void DiscoverController::setCategories(std::vector<Json> categories)
{
    m_categories = std::move(categories);
    emit categoryRowsChanged();
    selectDefaultTopCategory();
}

void DiscoverController::setSelectedTop(const QString &id)
{
    if (id == m_selectedTopCategoryId)
        return;
    m_selectedTopCategoryId = id;
    emit selectedTopCategoryIdChanged();
    // subCategories() filters by the selected top-level id, so its rows change along with the chip
    // although m_categories does not.
    emit categoryRowsChanged();
}

void DiscoverController::selectDefaultTopCategory()
{
    // An earlier selection is kept when categories are reloaded; the default is for the case where
    // none has been made.
    if (m_categories.empty() || !m_selectedTopCategoryId.isEmpty())
        return;
    const auto top = std::find_if(m_categories.begin(), m_categories.end(), [](const Json &c) { return isTopLevel(c); });
    if (top == m_categories.end())
        return;
    const QString id = idText((*top)["id"]);
    setSelectedTop(id);
    discoverLog(QStringLiteral("===== 默认选中一级分类: ") + idText((*top)["name"]) + QStringLiteral(" ====="));
    // The loader sets the current category right after this; selecting here
    // as well would only repeat its first page.
}

// Moves the highlighted chip to the parent of the current category: a subcategory 6 with pid 1
// highlights 1, and a top-level category highlights itself. An id that is not among the categories
// leaves the highlight as it was.
void DiscoverController::syncTopCategory()
{
    if (m_currentCategoryId.isEmpty())
        return;
    const auto found = std::find_if(m_categories.begin(), m_categories.end(),
                                    [&](const Json &c) { return idText(c["id"]) == m_currentCategoryId; });
    if (found == m_categories.end())
        return;
    setSelectedTop(isTopLevel(*found) ? m_currentCategoryId : idText(search_json::member(*found, "pid")));
}

} // namespace yj
