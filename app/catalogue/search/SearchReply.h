#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace yj {

// The body of one successful search request as the engine reads it: either
// text, or a JSON value that the HTTP layer already decoded because the
// server declared a JSON content type. The API kinds and the web searches
// each accept only one of the two forms.
struct SearchReply {
    bool declaredJson = false;
    QString text;                // when !declaredJson
    nlohmann::ordered_json json; // when declaredJson

    static SearchReply fromText(const QString &body) { return {false, body, {}}; }
    static SearchReply fromJson(nlohmann::ordered_json value) { return {true, {}, std::move(value)}; }
};

} // namespace yj
