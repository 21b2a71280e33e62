// The fuzz programs hold only the sources of the parser under test. Some of
// those files also fetch (a coroutine next to the parser that the entry
// never calls); the requests they would make are stood in for here, and stop
// the program if anything reaches them.
#include "catalogue/detail/DetailRequests.h"
#include "frame/net/HttpHelpers.h"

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

} // namespace yj
