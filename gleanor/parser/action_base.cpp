#include "action_base.h"

#include "text_mapper.h"

namespace gleanor {

RuleValues selectionToInterface(const std::shared_ptr<const Document>& doc,
                                std::vector<uint32_t> items, bool textMode,
                                const TextMapper& mapper) {
  RuleValues out;
  if (textMode) {
    out.texts = filterText(*doc, items, mapper);
  } else {
    out.items = std::move(items);
    out.doc = doc;
  }
  return out;
}

}  // namespace gleanor
