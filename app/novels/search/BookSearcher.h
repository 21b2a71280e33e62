#pragma once

#include "novels/records/BookRecords.h"
#include "novels/requests/RuleRequests.h"
#include "novels/search/AsyncFifoLock.h"
#include "novels/search/ConcurrencyGate.h"

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <optional>

namespace yj::novels {

using HitHandler = std::function<void(const BookInfoBean &)>;
using DoneHandler = std::function<void()>;

// The search rounds' shared state: the tokens of the searches under way
// ("none" is always there), and the gate of 8 requests in flight.
class BookSearcher {
public:
    static BookSearcher &instance();
    static void resetForTests();

    QStringList tokens{QStringLiteral("none")};
    ConcurrencyGate gate{8};
    // Answer pages are parsed and stored one after another, in the order they
    // came: the first page's search ends (and frees its gate slot) first,
    // while each turn of the event loop stores only one hit.
    AsyncFifoLock pageLock;

private:
    BookSearcher() = default;
};

// What parseSearchResults reads: the page, its address and the search rules.
struct SearchParseInput {
    QString response;
    QString baseUrl;
    BookSearchRuleBean rules;
};

// The hits of one answer page through the rule parser (one raw list rule,
// then the field rules per element). Hits without name, author or book
// address are skipped; names and authors are cleaned. A failure logs
// "搜索解析错误:" and returns the hits accepted before it.
QList<BookInfoBean> parseSearchResults(const SearchParseInput &input);

// Stores and reports the hits of a status-200 answer, one at a time with a
// turn of the event loop after each. Throws NovelError when the source or its
// rules cannot be read; a failure while parsing or storing logs
// "搜索解析错误[" and ends the page (hits reported stay reported).
QCoro::Task<void> parseSearchResponse(QString page, BookSearchUrlBean request, HitHandler onHit,
                                      std::optional<BookSourceBean> validatedSource);

// One search of one source. Never fails: failures end it with a log line.
// onDone is called after a status-200 answer has gone through the parse.
// With validatedSource nothing is stored and exactMatch is not applied.
QCoro::Task<void> searchBooksWithSource(BookSearcher &searcher, BookSearchUrlBean request, HitHandler onHit,
                                        DoneHandler onDone,
                                        std::optional<BookSourceBean> validatedSource = std::nullopt);

struct SearchRoundOptions {
    bool exactMatch = false;
    DoneHandler onDone;
    OptText author;
    // Called once the rounds hold their token, before the first request
    // (never when the token was in use).
    std::function<void()> onStarted;
};

// Searches every enabled source under a token, at most the gate's capacity at
// once. Completes with -1 when the token is already in use, else with 0 once
// every started search has ended.
QCoro::Task<int> runBookSearchRounds(BookSearcher &searcher, QString keyword, QString token, HitHandler onHit,
                                     SearchRoundOptions options = {});

// Removes the first occurrence of the token: its rounds start no further source.
void stopBookSearch(BookSearcher &searcher, const QString &token);

} // namespace yj::novels
