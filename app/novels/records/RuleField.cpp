/*
 * Holds a book source's rule at one of two encoding depths and moves it between them. fromMapValue
 * fixes the form by the type of the map value, and columnText takes one layer off for storage.
 * ruleObject takes two off and accepts a Stored field alone.
 */
#include "novels/records/RuleField.h"

#include "novels/core/NovelError.h"

namespace yj::novels {

RuleField RuleField::fromMapValue(const Json *value)
{
    RuleField f;
    if (!value || value->is_null()) {
        f.m_encoded = QStringLiteral("null");
        f.m_isNull = true;
        f.m_form = Form::Imported;
        return f;
    }
    // Dumping a string adds a layer, dumping an object does not: the object {"a":1} stays {"a":1},
    // while its text becomes "{\"a\":1}".
    f.m_encoded = QString::fromStdString(value->dump());
    f.m_form = value->is_string() ? Form::Stored : Form::Imported;
    // A stored absent rule is the column text "null": still no rule.
    f.m_isNull = f.m_form == Form::Stored && value->get_ref<const std::string &>() == "null";
    return f;
}

QString RuleField::columnText() const
{
    if (m_isNull)
        return QStringLiteral("null");
    if (m_form == Form::Imported)
        return m_encoded;
    const Json inner = Json::parse(m_encoded.toStdString(), nullptr, false);
    if (inner.is_string())
        return QString::fromStdString(inner.get<std::string>());
    return m_encoded;
}

RuleField RuleField::encodedOnceMore() const
{
    // A rule absent from the map keeps the form Imported here, so ruleObject still throws on it.
    if (m_isNull || m_form == Form::Stored)
        return *this;
    RuleField f;
    f.m_isNull = false;
    f.m_form = Form::Stored;
    f.m_encoded = QString::fromStdString(Json(m_encoded.toStdString()).dump());
    return f;
}

RuleField RuleField::decodedOnce() const
{
    if (m_form == Form::Imported)
        return *this;
    RuleField f;
    f.m_isNull = m_isNull;
    f.m_form = Form::Imported;
    f.m_encoded = columnText();
    return f;
}

Json RuleField::ruleObject(const char *fieldName) const
{
    const QString name = QLatin1String(fieldName);
    if (m_form != Form::Stored)
        throw NovelError(QStringLiteral("规则读取失败:") + name + QStringLiteral(" 不是已保存的规则"));
    const Json text = Json::parse(m_encoded.toStdString(), nullptr, false);
    if (!text.is_string())
        throw NovelError(QStringLiteral("规则读取失败:") + name);
    // A stored "null" passes the string test above but parses to null, so it ends in the throw
    // below.
    const Json object = Json::parse(text.get<std::string>(), nullptr, false);
    if (!object.is_object())
        throw NovelError(QStringLiteral("规则读取失败:") + name + QStringLiteral(" 不是对象"));
    return object;
}

} // namespace yj::novels
