#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "action_base.h"

namespace gleanor {

class Selector;

// Translation of one "@" step of a selector-path rule.
struct StepQuery {
  std::string query;  // CSS selector text, or "children"
  std::vector<int64_t> indices;
  std::vector<int64_t> exclusions;
};

StepQuery remapToCssQuery(std::string_view step);
std::vector<int64_t> indexStringToArray(std::string_view text);
std::vector<uint32_t> filterIndex(const std::vector<uint32_t>& items,
                                  const std::vector<int64_t>& indices,
                                  const std::vector<int64_t>& exclusions);

// Selector-path rules: "@"-separated steps (id., tag., class., text., children,
// or plain CSS, each with optional ".index" and "!exclusion" lists), and in
// text mode a text mapper as the last part.
class JsoupAction : public Action {
 public:
  std::string formatRule(std::string_view rule) const override;
  const char* getType() const override { return "jsoup"; }
  RuleValues parseFrom(const std::shared_ptr<const Document>& doc, uint32_t start,
                       std::string_view rule, bool textMode) const override;
};

}  // namespace gleanor
