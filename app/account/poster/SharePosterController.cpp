/*
 * Shares an invitation either as plain text or as a picture of the poster, both through the
 * "share" message channel. The picture path renders the poster item to an image, encodes it as
 * PNG, writes it to the temporary folder and hands over the file's path. A progress dialog and the
 * sharing flag cover the work up to that handover. Failures from capture, file writing and the
 * channel meet in one ending that reports them in a snack bar.
 */
#include "account/poster/SharePosterController.h"

#include "frame/core/FrameSettings.h"
#include "platform/PropertyUpdate.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/SnackBarService.h"
#include "platform/time/WallClock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSaveFile>
#include <qcorosignal.h>

namespace yj {

namespace {
const bool declaredSharePosterController = ControllerRegistry::declare<SharePosterController>();
constexpr int PosterSnackMs = 4000;

struct ShareError {
    QString text;
};

// The file's type by its extension; "application/octet-stream" when unknown.
QString typeOfFile(const QString &path)
{
    // Matching by extension looks at the name only, so the file is not opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}
} // namespace

SharePosterController::SharePosterController(QObject *parent) : Controller(parent) {}

void SharePosterController::setSharing(bool v) { updateProperty(this, m_sharing, v, &SharePosterController::sharingChanged); }

QSizeF SharePosterController::posterSize(double screenWidth, bool wide, bool landscape)
{
    if (!wide) {
        // A narrow screen 400 wide gives a poster of 340 by 544.
        const double width = screenWidth * 0.85;
        return {width, width * 1.6};
    }
    return landscape ? QSizeF(500, 800) : QSizeF(400, 640);
}

QString SharePosterController::inviteText(const QString &link)
{
    return QStringLiteral("云笺APP，全网视频免费看、上线就送vip。\n下载地址: ") + link;
}

QCoro::Task<void> SharePosterController::shareInviteTextTask(QString link)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("text"), inviteText(link));
    co_await MessageChannelRegistry::instance().invoke(QStringLiteral("share"), QStringLiteral("shareText"), arguments);
}

QCoro::Task<void> SharePosterController::sharePosterImageTask(QPointer<QQuickItem> poster)
{
    // The flag is tested and set before the first wait, so a second tap cannot slip in and open
    // another dialog.
    if (m_sharing)
        co_return;
    setSharing(true);
    QPointer<SharePosterController> self(this);
    // The page counts as shown only while the controller exists and is not closed; both can change
    // at each wait.
    auto shown = [self] { return self && !self->isClosed(); };
    auto &navigator = Navigator::instance();
    int dialog = navigator.openOverlay(RouteKind::Dialog, QUrl(QString::fromLatin1(ShareProgressDialogUrl)),
                                       {{QStringLiteral("dismissible"), false}});
    // Zeroing the id makes a repeated call harmless: when the channel fails after a successful
    // capture, the ending calls this again.
    auto closeDialog = [&dialog, &navigator] {
        if (dialog > 0) {
            navigator.remove(dialog);
            dialog = 0;
        }
    };

    QString error;
    QString file;
    // The loop body runs once; a break with error set skips the remaining steps and lands in the
    // common ending.
    do {
        // The poster is held by a guarded pointer and may already be gone, and an item without
        // area has nothing to capture.
        if (!poster || poster->width() <= 0 || poster->height() <= 0) {
            error = QStringLiteral("Unable to capture the poster");
            break;
        }
        // The logical size: one pixel per logical point on any display.
        const QSize logical(qRound(poster->width()), qRound(poster->height()));
        const QSharedPointer<QQuickItemGrabResult> grab = poster->grabToImage(logical);
        // The grab cannot start for an item that is not in a window, for example; no ready signal
        // would follow, so this must be caught before waiting.
        if (!grab) {
            error = QStringLiteral("Unable to capture the poster");
            break;
        }
        // Rendering finishes later, so the image is valid only after this signal. The shared
        // pointer keeps the result alive meanwhile.
        co_await qCoro(grab.data(), &QQuickItemGrabResult::ready);
        const QImage image = grab->image();
        if (image.isNull()) {
            error = QStringLiteral("Unable to capture the poster");
            break;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            error = QStringLiteral("Unable to encode the poster");
            break;
        }
        const QString folder = FrameSettings::instance().temporaryDir();
        if (folder.isEmpty() || !QDir().mkpath(folder)) {
            error = QStringLiteral("Unable to get temporary directory");
            break;
        }
        // The time in milliseconds keeps the files of successive shares apart.
        file = folder + QStringLiteral("/poster_share_") + QString::number(WallClock::nowMs()) + QStringLiteral(".png");
        QSaveFile out(file);
        // QSaveFile puts the file in place only on commit, so a failed or short write leaves no
        // partial picture under this name.
        if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.commit()) {
            error = QStringLiteral("Unable to write ") + QFileInfo(file).fileName();
            break;
        }
    } while (false);

    if (error.isEmpty()) {
        if (shown()) {
            // The dialog goes away before the channel is invoked, so it does not stay up while the
            // share call is pending.
            closeDialog();
            self->setSharing(false);
        }
        QVariantMap arguments;
        arguments.insert(QStringLiteral("paths"), QStringList{file});
        arguments.insert(QStringLiteral("mimeTypes"), QStringList{typeOfFile(file)});
        const ChannelReply reply = co_await MessageChannelRegistry::instance().invoke(
            QStringLiteral("share"), QStringLiteral("shareFiles"), arguments);
        if (reply.ok)
            co_return;
        // A channel failure continues into the same ending as a capture failure, with the code
        // standing in for an empty message.
        error = reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorMessage;
    }
    closeDialog();
    // The flag is reset even on a closed page as long as the object exists, while the snack bar
    // needs the page to be shown.
    if (self)
        self->setSharing(false);
    if (shown())
        SnackBarService::instance().show(QStringLiteral("分享出错：") + error, PosterSnackMs);
}

} // namespace yj
