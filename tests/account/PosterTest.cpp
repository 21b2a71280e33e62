// The share poster: its geometry, the invitation text, the capture to a PNG
// whose QR code decodes to the link, the one-share-at-a-time guard, the
// missing temporary folder, and the video header's share action.

#include "AccountFixture.h"
#include "QmlPageHarness.h"
#include "account/poster/QrCodeItem.h"
#include "account/poster/SharePosterController.h"
#include "frame/screen/ScreenMetrics.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "playback/state/PlayerAccountActions.h"
#include "playback/state/PlayerGlobals.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QStandardPaths>

using namespace yj;
using namespace yj::test;
using Variant = AccountServiceFake::Variant;

namespace {

// Records what reaches the share channel.
class RecordingShare {
public:
    // The handler captures this object's address, so the object has to stay in place while it is
    // registered. It answers success to every call, which lets the sharing code run to its end.
    RecordingShare()
    {
        MessageChannelRegistry::instance().setHandler("share", [this](const QString &method, const QVariantMap &args)
                                                                   -> QCoro::Task<ChannelReply> {
            calls.append({method, args});
            co_return ChannelReply::success(true);
        });
    }
    // Unregisters before calls is destroyed, so that no later share writes into a dead list.
    ~RecordingShare() { MessageChannelRegistry::instance().removeHandler("share"); }
    QList<QPair<QString, QVariantMap>> calls;
};

TEST(PosterGeometryTest, SizesByScreen)
{
    // The expected sizes follow fixed ratios: the height is 1.6 times the width and the code's
    // side 0.28 times. On the narrow screen the poster takes 85 % of the width: 390 gives 331.5,
    // then a height of 530.4 and a code of 92.82. The two wide screens expect widths of 400 and
    // 500 instead.
    const struct {
        double width;
        bool wide;
        bool landscape;
        QSizeF poster;
        double qr;
    } cases[] = {
        {390, false, false, {331.5, 530.4}, 92.82},
        {820, true, false, {400, 640}, 112},
        {1180, true, true, {500, 800}, 140},
    };
    for (const auto &c : cases) {
        const QSizeF size = SharePosterController::posterSize(c.width, c.wide, c.landscape);
        EXPECT_NEAR(size.width(), c.poster.width(), 1e-9);
        EXPECT_NEAR(size.height(), c.poster.height(), 1e-9);
        EXPECT_NEAR(SharePosterController::qrSide(size.width()), c.qr, 1e-9);
    }
}

TEST(PosterGeometryTest, InviteTextAndQrModules)
{
    EXPECT_EQ(SharePosterController::inviteText("https://yj.example/share/?username=ann"),
              QStringLiteral("云笺APP，全网视频免费看、上线就送vip。\n下载地址: https://yj.example/share/?username=ann"));
    int size = 0;
    EXPECT_FALSE(QrCodeItem::encode("https://yj.example/share/?username=ann", &size).isEmpty());
    // This also catches a size that was not written: with 0 the remainder is -1.
    EXPECT_EQ((size - 17) % 4, 0); // a QR symbol: 21, 25, 29 ... modules
    EXPECT_TRUE(QrCodeItem::encode("", &size).isEmpty());
}

// Holds what the capture tests share: the phone size, the page opened by openPoster and the
// recorder for the share channel. The recorder is a member, so its handler is still registered
// during TearDown and goes when the fixture is destroyed.
class PosterCaptureTest : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        ScreenMetrics::instance().setOverrideSize(QSizeF(390, 844));
    }
    void TearDown() override
    {
        ScreenMetrics::instance().setOverrideSize(std::nullopt);
        AccountFixture::TearDown();
    }
    // Returns the item to capture and sets controller on the way. If the page does not load or the
    // boundary does not appear, it returns null and leaves controller unset, so callers check both
    // before going on.
    QQuickItem *openPoster(QmlPageHarness &harness, const QString &link)
    {
        Navigator::instance().pushPage(QUrl(SharePosterPageUrl), {{"link", link}, {"imageUrl", ""}});
        const int id = Navigator::instance().topId();
        if (!harness.loadPage(QUrl(SharePosterPageUrl), {{"routeId", id}, {"routeArgs", QVariantMap{{"link", link}, {"imageUrl", ""}}}}))
            return nullptr;
        if (!harness.waitFor("posterBoundary"))
            return nullptr;
        // The page has to be up first: the controller is looked up here, not created.
        controller = ControllerRegistry::instance().find<SharePosterController>();
        return qobject_cast<QQuickItem *>(harness.find("posterBoundary"));
    }
    QStringList posterFiles() const
    {
        return QDir(FrameSettings::instance().temporaryDir()).entryList({"poster_share_*.png"}, QDir::Files, QDir::Name);
    }
    // Reads the code with the external zbarimg, so the check does not depend on the application's
    // own encoder. With --raw the output is the bare content, and trimming removes the line end.
    static QString decode(const QString &file)
    {
        QProcess zbar;
        zbar.start("zbarimg", {"--raw", "-q", file});
        // The text returned here can equal no link, so the comparison in the test fails and shows
        // the reason.
        if (!zbar.waitForFinished(60000))
            return "<zbarimg did not finish>";
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

    SharePosterController *controller = nullptr;
    RecordingShare share;
};

