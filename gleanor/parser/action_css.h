#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "action_base.h"

namespace gleanor {

// "@css:" rules: one CSS selector, and in text mode a text mapper after the
// last "@".
class CSSAction : public Action {
 public:
  std::string formatRule(std::string_view rule) const override;
  const char* getType() const override { return "css"; }
  RuleValues parseFrom(const std::shared_ptr<const Document>& doc, uint32_t start,
                       std::string_view rule, bool textMode) const override;
};

// Length of the "^[-+]?@css:" prefix at the start of the rule, or 0.
size_t cssPrefixLength(std::string_view rule);

}  // namespace gleanor
