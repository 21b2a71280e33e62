#pragma once

#include "platform/Controller.h"

#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace yj {

// The share poster page's state (route scope): the invitation text and the
// poster capture. One poster share at a time (`sharing`).
class SharePosterController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool sharing READ sharing NOTIFY sharingChanged)

public:
    explicit SharePosterController(QObject *parent = nullptr);

    bool sharing() const { return m_sharing; }

    // The poster's size for a logical screen: 0.85 of a narrow screen's width
    // by 1.6 times that; on wide screens 500 × 800 in landscape, else 400 × 640.
    static QSizeF posterSize(double screenWidth, bool wide, bool landscape);
    // The QR code's side: 0.28 of the poster's width.
    static double qrSide(double posterWidth) { return posterWidth * 0.28; }
    // The same for QML.
    Q_INVOKABLE QSizeF posterSizeFor(double screenWidth, bool wide, bool landscape) const
    {
        return posterSize(screenWidth, wide, landscape);
    }
    Q_INVOKABLE double qrSideFor(double posterWidth) const { return qrSide(posterWidth); }

    static QString inviteText(const QString &link);

    // "分享文案": the invitation text with the link to the share sheet.
    Q_INVOKABLE void shareInviteText(const QString &link) { shareInviteTextTask(link); }
    QCoro::Task<void> shareInviteTextTask(QString link);
    // "分享海报": captures `poster` at one pixel per logical point, writes
    // "poster_share_<ms>.png" to the temporary folder and shares the file.
    Q_INVOKABLE void sharePosterImage(QQuickItem *poster) { sharePosterImageTask(poster); }
    QCoro::Task<void> sharePosterImageTask(QPointer<QQuickItem> poster);

signals:
    void sharingChanged();

private:
    void setSharing(bool v);
    bool m_sharing = false;
};

inline constexpr auto ShareProgressDialogUrl = "qrc:/Yunjian/Account/ShareProgressDialog.qml";

} // namespace yj
