/*
 * Shows the host's window and toast and checks their texts, geometry and timing through the named
 * items of the scene. Tests with a window wait until it is exposed before they measure or grab it,
 * because layout and rendering need a shown window. The pictures are saved for a person to look
 * at; the tests themselves only require that saving worked. Two toast tests need no window and
 * check the pure size and frame calculations.
 */
#include "AsyncTest.h"
#include "ScopedClockScale.h"
#include "screens/HostToast.h"
#include "screens/HostWindow.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace {

using yj::HostToast;
using yj::HostWindow;
using yj::test::spinUntil;

// Searches the whole object tree under the content item by objectName, and gives null when no item
// has that name.
QQuickItem *item(HostWindow &host, const char *name)
{
    return host.window()->contentItem()->findChild<QQuickItem *>(QString::fromLatin1(name));
}

// Renders the window to <screenshots>/<name>.png ($YJ_SCREENSHOT_DIR or
// "screenshots" in the working folder).
QString screenshot(QQuickWindow *window, const QString &name)
{
    const QByteArray env = qgetenv("YJ_SCREENSHOT_DIR");
    const QString dir = env.isEmpty() ? QStringLiteral("screenshots") : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + ".png");
    // An empty path reports that the picture could not be saved, which is what the callers check.
    return window->grabWindow().save(path) ? path : QString();
}

TEST(HostScreens, NoticeIsACentredCardWithTheRestartText)
{
    HostWindow host;
    host.showNotice();
    host.show();
    ASSERT_TRUE(spinUntil([&] { return host.window()->isExposed(); }));
    QQuickItem *text = item(host, "noticeText");
    QQuickItem *card = item(host, "noticeCard");
    ASSERT_TRUE(text && card);
    EXPECT_EQ(text->property("text").toString(), "成功，请重启...");
    EXPECT_TRUE(card->isVisible());
    // The loading text is present in the same scene while the notice shows, so it has to be hidden
    // and not just absent.
    EXPECT_FALSE(item(host, "loadingText")->isVisible());
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    // Half of the 390 by 844 window: 390 / 2 = 195 and 844 / 2 = 422, with one pixel allowed for
    // rounding.
    EXPECT_NEAR(centre.x(), 195, 1);
    EXPECT_NEAR(centre.y(), 422, 1);
    EXPECT_LE(card->width(), 316);
    EXPECT_FALSE(screenshot(host.window(), "shell-notice").isEmpty());
}

TEST(HostScreens, LoadingScreenRevealsSkipAfterSevenSeconds)
{
    // Shortens the waits to a hundredth, so seven seconds pass in about 70 ms.
    yj::test::ScopedClockScale fast(0.01);
    HostWindow host;
    int skips = 0;
    host.showLoading([&] { ++skips; });
    host.show();
    ASSERT_TRUE(spinUntil([&] { return host.window()->isExposed(); }));
    EXPECT_EQ(item(host, "loadingText")->property("text").toString(), "正在加载中...");
    QQuickItem *button = item(host, "skipButton");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(screenshot(host.window(), "shell-loading").isEmpty());

    ASSERT_TRUE(spinUntil([&] { return button->isVisible(); }));
    // The clock records the length asked for, not the shortened one, so the real delay is checked
    // although the test runs fast. One entry also means that one wait was started.
    EXPECT_EQ(yj::Clock::requested(), QList<int>{HostWindow::kSkipRevealMs});
    EXPECT_EQ(item(host, "skipText")->property("text").toString(), "跳过");
    EXPECT_EQ(button->size(), QSizeF(200, 50));
    // The gap from the bottom of the text to the top of the button. The half pixel allows for text
    // heights that are not whole numbers.
    EXPECT_NEAR(button->y() - (item(host, "loadingText")->y() + item(host, "loadingText")->height()), 20, 0.5);
    EXPECT_FALSE(screenshot(host.window(), "shell-loading-skip").isEmpty());

    host.skip();
    EXPECT_EQ(skips, 1);

    // A fresh loading screen hides the button again and starts its own wait;
    // one without a handler ignores the button.
    host.showLoading();
    EXPECT_FALSE(host.skipVisible());
    ASSERT_TRUE(spinUntil([&] { return host.skipVisible(); }));
    host.skip();
    // Still one: the handler of the first loading screen was dropped when the second one was shown
    // without a handler.
    EXPECT_EQ(skips, 1);
}

TEST(HostToastFrame, SixteenWiderTwentyHigherTwoHundredAboveTheBottom)
{
    // Width 100 + 16 = 116 and height 18 + 20 = 38. Centred, x is (390 - 116) / 2 = 137; the
    // bottom edge lies 200 above the window's, so y is 844 - 200 - 38 = 606.
    EXPECT_EQ(HostToast::frameFor({100, 18}, {390, 844}), QRectF(137, 606, 116, 38));
    // The widest toast: 314 + 16 = 330 leaves a margin of 30 on both sides of the 390 wide window.
    EXPECT_EQ(HostToast::frameFor({314, 36}, {390, 844}), QRectF(30, 588, 330, 56));
}

TEST(HostToastFrame, LongTextWrapsWithinTheWindowMargins)
{
    // Sixty characters without a space, so the text must be able to break between any two of them.
    const QSizeF fit = HostToast::fittingSize(QString(60, QChar(0x5E7F)), 330);
    EXPECT_LE(fit.width(), 330);
    EXPECT_GT(fit.height(), 30); // more than one line
}

TEST(HostToastFrame, ToastSitsOnTheWindowAtItsFrame)
{
    HostWindow host;
    host.showLoading();
    host.show();
    ASSERT_TRUE(spinUntil([&] { return host.window()->isExposed(); }));
    QQuickItem *toast = HostToast::show(host.window(), "免广告特权生效中，已为您跳过广告");
    ASSERT_TRUE(toast);
    const QRectF expected = HostToast::frameFor(
        HostToast::fittingSize("免广告特权生效中，已为您跳过广告", 330), {390, 844});
    EXPECT_EQ(QRectF(toast->position(), toast->size()), expected);
    // Waits for the fade-in so that the picture shows a solid toast. The outcome is not checked,
    // as the opacity matters for the picture alone.
    spinUntil([&] { return toast->opacity() >= 1.0; }, 1000);
    EXPECT_FALSE(screenshot(host.window(), "shell-toast").isEmpty());
    // Without a window there is nothing to place the toast on, and the caller gets null.
    EXPECT_EQ(HostToast::show(nullptr, "x"), nullptr);
}

} // namespace
