/*
 * Fetches a configuration reply through the HTTP helper and narrows it to text; the flag separates
 * a reply declared as JSON from a failed request.
 */
#include "frame/config/ConfigRequest.h"

#include "frame/net/HttpHelpers.h"

namespace yj {

QCoro::Task<std::optional<ReplyData>> fetchConfigReply(const QString &url, int seconds)
{
    co_return co_await httpGetText(url, seconds);
}

std::optional<QString> replyText(const std::optional<ReplyData> &reply, bool *jsonTyped)
{
    if (jsonTyped)
        *jsonTyped = reply && reply->isJson;
    if (!reply || reply->isJson)
        return std::nullopt;
    return reply->text;
}

} // namespace yj
