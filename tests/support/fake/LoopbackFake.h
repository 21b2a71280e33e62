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
// interval), close mid-body (after N body bytes), stall mid-body (after N body
// bytes the connection stays open and silent), redirects. Answers carry
// "Connection: close" and the connection closes after the body, unless
// setKeepAlive(true): then a connection serves request after request.
//
// Hooks and counters: connectionCount() counts accepted connections;
// onBodyBytesSent(path, n, hook) runs the hook once, right after the first n
// body bytes of an answer to that path were handed to the socket (the rest
// follows after the hook). Count- and header-dependent answers are plain
// handlers.
//
// Off the test's thread: LoopbackFakeThread runs a fake on a thread of its own
// (for benchmarks, or for peers in another process such as ffmpeg, which need
// the fake to answer while the test's thread waits). requestCount() and
// requestsSnapshot() may be read from any thread.
//
// Modes:
// - Plain: HTTP.
// - Tls: HTTPS with the test certificate of TestCertificate.h (127.0.0.1).
//   Clients trust it only inside a ScopedTestTrust.
// - Silent: accepts TCP connections and never reads or writes. Over http a
//   request then hits the receive time-out; over https the TLS handshake
//   never completes, which counts as a connect time-out. A request body of a
//   few megabytes fills the connection's buffers: its send stalls.
//
// Addresses that refuse connections: closedPort() gives a port on 127.0.0.1
// with nothing listening.

#include <QByteArray>
#include <QAtomicInt>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <atomic>
#include <functional>
#include <memory>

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
    qint64 stallAfterBytes = -1; // >= 0: after this many body bytes send nothing more, keep the connection
    std::shared_ptr<std::atomic_bool> gate; // set: answer only once the test opened it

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
    FakeResponse &stallingAfter(qint64 bodyBytes);
    // Holds the answer back until `*open` becomes true (checked every few ms).
    FakeResponse &heldUntil(std::shared_ptr<std::atomic_bool> open);
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest &)>;

// Media bodies that pass a downloader's look at their first bytes: a
// transport-stream segment (the sync byte 0x47, then `payload`) and an MP4
// of `size` bytes (at least 36: an "ftyp" and an empty "moov" box, then an
// "mdat" box filled with `fill`). Neither plays.
QByteArray fakeTsSegment(const QByteArray &payload);
QByteArray fakeMp4(qsizetype size, char fill = 'm');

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

    // Answers without "Connection: close"; a connection serves several requests.
    void setKeepAlive(bool on) { m_keepAlive = on; }
    bool keepAlive() const { return m_keepAlive; }
    // Connections accepted so far (any thread).
    int connectionCount() const { return m_connections.loadRelaxed(); }
    // Requests received so far (any thread).
    int requestCount() const;
    QList<RecordedRequest> requestsSnapshot() const;
    // Runs `hook` once, on the fake's thread, right after the first `bytes`
    // body bytes of an answer to `path` were written.
    void onBodyBytesSent(const QString &path, qint64 bytes, std::function<void()> hook);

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
    struct BodyHook {
        QString path;
        qint64 bytes = 0;
        std::function<void()> hook;
    };
    FakeResponse answer(const RecordedRequest &request);
    void record(const RecordedRequest &request);
    // The hook due after `sent` body bytes of an answer to `path`, removed.
    std::function<void()> takeHook(const QString &path, qint64 from, qint64 to, qint64 *at);

    Mode m_mode;
    QList<Route> m_routes;
    QList<RecordedRequest> m_requests;
    bool m_keepAlive = false;
    QAtomicInt m_connections;
    mutable QMutex m_mutex;
    QList<BodyHook> m_hooks;
};

// A LoopbackFake living on a thread of its own. setup() runs on that thread
// and waits for it; everything the fake does happens there.
class LoopbackFakeThread {
public:
    explicit LoopbackFakeThread(LoopbackFake::Mode mode = LoopbackFake::Mode::Plain);
    ~LoopbackFakeThread();
    LoopbackFakeThread(const LoopbackFakeThread &) = delete;
    LoopbackFakeThread &operator=(const LoopbackFakeThread &) = delete;

    // Runs `fn` with the fake on its thread and returns when it has run.
    void setup(const std::function<void(LoopbackFake &)> &fn);
    QString url(const QString &path = QStringLiteral("/")) const { return m_url + path; }
    quint16 port() const { return m_port; }
    // For thread-safe reads (connectionCount, requestCount, requestsSnapshot).
    const LoopbackFake &fake() const { return *m_fake; }

private:
    QThread *m_thread = nullptr;
    QObject *m_anchor = nullptr;
    LoopbackFake *m_fake = nullptr;
    QString m_url;
    quint16 m_port = 0;
};

} // namespace yj::test
