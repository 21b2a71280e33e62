/*
 * Runs a search for the page and feeds the hits into the shared search state. A run reads the
 * local rows on the database thread, adds the rows of the subscription documents and hands
 * everything to the search lanes; the answers come back in batches, wait in an inbox and are
 * applied in ticket order. Starting a run or closing the page raises m_generation, and the steps
 * of a run compare their own number with it, so an outdated run stops. The rows and the keyword
 * history are stored on the way for later runs.
 */
#include "catalogue/search/VideoSearchController.h"

#include "catalogue/search/SearchGrouping.h"
#include "catalogue/search/SearchJson.h"
#include "catalogue/search/SearchLanes.h"
#include "catalogue/search/VideoSearchState.h"
#include "frame/database/VideoDatabaseThread.h"
#include "frame/store/JsonFileStore.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/memory/HeapRelease.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/SubscriptionStore.h"
#include "sources/store/WebSourceStore.h"
#include "sources/subscriptions/SubscriptionDocuments.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>

namespace yj {

using search_json::Json;

namespace {
const bool declaredVideoSearchController = ControllerRegistry::declare<VideoSearchController>();
constexpr auto SourcesKey = "search";
constexpr auto SearchHistoryKey = "searchlishi";
// Time that applying received completions may take in one turn of the loop.
constexpr qint64 ApplyBudgetNs = 3'000'000;

// The local rows of a run as stage 1 reads them.
struct LocalSourceRows {
    QStringList documentUrls;
    SearchSourceRows rows;
};

// Reads dingyue, apiyuan and zhanyuan in that order (on the database thread:
// a thousand rows take longer than a frame).
LocalSourceRows readLocalSourceRows()
{
    LocalSourceRows local;
    // waitFor does not return until the load is finished, so this function must not be called
    // directly on the UI thread; runVideoSearch hands it to the database thread.
    const auto subscriptions = QCoro::waitFor(SubscriptionStore().loadSubscriptions());
    const auto apiRows = QCoro::waitFor(ApiSourceStore().loadApiSources());
    const auto webRows = QCoro::waitFor(WebSourceStore().loadWebSources());
    // A load that gave nothing leaves its part empty and the others are still used.
    if (apiRows)
        for (const ApiSource &row : *apiRows)
            local.rows.api.push_back(row.toRow());
    if (webRows)
        for (const WebSource &row : *webRows)
            local.rows.web.push_back(row.toRow());
    if (subscriptions)
        for (const Subscription &s : *subscriptions)
            local.documentUrls << s.dyurl;
    return local;
}

} // namespace

VideoSearchController::VideoSearchController(QObject *parent)
    : Controller(parent), m_state(VideoSearchState::instance()), m_groupModel(new SearchGroupModel(this))
{
    connect(&m_state, &VideoSearchState::resultsChanged, this, &VideoSearchController::markGroupsChanged);
}

VideoSearchController::~VideoSearchController()
{
    // The deliver callback holds a plain `this`, so the run has to be dropped while the object
    // still exists.
    dropLaneRun();
}

QCoro::Task<void> VideoSearchController::start()
{
    // The route instance that registered this controller is the newest
    // "/sousuo" on the stack.
    const auto &stack = Navigator::instance().stack();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (it->name == QLatin1String("/sousuo")) {
            startWithArguments(it->arguments);
            break;
        }
    }
    co_return;
}

void VideoSearchController::startWithArguments(const QVariant &arguments)
{
    // Arguments without a text under "name" leave the page as it is and start no search.
    if (arguments.typeId() != QMetaType::QVariantMap)
        return;
    const QVariant name = arguments.toMap().value(QStringLiteral("name"));
    if (name.typeId() != QMetaType::QString)
        return;
    m_state.setSearchKeyword(name.toString());
    m_state.setSearchFieldText(name.toString());
    if (m_autofocus) {
        m_autofocus = false;
        emit autofocusChanged();
    }
    startVideoSearch();
}

