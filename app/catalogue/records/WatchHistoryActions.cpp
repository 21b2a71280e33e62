// The actions of the history and favourites pages: export and import
// through the clipboard, clearing, and the confirmed swipe delete.

#include "catalogue/home/HomeBannerController.h"
#include "catalogue/records/WatchHistoryTransfer.h"
#include "catalogue/records/WatchRecordLists.h"
#include "frame/database/VideoDatabaseThread.h"
#include "platform/channels/MessageChannelRegistry.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "platform/threads/WorkerPriority.h"

#include <QCoroFuture>
#include <QPointer>
#include <QScopeGuard>
#include <QtDebug>

#include <memory>

namespace yj {

using Json = nlohmann::ordered_json;

namespace {

const QString Clipboard = QStringLiteral("clipboard");

std::function<void()> &importFreeHold()
{
    static std::function<void()> hold;
    return hold;
}

// Lets go of a read import on a worker: thousands of parsed records take
// longer than a frame to free.
void freeImportOffThread(std::shared_ptr<WatchImport> box)
{
    const QFuture<void> freed = runOnWorker(backgroundPool(), [box = std::move(box), hold = importFreeHold()]() mutable {
        if (hold)
            hold();
        box.reset();
    });
    Q_UNUSED(freed)
}

void reloadHomeRecent()
{
    if (auto *home = ControllerRegistry::instance().findOrCreate<HomeBannerController>())
        home->reloadRecentHistory();
}

// A swipe's "删除" on a history or favourites row: asks first and tells the
// view what was decided (so the row springs back or leaves). On "删除" the
// deletion waits until the row has left the list (finishDelete), then runs
// `remove` on the controller, if it still lives, and toasts.
template <typename ListController, typename Remove>
void confirmDeleteByName(ListController *controller, const QString &title, const QString &name, Remove remove)
{
    [](QPointer<ListController> self, QString title, QString name, Remove remove) -> QCoro::Task<void> {
        const QString message = QString::fromUtf8("确定要删除「") + name + QString::fromUtf8("」吗？");
        const QStringList buttons{QString::fromUtf8("取消"), QString::fromUtf8("删除")};
        const QStringList styles{DialogService::PlainButton, DialogService::DangerButton};
        const QString choice = co_await DialogService::instance().ask(title, message, buttons, true, styles);
        if (!self || self->isClosed())
            co_return;
        const bool removed = choice == QString::fromUtf8("删除");
        if (removed)
            self->holdRemoval(name, [self, name, remove] {
                if (!self)
                    return;
                remove(self.data(), name);
                showTextToast(QString::fromUtf8("删除成功"));
            });
        emit self->deleteDecided(name, removed);
    }(QPointer<ListController>(controller), title, name, std::move(remove));
}

} // namespace

void WatchHistoryController::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    emit menuOpenChanged();
}

void WatchHistoryController::setImportFreeHoldForTests(std::function<void()> hold)
{
    importFreeHold() = std::move(hold);
}

void WatchHistoryController::exportWatchRecords() { runExport(); }
void WatchHistoryController::importWatchRecords() { runImport(); }

QCoro::Task<void> WatchHistoryController::runExport()
{
    if (records().isEmpty()) {
        showTextToast(QStringLiteral("暂无记录可导出"));
        co_return;
    }
    QPointer<WatchHistoryController> self(this);
    const int count = int(storedRows().size());
    const QString text = exportWatchRecordsText(storedRows());
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("text"), text);
    const QString method = QString::fromLatin1("setText");
    const ChannelReply reply = co_await MessageChannelRegistry::instance().invoke(Clipboard, method, arguments);
    if (!reply.ok) {
        showTextToast(QStringLiteral("导出失败: ") + (reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorMessage));
        co_return;
    }
    showTextToast(QStringLiteral("已复制 %1 条记录到剪切板").arg(count));
    if (self)
        self->setMenuOpen(false);
}

QCoro::Task<void> WatchHistoryController::runImport()
{
    QPointer<WatchHistoryController> self(this);
    const QString method = QString::fromLatin1("getText");
    const ChannelReply reply = co_await MessageChannelRegistry::instance().invoke(Clipboard, method);
    std::optional<QString> text = reply.ok ? std::optional<QString>(reply.value.toString()) : std::nullopt;
    // A pasted history of thousands of records is read on a worker; its
    // elements come back in a shared box and are moved on from there.
    QFuture<std::shared_ptr<WatchImport>> reading = runOnWorker(
        backgroundPool(), [text = std::move(text)] { return std::make_shared<WatchImport>(readWatchImport(text)); });
    std::shared_ptr<WatchImport> box = co_await reading;
    // On every way out: a list that no write took (a cancel, the page
    // closed) is not freed on this thread.
    const auto letGo = qScopeGuard([&box] {
        if (box && !box->list.is_null())
            freeImportOffThread(std::move(box));
    });
    WatchImport &read = *box;
    if (read.kind != WatchImport::Ok) {
        showTextToast(read.message());
        co_return;
    }
    if (!self)
        co_return;
    self->setMenuOpen(false);
    const QString title = QString::fromUtf8("导入选项");
    const QString message = QString::fromUtf8("检测到 %1 条记录\n\n请选择导入方式：").arg(read.list.size());
    const QStringList buttons{QString::fromUtf8("合并导入"), QString::fromUtf8("替换当前"), QString::fromUtf8("取消")};
    const QStringList styles{DialogService::StrongButton, DialogService::DangerButton, DialogService::PlainButton};
    const QString choice = co_await DialogService::instance().ask(title, message, buttons, true, styles);
    if (!self)
        co_return;
    if (choice == QString::fromUtf8("合并导入"))
        co_await self->mergeWatchRecords(std::move(read.list));
    else if (choice == QString::fromUtf8("替换当前"))
        co_await self->replaceWatchRecords(std::move(read.list));
}

