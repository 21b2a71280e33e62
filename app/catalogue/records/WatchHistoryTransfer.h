#pragma once

// Moving the watch history through the clipboard: the export text, reading
// an import, and the rows that a replace or a merge writes.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace yj {

// Compact JSON of the stored rows: each an object of the 13 keys in order,
// a missing key as null, every value as stored.
QString exportWatchRecordsText(const std::vector<nlohmann::ordered_json> &storedRows);

// What the clipboard held.
struct WatchImport {
    enum Kind { Ok, Empty, NotAList, EmptyList } kind = Empty;
    nlohmann::ordered_json list; // the elements when Ok
    QString error;               // the reader's message when NotAList
    // The toast for a refusal ("剪切板为空", "剪切板数据格式错误: " + error,
    // "数据格式错误"); empty when Ok.
    QString message() const;
};
WatchImport readWatchImport(const std::optional<QString> &clipboardText);

// An element as the row written for it: the 13 keys in order; texts become ""
// and `time`, `xianlu`, `jishu` 0 when absent or null; other keys dropped.
nlohmann::ordered_json importedRow(const nlohmann::ordered_json &element);

// Checks a whole import before anything is written: every element an
// object, every value of the 13 keys one a column can hold (no list or
// object), and for a merge a `name` that is text or absent. The error names
// the first bad element (counted from 1).
std::optional<QString> validateWatchImport(const nlohmann::ordered_json &list, bool merge);

// The merged rows: the rows on show, then the imported elements, one per
// name (a later one replaces an earlier), ordered by `time`, largest first
// (a `time` that is no number counts as 0; equal times keep their order).
std::vector<nlohmann::ordered_json> mergeWatchRows(const std::vector<nlohmann::ordered_json> &shownRows,
                                                   const nlohmann::ordered_json &imported);

} // namespace yj
