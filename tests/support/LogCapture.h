#pragma once

// Records every log line (qDebug/qInfo/qWarning …) while alive, passing each
// on to the previous handler. Captures may nest: only the outermost one
// installs and removes the handler, and the lines are shared.
//
//     yj::test::LogCapture log;
//     ... code that logs ...
//     EXPECT_TRUE(log.contains("== 客厅电视"));

#include <QStringList>
#include <QtGlobal>

#include <functional>

namespace yj::test {

class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        if (s_depth++ == 0)
            s_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        if (--s_depth == 0) {
            qInstallMessageHandler(s_previous);
            s_onLine = nullptr;
        }
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    static const QStringList &lines() { return s_lines; }
    static bool contains(const QString &line) { return s_lines.contains(line); }
    static qsizetype count(const QString &line) { return s_lines.count(line); }
    static qsizetype indexOf(const QString &line) { return s_lines.indexOf(line); }
    // Whether some line contains the text.
    static bool mentions(const QString &text)
    {
        for (const QString &l : s_lines)
            if (l.contains(text))
                return true;
        return false;
    }
    static bool containsPart(const QString &text) { return mentions(text); }
    // Runs for every line as it is logged, on the logging thread (until the
    // outermost capture ends): a test acts at the exact moment a line names.
    static void onLine(std::function<void(const QString &)> hook) { s_onLine = std::move(hook); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        s_lines << msg;
        if (s_onLine)
            s_onLine(msg);
        if (s_previous)
            s_previous(type, ctx, msg);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_depth = 0;
    static inline std::function<void(const QString &)> s_onLine;
};

} // namespace yj::test
