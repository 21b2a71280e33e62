/*
 * Runs complete host launches against scripted services and checks which screen shows, which
 * advertising calls are made and how often the application starts. Each test prepares stored
 * texts, expiry file, window size and configuration address first, because launch() hands them
 * over or reads them from there on. The test then plays the SDK's part by firing its callbacks and
 * spins the event loop until the flow has reacted. The rule behind most cases is that several
 * events may lead into the application, but it starts only once per launch. Waits that expect
 * nothing to happen use settle(), since there is no condition to wait for.
 */
#include "LaunchFixture.h"
#include "fake/LoopbackFake.h"
#include "host/HostFiles.h"
#include "platform/time/Clock.h"

#include <QElapsedTimer>

namespace {

using yj::Clock;
using yj::HostFiles;
using yj::QuilloUtil;
using yj::test::FakeResponse;
using yj::test::LoopbackFake;
using yj::test::spinUntil;

class LaunchFlow : public yj::test::LaunchFixture {};

TEST_F(LaunchFlow, FirstLaunchShowsTheNoticeThenRunsTheFlowWhoseFirstScreenReplacesIt)
{
    LoopbackFake fake;
    fake.route("/ads.json", FakeResponse::json(R"({"adid":"x"})"));
    // Must be set before launch(), which copies the address into the services.
    adConfigUrl = fake.url("/ads.json");

    launch();
    // The notice is the root while the window is made visible, and it records
    // "guide" before the flow tests it.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(defaults->text("guide"), QString("zh"));
    EXPECT_EQ(window->screen(), "notice");

    // The flow runs in this same launch: the loading screen replaces the
    // notice and the advertising path starts.
    ASSERT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; }));
    EXPECT_EQ(window->screen(), "loading");
    EXPECT_EQ(ads.startCalls, 1);
    EXPECT_TRUE(QFile::exists(HostFiles::markerFile()));
    EXPECT_TRUE(spinUntil([&] { return !fake.requests().isEmpty(); }));

    // Skipping leads into the application.
    ads.fireSplashFailed();
    EXPECT_TRUE(spinUntil([&] { return starts() == 1; }));
}

TEST_F(LaunchFlow, FirstLaunchWithAdFreeTimeStartsTheApplicationInThatLaunch)
{
    // An hour ahead of the real clock, which the shortened delays do not affect, so the time
    // cannot run out during the test.
    writeViptime(QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600));
    launch();
    EXPECT_EQ(window->screen(), "notice");
    ASSERT_TRUE(spinUntil([&] { return starts() == 1; }));
    EXPECT_FALSE(window->isVisible()); // the application's window replaced the notice
    EXPECT_EQ(ads.startCalls, 0);
}

TEST_F(LaunchFlow, AdFreeLaunchStartsAtOnceWithoutTheSdk)
{
    seenNotice();
    writeViptime(QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600));
    // The window is built inside launch(), so the size has to be chosen before it.
    windowSize = {1024, 768}; // a landscape tablet gets no landscape notice on this path

    launch();
    ASSERT_TRUE(spinUntil([&] { return starts() == 1; }));
    // Ad-free time is decided before the SDK is touched: it is neither configured nor started.
    EXPECT_FALSE(ads.configured.has_value());
    EXPECT_EQ(ads.startCalls, 0);
    EXPECT_FALSE(window->isVisible());

    // The start still requests the full-screen video advertisement, 1 s later.
    ASSERT_TRUE(spinUntil([&] { return ads.fullscreenLoads.size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !toasts.isEmpty(); }));
    // Gives a second start, a splash request or another message time to show up before the exact
    // counts below.
    settle();
    EXPECT_TRUE(ads.splashLoads.isEmpty());
    EXPECT_EQ(toasts, QStringList{QuilloUtil::adFreeNotice()});
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(QFile::exists(HostFiles::markerFile()));
}

TEST_F(LaunchFlow, ExpiredOrUnreadableViptimeTakesTheAdvertisingPath)
{
    // One second ago is the nearest expired value. Text without a leading number reads as 0, which
    // is long past.
    for (const QByteArray &text : {QByteArray::number(QDateTime::currentSecsSinceEpoch() - 1), QByteArray("abc"),
                                   QByteArray("")}) {
        seenNotice();
        writeViptime(text);
        // The provider outlives each round, so without the reset the splash requests would add up
        // and the wait for exactly one would fail in round two.
        ads.reset();
        launch();
        EXPECT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; })) << text.constData();
        EXPECT_EQ(starts(), 0) << text.constData();
        // launch() builds the new flow before its assignment frees the old one, so without this
        // two flows would briefly share one window and provider.
        util.reset();
    }
}

