#pragma once

// A look at an HLS address before the video engine gets it. The engine's HLS
// reader follows a master playlist into every variant it lists, and a
// playlist that lists itself (or a chain of masters without end) makes it
// fetch again and again, many times a second, without ever failing the load.
// The check reads the playlist and, down its first variant, the masters it
// leads to, as the engine would (same headers), and refuses a chain that
// comes back to a playlist of its own or goes on without end. A transfer that trickles
// (under the minimum rate for a whole window) counts as stalled.
//
// Only what the check itself proves is refused: a playlist it cannot fetch
// for any other reason is handed to the engine, which then fails (or plays)
// on its own.

#include "playback/player/VideoPlayer.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

namespace yj {

class HttpCancelToken;

struct PlaylistCheckOptions {
    // Masters within masters beyond this depth count as endless.
    int maxDepth = 4;
    // At most this many playlists are read in all.
    int maxFetches = 8;
    // Connect and receive time-outs of one read (whole seconds).
    int timeoutSeconds = 15;
    // The whole check ends after this (0: no limit); what is left of the
    // load's own time is the engine's.
    int deadlineMs = 0;
    // A read that gets fewer than minBytesPerSecond × window / 1000 bytes
    // in a window of this length has stalled.
    int stallWindowMs = 30000;
    qint64 minBytesPerSecond = 1024;
};

class PlaylistCheck {
public:
    // The texts of the refusals.
    static constexpr auto LoopError = "视频加载失败: 播放列表循环引用";
    static constexpr auto StallError = "视频加载失败: 传输停滞";

    // An address whose path names an HLS playlist (".m3u8").
    static bool isPlaylistAddress(const QString &url);

    // The addresses of the variant playlists a master playlist lists (the
    // line after each "#EXT-X-STREAM-INF"), resolved against `base`; none for
    // a media playlist or a text that is no playlist.
    static QList<QUrl> variantsOf(const QByteArray &text, const QUrl &base);

    // Empty when the address may go to the engine; otherwise why not.
    // `cancel` ends a read at once (the player was disposed); the check
    // cancels it itself when a read stalls.
    static QCoro::Task<QString> run(QString url, QList<VideoHeader> headers, PlaylistCheckOptions options,
                                    std::shared_ptr<HttpCancelToken> cancel);
};

} // namespace yj
