/*
 * Evaluates a rule from its text to its final values. The prefix selects the action; the text is
 * then cut into operands joined by one kind of combinator, plus a regex tail, and this cut form is
 * cached per thread. Each operand runs through the action from the same context, and the partial
 * lists are merged. In text mode the tail and then the reversal are applied to the merged list.
 * The store lookups here supply that context, either a whole page or one element of an earlier
 * batch.
 */
#include "ev_parser.h"

#include <algorithm>

#include "action_css.h"
#include "action_jsoup.h"
#include "bounded_cache.h"
#include "regexp_filter.h"
#include "rule_failure.h"
#include "transaction_store.h"

namespace gleanor {

namespace {

enum class Combinator { None, All, First, Interleave };

// Everything the evaluator derives from the rule text alone.
struct PreparedRule {
  bool reverse = false;
  // Holds at least one entry; exactly one means that no combinator was found.
  std::vector<std::string> operands;
  Combinator combinator = Combinator::None;
  RegexTail tail;
};

// Returns copies, not views, because the text being cut is a local of prepare() and the operands
// outlive it in the cache.
std::vector<std::string> splitAll(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + sep.size();
  }
}

PreparedRule prepare(const Action& action, std::string_view rule) {
  PreparedRule r;
  // Read from the raw rule, since JsoupAction::formatRule strips the sign.
  r.reverse = !rule.empty() && rule[0] == '-';
  std::string formatted = formatJs(action.formatRule(rule));
  std::string_view body = formatted;
  size_t hash = body.find("##");
  // The tail is cut off before operators are looked for, so a "||" inside a regex does not split
  // the rule. Script parts are already gone by then, so a "##" in them is not taken for a tail.
  if (hash != std::string_view::npos) {
    r.tail = RegexTail::parse(body.substr(hash));
    body = body.substr(0, hash);
  }
  // The table order decides, not the position in the rule: "a||b&&c" splits on "&&" into "a||b"
  // and "c", and the "||" stays inside the first operand. An operator whose first occurrence opens
  // the rule is passed over.
  static constexpr std::pair<const char*, Combinator> kOps[] = {
      {"&&", Combinator::All}, {"||", Combinator::First}, {"%%", Combinator::Interleave}};
  for (const auto& [op, comb] : kOps) {
    size_t p = body.find(op);
    if (p != std::string_view::npos && p > 0) {
      r.operands = splitAll(body, op);
      r.combinator = comb;
      return r;
    }
  }
  r.operands.emplace_back(body);
  return r;
}

std::shared_ptr<const PreparedRule> cachedRule(const Action& action, std::string_view rule) {
  using Cache = BoundedCache<std::shared_ptr<const PreparedRule>>;
  // One cache per action, because the same text can be formatted differently by each. Entries are
  // shared pointers, so a rule in use survives the cache being cleared.
  thread_local Cache css(512), jsoup(512);
  Cache& cache = action.getType()[0] == 'c' ? css : jsoup;
  if (const auto* r = cache.find(rule)) return *r;
  return cache.put(rule, std::make_shared<const PreparedRule>(prepare(action, rule)));
}

// Takes one value from each list in turn and skips lists that have run out: {a,b,c} and {x} give
// a, x, b, c. The values are moved out of the input lists.
template <class T>
std::vector<T> interleave(std::vector<std::vector<T>>& lists) {
  size_t longest = 0, total = 0;
  for (auto& l : lists) {
    longest = std::max(longest, l.size());
    total += l.size();
  }
  std::vector<T> out;
  out.reserve(total);
  for (size_t j = 0; j < longest; ++j)
    for (auto& l : lists)
      if (j < l.size()) out.push_back(std::move(l[j]));
  return out;
}

template <class T>
std::vector<T> concatenate(std::vector<std::vector<T>>& lists) {
  if (lists.size() == 1) return std::move(lists[0]);
  std::vector<T> out;
  for (auto& l : lists) std::move(l.begin(), l.end(), std::back_inserter(out));
  return out;
}

}  // namespace

// Removes script parts: "@js:" up to the end of its line, leaving the newline, and "<js>" up to a
// closing tag on the same line. A "<js>" with no closing tag on its line stays as text.
std::string formatJs(std::string_view rule) {
  std::string out;
  size_t i = 0, run = 0;
  while (i < rule.size()) {
    if (rule.compare(i, 4, "@js:") == 0) {
      size_t eol = rule.find('\n', i);
      if (eol == std::string_view::npos) eol = rule.size();
      out.append(rule.data() + run, i - run);
      i = run = eol;
      continue;
    }
    if (rule.compare(i, 4, "<js>") == 0) {
      size_t eol = rule.find('\n', i);
      if (eol == std::string_view::npos) eol = rule.size();
      std::string_view line = rule.substr(i + 4, eol - i - 4);
      // Searches for the last closing tag, so text between two scripts on one line goes too:
      // "<js>1</js>b<js>2</js>c" leaves "c".
      size_t close = line.rfind("</js>");
      if (close != std::string_view::npos) {
        out.append(rule.data() + run, i - run);
        i = run = i + 4 + close + 5;
        continue;
      }
    }
    ++i;
  }
  out.append(rule.data() + run, rule.size() - run);
  return out;
}

