#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The process-wide play state shared by the catalogue, the player, the
// downloads and the account: names, position, flags, lines and episodes, the
// indices, the current play address and the current video controller.
//
// In QML: the singleton `PlayerGlobals`.
class PlayerGlobals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString currentVideoName READ currentVideoName WRITE setCurrentVideoName NOTIFY namesChanged)
    Q_PROPERTY(QString sourceName READ sourceName WRITE setSourceName NOTIFY namesChanged)
    Q_PROPERTY(QString episodeName READ episodeName WRITE setEpisodeName NOTIFY namesChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs WRITE setPositionMs NOTIFY positionChanged)
    Q_PROPERTY(bool noDataFlag READ noDataFlag WRITE setNoDataFlag NOTIFY flagsChanged)
    Q_PROPERTY(bool screenLocked READ screenLocked WRITE setScreenLocked NOTIFY flagsChanged)
    Q_PROPERTY(bool playingFlag READ playingFlag WRITE setPlayingFlag NOTIFY flagsChanged)

public:
    static constexpr auto Pending = "获取中";

    static PlayerGlobals &instance();
    static PlayerGlobals *create(QQmlEngine *, QJSEngine *);

    QString currentVideoName() const { return m_videoName; }
    QString sourceName() const { return m_sourceName; }
    QString episodeName() const { return m_episodeName; }
    qint64 positionMs() const { return m_positionMs; }
    bool noDataFlag() const { return m_noData; }
    bool screenLocked() const { return m_screenLocked; }
    bool playingFlag() const { return m_playing; }
    void setCurrentVideoName(const QString &v);
    void setSourceName(const QString &v);
    void setEpisodeName(const QString &v);
    void setPositionMs(qint64 v);
    void setNoDataFlag(bool v);
    void setScreenLocked(bool v);
    void setPlayingFlag(bool v);

    // Plain values (not observed).
    QString posterUrl;
    QString detailUrl;
    QVariant detailUa;
    QString webSearchUrl = QStringLiteral("1");
    QString webDetailList = QStringLiteral("1");
    QString webDetailXl = QStringLiteral("1");
    QString webDetailJs = QStringLiteral("1");
    QString webDetailJsUrl = QStringLiteral("1");
    int lineIndex = 0;
    int episodeIndex = 0;
    qint64 resumePositionMs = 0;
    QVariantList lines;           // PlaybackLine maps {xlname, playurl: [{name, url}]}
    QVariantList currentEpisodes; // EpisodeLink maps {name, url}
    bool playingDownloaded = false;
    bool landscapeRightActive = false;
    double playbackSpeed = 1.0;
    QString currentPlayUrl;
    QPointer<QObject> videoController;
    bool casting = false;

    // What a new watch page does first: clears the flags, the indices, the
    // position, the lines and episodes, sets the five web fields to "1" and
    // puts `freshController` in place. The names keep their last values.
    void resetPlayState(QObject *freshController = nullptr);

signals:
    void namesChanged();
    void positionChanged();
    void flagsChanged();

private:
    PlayerGlobals() = default;
    QString m_videoName = QString::fromUtf8(Pending);
    QString m_sourceName = QString::fromUtf8(Pending);
    QString m_episodeName = QString::fromUtf8(Pending);
    qint64 m_positionMs = 0;
    bool m_noData = false;
    bool m_screenLocked = false;
    bool m_playing = false;
};

} // namespace yj
