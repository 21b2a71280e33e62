// Runs GoogleTest inside a Qt application, so tests can use the event loop,
// sockets, SQL, QML and coroutines.
#include "frame/core/FrameSettings.h"
#include "frame/net/HttpClientPool.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>
#include <clocale>

namespace {

// A test may end while a request of the code under test still runs (a peer
// that never answers, an error report on its way). Its fake peer is gone by
// now, so the request fails at once: let it, so its coroutine ends instead of
// being torn down with the application.
void settleRequestsInFlight()
{
    const QDeadlineTimer deadline(3000);
    QElapsedTimer quiet;
    quiet.start();
    while (!deadline.hasExpired() && quiet.elapsed() < 100) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (yj::HttpClientPool::instance().inFlight() > 0)
            quiet.restart();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    // The LAN web player starts with every watch page: in tests it listens on
    // loopback, on a port of its own.
    yj::FrameSettings::instance().pinDefaults({{QStringLiteral("cast/lanBindAddress"), QStringLiteral("127.0.0.1")},
                                                {QStringLiteral("cast/lanPort"), 0}});
    const int status = RUN_ALL_TESTS();
    settleRequestsInFlight();
    return status;
}
