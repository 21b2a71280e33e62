#pragma once

#include "downloads/tasks/DownloadTask.h"
#include "platform/Controller.h"
#include "playback/player/VideoPlayer.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace yj {



// The offline player page's state and actions: orders the downloaded
// episodes, resumes the one watched last, plays HLS folders through the
// loopback media server and MP4 files by path, stores positions on a switch
// and when the page goes. The page (OfflinePlayerPage.qml) only binds.
class OfflinePlayerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString dramaName READ dramaName NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    // The current episode could not be started (no file, no loopback
    // server, the player refused it): nothing is loading any more.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // What went wrong, shown in the video area while `failed`.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    Q_PROPERTY(bool episodePanelOpen READ episodePanelOpen WRITE setEpisodePanelOpen NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY changed)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(bool longPressing READ longPressing NOTIFY changed)
    Q_PROPERTY(QString currentEpisode READ currentEpisode NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    // One map per episode: {name, id, current, marked}.
    Q_PROPERTY(QVariantList episodes READ episodeItems NOTIFY episodesChanged)
    Q_PROPERTY(QVariantList speeds READ speedItems CONSTANT)
    Q_PROPERTY(yj::VideoPlayer *player READ player NOTIFY playerChanged)

public:
    static constexpr int ControlsHideMs = 3000;
    static constexpr int ServerSettleMs = 500;

    explicit OfflinePlayerController(QObject *parent = nullptr);
    ~OfflinePlayerController() override;

    // The page's arguments: the task maps (as the task list gives them) and
    // the video's name. Starts loading (not awaited).
    Q_INVOKABLE void open(const QVariantList &tasks, const QString &dramaName);
    // The same from C++; the returned chain ends when the first episode is
    // playing (or has failed).
    QCoro::Task<void> loadOfflinePlayback(QList<DownloadTask> tasks, QString dramaName);

    // Tasks ordered by their episode names (numbers, then dates, then the
    // rest in their order).
    static QList<DownloadTask> sortEpisodes(const QList<DownloadTask> &tasks);
    // "mm:ss" of the minutes within the hour; "00:00" for a negative value.
    static QString formatMinutesSeconds(qint64 ms);
    // 0.75 -> "0.75x", 1 -> "1.0x".
    static QString speedLabel(double speed);

    // The address to play: a loopback playlist address for HLS, the file's
    // path for MP4; nullopt when there is nothing to play. `serverError` is
    // set when the loopback server could not start.
    QCoro::Task<std::optional<QString>> resolveOfflinePlayUrl(DownloadTask task, QString *serverError = nullptr);

    Q_INVOKABLE void switchEpisode(int index);
    QCoro::Task<void> switchOfflineEpisode(DownloadTask task);
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void tapVideo();
    Q_INVOKABLE void seekTo(qint64 ms);
    Q_INVOKABLE void seekBy(qint64 deltaMs);
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void showSpeedSheet();
    Q_INVOKABLE void startLongPress();
    Q_INVOKABLE void endLongPress();
    Q_INVOKABLE void toggleEpisodePanel() { setEpisodePanelOpen(!m_episodePanelOpen); }
    // The page is leaving: save (not awaited), stop the server, dispose the
    // player, restore the system UI. Runs once.
    Q_INVOKABLE void dispose();
    // Stores the current episode's position (only with an initialised player).
    QCoro::Task<void> saveOfflinePosition();

    QString dramaName() const { return m_dramaName; }
    bool loading() const { return m_loading; }
    bool initialised() const { return m_initialised; }
    bool failed() const { return m_failed; }
    QString failureText() const { return m_failed ? m_failureText : QString(); }
    bool playing() const { return m_playing; }
    bool fullscreen() const { return m_fullscreen; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool episodePanelOpen() const { return m_episodePanelOpen; }
    void setEpisodePanelOpen(bool open);
    qint64 positionMs() const { return m_positionUs / 1000; }
    qint64 durationMs() const { return m_durationUs / 1000; }
    QString positionText() const { return formatMinutesSeconds(positionMs()); }
    QString durationText() const { return formatMinutesSeconds(durationMs()); }
    double speed() const { return m_speed; }
    QString speedText() const { return speedLabel(m_speed); }
    bool longPressing() const { return m_longPressing; }
    QString currentEpisode() const { return m_current ? m_current->episode : QString(); }
    int currentIndex() const;
    QVariantList episodeItems() const;
    QVariantList speedItems() const;
    VideoPlayer *player() const { return m_player; }
    const QList<DownloadTask> &episodes() const { return m_episodes; }
    std::optional<DownloadTask> currentTask() const { return m_current; }

signals:
    void changed();
    void episodesChanged();
    void playerChanged();
    // The page opens its speed sheet.
    void speedSheetRequested();

private:
    QCoro::Task<DownloadTask> findResumeEpisode();
    QCoro::Task<void> startOfflinePlayback();
    QCoro::Task<void> restoreOfflinePosition(int generation);
    QCoro::Task<void> refreshMarks();
    void onPlayerChanged();
    void dropPlayer();
    void hideControls();
    void fail(const QString &message);

    QList<DownloadTask> m_episodes;
    std::optional<DownloadTask> m_current;
    QString m_dramaName;
    QPointer<VideoPlayer> m_player;
    QTimer *m_hideTimer = nullptr;
    QSet<QString> m_marked; // episode names with a stored position of at least 1 s
    int m_generation = 0;
    bool m_disposed = false;
    bool m_loading = true;
    bool m_initialised = false;
    bool m_failed = false;
    QString m_failureText;
    bool m_playing = false;
    bool m_fullscreen = false;
    bool m_controlsVisible = true;
    bool m_episodePanelOpen = false;
    qint64 m_positionUs = 0;
    qint64 m_durationUs = 0;
    double m_speed = 1.0;
    bool m_longPressing = false;
};

} // namespace yj
