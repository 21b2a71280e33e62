/*
 * Gives a downloaded folder an HTTP address on the loopback interface. startServing() checks the
 * folder, creates a LoopbackFileServer with a listening QTcpServer and remembers its port for
 * playlistUrl(). Each request goes through resolveRequestPath(), which maps the path to a file
 * inside the root or to nothing, and is answered with the file or a 404. stopServing() forgets the
 * server at once but lets it retire by itself, so an old server can exist beside a new one for a
 * while.
 */
#include "downloads/offline/LocalMediaServer.h"

#include "downloads/tasks/DownloadLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>

namespace yj {

// The HTTP side: every request, 404 included, is answered here, so one place
// logs it and adds the CORS headers.
class LoopbackFileServer : public QAbstractHttpServer {
public:
    explicit LoopbackFileServer(QString root, QObject *parent = nullptr)
        : QAbstractHttpServer(parent), m_root(std::move(root))
    {
    }

    // Stops listening and deletes itself once no connection is left (or
    // after a minute of idle keep-alive connections).
    void retire()
    {
        // Closing ends only the listening; connections already accepted stay open and can finish
        // their responses.
        const auto listeners = servers();
        for (QTcpServer *tcp : listeners)
            tcp->close();
        m_retired = true;
        // The timer is bound to this object, so it does nothing if the server has been deleted
        // earlier.
        QTimer::singleShot(60000, this, [this] { deleteLater(); });
        // With no connection open now, no socket's destroyed signal would come to trigger the
        // check.
        deleteWhenIdle();
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // A kept-alive socket brings several requests, and the unique connection keeps this to one
        // per socket. It is queued so that the check runs after the socket's destructor has
        // finished.
        connect(socket, &QObject::destroyed, this, &LoopbackFileServer::deleteWhenIdle,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        const QUrl url = request.url();
        QString relative = url.path(QUrl::FullyEncoded).mid(1);
        if (url.hasQuery())
            relative += '?' + url.query(QUrl::FullyEncoded);
        downloadLog(QStringLiteral("收到请求: ") + relative);

        // The path is passed on still encoded because resolveRequestPath() decodes it itself;
        // decoding it here too would decode it twice.
        const QString file = LocalMediaServer::resolveRequestPath(m_root, url.path(QUrl::FullyEncoded).toLatin1());
        QByteArray body;
        QByteArray type;
        // Stays 404 unless the file is opened, so refused, missing and unreadable files get the
        // same answer.
        int status = 404;
        if (!file.isEmpty()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                body = f.readAll();
                type = LocalMediaServer::contentTypeFor(file);
                status = 200;
            }
        }
        if (status != 200) {
            body = QByteArrayLiteral("Not Found");
            type = QByteArrayLiteral("text/plain");
        }
        downloadLog(QStringLiteral("响应状态码: ") + QString::number(status));

        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(status == 200 ? QHttpServerResponder::StatusCode::Ok
                                                : QHttpServerResponder::StatusCode::NotFound);
        responder.writeHeader(QByteArrayLiteral("Content-Type"), type);
        responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(body.size()));
        responder.writeHeader(QByteArrayLiteral("Access-Control-Allow-Origin"), QByteArrayLiteral("*"));
        responder.writeHeader(QByteArrayLiteral("Access-Control-Allow-Methods"),
                              QByteArrayLiteral("GET, HEAD, OPTIONS"));
        // HEAD gets the headers worked out for the whole file, its length included, but no
        // content.
        if (request.method() == QHttpServerRequest::Method::Head)
            responder.writeBody(QByteArray());
        else
            responder.writeBody(body);
        return true;
    }

    // Called for requests that handleRequest() declines; it returns true for each one, so nothing
    // is left to do here.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    void deleteWhenIdle()
    {
        // Sockets also close while the server is in use; only a retired server may delete itself.
        if (!m_retired)
            return;
        // Accepted sockets are children of their QTcpServer, so one that is left means a
        // connection is still open.
        for (QTcpServer *tcp : servers())
            if (!tcp->findChildren<QTcpSocket *>().isEmpty())
                return;
        deleteLater();
    }

    QString m_root;
    bool m_retired = false;
};

LocalMediaServer::LocalMediaServer(QObject *parent) : QObject(parent) {}

LocalMediaServer &LocalMediaServer::instance()
{
    // The lambda runs on the first call only, so the proxy exceptions are set before a server can
    // hand out an address. qApp owns the object, so the reference must not be used after the
    // application object is gone.
    static LocalMediaServer *server = [] {
        bypassProxyForLoopback();
        return new LocalMediaServer(qApp);
    }();
    return *server;
}

