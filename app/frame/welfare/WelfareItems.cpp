/*
 * Turns the parsed list reply into the entries still on display, in the order of the reply. The
 * members of an element are checked for their type before its time is looked at, so a badly typed
 * member fails the whole list even in an entry that has already ended.
 */
#include "frame/welfare/WelfareItems.h"

#include "frame/welfare/IsoDateTime.h"

namespace yj {

using Json = nlohmann::ordered_json;

namespace {

// The member as text: "" when absent or null; nullopt when it is something else.
std::optional<QString> welfareTextMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<std::vector<WelfareItem>> readWelfareItems(const Json &list, const QDateTime &now, QString *error)
{
    // Writes the reason only when the caller passed a place for it, and gives back the nullopt
    // that the caller returns at once; entries read so far are dropped.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!list.is_array())
        return fail(QStringLiteral("列表不是 JSON 数组"));
    std::vector<WelfareItem> out;
    for (const Json &element : list) {
        if (!element.is_object())
            return fail(QStringLiteral("列表元素不是对象"));
        WelfareItem item;
        std::optional<QString> values[4];
        const char *keys[4] = {"name", "image", "url", "time"};
        for (int i = 0; i < 4; ++i) {
            values[i] = welfareTextMember(element, keys[i]);
            if (!values[i])
                return fail(QStringLiteral("%1 不是文本").arg(QLatin1String(keys[i])));
        }
        item.name = *values[0];
        item.image = *values[1];
        item.url = *values[2];
        // A missing time reads as 2000-01-01, long past; an unparsable one drops the entry.
        const auto time = values[3]->isEmpty() && !element.contains("time")
            ? std::optional<QDateTime>(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime))
            : parseIsoDateTime(*values[3]);
        // An entry that ends exactly at `now` is dropped too.
        if (!time || !(*time > now))
            continue;
        item.time = *time;
        out.push_back(std::move(item));
    }
    return out;
}

} // namespace yj
