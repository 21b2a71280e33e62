/*
 * Turns playlist text into a list of segments and nested playlists, and writes the local playlist
 * for the fetched files. scan() cleans the lines, hands a master playlist to scanMaster(), and
 * otherwise walks the tags, carrying duration, key and sequence number forward to the segment
 * lines that follow. Addresses are resolved against the playlist's own address on the way.
 * localPlaylist() goes the other way and turns a list of entries into text with key tags only
 * where the key changes. The functions share no changing state, so each call stands alone.
 */
#include "downloads/engine/HlsPlaylist.h"

#include "downloads/tasks/DownloadLog.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace yj {

QString TsSegment::toString() const
{
    return QStringLiteral("TsSegment(url: %1, duration: %2)").arg(url, QString::number(duration));
}

namespace hls {

QString resolveUrl(const QString &playlistUrl, const QString &line)
{
    // An absolute address is returned untouched, without a round trip through QUrl that could
    // change its escaping. Others are resolved against the playlist: in /a/b/index.m3u8 the line
    // "s1.ts" gives /a/b/s1.ts, and "/s1.ts" gives /s1.ts.
    if (line.startsWith(QLatin1String("http")))
        return line;
    return QUrl(playlistUrl).resolved(QUrl(line)).toString();
}

QString originOf(const QString &url)
{
    const QUrl u(url);
    QString origin = u.scheme() + QStringLiteral("://") + u.host();
    // port() is -1 when the address names none, so a default port is not added.
    if (u.port() >= 0)
        origin += QLatin1Char(':') + QString::number(u.port());
    return origin;
}

// Goes by the text alone and is case-sensitive: "v.m3u8" and "v.m3u8?t=1" both count.
bool isNestedPlaylistLine(const QString &line)
{
    return line.endsWith(QLatin1String(".m3u8")) || line.contains(QLatin1String(".m3u8?"));
}

// Splits NAME=value pairs in their order, keeping duplicates. A quoted value may hold commas, so
// it is read up to its closing quote: METHOD=AES-128,URI="k,1" gives (METHOD, AES-128) and (URI,
// k,1). Without a closing quote the value runs to the end of the list. Each round moves past an
// "=", so the loop ends on broken input too.
QList<QPair<QString, QString>> attributes(const QString &list)
{
    QList<QPair<QString, QString>> out;
    int i = 0;
    const int n = static_cast<int>(list.size());
    while (i < n) {
        const int eq = static_cast<int>(list.indexOf(QLatin1Char('='), i));
        if (eq < 0)
            break;
        const QString key = list.mid(i, eq - i).trimmed();
        int j = eq + 1;
        QString value;
        if (j < n && list.at(j) == QLatin1Char('"')) {
            const int close = static_cast<int>(list.indexOf(QLatin1Char('"'), j + 1));
            const int end = close < 0 ? n : close;
            value = list.mid(j + 1, end - j - 1);
            j = close < 0 ? n : close + 1;
            const int comma = static_cast<int>(list.indexOf(QLatin1Char(','), j));
            j = comma < 0 ? n : comma + 1;
        } else {
            const int comma = static_cast<int>(list.indexOf(QLatin1Char(','), j));
            const int end = comma < 0 ? n : comma;
            value = list.mid(j, end - j).trimmed();
            j = comma < 0 ? n : comma + 1;
        }
        out.append({key, value});
        i = j;
    }
    return out;
}

namespace {

// The first match wins; a missing attribute and an empty one look the same to the caller.
QString attribute(const QList<QPair<QString, QString>> &attrs, const QString &key)
{
    for (const auto &[k, v] : attrs)
        if (k == key)
            return v;
    return {};
}

// Takes the number only, so "#EXTINF:9.009,title" captures 9.009. A negative value does not match,
// and scan() then keeps the duration it had.
const QRegularExpression &extinfPattern()
{
    static const QRegularExpression re(QStringLiteral("#EXTINF:(\\d+(?:\\.\\d+)?)"));
    return re;
}

QString segmentFileName(const QString &url)
{
    const QString path = QUrl(url).path();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Gives one item at most: the variant with the highest BANDWIDTH. A variant's address is the first
// line after its tag that does not start with "#", which `pending` tracks; other address lines are
// passed over.
QList<PlaylistItem> scanMaster(const QStringList &lines, const QString &playlistUrl)
{
    QString best;
    qint64 bestBandwidth = -1;
    bool pending = false;
    qint64 pendingBandwidth = -1;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("#EXT-X-STREAM-INF:"))) {
            pending = true;
            bool ok = false;
            // 18 is the length of the tag with its colon. Names are compared whole, so
            // AVERAGE-BANDWIDTH is not taken for BANDWIDTH.
            const qint64 bw = attribute(attributes(line.mid(18)), QStringLiteral("BANDWIDTH")).toLongLong(&ok);
            pendingBandwidth = ok ? bw : -1;
            continue;
        }
        if (line.startsWith(QLatin1Char('#')) || !pending)
            continue;
        pending = false;
        // A missing or unreadable bandwidth counts as -1, so such a variant is taken only while
        // nothing else is. The strict comparison keeps the first of equals: 800000, 2400000,
        // 2400000 picks the second.
        if (best.isEmpty() || pendingBandwidth > bestBandwidth) {
            best = line;
            bestBandwidth = pendingBandwidth;
        }
    }
    if (best.isEmpty())
        return {};
    PlaylistItem item;
    item.nestedUrl = resolveUrl(playlistUrl, best);
    downloadLog(QStringLiteral("主播放列表选择码率最高的子列表: ") + item.nestedUrl);
    return {item};
}

} // namespace