QCoro::Task<void> WatchHistoryController::replaceWatchRecords(Json imported)
{
    const std::size_t count = imported.size();
    // Checked and written on the database thread: thousands of rows take far
    // longer than a frame. (Named values: GCC 12 destroys a temporary made in
    // the co_await expression twice.)
    auto replace = [imported = std::move(imported)]() -> std::optional<QString> {
        if (auto error = validateWatchImport(imported, false))
            return error;
        std::vector<Json> rows;
        rows.reserve(imported.size());
        for (const Json &element : imported)
            rows.push_back(importedRow(element));
        return writeWatchRecordRows(rows);
    };
    QCoro::Task<std::optional<QString>> writing = watchRecordsOffThread(std::move(replace));
    const std::optional<QString> error = co_await std::move(writing);
    if (error) {
        qInfo().noquote() << QStringLiteral("导入失败: ") + *error;
        showTextToast(QStringLiteral("保存数据失败: ") + *error);
        co_return;
    }
    refreshWatchHistoryLists();
    showTextToast(QStringLiteral("成功导入 %1 条记录").arg(count));
}

QCoro::Task<void> WatchHistoryController::mergeWatchRecords(Json imported)
{
    struct Merged {
        std::optional<QString> invalid, writeError;
        std::size_t count = 0;
    };
    const std::size_t importedCount = imported.size();
    // The merge with the rows on show and the write run on the database
    // thread; the rows on show are shared with it, not copied here.
    auto merge = [imported = std::move(imported), shown = sharedStoredRows()]() -> Merged {
        Merged out;
        out.invalid = validateWatchImport(imported, true);
        if (out.invalid)
            return out;
        const std::vector<Json> merged = mergeWatchRows(*shown, imported);
        out.count = merged.size();
        out.writeError = writeWatchRecordRows(merged);
        return out;
    };
    QCoro::Task<Merged> writing = watchRecordsOffThread(std::move(merge));
    const Merged result = co_await std::move(writing);
    if (result.invalid) {
        showTextToast(QStringLiteral("合并数据失败: ") + *result.invalid);
        co_return;
    }
    if (result.writeError) {
        qInfo().noquote() << QStringLiteral("合并导入失败: ") + *result.writeError;
        showTextToast(QStringLiteral("合并数据失败: ") + *result.writeError);
        co_return;
    }
    refreshWatchHistoryLists();
    showTextToast(QStringLiteral("成功合并 %1 条记录").arg(result.count));
    showTextToast(QStringLiteral("成功合并 %1 条记录，共 %2 条").arg(importedCount).arg(result.count));
}

void WatchHistoryController::clearWatchRecords()
{
    setMenuOpen(false);
    QPointer<WatchHistoryController> self(this);
    [](QPointer<WatchHistoryController> self) -> QCoro::Task<void> {
        const QString title = QString::fromUtf8("警告!!");
        const QString message = QString::fromUtf8("确认清空所有记录吗?无法找回!");
        const QStringList buttons{QString::fromUtf8("取消"), QString::fromUtf8("确认")};
        const QStringList styles{DialogService::PlainButton, DialogService::DangerButton};
        const QString choice = co_await DialogService::instance().ask(title, message, buttons, true, styles);
        if (choice != QString::fromUtf8("确认") || !self)
            co_return;
        // The database runs requests in issue order: the reloads see the clear.
        WatchHistoryStore().deleteAllWatchRecords();
        self->reloadWatchHistory();
        reloadHomeRecent();
        showTextToast(QString::fromUtf8("已清空所有记录"));
    }(self);
}

void WatchHistoryController::requestDelete(const QString &name)
{
    confirmDeleteByName(this, QString::fromUtf8("删除记录"), name, [](WatchHistoryController *self, const QString &name) {
        WatchHistoryStore().deleteWatchRecordsByName(name);
        if (self->isClosed()) {
            // The page went while the row was leaving: only the home tab's
            // recent list, if it is there, still shows the record.
            if (auto *home = ControllerRegistry::instance().find<HomeBannerController>())
                home->reloadRecentHistory();
            return;
        }
        self->reloadWatchHistory();
        reloadHomeRecent();
    });
}

void FavouritesController::clearFavourites()
{
    QPointer<FavouritesController> self(this);
    [](QPointer<FavouritesController> self) -> QCoro::Task<void> {
        const QString title = QString::fromUtf8("警告!!");
        const QString message = QString::fromUtf8("确认清空所有收藏吗?无法找回!");
        const QStringList buttons{QString::fromUtf8("确认"), QString::fromUtf8("取消")};
        const QStringList styles{DialogService::DangerButton, DialogService::PlainButton};
        const QString choice = co_await DialogService::instance().ask(title, message, buttons, true, styles);
        if (choice != QString::fromUtf8("确认") || !self)
            co_return;
        FavouritesStore().deleteAllFavourites();
        self->reloadFavourites();
    }(self);
}

void FavouritesController::requestDelete(const QString &name)
{
    confirmDeleteByName(this, QString::fromUtf8("删除收藏"), name, [](FavouritesController *self, const QString &name) {
        FavouritesStore().deleteFavouritesByName(name);
        self->reloadFavourites();
    });
}

} // namespace yj
