// Shared pieces of the fuzz entries: a quiet Qt application for the parsers
// that need one, and the split of one input into a selector and parts.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace yj::fuzz {

// The parsers log every refusal; at thousands of inputs a second that is
// only noise (their lines are checked by the unit tests).
inline void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Creates the application object once (some readers use QObject time-outs,
// settings or the event loop) and silences Qt's messages unless
// YJ_FUZZ_VERBOSE is set.
inline void initialise()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QCoreApplication(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("YJ_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
}

// An input: its first byte chooses what is fuzzed, the rest is split at NUL
// bytes into parts (a missing part is empty).
struct Input {
    uint8_t selector = 0;
    QList<QByteArray> parts;

    Input(const uint8_t *data, size_t size, int partCount)
    {
        if (size > 0) {
            selector = data[0];
            ++data;
            --size;
        }
        const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
        qsizetype from = 0;
        for (int i = 0; i < partCount; ++i) {
            if (i == partCount - 1) {
                parts.append(all.mid(from));
                break;
            }
            const qsizetype nul = all.indexOf('\0', from);
            if (nul < 0) {
                parts.append(all.mid(from));
                from = all.size();
                continue;
            }
            parts.append(all.mid(from, nul - from));
            from = nul + 1;
        }
    }
    QByteArray bytes(int i) const { return parts.value(i); }
    QString text(int i) const { return QString::fromUtf8(parts.value(i)); }
};

} // namespace yj::fuzz
