#include "frame/views/NetworkPosterProvider.h"

#include "frame/core/FrameSettings.h"
#include "frame/net/HttpClient.h"
#include "platform/threads/WorkerPriority.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QThread>
#include <QUrl>

namespace yj {

// Owns the shared client and its disk cache; all fetching happens on its
// (the UI) thread, whatever thread the image loader asks from.
class NetworkPosterProvider::Fetcher : public QObject {
public:
    explicit Fetcher(const QString &cacheDir)
    {
        auto *cache = new QNetworkDiskCache(&m_manager);
        cache->setCacheDirectory(cacheDir);
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        m_manager.setCache(cache);
    }

    QCoro::Task<Result> fetch(const QString &address, QSize requestedSize)
    {
        const QUrl url(address);
        if (!HttpClient::isFetchable(url))
            co_return Result{{}, QStringLiteral("unsupported address")};
        HttpRequest request = HttpRequest::get(address, kTimeoutSeconds);
        request.withHeader("User-Agent", kUserAgent).withHeader("Referer", refererFor(address).toUtf8());
        request.responseType = HttpRequest::ResponseType::Bytes;
        request.manager = &m_manager;
        request.preferCache = true;
        const HttpResult result = co_await HttpClient::send(std::move(request));
        if (!result.ok())
            co_return Result{{}, describeNetworkError(*result.failure)};
        QImage image = QImage::fromData(result.reply->raw);
        if (image.isNull())
            co_return Result{{}, QStringLiteral("not an image")};
        if (requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0)
            image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        co_return Result{image, {}};
    }

private:
    QNetworkAccessManager m_manager;
};

namespace {

// One image request of the QML image loader. It lives on the loader's thread;
// the fetch runs on the UI thread and hands its result over through the link,
// which forgets the response when the loader deletes it.
class PosterResponse : public QQuickImageResponse {
public:
    struct Link {
        QMutex mutex;
        PosterResponse *target = nullptr;

        void deliver(const QImage &image, const QString &error)
        {
            QMutexLocker lock(&mutex);
            if (!target)
                return;
            PosterResponse *response = target;
            QMetaObject::invokeMethod(
                response,
                [response, image, error] {
                    response->m_image = image;
                    response->m_error = error;
                    emit response->finished();
                },
                Qt::QueuedConnection);
        }
    };

    PosterResponse() : m_link(std::make_shared<Link>()) { m_link->target = this; }
    ~PosterResponse() override
    {
        QMutexLocker lock(&m_link->mutex);
        m_link->target = nullptr;
    }

    std::shared_ptr<Link> link() const { return m_link; }

    // The loader no longer wants the image (its engine is going, or the item
    // went away). It still waits for finished() to delete the response, and a
    // delivery queued to a reader thread that is winding down would never run:
    // forget the fetch and finish now.
    void cancel() override
    {
        {
            QMutexLocker lock(&m_link->mutex);
            if (!m_link->target)
                return;
            m_link->target = nullptr;
        }
        m_error = QStringLiteral("cancelled");
        emit finished();
    }

    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }

private:
    std::shared_ptr<Link> m_link;
    QImage m_image;
    QString m_error;
};

} // namespace

NetworkPosterProvider::NetworkPosterProvider(const QString &cacheDir)
{
    const QString dir = cacheDir.isEmpty() ? FrameSettings::instance().temporaryDir() + QStringLiteral("/posters")
                                           : cacheDir;
    m_fetcher = new Fetcher(dir);
    // Tied to the application, not to the engine: fetches under way finish
    // even while an engine goes away.
    m_fetcher->moveToThread(QCoreApplication::instance()->thread());
    m_fetcher->setParent(QCoreApplication::instance());
}

NetworkPosterProvider::~NetworkPosterProvider() = default;

QString NetworkPosterProvider::refererFor(const QString &address)
{
    const QUrl url(address);
    return url.scheme() + QStringLiteral("://") + url.host();
}

QCoro::Task<NetworkPosterProvider::Result> NetworkPosterProvider::fetch(const QString &address, QSize requestedSize)
{
    if (!m_fetcher)
        co_return Result{{}, QStringLiteral("provider closed")};
    co_return co_await m_fetcher->fetch(address, requestedSize);
}

QQuickImageResponse *NetworkPosterProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    // Here on the image loader's thread, which also decodes the pictures the
    // pages load from files: below the UI thread, as the other workers.
    lowerThreadPriority();
    auto *response = new PosterResponse;
    // "rounded/<radius>/<encoded address>": the encoded address has no "/".
    QString encoded = id;
    int radius = 0;
    if (encoded.startsWith(QLatin1String("rounded/"))) {
        const qsizetype slash = encoded.indexOf(QLatin1Char('/'), 8);
        radius = slash > 0 ? qBound(0, encoded.mid(8, slash - 8).toInt(), 4096) : 0;
        encoded = slash > 0 ? encoded.mid(slash + 1) : QString();
    }
    const QString address = QUrl::fromPercentEncoding(encoded.toUtf8());
    auto link = response->link();
    QPointer<Fetcher> fetcher = m_fetcher;
    if (!fetcher) {
        link->deliver({}, QStringLiteral("provider closed"));
        return response;
    }
    QMetaObject::invokeMethod(
        fetcher.data(),
        [fetcher, address, requestedSize, radius, link]() {
            if (!fetcher) {
                link->deliver({}, QStringLiteral("provider closed"));
                return;
            }
            QCoro::connect(fetcher->fetch(address, requestedSize), fetcher.data(),
                           [link, requestedSize, radius](const Result &result) {
                               link->deliver(result.image.isNull() ? result.image : roundedPosterImage(result.image, requestedSize, radius),
                                             result.error);
                           });
        },
        Qt::QueuedConnection);
    return response;
}

QImage roundedPosterImage(const QImage &image, QSize size, int radius)
{
    if (radius <= 0 || image.isNull() || size.width() <= 0 || size.height() <= 0)
        return image;
    const QImage cover = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(out.rect()), radius, radius);
    painter.setClipPath(corners);
    painter.drawImage(QPoint(0, 0), cover,
                      QRect((cover.width() - size.width()) / 2, (cover.height() - size.height()) / 2, size.width(), size.height()));
    painter.end();
    return out;
}

void registerImageProviders(QQmlEngine &engine)
{
    engine.addImageProvider(QString::fromLatin1(NetworkPosterProvider::kProviderId), new NetworkPosterProvider);
}

} // namespace yj
