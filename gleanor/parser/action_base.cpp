/*
 * Picks the starting point for a rule by the kind of context, and turns selected nodes into either
 * texts or raw items.
 */
#include "action_base.h"

#include "text_mapper.h"

namespace gleanor {

RuleValues Action::parseEach(const RuleContext& context, std::string_view rule,
                             bool textMode) const {
  RuleValues out;
  switch (context.kind) {
    case RuleContext::Kind::Page:
      if (rule.empty()) {
        // Answered without calling document(), so an empty operand asks for no parsed tree. In raw
        // mode kPageItem stands for the page and doc stays unset.
        if (textMode)
          out.texts.push_back(context.page->text());
        else
          out.items.push_back(kPageItem);
        return out;
      }
      return parseFrom(context.page->document(), 0, rule, textMode);
    case RuleContext::Kind::Element:
      return parseFrom(context.doc, context.node, rule, textMode);
    case RuleContext::Kind::Nothing:
      break;
  }
  return out;
}

RuleValues selectionToInterface(const std::shared_ptr<const Document>& doc,
                                const std::vector<uint32_t>& items, bool textMode,
                                const TextMapper& mapper) {
  RuleValues out;
  if (textMode) {
    out.texts = filterText(*doc, items, mapper);
  } else {
    out.items = items;
    out.doc = doc;
  }
  return out;
}

}  // namespace gleanor
