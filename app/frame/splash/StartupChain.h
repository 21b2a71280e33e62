#pragma once

#include "frame/config/RemoteConfigRecords.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QTimer;

namespace yj {

struct ReplyData;

// The start-up chain behind the splash route: service line, remote
// configuration, update check, parse configuration, then the main tabs.
// One instance lives for the whole process, so the chain may outlive the
// splash route (a skip, a route replaced under it) without touching freed
// objects; the splash controller only mirrors its state.
class StartupChain : public QObject {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int percent READ percent NOTIFY progressChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY canSkipChanged)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY timedOutChanged)
    Q_PROPERTY(bool dialogShowing READ dialogShowing NOTIFY dialogShowingChanged)
    Q_PROPERTY(bool pillVisible READ pillVisible NOTIFY pillVisibleChanged)

public:
    // Real delays of the chain (scaled by yj::Clock).
    static constexpr int SkipPillDelayMs = 4000;
    static constexpr int ContinueDelayMs = 500;
    static constexpr int FinishDelayMs = 500;
    static constexpr int ExitDelayMs = 1000;
    // Request time-outs in seconds.
    static constexpr int LineFileSeconds = 3;
    static constexpr int ConfigSeconds = 3;
    static constexpr int ParseConfigSeconds = 5;

    static constexpr auto MainRoute = "/";
    static constexpr auto UpdateDialogPage = "qrc:/Yunjian/Frame/splash/UpdateDialog.qml";

    static StartupChain &instance();

    // Starts the chain and its 4 s pill timer; does nothing when the chain of
    // this run has already started.
    void begin();
    // A second splash (the demo page's check): a new run of the chain; the
    // older run stops at its next step. Once the chain or "跳过" left for the
    // main tabs, no run navigates there again (unlike reset()).
    void beginAnotherRun();
    // The pill "跳过": leaves for the main tabs at once (once per run).
    Q_INVOKABLE void skip();
    // The splash route is gone: its pill timer goes with it.
    void cancelStartTimer();
    // A fresh run (tests): forgets every state; a chain still in flight
    // stops at its next step.
    void reset();

    double progress() const { return m_progress / 100.0; }
    int percent() const { return m_progress; }
    QString statusText() const { return m_statusText; }
    bool canSkip() const { return m_canSkip; }
    bool timedOut() const { return m_timedOut; }
    bool dialogShowing() const { return m_dialogShowing; }
    bool pillVisible() const { return (m_canSkip || m_timedOut) && !m_dialogShowing; }
    bool skipped() const { return m_skipped; }
    bool finished() const { return m_finished; }
    bool started() const { return m_started; }
    // True once the chain has replaced the stack with "/" (or is about to).
    bool exitDone() const { return m_exitDone; }
    // Why the chain stopped early ("" while running or after a normal end).
    QString stopReason() const { return m_stopReason; }
    // The decoded configuration, kept for the update check.
    const std::optional<ordered_json> &remoteConfig() const { return m_remoteConfig; }

signals:
    void progressChanged();
    void statusTextChanged();
    void canSkipChanged();
    void timedOutChanged();
    void dialogShowingChanged();
    void pillVisibleChanged();
    // One per status change, in order (tests and logs follow the chain).
    void stepReported(double progress, const QString &text);
    void stopped(const QString &reason);

private:
    StartupChain();

    void advance(int hundredths, const QString &text);
    void setCanSkip(bool v);
    void setTimedOut(bool v);
    void setDialogShowing(bool v);
    void stop(quint64 run, const QString &reason);
    bool alive(quint64 run) const { return run == m_run; }

    QCoro::Task<void> run(quint64 run);
    QCoro::Task<void> startServiceLineCheck(quint64 run);
    QCoro::Task<void> checkServiceLines(quint64 run, std::optional<QString> primary, std::optional<QString> backup);
    QCoro::Task<std::optional<QString>> fetchLineFile(const QString &address);
    QCoro::Task<void> loadRemoteConfig(quint64 run);
    QCoro::Task<void> checkForUpdate(quint64 run);
    QCoro::Task<void> continueStartup(quint64 run);
    QCoro::Task<void> loadParseConfig(quint64 run);
    QCoro::Task<void> finishStartup(quint64 run);
    QCoro::Task<void> goToMainOnce(quint64 run);

    quint64 m_run = 0;
    bool m_started = false;
    int m_progress = 0; // hundredths
    QString m_statusText;
    bool m_canSkip = false;
    bool m_timedOut = false;
    bool m_dialogShowing = false;
    bool m_skipped = false;
    bool m_finished = false;
    bool m_exitDone = false;
    QString m_stopReason;
    std::optional<ordered_json> m_remoteConfig;
    QPointer<QTimer> m_startTimer;
};

} // namespace yj
