#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QtHttpServer/QAbstractHttpServer>
#include <functional>

namespace yj {

// The web player for a computer on the same network: one server per process
// (bind address and port from the cast settings, 0.0.0.0:8081 by default)
// that answers every request with a page playing the current episode, except
// the four player files of its fixed table, which it serves from the folder
// the setup script installs them in. No request path reaches the file system.
class LanPlayerServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // Starts the process's server, or keeps the one already listening.
    // False (logged) when the port cannot be bound; the application goes on
    // without the web player.
    static bool start();
    // The running server (null before the first successful start).
    static LanPlayerServer *running();
    // Stops the process's server (tests).
    static void shutdown();

    quint16 port() const { return m_port; }

    struct Asset {
        QByteArray path;        // the request path
        QString file;           // below the asset folder
        QByteArray contentType;
    };
    static const QList<Asset> &assetTable();
    // The folder holding the npm packages (cast/lanAssetsDir, else the
    // setup script's folder of this build).
    static QString assetFolder();

    // The page for the current play state.
    static QByteArray buildPage();
    static QByteArray buildPage(const QString &videoName, const QString &episodeName, const QString &sourceName,
                                const QString &playUrl);

    static QString escapeHtml(const QString &text);
    // A double-quoted JavaScript string literal in which no character can
    // end the string or the script element.
    static QString javaScriptString(const QString &text);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    explicit LanPlayerServer(QObject *parent = nullptr);
    QByteArray assetBytes(const Asset &asset);

    quint16 m_port = 0;
    QHash<QByteArray, QByteArray> m_assetCache;
};

// The device's first address starting "192" (every interface and address
// logged on the way), or "请连接WiFi后使用".
struct LanInterface {
    QString name;
    QList<QHostAddress> addresses;
};
using LanInterfaceLister = std::function<QList<LanInterface>()>;
QString pickLanAddress(const LanInterfaceLister &lister = {});
// Every interface with its addresses, loopback and link-local ones left out.
QList<LanInterface> systemLanInterfaces();

} // namespace yj