void VideoSearchController::close()
{
    ++m_generation; // late completions of this page's runs are dropped
    resetTickets();
    dropLaneRun();
    m_state.setSearchFieldText(QString());
    m_state.setSearchKeyword(QString());
    m_state.clearResults();
    setSearching(false);
    ToastService::instance().closeAllLoading();
    // the results and their groups go with this page
    releaseHeapAfterClose();
}

void VideoSearchController::startVideoSearch()
{
    runVideoSearch();
}

QCoro::Task<void> VideoSearchController::runVideoSearch()
{
    // The controller may be destroyed while a co_await is pending. After each wait `self` is
    // tested before a member is touched.
    QPointer<VideoSearchController> self(this);
    // Raising the number outdates earlier runs: if run 4 is still waiting when run 5 starts, run 4
    // resumes, finds 5 in m_generation and returns.
    const quint64 generation = ++m_generation;
    resetTickets();
    dropLaneRun();

    // Stage 1: the local rows, read on the database thread. The previous hits
    // stay visible until dispatch.
    m_state.rows() = SearchSourceRows();
    QCoro::Task<LocalSourceRows> reading = videoDatabaseOffThread(readLocalSourceRows);
    LocalSourceRows local = co_await std::move(reading);
    // The order matters: m_generation may be read only once `self` is known to be alive.
    if (!self || generation != m_generation)
        co_return;
    m_state.rows() = std::move(local.rows);

    // Stage 2: the subscription documents, one after another.
    const QStringList documentUrls = local.documentUrls;
    if (!co_await loadSubscriptionSourceLists(generation, documentUrls) || !self)
        co_return;

    // Stage 3.
    co_await dispatchVideoSearch(generation);
}

QCoro::Task<bool> VideoSearchController::loadSubscriptionSourceLists(quint64 generation, QStringList documentUrls)
{
    QPointer<VideoSearchController> self(this);
    ToastService::instance().showLoading();
    // (a named function: GCC 12 destroys a temporary made in the co_await
    // expression twice, and with it the QPointer the lambda holds)
    const std::function<bool()> stillWanted = [self, generation] { return self && generation == self->m_generation; };
    const auto documents = co_await fetchSubscriptionDocuments(documentUrls, DocumentSeconds, stillWanted);
    if (!documents)
        co_return false;
    // appendDocuments also removes duplicates. Without subscriptions it is not called, so the
    // local rows are searched as they were read, duplicates included.
    if (!documentUrls.isEmpty())
        m_state.rows().appendDocuments(*documents);
    co_return true;
}

