/*
 * Runs a selector-path rule over a parsed page as a chain of steps, the matches of one step being
 * the starting nodes of the next. Parsing and evaluation are kept apart: the parsed plan depends
 * on the rule text and the mode alone, so it is remembered per thread, while the node lists are
 * scratch space reused between calls. Index and exclusion lists apply to the combined matches of a
 * step, not to the matches under each starting node. What is left after the last step is handed
 * over together with the text mapper.
 */
#include "action_jsoup.h"

#include <climits>

#include "bounded_cache.h"
#include "selector.h"
#include "text_mapper.h"

namespace gleanor {

namespace {

// Keeps empty pieces, so the result has at least one element: "" gives one empty part and "a@@b"
// gives three. Callers rely on this when they read the first or last part unchecked. The parts are
// views into s and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// ".*\.[-]?\d": a "." followed by an optional "-" and a digit anywhere.
bool hasDotNumber(std::string_view s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '.') continue;
    size_t k = i + 1;
    if (s[k] == '-') ++k;
    if (k < s.size() && s[k] >= '0' && s[k] <= '9') return true;
  }
  return false;
}

// Never fails: an empty text, a lone sign or a stray character gives 0, and a number out of range
// stops at the nearest limit.
int64_t parseInt64(std::string_view s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  if (i == s.size()) return 0;
  const uint64_t limit = neg ? static_cast<uint64_t>(INT64_MAX) + 1 : static_cast<uint64_t>(INT64_MAX);
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return 0;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so v cannot wrap. With 922337203685477580 read so far and 8 as
    // the next digit, the positive limit is passed and INT64_MAX returned, while the negative
    // limit, larger by one, still admits it.
    if (v > (limit - d) / 10) return neg ? INT64_MIN : INT64_MAX;
    v = v * 10 + d;
  }
  // Negating as unsigned lets the magnitude 2^63 become INT64_MIN without signed overflow.
  return neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

struct Step {
  bool children = false;
  std::shared_ptr<const Selector> selector;  // null: matches nothing
  std::vector<int64_t> indices, exclusions;
};

struct Plan {
  std::vector<Step> steps;
  TextMapper mapper;
};

Plan buildPlan(std::string_view rule, bool textMode) {
  Plan plan;
  std::vector<std::string_view> parts = split(rule, '@');
  if (textMode) {
    // The mapper is taken off before the steps are built, so a text rule without "@" has no steps
    // and its mapper works on the start node itself.
    plan.mapper = TextMapper::parse(parts.back());
    parts.pop_back();
  }
  for (std::string_view part : parts) {
    StepQuery q = remapToCssQuery(part);
    Step s;
    s.children = q.query == "children";
    if (!s.children) s.selector = Selector::compile(q.query);
    s.indices = std::move(q.indices);
    s.exclusions = std::move(q.exclusions);
    plan.steps.push_back(std::move(s));
  }
  return plan;
}

const Plan& cachedPlan(std::string_view rule, bool textMode) {
  // One rule text gives different plans in the two modes, hence two caches. The returned reference
  // holds until a later put on this thread clears the map.
  thread_local BoundedCache<Plan> textPlans(512), rawPlans(512);
  BoundedCache<Plan>& cache = textMode ? textPlans : rawPlans;
  if (const Plan* p = cache.find(rule)) return *p;
  return cache.put(rule, buildPlan(rule, textMode));
}

}  // namespace

std::vector<int64_t> indexStringToArray(std::string_view text) {
  std::vector<int64_t> out;
  // Needed because split would return one empty piece, which parses as 0 and would select the
  // first item instead of meaning "no list".
  if (text.empty()) return out;
  for (std::string_view piece : split(text, ':')) out.push_back(parseInt64(piece));
  return out;
}

