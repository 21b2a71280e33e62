/*
 * Evaluates CSS rules of the form selector@mapper. A rule is split and compiled into a plan, which
 * is cached per thread, and the matcher then collects the nodes below the start node. The mapper
 * matters in text mode only.
 */
#include "action_css.h"

#include "bounded_cache.h"
#include "rule_failure.h"
#include "selector.h"
#include "text_mapper.h"

namespace gleanor {

namespace {

struct Plan {
  std::shared_ptr<const Selector> selector;
  TextMapper mapper;
  // Kept in the plan instead of thrown at once, so the faulty rule is cached too and fails on each
  // evaluation.
  bool missingMapper = false;
};

Plan buildPlan(std::string_view rule, bool textMode) {
  Plan plan;
  size_t at = rule.find('@');
  if (textMode) {
    if (at == std::string_view::npos) {
      plan.missingMapper = true;
      return plan;
    }
    // The selector ends at the first '@' and the mapper starts after the last: "div@a@text" gives
    // "div" and "text".
    plan.mapper = TextMapper::parse(rule.substr(rule.rfind('@') + 1));
  }
  plan.selector = Selector::compile(rule.substr(0, at));
  return plan;
}

const Plan& cachedPlan(std::string_view rule, bool textMode) {
  // Separate caches, because "div" is a valid raw rule but lacks its mapper in text mode.
  thread_local BoundedCache<Plan> textPlans(512), rawPlans(512);
  BoundedCache<Plan>& cache = textMode ? textPlans : rawPlans;
  if (const Plan* p = cache.find(rule)) return *p;
  return cache.put(rule, buildPlan(rule, textMode));
}

}  // namespace

size_t cssPrefixLength(std::string_view rule) {
  size_t k = 0;
  if (!rule.empty() && (rule[0] == '-' || rule[0] == '+')) k = 1;
  // Counts the sign as well: 5 for "@css:", 6 for "-@css:".
  return rule.substr(k, 5) == "@css:" ? k + 5 : 0;
}

std::string CSSAction::formatRule(std::string_view rule) const {
  return std::string(rule.substr(cssPrefixLength(rule)));
}

RuleValues CSSAction::parseFrom(const std::shared_ptr<const Document>& doc,
                                       uint32_t start, std::string_view rule,
                                       bool textMode) const {
  const Plan& plan = cachedPlan(rule, textMode);
  if (plan.missingMapper)
    throw RuleFailure("index out of range: css rule \"" + std::string(rule) +
                      "\" has no text mapper after \"@\"");
  thread_local ScratchItems scratch;
  std::vector<uint32_t>& items = scratch.get();
  if (plan.selector) {
    SelectorMatcher matcher(*plan.selector, *doc);
    matcher.matchDescendants(start, items);
  }
  return selectionToInterface(doc, items, textMode, plan.mapper);
}

}  // namespace gleanor
