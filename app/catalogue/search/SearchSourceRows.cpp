/*
 * Builds the two row lists a search run works from, keeps them as JSON text and reads them back,
 * and places a source's hits in the result list. Document rows are appended behind the rows
 * already held, and the duplicate pass runs after the last document, so an earlier row wins over a
 * later one. The free functions keep no state and work on the lists passed to them.
 */
#include "catalogue/search/SearchSourceRows.h"

#include "catalogue/search/SearchJson.h"

#include <QUrl>

namespace yj {

using search_json::Json;

namespace {

// False when the document is unusable from here on.
bool appendList(const Json &document, const char *key, std::vector<Json> &into)
{
    if (!document.is_object())
        return false;
    const Json value = search_json::member(document, key);
    if (value.is_null())
        return true;
    if (value.is_string() && value.get_ref<const std::string &>().empty())
        return true;
    if (!value.is_array())
        return false;
    for (const Json &element : value)
        into.push_back(element);
    return true;
}

void dedupBy(std::vector<Json> &rows, const char *key)
{
    // Each key value is compared with those kept so far, so the time grows with the square of the
    // row count. Rows lacking the key all compare equal as null: just the first of them survives.
    std::vector<Json> seen;
    std::vector<Json> kept;
    kept.reserve(rows.size());
    for (Json &row : rows) {
        const Json value = search_json::member(row, key);
        if (std::find(seen.begin(), seen.end(), value) != seen.end())
            continue;
        seen.push_back(value);
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
}

} // namespace

void SearchSourceRows::appendDocument(const Json &document)
{
    if (!appendList(document, "zhanyuan", web))
        return;
    appendList(document, "apiyuan", api);
}

void SearchSourceRows::appendDocuments(const std::vector<Json> &documents)
{
    for (const Json &document : documents)
        appendDocument(document);
    removeDuplicates();
}

void SearchSourceRows::removeDuplicates()
{
    dedupBy(web, "searchUrl");
    dedupBy(api, "searchurl");
}

std::string SearchSourceRows::toStoredText() const
{
    // The API list goes first, and fromStoredText tells the lists apart by position alone, so both
    // must keep this order.
    Json both = Json::array({Json(api), Json(web)});
    return both.dump();
}

SearchSourceRows SearchSourceRows::fromStoredText(const std::optional<QString> &text, bool *ok)
{
    SearchSourceRows rows;
    *ok = false;
    if (!text)
        return rows;
    const auto decoded = search_json::parse(*text);
    if (!decoded || !decoded->is_array())
        return rows;
    // An empty outer list is a valid value without rows. One holding just an API list, [[...]],
    // gives those rows but leaves `ok` false.
    if (decoded->empty()) {
        *ok = true;
        return rows;
    }
    const Json &first = decoded->at(0);
    if (!first.is_array())
        return rows;
    rows.api.assign(first.begin(), first.end());
    if (decoded->size() < 2 || !decoded->at(1).is_array())
        return rows;
    rows.web.assign(decoded->at(1).begin(), decoded->at(1).end());
    *ok = true;
    return rows;
}

size_t placeSourceHits(std::vector<Json> &results, const Json &row, std::vector<Json> hits)
{
    const Json paixu = search_json::member(row, "paixu");
    auto at = results.end();
    if (paixu.is_number_integer()) {
        if (paixu.is_number_unsigned()) {
            const auto p = paixu.get<std::uint64_t>();
            // With five results, 2 puts the hits before the third, 5 is the end itself, and 6
            // falls back to the end.
            if (p <= results.size())
                at = results.begin() + std::ptrdiff_t(p);
        } else {
            const auto p = paixu.get<std::int64_t>();
            if (p >= 0 && std::uint64_t(p) <= results.size())
                at = results.begin() + std::ptrdiff_t(p);
        }
    }
    // Taken before the insert, which may move the storage and make `at` invalid.
    const size_t index = size_t(at - results.begin());
    results.insert(at, std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
    return index;
}

QString encodeSearchKeyword(const QString &keyword)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(keyword));
}

QStringList pushSearchKeyword(const QString &keyword, const std::optional<QString> &stored,
                              const QStringList &fallback, std::optional<Json> *read)
{
    std::optional<Json> list;
    if (stored) {
        auto decoded = search_json::parse(*stored);
        if (decoded && decoded->is_array())
            list = std::move(*decoded);
    }
    if (read)
        *read = list;
    if (!list) {
        QStringList out = fallback;
        out.prepend(keyword);
        return out;
    }
    // Keep the stored elements' texts; the keyword moves to the front.
    QStringList out{keyword};
    // With "b" as the keyword, a stored ["a","b","a"] becomes b, a.
    for (const Json &element : *list) {
        const QString text = search_json::asText(element);
        if (!out.contains(text))
            out << text;
    }
    return out;
}

} // namespace yj
