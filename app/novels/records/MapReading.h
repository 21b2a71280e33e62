#pragma once

#include "novels/core/NovelError.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj::novels {

// Typed reads of one map (a row or an imported object) for the record
// readers: a required key that is missing, or any key of the wrong type,
// throws the record's type error.
class MapReader {
public:
    using Json = nlohmann::ordered_json;

    MapReader(const Json &map, const char *record) : m_map(map), m_record(record) {}

    const Json *find(const char *key) const
    {
        auto it = m_map.find(key);
        return it == m_map.end() || it->is_null() ? nullptr : &*it;
    }

    QString text(const char *key) const
    {
        const Json *v = find(key);
        if (!v || !v->is_string())
            throw typeError(m_record, key);
        return QString::fromStdString(v->get<std::string>());
    }

    std::optional<QString> optText(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_string())
            throw typeError(m_record, key);
        return QString::fromStdString(v->get<std::string>());
    }

    qint64 integer(const char *key) const
    {
        const Json *v = find(key);
        if (!v || !v->is_number_integer())
            throw typeError(m_record, key);
        return v->get<qint64>();
    }

    std::optional<qint64> optInt(const char *key) const
    {
        const Json *v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->is_number_integer())
            throw typeError(m_record, key);
        return v->get<qint64>();
    }

    double real(const char *key) const
    {
        const Json *v = find(key);
        if (!v || !v->is_number())
            throw typeError(m_record, key);
        return v->get<double>();
    }

private:
    const Json &m_map;
    const char *m_record;
};

} // namespace yj::novels
