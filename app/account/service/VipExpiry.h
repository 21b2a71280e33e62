#pragma once

#include <QString>
#include <optional>

namespace yj {

// The expiry text of `viptime` (whole seconds since 1970, decimal digits):
// the local date "yyyy-MM-dd". nullopt for a text that is not digits or
// lies past MaxAccountSeconds.
std::optional<QString> formatVipExpiry(const QString &seconds);

// Whether the expiry text names a day that has not yet ended: true until
// 23:59:59 local time of that day (by WallClock). The empty text and
// "您还不是vip用户" are false; a text that is no date logs
// "解析VIP日期失败: " with the reason and is false.
bool isVipValid(const QString &expiryText);

inline const QString NotVipText = QStringLiteral("您还不是vip用户");

} // namespace yj
