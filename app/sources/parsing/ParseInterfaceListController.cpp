/*
 * Loads the remote and the user's parse interfaces into one list model and deletes rows from the
 * store they came from, which the origin kept in each row decides. A confirmed swipe parks its
 * deletion in m_removals under the row's index until finishDelete, close or the next reload runs
 * it; otherwise the deletion is awaited at once. The model is not edited in place: a deletion ends
 * in a reload from both stores.
 */
#include "sources/parsing/ParseInterfaceListController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "sources/common/DeleteConfirmation.h"
#include "sources/MaskHost.h"
#include "sources/store/RemoteParseInterfaceStore.h"
#include "sources/store/UserParseInterfaceStore.h"

#include <QPointer>
#include <QUrl>

namespace yj {

namespace {
const bool declaredParseInterfaceListController = ControllerRegistry::declare<ParseInterfaceListController>();

ParseInterface rowAt(const QVariantMap &item)
{
    ParseInterface row;
    row.bianma = item.value("bianma").toString();
    row.zhuurl = item.value("zhuurl").toString();
    row.beiurl = item.value("beiurl").toString();
    // A null column stays null, so the delete finds it again.
    if (item.value("bianma").isNull())
        row.bianma = QString();
    if (item.value("zhuurl").isNull())
        row.zhuurl = QString();
    if (item.value("beiurl").isNull())
        row.beiurl = QString();
    return row;
}

// An invalid QVariant marks a null column in the model, so rowAt can tell it from empty text.
QVariant textOrNull(const QString &text) { return text.isNull() ? QVariant() : QVariant(text); }
} // namespace

ParseInterfaceListController::ParseInterfaceListController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> ParseInterfaceListController::start()
{
    // start returns without waiting for the rows; reloaded tells when the model is filled.
    reloadParseInterfaces(); // not awaited
    co_return;
}

QCoro::Task<void> ParseInterfaceListController::reloadParseInterfaces()
{
    QPointer<ParseInterfaceListController> self(this);
    // Of overlapping reloads only the newest fills the model: if a second one raises the number
    // from 1 to 2, the first finds 2 after its reads and gives up without emitting reloaded. The
    // number is taken before runAll because the deletions started there end in reloads of their
    // own, which must count as newer.
    const quint64 generation = ++m_generation;
    // The list is rebuilt: a card still leaving goes with it, so its
    // deletion must not wait any longer (and comes before the reads).
    m_removals.runAll();
    const auto remote = co_await RemoteParseInterfaceStore().loadRemoteParseInterfaces();
    const auto user = co_await UserParseInterfaceStore().loadUserParseInterfaces();
    if (!self || self->isClosed() || generation != self->m_generation)
        co_return;
    QList<QVariantMap> list;
    auto append = [&list](const QList<ParseInterface> &rows, const QString &origin) {
        for (const ParseInterface &r : rows)
            list.append({{"bianma", textOrNull(r.bianma)},
                         {"zhuurl", textOrNull(r.zhuurl)},
                         {"beiurl", textOrNull(r.beiurl)},
                         {"origin", origin}});
    };
    // A store that could not be read adds no rows, and the other store's rows are still shown.
    append(remote.value_or(QList<ParseInterface>{}), RemoteOrigin);
    append(user.value_or(QList<ParseInterface>{}), UserOrigin);
    m_rows.setRows(list);
    emit reloaded();
}

QCoro::Task<void> ParseInterfaceListController::deleteParseInterface(ParseInterface row, QString origin)
{
    // The deletion runs on even if the controller goes away meanwhile; only the reload needs it,
    // so the toast appears either way.
    QPointer<ParseInterfaceListController> self(this);
    // (no co_await inside a conditional: scripts/check-coawait-temporaries.py)
    bool deleted = false;
    if (origin == UserOrigin)
        deleted = co_await UserParseInterfaceStore().deleteUserParseInterface(row);
    else
        deleted = co_await RemoteParseInterfaceStore().deleteRemoteParseInterfacesByCode(row.bianma);
    if (self && !self->isClosed())
        self->reloadParseInterfaces(); // not awaited
    showTextToast(deleted ? QStringLiteral("删除成功") : QStringLiteral("删除失败，请重试"));
}

QCoro::Task<bool> ParseInterfaceListController::confirmAndDelete(int index, bool cardLeavesFirst)
{
    QPointer<ParseInterfaceListController> self(this);
    // Row and origin are copied before the question is asked, since a reload while the dialog is
    // open can put another row at this index.
    const QVariantMap item = m_rows.get(index);
    if (item.isEmpty())
        co_return false;
    const ParseInterface row = rowAt(item);
    const QString origin = item.value("origin").toString();
    const bool yes = co_await confirmDeletion(QStringLiteral("删除解析"), row.bianma);
    if (!self || self->isClosed())
        co_return false;
    // Held before deleteAnswered is emitted, so the entry already exists when a handler answers
    // with finishDelete for the same index.
    if (yes && cardLeavesFirst)
        self->m_removals.hold(QString::number(index), [self, row, origin] {
            if (self)
                self->deleteParseInterface(row, origin); // not awaited
        });
    emit self->deleteAnswered(index, yes);
    if (!yes)
        co_return false;
    if (!cardLeavesFirst)
        co_await self->deleteParseInterface(row, origin);
    co_return true;
}

QString ParseInterfaceListController::detailsText(const ParseInterface &row)
{
    return QStringLiteral("接口1: ") + maskHost(row.zhuurl) + QStringLiteral("\n\n接口2: ") + maskHost(row.beiurl);
}

void ParseInterfaceListController::showDetails(int index)
{
    const QVariantMap item = m_rows.get(index);
    if (item.isEmpty())
        return;
    DialogService::instance().ask(QStringLiteral("解析接口"), detailsText(rowAt(item)), {QStringLiteral("知道了")});
}

void ParseInterfaceListController::openAddDialog()
{
    DialogService::instance().open(QUrl(QString::fromLatin1(AddDialogPage)), {{"title", QStringLiteral("添加解析接口")}});
}

} // namespace yj