// Cuts at "!" first, then at ".": "class.a b.0!1" gives the query ".a.b", indices {0} and
// exclusions {1}.
StepQuery remapToCssQuery(std::string_view step) {
  std::vector<std::string_view> bang = split(step, '!');
  std::string_view head = bang[0];
  std::string_view exclusion = bang.size() > 1 ? bang[1] : std::string_view();
  std::vector<std::string_view> seg = split(head, '.');
  std::string_view name = seg.size() > 1 ? seg[1] : std::string_view();
  std::string_view index = seg.size() > 2 ? seg[2] : std::string_view();
  StepQuery q;
  std::string_view kind = seg[0];
  if (kind == "id") {
    q.query = "#" + std::string(name);
  } else if (kind == "tag") {
    q.query = std::string(name);
  } else if (kind == "text") {
    q.query = ":containsOwn(" + std::string(name) + ")";
  } else if (kind == "class") {
    for (std::string_view piece : split(name, ' ')) {
      q.query.push_back('.');
      q.query.append(piece);
    }
  } else if (kind == "children") {
    q.query = "children";
  } else if (hasDotNumber(head)) {
    // A plain selector with a numeric suffix: "li.2" becomes the query "li" with index 2, whereas
    // "li.item" has no digit after the dot and is kept whole below.
    q.query = std::string(kind);
    index = name;
  } else {
    q.query = std::string(head);
  }
  q.indices = indexStringToArray(index);
  q.exclusions = indexStringToArray(exclusion);
  return q;
}

std::vector<uint32_t> filterIndex(const std::vector<uint32_t>& items,
                                  const std::vector<int64_t>& indices,
                                  const std::vector<int64_t>& exclusions) {
  const int64_t n = static_cast<int64_t>(items.size());
  if (n == 0) return {};
  if (indices.empty() && exclusions.empty()) return items;
  std::vector<uint32_t> out;
  if (!exclusions.empty()) {
    for (int64_t i = 0; i < n; ++i) {
      bool excluded = false;
      for (int64_t e : exclusions)
        if (e == i) {
          excluded = true;
          break;
        }
      if (!excluded) out.push_back(items[i]);
    }
  }
  for (int64_t v : indices) {
    // A negative index counts from the end: among 3 items -1 becomes 2, while -4 becomes -1 and is
    // dropped. Items come out in the order the indices are written, repeats included.
    int64_t pos = v < 0 ? v + n : v;
    if (pos >= 0 && pos < n) out.push_back(items[pos]);
  }
  return out;
}

std::string JsoupAction::formatRule(std::string_view rule) const {
  // Drops one sign at most. The evaluator reads the "-" from the raw rule before calling this, so
  // the reversal is not lost.
  if (!rule.empty() && (rule[0] == '-' || rule[0] == '+')) rule.remove_prefix(1);
  return std::string(rule);
}

RuleValues JsoupAction::parseFrom(const std::shared_ptr<const Document>& doc,
                                           uint32_t start, std::string_view rule,
                                           bool textMode) const {
  const Plan& plan = cachedPlan(rule, textMode);
  // Per-thread lists, so that a rule evaluated per element allocates nothing
  // but its result.
  thread_local ScratchItems currentScratch, nextScratch;
  std::vector<uint32_t>& current = currentScratch.get();
  std::vector<uint32_t>& next = nextScratch.get();
  current.assign(1, start);
  for (const Step& step : plan.steps) {
    // Must happen even when nothing is matched: a step with a null selector then passes on an
    // empty list, and the later steps find nothing.
    next.clear();
    if (step.children) {
      for (uint32_t item : current)
        for (uint32_t c = doc->firstChild(item); c != kNoNode; c = doc->node(c).next)
          if (doc->isElement(c)) next.push_back(c);
    } else if (step.selector) {
      SelectorMatcher matcher(*step.selector, *doc);
      for (uint32_t item : current) matcher.matchDescendants(item, next);
    }
    // Without lists the two buffers just trade places, which keeps their capacity for the next
    // step.
    if (step.indices.empty() && step.exclusions.empty())
      current.swap(next);
    else
      current = filterIndex(next, step.indices, step.exclusions);
  }
  return selectionToInterface(doc, current, textMode, plan.mapper);
}

}  // namespace gleanor
