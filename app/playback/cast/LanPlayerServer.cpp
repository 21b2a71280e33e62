/*
 * Serves a small web page that plays the app's current video in a browser on the local network.
 * start() opens the port and keeps one server in a static slot; from then on a request is answered
 * with a bundled script or stylesheet if its path is in the asset table, and with the page
 * otherwise. The page is built anew for each such request from PlayerGlobals, so a reload picks up
 * a changed episode. pickLanAddress works apart from the server and finds an address of this
 * machine as text.
 */
#include "playback/cast/LanPlayerServer.h"

#include "frame/core/FrameSettings.h"
#include "playback/cast/CastSettings.h"
#include "playback/state/PlayerGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtDebug>

namespace yj {

namespace {

// A QPointer, so the slot turns null by itself when the application object deletes the server it
// owns.
QPointer<LanPlayerServer> &instanceSlot()
{
    static QPointer<LanPlayerServer> server;
    return server;
}

constexpr auto kAssetsKey = "cast/lanAssetsDir";

} // namespace

LanPlayerServer::LanPlayerServer(QObject *parent) : QAbstractHttpServer(parent) {}

LanPlayerServer *LanPlayerServer::running() { return instanceSlot(); }

bool LanPlayerServer::start()
{
    // A second call changes nothing, even if the address or port setting has changed since.
    if (instanceSlot())
        return true;
    auto *tcp = new QTcpServer;
    const QHostAddress address = lanBindAddress();
    // Listening comes before the server object exists, so a failure has just the socket to delete
    // and leaves the slot empty.
    if (!tcp->listen(address, lanPort())) {
        qWarning().noquote() << QStringLiteral("===== 网页播放器启动失败: ") + tcp->errorString();
        delete tcp;
        return false;
    }
    auto *server = new LanPlayerServer(qApp);
    // Asked of the socket and not of the settings, because port 0 makes the system choose one.
    server->m_port = tcp->serverPort();
    // From here the server owns the socket, and deleting the server in shutdown() also closes the
    // port.
    tcp->setParent(server);
    server->bind(tcp);
    instanceSlot() = server;
    qInfo().noquote() << QStringLiteral("===== 网页播放器: ") + address.toString() + ':'
                             + QString::number(server->m_port);
    return true;
}

void LanPlayerServer::shutdown()
{
    delete instanceSlot().data();
    instanceSlot() = nullptr;
}

const QList<LanPlayerServer::Asset> &LanPlayerServer::assetTable()
{
    // The page links these in table order, so hls.js and flv.js are loaded before DPlayer, which
    // uses them for those formats.
    static const QList<Asset> table{
        {"/lan-player/DPlayer.min.css", QStringLiteral("dplayer-css/dist/DPlayer.min.css"), "text/css"},
        {"/lan-player/hls.min.js", QStringLiteral("hls.js/dist/hls.min.js"), "application/javascript"},
        {"/lan-player/flv.min.js", QStringLiteral("flv.js/dist/flv.min.js"), "application/javascript"},
        {"/lan-player/DPlayer.min.js", QStringLiteral("dplayer/dist/DPlayer.min.js"), "application/javascript"},
    };
    return table;
}

QString LanPlayerServer::assetFolder()
{
    // The setting wins, then the folder beside the program, then the path built in at compile
    // time. Without that path the folder beside the program is returned even if it does not exist,
    // and assetBytes logs the missing file.
    const QString configured = FrameSettings::instance().text(QString::fromLatin1(kAssetsKey));
    if (!configured.isEmpty())
        return configured;
    const QString besideApp = QCoreApplication::applicationDirPath() + QStringLiteral("/lan-player/node_modules");
    if (QDir(besideApp).exists())
        return besideApp;
#ifdef YJ_LAN_PLAYER_MODULES
    return QStringLiteral(YJ_LAN_PLAYER_MODULES);
#else
    return besideApp;
#endif
}

QByteArray LanPlayerServer::assetBytes(const Asset &asset)
{
    auto it = m_assetCache.constFind(asset.path);
    if (it != m_assetCache.constEnd())
        return *it;
    QFile file(QDir(assetFolder()).filePath(asset.file));
    // A failed open is not cached, so a file put in place later is found on the next request.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("===== 网页播放器缺少文件: ") + file.fileName();
        return {};
    }
    const QByteArray bytes = file.readAll();
    m_assetCache.insert(asset.path, bytes);
    return bytes;
}

