#pragma once

// Every suite runs with a message handler that turns a QML error (a script
// exception, an assignment that fails, a binding loop, a property that does
// not exist ...) into a failure of the test in which it was printed. The
// messages still reach the previous handler, so the log shows them as before.
//
// A test that provokes such a message on purpose names it for as long as the
// guard lives:
//
//     yj::test::ExpectQmlMessage expected(R"(BrokenPage\.qml:\d+: ReferenceError)");
//     ... load the broken page ...
//     EXPECT_EQ(expected.count(), 1);

#include <QString>
#include <QtGlobal>

namespace yj::test {

// Whether a log message reports a QML error.
bool isQmlError(QtMsgType type, const QString &message);

class ExpectQmlMessage {
public:
    // A regular expression (QRegularExpression syntax) searched in the message.
    explicit ExpectQmlMessage(const QString &pattern);
    ~ExpectQmlMessage();
    ExpectQmlMessage(const ExpectQmlMessage &) = delete;
    ExpectQmlMessage &operator=(const ExpectQmlMessage &) = delete;

    // How many messages this guard let pass.
    int count() const;

private:
    int m_id;
};

// Installs the handler and the test listener; the test main calls it once,
// before anything runs.
void installQmlErrorWatch();

// The QML errors printed after the last test ended (the application's
// teardown): written to stderr; returns how many there were.
int reportQmlErrorsAfterTests();

} // namespace yj::test
