#pragma once

#include "novels/records/BookRecords.h"

#include <QList>
#include <QString>

namespace yj::novels {

// The small functions that apply one rule record to one fetched page. Each
// opens and ends its own parsed page; errors of the binding, of templates and
// of replace rules reach the caller.

// Chapter entries of a chapter-list page: name (line breaks removed) and url
// as the rules give them; entries without a name are dropped; a leading block
// whose urls all occur again later (newest chapters above the full list) is
// cut. Ids, bookId and sourceId are 0.
QList<BookChapterBean> parseTocEntries(const QString &page, const BookTocRuleBean &rules);

// Drops the leading block of entries whose urls occur again later in the
// list, in linear time (used by parseTocEntries).
void cutLeadingBlock(QList<BookChapterBean> &entries);

// The chapter-list address found on a book page by the tocUrl rule; when it
// finds nothing (or "null"), the rule text filled as a template with baseUrl.
QString evalFirstRuleResult(const QString &page, const BookInfoRuleBean &rules, const QString &baseUrl);

// An address made absolute against a base by plain string rules (a base that
// names a file keeps it: "b.html" against ".../a.html" gives ".../a.html/b.html").
QString resolveAbsoluteUrl(const QString &base, const OptText &address);

// The text of a chapter page: the content rule's results joined by "\n", then
// the replace rule when there is one.
QString parseChapterContent(const QString &page, const BookContentRuleBean &rules);

// "##pattern", "##pattern##replacement", "##pattern##replacement##" (first
// match only); five or more parts leave the text unchanged. "$n" in the
// replacement is group n ("$" followed by all its digits). Throws NovelError
// for a pattern that does not compile, a lone "$", a group beyond the pattern
// or one that did not take part in the match.
QString applyReplaceRules(const QString &text, const QString &rule);

// A replace rule's pattern (ECMAScript syntax) in the regular-expression
// engine's syntax: \s and \S take ECMAScript's white space (U+00A0, U+3000,
// U+FEFF and the other Unicode spaces) inside and outside classes while \w, \d
// and \b stay ASCII; "\uXXXX" is that code unit; "[]" matches nothing and
// "[^]" any character; in a class "[" and "^" are plain characters, and so is
// a hyphen next to \d, \w or \s.
QString replacePatternForEngine(const QString &pattern);

// The first result of the next-page rule on the page, or "".
QString parseNextPageLink(const QString &page, const QString &rule);

// The current local time as the fetchers print it.
QString logTime();

} // namespace yj::novels
