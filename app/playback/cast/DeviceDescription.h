#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <vector>
#include <optional>

namespace yj {

// One service of a renderer's description, as the document lists it.
struct RendererService {
    QString serviceType;
    QString serviceId;
    QString controlURL;
    bool operator==(const RendererService &) const = default;
};

// What casting keeps of a renderer's device description: where its control
// URLs are relative to, its display name and its services in document order.
struct DeviceDescription {
    QString urlBase;
    QString friendlyName;
    QList<RendererService> services;

    bool operator==(const DeviceDescription &) const = default;

    // The plain map the cast state and the device rows carry:
    // {"urlBase", "friendlyName", "services": [{"serviceType", "serviceId", "controlURL"}]}.
    QVariantMap toVariant() const;
    static DeviceDescription fromVariant(const QVariantMap &map);
};

// A small element tree of an XML document: tags as written (a prefixed tag
// keeps its prefix), text and CDATA kept as they are.
struct XmlElement {
    QString tag;
    std::vector<std::unique_ptr<XmlElement>> children;
    // The text and CDATA of the whole document, in document order, shared by
    // its elements; the text below this element is [textFrom, textTo) of it.
    // (Kept once: a copy per open element would grow with the nesting.)
    std::shared_ptr<const QString> documentText;
    qsizetype textFrom = 0;
    qsizetype textTo = 0;

    // Depth-first, document order, this element excluded.
    const XmlElement *firstBelow(const QString &tag) const;
    QList<const XmlElement *> allBelow(const QString &tag) const;
    const XmlElement *firstChild(const QString &tag) const;
    // Every text and CDATA node below this element, in document order,
    // concatenated untrimmed.
    QString allText() const { return documentText ? documentText->mid(textFrom, textTo - textFrom) : QString(); }
};

// The root element, or the parse error. Documents with a DTD are refused
// (no entity of a stranger's DTD is ever expanded), as is anything that is
// not well-formed or nests deeper than kMaxXmlDepth.
struct XmlParse {
    std::unique_ptr<XmlElement> root;
    QString error;
};
inline constexpr int kMaxXmlDepth = 64;
XmlParse parseXmlDocument(const QString &text);

// The origin of an http or https URL: scheme "://" host, and ":" port unless
// it is the scheme's default; no path, no trailing "/". Empty for any other
// URL.
QString urlOrigin(const QUrl &url);

struct DescriptionParse {
    std::optional<DeviceDescription> description;
    QString error;
};
// The description of a document fetched from `location`; fails when a
// required element (deviceType, friendlyName, serviceList, or a service's
// serviceType, serviceId, controlURL) is missing, or when there is neither a
// URLBase nor an http(s) location to take the base from.
DescriptionParse parseDeviceDescription(const XmlElement &document, const QUrl &location);

} // namespace yj
