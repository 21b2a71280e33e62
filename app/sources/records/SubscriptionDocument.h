#pragma once

#include "sources/records/ApiSource.h"
#include "sources/records/WebSource.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace yj {

// The JSON object that a subscription's address serves, and the one that
// publishing produces: {dyname, dyzuozhe, apiyuan, zhanyuan}.
struct SubscriptionDocument {
    QString dyname;   // title
    QString dyzuozhe; // author's e-mail address
    // nullopt when the key is absent, null or not a list. Elements that are
    // not objects are left out.
    std::optional<QList<ApiSource>> apiyuan;
    std::optional<QList<WebSource>> zhanyuan;

    // nullopt when the value is not a JSON object.
    static std::optional<SubscriptionDocument> fromJson(const nlohmann::ordered_json &value);
    // nullopt when the text is not JSON or not an object.
    static std::optional<SubscriptionDocument> parse(const QString &text);
    // The four keys in order; a list that is nullopt is left out.
    nlohmann::ordered_json toJson() const;
};

} // namespace yj
