#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "action_base.h"
#include "rule_context.h"

namespace gleanor {

class TransactionStore;

// "css" when the rule starts with "@css:" (after an optional "-" or "+"),
// otherwise "jsoup".
std::string judgeQueryType(std::string_view rule);

// The rule language's action. Actions are stateless, so shared instances serve.
const Action& factory(std::string_view rule);
// The context stored under a transaction id (nothing for a batch id or an
// unknown id). Never fails.
RuleContext factoryTid(const TransactionStore& store, std::string_view id);
// Element `index` of the batch stored under `batchId`. Throws RuleFailure for
// an unknown id, an id naming a page, or an index outside [0, count).
RuleContext factoryForParent(const TransactionStore& store, std::string_view batchId,
                             int64_t index);

struct Evaluation {
  std::string queryType;
  RuleValues values;  // raw mode: the combined items; text mode: the filtered texts
};

// Evaluates a whole rule: sign, prefix, script parts, combinator, operands,
// regular-expression tail and reversal.
class ActionParser {
 public:
  Evaluation parse(const Action& action, const RuleContext& context, std::string_view rule,
                   bool textMode) const;
};

// Removes "@js:..." (to the end of its line) and "<js>...</js>" (on one line).
std::string formatJs(std::string_view rule);

}  // namespace gleanor
