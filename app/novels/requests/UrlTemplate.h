#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <variant>

namespace yj::novels {

// A value of the template language: null, a flag, an integer, a real or a text.
using TemplateValue = std::variant<std::monostate, bool, qint64, double, QString>;

// The variables a template is filled with ({page, key} for searches,
// {baseUrl} for table-of-contents addresses).
struct UrlTemplateFiller {
    QHash<QString, TemplateValue> variables;
};

// Fills every "{{expression}}" or "{expression}" piece of the template (the
// pattern [\{]?\{([^:]*?)\}[\}]?) with the expression's value as text. None
// gives ""; an empty or all-blank template comes back unchanged. Throws
// NovelError when an expression does not parse or evaluate.
//
// The expressions: integer, real, single-quoted text, true, false and null
// literals, variable names (unknown ones are null), parentheses, unary ! - ~,
// binary + - * / ~/ % == != < <= > >= && || ?? & | ^ << >>. "+" joins texts
// when either side is a text. Integers print without a point; "/" always
// gives a real, printed in its shortest form with ".0" when whole. No member
// access, indexing or calls. Expressions longer than 1,000 characters or
// nested deeper than 64 levels are refused.
QString fillUrlTemplate(const UrlTemplateFiller &filler, const std::optional<QString> &tmpl);

// Evaluates one expression (the group of a template piece) to its text.
QString evaluateTemplateExpression(const QString &expression, const UrlTemplateFiller &filler);

// The text form of a value ("null" for null).
QString templateValueText(const TemplateValue &value);

} // namespace yj::novels