QList<PlaylistItem> scan(const QString &text, const QString &playlistUrl)
{
    QStringList lines;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return of CRLF files, which would otherwise become part
        // of the addresses.
        const QString line = raw.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    // One variant tag anywhere makes the whole text a master playlist, so this check runs before
    // any line is read as a segment.
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("#EXT-X-STREAM-INF")))
            return scanMaster(lines, playlistUrl);

    QList<PlaylistItem> items;
    // These values hold until a tag changes them: a segment without its own EXTINF gets the last
    // duration, or 10 seconds at the start, and a key covers all segments after it.
    double duration = 10.0;
    qint64 sequence = 0;
    std::optional<HlsKey> key;
    qsizetype logged = 0;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("#EXTINF:"))) {
            const auto m = extinfPattern().match(line);
            if (m.hasMatch()) {
                bool ok = false;
                const double d = m.captured(1).toDouble(&ok);
                // The pattern admits no sign, so only the upper bound is tested. A rejected value
                // leaves the earlier duration in place.
                if (ok && d <= MaxSegmentSeconds)
                    duration = d;
                else
                    downloadLog(QStringLiteral("忽略超出范围的EXTINF时长: ") + m.captured(1).left(40));
            }
            continue;
        }
        if (line.startsWith(QLatin1String("#EXT-X-MEDIA-SEQUENCE:"))) {
            bool ok = false;
            const qint64 s = line.mid(22).trimmed().toLongLong(&ok);
            if (ok && s >= 0 && s <= MaxMediaSequence)
                sequence = s;
            else
                downloadLog(QStringLiteral("忽略超出范围的媒体序号: ") + line.mid(22).trimmed().left(40));
            continue;
        }
        if (line.startsWith(QLatin1String("#EXT-X-KEY:"))) {
            const auto attrs = attributes(line.mid(11));
            const QString method = attribute(attrs, QStringLiteral("METHOD"));
            if (method == QLatin1String("AES-128") && !attribute(attrs, QStringLiteral("URI")).isEmpty()) {
                HlsKey k;
                k.url = resolveUrl(playlistUrl, attribute(attrs, QStringLiteral("URI")));
                const QString iv = attribute(attrs, QStringLiteral("IV"));
                if (!iv.isEmpty() && !isValidIv(iv)) {
                    // Copied into the local playlist, a stray character (a
                    // carriage return) would add lines the player reads.
                    downloadLog(QStringLiteral("拒绝IV无效的密钥行: ") + iv.left(40).simplified());
                    continue;
                }
                if (!iv.isEmpty())
                    k.iv = iv;
                key = k;
            } else if (method == QLatin1String("NONE")) {
                key.reset();
            }
            continue;
        }
        if (line.startsWith(QLatin1Char('#')))
            continue;
        PlaylistItem item;
        if (isNestedPlaylistLine(line)) {
            item.nestedUrl = resolveUrl(playlistUrl, line);
            downloadLog(QStringLiteral("检测到嵌套M3U8: ") + item.nestedUrl);
        } else {
            TsSegment seg;
            seg.url = resolveUrl(playlistUrl, line);
            seg.duration = duration;
            seg.key = key;
            // Only segments use up a number, nested playlists do not: after a media sequence of
            // 100 the first two segments get 100 and 101. The HLS standard takes the IV from this
            // number when the key names none.
            seg.sequence = sequence++;
            // The first few segments show what the list holds; a line for
            // each of tens of thousands would only fill the log.
            if (++logged <= LoggedSegmentsPerPlaylist)
                downloadLog(QStringLiteral("添加TS片段: %1, 时长: %2秒").arg(segmentFileName(seg.url), QString::number(duration)));
            item.segment = std::move(seg);
        }
        items.append(std::move(item));
    }
    if (logged > LoggedSegmentsPerPlaylist)
        downloadLog(QStringLiteral("另有 %1 个TS片段未逐一记录").arg(logged - LoggedSegmentsPerPlaylist));
    return items;
}

