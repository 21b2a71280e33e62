#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <array>

namespace yj {

// A subscription: a row of `dingyue`.
struct Subscription {
    static constexpr std::array<const char *, 3> Columns = {"dyname", "dyurl", "dyzz"};
    // `dyname` of the public subscription's row.
    static constexpr auto PublicName = "公共订阅";

    QString dyname; // title shown in the subscription list
    QString dyurl;  // address of its document; finds, deduplicates and deletes it
    QString dyzz;   // the author's contact (`dyzuozhe` of the document)

    static Subscription fromJson(const nlohmann::ordered_json &object);
    nlohmann::ordered_json toJson() const; // the three columns in order

    bool operator==(const Subscription &) const = default;
};

} // namespace yj
