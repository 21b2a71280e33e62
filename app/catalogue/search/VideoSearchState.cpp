/*
 * Holds the search keyword, the field text and the result list in one process-wide object that C++
 * and QML share, where the setters signal only on a change and clearing or placing hits signals
 * each time.
 */
#include "catalogue/search/VideoSearchState.h"

#include <QJSEngine>

namespace yj {

VideoSearchState &VideoSearchState::instance()
{
    static VideoSearchState *state = new VideoSearchState; // lives for the process
    return *state;
}

VideoSearchState *VideoSearchState::create(QQmlEngine *, QJSEngine *)
{
    auto *s = &instance();
    // Otherwise the QML engine takes the object as its own and deletes it when it goes.
    QJSEngine::setObjectOwnership(s, QJSEngine::CppOwnership);
    return s;
}

void VideoSearchState::setSearchKeyword(const QString &keyword)
{
    // QString counts null and empty as equal, so going from null to empty needs the second test to
    // signal.
    if (m_keyword == keyword && m_keyword.isNull() == keyword.isNull())
        return;
    m_keyword = keyword;
    emit searchKeywordChanged();
}

void VideoSearchState::setSearchFieldText(const QString &text)
{
    if (m_fieldText == text)
        return;
    m_fieldText = text;
    emit searchFieldTextChanged();
}

void VideoSearchState::clearResults()
{
    std::vector<nlohmann::ordered_json>().swap(m_results); // its storage too
    ++m_resultsEpoch;
    emit resultsChanged();
}

void VideoSearchState::placeHits(const nlohmann::ordered_json &row, std::vector<nlohmann::ordered_json> hits)
{
    const size_t before = m_results.size();
    if (placeSourceHits(m_results, row, std::move(hits)) < before)
        ++m_resultsEpoch;
    emit resultsChanged();
}

} // namespace yj
