#pragma once

#include "catalogue/detail/PlaybackLine.h"
#include "catalogue/detail/VideoDetailLoad.h"
#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace yj {

// The controller of one opening of the watch page "/kan": resets the play
// state (PlayerGlobals, where all of it lives), loads the video's detail into
// playback lines from the route's arguments, resumes line, episode and
// position from the watch history, starts every episode (playEpisodeUrl:
// directly, or through the parse interfaces) and saves the watch record when
// the page closes.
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

    // The viewing start: resetPlayerState, system bars, then the detail load.
    QCoro::Task<void> start() override;
    // closePlaySession.
    void close() override;

    // Flags, indices, position, lists and web fields back to a fresh
    // viewing; a placeholder player in place.
    void resetPlayerState();

    // Loads the detail of the route's arguments into lines; with lines,
    // resumes from the history; without, raises the no-data flag.
    QCoro::Task<void> loadVideoDetail();
    QCoro::Task<void> resumeFromWatchHistory();

    // Starts the episode at the address: a media address plays directly,
    // any other goes through the current line's parse interfaces (starting
    // with `interfaceIndex` when given).
    void playEpisodeUrl(const QString &address, std::optional<int> interfaceIndex = std::nullopt);
    // A parse interface answered this media address.
    void playResolvedUrl(const QString &address);

    // The current record into `post` / `star` (nothing for a downloaded item).
    QCoro::Task<void> saveWatchRecord();
    QCoro::Task<void> saveFavourite();
    // The record of this moment, as the saves write it.
    WatchRecord currentRecord() const;

    // The no-data view's "重试一下".
    Q_INVOKABLE void retry();
    // The failure view's "重试": the current episode again.
    Q_INVOKABLE void retryEpisode();
    // Forgets the saved and the published position (another episode starts).
    void clearPositions();
    // The failure view's "换源": another line, or at the last line back to
    // the search.
    Q_INVOKABLE void switchSourceAction();
    // Back to the search results, or a new search for the title when there
    // are none.
    Q_INVOKABLE void openSourceSearch();

    QString videoName() const;
    QString sourceName() const;
    QString posterUrl() const;
    QString episodeName() const;
    QString playAddress() const;
    bool noData() const;
    bool playingDownloaded() const;
    int lineCount() const;
    int lineIndex() const;
    int episodeIndex() const;
    qint64 positionMs() const;
    qint64 resumePositionMs() const;
    const PlaybackLines &lines() const;
    const QList<EpisodeLink> &currentEpisodes() const;
    QStringList lineLabels() const;
    QStringList episodeNames() const;
    QVariantList linesVariant() const { return toVariantList(lines()); }
    QString detailUrl() const;
    QVariant detailUa() const;
    // searchUrl, detaillist, detailxl, detailjs, detailjsurl
    std::array<QString, 5> webFields() const;

    // The player publishes the position here.
    void setPositionMs(qint64 ms);

    // False: the saved position is still to be applied at the next
    // initialisation of a player.
    bool restoredPosition = false;

    bool isSessionClosed() const { return m_closed; }

    // The session that started the newest viewing or play (null once it
    // closed or went away).
    static PlaySessionController *active();
    // The generation of the newest load of the process.
    static quint64 currentLoadGeneration();

signals:
    void stateChanged();

private:
    QVariantMap routeArguments() const;
    void setNoData(bool on);
    void becomeActive();
    QCoro::Task<void> chooseLineInDialog();
    // Pauses the player and leaves the page (closing what is open above it);
    // a new search for the title when the last search found nothing.
    void leaveForSearch();

    std::optional<QVariantMap> m_explicitArguments;
    bool m_closed = false;
    bool m_resetting = false;
    bool m_nameFromRoute = false;     // this opening set the video's name
    bool m_resumed = false;           // line, episode and position restored
    bool m_positionPublished = false; // the player (or a choice) set the position

    WatchHistoryStore m_history;
    FavouritesStore m_favourites;
};

} // namespace yj
