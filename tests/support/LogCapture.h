#pragma once

// Records every log line (qDebug/qInfo/qWarning …) while alive, passing each
// on to the previous handler. Captures may nest: only the outermost one
// installs and removes the handler, and the lines are shared. Lines may come
// from any thread (the search lanes, the database threads log too).
//
//     yj::test::LogCapture log;
//     ... code that logs ...
//     EXPECT_TRUE(log.contains("== 客厅电视"));

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace yj::test {

class LogCapture {
public:
    LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        if (s_depth++ == 0)
            s_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        if (--s_depth == 0) {
            qInstallMessageHandler(s_previous);
            s_onLine = nullptr;
        }
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // A copy: other threads may log meanwhile.
    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }
    static bool contains(const QString &line) { return lines().contains(line); }
    static qsizetype count(const QString &line) { return lines().count(line); }
    static qsizetype indexOf(const QString &line) { return lines().indexOf(line); }
    // Whether some line contains the text.
    static bool mentions(const QString &text)
    {
        for (const QString &l : lines())
            if (l.contains(text))
                return true;
        return false;
    }
    static bool containsPart(const QString &text) { return mentions(text); }
    // Runs for every line as it is logged, on the logging thread (until the
    // outermost capture ends): a test acts at the exact moment a line names.
    static void onLine(std::function<void(const QString &)> hook)
    {
        QMutexLocker lock(&s_mutex);
        s_onLine = std::move(hook);
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        std::function<void(const QString &)> hook;
        QtMessageHandler previous;
        {
            QMutexLocker lock(&s_mutex);
            s_lines << msg;
            hook = s_onLine;
            previous = s_previous;
        }
        // Outside the lock: a hook or the next handler may log again.
        if (hook)
            hook(msg);
        if (previous)
            previous(type, ctx, msg);
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_depth = 0;
    static inline std::function<void(const QString &)> s_onLine;
};

} // namespace yj::test
