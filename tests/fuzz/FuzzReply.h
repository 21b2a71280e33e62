// A reply body as the HTTP layer hands it over: decoded JSON when the server
// declared a JSON content type, UTF-8 text otherwise.
#pragma once

#include "frame/net/HttpTypes.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

namespace yj::fuzz {

inline ReplyData replyOf(const QByteArray &body, bool declaredJson)
{
    ReplyData data;
    data.status = 200;
    data.raw = body;
    if (declaredJson) {
        data.isJson = true;
        if (!body.trimmed().isEmpty())
            data.json = nlohmann::ordered_json::parse(body.cbegin(), body.cend(), nullptr, false);
    } else {
        data.text = QString::fromUtf8(body);
    }
    return data;
}

// A JSON object from fuzzed text, or an empty object.
inline nlohmann::ordered_json objectOf(const QByteArray &text)
{
    auto value = nlohmann::ordered_json::parse(text.cbegin(), text.cend(), nullptr, false);
    return value.is_object() ? value : nlohmann::ordered_json::object();
}

} // namespace yj::fuzz
