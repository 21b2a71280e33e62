#pragma once

#include "catalogue/search/SearchSourceRows.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <nlohmann/json.hpp>

#include <vector>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The search state of the whole process; it outlives the search page's
// controller. The player only asks whether the result list is empty.
//
// In QML: the singleton `SearchState`.
class VideoSearchState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SearchState)
    QML_SINGLETON
    Q_PROPERTY(QString searchKeyword READ searchKeyword WRITE setSearchKeyword NOTIFY searchKeywordChanged)
    Q_PROPERTY(QString searchFieldText READ searchFieldText WRITE setSearchFieldText NOTIFY searchFieldTextChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultsChanged)

public:
    static VideoSearchState &instance();
    static VideoSearchState *create(QQmlEngine *, QJSEngine *);

    QString searchKeyword() const { return m_keyword; }
    void setSearchKeyword(const QString &keyword);
    QString searchFieldText() const { return m_fieldText; }
    void setSearchFieldText(const QString &text);

    // The rows of the current run.
    SearchSourceRows &rows() { return m_rows; }

    const std::vector<nlohmann::ordered_json> &searchResults() const { return m_results; }
    int resultCount() const { return int(m_results.size()); }
    bool hasResults() const { return !m_results.empty(); }
    void clearResults();
    // One source's hits into the list, placed by the row's `paixu`.
    void placeHits(const nlohmann::ordered_json &row, std::vector<nlohmann::ordered_json> hits);
    // Changes whenever the list changes other than by hits appended at its
    // end (cleared, or hits placed before its end): with the same value, a
    // reader's view of the first hits is still right.
    quint64 resultsEpoch() const { return m_resultsEpoch; }

signals:
    void searchKeywordChanged();
    void searchFieldTextChanged();
    void resultsChanged();

private:
    VideoSearchState() = default;
    QString m_keyword;
    QString m_fieldText;
    SearchSourceRows m_rows;
    std::vector<nlohmann::ordered_json> m_results;
    quint64 m_resultsEpoch = 0;
};

} // namespace yj