// Wants the 0x prefix and 1 to 32 hex digits, at most the 128 bits of an AES block: "0x1F" passes,
// "1F" does not.
bool isValidIv(const QString &iv)
{
    static const QRegularExpression re(QStringLiteral("^0[xX][0-9a-fA-F]{1,32}$"));
    return re.match(iv).hasMatch();
}

// The number as a 128-bit big-endian IV, padded with zeros on the left: 100 is hex 64 and gives
// "0x", thirty zeros and "64".
QString sequenceIv(qint64 sequence)
{
    return QStringLiteral("0x") + QString::number(static_cast<quint64>(sequence), 16).rightJustified(32, QLatin1Char('0'));
}

int targetDuration(const QList<LocalEntry> &entries)
{
    // A duration that is not a number or lies past a day (no scanned segment
    // has one) would not fit the whole number written; it counts as a day.
    double largest = 0;
    for (const auto &e : entries)
        largest = std::max(largest, std::isnan(e.duration) ? MaxSegmentSeconds : std::min(e.duration, MaxSegmentSeconds));
    // Rounded up so that no segment is longer than the stated target: 9.009 and 10.5 give 11. An
    // empty list gives 0.
    return static_cast<int>(std::ceil(largest));
}

// File names, key names and IVs are written as they are, so they must hold no line break, and a
// key name no quote.
QByteArray localPlaylist(const QList<LocalEntry> &entries)
{
    QByteArray out;
    // Version 3 is the first that allows the decimal durations written below.
    out += "#EXTM3U\n#EXT-X-VERSION:3\n";
    out += "#EXT-X-TARGETDURATION:" + QByteArray::number(targetDuration(entries)) + "\n";
    out += "#EXT-X-MEDIA-SEQUENCE:0\n";
    QString keyFile;
    QString iv;
    for (const auto &e : entries) {
        // A key tag holds until the next one, so it is written only on a change. Entries with no
        // key, k1, k1 with the same IV, and no key give nothing, an AES-128 tag, nothing, and
        // NONE. The IV is spelled out each time because numbering restarts at 0 here, and an IV
        // implied by position would not match the source's.
        if (e.keyFile != keyFile || (!e.keyFile.isEmpty() && e.iv != iv)) {
            if (e.keyFile.isEmpty())
                out += "#EXT-X-KEY:METHOD=NONE\n";
            else
                out += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + e.keyFile.toUtf8() + "\",IV=" + e.iv.toUtf8() + "\n";
            keyFile = e.keyFile;
            iv = e.iv;
        }
        // QByteArray::number is locale-independent: always a "." decimal point.
        out += "#EXTINF:" + QByteArray::number(e.duration, 'f', 6) + ",\n";
        out += e.fileName.toUtf8() + "\n";
    }
    // Marks the list as complete, so a player does not reload it for more segments.
    out += "#EXT-X-ENDLIST\n";
    return out;
}

} // namespace hls

} // namespace yj
