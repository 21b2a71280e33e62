#pragma once

// The clients behind HttpClient's "fresh client" requests.
//
// A QNetworkAccessManager is costly to make and to drop: each one starts its
// own network thread on its first request and joins it when it is deleted,
// on the UI thread. A search that sends a hundred requests at once would pay
// that a hundred times. The pool keeps a few managers instead and hands each
// request one on which it behaves like a fresh client:
// - it never waits in Qt's queue (six connections per host and port): a
//   manager is only handed out for an origin while fewer than six of the
//   pool's requests to that origin run on it, otherwise another is used;
// - no cookies: the managers' cookie jar neither gives nor keeps any (the
//   client also switches cookie handling off per request);
// - no cache, and each request still has its own connect and receive timers;
// - an address with user info gets a manager of its own that is dropped
//   afterwards, so credentials are never remembered for later requests.
// What requests may share is an idle keep-alive connection to the same
// origin, which only saves them the connect.
//
// The application's pool serves the UI thread. A worker thread with an event
// loop of its own may make a pool of its own (makeForThisThread); on
// any other thread every lease is a manager of its own.
// Managers left idle beyond the first are dropped after a while.

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <vector>



namespace yj {

class HttpClientPool;

// One request's use of a pooled manager; gives it back when destroyed.
class HttpClientLease {
public:
    HttpClientLease() = default;
    ~HttpClientLease();
    HttpClientLease(HttpClientLease &&other) noexcept;
    HttpClientLease &operator=(HttpClientLease &&other) noexcept;
    HttpClientLease(const HttpClientLease &) = delete;
    HttpClientLease &operator=(const HttpClientLease &) = delete;

    QNetworkAccessManager *manager() const { return m_manager; }

private:
    friend class HttpClientPool;
    void release();

    QPointer<QNetworkAccessManager> m_manager;
    QPointer<HttpClientPool> m_pool;
    QString m_origin;
    bool m_own = false; // a manager of its own, deleted on release
};

class HttpClientPool : public QObject {
    Q_OBJECT
public:
    // Parallel requests to one origin that one manager serves without queueing.
    static constexpr int kPerOrigin = 6;
    // Idle time after which an extra manager is dropped.
    static constexpr int kIdleDropMs = 60000;

    // The pool of the calling thread: the one it installed, else the
    // application's.
    static HttpClientPool &instance();
    // A pool made on and for the calling worker thread (which runs an event
    // loop); it serves that thread's requests until it is destroyed there.
    static HttpClientPool *makeForThisThread(QObject *parent = nullptr);

    HttpClientLease acquire(const QUrl &url);

    // For tests and the benchmarks.
    int managerCount() const { return int(m_slots.size()); }
    int inFlight() const;

private:
    friend class HttpClientLease;
    explicit HttpClientPool(QObject *parent);
    ~HttpClientPool() override;
    void release(QNetworkAccessManager *manager, const QString &origin);
    void dropIdleExtras();
    QNetworkAccessManager *makeManager(QObject *parent);

    struct Slot {
        QNetworkAccessManager *manager = nullptr;
        QHash<QString, int> perOrigin;
        int total = 0;
    };
    std::vector<Slot> m_slots;
    QTimer m_idleTimer;
};

} // namespace yj
