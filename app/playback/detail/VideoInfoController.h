#pragma once

#include "catalogue/records/WatchRecordTable.h"
#include "platform/Controller.h"

#include <QtQml/qqmlregistration.h>

namespace yj {

// The watch page's info header: whether the current video is a favourite,
// the heart that toggles it, the source label and the header's actions
// (help, downloads, sharing; the casting ones are CastActions').
class VideoInfoController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool favouriteFlag READ favouriteFlag NOTIFY favouriteFlagChanged)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY sourceLabelChanged)

public:
    static constexpr auto HelpDialogPage = "qrc:/Yunjian/Playback/detail/HelpCenterDialog.qml";
    // The download side's episode sheet; until it is built, "下载" opens the
    // under-development page.
    static constexpr auto DownloadSheetPage = "qrc:/Yunjian/Downloads/EpisodeDownloadSheet.qml";
    static constexpr auto UnderDevelopmentPage = "qrc:/Yunjian/Frame/UnderDevelopmentPage.qml";

    explicit VideoInfoController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;

    bool favouriteFlag() const { return m_favouriteFlag; }

    // The flag := the current video has at least one `star` row.
    QCoro::Task<void> loadFavouriteFlag();
    // Star button: the flag flips at once; the table follows.
    Q_INVOKABLE void toggleFavourite();
    // Deletes the `star` rows of the current video.
    QCoro::Task<void> removeFavourite();

    // "📡 " + the source name on one line.
    QString sourceLabel() const;
    // "帮助": the four-tip help dialog.
    Q_INVOKABLE void openHelp();
    // "下载": the episode download sheet (it reads the video and the current
    // line itself), as a bottom sheet without arguments.
    Q_INVOKABLE void openDownloadSheet();
    // "分享": not built yet; the under-development page.
    Q_INVOKABLE void shareFromDetail();

signals:
    void favouriteFlagChanged();
    void sourceLabelChanged();

private:
    void setFavouriteFlag(bool on);
    QString currentVideoName() const;
    bool m_favouriteFlag = false;
    FavouritesStore m_store;
};

} // namespace yj
