/*
 * Parses HTTP requests off loopback sockets, records them and plays back scripted answers. In the
 * plain and TLS modes each accepted socket gets a FakeConnection, which buffers bytes until a
 * request is complete, has the server record it and choose an answer from its routes, then sends
 * head and body as the response's settings ask. A connection handles one request at a time: a busy
 * flag holds later bytes back until the answer is finished. All this is driven by the event loop
 * of the server's thread, so that loop must keep running. A mutex covers the hooks and the request
 * snapshots for use from other threads.
 */
#include "fake/LoopbackFake.h"

#include "fake/TestCertificate.h"

#include <QCoreApplication>

#include <algorithm>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace yj::test {

// ---- RecordedRequest -------------------------------------------------------

QByteArray RecordedRequest::path() const
{
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QString RecordedRequest::query(const QString &key) const
{
    // For "/api.php?id=a%20b" the key "id" gives "a b". A missing key and an empty value both give
    // an empty string. A plus sign stays a plus, as QUrlQuery does not turn it into a space.
    const int q = target.indexOf('?');
    if (q < 0)
        return {};
    return QUrlQuery(QString::fromUtf8(target.mid(q + 1))).queryItemValue(key, QUrl::FullyDecoded);
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An absent header and one with an empty value look the same here; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    // Names keep the spelling the client sent, and a repeated header is listed once per
    // occurrence.
    QList<QByteArray> names;
    for (const auto &h : headers)
        names.append(h.first);
    return names;
}

// ---- FakeResponse ----------------------------------------------------------

FakeResponse FakeResponse::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    // html(), json(), bytes() and status() all build on this, so Content-Type is the first header
    // of their answers.
    FakeResponse r;
    r.statusCode = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

FakeResponse FakeResponse::html(const QByteArray &body, int status)
{
    return text(body, "text/html; charset=utf-8", status);
}

FakeResponse FakeResponse::json(const QByteArray &body, int status)
{
    return text(body, "application/json; charset=utf-8", status);
}

FakeResponse FakeResponse::bytes(const QByteArray &body, const QByteArray &contentType)
{
    return text(body, contentType, 200);
}

QByteArray fakeTsSegment(const QByteArray &payload) { return QByteArray(1, char(0x47)) + payload; }

QByteArray fakeMp4(qsizetype size, char fill)
{
    // An MP4 box starts with its whole length, these eight bytes included, as a big-endian 32-bit
    // number, then a four-letter type. A length of 20 is written as 00 00 00 14.
    const auto box = [](const char *type, qsizetype length) {
        QByteArray header(4, '\0');
        header[0] = char((length >> 24) & 0xff);
        header[1] = char((length >> 16) & 0xff);
        header[2] = char((length >> 8) & 0xff);
        header[3] = char(length & 0xff);
        return header + QByteArray(type, 4);
    };
    QByteArray out = box("ftyp", 20) + QByteArray("isom\0\0\x02\0isom", 12) + box("moov", 8);
    // The first two boxes take 20 + 8 = 28 bytes. For size 100 the last box is 72 long, an 8-byte
    // header and 64 fill bytes; sizes under 36 still get an empty last box, so the result is 36
    // bytes.
    const qsizetype rest = std::max<qsizetype>(8, size - out.size());
    return out + box("mdat", rest) + QByteArray(rest - 8, fill);
}

FakeResponse FakeResponse::status(int status, const QByteArray &body)
{
    return text(body, "text/plain; charset=utf-8", status);
}

FakeResponse FakeResponse::code(int status, const QByteArray &body) { return FakeResponse::status(status, body); }

// Has no body or Content-Type, but sendHead() still announces a length of 0, so the client need
// not wait for more.
FakeResponse FakeResponse::redirect(const QString &location, int status)
{
    FakeResponse r;
    r.statusCode = status;
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

FakeResponse FakeResponse::hanging()
{
    FakeResponse r;
    r.hang = true;
    return r;
}

// Appends without replacing: a name that is already there is sent twice.
FakeResponse &FakeResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

FakeResponse &FakeResponse::withDelay(int ms)
{
    delayMs = ms;
    return *this;
}

FakeResponse &FakeResponse::withDrip(int chunkBytes, int intervalMs)
{
    dripChunkBytes = chunkBytes;
    dripIntervalMs = intervalMs;
    return *this;
}

// Has an effect only when bodyBytes is below the body's size. A 1000-byte body with a limit of 400
// announces 1000 and sends 400.
FakeResponse &FakeResponse::closingAfter(qint64 bodyBytes)
{
    closeAfterBytes = bodyBytes;
    return *this;
}

// Copies of the response share the flag, so opening it releases every answer that waits on it.
FakeResponse &FakeResponse::heldUntil(std::shared_ptr<std::atomic_bool> open)
{
    gate = std::move(open);
    return *this;
}

// Wins over closingAfter() when both cut the body: the shorter length is sent and the connection
// stays open.
FakeResponse &FakeResponse::stallingAfter(qint64 bodyBytes)
{
    stallAfterBytes = bodyBytes;
    return *this;
}

// ---- one connection --------------------------------------------------------

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Other codes still get some text after the number, which keeps the status line in its usual
    // form.
    default: return "Status";
    }
}

