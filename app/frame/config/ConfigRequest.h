#pragma once

#include "frame/net/HttpTypes.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace yj {

// A GET of a configuration address (line file, "api.php?id=..."): the reply
// data, or nullopt after a failure (reported to the error endpoint).
QCoro::Task<std::optional<ReplyData>> fetchConfigReply(const QString &url, int seconds);

// The reply as text, as the configuration loaders require: nullopt when the
// request failed or the reply declared JSON (which they count as malformed).
// `jsonTyped` tells which of the two it was.
std::optional<QString> replyText(const std::optional<ReplyData> &reply, bool *jsonTyped = nullptr);

} // namespace yj
