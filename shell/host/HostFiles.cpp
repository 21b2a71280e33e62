/*
 * Writes the launch marker and decides from a stored expiry whether the ad-free period is still
 * running. The decision passes from the file's bytes through leadingInteger() to a comparison with
 * the caller's clock. An expiry file that is missing or cannot be opened counts as no ad-free
 * period.
 */
#include "host/HostFiles.h"

#include "frame/core/FrameSettings.h"
#include "frame/store/JsonFileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <limits>

namespace yj {

namespace {
QString fileName(const char *format, const char *stem, const char *extension)
{
    return QString::fromLatin1(format).arg(QString::fromLatin1(stem), QString::fromLatin1(extension));
}
} // namespace

QString HostFiles::markerFile()
{
    return QDir(FrameSettings::instance().documentsDir()).filePath(fileName("%1.%2", "native_marker", "txt"));
}

QString HostFiles::adFreeUntilFile()
{
    return JsonFileStore::fileForKey(QStringLiteral("viptime"));
}

bool HostFiles::writeMarker()
{
    const QString path = markerFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result goes unchecked because QSaveFile remembers a write error and commit() then fails,
    // leaving the previous marker in place.
    file.write(QByteArrayLiteral("good"));
    return file.commit();
}

bool HostFiles::adFreeInForce(qint64 nowSeconds)
{
    QFile file(adFreeUntilFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return adFreeFor(file.readAll(), nowSeconds);
}

qint64 HostFiles::leadingInteger(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (!negative) {
            // Tested before multiplying, so the product cannot overflow: for digit 8 the limit is
            // 922337203685477579, and a value of 922337203685477580 therefore returns max.
            if (value > (max - digit) / 10)
                return max;
            value = value * 10 + digit;
        } else {
            // Negative numbers are built downwards because the magnitude of min does not fit in a
            // positive qint64.
            if (value < (min + digit) / 10)
                return min;
            value = value * 10 - digit;
        }
    }
    return value;
}

bool HostFiles::adFreeFor(const QByteArray &text, qint64 nowSeconds)
{
    if (text.isEmpty())
        return false;
    // The expiry second itself no longer counts: "100" is in force at 99 but not at 100.
    return leadingInteger(text) > nowSeconds;
}

} // namespace yj
