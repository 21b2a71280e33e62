#include "QmlErrorWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <map>

namespace yj::test {

namespace {

struct Expectation {
    QRegularExpression pattern;
    int count = 0;
};

QMutex g_mutex;
std::map<int, Expectation> g_expected;
int g_nextId = 1;
QStringList g_afterTests;
bool g_inProgram = false;
QtMessageHandler g_previous = nullptr;

// What the QML engine prints for an error in a page: script exceptions,
// failed assignments, binding loops, unknown properties and types, and
// components that do not build.
const QRegularExpression &qmlErrorPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\b(?:Reference|Type|Syntax|Range|URI|Eval)Error\\b"
        "|is not defined"
        "|Cannot read property"
        "|Unable to assign"
        "|Cannot assign"
        "|Binding loop detected"
        "|non-existent property"
        "|Could not set initial property"
        "|is not a function"
        "|is not a type"
        "|is not installed"
        "|Cannot call method"
        "|Component is not ready"
        "|\\.qml:\\d+(?::\\d+)?: Error:"));
    return pattern;
}

// True when a live guard names the message (and counts it).
bool expected(const QString &message)
{
    QMutexLocker lock(&g_mutex);
    for (auto &[id, e] : g_expected)
        if (e.pattern.match(message).hasMatch()) {
            ++e.count;
            return true;
        }
    return false;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previous)
        g_previous(type, context, message);
    if (!isQmlError(type, message) || expected(message))
        return;
    bool inProgram;
    {
        QMutexLocker lock(&g_mutex);
        inProgram = g_inProgram;
        if (!inProgram)
            g_afterTests << message;
    }
    // Inside a test the failure is that test's; between tests GoogleTest
    // gives it to the test suite, so the run fails either way.
    if (inProgram)
        ADD_FAILURE() << "QML error: " << message.toStdString();
}

class QmlErrorListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest &) override
    {
        QMutexLocker lock(&g_mutex);
        g_inProgram = true;
    }
    // What a test left for deletion goes now, while the test is still the
    // current one: an error printed as its pages are torn down is its own.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        QMutexLocker lock(&g_mutex);
        g_inProgram = false;
    }
};

} // namespace

bool isQmlError(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return false;
    return qmlErrorPattern().match(message).hasMatch();
}

ExpectQmlMessage::ExpectQmlMessage(const QString &pattern)
{
    QMutexLocker lock(&g_mutex);
    m_id = g_nextId++;
    g_expected[m_id].pattern = QRegularExpression(pattern);
}

ExpectQmlMessage::~ExpectQmlMessage()
{
    QMutexLocker lock(&g_mutex);
    g_expected.erase(m_id);
}

int ExpectQmlMessage::count() const
{
    QMutexLocker lock(&g_mutex);
    return g_expected.at(m_id).count;
}

void installQmlErrorWatch()
{
    g_previous = qInstallMessageHandler(&handler);
    // Appended after the result printer: GoogleTest calls the end-of-test
    // listeners in reverse order, so the deletions above run before the
    // printer reports the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new QmlErrorListener);
}

int reportQmlErrorsAfterTests()
{
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMutexLocker lock(&g_mutex);
    for (const QString &message : std::as_const(g_afterTests))
        std::fprintf(stderr, "QML error after the last test: %s\n", qPrintable(message));
    return int(g_afterTests.size());
}

} // namespace yj::test
