#pragma once

// LoopbackFake: a scripted HTTP/1.1 server on 127.0.0.1 that stands in for
// every outside peer in tests (and, through yj-demo-site, for the operator's
// services in the demo). It never listens anywhere but loopback.
//
// Usage:
//     yj::test::LoopbackFake fake;                       // ephemeral port
//     fake.route("/line.txt", FakeResponse::text("http://127.0.0.1:1/"));
//     fake.route("/api.php", [](const RecordedRequest &r) { ... return FakeResponse::json(...); });
//     fake.route("POST", "/error.php", FakeResponse::text("ok"));
//     QString address = fake.url("/line.txt");           // "http://127.0.0.1:<port>/line.txt"
//     ... run the code under test ...
//     fake.requests();                                   // everything received, in order
//
// Routes match the path (without the query) exactly, or by prefix when the
// route path ends with "*"; "" as method matches any method. Later routes for
// the same path replace earlier ones. Unrouted requests get 404 "not found".
//
// A FakeResponse scripts the answer: status, headers (in order), body, a delay
// before the headers, hang (never answer), drip (body in chunks at an
// interval), close mid-body (after N body bytes), redirects. Answers carry
// "Connection: close" and the connection closes after the body.
//
// Modes:
// - Plain: HTTP.
// - Tls: HTTPS with the test certificate of TestCertificate.h (127.0.0.1).
//   Clients trust it only inside a ScopedTestTrust.
// - Silent: accepts TCP connections and never reads or writes. Over http a
//   request then hits the receive time-out; over https the TLS handshake
//   never completes, which counts as a connect time-out.
//
// Addresses that refuse connections: closedPort() gives a port on 127.0.0.1
// with nothing listening.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <functional>

namespace yj::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    HeaderList headers; // in the order received
    QByteArray body;
    bool tls = false;

    QByteArray path() const;            // target without the query
    QString query(const QString &key) const; // one query value, decoded
    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const; // first one, case-insensitive
    QList<QByteArray> headerNames() const;
};

struct FakeResponse {
    int statusCode = 200;
    HeaderList headers;
    QByteArray body;

    int delayMs = 0;           // wait before sending the status line
    bool hang = false;         // never answer (the connection stays open)
    int dripChunkBytes = 0;    // > 0: send the body in chunks of this size
    int dripIntervalMs = 0;    //       at this interval
    qint64 closeAfterBytes = -1; // >= 0: drop the connection after this many body bytes
    bool omitContentLength = false; // body ends with the connection

    static FakeResponse text(const QByteArray &body, const QByteArray &contentType = "text/plain; charset=utf-8",
                             int status = 200);
    static FakeResponse html(const QByteArray &body, int status = 200);
    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse bytes(const QByteArray &body, const QByteArray &contentType);
    static FakeResponse status(int status, const QByteArray &body = {});
    static FakeResponse code(int status, const QByteArray &body = {}); // same as status()
    static FakeResponse redirect(const QString &location, int status = 302);
    static FakeResponse hanging();

    FakeResponse &withHeader(const QByteArray &name, const QByteArray &value);
    FakeResponse &withDelay(int ms);
    FakeResponse &withDrip(int chunkBytes, int intervalMs);
    FakeResponse &closingAfter(qint64 bodyBytes);
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest &)>;

class LoopbackFake : public QTcpServer {
    Q_OBJECT
public:
    enum class Mode { Plain, Tls, Silent };

    // Starts listening on 127.0.0.1 at once (port 0: an ephemeral port).
    explicit LoopbackFake(Mode mode = Mode::Plain, quint16 port = 0, QObject *parent = nullptr);
    ~LoopbackFake() override;

    bool isListening() const { return QTcpServer::isListening(); }
    quint16 port() const { return serverPort(); }
    // "http://127.0.0.1:<port>" + path ("https://" in Tls mode).
    QString url(const QString &path = QStringLiteral("/")) const;

    void route(const QString &path, const FakeResponse &response);
    void route(const QString &path, FakeHandler handler);
    void route(const QByteArray &method, const QString &path, const FakeResponse &response);
    void route(const QByteArray &method, const QString &path, FakeHandler handler);
    void clearRoutes();

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until `count` requests arrived (or the generous
    // time ran out).
    bool waitForRequests(int count, int timeoutMs = 60000) const;

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

signals:
    void requestReceived(const yj::test::RecordedRequest &request);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    friend class FakeConnection;
    struct Route {
        QByteArray method;
        QString path;
        FakeHandler handler;
    };
    FakeResponse answer(const RecordedRequest &request);
    void record(const RecordedRequest &request);

    Mode m_mode;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
};

} // namespace yj::test
