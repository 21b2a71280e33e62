// HLS playlists as the download engine reads them: the scan of a master or
// media playlist, then the local playlist written for the segments found.
#include "FuzzSupport.h"

#include "downloads/engine/HlsPlaylist.h"

#include <QHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    const fuzz::Input in(data, size, 1);
    static const QString addresses[] = {
        QStringLiteral("https://cdn.example.com/video/index.m3u8"),
        QStringLiteral("http://127.0.0.1:8080/a/b/master.m3u8?token=1"),
        QStringLiteral("https://example.com"),
        QString(),
    };
    const QString address = addresses[in.selector % 4];
    const QList<PlaylistItem> items = hls::scan(in.text(0), address);

    // The engine names the files by index and gives every key its own file.
    QHash<QString, QString> keyFiles;
    QList<hls::LocalEntry> entries;
    for (const PlaylistItem &item : items) {
        if (!item.segment) {
            (void)hls::isNestedPlaylistLine(item.nestedUrl);
            (void)hls::originOf(item.nestedUrl);
            continue;
        }
        const TsSegment &seg = *item.segment;
        (void)seg.toString();
        hls::LocalEntry entry{QString::number(entries.size()).rightJustified(5, QLatin1Char('0')) + QStringLiteral(".ts"),
                              seg.duration, {}, {}};
        if (seg.key) {
            if (!keyFiles.contains(seg.key->url))
                keyFiles.insert(seg.key->url, QStringLiteral("key%1.key").arg(keyFiles.size()));
            entry.keyFile = keyFiles.value(seg.key->url);
            entry.iv = seg.key->iv.value_or(hls::sequenceIv(seg.sequence));
        }
        entries.append(entry);
    }
    (void)hls::localPlaylist(entries);
    (void)hls::targetDuration(entries);
    return 0;
}