QCoro::Task<void> VideoSearchController::dispatchVideoSearch(quint64 generation)
{
    QPointer<VideoSearchController> self(this);
    ToastService::instance().closeAllLoading();
    const QString keyword = m_state.searchKeyword();
    // The placeholder ends the run before the history is saved and the earlier hits are cleared.
    if (keyword == QString::fromUtf8(PlaceholderKeyword))
        co_return;

    setProgress(0, 0);
    // Not awaited: reading and writing the history goes on beside the search.
    saveSearchKeyword(keyword);
    emit unfocusRequested();
    m_state.clearResults();
    setSearching(true);

    SearchSourceRows &rows = m_state.rows();
    if (!rows.empty()) {
        setProgress(rows.total(), 0);
        // The rows are passed by value because the task may outlast this run, while a new run
        // replaces m_state.rows().
        storeSourceRows(rows);
    } else {
        // Neither the local tables nor the subscriptions gave a row, so the rows stored by an
        // earlier run are tried.
        const auto stored = co_await JsonFileStore::read(QString::fromLatin1(SourcesKey));
        if (!self || generation != m_generation)
            co_return;
        bool ok = false;
        m_state.rows() = SearchSourceRows::fromStoredText(stored, &ok);
        // A value only partly usable still has its API list searched, but
        // the run counts no source: `total` stays 0.
        if (ok)
            setProgress(m_state.rows().total(), 0);
        else
            setNoResult(true);
    }
    // Kept apart from m_total for stored text that is only partly usable: with three API rows read
    // and `ok` false, m_total stays 0, yet runFinished must wait for three completions.
    m_runSources = m_state.rows().total();

    qDebug().noquote() << "---***搜索开始***---" << keyword << "sources:" << m_total;
    // The sources are asked and their answers read on the search lanes, the
    // requests in row order; the lanes take copies of the rows.
    std::vector<Json> api = m_state.rows().api;
    std::vector<Json> web = m_state.rows().web;
    if (api.empty() && web.empty())
        co_return;
    // (the run is dropped before this controller goes: see dropLaneRun)
    auto deliver = [this, generation](std::vector<SearchCompletion> batch) {
        receiveCompletions(generation, std::move(batch));
    };
    // The counter is shared with the run, so a lane can still count a late answer after the run
    // was dropped or this controller destroyed.
    m_laneRun = std::make_shared<SearchRun>(this, std::move(deliver), m_droppedAnswers);
    searchSourcesOnLanes(m_laneRun, keyword, std::move(api), std::move(web), SourceSeconds);
}

void VideoSearchController::dropLaneRun()
{
    // Others may still hold the run, so letting go of this pointer would not stop it; drop() has
    // to come first.
    if (m_laneRun)
        m_laneRun->drop();
    m_laneRun.reset();
}

void VideoSearchController::receiveCompletions(quint64 generation, std::vector<SearchCompletion> batch)
{
    // Answers of an outdated run are counted as dropped and not applied.
    if (generation != m_generation) {
        *m_droppedAnswers += int(batch.size());
        return;
    }
    // The inbox holds completions of one generation at a time, which is why a single
    // m_inboxGeneration is enough. Leftovers of an earlier run are counted and removed before the
    // new ones go in.
    if (m_inboxGeneration != generation) {
        *m_droppedAnswers += int(m_inbox.size());
        m_inbox.clear();
        m_inboxGeneration = generation;
    }
    for (SearchCompletion &c : batch)
        m_inbox.push_back(std::move(c));
    // One slice per turn of the loop: with a slice already queued, these wait for it.
    if (!m_applyQueued)
        applyCompletions();
}

