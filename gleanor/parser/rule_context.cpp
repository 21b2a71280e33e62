#include "rule_context.h"

#include "html_adapter.h"

namespace gleanor {

std::shared_ptr<const Document> PageData::document() const {
  std::call_once(once_, [this] { doc_ = parseHtml(text_); });
  return doc_;
}

}  // namespace gleanor