TEST_F(PosterCaptureTest, PngHasTheLogicalSizeAndTheQrDecodes)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("zbarimg").isEmpty()) << "zbar-tools is missing (scripts/install-deps.sh)";
    // The file name contains the time in milliseconds; a fixed clock lets the test predict it.
    ScopedWallClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    QmlPageHarness harness;
    // A space, & and # would break the query if left as they are; the link carries this name as
    // a%20b%26c%23d.
    const QString link = invitationLink("https://yj.example/", "a b&c#d");
    QQuickItem *poster = openPoster(harness, link);
    ASSERT_TRUE(poster && controller);
    // Checked only when the variable is set, so a run at another scale can confirm that the scale
    // really took effect.
    if (qEnvironmentVariableIsSet("YJ_EXPECT_DPR"))
        EXPECT_EQ(harness.window()->effectiveDevicePixelRatio(), qEnvironmentVariable("YJ_EXPECT_DPR").toDouble());

    await(controller->sharePosterImageTask(poster));
    const QString name = QStringLiteral("poster_share_%1.png").arg(clock.now().toMSecsSinceEpoch());
    ASSERT_EQ(posterFiles(), QStringList{name});
    const QString file = QDir(FrameSettings::instance().temporaryDir()).filePath(name);
    const QImage image(file);
    // The rounded size is 332 by 530. It is the logical size whatever the scale: at a ratio of 2
    // the file must not grow to 663 by 1061.
    EXPECT_EQ(image.size(), QSize(qRound(331.5), qRound(530.4)));
    EXPECT_EQ(decode(file), link);

    ASSERT_EQ(share.calls.size(), 1);
    EXPECT_EQ(share.calls[0].first, "shareFiles");
    EXPECT_EQ(share.calls[0].second.value("paths").toStringList(), QStringList{file});
    EXPECT_EQ(share.calls[0].second.value("mimeTypes").toStringList(), QStringList{"image/png"});
    EXPECT_FALSE(controller->sharing());
    EXPECT_TRUE(Navigator::instance().stackNames().endsWith("SharePosterPage")); // the spinner closed
    harness.screenshot(qEnvironmentVariableIsSet("YJ_EXPECT_DPR") ? "poster-dpr2" : "poster");
}

