#pragma once

#include "catalogue/search/SearchReply.h"

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace yj {

// The requests of a search run, over the shared HTTP helpers. Only http and
// https addresses are requested: any other scheme gives no reply and one
// error report. Nullopt on any failure (reported by the HTTP layer).
QCoro::Task<std::optional<SearchReply>> searchGet(QString url, QString userAgent, int seconds);
QCoro::Task<std::optional<SearchReply>> searchPostJson(QString url, nlohmann::ordered_json body, int seconds);

// Whether an address may be requested (http or https with a host).
bool isSearchableAddress(const QString &url);

} // namespace yj
