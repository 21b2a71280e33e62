#pragma once

#include "catalogue/search/SearchGroupModel.h"
#include "catalogue/search/SearchGrouping.h"
#include "catalogue/search/SearchLanes.h"
#include "platform/Controller.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace yj {

class VideoSearchState;
struct SearchSourceRows;

// The controller of the search page "/sousuo": one keyword searched across
// every API source and web source at once. A run loads the local rows,
// fetches the subscription documents one after another, then sends one
// request per source; each source's hits go into the shared result list as
// they arrive. The sources, API and web, are asked and read on the search
// lanes (threads of their own); their completions come back in batches and
// are applied a slice per turn of the loop. Every run carries a generation
// number: completions of an older run are dropped, so the counters and the
// list of overlapping runs never mix.
class VideoSearchController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(bool noResult READ noResult NOTIFY noResultChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(bool autofocus READ autofocus NOTIFY autofocusChanged)
    // The results grouped by title, for the result list.
    Q_PROPERTY(yj::SearchGroupModel *groupModel READ groupModel CONSTANT)

public:
    static constexpr auto PlaceholderKeyword = "无历史记录";
    static constexpr int DocumentSeconds = 3;
    static constexpr int SourceSeconds = 5;
    // A run of at least this many rows writes them under "search" from a text
    // made on the database thread.
    static constexpr int OffThreadStoreRows = 100;

    explicit VideoSearchController(QObject *parent = nullptr);
    ~VideoSearchController() override;

    // Reads the route argument {name: title}: with a text title the field is
    // filled, autofocus goes off and a run starts.
    QCoro::Task<void> start() override;
    void close() override;
    // The start's work for a given argument map.
    void startWithArguments(const QVariant &arguments);

    bool searching() const { return m_searching; }
    bool noResult() const { return m_noResult; }
    int total() const { return m_total; }
    int done() const { return m_done; }
    bool autofocus() const { return m_autofocus; }
    bool isFinished() const { return m_done >= m_total; }
    quint64 generation() const { return m_generation; }
    // Answers that came back after their run was replaced or closed and
    // were dropped (for tests and the benchmarks).
    int droppedAnswers() const { return m_droppedAnswers->load(std::memory_order_relaxed); }
    // Keywords as this controller last read them from "searchlishi".
    QStringList history() const { return m_history; }

    // A new run for the current keyword (no awaiting: the stages chain).
    Q_INVOKABLE void startVideoSearch();
    // The run itself; completes once every request of it has been sent.
    QCoro::Task<void> runVideoSearch();

    // Page actions.
    Q_INVOKABLE void setKeywordFromField(const QString &text);
    // The "搜索" button: a blank keyword gives a toast instead of a run.
    Q_INVOKABLE void submitSearch();
    // The keyboard's submit: a blank text does nothing.
    Q_INVOKABLE void submitFromKeyboard(const QString &text);
    // The field's clear icon.
    Q_INVOKABLE void clearSearchField();
    // A history chip.
    Q_INVOKABLE void searchKeywordChip(const QString &keyword);

    // The results grouped by title. The model follows the result list once
    // per turn of the event loop, however many sources complete in it, and
    // then groupsChanged comes.
    SearchGroupModel *groupModel() const { return m_groupModel; }
    // Its rows as they stand now: {name, imgurl, wanjie, lineCount}.
    QVariantList groups() const;
    // The lines of one title for the line picker: {label, xianlu}.
    Q_INVOKABLE QVariantList linesFor(const QString &title) const;
    // The 10-key argument map of "/kan" for a line of a title, in key order.
    nlohmann::ordered_json watchArguments(const QString &title, const QString &cover, int lineIndex) const;
    // Opens "/kan" for that line.
    Q_INVOKABLE bool openLine(const QString &title, const QString &cover, int lineIndex);

    // Completion step of one source of run `generation`; dropped when that
    // run is no longer the current one. Applies at once: the run's own
    // sources go through it in the order their replies arrived.
    void completeSourceSearch(quint64 generation, const nlohmann::ordered_json &row,
                              std::vector<nlohmann::ordered_json> hits);
    // Puts the keyword in front of "searchlishi".
    QCoro::Task<void> saveSearchKeyword(QString keyword);

signals:
    void searchingChanged();
    void noResultChanged();
    void progressChanged();
    void autofocusChanged();
    void groupsChanged();
    // The field gives up its focus (the keyboard closes).
    void unfocusRequested();
    // A run's last source completed.
    void runFinished();

private:
    // Each source of the current run took a ticket when its answer came; its
    // hits are applied in ticket order, so an answer read on a worker thread
    // never overtakes one that arrived before it.
    void finishSource(quint64 generation, quint64 ticket, nlohmann::ordered_json row,
                      std::vector<nlohmann::ordered_json> hits);
    void resetTickets();
    // Ends the current run's link to the lanes: its later answers are not
    // read and are dropped here.
    void dropLaneRun();
    void receiveCompletions(quint64 generation, std::vector<SearchCompletion> batch);
    void applyCompletions();
    QCoro::Task<bool> loadSubscriptionSourceLists(quint64 generation, QStringList documentUrls);
    QCoro::Task<void> dispatchVideoSearch(quint64 generation);
    // Writes the run's rows under "search", without being awaited.
    static QCoro::Task<void> storeSourceRows(SearchSourceRows rows);
    void setSearching(bool value);
    void setNoResult(bool value);
    void setProgress(int total, int done);
    void updateNoResultFlag();
    void markGroupsChanged();

    VideoSearchState &m_state;
    bool m_autofocus = true;
    bool m_searching = false;
    bool m_noResult = false;
    int m_total = 0;
    int m_done = 0;
    // The sources this run asks (`total` can count fewer): the run ends when
    // all of them completed.
    int m_runSources = 0;
    quint64 m_generation = 0;
    QStringList m_history;
    SearchGroupModel *const m_groupModel;
    bool m_groupsSignalQueued = false;
    struct PendingCompletion {
        nlohmann::ordered_json row;
        std::vector<nlohmann::ordered_json> hits;
    };
    quint64 m_nextApply = 0;
    std::map<quint64, PendingCompletion> m_pending;
    std::shared_ptr<SearchRun> m_laneRun;
    // Completions received and not yet applied (a few per turn of the loop).
    std::deque<SearchCompletion> m_inbox;
    quint64 m_inboxGeneration = 0;
    bool m_applyQueued = false;
    // Counted here and on the lanes (answers of a dropped run).
    const std::shared_ptr<std::atomic<int>> m_droppedAnswers = std::make_shared<std::atomic<int>>(0);
};

} // namespace yj