TEST_F(LaunchFlow, SdkIsConfiguredAsRequiredAndTheSplashUsesTheStoredSlot)
{
    seenNotice();
    defaults->setText("adid", "stored-app");
    defaults->setText("adkai", "stored-splash");
    launch();
    ASSERT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; }));
    ASSERT_TRUE(ads.configured.has_value());
    EXPECT_EQ(ads.configured->appId, "stored-app");
    EXPECT_TRUE(ads.configured->mediationEnabled);
    EXPECT_EQ(ads.configured->forbidAdvertisingId, 0);
    EXPECT_EQ(ads.configured->limitPersonalisedAds, 0);
    EXPECT_EQ(ads.configured->themeStatus, 0);
    EXPECT_EQ(ads.splashLoads.first().slotId, "stored-splash");
    // The clock records delays as asked for, before scaling, so they can be compared with the
    // constants directly.
    EXPECT_TRUE(Clock::requested().contains(QuilloUtil::kSplashDelayMs));
    EXPECT_EQ(window->screen(), "loading");
}

TEST_F(LaunchFlow, SplashLoadedThenClosedStartsOnceAndRequestsTheFullscreenAd)
{
    seenNotice();
    launch();
    ASSERT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; }));
    // Nothing is stored under "adkai" here, so the identifier built into the services is used.
    EXPECT_EQ(ads.splashLoads.first().slotId, "builtin-splash");

    ads.fireSplashLoaded();
    ASSERT_EQ(ads.splashShownOver.size(), 1);
    EXPECT_EQ(ads.splashShownOver.first(), window->window()); // over the loading screen
    // Showing the splash must not start the application; only its closing does.
    settle();
    EXPECT_EQ(starts(), 0);

    ads.fireSplashClosed();
    ASSERT_TRUE(spinUntil([&] { return starts() == 1; }));
    EXPECT_EQ(ads.splashDestroyed, 1);
    ASSERT_TRUE(spinUntil([&] { return ads.fullscreenLoads.size() == 1; }));
    const auto &[slot, parameters] = ads.fullscreenLoads.first();
    EXPECT_EQ(slot.slotId, "builtin-fullscreen");
    EXPECT_FALSE(slot.mutedIfPossible);
    EXPECT_EQ(parameters.value("show_direction"), QVariant(0));

    ads.fireFullscreenLoaded();
    ASSERT_EQ(ads.fullscreenShownOver.size(), 1);
    // Once the application runs, advertisements go over its window and no longer over the host's.
    EXPECT_EQ(ads.fullscreenShownOver.first(), appWindows.front().get());
    settle();
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(ads.fullscreenLoads.size(), 1);
}

TEST_F(LaunchFlow, SplashFailureStartsOnce)
{
    seenNotice();
    defaults->setText("adcha", "stored-fullscreen");
    launch();
    ASSERT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; }));
    ads.fireSplashFailed();
    // The repeated callback stands for an SDK that reports the same failure twice. Only the first
    // may start the application.
    ads.fireSplashFailed();
    ASSERT_TRUE(spinUntil([&] { return starts() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return ads.fullscreenLoads.size() == 1; }));
    EXPECT_EQ(ads.fullscreenLoads.first().first.slotId, "stored-fullscreen");
    settle();
    EXPECT_EQ(starts(), 1);
}

TEST_F(LaunchFlow, SkipAppearsAfterSevenSecondsAndAnyLaterCallbackStartsNothingMore)
{
    // Overrides the fixture's 0.01: the 7 s delay becomes 700 ms instead of 70, and the lower
    // bound checked below is nine tenths of that, 630 ms.
    yj::test::ScopedClockScale slower(0.1); // room between the splash request and the button
    seenNotice();
    QElapsedTimer sinceLaunch;
    // Started before launch(), so the measured time includes the launch itself and can only come
    // out longer than the button's own delay.
    sinceLaunch.start();
    launch();
    ASSERT_TRUE(spinUntil([&] { return window->screen() == "loading"; }));
    if (!window->skipVisible()) { // (a machine slow enough may already show it)
        window->skip(); // hidden: nothing happens
        settle(20);
        EXPECT_EQ(starts(), 0);
    }

    ASSERT_TRUE(spinUntil([&] { return window->skipVisible(); }));
    // Shown 7 s (scaled) after the loading screen, not before; timers may
    // fire a little early, a slow machine only makes it later.
    EXPECT_GE(sinceLaunch.elapsed(), Clock::scaled(yj::HostWindow::kSkipRevealMs) * 9 / 10);
    EXPECT_TRUE(Clock::requested().contains(yj::HostWindow::kSkipRevealMs));
    // The splash request has to be pending before the skip, or there would be no late answer to
    // fire afterwards.
    ASSERT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; }));
    window->skip();
    ASSERT_TRUE(spinUntil([&] { return starts() == 1; }));

    // A splash that loads after the skip shows over the application; its
    // close and a late failure start nothing further.
    ads.fireSplashLoaded();
    ASSERT_EQ(ads.splashShownOver.size(), 1);
    EXPECT_EQ(ads.splashShownOver.first(), appWindows.front().get());
    ads.fireSplashClosed();
    ads.fireSplashFailed();
    // The button was already used. Pressing it again must not count as another start.
    window->skip();
    settle();
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(util->appStartCount(), 1);
}

