// Runs GoogleTest inside a Qt application, so tests can use the event loop,
// sockets, SQL, QML and coroutines.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStandardPaths>
#include <clocale>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
