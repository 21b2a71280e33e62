#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace yj {

// The clipboard's plain text through the device channel "clipboard": nullopt
// when the clipboard holds no text (or the channel is missing).
QCoro::Task<std::optional<QString>> readClipboardText();
// Replaces the clipboard's text; false when the channel refused.
QCoro::Task<bool> writeClipboardText(const QString &text);

} // namespace yj
