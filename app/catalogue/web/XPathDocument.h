#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// libxml2's document type, kept out of this header.
struct _xmlDoc;

namespace yj {

// A parsed HTML or XML page that site rules (XPath 1.0 expressions) are
// evaluated against.
//
// Rules run with the document's root element as the context node, so both
// "//a/@href" and "body/div" work. A union written at the top level of a rule
// ("a | b") gives the values of each branch in turn, not merged into document
// order. A block taken with `blocks` is a copy of the element as a document of
// its own: "//" inside a rule evaluated on it stays inside the block.
//
// Parsing never touches the network, never loads a DTD and never expands
// external entities. Any error of an expression gives an empty result.
class XPathDocument {
public:
    // HTML, always read as UTF-8 whatever the page declares; invalid bytes
    // become U+FFFD. Never null for non-empty input.
    static std::unique_ptr<XPathDocument> parseHtml(const QByteArray &utf8);
    // XML; null when the bytes are not a well-formed document.
    static std::unique_ptr<XPathDocument> parseXml(const QByteArray &bytes);

    ~XPathDocument();
    XPathDocument(const XPathDocument &) = delete;
    XPathDocument &operator=(const XPathDocument &) = delete;

    // Texts of the nodes the expression selects (element -> its text content,
    // attribute -> its value, text() -> the text; a string, number or boolean
    // result -> one text). Empty on any error.
    QStringList texts(const QString &xpath) const;
    // As `texts`, but nullopt when the expression is refused or fails, so a
    // fault can be told from a rule that selects nothing.
    std::optional<QStringList> tryTexts(const QString &xpath) const;
    // The first of `texts`, "" when none.
    QString firstText(const QString &xpath) const;
    // The selected element nodes, each as its own document.
    std::vector<std::unique_ptr<XPathDocument>> blocks(const QString &xpath) const;

    // Local name of the root element ("html" for every HTML page that has
    // content), "" for a document without one.
    QString rootName() const;
    // Whether the expression compiles and evaluates without error.
    bool isValid(const QString &xpath) const;

private:
    explicit XPathDocument(_xmlDoc *doc);
    _xmlDoc *m_doc = nullptr;
};

} // namespace yj
