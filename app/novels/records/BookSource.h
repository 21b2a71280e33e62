#pragma once

#include "novels/records/RuleField.h"

#include <QString>
#include <optional>

namespace yj::novels {

using OptText = std::optional<QString>;

// One book source (a row of book_sources, or an object of an import file).
struct BookSourceBean {
    std::optional<qint64> id; // _id
    QString bookSourceName;
    OptText bookSourceGroup;
    QString bookSourceUrl;
    QString bookUrlPattern;
    qint64 bookSourceType = 0;
    bool enabled = false;
    bool enabledExplore = false;
    OptText header;
    OptText loginUrl;
    OptText bookSourceComment;
    std::optional<double> lastUpdateTime; // never filled by the reader
    qint64 weight = 0;
    OptText exploreUrl;
    RuleField ruleExplore;
    OptText searchUrl;
    RuleField ruleSearch;
    RuleField ruleBookInfo;
    RuleField ruleToc;
    RuleField ruleContent;

    // Reads a source map. A map with a non-null ruleSearchUrl is first
    // converted in place (convertLegacyBookSource). Throws NovelError on a
    // missing or mistyped required key.
    static BookSourceBean fromMap(Json &map);

    // The four rule fields of validation encoded once more, and back.
    void encodeRulesForSearch();
    void decodeRulesAfterSearch();

    QString toString() const;
};

// Rewrites a legacy source map (key ruleSearchUrl) into the current layout.
void convertLegacyBookSource(Json &map);

// The import filter: false for a source that needs a script or a web view, or
// whose bookSourceType is not "0"; true otherwise, with bookSourceType made an
// integer (removed when it does not parse). Writes into the caller's map.
bool checkSourceCompatibility(Json &map);

struct BookSearchRuleBean {
    OptText name, author, bookList, bookUrl, coverUrl, intro, kind, lastChapter, wordCount, tocUrl;
    QString toString() const;
};

struct BookInfoRuleBean {
    OptText intro, coverUrl, tocUrl;
    QString toString() const;
};

struct BookTocRuleBean {
    OptText chapterList, chapterName, chapterUrl, nextTocUrl;
    QString toString() const;
};

struct BookContentRuleBean {
    OptText content, nextContentUrl, replaceRegex;
    QString toString() const;
};

// The rule readers: each decodes its field twice (the Stored form) and throws
// NovelError when the field is of the Imported form or not a rule object.
BookSearchRuleBean searchRulesOf(const BookSourceBean &source);
BookInfoRuleBean bookInfoRulesOf(const BookSourceBean &source);
BookTocRuleBean tocRulesOf(const BookSourceBean &source);
BookContentRuleBean contentRulesOf(const BookSourceBean &source);

// Text forms of log lines: an absent value prints as null.
QString textOrNull(const OptText &text);

} // namespace yj::novels
