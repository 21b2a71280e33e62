#include "frame/demo/DemoChecks.h"

#include "frame/splash/StartupChain.h"
#include "frame/store/JsonFileStore.h"
#include "platform/navigation/Navigator.h"

#include <QtDebug>

namespace yj {

QCoro::Task<bool> checkValidStatus()
{
    const std::optional<QString> value = co_await JsonFileStore::read(QStringLiteral("validstatus"));
    qInfo().noquote() << QStringLiteral("*****") + value.value_or(QStringLiteral("null")) + QStringLiteral("*****");
    if (!value || value->isEmpty()) {
        qInfo().noquote() << QStringLiteral("*****false*****");
        co_return false;
    }
    qInfo().noquote() << QStringLiteral("*****true*****");
    auto &navigator = Navigator::instance();
    if (navigator.currentRoute() == QLatin1String("/kaiping"))
        co_return false;
    navigator.push(QStringLiteral("/kaiping"));
    // The splash of this engine run has started its chain before: run it again.
    StartupChain::instance().beginAnotherRun();
    co_return true;
}

} // namespace yj
