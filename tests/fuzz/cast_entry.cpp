// What casting reads from the network: SSDP answers and NOTIFY messages (the
// searcher's header reading), renderers' device descriptions, and the
// AVTransport SOAP replies (strict UTF-8, XML).
#include "FuzzSupport.h"

#include "playback/cast/DeviceDescription.h"
#include "playback/cast/SsdpMessage.h"
#include "playback/cast/StrictUtf8.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    const fuzz::Input in(data, size, 2);
    switch (in.selector % 3) {
    case 0: {
        // A datagram as the searcher reads it, then the description the
        // location names (the second part).
        const QString message = QString::fromLatin1(in.bytes(0).constData()).trimmed();
        const std::optional<QString> location = ssdpLocation(message);
        const XmlParse xml = parseXmlDocument(in.text(1));
        if (xml.root) {
            const DescriptionParse parsed =
                parseDeviceDescription(*xml.root, QUrl(location.value_or(QStringLiteral("http://127.0.0.1:1400/desc.xml"))));
            if (parsed.description)
                (void)DeviceDescription::fromVariant(parsed.description->toVariant());
        }
        break;
    }
    case 1: {
        // A description document fetched from a location.
        bool valid = false;
        const QString text = strictUtf8(in.bytes(1), &valid);
        if (!valid)
            break;
        const XmlParse xml = parseXmlDocument(text);
        if (xml.root) {
            (void)parseDeviceDescription(*xml.root, QUrl(in.text(0)));
            (void)urlOrigin(QUrl(in.text(0)));
        }
        break;
    }
    case 2: {
        // A SOAP reply: strict UTF-8, then read as XML.
        bool valid = false;
        const QString text = strictUtf8(in.bytes(1), &valid);
        if (!valid)
            break;
        const XmlParse xml = parseXmlDocument(text);
        if (xml.root) {
            (void)xml.root->allBelow(QStringLiteral("s:Body"));
            if (const XmlElement *fault = xml.root->firstBelow(QStringLiteral("errorDescription")))
                (void)fault->allText();
        }
        break;
    }
    }
    return 0;
}
