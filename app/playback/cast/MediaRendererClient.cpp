/*
 * Turns a playback address into SOAP requests for a UPnP renderer and reports the outcome as text.
 * An action passes through invokeUpnpAction, which picks the service from the action name, looks
 * up its control URL in the stored device description and hands headers and body to
 * postSoapAction. That function does the HTTP exchange and folds transport failures, other
 * statuses and undecodable replies into a SoapReply with ok false. The client logs such a failure
 * and completes with an empty string, so callers get no error value. The envelope builders are
 * static and depend on their arguments alone.
 */
#include "playback/cast/MediaRendererClient.h"

#include "playback/cast/StrictUtf8.h"

#include "frame/net/HttpClient.h"

#include <QRegularExpression>
#include <QtDebug>

namespace yj {

namespace {

// One limit for connecting, for receiving and for the whole exchange, so a request ends after 15
// seconds at the latest.
constexpr int kSoapTimeoutMs = 15000;
constexpr qint64 kSoapReplyCap = 1024 * 1024;

const QString kXmlDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)");
const QString kEnvelopeStart = QStringLiteral(
    R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)");

QString indent(int n, const QString &line) { return QString(n, ' ') + line; }

// Together with stripLeadingSlashes this lets controlUrlFor put exactly one slash at the joint:
// "base//" and "/ctl" become "base/ctl", as do "base" and "ctl".
QString stripTrailingSlashes(QString s)
{
    while (s.endsWith('/'))
        s.chop(1);
    return s;
}

QString stripLeadingSlashes(QString s)
{
    while (s.startsWith('/'))
        s.remove(0, 1);
    return s;
}

} // namespace

bool MediaRendererClient::isRenderingControlAction(const QString &action)
{
    // The comparison is exact and case-sensitive, so "setmute" would count as an AVTransport
    // action.
    static const QStringList actions{"SetMute", "GetMute", "SetVolume", "GetVolume"};
    return actions.contains(action);
}

QString MediaRendererClient::controlUrlFor(const QString &service, QString *error) const
{
    const QString base = stripTrailingSlashes(m_description.urlBase);
    // A urlBase made up of slashes alone is also empty by now and is rejected like a missing one.
    if (base.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty urlBase");
        return {};
    }
    for (const auto &s : m_description.services) {
        // A substring match, because a serviceId is usually a longer URN with the service name
        // inside it. The order of the services decides when several match.
        if (s.serviceId.contains(service))
            return base + '/' + stripLeadingSlashes(s.controlURL);
    }
    if (error)
        *error = QStringLiteral("not found controlURL");
    return {};
}

QString MediaRendererClient::escapeXml(const QString &text)
{
    QString s = text;
    // The ampersand has to go first: replaced after "<", it would turn the fresh "&lt;" into
    // "&amp;lt;". An address ending in "?a=1&b=2" becomes "?a=1&amp;b=2".
    s.replace('&', QStringLiteral("&amp;"));
    s.replace('<', QStringLiteral("&lt;"));
    s.replace('>', QStringLiteral("&gt;"));
    s.replace('\'', QStringLiteral("&#39;"));
    s.replace('"', QStringLiteral("&quot;"));
    return s;
}

QString MediaRendererClient::didlMetadata(const QString &address)
{
    // Matches an address whose whole host part is digits followed by "?douyu". For the digits 123
    // the title becomes "roomId = 123, line = 0"; other addresses get the fixed hint text.
    static const QRegularExpression douyu(QStringLiteral(R"(^https?://(\d+)\?douyu$)"));
    const auto m = douyu.match(address);
    const QString title = m.hasMatch() ? QStringLiteral("roomId = ") + m.captured(1) + QStringLiteral(", line = 0")
                                       : QStringLiteral("云笺温馨提示:播放失败切换线路或源:");
    // Returns plain, unescaped XML. The title goes in without escaping, which works because it is
    // either fixed text or digits between fixed words; a title from elsewhere would need escapeXml
    // first.
    return QStringLiteral(
               R"(<DIDL-Lite xmlns="urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/" xmlns:upnp="urn:schemas-upnp-org:metadata-1-0/upnp/" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:sec=")")
           + QString::fromLatin1(SecNamespace)
           + QStringLiteral(R"("><item id="false" parentID="1" restricted="0"><dc:title>)") + title
           + QStringLiteral(
               R"(</dc:title><dc:creator>unkown</dc:creator><upnp:class>object.item.videoItem</upnp:class><res resolution="4"></res></item></DIDL-Lite>)");
}

QString MediaRendererClient::buildSetUriEnvelope(const QString &address)
{
    // CurrentURIMetaData carries an XML document as text, so the whole DIDL is escaped and its
    // tags arrive as "&lt;DIDL-Lite". The renderer gets the DIDL back after parsing the envelope
    // once.
    const QStringList lines{
        kXmlDeclaration,
        kEnvelopeStart,
        indent(4, "<s:Body>"),
        indent(8, R"(<u:SetAVTransportURI xmlns:u="urn:schemas-upnp-org:service:AVTransport:1">)"),
        indent(12, "<InstanceID>0</InstanceID>"),
        indent(12, "<CurrentURI>" + escapeXml(address) + "</CurrentURI>"),
        indent(12, "<CurrentURIMetaData>" + escapeXml(didlMetadata(address)) + "</CurrentURIMetaData>"),
        indent(8, "</u:SetAVTransportURI>"),
        indent(4, "</s:Body>"),
        "</s:Envelope>",
    };
    // Adds a line break and eight spaces after the closing tag, which playEnvelope does not. XML
    // allows white space there.
    return lines.join('\n') + '\n' + QString(8, ' ');
}

