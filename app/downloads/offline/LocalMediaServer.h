#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace yj {

class LoopbackFileServer;

// Serves one downloaded HLS folder at a time as static files on
// 127.0.0.1 at a port the system picks, so the video player can be given a
// network address for it. One instance per process (created on first use);
// only the offline player drives it, on the UI thread, one call at a time.
class LocalMediaServer : public QObject {
    Q_OBJECT
public:
    struct StartResult {
        int port = 0;
        QString error; // set when the start failed
        bool ok() const { return error.isEmpty(); }
    };

    static LocalMediaServer &instance();

    // Serves `folder` (absolute, no trailing "/") and returns the port. The
    // folder already served keeps its server and port; another one stops the
    // running server first and binds a new one.
    StartResult startServing(const QString &folder);
    // Stops listening (the port is released at once); responses being sent
    // still arrive whole, the old server goes once its connections are done.
    void stopServing();
    // "http://127.0.0.1:" + port + "/index.m3u8".
    QString playlistUrl() const;

    bool isServing() const { return !m_server.isNull(); }
    int port() const { return m_port; }
    QString servedDirectory() const { return m_servedDirectory; }

    // Content type by extension.
    static QByteArray contentTypeFor(const QString &fileName);
    // The file a decoded request path names inside `root` (canonical, no
    // trailing "/"), or an empty text when the request must be refused.
    static QString resolveRequestPath(const QString &root, const QByteArray &encodedPath);

    // The video player's HTTP reader honours http_proxy: loopback addresses
    // are added to no_proxy for the process (once).
    static void bypassProxyForLoopback();

private:
    explicit LocalMediaServer(QObject *parent = nullptr);

    QPointer<LoopbackFileServer> m_server;
    QString m_servedDirectory;
    int m_port = 0;
};

} // namespace yj
