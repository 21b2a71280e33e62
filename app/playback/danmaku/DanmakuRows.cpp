#include "playback/danmaku/DanmakuRows.h"

#include <QRegularExpression>

namespace yj {

namespace {

using json = nlohmann::ordered_json;

// A row time: an integer, a real, or a text holding a decimal integer.
std::optional<double> rowTime(const json &value)
{
    if (value.is_number_integer())
        return double(value.get<std::int64_t>());
    if (value.is_number_float())
        return value.get<double>();
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        const qlonglong t = decimal.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        if (ok)
            return double(t);
    }
    return std::nullopt;
}

// A bad time as the log line shows it: a scalar in its JSON spelling (cut
// short), a list or object by its kind only (printing one could recurse as
// deep as the service nested it).
QString describeTime(const json &value)
{
    if (value.is_structured())
        return QString::fromLatin1(value.type_name());
    constexpr qsizetype MaxShown = 80;
    const QString text = QString::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
    return text.size() > MaxShown ? text.left(MaxShown) + QStringLiteral("…") : text;
}

} // namespace

DueDanmakuRead readDueDanmaku(const json &rows, qint64 positionMs, qint64 windowMs)
{
    DueDanmakuRead read;
    if (!rows.is_array())
        return read;
    for (const json &row : rows) {
        if (!row.is_array() || row.size() < 5) {
            read.error = QStringLiteral("弹幕行不完整");
            return read;
        }
        const std::optional<double> t = rowTime(row[0]);
        if (!t) {
            read.error = QStringLiteral("弹幕时间不是整数: ") + describeTime(row[0]);
            return read;
        }
        const double d = *t - double(positionMs);
        if (d < 0 || d > double(windowMs))
            continue;
        if (!row[4].is_string()) {
            read.error = QStringLiteral("弹幕文字不是文本");
            return read;
        }
        read.due.push_back({QString::fromStdString(row[4].get<std::string>()),
                            row[2].is_string() ? QString::fromStdString(row[2].get<std::string>()) : QString()});
    }
    return read;
}

} // namespace yj
