/*
 * Turns account and history values into the texts and lists that the Mine tab binds to, through
 * one object shared by C++ and QML.
 */
#include "account/mine/MineTabViews.h"

#include "account/AccountController.h"
#include "frame/core/FrameSettings.h"

#include <QQmlEngine>

namespace yj {

MineTabViews &MineTabViews::instance()
{
    static auto *views = new MineTabViews;
    return *views;
}

MineTabViews *MineTabViews::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could delete the shared object, and instance() would go on
    // returning a dangling pointer.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

// A shorter list comes back whole, since mid() stops at the end.
QVariantList MineTabViews::recent(const QVariantList &records) { return records.mid(0, RecentCount); }

QString MineTabViews::recordName(const QVariant &name)
{
    const QString text = name.isNull() || !name.isValid() ? QString() : name.toString();
    return text.isEmpty() ? QStringLiteral("未知") : text;
}

QString MineTabViews::inviterShort(const QString &inviterText)
{
    return QString(inviterText).remove(QStringLiteral("上级用户："));
}

QString MineTabViews::displayName(const QString &userName)
{
    return userName.isEmpty() ? QStringLiteral("用户") : userName;
}

QString MineTabViews::statusText(bool vip, const QString &expiry)
{
    return vip ? QStringLiteral("VIP会员 到期:") + expiry : QStringLiteral("普通用户");
}

// The qualifier selects the free function; without it the method would call itself forever.
void MineTabViews::requireLoginThenShare() { yj::requireLoginThenShare(); }

QString MineTabViews::versionText() { return QStringLiteral("版本 ") + FrameSettings::instance().appVersion(); }

} // namespace yj
