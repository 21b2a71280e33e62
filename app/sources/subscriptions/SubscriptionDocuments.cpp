/*
 * Fetches subscription documents in sequence and reduces each reply to one JSON value, falling
 * back to a JSON string when the text does not parse.
 */
#include "sources/subscriptions/SubscriptionDocuments.h"

#include "frame/net/HttpHelpers.h"
#include "sources/UserAgents.h"

namespace yj {

using Json = nlohmann::ordered_json;

Json readSubscriptionDocument(const ReplyData &reply)
{
    if (reply.isJson)
        return reply.json;
    Json decoded = Json::parse(reply.text.toStdString(), nullptr, false);
    if (!decoded.is_discarded())
        return decoded;
    return Json(reply.text.toStdString());
}

QCoro::Task<std::optional<std::vector<Json>>> fetchSubscriptionDocuments(QStringList urls, int seconds,
                                                                         std::function<bool()> stillWanted)
{
    std::vector<Json> documents;
    // Failed fetches leave no gap, so positions in the result need not match positions in urls.
    for (const QString &url : urls) {
        const auto reply = co_await getWithHeaders(url, QString::fromUtf8(androidWebViewUserAgent), seconds);
        // Asked after failed replies too, before anything from the reply is kept.
        if (!stillWanted())
            co_return std::nullopt;
        if (reply)
            documents.push_back(readSubscriptionDocument(*reply));
    }
    co_return documents;
}

} // namespace yj
