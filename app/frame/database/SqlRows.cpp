/*
 * Moves values between SQLite rows and JSON in both directions, and builds id lists for SQL text.
 * The two conversions are not exact inverses: booleans come back as 1 or 0, arrays and objects as
 * strings holding their JSON text.
 */
#include "frame/database/SqlRows.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QStringList>

namespace yj {

nlohmann::ordered_json sqlRecordToJson(const QSqlRecord &record)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int i = 0; i < record.count(); ++i) {
        // Where two columns of a join share a name, the later one's value replaces the earlier.
        const std::string key = record.fieldName(i).toStdString();
        const QVariant v = record.value(i);
        // Tested before the type, since a null QVariant can still carry one: a NULL integer would
        // otherwise come out as 0.
        if (v.isNull()) {
            row[key] = nullptr;
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            row[key] = v.toLongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            row[key] = v.toDouble();
            break;
        case QMetaType::Bool:
            row[key] = v.toBool() ? 1 : 0;
            break;
        case QMetaType::QByteArray:
            row[key] = QString::fromUtf8(v.toByteArray()).toStdString();
            break;
        default:
            row[key] = v.toString().toStdString();
            break;
        }
    }
    return row;
}

QVariant jsonToSqlValue(const nlohmann::ordered_json &value)
{
    using json = nlohmann::ordered_json;
    switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return QVariant(QMetaType::fromType<QString>());
    case json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
        return static_cast<qlonglong>(value.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return static_cast<qulonglong>(value.get<std::uint64_t>());
    case json::value_t::number_float:
        return value.get<double>();
    default:
        // The array [1,2] becomes the text "[1,2]"; dump() throws when a string inside is not
        // valid UTF-8.
        return QString::fromStdString(value.dump());
    }
}

// Ids 3 and 7 give "3,7"; an empty list gives an empty string, and SQLite takes IN () as matching
// nothing.
QString numericIdList(const QList<qint64> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace yj
