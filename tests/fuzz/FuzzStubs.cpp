// The fuzz programs hold only the sources of the parser under test. Some of
// those files also fetch or store (a coroutine or a save next to the parser
// that the entry never calls); what they would reach is stood in for here,
// and stops the program if anything reaches it.
#include "catalogue/detail/DetailRequests.h"
#include "frame/net/HttpHelpers.h"
#include "frame/net/ScrambledText.h"
#include "novels/database/NovelDatabase.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void notInAFuzzProgram(const char *what)
{
    std::fprintf(stderr, "%s is not part of a fuzz program\n", what);
    std::abort();
}

} // namespace

namespace yj {

QCoro::Task<std::optional<ReplyData>> getWithHeaders(const QString &, const QString &, int,
                                                     const std::optional<QString> &)
{
    notInAFuzzProgram("getWithHeaders");
}

bool isRequestableDetailAddress(const QString &)
{
    notInAFuzzProgram("isRequestableDetailAddress");
}

// Stored addresses come from the settings, not from outside.
QString unscrambleStoredText(const QString &, const QString &)
{
    notInAFuzzProgram("unscrambleStoredText");
}

} // namespace yj

namespace yj::novels {

NovelDatabase &NovelDatabase::instance()
{
    notInAFuzzProgram("NovelDatabase");
}

int NovelDatabase::saveBookSources(const QList<BookSourceBean> &, const std::function<void(const QString &)> &, QString *)
{
    notInAFuzzProgram("NovelDatabase");
}

} // namespace yj::novels