// Limits what a connection buffers for one request, head and body together; beyond it the
// connection is aborted without an answer.
constexpr qsizetype kMaxRequestBytes = 64 * 1024 * 1024;
// Upper mark for bytes queued in the socket: pump() adds quarter-size slices of 256 KiB while less
// than this is waiting.
constexpr qint64 kPumpBytes = 1024 * 1024;

} // namespace

// Serves one client socket, request after request if keep-alive is on. It is a child of the server
// and owns the socket, and it deletes itself when the socket disconnects, which also cancels its
// pending timers.
class FakeConnection : public QObject {
public:
    FakeConnection(LoopbackFake *server, QTcpSocket *socket, bool tls)
        : QObject(server), m_server(server), m_socket(socket), m_tls(tls)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { pump(); });
    }

private:
    void onReadyRead()
    {
        m_buffer.append(m_socket->readAll());
        if (m_busy)
            return; // the next request waits for this answer (keep-alive)
        if (m_buffer.size() > kMaxRequestBytes) {
            m_socket->abort();
            return;
        }
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        // The head is still incomplete; its bytes stay buffered until more arrive.
        if (headEnd < 0)
            return;
        RecordedRequest request;
        request.tls = m_tls;
        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        // "GET /a?x=1 HTTP/1.1" gives method "GET" and target "/a?x=1". value() returns an empty
        // array for a missing part, so a malformed line does not index out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qint64 contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        const qsizetype bodyStart = headEnd + 4;
        // Nothing has been taken from the buffer yet, so the next readyRead parses the same head
        // again from its start.
        if (m_buffer.size() - bodyStart < contentLength)
            return; // wait for the rest of the body
        request.body = m_buffer.mid(bodyStart, contentLength);
        // Removes this request alone; bytes after it belong to the next one and are kept for
        // finish() to pick up.
        m_buffer.remove(0, bodyStart + contentLength);
        m_busy = true;
        m_head = request.method == "HEAD";
        m_path = QString::fromUtf8(request.path());
        m_sent = 0;
        if (!m_server)
            return;
        m_keepAlive = m_server->keepAlive();
        // Recording comes first, so a route handler already finds its own request in requests(),
        // and slots connected directly to requestReceived run before the answer is chosen.
        m_server->record(request);
        m_response = m_server->answer(request);
        // The busy flag stays set, so later requests on this connection are buffered but not
        // answered either.
        if (m_response.hang)
            return;
        startAnswer();
    }

    void startAnswer()
    {
        // Polls the gate every 5 ms without blocking the event loop. A delay set on the response
        // starts counting only once the gate is open.
        if (m_response.gate && !m_response.gate->load()) {
            QTimer::singleShot(5, this, [this] { startAnswer(); });
            return;
        }
        if (m_response.delayMs > 0)
            QTimer::singleShot(m_response.delayMs, this, [this] { sendHead(); });
        else
            sendHead();
    }

    void sendHead()
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_response.statusCode) + ' '
            + reasonPhrase(m_response.statusCode) + "\r\n";
        for (const auto &h : m_response.headers)
            head += h.first + ": " + h.second + "\r\n";
        // Announces the full body size even if the body is cut below, which is how the client can
        // notice that bytes are missing. A HEAD answer carries the same length.
        if (!m_response.omitContentLength)
            head += "Content-Length: " + QByteArray::number(m_response.body.size()) + "\r\n";
        head += m_keepAlive && !m_response.omitContentLength ? "Connection: keep-alive\r\n\r\n"
                                                             : "Connection: close\r\n\r\n";
        m_socket->write(head);
        if (m_head) {
            finish();
            return;
        }
        QByteArray body = m_response.body;
        // A limit equal to the body's size is no stall: the whole body goes out and the answer
        // ends normally.
        m_stalls = m_response.stallAfterBytes >= 0 && m_response.stallAfterBytes < body.size();
        if (m_stalls)
            body.truncate(m_response.stallAfterBytes);
        if (m_response.closeAfterBytes >= 0 && m_response.closeAfterBytes < body.size())
            body.truncate(m_response.closeAfterBytes);
        m_pending = body;
        m_offset = 0;
        if (m_response.dripChunkBytes > 0) {
            dripNext();
        } else {
            // Large bodies go out as the socket drains, not into its buffer at once.
            pump();
        }
    }

    // Sends the body piece by piece. sendHead() starts it and each bytesWritten signal resumes it,
    // so it must return at once when no plain body is in progress: between requests, for HEAD, for
    // dripped answers and after the last slice.
    void pump()
    {
        if (!m_busy || m_head || m_response.dripChunkBytes > 0 || m_offset < 0)
            return;
        while (m_offset < m_pending.size() && m_socket->bytesToWrite() < kPumpBytes) {
            const qsizetype n = std::min<qsizetype>(kPumpBytes / 4, m_pending.size() - m_offset);
            writeBody(m_pending.mid(m_offset, n));
            m_offset += n;
            // A hook run by writeBody() may have closed the connection.
            if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
                return;
        }
        if (m_offset >= m_pending.size()) {
            // Set before finish(), because bytesWritten signals still to come call pump() again
            // and must not finish the answer twice.
            m_offset = -1; // done with this answer
            m_pending.clear();
            finish();
        }
    }

    // Writes body bytes, running a hook of the server at its byte count.
    void writeBody(QByteArray bytes)
    {
        // Loops because several hooks may fall within one slice. With a hook at 300000 and a slice
        // covering 262144 to 524288, it writes 37856 bytes, runs the hook, then writes the other
        // 224288.
        while (!bytes.isEmpty() && m_server) {
            qint64 at = 0;
            auto hook = m_server->takeHook(m_path, m_sent, m_sent + bytes.size(), &at);
            if (!hook)
                break;
            const qint64 first = at - m_sent;
            m_socket->write(bytes.left(first));
            // Pushes the bytes towards the client before the hook runs, as they would otherwise
            // wait for the event loop.
            m_socket->flush();
            m_sent += first;
            bytes.remove(0, first);
            hook();
            if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
                return;
        }
        m_socket->write(bytes);
        m_sent += bytes.size();
    }

    // Sends one chunk and schedules the next; the first leaves right after the head. A 10-byte
    // body in chunks of 4 goes out as 4, 4 and 2.
    void dripNext()
    {
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        const qsizetype n = std::min<qsizetype>(m_response.dripChunkBytes, m_pending.size() - m_offset);
        writeBody(m_pending.mid(m_offset, n));
        m_offset += n;
        if (m_offset >= m_pending.size()) {
            m_pending.clear();
            finish();
            return;
        }
        QTimer::singleShot(m_response.dripIntervalMs, this, [this] { dripNext(); });
    }

    void finish()
    {
        if (m_stalls)
            return; // silent from here on; the connection stays open
        const bool cut = m_response.closeAfterBytes >= 0 && m_response.closeAfterBytes < m_response.body.size();
        // The connection can be reused only if the client can tell where the body ended. A cut
        // body, or one without Content-Length, needs the close as its end mark.
        if (m_keepAlive && !cut && !m_response.omitContentLength) {
            m_busy = false;
            // Requests that arrived during the answer will not raise readyRead again, so parsing
            // is restarted here, through the event loop and not from inside the sending code.
            if (!m_buffer.isEmpty())
                QTimer::singleShot(0, this, [this] { onReadyRead(); });
            return;
        }
        // Writes pending data, then closes; "disconnected" deletes us.
        m_socket->disconnectFromHost();
    }

    QPointer<LoopbackFake> m_server;
    QTcpSocket *m_socket;
    bool m_tls;
    // True from the moment a request is complete until its answer is finished; for hung and
    // stalled answers it stays true.
    bool m_busy = false;
    bool m_head = false;
    bool m_keepAlive = false;
    bool m_stalls = false;
    QString m_path;
    // Body bytes of the current answer handed to the socket so far, the count that hooks are
    // matched against.
    qint64 m_sent = 0;
    QByteArray m_buffer;
    QByteArray m_pending;
    // Position of the next unsent byte in m_pending, or -1 once pump() has sent the whole body.
    qsizetype m_offset = 0;
    FakeResponse m_response;
};

