#pragma once

#include "catalogue/detail/PlaybackLine.h"
#include "catalogue/detail/VideoDetailLoad.h"
#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace yj {

// The controller of one opening of the watch page "/kan": resets the play
// state (PlayerGlobals), loads the video's detail into playback lines from the route's
// arguments, resumes line, episode and position from the watch history and
// saves the watch record when the page closes.
//
// Each detail load carries a generation number, process-wide: the answer of
// a load that a newer load (or the close of its page) overtook is dropped.
class PlaySessionController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QString videoName READ videoName NOTIFY stateChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY stateChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY stateChanged)
    Q_PROPERTY(QString episodeName READ episodeName NOTIFY stateChanged)
    Q_PROPERTY(QString playAddress READ playAddress NOTIFY stateChanged)
    Q_PROPERTY(bool noData READ noData NOTIFY stateChanged)
    Q_PROPERTY(bool playingDownloaded READ playingDownloaded NOTIFY stateChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY stateChanged)
    Q_PROPERTY(int lineIndex READ lineIndex NOTIFY stateChanged)
    Q_PROPERTY(int episodeIndex READ episodeIndex NOTIFY stateChanged)
    Q_PROPERTY(QStringList lineLabels READ lineLabels NOTIFY stateChanged)
    Q_PROPERTY(QStringList episodeNames READ episodeNames NOTIFY stateChanged)
    Q_PROPERTY(QVariantList lines READ linesVariant NOTIFY stateChanged)

public:
    explicit PlaySessionController(QObject *parent = nullptr);
    ~PlaySessionController() override;

    // Uses these arguments instead of those of the newest "/kan" route.
    void setRouteArguments(const QVariantMap &arguments);

    QCoro::Task<void> start() override;
    // closePlaySession: clears the page's flags and saves the watch record.
    void close() override;

    // Loads the detail of the route's arguments into lines; with lines,
    // resumes from the history; without, raises the no-data flag.
    QCoro::Task<void> loadVideoDetail();
    QCoro::Task<void> resumeFromWatchHistory();
    // Makes the address the current play address (the player plays it).
    QCoro::Task<void> playEpisodeUrl(QString url);
    // The current record into `post` / `star` (nothing for a downloaded item).
    QCoro::Task<void> saveWatchRecord();
    QCoro::Task<void> saveFavourite();
    // The record of this moment, as the saves write it.
    WatchRecord currentRecord() const;

    // The no-data view's "重试一下".
    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectLine(int index);
    Q_INVOKABLE void selectEpisode(int index);

    QString videoName() const { return m_videoName; }
    QString sourceName() const { return m_sourceName; }
    QString posterUrl() const { return m_posterUrl; }
    QString episodeName() const { return m_episodeName; }
    QString playAddress() const { return m_playAddress; }
    bool noData() const { return m_noData; }
    bool playingDownloaded() const { return m_playingDownloaded; }
    int lineCount() const { return int(m_lines.size()); }
    int lineIndex() const { return m_lineIndex; }
    int episodeIndex() const { return m_episodeIndex; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 resumePositionMs() const { return m_resumePositionMs; }
    const PlaybackLines &lines() const { return m_lines; }
    const QList<EpisodeLink> &currentEpisodes() const { return m_currentEpisodes; }
    QStringList lineLabels() const;
    QStringList episodeNames() const;
    QVariantList linesVariant() const { return toVariantList(m_lines); }
    QString detailUrl() const { return m_detailUrl; }
    QVariant detailUa() const { return m_detailUa; }
    // searchUrl, detaillist, detailxl, detailjs, detailjsurl
    const std::array<QString, 5> &webFields() const { return m_webFields; }

    // The player publishes the position here.
    void setPositionMs(qint64 ms);

    // The generation of the newest load of the process.
    static quint64 currentLoadGeneration();

signals:
    void stateChanged();

private:
    QVariantMap routeArguments() const;
    void resetPlayState();
    void setNoData(bool on);
    void changed();
    // Copies the session's state into the process-wide play state that the
    // player, the downloads and the account read.
    void syncGlobals();
    void takePublishedPosition();
    bool m_syncing = false;

    std::optional<QVariantMap> m_explicitArguments;

    QString m_videoName = QStringLiteral("获取中");
    QString m_sourceName = QStringLiteral("获取中");
    QString m_episodeName = QStringLiteral("获取中");
    QString m_posterUrl;
    QString m_detailUrl;
    QVariant m_detailUa;
    std::array<QString, 5> m_webFields;
    PlaybackLines m_lines;
    QList<EpisodeLink> m_currentEpisodes;
    int m_lineIndex = 0;
    int m_episodeIndex = 0;
    qint64 m_positionMs = 0;
    qint64 m_resumePositionMs = 0;
    QString m_playAddress;
    bool m_noData = false;
    bool m_playingDownloaded = false;
    bool m_closed = false;
    bool m_nameFromRoute = false;     // this opening set the video's name
    bool m_resumed = false;           // line, episode and position restored
    bool m_positionPublished = false; // the player (or a choice) set the position

    WatchHistoryStore m_history;
    FavouritesStore m_favourites;
};

} // namespace yj
