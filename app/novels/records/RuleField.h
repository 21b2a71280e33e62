#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace yj::novels {

using Json = nlohmann::ordered_json;

// One rule field of a book source (ruleSearch, ruleBookInfo, ruleToc,
// ruleContent, ruleExplore): the JSON encoding of the value its map held.
//
// A source read from a book_sources row held the rule object's JSON text as a
// string, so the field is the rule encoded twice (form Stored). A source read
// straight from an import file held the object itself, so the field is the
// rule encoded once (form Imported). The rule readers accept only the Stored
// form; the type keeps the two apart so that no code can pass one for the
// other by accident.
class RuleField {
public:
    enum class Form { Imported, Stored };

    RuleField() = default;

    // The field for a map value (nullptr: the key was missing, encodes to null;
    // a stored row's text "null" is the same absent rule encoded twice).
    static RuleField fromMapValue(const Json *value);

    // The field exactly as a record holds it (the text form of log lines).
    const QString &encoded() const { return m_encoded; }
    Form form() const { return m_form; }
    bool isStored() const { return m_form == Form::Stored; }
    // No rule: the key was absent or null, or the stored text is "null".
    bool isNull() const { return m_isNull; }

    // The rule object's JSON text, as a book_sources column holds it; a field
    // without a rule gives the text "null".
    QString columnText() const;

    // The Imported field encoded once more into the Stored form, and back.
    RuleField encodedOnceMore() const;
    RuleField decodedOnce() const;

    // The rule object: decodes a Stored field twice. Throws NovelError when
    // the field is not Stored (a source fresh from an import) or does not
    // decode to an object.
    Json ruleObject(const char *fieldName) const;

private:
    QString m_encoded = QStringLiteral("null");
    Form m_form = Form::Imported;
    bool m_isNull = true;
};

} // namespace yj::novels
