#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document.h"

namespace gleanor {

// A stored page: its text, and the document parsed from it on first use.
class PageData {
 public:
  explicit PageData(std::string text)
      : text_(std::make_shared<const std::string>(std::move(text))) {}
  const std::string& text() const { return *text_; }
  // The page's tree: parsed on first use, or taken from the cache of recently
  // parsed page texts; later calls (from any thread) share the result.
  std::shared_ptr<const Document> document() const;

 private:
  const std::shared_ptr<const std::string> text_;
  mutable std::once_flag once_;
  mutable std::shared_ptr<const Document> doc_;
};

// Item value meaning "the page text itself" (an empty rule on a page).
inline constexpr uint32_t kPageItem = kNoNode;

// The elements a raw-mode rule selected.
struct BatchResult {
  std::string queryType;                // "css" or "jsoup"
  std::shared_ptr<const PageData> page;  // the page the rule ran on (for kPageItem items)
  std::shared_ptr<const Document> doc;   // the tree the element items point into
  std::vector<uint32_t> items;           // node indices, or kPageItem
};

// What a rule is applied to.
struct RuleContext {
  enum class Kind { Nothing, Page, Element };
  Kind kind = Kind::Nothing;
  std::shared_ptr<const PageData> page;  // Kind::Page
  std::shared_ptr<const Document> doc;   // Kind::Element
  uint32_t node = 0;                     // Kind::Element
};

// Result of evaluating one operand or a whole rule: element items in raw mode,
// texts in text mode.
struct RuleValues {
  std::vector<uint32_t> items;
  std::vector<std::string> texts;
  std::shared_ptr<const Document> doc;  // the tree the items point into (raw mode)

  size_t size(bool textMode) const { return textMode ? texts.size() : items.size(); }
};

}  // namespace gleanor