void VideoSearchController::applyCompletions()
{
    // A burst of answers is applied a slice per turn, so the loop keeps turning.
    QElapsedTimer clock;
    clock.start();
    while (!m_inbox.empty()) {
        // Compared again on each pass, because applying a completion emits signals and a listener
        // may start another run or close the page.
        const quint64 generation = m_inboxGeneration;
        if (generation != m_generation) {
            *m_droppedAnswers += int(m_inbox.size());
            m_inbox.clear();
            return;
        }
        // The budget of 3 ms is tested between completions, so one that takes long is still
        // finished. What remains stays in the inbox for a queued call, and the loop can handle
        // other events first.
        if (clock.nsecsElapsed() > ApplyBudgetNs) {
            if (!m_applyQueued) {
                m_applyQueued = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // Cleared before the slice runs, so that the slice can queue its successor
                        // when it exceeds the budget too.
                        m_applyQueued = false;
                        applyCompletions();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        SearchCompletion next = std::move(m_inbox.front());
        m_inbox.pop_front();
        finishSource(generation, next.ticket, std::move(next.row), std::move(next.hits));
    }
}

QCoro::Task<void> VideoSearchController::storeSourceRows(SearchSourceRows rows)
{
    if (rows.total() < OffThreadStoreRows) {
        JsonFileStore::write(QString::fromLatin1(SourcesKey), QString::fromStdString(rows.toStoredText()));
        co_return;
    }
    // The text of many rows is made on the database thread; jobs there run in
    // order, so a later run's rows are read after this write.
    // (named values: GCC 12 destroys a temporary made in the co_await expression twice)
    auto makeText = [rows = std::move(rows)] { return rows.toStoredText(); };
    QCoro::Task<std::string> made = videoDatabaseOffThread(std::move(makeText));
    const std::string text = co_await std::move(made);
    // No member is used after the wait, so the task needs no check that the controller still
    // exists.
    JsonFileStore::write(QString::fromLatin1(SourcesKey), QString::fromStdString(text));
}

void VideoSearchController::finishSource(quint64 generation, quint64 ticket, Json row, std::vector<Json> hits)
{
    if (generation != m_generation)
        return;
    // A completion waits here until all lower tickets are applied. If tickets arrive as 0, 2, 1,
    // then 0 is applied at once, 2 is kept, and the arrival of 1 applies 1 and then 2. This relies
    // on each ticket taken leading to a completion: a missing one would hold back all later ones.
    m_pending.emplace(ticket, PendingCompletion{std::move(row), std::move(hits)});
    while (!m_pending.empty() && m_pending.begin()->first == m_nextApply) {
        // The entry is taken out and the counter raised before the completion is applied. A
        // listener that starts another run resets both, and raising the counter afterwards would
        // make the new run skip its ticket 0.
        auto node = m_pending.extract(m_pending.begin());
        ++m_nextApply;
        completeSourceSearch(generation, node.mapped().row, std::move(node.mapped().hits));
        if (generation != m_generation) // a listener started another run
            return;
    }
}

void VideoSearchController::resetTickets()
{
    // (each run's tickets count from 0 on a SearchRun of its own)
    m_pending.clear();
    // Without this reset a new run would stall: with the counter left at 7, its ticket 0 would
    // never match.
    m_nextApply = 0;
}

void VideoSearchController::completeSourceSearch(quint64 generation, const Json &row, std::vector<Json> hits)
{
    if (generation != m_generation)
        return;
    if (!hits.empty())
        m_state.placeHits(row, std::move(hits));
    updateNoResultFlag();
    setProgress(m_total, m_done + 1);
    if (m_done == m_runSources) {
        qDebug().noquote() << "---***搜索结束***---";
        emit runFinished();
    }
}

void VideoSearchController::updateNoResultFlag()
{
    setNoResult(!m_state.hasResults() && m_done == m_total);
}

QCoro::Task<void> VideoSearchController::saveSearchKeyword(QString keyword)
{
    QPointer<VideoSearchController> self(this);
    const auto stored = co_await JsonFileStore::read(QString::fromLatin1(SearchHistoryKey));
    // The generation is not compared here: the keyword is saved even if another run has started
    // meanwhile.
    if (!self)
        co_return;
    std::optional<Json> read;
    const QStringList list = pushSearchKeyword(keyword, stored, m_history, &read);
    // m_history takes the list as it was read, without the new keyword. It is the fallback for a
    // later call that cannot read the stored text.
    if (read) {
        m_history.clear();
        for (const Json &e : *read)
            m_history << search_json::asText(e);
    }
    Json out = Json::array();
    for (const QString &k : list)
        out.push_back(k.toStdString());
    co_await JsonFileStore::write(QString::fromLatin1(SearchHistoryKey), QString::fromStdString(out.dump()));
}

void VideoSearchController::setKeywordFromField(const QString &text)
{
    m_state.setSearchFieldText(text);
    m_state.setSearchKeyword(text);
}

void VideoSearchController::submitSearch()
{
    if (m_state.searchKeyword().trimmed().isEmpty()) {
        showTextToast(QStringLiteral("请输入搜索内容"));
        return;
    }
    startVideoSearch();
}

void VideoSearchController::submitFromKeyboard(const QString &text)
{
    // The text passed in only decides whether to search. The keyword used is the one in the state,
    // so setKeywordFromField has to have stored it before.
    if (text.trimmed().isEmpty())
        return;
    startVideoSearch();
}

void VideoSearchController::clearSearchField()
{
    m_state.setSearchFieldText(QString());
    m_state.setSearchKeyword(QString());
    // Only the flag changes. The run keeps its generation, so its remaining answers are still
    // applied.
    setSearching(false);
}

void VideoSearchController::searchKeywordChip(const QString &keyword)
{
    m_state.setSearchFieldText(keyword);
    m_state.setSearchKeyword(keyword);
    startVideoSearch();
}

QVariantList VideoSearchController::linesFor(const QString &title) const
{
    QVariantList out;
    const auto lines = searchLinesFor(m_state.searchResults(), title);
    // Labels count from 1 and indexes from 0: a second line without `xianlu` is labelled 线路 2 and
    // has index 1, the number watchArguments takes as lineIndex.
    int position = 1;
    for (const SearchLine &line : lines) {
        const Json xianlu = search_json::member(line, "xianlu");
        QVariantMap item;
        item.insert(QStringLiteral("label"), xianlu.is_null() ? QStringLiteral("线路 %1").arg(position)
                                                               : search_json::asText(xianlu));
        item.insert(QStringLiteral("index"), position - 1);
        out << item;
        ++position;
    }
    return out;
}

Json VideoSearchController::watchArguments(const QString &title, const QString &cover, int lineIndex) const
{
    const auto lines = searchLinesFor(m_state.searchResults(), title);
    // The lines are looked up anew, so an index handed out by linesFor may no longer fit once the
    // results have changed. Null tells openLine to open nothing.
    if (lineIndex < 0 || size_t(lineIndex) >= lines.size())
        return nullptr;
    const SearchLine &line = lines[size_t(lineIndex)];
    Json map = Json::object();
    map["name"] = title.toStdString();
    map["imgurl"] = cover.toStdString();
    map["laiyuan"] = search_json::member(line, "xianlu");
    // A key the line lacks is written as null, so the map has the same keys for every line.
    for (const char *key : {"detailurl", "detailua", "searchUrl", "detaillist", "detailxl", "detailjs", "detailjsurl"})
        map[key] = search_json::member(line, key);
    return map;
}

bool VideoSearchController::openLine(const QString &title, const QString &cover, int lineIndex)
{
    const Json arguments = watchArguments(title, cover, lineIndex);
    if (arguments.is_null())
        return false;
    return Navigator::instance().push(QStringLiteral("/kan"), search_json::toVariant(arguments).toMap()) != 0;
}

void VideoSearchController::setSearching(bool value)
{
    if (m_searching == value)
        return;
    m_searching = value;
    emit searchingChanged();
}

void VideoSearchController::setNoResult(bool value)
{
    if (m_noResult == value)
        return;
    m_noResult = value;
    emit noResultChanged();
}

void VideoSearchController::setProgress(int total, int done)
{
    if (m_total == total && m_done == done)
        return;
    // Both values are set before the one signal, so a listener never sees a new total beside an
    // old count.
    m_total = total;
    m_done = done;
    emit progressChanged();
}

void VideoSearchController::markGroupsChanged()
{
    // Several changes before the queued call runs lead to one update, which reads the results as
    // they are by then.
    if (m_groupsSignalQueued)
        return;
    m_groupsSignalQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the sync and the signal, so a change made by a listener queues a
            // further update and is not lost.
            m_groupsSignalQueued = false;
            m_groupModel->sync(m_state.searchResults(), m_state.resultsEpoch());
            emit groupsChanged();
        },
        Qt::QueuedConnection);
}

QVariantList VideoSearchController::groups() const
{
    // An update may still be queued at this point, so the model is synced here too and the
    // snapshot matches the current results.
    m_groupModel->sync(m_state.searchResults(), m_state.resultsEpoch());
    return m_groupModel->snapshot();
}

} // namespace yj
