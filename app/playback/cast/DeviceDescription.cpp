/*
 * Turns the XML that describes a renderer into a DeviceDescription. parseXmlDocument builds an
 * owned element tree from text, and parseDeviceDescription then searches that tree by tag and
 * copies out the strings it needs, so the result does not depend on the tree staying alive. Both
 * report trouble through an error string beside an empty result instead of throwing. The tree's
 * elements share one text buffer and hold ranges into it, which are final only once parsing has
 * finished.
 */
#include "playback/cast/DeviceDescription.h"

#include <QXmlStreamReader>

namespace yj {

QVariantMap DeviceDescription::toVariant() const
{
    QVariantList list;
    for (const auto &s : services)
        list.append(QVariantMap{{"serviceType", s.serviceType}, {"serviceId", s.serviceId}, {"controlURL", s.controlURL}});
    return {{"urlBase", urlBase}, {"friendlyName", friendlyName}, {"services", list}};
}

// Reads back the keys toVariant() writes, so the two must change together; a key that is absent
// becomes an empty string or an empty list.
DeviceDescription DeviceDescription::fromVariant(const QVariantMap &map)
{
    DeviceDescription d;
    d.urlBase = map.value("urlBase").toString();
    d.friendlyName = map.value("friendlyName").toString();
    for (const QVariant &v : map.value("services").toList()) {
        const QVariantMap s = v.toMap();
        d.services.append({s.value("serviceType").toString(), s.value("serviceId").toString(),
                           s.value("controlURL").toString()});
    }
    return d;
}

const XmlElement *XmlElement::firstBelow(const QString &name) const
{
    // Iterative walk: a hostile document may nest deeply.
    QList<const XmlElement *> stack;
    // Pushed last to first, because the stack is popped from its end. With children a (holding b)
    // and c, the stack starts as c, a; a is popped and pushes b, so the visit order is a, b, c.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        stack.append(it->get());
    while (!stack.isEmpty()) {
        const XmlElement *e = stack.takeLast();
        if (e->tag == name)
            return e;
        for (auto it = e->children.crbegin(); it != e->children.crend(); ++it)
            stack.append(it->get());
    }
    return nullptr;
}

QList<const XmlElement *> XmlElement::allBelow(const QString &name) const
{
    QList<const XmlElement *> found;
    QList<const XmlElement *> stack;
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        stack.append(it->get());
    while (!stack.isEmpty()) {
        const XmlElement *e = stack.takeLast();
        // A match does not end the descent: elements of the same name nested inside it are
        // collected too.
        if (e->tag == name)
            found.append(e);
        for (auto it = e->children.crbegin(); it != e->children.crend(); ++it)
            stack.append(it->get());
    }
    return found;
}

const XmlElement *XmlElement::firstChild(const QString &name) const
{
    for (const auto &c : children)
        if (c->tag == name)
            return c.get();
    return nullptr;
}

XmlParse parseXmlDocument(const QString &text)
{
    XmlParse result;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false); // tags as written, prefixes kept
    QList<XmlElement *> open;
    // Each element gets this same buffer, which keeps growing after the element is made. For an a
    // holding "x", a b holding "y", then "z", the buffer ends as "xyz", with a at [0, 3) and b at
    // [1, 2).
    auto documentText = std::make_shared<QString>();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            result.error = QStringLiteral("description with a DTD refused");
            result.root.reset();
            return result;
        case QXmlStreamReader::StartElement: {
            auto element = std::make_unique<XmlElement>();
            element->tag = reader.qualifiedName().toString();
            element->documentText = documentText;
            element->textFrom = element->textTo = documentText->size();
            // Taken before the move below. The address stays good while siblings are added, since
            // the children vector moves unique_ptrs and not the elements.
            XmlElement *raw = element.get();
            // With 64 elements open, a 65th is refused. The limit also bounds the recursion when
            // the tree is destroyed, as each element deletes its children.
            if (open.size() >= kMaxXmlDepth) {
                result.error = QStringLiteral("description nested too deeply");
                result.root.reset();
                return result;
            }
            if (open.isEmpty()) {
                result.root = std::move(element);
            } else {
                open.last()->children.push_back(std::move(element));
            }
            open.append(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.isEmpty()) {
                open.last()->textTo = documentText->size();
                open.removeLast();
            }
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                documentText->append(reader.text());
            break;
        case QXmlStreamReader::EntityReference:
            result.error = QStringLiteral("undeclared entity in description");
            result.root.reset();
            return result;
        default:
            break;
        }
    }
    // An error halfway leaves a partly built tree, so the root is dropped and callers can test
    // root alone.
    if (reader.hasError() || !result.root) {
        result.error = QStringLiteral("malformed description XML: ")
                       + (reader.hasError() ? reader.errorString() : QStringLiteral("no root element"));
        result.root.reset();
    }
    return result;
}

QString urlOrigin(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if ((scheme != "http" && scheme != "https") || url.host().isEmpty())
        return {};
    QString origin = scheme + "://" + url.host(QUrl::FullyEncoded);
    const int defaultPort = scheme == "https" ? 443 : 80;
    // For http, port 80 or no port adds nothing, while 8080 ends the origin in ":8080".
    const int port = url.port(defaultPort);
    if (port != defaultPort)
        origin += ':' + QString::number(port);
    return origin;
}

DescriptionParse parseDeviceDescription(const XmlElement &document, const QUrl &location)
{
    DescriptionParse result;
    // The document element itself counts as "below" the document.
    auto first = [&](const QString &tag) -> const XmlElement * {
        return document.tag == tag ? &document : document.firstBelow(tag);
    };
    auto missing = [&](const QString &what) {
        result.error = QStringLiteral("device description without ") + what + QStringLiteral(" (")
                       + location.toString() + ')';
        return result;
    };

    DeviceDescription d;
    if (const XmlElement *base = first(QStringLiteral("URLBase"))) {
        d.urlBase = base->allText();
    } else {
        d.urlBase = urlOrigin(location);
        if (d.urlBase.isEmpty())
            return missing(QStringLiteral("URLBase and an http(s) location"));
    }
    if (!first(QStringLiteral("deviceType")))
        return missing(QStringLiteral("deviceType"));
    const XmlElement *name = first(QStringLiteral("friendlyName"));
    if (!name)
        return missing(QStringLiteral("friendlyName"));
    d.friendlyName = name->allText();
    const XmlElement *list = first(QStringLiteral("serviceList"));
    if (!list)
        return missing(QStringLiteral("serviceList"));
    // The search goes to any depth under the first serviceList, but the three parts must be direct
    // children of their service. One incomplete service fails the whole description, while a list
    // with no service gives an empty one.
    for (const XmlElement *service : list->allBelow(QStringLiteral("service"))) {
        const XmlElement *type = service->firstChild(QStringLiteral("serviceType"));
        const XmlElement *id = service->firstChild(QStringLiteral("serviceId"));
        const XmlElement *control = service->firstChild(QStringLiteral("controlURL"));
        if (!type)
            return missing(QStringLiteral("serviceType"));
        if (!id)
            return missing(QStringLiteral("serviceId"));
        if (!control)
            return missing(QStringLiteral("controlURL"));
        d.services.append({type->allText(), id->allText(), control->allText()});
    }
    result.description = std::move(d);
    return result;
}

} // namespace yj
