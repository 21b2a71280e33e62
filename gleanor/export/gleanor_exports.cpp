// The C interface: eight functions, their memory rules and the containment of
// failures inside rule evaluation.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "document_cache.h"
#include "ev_parser.h"
#include "html_adapter.h"
#include "gleanor.h"
#include "gleanor_internal.h"
#include "rule_failure.h"
#include "slice_holder.h"
#include "transaction_store.h"

using namespace gleanor;

namespace {

// Ends the process after flushing the message. Being noreturn, it lets the exported functions
// finish in a catch block without a return value.
[[noreturn]] void fatal(const char* what) {
  std::fprintf(stderr, "Gleanor fatal error: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

// Uses malloc rather than new because FreeStr and FreeSlice release with std::free. Callers need
// no null check, since running out of memory aborts.
void* checkedMalloc(size_t n) {
  void* p = std::malloc(n);
  if (!p) fatal("out of memory");
  return p;
}

// Makes a view, not a copy: the caller's text must stay alive and unchanged while the view is in
// use.
std::string_view toGoString(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// Copies by length and adds the terminator, so "ab" takes three bytes. An empty view still gives
// an allocated one-byte text, never NULL; the memcpy is skipped then because the view's data may
// be null.
char* toCString(std::string_view s) {
  char* out = static_cast<char*>(checkedMalloc(s.size() + 1));
  if (!s.empty()) std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
  return out;
}

// Two texts take three slots, the last being the NULL that FreeSlice stops at. The array is
// registered only once it is complete; without hold, FreeSlice would ignore it and its memory
// would stay allocated.
char** stringSliceToC(const std::vector<std::string>& texts) {
  if (texts.empty()) return nullptr;
  auto** array = static_cast<char**>(checkedMalloc((texts.size() + 1) * sizeof(char*)));
  for (size_t i = 0; i < texts.size(); ++i) array[i] = toCString(texts[i]);
  array[texts.size()] = nullptr;
  SliceHolder::instance().hold(array);
  return array;
}

// Builds the whole line first and writes it with one call, so that lines logged by concurrent
// threads do not interleave piece by piece.
void tryWithLog(const char* description) {
  std::string line = "Gleanor parser error -> ";
  line += description;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Runs an evaluation; a failure inside it is logged and reported as false.
template <class F>
bool tryEvaluate(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    tryWithLog(e.what());
  } catch (...) {
    // Catches what does not derive from std::exception too, so that no exception from the
    // evaluation crosses the C boundary.
    tryWithLog("unknown failure");
  }
  return false;
}

std::vector<std::string> evaluateText(const RuleContext& ctx, std::string_view rule) {
  return ActionParser().parse(factory(rule), ctx, rule, true).values.texts;
}

}  // namespace

extern "C" {

char* StartTransaction(const char* page) {
  try {
    auto data = std::make_shared<const PageData>(std::string(toGoString(page)));
    std::string id = TransactionStore::newId();
    TransactionStore::instance().storePage(id, std::move(data));
    return toCString(id);
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}

char* ParseRuleRaw(const char* transactionId, const char* rule) {
  std::string id;
  try {
    // Made outside tryEvaluate: failing to get an id ends the process instead of being logged as a
    // rule error. The id is stored only as the last step of the evaluation, so a failed rule
    // leaves no batch behind.
    id = TransactionStore::newId();
  } catch (const std::exception& e) {
    fatal(e.what());
  }
  std::string_view tid = toGoString(transactionId);
  std::string_view r = toGoString(rule);
  bool ok = tryEvaluate([&] {
    TransactionStore& store = TransactionStore::instance();
    RuleContext ctx = factoryTid(store, tid);
    Evaluation ev = ActionParser().parse(factory(r), ctx, r, false);
    auto batch = std::make_shared<BatchResult>();
    batch->queryType = std::move(ev.queryType);
    batch->items = std::move(ev.values.items);
    batch->doc = std::move(ev.values.doc);
    // An empty operand on a page selects kPageItem and sets no doc, so the batch keeps the page as
    // well.
    if (ctx.kind == RuleContext::Kind::Page) batch->page = ctx.page;
    store.storeBatch(id, std::move(batch));
  });
  return toCString(ok ? std::string_view(id) : std::string_view());
}

char** ParseRuleStr(const char* transactionId, const char* rule) {
  std::vector<std::string> texts;
  std::string_view tid = toGoString(transactionId);
  std::string_view r = toGoString(rule);
  bool ok = tryEvaluate([&] {
    RuleContext ctx = factoryTid(TransactionStore::instance(), tid);
    texts = evaluateText(ctx, r);
  });
  if (!ok) return nullptr;
  // The conversion stands outside tryEvaluate because NULL already means that nothing was selected
  // or the rule failed; an exception while building or registering the array aborts instead.
  try {
    return stringSliceToC(texts);
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}

char** ParseRuleStrForParent(const char* batchId, const char* rule, int64_t index) {
  std::vector<std::string> texts;
  std::string_view bid = toGoString(batchId);
  std::string_view r = toGoString(rule);
  bool ok = tryEvaluate([&] {
    RuleContext ctx = factoryForParent(TransactionStore::instance(), bid, index);
    texts = evaluateText(ctx, r);
  });
  if (!ok) return nullptr;
  try {
    return stringSliceToC(texts);
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}

int64_t QueryBatchResultSize(const char* batchId) {
  try {
    StoreEntry e = TransactionStore::instance().find(toGoString(batchId));
    return e.batch ? static_cast<int64_t>(e.batch->items.size()) : 0;
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}

void EndTransaction(const char* id) {
  try {
    TransactionStore::instance().remove(toGoString(id));
  } catch (const std::exception& e) {
    fatal(e.what());
  }
}

// Matches the malloc in toCString; NULL is accepted, as std::free does nothing with it.
void FreeStr(char* text) { std::free(text); }

void FreeSlice(char** array) {
  if (!array) return;
  bool held;
  try {
    // Deregisters before the array is read or freed. When two threads pass the same live array,
    // one gets true and frees it, and the other returns without touching the memory.
    held = SliceHolder::instance().release(array);
  } catch (const std::exception& e) {
    fatal(e.what());
  }
  if (!held) return;
  // Relies on the entries being as they were returned: a NULL written over one of them would end
  // the walk early and leave the later strings allocated.
  for (char** p = array; *p; ++p) std::free(*p);
  std::free(array);
}

int64_t GleanorInternalStoredIds(void) {
  return static_cast<int64_t>(TransactionStore::instance().size());
}

int64_t GleanorInternalHeldArrays(void) {
  return static_cast<int64_t>(SliceHolder::instance().size());
}

int64_t GleanorInternalPageParses(void) {
  return static_cast<int64_t>(DocumentCache::instance().parses());
}

int GleanorInternalFastParseAgrees(const char* page, int64_t length) {
  std::string why;
  // The length is passed explicitly, so the page may contain NUL bytes; for a NULL page it is
  // ignored and an empty text is compared.
  int r = fastParseAgreement(std::string_view(page ? page : "", page ? static_cast<size_t>(length) : 0), &why);
  if (r < 0) std::fprintf(stderr, "fast parser disagrees: %s\n", why.c_str());
  return r;
}

int64_t GleanorInternalCachedTrees(void) {
  return static_cast<int64_t>(DocumentCache::instance().entries());
}

int64_t GleanorInternalCachedTreeBytes(void) {
  return static_cast<int64_t>(DocumentCache::instance().bytes());
}

}  // extern "C"
