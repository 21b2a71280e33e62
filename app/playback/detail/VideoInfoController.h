#pragma once

#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// The watch page's info header: whether the current video is a favourite,
// and the star button that toggles it.
class VideoInfoController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool favouriteFlag READ favouriteFlag NOTIFY favouriteFlagChanged)

public:
    using Controller::Controller;

    QCoro::Task<void> start() override;

    bool favouriteFlag() const { return m_favouriteFlag; }

    // The flag := the current video has at least one `star` row.
    QCoro::Task<void> loadFavouriteFlag();
    // Star button: the flag flips at once; the table follows.
    Q_INVOKABLE void toggleFavourite();
    // Deletes the `star` rows of the current video.
    QCoro::Task<void> removeFavourite();

signals:
    void favouriteFlagChanged();

private:
    void setFavouriteFlag(bool on);
    QString currentVideoName() const;
    bool m_favouriteFlag = false;
    FavouritesStore m_store;
};

} // namespace yj
