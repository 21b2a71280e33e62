/*
 * Parses HTML or XML with libxml2 into a tree that the object owns, and answers XPath rules with
 * texts or with sub-documents. A query is split at its top-level unions and the branches are
 * evaluated one after another, so results come in the order the branches are written, not in page
 * order. Each evaluation has its own context, freed together with its result. The library's error
 * output is discarded; callers see a failure as null, false or an empty value.
 */
#include "catalogue/web/XPathDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <mutex>

namespace yj {

namespace {

// Called first by both parse functions. Documents can be parsed on several threads, and call_once
// makes the others wait until the library's global state is set up.
void initLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

void ignoreXmlError(void *, xmlErrorPtr) {}
void ignoreGenericError(void *, const char *, ...) {}

// The evaluator prints some faults (an unknown function) through the generic
// error channel instead of the context's handler: mute it while evaluating.
class MutedGenericErrors {
public:
    // The members are initialised before the body runs, so the previous handler is saved before it
    // is replaced. The destructor puts it back on every way out of the evaluation.
    MutedGenericErrors() : m_func(xmlGenericError), m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
    }
    ~MutedGenericErrors() { xmlSetGenericErrorFunc(m_context, m_func); }

private:
    xmlGenericErrorFunc m_func;
    void *m_context;
};

QString fromXmlChar(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// Valid UTF-8 without NUL characters or a byte-order mark: libxml2 gives up on
// UTF-8 at the first bad byte and reads the rest as Latin-1.
QByteArray cleanUtf8(const QByteArray &bytes)
{
    // Decoding turns bad bytes into U+FFFD, so encoding the text again gives valid UTF-8.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return text.toUtf8();
}

// The branches of a union written at the top level of an expression; one
// element when there is none. Quotes, predicates and parentheses are skipped.
QStringList splitTopLevelUnion(const QString &xpath)
{
    QStringList parts;
    int depth = 0;
    QChar quote;
    qsizetype from = 0;
    for (qsizetype i = 0; i < xpath.size(); ++i) {
        const QChar c = xpath.at(i);
        // Inside quotes only the same quote character counts. `//a[@t='x|y']/@href|//b` therefore
        // gives two branches, `//a[@t='x|y']/@href` and `//b`.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (c == u'[' || c == u'(')
            ++depth;
        else if ((c == u']' || c == u')') && depth > 0)
            --depth;
        else if (c == u'|' && depth == 0) {
            parts << xpath.mid(from, i - from);
            from = i + 1;
        }
    }
    // The last branch is added even when blank: `//a|` gives a second, empty one, which evaluate
    // refuses, and with it the whole rule.
    parts << xpath.mid(from);
    return parts;
}

// One evaluation with the root element as context node; null on any error.
struct XPathResult {
    xmlXPathContextPtr context = nullptr;
    xmlXPathObjectPtr object = nullptr;
    // Frees whatever evaluate had created, also after an early return. The nodes in a node set
    // still belong to the document and stay. A copy of this struct would free the same pointers
    // twice.
    ~XPathResult()
    {
        if (object)
            xmlXPathFreeObject(object);
        if (context)
            xmlXPathFreeContext(context);
    }
};

bool evaluate(xmlDocPtr doc, const QString &xpath, XPathResult &out)
{
    if (!doc || xpath.trimmed().isEmpty())
        return false;
    out.context = xmlXPathNewContext(doc);
    if (!out.context)
        return false;
    out.context->error = ignoreXmlError;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // A relative rule starts at the root element: on an html page `body/p` matches and
    // `html/body/p` does not. A document without a root uses the document node instead.
    out.context->node = root ? root : reinterpret_cast<xmlNodePtr>(doc);
    const QByteArray expr = xpath.toUtf8();
    MutedGenericErrors muted;
    out.object = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expr.constData()),
                                        out.context);
    return out.object != nullptr;
}

void appendTexts(const xmlXPathObjectPtr object, QStringList &out)
{
    switch (object->type) {
    case XPATH_NODESET:
    case XPATH_XSLT_TREE: {
        const xmlNodeSetPtr set = object->nodesetval;
        if (!set)
            return;
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNodePtr node = set->nodeTab[i];
            // libxml2 stores a namespace entry as another struct behind a node pointer, so it is
            // left out before the node is read.
            if (!node || node->type == XML_NAMESPACE_DECL)
                continue;
            // A node with empty content still adds an empty text. This keeps lists that callers
            // match by index, such as names and links, from shifting.
            xmlChar *text = xmlXPathCastNodeToString(node);
            out << fromXmlChar(text);
            xmlFree(text);
        }
        return;
    }
    case XPATH_STRING:
    case XPATH_NUMBER:
    case XPATH_BOOLEAN: {
        // Gives exactly one text, even an empty one. A count of 3 comes out as "3", which
        // ruleTexts turns back into a number.
        xmlChar *text = xmlXPathCastToString(object);
        out << fromXmlChar(text);
        xmlFree(text);
        return;
    }
    default:
        return;
    }
}

} // namespace

