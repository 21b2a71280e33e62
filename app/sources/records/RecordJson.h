#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace yj::record_json {

// Reading and writing the text keys of the source records. A record keeps a
// missing or null key as a null QString and writes it back as null.

// The key's text: strings as they are, other scalars as their JSON text,
// null or absent as a null QString, arrays and objects as their JSON text.
QString text(const nlohmann::ordered_json &object, const char *key);

// Writes the text, or null for a null QString.
void putText(nlohmann::ordered_json &object, const char *key, const QString &value);

// An integer `paixu`, or nullopt when it is absent or not an integer.
std::optional<qint64> integer(const nlohmann::ordered_json &object, const char *key);

// One text key of a record and the member that holds it.
template <typename Record>
struct TextField {
    const char *key;
    QString Record::*member;
};

// A record's text keys, in the order in which they are written.
template <typename Record, std::size_t N>
using TextFields = std::array<TextField<Record>, N>;

// The keys of a field table, in order (a table's column names).
template <typename Record, std::size_t N>
constexpr std::array<const char *, N> keysOf(const TextFields<Record, N> &fields)
{
    std::array<const char *, N> keys{};
    for (std::size_t i = 0; i < N; ++i)
        keys[i] = fields[i].key;
    return keys;
}

template <typename Record, std::size_t N>
void readTexts(Record &record, const nlohmann::ordered_json &object, const TextFields<Record, N> &fields)
{
    for (const auto &field : fields)
        record.*field.member = text(object, field.key);
}

// A new object holding the fields in table order.
template <typename Record, std::size_t N>
nlohmann::ordered_json writeTexts(const Record &record, const TextFields<Record, N> &fields)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto &field : fields)
        putText(object, field.key, record.*field.member);
    return object;
}

// The document-only keys of a source element (ApiSource, WebSource): an
// integer `paixu`, and every key that is not a field, in its order. A `paixu`
// that is not an integer travels along as the last of those other keys.
template <typename Record, std::size_t N>
void readDocumentKeys(Record &record, const nlohmann::ordered_json &object, const TextFields<Record, N> &fields)
{
    record.paixu = integer(object, "paixu");
    record.extra = nlohmann::ordered_json::object();
    if (!object.is_object())
        return;
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isKnown = it.key() == "paixu";
        for (std::size_t i = 0; !isKnown && i < N; ++i)
            isKnown = it.key() == fields[i].key;
        if (!isKnown)
            record.extra[it.key()] = it.value();
    }
    if (!record.paixu && object.contains("paixu"))
        record.extra["paixu"] = object.at("paixu");
}

// Appends `paixu` when set, then the other keys, to a source element's row.
template <typename Record>
nlohmann::ordered_json withDocumentKeys(nlohmann::ordered_json row, const Record &record)
{
    if (record.paixu)
        row["paixu"] = *record.paixu;
    for (auto it = record.extra.begin(); it != record.extra.end(); ++it)
        row[it.key()] = it.value();
    return row;
}

} // namespace yj::record_json
