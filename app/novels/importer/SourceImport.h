#pragma once

#include "novels/records/BookSource.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace yj::novels {

// How long an import fetch may take in all, from the request to the last byte.
inline constexpr int ImportFetchTimeoutMs = 30000;

// GET of a book-source list as text, the address used as given (a link
// caught on a web page is fetched unchanged): http and https only, the reply
// cap of the HTTP client, 30 s for the whole fetch however the bytes trickle
// in. Throws NovelError with the failure's message.
QCoro::Task<QString> fetchImportText(QString address);

// What a link or text import did (the import page's log, the shelf's toasts).
struct SourceImportOutcome {
    bool fetched = false;          // the fetch answered (link imports)
    std::optional<QString> error;  // the failure of the fetch, the parse or the save
    int parsed = 0;                // sources kept by the compatibility filter
    int saved = 0;
    QString importLog;             // the importer's log of this parse and save
};

// Parses the text and saves every kept source (no validation, any number);
// the importer's log goes to the console. Never throws: a failure is in
// `error` with nothing saved.
SourceImportOutcome importText(const QString &text);

// Fetches the address (trimmed) and imports its text. Never throws. Usable
// without a page: the import page, the shelf's recommended list.
QCoro::Task<SourceImportOutcome> importFromLink(QString url);

// (message, done): a message with done true is the import's last.
using ImportProgress = std::function<void(const QString &, bool)>;

// Fetch, parse, optionally validate a single source, save; every step
// reported through `progress` ("请求网络..." … "导入成功...").
QCoro::Task<void> importBookSources(QString address, bool verify, ImportProgress progress);

// A search ("我的", then "凡人修仙"), the first hit's chapter list and its
// first chapter's text with the source, nothing stored. True when the text
// came; false when a step found nothing; throws NovelError when the chapter
// list fails. The source is taken as read from a map (import or export).
QCoro::Task<bool> validateBookSource(BookSourceBean source, ImportProgress progress);

} // namespace yj::novels
