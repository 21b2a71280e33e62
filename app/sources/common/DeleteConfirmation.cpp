/*
 * Asks the user through a dialog and reduces the text of the chosen button to a bool.
 */
#include "sources/common/DeleteConfirmation.h"

#include "platform/overlays/DialogService.h"

namespace yj {

namespace {
QCoro::Task<QString> askDeletion(const QString &title, const QString &name)
{
    const QStringList buttons{QStringLiteral("取消"), QStringLiteral("删除")};
    const QStringList styles{DialogService::PlainButton, DialogService::DangerButton};
    return DialogService::instance().ask(title, QStringLiteral("确定要删除「") + name + QStringLiteral("」吗？"), buttons,
                                         true, styles);
}
} // namespace

QCoro::Task<bool> confirmDeletion(QString title, QString name)
{
    const QString answer = co_await askDeletion(title, name);
    // The answer is compared with the label that askDeletion() puts on the button, so the two
    // texts must change together. A different answer counts as no.
    co_return answer == QStringLiteral("删除");
}

} // namespace yj
