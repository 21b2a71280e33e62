// Runs GoogleTest inside a Qt application, so tests can use the event loop,
// sockets, SQL, QML and coroutines.
#include "fake/LoopbackFake.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabaseThread.h"
#include "frame/net/HttpClientPool.h"
#include "playback/cast/CastSettings.h"
#include "QmlErrorWatch.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>
#include <clocale>

namespace {

// A test may end while a request of the code under test still runs (a peer
// that never answers, an error report on its way), or while a save waits for
// the database thread. Its fake peer is gone by now, so the request fails at
// once: let it, and let the save's answer come back, so their coroutines end
// instead of being torn down with the application.
void settleRequestsInFlight()
{
    const QDeadlineTimer deadline(3000);
    QElapsedTimer quiet;
    quiet.start();
    while (!deadline.hasExpired() && quiet.elapsed() < 100) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (yj::HttpClientPool::instance().inFlight() > 0 || yj::videoDatabaseResultsPending() > 0)
            quiet.restart();
    }
}

// Tests reach loopback only: the outside addresses that a controller's start
// or an error report uses in passing point at a port where nothing listens,
// so they fail at once instead of going out. (The service line files keep
// their defaults: tests that load the whole root rely on a chain that does
// not finish while they run.)
void keepDefaultsOnLoopback()
{
    using namespace yj::settings_keys;
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(yj::test::LoopbackFake::closedPort());
    yj::FrameSettings::instance().overrideDefaults({
        {ErrorReportUrl, dead + "/error.php"},
        {ProbePortalFirst, dead + "/portal-a"},
        {ProbePortalSecond, dead + "/portal-b"},
        {RatingSiteUrl, dead},
        // The LAN web player starts with every watch page: here it listens on
        // loopback, on a port of its own.
        {yj::cast_settings::LanBindAddress, QStringLiteral("127.0.0.1")},
        {yj::cast_settings::LanPort, 0},
    });
}

} // namespace

// A suite that must prepare the process before the application object exists
// (the web engine's check: its schemes and initialisation) defines this.
__attribute__((weak)) void yjTestBeforeApplication();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    if (yjTestBeforeApplication)
        yjTestBeforeApplication();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    yj::test::installQmlErrorWatch();
    keepDefaultsOnLoopback();
    int status = RUN_ALL_TESTS();
    settleRequestsInFlight();
    if (yj::test::reportQmlErrorsAfterTests() > 0)
        status = 1;
    return status;
}
