#pragma once

#include "frame/database/VideoSchema.h"
#include "sources/records/RecordJson.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <array>

namespace yj {

// A subscription: a row of `dingyue`.
struct Subscription {
    // `dyname` of the public subscription's row.
    static constexpr auto PublicName = PublicSubscriptionName;

    QString dyname; // title shown in the subscription list
    QString dyurl;  // address of its document; finds, deduplicates and deletes it
    QString dyzz;   // the author's contact (`dyzuozhe` of the document)

    // The columns of `dingyue`, in order.
    static constexpr record_json::TextFields<Subscription, 3> Fields = {{
        {"dyname", &Subscription::dyname},
        {"dyurl", &Subscription::dyurl},
        {"dyzz", &Subscription::dyzz},
    }};
    static constexpr auto Columns = record_json::keysOf(Fields);

    static Subscription fromJson(const nlohmann::ordered_json &object);
    nlohmann::ordered_json toJson() const; // the three columns in order

    bool operator==(const Subscription &) const = default;
};

} // namespace yj
