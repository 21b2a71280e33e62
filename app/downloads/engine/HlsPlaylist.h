#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace yj {

// An AES-128 key that covers a segment: its absolute address and the IV the
// source names ("0x" + hex), if any.
struct HlsKey {
    QString url;
    std::optional<QString> iv;
    bool operator==(const HlsKey &) const = default;
};

// One media segment of an HLS playlist: the engine's record, never stored.
struct TsSegment {
    QString url;          // absolute address
    double duration = 10; // seconds
    std::optional<HlsKey> key;
    qint64 sequence = 0; // media sequence number in its source playlist

    // "TsSegment(url: " + url + ", duration: " + duration + ")"
    QString toString() const;
};

// One line that matters in a playlist: a segment, or a nested playlist to
// follow.
struct PlaylistItem {
    std::optional<TsSegment> segment;
    QString nestedUrl;
};

namespace hls {

// Bounds on numbers taken from a source playlist: a longer "#EXTINF" keeps
// the duration before it, a larger "#EXT-X-MEDIA-SEQUENCE" keeps the count
// going from where it was (both logged).
inline constexpr double MaxSegmentSeconds = 24 * 3600;
inline constexpr qint64 MaxMediaSequence = qint64(1) << 53;


// The address a playlist line names, resolved against the playlist's own
// address as a browser would (RFC 3986); a line that starts with "http" is
// taken as it is.
QString resolveUrl(const QString &playlistUrl, const QString &line);

// scheme + "://" + host, plus ":" + port when the address names one.
QString originOf(const QString &url);

// True for a line naming another playlist: it ends with ".m3u8" or contains
// ".m3u8?" (case-sensitive).
bool isNestedPlaylistLine(const QString &line);

// The segments and nested playlists of one playlist text, in order. A master
// playlist ("#EXT-X-STREAM-INF") gives only its variant with the highest
// BANDWIDTH (the first on a tie, or the first when none declares one).
// Durations come from "#EXTINF:" and carry over to following segments (10.0
// before the first); "#EXT-X-KEY" with METHOD=AES-128 covers the segments
// after it until the next key tag. Numbers and IVs are bounded as above.
// The log names the first LoggedSegmentsPerPlaylist segments and counts the rest.
inline constexpr qsizetype LoggedSegmentsPerPlaylist = 10;
QList<PlaylistItem> scan(const QString &text, const QString &playlistUrl);

// The attributes of a tag line's value list (KEY=VALUE,KEY="VALUE"), quotes
// removed.
QList<QPair<QString, QString>> attributes(const QString &list);

// An IV the local playlist may carry: "0x" (or "0X") and 1 to 32 hex
// digits. A key line with any other IV is refused (logged, and the key
// before it stays in force).
bool isValidIv(const QString &iv);

// The IV of a segment without one of its own: its media sequence number as a
// 128-bit big-endian number, "0x" + 32 hex digits.
QString sequenceIv(qint64 sequence);

// One line of the local playlist.
struct LocalEntry {
    QString fileName;
    double duration = 0;
    QString keyFile; // empty: not encrypted
    QString iv;      // with keyFile
};

// The local playlist (see writeLocalPlaylist): unencrypted entries give
// exactly the plain form; a change of key or IV writes "#EXT-X-KEY" before
// the entry, and a return to no key writes METHOD=NONE.
QByteArray localPlaylist(const QList<LocalEntry> &entries);

// The smallest whole number not below the largest duration (0 for none),
// at most MaxSegmentSeconds.
int targetDuration(const QList<LocalEntry> &entries);

} // namespace hls

} // namespace yj
