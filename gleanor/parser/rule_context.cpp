/*
 * Fetches a page's tree through the shared document cache on first use and keeps it for later
 * calls.
 */
#include "rule_context.h"

#include "document_cache.h"
#include "html_adapter.h"

namespace gleanor {

// If parsing throws, std::call_once leaves the flag unset, so the next call tries again.
std::shared_ptr<const Document> PageData::document() const {
  std::call_once(once_, [this] { doc_ = DocumentCache::instance().get(text_, parseHtml); });
  return doc_;
}

}  // namespace gleanor