// ---- server ----------------------------------------------------------------

LoopbackFake::LoopbackFake(Mode mode, quint16 port, QObject *parent) : QTcpServer(parent), m_mode(mode)
{
    // A failure only logs a warning, so callers that choose a fixed port need to check
    // isListening().
    if (!listen(QHostAddress::LocalHost, port))
        qWarning("LoopbackFake: cannot listen on 127.0.0.1:%u: %s", unsigned(port), qPrintable(errorString()));
}

LoopbackFake::~LoopbackFake() { close(); }

QString LoopbackFake::url(const QString &path) const
{
    const QString scheme = m_mode == Mode::Tls ? QStringLiteral("https") : QStringLiteral("http");
    // The path is filled in last, so percent signs in it, as in "/a%20b", are not taken for
    // placeholders.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path);
}

void LoopbackFake::route(const QString &path, const FakeResponse &response)
{
    route(QByteArray(), path, response);
}

void LoopbackFake::route(const QString &path, FakeHandler handler) { route(QByteArray(), path, std::move(handler)); }

void LoopbackFake::route(const QByteArray &method, const QString &path, const FakeResponse &response)
{
    // The handler keeps its own copy; changing the caller's response later has no effect on the
    // route.
    route(method, path, [response](const RecordedRequest &) { return response; });
}

