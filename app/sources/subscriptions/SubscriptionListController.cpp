/*
 * Shows the stored subscriptions and deletes them after confirmation. A deletion either runs at
 * once or is held in m_removals until the card has left the list; reloading and closing also
 * release held deletions. Each deletion ends in a reload, and m_generation lets only the newest
 * reload fill the rows.
 */
#include "sources/subscriptions/SubscriptionListController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "sources/common/DeleteConfirmation.h"
#include "sources/common/ClipboardText.h"
#include "sources/common/SourcesLeft.h"
#include "sources/store/SubscriptionStore.h"

#include <QPointer>
#include <QUrl>

namespace yj {

namespace {
const bool declaredSubscriptionListController = ControllerRegistry::declare<SubscriptionListController>();
}

SubscriptionListController::SubscriptionListController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> SubscriptionListController::start()
{
    reloadSubscriptions(); // not awaited
    co_return;
}

QCoro::Task<void> SubscriptionListController::reloadSubscriptions()
{
    QPointer<SubscriptionListController> self(this);
    // Taken before the held deletions run: a reload they start gets a higher number, so this one
    // gives way to it.
    const quint64 generation = ++m_generation;
    // The list is rebuilt: a card still leaving goes with it, so its
    // deletion must not wait any longer (and comes before the read).
    m_removals.runAll();
    const auto rows = co_await SubscriptionStore().loadSubscriptions();
    // If reloads 1 and 2 overlap, the first resumes with 1 against 2 and stops without emitting
    // reloaded.
    if (!self || self->isClosed() || generation != self->m_generation)
        co_return;
    QList<QVariantMap> list;
    for (const Subscription &s : rows.value_or(QList<Subscription>{}))
        list.append({{"dyname", s.dyname}, {"dyurl", s.dyurl}, {"dyzz", s.dyzz}});
    m_rows.setRows(list);
    emit reloaded();
}

// The address is taken by value, so it lives in the coroutine across both waits even when the
// caller's string is gone.
QCoro::Task<void> SubscriptionListController::deleteSubscription(QString dyurl)
{
    QPointer<SubscriptionListController> self(this);
    co_await SubscriptionStore().deleteSubscriptionByUrl(dyurl);
    co_await leaveWhenNoSourcesLeft();
    // Leaving for "/" may have closed this controller, so it is checked before the reload.
    if (self && !self->isClosed())
        self->reloadSubscriptions(); // not awaited
    showTextToast(QStringLiteral("删除成功"));
}

QCoro::Task<bool> SubscriptionListController::confirmAndDelete(QString dyname, QString dyurl, bool cardLeavesFirst)
{
    QPointer<SubscriptionListController> self(this);
    const bool yes = co_await confirmDeletion(QStringLiteral("删除订阅"), dyname);
    if (!self || self->isClosed())
        co_return false;
    // Must precede deleteAnswered: a handler may call finishDelete straight away, and the deletion
    // has to be held by then.
    if (yes && cardLeavesFirst)
        self->m_removals.hold(dyurl, [self, dyurl] {
            if (self)
                self->deleteSubscription(dyurl); // not awaited
        });
    emit self->deleteAnswered(dyurl, yes);
    if (!yes)
        co_return false;
    // Without a leaving card the caller's task completes only after the deletion has.
    if (!cardLeavesFirst)
        co_await self->deleteSubscription(dyurl);
    co_return true;
}

void SubscriptionListController::copyAddress(int row)
{
    const QVariantMap item = m_rows.get(row);
    if (item.isEmpty())
        return;
    // The address is a parameter, not a capture: the lambda object dies at the end of this
    // statement, while parameters are kept in the coroutine until the clipboard write is done.
    [](QString url) -> QCoro::Task<void> {
        co_await writeClipboardText(url);
        showTextToast(QStringLiteral("已复制到剪切板"));
    }(item.value("dyurl").toString());
}

void SubscriptionListController::requestDelete(int row)
{
    const QVariantMap item = m_rows.get(row);
    // Passing true holds the deletion until finishDelete names this address.
    if (!item.isEmpty())
        confirmAndDelete(item.value("dyname").toString(), item.value("dyurl").toString(), true);
}

void SubscriptionListController::openAddDialog(bool firstRun)
{
    DialogService::instance().open(QUrl(QString::fromLatin1(AddDialogPage)), {{"firstRun", firstRun}});
}

} // namespace yj