std::string judgeQueryType(std::string_view rule) {
  return cssPrefixLength(rule) ? "css" : "jsoup";
}

const Action& factory(std::string_view rule) {
  static const CSSAction css;
  static const JsoupAction jsoup;
  if (cssPrefixLength(rule)) return css;
  return jsoup;
}

RuleContext factoryTid(const TransactionStore& store, std::string_view id) {
  RuleContext ctx;
  StoreEntry e = store.find(id);
  // An id that is unknown or names a batch yields a default context, where factoryForParent throws
  // instead.
  if (e.page) {
    ctx.kind = RuleContext::Kind::Page;
    ctx.page = std::move(e.page);
  }
  return ctx;
}

RuleContext factoryForParent(const TransactionStore& store, std::string_view batchId,
                             int64_t index) {
  StoreEntry e = store.find(batchId);
  if (e.page) throw RuleFailure("id " + std::string(batchId) + " names a page, not a batch");
  if (!e.batch) throw RuleFailure("no batch stored under id \"" + std::string(batchId) + "\"");
  const BatchResult& b = *e.batch;
  if (index < 0 || static_cast<uint64_t>(index) >= b.items.size())
    throw RuleFailure("index out of range [" + std::to_string(index) + "] with length " +
                      std::to_string(b.items.size()));
  RuleContext ctx;
  uint32_t item = b.items[static_cast<size_t>(index)];
  // This marker stands for the whole page and is not a node index, so it must be tested before the
  // value is used as one.
  if (item == kPageItem) {
    ctx.kind = RuleContext::Kind::Page;
    ctx.page = b.page;
  } else {
    ctx.kind = RuleContext::Kind::Element;
    // A node index means something only within its own tree, so the two travel together.
    ctx.doc = b.doc;
    ctx.node = item;
  }
  return ctx;
}

Evaluation ActionParser::parse(const Action& action, const RuleContext& context,
                               std::string_view rule, bool textMode) const {
  const std::shared_ptr<const PreparedRule> prepared = cachedRule(action, rule);
  const bool reverse = prepared->reverse;
  const Combinator combinator = prepared->combinator;
  const RegexTail& tail = prepared->tail;
  const std::vector<std::string>& operands = prepared->operands;

  Evaluation ev;
  ev.queryType = action.getType();
  if (operands.size() == 1) {
    RuleValues v = action.parseEach(context, operands[0], textMode);
    if (textMode) {
      ev.values.texts = std::move(v.texts);
      regexpFilter(ev.values.texts, tail);
      if (reverse) std::reverse(ev.values.texts.begin(), ev.values.texts.end());
    } else {
      // In item mode the regex tail and the "-" sign have no effect; nodes keep the order the
      // action gave.
      ev.values.items = std::move(v.items);
      ev.values.doc = std::move(v.doc);
    }
    return ev;
  }
  std::vector<std::vector<uint32_t>> itemLists;
  std::vector<std::vector<std::string>> textLists;
  for (const std::string& operand : operands) {
    RuleValues v = action.parseEach(context, operand, textMode);
    // Taken before the lists are moved out of v, after which its size would say nothing.
    bool nonEmpty = v.size(textMode) > 0;
    if (v.doc) ev.values.doc = v.doc;
    itemLists.push_back(std::move(v.items));
    textLists.push_back(std::move(v.texts));
    // Later operands are not evaluated once one has produced something. The lists before it are
    // empty, so concatenating them returns just the winner's values.
    if (combinator == Combinator::First && nonEmpty) break;
  }
  if (textMode) {
    ev.values.texts = combinator == Combinator::Interleave ? interleave(textLists)
                                                           : concatenate(textLists);
    // Runs on the merged list, so the filter and the reversal cover the values of the operands
    // together, not one by one.
    regexpFilter(ev.values.texts, tail);
    if (reverse) std::reverse(ev.values.texts.begin(), ev.values.texts.end());
  } else {
    ev.values.items = combinator == Combinator::Interleave ? interleave(itemLists)
                                                           : concatenate(itemLists);
  }
  return ev;
}

}  // namespace gleanor
