#pragma once

#include "catalogue/detail/PlaybackLine.h"
#include "downloads/controller/DownloadController.h"
#include "downloads/offline/DownloadManagerController.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace yj {

// The episode download sheet's state: the current line's episodes (taken
// from PlayerGlobals when the sheet opens) in groups of 30, the download
// state of each episode of this video, and the tap that adds a download.
class EpisodeDownloadSheetController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString countText READ countText CONSTANT)
    Q_PROPERTY(QStringList groupLabels READ groupLabels CONSTANT)
    Q_PROPERTY(int currentGroup READ currentGroup WRITE setCurrentGroup NOTIFY changed)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    // One map per tile of the current group: {key, name, status (-1: none)}.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // The same tiles for the grid: a status refresh changes rows in place
    // (the grid keeps its scroll position); another group resets them.
    Q_PROPERTY(yj::DownloadRowsModel *tileModel READ tileModel CONSTANT)

public:
    static constexpr int FirstRefreshMs = 500;
    static constexpr int RefreshIntervalMs = 2000;
    using Adder = std::function<QCoro::Task<void>(QString video, QString episode, QString url, QString cover)>;

    // Takes the groups and the video from PlayerGlobals, makes sure a
    // DownloadController is registered and loads the states.
    explicit EpisodeDownloadSheetController(QObject *parent = nullptr);
    ~EpisodeDownloadSheetController() override;

    // Tests: a controller of their own and how an episode is added.
    void setController(DownloadController *controller);
    void setAdder(Adder adder) { m_adder = std::move(adder); }

    QString countText() const { return QString::number(m_episodes.size()) + QStringLiteral("集"); }
    QStringList groupLabels() const { return m_labels; }
    int currentGroup() const { return m_group; }
    void setCurrentGroup(int group);
    QString currentLabel() const { return m_labels.value(m_group); }
    bool hasPrevious() const { return m_group > 0; }
    bool hasNext() const { return m_group + 1 < m_labels.size(); }
    QVariantList tiles() const;
    DownloadRowsModel *tileModel() { return &m_tileModel; }
    const QHash<QString, DownloadStatus> &statusMap() const { return m_status; }
    int globalIndex(int group, int place) const;

    Q_INVOKABLE void previousGroup() { if (hasPrevious()) setCurrentGroup(m_group - 1); }
    Q_INVOKABLE void nextGroup() { if (hasNext()) setCurrentGroup(m_group + 1); }
    // A tap on the tile at `place` of the current group.
    Q_INVOKABLE void tap(int place);
    QCoro::Task<void> tapAsync(int place);
    // Reloads the controller's list and replaces the states (while open).
    QCoro::Task<void> loadEpisodeDownloadStates(bool refresh = false);
    // The sheet closed: the refresh timers stop at their next tick.
    Q_INVOKABLE void markClosed() { m_closed = true; }
    bool isClosed() const { return m_closed; }

    static QString statusMessage(DownloadStatus status);

signals:
    void changed();

private:
    QString keyOf(const QString &episode) const { return m_video + '_' + episode; }
    // The controller saved (or could not save) the task of a tapped episode.
    void onAddRecorded(const QString &id, bool stored);

    QPointer<DownloadController> m_controller;
    Adder m_adder;
    QString m_video;
    QString m_cover;
    QList<EpisodeLink> m_episodes;
    QList<QList<EpisodeLink>> m_groups;
    QStringList m_labels;
    int m_group = 0;
    QHash<QString, DownloadStatus> m_status;
    QSet<QString> m_adding; // keys whose add has not returned yet
    DownloadRowsModel m_tileModel;
    bool m_closed = false;
};

} // namespace yj
