#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace yj::novels {

// Percent-encodes the level-1 hanzi of GB 2312 in a text as their two GB 2312
// bytes ("%B0%A1" for 啊); units outside U+4E00..U+9FA4 are copied, other
// units inside that range are dropped. The level-1 table comes from the
// system's GB18030 codec (iconv).
std::optional<QString> gbkUrlEncode(const std::optional<QString> &text);

// The 3755 level-1 hanzi in code order (for tests).
const QString &gb2312LevelOneTable();

// GBK bytes to text (iconv GB18030); none when the bytes do not decode.
std::optional<QString> decodeGbk(const QByteArray &bytes);
// GBK bytes of a text (for fixtures).
QByteArray encodeGbk(const QString &text);
// Strict UTF-8; none on any invalid byte.
std::optional<QString> decodeUtf8Strict(const QByteArray &bytes);

// The answer decoder of every rule request: GBK when the content type
// contains "gb", else strict UTF-8 falling back to GBK. Logs the content type.
// Throws NovelError when neither decodes.
QString decodeRuleResponse(const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers);

} // namespace yj::novels
