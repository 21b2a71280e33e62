#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// What the Mine tab shows of the account and the history, as texts the page
// only binds.
//
// In QML: the singleton `MineTabViews`.
class MineTabViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int RecentCount = 10;

    static MineTabViews &instance();
    static MineTabViews *create(QQmlEngine *, QJSEngine *);

    // The first ten records (the newest).
    Q_INVOKABLE QVariantList recent(const QVariantList &records);
    // A record's name, "未知" when it has none.
    Q_INVOKABLE QString recordName(const QVariant &name);
    // The inviter text without any "上级用户：".
    Q_INVOKABLE QString inviterShort(const QString &inviterText);
    // The user name, "用户" when empty.
    Q_INVOKABLE QString displayName(const QString &userName);
    // The status pill: "VIP会员 到期:" + expiry while VIP, else "普通用户".
    Q_INVOKABLE QString statusText(bool vip, const QString &expiry);
    // "分享免广告": "/login" while nobody is logged in, else "/share".
    Q_INVOKABLE void requireLoginThenShare();
    // "版本 " + the application's version.
    Q_INVOKABLE QString versionText();

private:
    MineTabViews() = default;
};

} // namespace yj
