#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace yj {

// One prebuilt episode button: the name and episode index it plays, and
// whether it marks the current episode. All three are fixed when it is built;
// the marking changes only by building the list again.
struct EpisodeButton {
    QString name;
    int episodeIndex = 0;
    bool current = false;

    bool operator==(const EpisodeButton &) const = default;
};

// The buttons of the detail panel's strip, grid or shown range, for a
// ListView or GridView (which create delegates for the visible rows only).
class EpisodeButtonModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by DetailPanelController")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, EpisodeIndexRole, CurrentRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<EpisodeButton> &buttons() const { return m_buttons; }
    const EpisodeButton &at(int row) const { return m_buttons.at(row); }
    void setButtons(QList<EpisodeButton> buttons);

signals:
    void countChanged();

private:
    QList<EpisodeButton> m_buttons;
};

} // namespace yj
