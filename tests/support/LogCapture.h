#pragma once

#include <QStringList>
#include <QtGlobal>

namespace yj::test {

// Keeps every console line written while it lives (and passes it on).
class LogCapture {
public:
    LogCapture() { s_lines.clear(); s_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    static const QStringList &lines() { return s_lines; }
    static bool contains(const QString &line) { return s_lines.contains(line); }
    static qsizetype count(const QString &line) { return s_lines.count(line); }
    static qsizetype indexOf(const QString &line) { return s_lines.indexOf(line); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
    {
        s_lines << msg;
        if (s_previous)
            s_previous(type, ctx, msg);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace yj::test