TEST_F(LaunchFlow, SdkStartFailureLeavesTheLoadingScreenUntilSkip)
{
    seenNotice();
    // The SDK is asked to start once and fails. No splash is requested and no callback will come,
    // so the skip button is the only way on.
    ads.startSucceeds = false;
    launch();
    ASSERT_TRUE(spinUntil([&] { return window->skipVisible(); }));
    settle();
    EXPECT_EQ(ads.startCalls, 1);
    EXPECT_TRUE(ads.splashLoads.isEmpty());
    EXPECT_EQ(starts(), 0);
    EXPECT_EQ(window->screen(), "loading");
    window->skip();
    EXPECT_TRUE(spinUntil([&] { return starts() == 1; }));
}

TEST_F(LaunchFlow, LandscapeNoticeOnlyForTabletSizedLandscapeWindows)
{
    struct Case {
        QSize size;
        bool notice;
    };
    // Both conditions are needed: 844x390 is landscape but phone-sized, and 768x1024 is
    // tablet-sized but portrait.
    for (const Case &c : {Case{{1024, 768}, true}, Case{{390, 844}, false}, Case{{844, 390}, false},
                          Case{{768, 1024}, false}}) {
        seenNotice();
        windowSize = c.size;
        // services() builds a window only when there is none, so keeping the old one would run
        // each case at the first size. The flow holds a plain pointer to the window, which is why
        // util is reset at the end of each round, before this.
        window.reset();
        // The list grows across launches, and the notice from the first case would make the later
        // ones fail.
        toasts.clear();
        launch();
        const auto shown = [&] { return toasts.contains(QuilloUtil::landscapeNotice()); };
        if (c.notice) {
            // The check runs 1 s (scaled) after the launch.
            EXPECT_TRUE(spinUntil(shown)) << c.size.width() << "x" << c.size.height();
        } else {
            // At scale 0.01 the check is due after 10 ms, so 150 ms leaves ample room for it to
            // have run.
            settle(150);
            util->checkiPadOrientation(); // the check itself, whenever it runs
            EXPECT_FALSE(shown()) << c.size.width() << "x" << c.size.height();
        }
        util.reset();
    }
    EXPECT_TRUE(Clock::requested().contains(QuilloUtil::kOrientationCheckDelayMs));
}

TEST_F(LaunchFlow, FetchedIdentifiersApplyAtTheirNextUse)
{
    LoopbackFake fake;
    // The answer leaves out "adcha" on purpose, to show that a stored value is removed when the
    // answer lacks it.
    fake.route("/ads.json", FakeResponse::json(R"({"adid":"fetched-app","adkai":"fetched-splash","umid":"u"})"));
    adConfigUrl = fake.url("/ads.json");
    seenNotice();
    defaults->setText("adid", "stored-app");
    defaults->setText("adcha", "stored-fullscreen");

    launch();
    bool applied = false;
    // A failed fetch leaves the flag false, so the wait below fails instead of going on with old
    // identifiers.
    QObject::connect(util.get(), &QuilloUtil::adConfigFinished, [&](bool ok) { applied = ok; });
    ASSERT_TRUE(spinUntil([&] { return applied; }));
    ASSERT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; }));

    // The application identifier was read before the fetch: next launch.
    EXPECT_EQ(ads.configured->appId, "stored-app");
    EXPECT_EQ(defaults->text("adid"), QString("fetched-app"));
    EXPECT_EQ(defaults->text("umid"), QString("u"));
    EXPECT_FALSE(defaults->contains("adcha")); // missing from the answer
    EXPECT_EQ(fake.requestsTo("/ads.json").size(), 1);

    ads.fireSplashFailed();
    ASSERT_TRUE(spinUntil([&] { return ads.fullscreenLoads.size() == 1; }));
    // The stored full-screen slot was removed by the fetch, so its next use falls back to the
    // built-in one, within the same launch.
    EXPECT_EQ(ads.fullscreenLoads.first().first.slotId, "builtin-fullscreen");

    // Acts out a restart: flow and provider begin anew, while the user defaults belong to the
    // fixture and carry the fetched identifiers over.
    util.reset();
    ads.reset();
    launch();
    ASSERT_TRUE(spinUntil([&] { return ads.splashLoads.size() == 1; }));
    EXPECT_EQ(ads.configured->appId, "fetched-app");
}

} // namespace
