#pragma once

#include "playback/cast/DeviceDescription.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace yj {

// Sends UPnP actions to one media renderer, as SOAP POSTs to the control URL
// of its AVTransport (or RenderingControl) service. Requests are fired and
// forgotten: a failure or an error answer is only logged.
class MediaRendererClient {
public:
    MediaRendererClient() = default;
    explicit MediaRendererClient(DeviceDescription description) : m_description(std::move(description)) {}

    const DeviceDescription &description() const { return m_description; }

    // The action names that go to RenderingControl; all others go to AVTransport.
    static bool isRenderingControlAction(const QString &action);

    // base (urlBase without trailing "/") + "/" + the control URL (without
    // leading "/") of the first service whose serviceId contains `service`.
    // Empty with `error` set ("not found controlURL", or an empty base).
    QString controlUrlFor(const QString &service, QString *error = nullptr) const;

    // Starts the requests; the returned tasks complete with the reply text
    // (empty on failure), which nobody needs to read.
    QCoro::Task<QString> sendSetAvTransportUri(const QString &address) const;
    QCoro::Task<QString> sendPlay() const;
    QCoro::Task<QString> invokeUpnpAction(QString action, QByteArray body) const;

    // "&" first, then "<", ">", "'" and the double quote.
    static QString escapeXml(const QString &text);
    static QString didlMetadata(const QString &address);
    static QString buildSetUriEnvelope(const QString &address);
    static QString playEnvelope();

    // The namespace bound to the sec prefix of the metadata (no element uses it).
    static constexpr auto SecNamespace = "http://www.sec.co.kr/";

private:
    DeviceDescription m_description;
};

// POSTs the body with the headers; the reply text, or an error text
// ("request <url> error , status <code> <body>" for an answer other than 200).
struct SoapReply {
    bool ok = false;
    QString text;
};
QCoro::Task<SoapReply> postSoapAction(QString url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body);

} // namespace yj