bool LanPlayerServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Only the exact paths of the table name a file; anything else (any
    // method, any other path) gets the page.
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toLatin1();
    for (const Asset &asset : assetTable()) {
        if (path != asset.path)
            continue;
        const QByteArray bytes = assetBytes(asset);
        // A file that could not be read, or is empty, leaves the loop and is answered with the
        // page.
        if (bytes.isEmpty())
            break;
        makeResponder(request, socket).write(bytes, asset.contentType);
        return true;
    }
    makeResponder(request, socket).write(buildPage(), QByteArrayLiteral("text/html"));
    return true;
}

void LanPlayerServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(buildPage(), QByteArrayLiteral("text/html"));
}

QString LanPlayerServer::escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the & of an inserted entity is not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString LanPlayerServer::javaScriptString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\'' || u == '\\' || u == '<' || u == '>' || u == '&' || u == 0x2028 || u == 0x2029
            || u < 0x20 || u == 0x7f) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray LanPlayerServer::buildPage()
{
    const auto &g = PlayerGlobals::instance();
    return buildPage(g.videoName(), g.episodeName(), g.sourceName(), g.currentPlayUrl);
}

QByteArray LanPlayerServer::buildPage(const QString &videoName, const QString &episodeName,
                                      const QString &sourceName, const QString &playUrl)
{
    QString source = sourceName;
    source.remove('\n');
    const QString names = escapeHtml(videoName + ' ' + episodeName + QStringLiteral("-线路:") + source);
    QString head;
    for (const Asset &asset : assetTable()) {
        const QString path = QString::fromLatin1(asset.path);
        head += asset.contentType == "text/css" ? QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">\n").arg(path)
                                                : QStringLiteral("<script src=\"%1\"></script>\n").arg(path);
    }
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"UTF-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
        "<title>%1</title>\n"
        "%2"
        "<style>\n"
        "html, body { width: 100%; height: 100%; margin: 0; padding: 0; }\n"
        "#heading { position: absolute; top: 0; left: 0; width: 100%; margin: 0; color: #fff; "
        "text-align: center; z-index: 9999; }\n"
        "#dplayer { width: 100%; height: 100%; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "<h3 id=\"heading\">当前：%1   注意有些源不支持网页播放器切换后待APP正常后刷新网页即可</h3>\n"
        "<div id=\"dplayer\"></div>\n"
        "<script>\n"
        "window.addEventListener(\"load\", function () {\n"
        "  new DPlayer({ container: document.getElementById(\"dplayer\"), video: { url: %3, type: \"auto\" } });\n"
        "});\n"
        "</script>\n"
        "</body>\n"
        "</html>\n");
    // All three values go in with one arg() call, which replaces in a single pass. Chained calls
    // would scan inserted text again, and a %2 in a video name would then be taken for a
    // placeholder.
    return page.arg(names, head, javaScriptString(playUrl)).toUtf8();
}

QList<LanInterface> systemLanInterfaces()
{
    QList<LanInterface> list;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        LanInterface entry{iface.humanReadableName(), {}};
        for (const QNetworkAddressEntry &e : iface.addressEntries()) {
            const QHostAddress a = e.ip();
            // Addresses that other machines on the network cannot normally use are left out, and
            // an interface with none left is not listed.
            if (!a.isLoopback() && !a.isLinkLocal())
                entry.addresses.append(a);
        }
        if (!entry.addresses.isEmpty())
            list.append(entry);
    }
    return list;
}

QString pickLanAddress(const LanInterfaceLister &lister)
{
    const QList<LanInterface> interfaces = lister ? lister() : systemLanInterfaces();
    for (const LanInterface &iface : interfaces) {
        qInfo().noquote() << QStringLiteral("== Interface1: ") + iface.name + QStringLiteral(" ==");
        for (const QHostAddress &a : iface.addresses) {
            QString type;
            switch (a.protocol()) {
            case QAbstractSocket::IPv4Protocol: type = QStringLiteral("IPv4"); break;
            case QAbstractSocket::IPv6Protocol: type = QStringLiteral("IPv6"); break;
            case QAbstractSocket::AnyIPProtocol: type = QStringLiteral("ANY"); break;
            default: type = QStringLiteral("Unix"); break;
            }
            const QString text = a.toString();
            qInfo().noquote() << QStringLiteral("== Interface2:") + text + QStringLiteral("----") + type;
            // The test is on the text, and the first match in listing order ends both the search
            // and the logging.
            if (text.startsWith(QStringLiteral("192")))
                return text;
        }
    }
    // No match gives a hint in Chinese in place of an address, so callers cannot count on the
    // result parsing as one.
    return QStringLiteral("请连接WiFi后使用");
}

} // namespace yj
