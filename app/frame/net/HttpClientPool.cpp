/*
 * Lends network managers to requests and counts, per origin, how many requests each manager is
 * serving. acquire picks the first manager with room or makes one, and the lease it returns
 * remembers manager, pool and origin. When the lease dies, release lowers the counts again and, if
 * there are extra managers, restarts the timer that drops idle ones. No lock guards the slots, so
 * a pooled lease has to be released on the thread that acquired it.
 */
#include "frame/net/HttpClientPool.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThread>

namespace yj {

namespace {

// A jar that neither gives nor keeps cookies.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

// The pool a worker thread installed for itself.
thread_local HttpClientPool *t_threadPool = nullptr;

} // namespace

HttpClientLease::~HttpClientLease()
{
    release();
}

HttpClientLease::HttpClientLease(HttpClientLease &&other) noexcept
    : m_manager(std::move(other.m_manager)), m_pool(std::move(other.m_pool)), m_origin(std::move(other.m_origin)), m_own(other.m_own)
{
    // With its manager cleared, the emptied lease returns early from release, so the request is
    // counted down only once.
    other.m_manager = nullptr;
    other.m_own = false;
}

HttpClientLease &HttpClientLease::operator=(HttpClientLease &&other) noexcept
{
    if (this != &other) {
        // The lease held so far goes back first; overwriting it would leave its slot counted as
        // busy for good.
        release();
        m_manager = std::move(other.m_manager);
        m_pool = std::move(other.m_pool);
        m_origin = std::move(other.m_origin);
        m_own = other.m_own;
        other.m_manager = nullptr;
        other.m_own = false;
    }
    return *this;
}

void HttpClientLease::release()
{
    // Clearing the member first makes a second release do nothing. The pointer is also null once
    // the pool is gone, since pooled managers are its children and are deleted with it.
    QNetworkAccessManager *manager = m_manager;
    m_manager = nullptr;
    if (!manager)
        return;
    if (m_own)
        manager->deleteLater(); // takes its replies with it
    else if (m_pool)
        m_pool->release(manager, m_origin);
    m_pool = nullptr;
    m_own = false;
}

HttpClientPool &HttpClientPool::instance()
{
    if (t_threadPool)
        return *t_threadPool;
    // Owned by the application object, so the managers go before Qt's
    // network back end does; made again should the application be.
    static QPointer<HttpClientPool> pool;
    if (!pool)
        pool = new HttpClientPool(QCoreApplication::instance());
    return *pool;
}

HttpClientPool *HttpClientPool::makeForThisThread(QObject *parent)
{
    auto *pool = new HttpClientPool(parent);
    t_threadPool = pool;
    return pool;
}

HttpClientPool::~HttpClientPool()
{
    // A later makeForThisThread may have put another pool here, which must stay installed.
    if (t_threadPool == this)
        t_threadPool = nullptr;
}

HttpClientPool::HttpClientPool(QObject *parent) : QObject(parent)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kIdleDropMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &HttpClientPool::dropIdleExtras);
}

QNetworkAccessManager *HttpClientPool::makeManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setCookieJar(new NoCookieJar(manager));
    return manager;
}

HttpClientLease HttpClientPool::acquire(const QUrl &url)
{
    HttpClientLease lease;
    // Managers are used on the thread they live in only.
    if (QThread::currentThread() != thread() || !url.userInfo().isEmpty()) {
        // No parent, because the pool may live on another thread; the lease alone owns this
        // manager and deletes it on release.
        lease.m_manager = makeManager(nullptr);
        lease.m_own = true;
        return lease;
    }
    const QString origin = originOf(url);
    Slot *chosen = nullptr;
    for (Slot &slot : m_slots) {
        // An origin not seen yet counts as 0. With six requests to one origin running on the first
        // manager, a seventh moves on to the next, while a request to another origin still fits on
        // the first.
        if (slot.perOrigin.value(origin) < kPerOrigin) {
            chosen = &slot;
            break;
        }
    }
    if (!chosen) {
        m_slots.push_back(Slot{makeManager(this), {}, 0});
        chosen = &m_slots.back();
    }
    ++chosen->perOrigin[origin];
    ++chosen->total;
    // The lease keeps the manager and not the slot's address, since slots move when the vector
    // grows or an extra is erased.
    lease.m_manager = chosen->manager;
    lease.m_pool = this;
    lease.m_origin = origin;
    return lease;
}

void HttpClientPool::release(QNetworkAccessManager *manager, const QString &origin)
{
    for (Slot &slot : m_slots) {
        if (slot.manager != manager)
            continue;
        auto it = slot.perOrigin.find(origin);
        // Entries that reach zero are removed, so the hash holds only origins with running
        // requests.
        if (it != slot.perOrigin.end() && --it.value() <= 0)
            slot.perOrigin.erase(it);
        --slot.total;
        break;
    }
    // Starting a running timer begins its interval anew, so extras are looked at only after 60
    // seconds without a release.
    if (m_slots.size() > 1)
        m_idleTimer.start();
}

int HttpClientPool::inFlight() const
{
    int n = 0;
    for (const Slot &slot : m_slots)
        n += slot.total;
    return n;
}

void HttpClientPool::dropIdleExtras()
{
    // The first manager stays; idle ones after it go.
    for (size_t i = m_slots.size(); i-- > 1;) {
        // Going from the back, an erase shifts only slots already visited. A busy extra is passed
        // over; its own release starts the timer again.
        if (m_slots[i].total == 0) {
            m_slots[i].manager->deleteLater();
            m_slots.erase(m_slots.begin() + qsizetype(i));
        }
    }
}

} // namespace yj
