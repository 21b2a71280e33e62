/*
 * Reads the three source lists and, when nothing is left in them, takes the app back to its start
 * route.
 */
#include "sources/common/SourcesLeft.h"

#include "frame/database/SourcesFlag.h"
#include "sources/store/ApiSourceStore.h"
#include "sources/store/SubscriptionStore.h"
#include "sources/store/WebSourceStore.h"
#include "platform/navigation/Navigator.h"

namespace yj {

QCoro::Task<bool> leaveWhenNoSourcesLeft()
{
    const auto subscriptions = co_await SubscriptionStore().loadSubscriptions();
    const auto apiSources = co_await ApiSourceStore().loadApiSources();
    const auto webSources = co_await WebSourceStore().loadWebSources();
    // A failed read is nullopt, not an empty list. Counting it as empty could send a user who
    // still has sources to the welcome page.
    if (!subscriptions || !apiSources || !webSources)
        co_return false;
    if (!subscriptions->isEmpty() || !apiSources->isEmpty() || !webSources->isEmpty())
        co_return false;
    // The flag is cleared before the navigation because the guard on "/" goes by it.
    SourcesFlag::instance().set(false);
    Navigator::instance().replaceAll(QStringLiteral("/"));
    co_return true;
}

} // namespace yj
