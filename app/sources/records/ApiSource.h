#pragma once

#include "sources/records/RecordJson.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace yj {

// An API source: a row of `apiyuan`, or an element of a subscription
// document's `apiyuan` list. Null QStrings are null or absent values.
struct ApiSource {
    QString name;      // display name; identifies a local API source
    QString searchurl; // search address prefix; the keyword is appended
    QString searchua;  // User-Agent of search requests
    QString detailurl; // detail address prefix; the video id is appended
    QString detailua;  // User-Agent of detail requests
    // Documents only: where this source's hits go in the results; nullopt
    // (absent or not an integer) means appended.
    std::optional<qint64> paixu;
    // Other keys of a document element, kept in their order.
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();

    // The columns of `apiyuan`, in order.
    static constexpr record_json::TextFields<ApiSource, 5> Fields = {{
        {"name", &ApiSource::name},
        {"searchurl", &ApiSource::searchurl},
        {"searchua", &ApiSource::searchua},
        {"detailurl", &ApiSource::detailurl},
        {"detailua", &ApiSource::detailua},
    }};
    static constexpr auto Columns = record_json::keysOf(Fields);

    static ApiSource fromJson(const nlohmann::ordered_json &object);
    // The five columns in order, `paixu` when set, then the other keys.
    nlohmann::ordered_json toJson() const;
    // The five columns only: the form that goes into `apiyuan`.
    nlohmann::ordered_json toRow() const;

    bool operator==(const ApiSource &) const = default;
};

} // namespace yj
