// Fuzz entry over the C interface: the input is "rule NUL page" (no NUL: the
// whole input is the rule and the page is empty). Used by the libFuzzer build
// and by the corpus replay test. It also stops at once when the fast parser
// of plain pages builds another tree than the full HTML5 parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gleanor.h"
#include "gleanor_internal.h"

namespace {

void freeArray(char** a) {
  if (!a) return;
  for (char** p = a; *p; ++p) (void)std::strlen(*p);
  FreeSlice(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* begin = reinterpret_cast<const char*>(data);
  const char* nul = static_cast<const char*>(std::memchr(begin, 0, size));
  std::string rule(begin, nul ? static_cast<size_t>(nul - begin) : size);
  std::string page = nul ? std::string(nul + 1, begin + size) : std::string();

  if (GleanorInternalFastParseAgrees(page.data(), static_cast<int64_t>(page.size())) < 0) std::abort();

  char* tid = StartTransaction(page.c_str());
  freeArray(ParseRuleStr(tid, rule.c_str()));

  char* bid = ParseRuleRaw(tid, rule.c_str());
  int64_t n = QueryBatchResultSize(bid);
  const char* childRules[] = {"text", "all", "html", "textNodes", "tag", "href", "@css:*@ownText",
                              rule.c_str()};
  for (int64_t i = 0; i < n && i < 4; ++i)
    for (const char* r : childRules) freeArray(ParseRuleStrForParent(bid, r, i));
  freeArray(ParseRuleStrForParent(bid, "text", n));
  freeArray(ParseRuleStrForParent(tid, "text", 0));

  EndTransaction(bid);
  EndTransaction(tid);
  EndTransaction(tid);
  FreeStr(bid);
  FreeStr(tid);
  return 0;
}
