#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rule_context.h"

namespace gleanor {

// One rule language. Stateless: made anew for every evaluation.
class Action {
 public:
  virtual ~Action() = default;
  // Strips the language's prefix from the start of the whole rule.
  virtual std::string formatRule(std::string_view rule) const = 0;
  // "css" or "jsoup".
  virtual const char* getType() const = 0;
  // Evaluates one operand against the context: an empty operand on a page
  // stands for the page itself; otherwise the language's own evaluation runs
  // from the page's root or from the context element.
  RuleValues parseEach(const RuleContext& context, std::string_view rule, bool textMode) const;

 protected:
  // Evaluates a non-empty operand from the node `start` of `doc`.
  virtual RuleValues parseFrom(const std::shared_ptr<const Document>& doc, uint32_t start,
                               std::string_view rule, bool textMode) const = 0;
};

// Shared by both languages: the items themselves in raw mode, one mapped text
// per item in text mode.
struct TextMapper;
RuleValues selectionToInterface(const std::shared_ptr<const Document>& doc,
                                const std::vector<uint32_t>& items, bool textMode,
                                const TextMapper& mapper);

// A per-thread list of items for one evaluation step: get() hands it out
// empty, and a list grown very long by a huge page gives its memory back.
class ScratchItems {
 public:
  std::vector<uint32_t>& get() {
    if (items_.capacity() > kKeep) std::vector<uint32_t>().swap(items_);
    items_.clear();
    return items_;
  }

 private:
  static constexpr size_t kKeep = 1u << 16;
  std::vector<uint32_t> items_;
};

}  // namespace gleanor
