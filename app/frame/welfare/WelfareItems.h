#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace yj {

// One promoted page of the welfare tab.
struct WelfareItem {
    QString name;
    QString image;
    QString url;
    QDateTime time; // end of display
};

// Reads the list reply: a JSON list of objects. A member that is present,
// not null and not text fails the whole list (the error in *error); a
// missing or unparsable `time` drops the entry, as does one not after `now`.
std::optional<std::vector<WelfareItem>> readWelfareItems(const nlohmann::ordered_json &list, const QDateTime &now,
                                                         QString *error);

} // namespace yj