void LocalMediaServer::bypassProxyForLoopback()
{
    for (const char *name : {"no_proxy", "NO_PROXY"}) {
        QByteArray value = qgetenv(name);
        const QList<QByteArray> entries = value.split(',');
        for (const QByteArray host : {QByteArrayLiteral("127.0.0.1"), QByteArrayLiteral("localhost")}) {
            if (entries.contains(host))
                continue;
            if (!value.isEmpty())
                value += ',';
            value += host;
        }
        qputenv(name, value);
    }
}

QByteArray LocalMediaServer::contentTypeFor(const QString &fileName)
{
    // Only the part after the last dot counts, in lower case, so "A.TS" is "video/mp2t".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("m3u8"))
        return QByteArrayLiteral("application/vnd.apple.mpegurl");
    if (suffix == QLatin1String("ts"))
        return QByteArrayLiteral("video/mp2t");
    if (suffix == QLatin1String("mp4"))
        return QByteArrayLiteral("video/mp4");
    if (suffix == QLatin1String("aac"))
        return QByteArrayLiteral("audio/aac");
    return QByteArrayLiteral("application/octet-stream");
}

QString LocalMediaServer::resolveRequestPath(const QString &root, const QByteArray &encodedPath)
{
    // Decoding comes before splitting, so an encoded "%2e%2e" is seen as ".." below and refused.
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(encodedPath));
    QStringList parts;
    for (const QString &segment : decoded.split('/')) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..") || segment.contains('\\') || segment.contains(QChar(0)))
            return {};
        parts << segment;
    }
    // A request for "/" means the playlist.
    if (parts.isEmpty())
        parts << QStringLiteral("index.m3u8");
    const QFileInfo info(root + '/' + parts.join('/'));
    // Links are resolved before the comparison, so one that leads out of the root is refused. The
    // added "/" matters: without it, "/d/ep10/x" would pass for the root "/d/ep1".
    const QString canonical = info.canonicalFilePath(); // empty when missing
    if (canonical.isEmpty() || !canonical.startsWith(root + '/'))
        return {};
    if (!QFileInfo(canonical).isFile())
        return {};
    return canonical;
}

LocalMediaServer::StartResult LocalMediaServer::startServing(const QString &folder)
{
    // The same folder keeps its port, so an address given out earlier stays valid.
    if (m_server && m_servedDirectory == folder)
        return {m_port, {}};
    stopServing();
    m_servedDirectory = folder;

    const QString playlist = folder + QStringLiteral("/index.m3u8");
    downloadLog(QStringLiteral("检查 M3U8 文件: ") + playlist);
    QFile file(playlist);
    // Only logged: a missing playlist does not stop the start, and a request for it then gets a
    // 404.
    if (file.exists()) {
        downloadLog(QStringLiteral("M3U8 文件存在，大小: ") + QString::number(file.size()) + QStringLiteral(" bytes"));
        downloadLog(QStringLiteral("M3U8 文件内容前500字符: "));
        if (file.open(QIODevice::ReadOnly))
            qInfo().noquote() << QString::fromUtf8(file.readAll()).left(500);
    }

    const QFileInfo dir(folder);
    if (!dir.isDir())
        return {0, QStringLiteral("A directory corresponding to fileSystemPath \"%1\" could not be found").arg(folder)};
    // resolveRequestPath() compares canonical paths with this root, so a root reached through a
    // link has to be resolved too.
    const QString root = dir.canonicalFilePath();
    if (root.isEmpty())
        return {0, QStringLiteral("Cannot resolve \"%1\"").arg(folder)};

    auto *server = new LoopbackFileServer(root, this);
    // A child of `server`, so deleting `server` on failure frees both. m_server is still null
    // then, and a later call with the same folder tries again.
    auto *tcp = new QTcpServer(server);
    if (!tcp->listen(QHostAddress::LocalHost, 0)) {
        const QString error = tcp->errorString();
        delete server;
        return {0, error};
    }
    server->bind(tcp);
    m_server = server;
    // Port 0 was asked for, so the real number is known only after listen().
    m_port = tcp->serverPort();
    downloadLog(QStringLiteral("本地服务器已启动: http://127.0.0.1:") + QString::number(m_port));
    downloadLog(QStringLiteral("服务目录: ") + folder);
    return {m_port, {}};
}

void LocalMediaServer::stopServing()
{
    if (!m_server)
        return;
    m_server->retire();
    // The retired server may still be sending; clearing the pointer makes isServing() false and
    // lets startServing() create another one.
    m_server = nullptr;
    m_port = 0;
    downloadLog(QStringLiteral("本地服务器已停止"));
}

QString LocalMediaServer::playlistUrl() const
{
    // Holds a usable port only after a successful startServing(); before that and after
    // stopServing() the port is 0.
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + QStringLiteral("/index.m3u8");
}

} // namespace yj
