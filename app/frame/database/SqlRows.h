#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>

class QSqlRecord;

namespace yj {

// Conversions between SQLite rows and the JSON objects the stores hand out.

// One row as an object keyed by column name, in the row's column order.
// NULL -> null, integers -> integers, reals -> numbers, text -> strings;
// a blob is decoded as UTF-8 text.
nlohmann::ordered_json sqlRecordToJson(const QSqlRecord &record);

// A JSON value as a value to bind: strings as text, numbers as numbers,
// booleans as 0/1, null as NULL, arrays and objects as their JSON text.
QVariant jsonToSqlValue(const nlohmann::ordered_json &value);

// "1,2,3" for an IN (...) list. Only numbers go into it, never outside text.
QString numericIdList(const QList<qint64> &ids);

} // namespace yj