// Takes ownership of the tree; the destructor frees it, so no one else may.
XPathDocument::XPathDocument(_xmlDoc *doc) : m_doc(doc) {}

XPathDocument::~XPathDocument()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

std::unique_ptr<XPathDocument> XPathDocument::parseHtml(const QByteArray &utf8)
{
    initLibxml();
    if (utf8.isEmpty())
        return nullptr;
    const QByteArray clean = cleanUtf8(utf8);
    htmlDocPtr doc = nullptr;
    if (!clean.isEmpty()) {
        // The parser takes an int length, so input beyond INT_MAX bytes is cut off there. Broken
        // markup is repaired as far as possible.
        doc = htmlReadMemory(clean.constData(), int(qMin<qsizetype>(clean.size(), INT_MAX)),
                             nullptr, "UTF-8",
                             HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                 | HTML_PARSE_NONET);
    }
    if (!doc) // only blanks or nothing the parser could keep: an empty page
        doc = htmlNewDocNoDtD(nullptr, nullptr);
    if (!doc)
        return nullptr;
    return std::unique_ptr<XPathDocument>(new XPathDocument(doc));
}

std::unique_ptr<XPathDocument> XPathDocument::parseXml(const QByteArray &bytes)
{
    initLibxml();
    if (bytes.isEmpty())
        return nullptr;
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_DTDATTR: entities stay
    // references and no outside document is read.
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)),
                                  nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Recovery is not switched on as it is for HTML, so XML that is not well-formed ends here.
    if (!doc)
        return nullptr;
    if (!xmlDocGetRootElement(doc)) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return std::unique_ptr<XPathDocument>(new XPathDocument(doc));
}

std::optional<QStringList> XPathDocument::tryTexts(const QString &xpath) const
{
    QStringList out;
    for (const QString &part : splitTopLevelUnion(xpath)) {
        XPathResult result;
        // One refused branch discards the texts already gathered from earlier ones. A branch that
        // matches nothing just adds nothing, so an empty list and nullopt are different answers.
        if (!evaluate(m_doc, part, result))
            return std::nullopt;
        appendTexts(result.object, out);
    }
    return out;
}

QStringList XPathDocument::texts(const QString &xpath) const
{
    // A refused rule and one without matches look the same here. Callers that must tell them apart
    // use tryTexts or ask isValid first.
    return tryTexts(xpath).value_or(QStringList());
}

QString XPathDocument::firstText(const QString &xpath) const
{
    const QStringList all = texts(xpath);
    return all.isEmpty() ? QString() : all.first();
}

std::vector<std::unique_ptr<XPathDocument>> XPathDocument::blocks(const QString &xpath) const
{
    std::vector<std::unique_ptr<XPathDocument>> out;
    for (const QString &part : splitTopLevelUnion(xpath)) {
        XPathResult result;
        if (!evaluate(m_doc, part, result))
            return {};
        // A branch that gives a string, number or boolean is valid but has no elements to offer,
        // so it is passed over.
        if (result.object->type != XPATH_NODESET || !result.object->nodesetval)
            continue;
        const xmlNodeSetPtr set = result.object->nodesetval;
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNodePtr node = set->nodeTab[i];
            if (!node || node->type != XML_ELEMENT_NODE)
                continue;
            // Each match moves into a new document of the same kind, HTML or XML. There the
            // element is the root, so rules run on the block cannot reach the rest of the page,
            // and the block can outlive this document.
            xmlDocPtr copy = m_doc->type == XML_HTML_DOCUMENT_NODE
                ? htmlNewDocNoDtD(nullptr, nullptr)
                : xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
            if (!copy)
                continue;
            // The 1 asks for a deep copy, with attributes and children.
            xmlNodePtr element = xmlDocCopyNode(node, copy, 1);
            if (!element) {
                xmlFreeDoc(copy);
                continue;
            }
            // From here the new document owns the element, and freeing the one frees the other.
            xmlDocSetRootElement(copy, element);
            out.push_back(std::unique_ptr<XPathDocument>(new XPathDocument(copy)));
        }
    }
    return out;
}

QString XPathDocument::rootName() const
{
    xmlNodePtr root = m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
    return root ? fromXmlChar(root->name) : QString();
}

// Evaluates each branch in full and discards the result, so it costs as much as a query. That way
// it also finds faults that show only while evaluating, such as an unknown function, and not just
// bad syntax.
bool XPathDocument::isValid(const QString &xpath) const
{
    for (const QString &part : splitTopLevelUnion(xpath)) {
        XPathResult result;
        if (!evaluate(m_doc, part, result))
            return false;
    }
    return true;
}

} // namespace yj
