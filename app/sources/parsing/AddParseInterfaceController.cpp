/*
 * Checks the dialog's three fields, refuses a row whose main or backup address is already stored
 * for the same code, and inserts anything else into the user's store. validateParseInterfaceInput
 * tests the fields and starts saveParseInterface, which reads, compares and inserts, then reloads
 * the list controller and closes its own route. A failed field check gives only a toast, while a
 * save reports its outcome through saveFinished as long as the controller is still open.
 */
#include "sources/parsing/AddParseInterfaceController.h"

#include "platform/PropertyUpdate.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/ToastService.h"
#include "sources/parsing/ParseInterfaceListController.h"
#include "sources/store/UserParseInterfaceStore.h"

#include <QPointer>

namespace yj {

namespace {
const bool declaredAddParseInterfaceController = ControllerRegistry::declare<AddParseInterfaceController>();

AddParseInterfaceController::RowReader &rowReader()
{
    static AddParseInterfaceController::RowReader reader;
    return reader;
}

QCoro::Task<AddParseInterfaceController::Rows> readUserRows(QString code)
{
    // An empty std::function tests false, so the store is read unless a reader was set.
    if (rowReader())
        co_return co_await rowReader()(code);
    co_return co_await UserParseInterfaceStore().findUserParseInterfaces(code);
}

bool isWebAddress(const QString &address)
{
    return address.contains(QLatin1String("http://")) || address.contains(QLatin1String("https://"));
}
} // namespace

AddParseInterfaceController::AddParseInterfaceController(QObject *parent) : RouteBoundController(parent) {}

void AddParseInterfaceController::setRowReaderForTesting(RowReader reader) { rowReader() = std::move(reader); }

void AddParseInterfaceController::setCode(const QString &v)
{
    updateProperty(this, m_code, v, &AddParseInterfaceController::codeChanged);
}
void AddParseInterfaceController::setMainUrl(const QString &v)
{
    updateProperty(this, m_mainUrl, v, &AddParseInterfaceController::mainUrlChanged);
}
void AddParseInterfaceController::setBackupUrl(const QString &v)
{
    updateProperty(this, m_backupUrl, v, &AddParseInterfaceController::backupUrlChanged);
}

void AddParseInterfaceController::validateParseInterfaceInput()
{
    if (m_code.isEmpty() || m_mainUrl.isEmpty() || m_backupUrl.isEmpty()) {
        showTextToast(QStringLiteral("所有选项不可为空"));
        return;
    }
    if (!isWebAddress(m_mainUrl) || !isWebAddress(m_backupUrl)) {
        showTextToast(QStringLiteral("检查接口地址是否正确"));
        return;
    }
    saveParseInterface(); // not awaited
}

QCoro::Task<void> AddParseInterfaceController::saveParseInterface()
{
    // The controller can be destroyed while a store call is pending, so self is tested after each
    // co_await before a member is used.
    QPointer<AddParseInterfaceController> self(this);
    // Copied before the first suspension, so edits to the fields during the read do not change
    // what is compared and stored.
    ParseInterface row;
    row.bianma = m_code;
    row.zhuurl = m_mainUrl;
    row.beiurl = m_backupUrl;
    const Rows existing = co_await readUserRows(row.bianma);
    if (!self || self->isClosed())
        co_return;
    // When the rows cannot be read, the row goes in without the test.
    for (const ParseInterface &r : existing.value_or(QList<ParseInterface>{})) {
        // Main is compared with main and backup with backup: with (m1, b1) stored, (m1, b2) stops
        // here and (m2, b1) at the next test, but (b1, m1) goes in.
        if (r.zhuurl == row.zhuurl) {
            showTextToast(QStringLiteral("主解析已存在请更换"));
            emit saveFinished(false);
            co_return;
        }
        if (r.beiurl == row.beiurl) {
            showTextToast(QStringLiteral("备用解析已存在请更换"));
            emit saveFinished(false);
            co_return;
        }
    }
    const auto id = co_await UserParseInterfaceStore().insertUserParseInterface(row);
    if (!self || self->isClosed())
        co_return;
    if (!id) {
        showTextToast(QStringLiteral("添加失败，请重试"));
        emit saveFinished(false);
        co_return;
    }
    if (auto *list = ControllerRegistry::instance().find<ParseInterfaceListController>(); list && !list->isClosed())
        list->reloadParseInterfaces(); // not awaited
    // Closing the route comes last, as nothing after it touches the controller.
    emit saveFinished(true);
    closeOwnRoute();
}

} // namespace yj
