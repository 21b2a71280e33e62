/*
 * Judges a finished download by its container structure: one function looks at the first byte of a
 * transport stream, the other hops from box to box through an MP4. Both return an empty string for
 * a pass and a displayable reason otherwise.
 */
#include "downloads/engine/MediaCheck.h"

#include <QFile>
#include <QtEndian>

namespace yj::media_check {

QString checkTsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件");
    char first = 0;
    if (file.read(&first, 1) != 1 || static_cast<unsigned char>(first) != 0x47)
        return QStringLiteral("不是有效的TS片段（缺少0x47同步字节）");
    return {};
}

namespace {

// Plain char may be signed, but bytes from 0x80 up fail either way: as negatives below 0x20, or as
// values above 0x7e.
bool isBoxType(const char *type)
{
    for (int i = 0; i < 4; ++i)
        if (type[i] < 0x20 || type[i] > 0x7e)
            return false;
    return true;
}

} // namespace

QString checkMp4File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件");
    const qint64 size = file.size();
    bool ftyp = false;
    bool moov = false;
    qint64 offset = 0;
    // Fewer than 8 bytes left cannot hold a box header. The walk also ends once both boxes were
    // seen, in either order.
    while (offset + 8 <= size && !(ftyp && moov)) {
        char header[16];
        if (!file.seek(offset) || file.read(header, 8) != 8 || !isBoxType(header + 4))
            break;
        quint64 length = qFromBigEndian<quint32>(header);
        qint64 headerBytes = 8;
        if (length == 1) { // a 64-bit size follows the type
            if (file.read(header + 8, 8) != 8)
                break;
            length = qFromBigEndian<quint64>(header + 8);
            headerBytes = 16;
        } else if (length == 0) { // the box runs to the end of the file
            length = static_cast<quint64>(size - offset);
        }
        // The lower bound makes every step move forward, and the upper one keeps offset within the
        // file. Comparing unsigned rejects a huge 64-bit length before the cast to qint64.
        if (length < static_cast<quint64>(headerBytes) || length > static_cast<quint64>(size - offset))
            break;
        const QByteArray type(header + 4, 4);
        ftyp = ftyp || type == "ftyp";
        moov = moov || type == "moov";
        offset += static_cast<qint64>(length);
    }
    if (ftyp && moov)
        return {};
    return QStringLiteral("不是有效的MP4视频（缺少ftyp/moov）");
}

} // namespace yj::media_check
