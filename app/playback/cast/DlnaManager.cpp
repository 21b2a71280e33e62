/*
 * Follows a search answer from datagram to device map: the location is taken from the message, its
 * document is fetched and parsed, and the resulting client is stored under its urlBase. The fetch
 * and parse steps are static coroutines that touch no manager state, so only the last step needs
 * the object to be alive. Failures travel back as text in the result and are logged in
 * onSsdpDatagram.
 */
#include "playback/cast/DlnaManager.h"

#include "playback/cast/StrictUtf8.h"

#include "frame/net/HttpClient.h"
#include "platform/time/WallClock.h"

#include <QDateTime>
#include <QPointer>
#include <QtDebug>

namespace yj {

namespace {
constexpr int kDescriptionTimeoutMs = 15000;
constexpr qint64 kDescriptionCap = 1024 * 1024;
} // namespace

DlnaManager::DlnaManager(NowSource now, QObject *parent)
    : QObject(parent), m_now(now ? std::move(now) : NowSource([] { return WallClock::nowMs(); }))
{
    // Construction counts as a publication for the time limit; the first device is still announced
    // at once because its key is new.
    m_lastEmission = m_now();
}

QCoro::Task<void> DlnaManager::onSsdpDatagram(QString text)
{
    QPointer<DlnaManager> self(this);
    const DescriptionParse parsed = co_await parseSsdpMessage(std::move(text));
    if (!parsed.description) {
        if (!parsed.error.isEmpty())
            qWarning().noquote() << parsed.error;
        co_return;
    }
    // The manager may have been destroyed while the fetch was pending.
    if (!self)
        co_return;
    self->addDevice(*parsed.description);
}

void DlnaManager::addDevice(const DeviceDescription &description)
{
    const QString key = description.urlBase;
    const bool isNew = !m_clients.contains(key);
    // The key list grows only for a new key, which keeps it free of duplicates and in step with
    // the hash.
    if (isNew)
        m_keys.append(key);
    m_clients.insert(key, MediaRendererClient(description));
    const qint64 now = m_now();
    // Integer division drops the fraction: 5999 ms counts as 5 and stays quiet, 6000 ms counts as
    // 6 and is published. With qAbs, a clock set far back counts as elapsed time too.
    if (!isNew && qAbs(now - m_lastEmission) / 1000 <= 5)
        return;
    if (m_streamClosed)
        return;
    m_lastEmission = now;
    emit devicesChanged();
}

QCoro::Task<DescriptionParse> DlnaManager::parseSsdpMessage(QString text)
{
    const auto location = ssdpLocation(text);
    if (!location)
        co_return DescriptionParse{};
    const QUrl url(*location);
    const Fetch body = co_await fetchDeviceDescription(url);
    if (!body.ok)
        co_return DescriptionParse{std::nullopt, body.text};
    const XmlParse xml = parseXmlDocument(body.text);
    if (!xml.root)
        co_return DescriptionParse{std::nullopt, xml.error + QStringLiteral(" (") + *location + ')'};
    co_return parseDeviceDescription(*xml.root, url);
}

QCoro::Task<DlnaManager::Fetch> DlnaManager::fetchDeviceDescription(QUrl url)
{
    HttpRequest request;
    request.url = url.toString();
    // Connecting has the same limit as the answer (a host that vanished
    // would otherwise hold the fetch for minutes).
    request.connectTimeoutMs = kDescriptionTimeoutMs;
    request.receiveTimeoutMs = kDescriptionTimeoutMs;
    // At most this long in all: a host that sends a byte now and then
    // would otherwise keep the request open until the size cap.
    request.totalTimeoutMs = kDescriptionTimeoutMs;
    request.responseType = HttpRequest::ResponseType::Bytes;
    request.maxBodyBytes = kDescriptionCap;
    const HttpResult result = co_await HttpClient::send(std::move(request));
    const QString prefix = QStringLiteral("request ") + url.toString() + QStringLiteral(" error , ");
    if (!result.ok()) {
        const HttpFailure &f = *result.failure;
        if (f.status)
            co_return Fetch{false, prefix + QStringLiteral("status ") + QString::number(*f.status)};
        co_return Fetch{false, prefix + f.detail};
    }
    if (result.reply->status != 200)
        co_return Fetch{false, prefix + QStringLiteral("status ") + QString::number(result.reply->status)};
    bool valid = false;
    // Bytes that are not valid UTF-8 fail the fetch, so the XML parser gets only decoded text.
    QString text = strictUtf8(result.reply->raw, &valid);
    if (!valid)
        co_return Fetch{false, prefix + QStringLiteral("malformed UTF-8")};
    co_return Fetch{true, text};
}

} // namespace yj