QString MediaRendererClient::playEnvelope()
{
    const QStringList lines{
        kXmlDeclaration,
        kEnvelopeStart,
        indent(4, "<s:Body>"),
        indent(8, R"(<u:Play xmlns:u="urn:schemas-upnp-org:service:AVTransport:1">)"),
        indent(12, "<InstanceID>0</InstanceID>"),
        indent(12, "<Speed>1</Speed>"),
        indent(8, "</u:Play>"),
        indent(4, "</s:Body>"),
        "</s:Envelope>",
    };
    return lines.join('\n');
}

QCoro::Task<QString> MediaRendererClient::sendSetAvTransportUri(const QString &address) const
{
    return invokeUpnpAction(QStringLiteral("SetAVTransportURI"), buildSetUriEnvelope(address).toUtf8());
}

QCoro::Task<QString> MediaRendererClient::sendPlay() const
{
    return invokeUpnpAction(QStringLiteral("Play"), playEnvelope().toUtf8());
}

// Action and body are taken by value so that the coroutine frame owns them; references could
// dangle once the caller has gone on without awaiting the task.
QCoro::Task<QString> MediaRendererClient::invokeUpnpAction(QString action, QByteArray body) const
{
    const QString service = isRenderingControlAction(action) ? QStringLiteral("RenderingControl")
                                                             : QStringLiteral("AVTransport");
    QString error;
    const QString url = controlUrlFor(service, &error);
    // The request starts here, before the first suspension: callers need not
    // keep this client alive.
    if (url.isEmpty()) {
        qWarning().noquote() << QStringLiteral("===== 投屏 ") + action + QStringLiteral(" 失败: ") + error;
        co_return QString();
    }
    // The quotes are part of the soapaction value. For Play it reads
    // "urn:schemas-upnp-org:service:AVTransport:1#Play", and service and action must agree with
    // the body's namespace and element.
    QList<QPair<QByteArray, QByteArray>> headers{
        {"soapaction", "\"urn:schemas-upnp-org:service:" + service.toLatin1() + ":1#" + action.toLatin1() + '"'},
        {"content-type", "text/xml"},
    };
    const SoapReply reply = co_await postSoapAction(url, std::move(headers), body);
    if (!reply.ok) {
        qWarning().noquote() << QStringLiteral("===== 投屏 ") + action + QStringLiteral(" 失败: ") + reply.text;
        co_return QString();
    }
    co_return reply.text;
}

QCoro::Task<SoapReply> postSoapAction(QString url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body)
{
    HttpRequest request;
    // Copied rather than moved, because the error texts below still need the URL after the request
    // has been handed over.
    request.url = url;
    request.method = "POST";
    request.headers = std::move(headers);
    request.body = std::move(body);
    // Connecting gets the same limit as the answer: a renderer that left the
    // network would otherwise hold the request for minutes.
    request.connectTimeoutMs = kSoapTimeoutMs;
    request.receiveTimeoutMs = kSoapTimeoutMs;
    // At most this long in all: a host that sends a byte now and then
    // would otherwise keep the request open until the size cap.
    request.totalTimeoutMs = kSoapTimeoutMs;
    request.responseType = HttpRequest::ResponseType::Bytes;
    request.maxBodyBytes = kSoapReplyCap;

    const HttpResult result = co_await HttpClient::send(std::move(request));
    if (!result.ok()) {
        const HttpFailure &f = *result.failure;
        // A failure with a status comes with a body, which is added to the message. Without a
        // status there is just the client's own description of what went wrong.
        if (f.status) {
            bool ok = false;
            // The validity flag is ignored here, since the text merely ends up in an error
            // message.
            const QString text = strictUtf8(f.body, &ok);
            co_return SoapReply{false, QStringLiteral("request ") + url + QStringLiteral(" error , status ")
                                           + QString::number(*f.status) + ' ' + text};
        }
        co_return SoapReply{false, QStringLiteral("request ") + url + QStringLiteral(" error , ") + f.detail};
    }
    const ReplyData &r = *result.reply;
    bool ok = false;
    const QString text = strictUtf8(r.raw, &ok);
    // The status is checked before the decoding result, so an error page with broken UTF-8 is
    // still reported by its status. Other 2xx answers count as failures too.
    if (r.status != 200)
        co_return SoapReply{false, QStringLiteral("request ") + url + QStringLiteral(" error , status ")
                                       + QString::number(r.status) + ' ' + text};
    if (!ok)
        co_return SoapReply{false, QStringLiteral("request ") + url + QStringLiteral(" error , malformed UTF-8 reply")};
    co_return SoapReply{true, text};
}

} // namespace yj
