/*
 * Turns stored history rows into clipboard JSON and clipboard text back into rows ready to be
 * written. Reading settles only whether the text is a non-empty JSON array; the elements are
 * judged by a separate validation, to be run before rows are shaped. Shaping fills in absent or
 * null columns, and the merge applies it to both of its inputs, so merged rows all have the same
 * keys in the same order.
 */
#include "catalogue/records/WatchHistoryTransfer.h"

#include "catalogue/records/WatchRecord.h"

#include <QHash>
#include <algorithm>

namespace yj {

using Json = nlohmann::ordered_json;

namespace {

bool isNumberKey(const std::string &key) { return key == "time" || key == "xianlu" || key == "jishu"; }

// A time held as text, such as "5", also sorts as 0, because importedRow keeps it as text.
double sortTime(const Json &row)
{
    const auto it = row.find("time");
    return it != row.end() && it->is_number() ? it->get<double>() : 0.0;
}

} // namespace

QString exportWatchRecordsText(const std::vector<Json> &storedRows)
{
    Json list = Json::array();
    for (const Json &row : storedRows) {
        Json out = Json::object();
        for (const QString &key : watchRecordKeys()) {
            const std::string k = key.toStdString();
            const auto it = row.is_object() ? row.find(k) : row.end();
            out[k] = (row.is_object() && it != row.end()) ? *it : Json(nullptr);
        }
        list.push_back(std::move(out));
    }
    return QString::fromStdString(list.dump());
}

QString WatchImport::message() const
{
    switch (kind) {
    case Empty: return QStringLiteral("剪切板为空");
    case NotAList: return QStringLiteral("剪切板数据格式错误: ") + error;
    case EmptyList: return QStringLiteral("数据格式错误");
    default: return QString();
    }
}

WatchImport readWatchImport(const std::optional<QString> &clipboardText)
{
    WatchImport out;
    if (!clipboardText || clipboardText->isEmpty())
        return out;
    try {
        out.list = Json::parse(clipboardText->toStdString());
    } catch (const Json::exception &e) {
        // A syntax error, and also a number beyond the double range
        // ("1e400": out_of_range.406), which is no parse_error.
        out.kind = WatchImport::NotAList;
        out.error = QString::fromUtf8(e.what());
        return out;
    }
    // Valid JSON such as {} or 5 parses without an exception, so it has to be turned away here.
    if (!out.list.is_array()) {
        out.kind = WatchImport::NotAList;
        out.error = QStringLiteral("不是 JSON 数组");
        return out;
    }
    out.kind = out.list.empty() ? WatchImport::EmptyList : WatchImport::Ok;
    return out;
}

Json importedRow(const Json &element)
{
    Json row = Json::object();
    for (const QString &key : watchRecordKeys()) {
        const std::string k = key.toStdString();
        const auto it = element.find(k);
        if (it == element.end() || it->is_null())
            row[k] = isNumberKey(k) ? Json(0) : Json("");
        else
            row[k] = *it;
    }
    return row;
}

std::optional<QString> validateWatchImport(const Json &list, bool merge)
{
    if (!list.is_array())
        return QStringLiteral("导入的数据不是列表");
    std::size_t index = 0;
    for (const Json &element : list) {
        ++index;
        if (!element.is_object())
            return QStringLiteral("第 %1 条记录不是对象").arg(index);
        for (const QString &key : watchRecordKeys()) {
            const auto it = element.find(key.toStdString());
            if (it != element.end() && (it->is_array() || it->is_object()))
                return QStringLiteral("第 %1 条记录的 %2 不能保存列表或对象").arg(index).arg(key);
        }
        // A merge matches rows by name text: a number here would fall under the empty key and
        // overwrite another row, so it is refused. Without the merge flag it passes.
        if (merge) {
            const auto name = element.find("name");
            if (name != element.end() && !name->is_null() && !name->is_string())
                return QStringLiteral("第 %1 条记录的 name 不是文本").arg(index);
        }
    }
    return std::nullopt;
}

// `at` maps a name to its index in `merged`. With A (time 5) and B (time 9) shown and A (time 7)
// imported, the import overwrites index 0 and the sort gives B, A. The whole row is replaced: a
// column the import lacks gets its default, not the shown value.
std::vector<Json> mergeWatchRows(const std::vector<Json> &shownRows, const Json &imported)
{
    std::vector<Json> merged;
    QHash<QString, std::size_t> at;
    auto put = [&](const Json &element) {
        const auto name = element.find("name");
        // Rows without a text name share the empty key, so only the last of them survives.
        const QString key = (name != element.end() && name->is_string())
            ? QString::fromStdString(name->get<std::string>())
            : QString();
        const auto found = at.constFind(key);
        if (found != at.constEnd()) {
            merged[*found] = importedRow(element);
        } else {
            at.insert(key, merged.size());
            merged.push_back(importedRow(element));
        }
    };
    for (const Json &row : shownRows)
        put(row);
    for (const Json &element : imported)
        put(element);
    // The sort has to come last, since moving rows makes the indexes in `at` stale.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Json &a, const Json &b) { return sortTime(a) > sortTime(b); });
    return merged;
}

} // namespace yj