void LoopbackFake::route(const QByteArray &method, const QString &path, FakeHandler handler)
{
    // answer() compares methods exactly, hence the upper case here. Earlier routes stay in the
    // list and are only shadowed.
    m_routes.append({method.toUpper(), path, std::move(handler)});
}

void LoopbackFake::clearRoutes() { m_routes.clear(); }

QList<RecordedRequest> LoopbackFake::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : m_requests)
        if (QString::fromUtf8(r.path()) == path)
            out.append(r);
    return out;
}

bool LoopbackFake::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Handles events of the calling thread, so it has to be called on the thread the fake lives
    // on. Each pass lasts about 10 ms at most before the deadline is checked again.
    while (m_requests.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return m_requests.size() >= count;
}

quint16 LoopbackFake::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Has to be read before close(), after which the server reports port 0. Nothing reserves the
    // number afterwards.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

FakeResponse LoopbackFake::answer(const RecordedRequest &request)
{
    const QString path = QString::fromUtf8(request.path());
    // Searched from the newest route back, so a later "/a*" also outranks an earlier exact "/ab".
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (!it->method.isEmpty() && it->method != request.method)
            continue;
        const bool prefix = it->path.endsWith('*');
        if (prefix ? path.startsWith(it->path.chopped(1)) : path == it->path)
            return it->handler(request);
    }
    return FakeResponse::code(404, "not found");
}

