#pragma once

#include "frame/net/HttpTypes.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace yj {

// The subscription documents behind the search's and the home's source
// lists, fetched one after another with the Android web view's user agent
// and `seconds` as the time-out. Each reply becomes one value: a reply the
// server declared JSON as it was decoded, text that reads as JSON as that
// value, any other text as a JSON string. A document that fails to come is
// left out. `stillWanted` is asked after every reply: once it says no, the
// loop ends and gives nullopt (the caller has gone or started again).
QCoro::Task<std::optional<std::vector<nlohmann::ordered_json>>>
fetchSubscriptionDocuments(QStringList urls, int seconds, std::function<bool()> stillWanted);

// One reply body as the loop above reads it.
nlohmann::ordered_json readSubscriptionDocument(const ReplyData &reply);

} // namespace yj
