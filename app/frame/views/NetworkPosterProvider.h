#pragma once

// Images for NetworkPoster.qml: the image provider "poster" fetches http and
// https images with a fixed desktop User-Agent and a Referer of the image's
// scheme and host, through one disk cache in the temporary folder.
//
// In QML: Image { source: "image://poster/" + encodeURIComponent(address) }.
// "image://poster/rounded/<radius>/" + encodeURIComponent(address), with both
// sides of sourceSize set, gives the image cut to that size (centred, as a
// cover) with its corners rounded by <radius> pixels, transparent outside.

#include "frame/net/HttpTypes.h"

#include <QCoroTask>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QPointer>

class QNetworkAccessManager;
class QQmlEngine;

namespace yj {

class NetworkPosterProvider : public QQuickAsyncImageProvider {
public:
    static constexpr auto kProviderId = "poster";
    static constexpr auto kUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";
    static constexpr int kTimeoutSeconds = 15;

    // cacheDir: folder of the disk cache; empty: FrameSettings::temporaryDir() + "/posters".
    explicit NetworkPosterProvider(const QString &cacheDir = {});
    ~NetworkPosterProvider() override;

    // id: the percent-encoded image address.
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The Referer sent for an address: scheme + "://" + host (no port, path or
    // trailing slash); "://" for an address without scheme and host.
    static QString refererFor(const QString &address);

    struct Result {
        QImage image; // null on failure
        QString error;
    };
    // Fetches and decodes one image on the UI thread.
    QCoro::Task<Result> fetch(const QString &address, QSize requestedSize);

private:
    class Fetcher;
    QPointer<Fetcher> m_fetcher; // lives on the UI thread
};

// The image cut to `size` (centred) with corners of `radius` pixels rounded
// off; the image unchanged when the size is not valid or the radius is 0.
QImage roundedPosterImage(const QImage &image, QSize size, int radius);

// Registers the application's image providers ("poster") on the engine.
void registerImageProviders(QQmlEngine &engine);

} // namespace yj
