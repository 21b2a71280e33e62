#pragma once

#include "novels/records/BookRecords.h"

#include <QCoroTask>
#include <optional>

namespace yj::novels {

struct ChapterTextOptions {
    std::optional<qint64> nextChapterId;
    OptText nextChapterUrl;
    std::optional<BookSourceBean> source;
    OptText url;
};

// The stored text unless it is empty or a refresh is asked for; else fetched.
QCoro::Task<QString> getChapterContent(qint64 chapterId, std::optional<qint64> nextChapterId, bool forceRefresh);

// Fetches a chapter's text over at most ten pages (next-page links, stopping
// at the next chapter's address) and stores it when the whole chapter worked
// and the id is above 0. Throws NovelError; the stored text stays on failure.
QCoro::Task<QString> fetchChapterText(qint64 chapterId, ChapterTextOptions options = {});

} // namespace yj::novels