TEST_F(PosterCaptureTest, TwoSharesTwoFilesAndADoubleTapSharesOnce)
{
    ScopedWallClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime));
    QmlPageHarness harness;
    QQuickItem *poster = openPoster(harness, "https://yj.example/share/?username=ann");
    ASSERT_TRUE(poster && controller);

    // A double tap: the second finds `sharing` set.
    auto first = controller->sharePosterImageTask(poster);
    // A QCoro task runs from the call up to its first suspension, so the flag is already set
    // though nothing has been awaited.
    EXPECT_TRUE(controller->sharing());
    // The second call is awaited while the first is still pending, so it meets the guard; the
    // first then finishes and accounts for the one file and the one call.
    await(controller->sharePosterImageTask(poster));
    await(std::move(first));
    EXPECT_EQ(posterFiles().size(), 1);
    EXPECT_EQ(share.calls.size(), 1);

    // At the same millisecond the second file would get the first one's name, and the count would
    // stay at 1.
    clock.advance(1500);
    await(controller->sharePosterImageTask(poster));
    EXPECT_EQ(posterFiles().size(), 2);
    EXPECT_EQ(share.calls.size(), 2);
}

TEST_F(PosterCaptureTest, NoTemporaryFolderIsReported)
{
    QmlPageHarness harness;
    QQuickItem *poster = openPoster(harness, "https://yj.example/share/?username=ann");
    ASSERT_TRUE(poster && controller);
    // Removed only after the page is open, so that the failure arises in the share itself.
    FrameSettings::instance().setValue(settings_keys::TemporaryDir, QString());
    await(controller->sharePosterImageTask(poster));
    EXPECT_EQ(snacks(), QStringList{"分享出错：Unable to get temporary directory"});
    EXPECT_EQ(SnackBarService::instance().entries().last().durationMs, 4000);
    // The guard is released on failure too; otherwise no further share could start from this page.
    EXPECT_FALSE(controller->sharing());
    EXPECT_TRUE(share.calls.isEmpty());
    EXPECT_TRUE(Navigator::instance().stackNames().endsWith("SharePosterPage")); // the spinner closed
}

TEST_F(PosterCaptureTest, InviteTextGoesToTheShareSheet)
{
    // Sharing text captures no item, so a controller is registered directly and no page is loaded.
    auto *c = ControllerRegistry::instance().put<SharePosterController>(new SharePosterController, 9);
    await(c->shareInviteTextTask("https://yj.example/share/?username=ann"));
    await(c->shareInviteTextTask("https://yj.example/share/?username=ann"));
    ASSERT_EQ(share.calls.size(), 2); // no guard: every press shares again
    EXPECT_EQ(share.calls[0].first, "shareText");
    EXPECT_EQ(share.calls[0].second.value("text").toString(),
              SharePosterController::inviteText("https://yj.example/share/?username=ann"));
}

// Needs no screen size of its own: the test checks the stack and its arguments and loads no QML.
class ShareFromDetailTest : public AccountFixture {};

TEST_F(ShareFromDetailTest, LinkReplyDecidesThePoster)
{
    store("username", "a b&c#d");
    PlayerGlobals::instance().setImgurl("https://img.example/cover.jpg");

    // With this variant the link reply is refused: a toast appears, no poster page is pushed and
    // the loading overlay closes.
    account.service.setVariant("/share/get_url.php", Variant::CodeAsText);
    // The call returns before the reply is in, hence the spin on the toast below.
    EXPECT_TRUE(PlayerAccountActions::instance().shareFromDetail()); // the header's "分享"
    EXPECT_TRUE(spinUntil([] { return !ToastService::instance().history().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"网络配置获取失败请重试"});
    EXPECT_TRUE(stack().isEmpty());
    EXPECT_TRUE(loadingClosed());

    account.service.clearVariants();
    // Here the task itself is awaited, so the page is on the stack at the next line.
    await(shareFromDetail());
    ASSERT_EQ(stack(), QStringList{"SharePosterPage"});
    const QVariantMap args = Navigator::instance().stack().last().arguments;
    EXPECT_EQ(args.value("link").toString(), "https://yj.example/share/?username=a%20b%26c%23d");
    EXPECT_EQ(args.value("imageUrl").toString(), "https://img.example/cover.jpg");
    EXPECT_TRUE(loadingClosed());
    PlayerGlobals::instance().setImgurl(QString());
}

} // namespace
