/*
 * Generates test clips once per process and serves them over HTTP with byte ranges.
 * videoTestMedia() writes the key files, then runs ffmpeg once for each format and keeps the
 * outcome in a static record. A test checks ok first, then passes dir to serveMedia(), whose route
 * reads the files from disk on each request. The folder belongs to a static QTemporaryDir, so the
 * clips last until the process ends.
 */
#pragma once

// Short clips made with ffmpeg at test time (320x180 colour bars, 440 Hz tone,
// 6 s): HLS, HLS encrypted with AES-128 and MP4, served from a LoopbackFake.

#include "fake/LoopbackFake.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace yj::test {

struct VideoTestMedia {
    // holds hls/index.m3u8 with hls/seg*.ts, hls-aes/index.m3u8 with
    // hls-aes/seg*.ts encrypted under hls-aes/clip.key, and clip.mp4
    QString dir;
    // True only when all three clips were made; otherwise problem is meant for the failure
    // message.
    bool ok = false;
    QString problem;
};

inline bool runFfmpeg(const QStringList &args, QString *problem)
{
    // ffmpeg writes its messages to standard error, so the channels are merged for readAll() to
    // return them. The wait ends after 60 seconds, and a long output is cut to its last 2000
    // bytes, where the final error stands.
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        *problem = QString::fromLocal8Bit(ffmpeg.readAll().right(2000));
        return false;
    }
    return true;
}

// Made once per test process; `ok` false (with the reason) when ffmpeg is
// missing or fails.
inline const VideoTestMedia &videoTestMedia()
{
    static std::unique_ptr<QTemporaryDir> temp;
    static VideoTestMedia media;
    // The folder doubles as the mark that an attempt was made. It is set before any step that can
    // fail, so a failure is remembered too and later callers get the same reason without running
    // ffmpeg again.
    if (temp)
        return media;
    temp = std::make_unique<QTemporaryDir>();
    media.dir = temp->path();
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        media.problem = QStringLiteral("ffmpeg is not installed");
        return media;
    }
    QDir(media.dir).mkpath(QStringLiteral("hls"));
    QDir(media.dir).mkpath(QStringLiteral("hls-aes"));
    // The key info: the address the playlist names (beside it), the key file,
    // the IV.
    {
        // The inner block matters: both files are flushed and closed at its end, before ffmpeg
        // reads them.
        QFile key(media.dir + QStringLiteral("/hls-aes/clip.key"));
        QFile info(media.dir + QStringLiteral("/key-info.txt"));
        if (!key.open(QIODevice::WriteOnly) || !info.open(QIODevice::WriteOnly)) {
            media.problem = QStringLiteral("cannot write the key files");
            return media;
        }
        // AES-128 needs a key of exactly 16 bytes, which is the length of this text.
        key.write("0123456789abcdef");
        info.write("clip.key\n" + key.fileName().toUtf8() + "\n00000000000000000000000000000001\n");
    }
    // The arguments that all three runs share; each run appends its own output options. At 25
    // frames a second, -g 25 puts a key frame at least once a second, so HLS can cut on its 2 s
    // target and the 6 s clip gives about three segments.
    const QStringList input = {
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
        QStringLiteral("-t"), QStringLiteral("6"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
    };
    const QStringList hls = input + QStringList{
        QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
        QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"), QStringLiteral("-hls_segment_filename"),
        media.dir + QStringLiteral("/hls/seg%03d.ts"), media.dir + QStringLiteral("/hls/index.m3u8"),
    };
    const QStringList aes = input + QStringList{
        QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
        QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"), QStringLiteral("-hls_key_info_file"),
        media.dir + QStringLiteral("/key-info.txt"), QStringLiteral("-hls_segment_filename"),
        media.dir + QStringLiteral("/hls-aes/seg%03d.ts"), media.dir + QStringLiteral("/hls-aes/index.m3u8"),
    };
    // Moves the MP4 index to the front, so a player can start before it has the end of the file.
    const QStringList mp4 = input + QStringList{
        QStringLiteral("-movflags"), QStringLiteral("+faststart"), media.dir + QStringLiteral("/clip.mp4"),
    };
    // Stops at the first run that fails, so problem keeps that run's output.
    media.ok = runFfmpeg(hls, &media.problem) && runFfmpeg(aes, &media.problem) && runFfmpeg(mp4, &media.problem);
    return media;
}

// Serves the files under `dir` at "/media/<relative path>".
inline void serveMedia(LoopbackFake &fake, const QString &dir)
{
    // The folder path is captured by value because the handler runs long after this call has
    // returned.
    fake.route(QStringLiteral("/media/*"), [dir](const RecordedRequest &r) {
        // sizeof counts the closing null, so 8 - 1 = 7 bytes are dropped: "/media/hls/index.m3u8"
        // becomes "hls/index.m3u8".
        const QString rel = QString::fromUtf8(r.path().mid(int(sizeof("/media/")) - 1));
        if (rel.contains(QStringLiteral("..")))
            return FakeResponse::code(404);
        QFile file(QDir(dir).filePath(rel));
        if (!file.open(QIODevice::ReadOnly))
            return FakeResponse::code(404);
        QByteArray type = "application/octet-stream";
        if (rel.endsWith(QStringLiteral(".m3u8")))
            type = "application/vnd.apple.mpegurl";
        else if (rel.endsWith(QStringLiteral(".ts")))
            type = "video/mp2t";
        else if (rel.endsWith(QStringLiteral(".mp4")))
            type = "video/mp4";
        const QByteArray all = file.readAll();
        // Byte ranges, as every real media server offers them (MP4 seeks need them).
        const QByteArray range = r.header("Range");
        if (range.startsWith("bytes=")) {
            // With a file of 1000 bytes, "bytes=200-" gives 200 to 999, which is 800 bytes, and
            // "bytes=0-4999" is cut to 0 to 999. "bytes=1000-" starts past the end and gets 416.
            // Both ends are inclusive, hence the + 1 in the length.
            const QList<QByteArray> ends = range.mid(6).split('-');
            const qint64 first = ends.value(0).toLongLong();
            qint64 last = ends.value(1).isEmpty() ? all.size() - 1 : ends.value(1).toLongLong();
            last = std::min<qint64>(last, all.size() - 1);
            if (first > last)
                return FakeResponse::code(416).withHeader("Content-Range", "bytes */" + QByteArray::number(all.size()));
            return FakeResponse::code(206, all.mid(first, last - first + 1))
                .withHeader("Content-Type", type)
                .withHeader("Accept-Ranges", "bytes")
                .withHeader("Content-Range", "bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
                                                 + QByteArray::number(all.size()));
        }
        return FakeResponse::bytes(all, type).withHeader("Accept-Ranges", "bytes");
    });
}

} // namespace yj::test