void LoopbackFake::record(const RecordedRequest &request)
{
    {
        // The lock is released before the signal, so a directly connected slot can call
        // requestCount() or requestsSnapshot() without deadlock on this non-recursive mutex.
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
    }
    emit requestReceived(request);
}

int LoopbackFake::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_requests.size());
}

QList<RecordedRequest> LoopbackFake::requestsSnapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void LoopbackFake::onBodyBytesSent(const QString &path, qint64 bytes, std::function<void()> hook)
{
    // The count applies within a single answer. A hook beyond the end of one body stays registered
    // for a later answer to the same path.
    QMutexLocker lock(&m_mutex);
    m_hooks.append({path, bytes, std::move(hook)});
}

std::function<void()> LoopbackFake::takeHook(const QString &path, qint64 from, qint64 to, qint64 *at)
{
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_hooks.size(); ++i) {
        const BodyHook &h = m_hooks[i];
        // Both ends count, so a hook at 0 runs before the first body byte. Removing it on return
        // keeps it from matching again at the start of the next slice.
        if (h.path == path && h.bytes >= from && h.bytes <= to) {
            *at = h.bytes;
            return m_hooks.takeAt(i).hook;
        }
    }
    return {};
}

// ---- on a thread of its own ------------------------------------------------

LoopbackFakeThread::LoopbackFakeThread(LoopbackFake::Mode mode)
{
    m_thread = new QThread;
    m_thread->start();
    // A QObject that lives on the new thread, used to run code there. The fake becomes its child,
    // so both must belong to the same thread.
    m_anchor = new QObject;
    m_anchor->moveToThread(m_thread);
    QMetaObject::invokeMethod(
        m_anchor,
        [this, mode] {
            m_fake = new LoopbackFake(mode, 0, m_anchor);
            m_url = m_fake->url(QString());
            m_port = m_fake->port();
        },
        Qt::BlockingQueuedConnection);
}

LoopbackFakeThread::~LoopbackFakeThread()
{
    // The fake and its sockets are destroyed on their own thread, while its event loop still runs.
    // After quit() nothing would execute this call and it would block forever.
    QMetaObject::invokeMethod(m_anchor, [this] { delete m_anchor; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void LoopbackFakeThread::setup(const std::function<void(LoopbackFake &)> &fn)
{
    // Capturing fn by reference is fine because the call blocks until it has run. Calling setup()
    // from the fake's own thread would deadlock for the same reason.
    QMetaObject::invokeMethod(m_anchor, [this, &fn] { fn(*m_fake); }, Qt::BlockingQueuedConnection);
}

void LoopbackFake::incomingConnection(qintptr socketDescriptor)
{
    // Counted before the mode is looked at, so silent connections and failed TLS handshakes are
    // included.
    m_connections.fetchAndAddRelaxed(1);
    switch (m_mode) {
    case Mode::Plain: {
        auto *socket = new QTcpSocket;
        socket->setSocketDescriptor(socketDescriptor);
        new FakeConnection(this, socket, false);
        break;
    }
    case Mode::Tls: {
        auto *socket = new QSslSocket;
        socket->setSocketDescriptor(socketDescriptor);
        // Certificate and key must be set before startServerEncryption() begins the handshake.
        socket->setLocalCertificate(testCertificate());
        socket->setPrivateKey(testPrivateKey());
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        new FakeConnection(this, socket, true);
        socket->startServerEncryption();
        break;
    }
    case Mode::Silent: {
        auto *socket = new QTcpSocket(this);
        // Takes no more than a byte off the connection: what the client
        // sends stays in the kernel's buffers, which fill up.
        socket->setReadBufferSize(1);
        socket->setSocketDescriptor(socketDescriptor);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        break;
    }
    }
}

} // namespace yj::test
