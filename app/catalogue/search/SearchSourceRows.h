#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace yj {

// The source rows of one search run and the steps that build them: local
// rows first, then the lists of every subscription document.
struct SearchSourceRows {
    std::vector<nlohmann::ordered_json> api; // ApiSource objects, open
    std::vector<nlohmann::ordered_json> web; // WebSource objects, open

    bool empty() const { return api.empty() && web.empty(); }
    int total() const { return int(api.size() + web.size()); }

    // Appends a subscription document's `zhanyuan`, then its `apiyuan`. A
    // list that is absent, null or has an empty text form adds nothing; a
    // document that is no object or holds a non-list stops there, keeping
    // what it appended before.
    void appendDocument(const nlohmann::ordered_json &document);
    // Among web rows with equal `searchUrl` and API rows with equal
    // `searchurl` the first stays. A missing key counts as null.
    void removeDuplicates();
    // The subscription documents of one run: each appended in turn, then
    // the duplicates removed (also when none of them came).
    void appendDocuments(const std::vector<nlohmann::ordered_json> &documents);

    // The stored form under "search": [[api...], [web...]].
    std::string toStoredText() const;
    // Reads the stored form back. `ok` is false on any fault; an API list
    // already read from the first element stays in the result.
    static SearchSourceRows fromStoredText(const std::optional<QString> &text, bool *ok);
};

// Inserts one source's hits into the result list: at `paixu` when it is an
// integer from 0 to the list's length, else at the end. Returns where they went.
size_t placeSourceHits(std::vector<nlohmann::ordered_json> &results, const nlohmann::ordered_json &row,
                       std::vector<nlohmann::ordered_json> hits);

// The keyword as it is appended to a site's address: percent-encoded as a
// query value (UTF-8), so "#", "&" and "=" stay part of the keyword.
QString encodeSearchKeyword(const QString &keyword);

// Puts the keyword in front of the stored history (`searchlishi`). When the
// stored text reads as a JSON list, later duplicates are dropped; otherwise
// the keyword goes in front of `fallback` as it is. `read` receives the list
// that was read, when one was.
QStringList pushSearchKeyword(const QString &keyword, const std::optional<QString> &stored,
                              const QStringList &fallback, std::optional<nlohmann::ordered_json> *read);

} // namespace yj
