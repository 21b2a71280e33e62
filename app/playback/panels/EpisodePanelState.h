#pragma once

#include "catalogue/detail/PlaybackLine.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The state of one opening of the fullscreen episode panel: the current
// line's episodes cut into groups of 30 (natural order) when it opens, the
// group shown and its items. The groups keep the list of that moment; a tap
// never reads past the end of the list in force then.
//
// The items of the shown group are the model's rows: name, marked (the
// current episode, by index) and place.
class EpisodePanelState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int groupIndex READ groupIndex NOTIFY groupIndexChanged)
    Q_PROPERTY(QStringList groupLabels READ groupLabels CONSTANT)
    Q_PROPERTY(int groupCount READ groupCount CONSTANT)
    Q_PROPERTY(int episodeCount READ episodeCount CONSTANT)
    Q_PROPERTY(QString shownLabel READ shownLabel NOTIFY groupIndexChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, MarkedRole, PlaceRole };

    static constexpr int ScrollMs = 300;

    explicit EpisodePanelState(QObject *parent = nullptr);

    int groupIndex() const { return m_groupIndex; }
    QStringList groupLabels() const { return m_groupLabels; }
    int groupCount() const { return int(m_groups.size()); }
    int episodeCount() const { return m_episodeCount; }
    QString shownLabel() const { return m_groupLabels.value(m_groupIndex); }
    const QList<QList<EpisodeLink>> &groups() const { return m_groups; }

    // Groups and labels from PlayerGlobals' episodes; the current group is
    // the last one holding an episode named like the current episode.
    void buildGroups();

    // An episode of the shown group: plays it (another episode starts
    // without a saved or resumed position), marks it in the detail panel's
    // lists and closes the panel.
    Q_INVOKABLE void tapEpisode(int place);
    // Group tab, "上一组", "下一组" (refused ones do nothing).
    Q_INVOKABLE void selectGroup(int group);
    Q_INVOKABLE void previousGroup();
    Q_INVOKABLE void nextGroup();

    // 6 columns in landscape, else 5.
    Q_INVOKABLE static int columnsFor(bool landscape) { return landscape ? 6 : 5; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void groupIndexChanged();
    // The grid scrolls back to its top, animated over that time.
    void gridScrollRequested(int animationMs);

private:
    void showGroup(int group);

    QList<QList<EpisodeLink>> m_groups;
    QStringList m_groupLabels;
    int m_groupIndex = 0;
    int m_episodeCount = 0;
    int m_currentIndex = 0; // episodeIndex when the panel opened
};

} // namespace yj
