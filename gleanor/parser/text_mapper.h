#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document.h"

namespace gleanor {

// The last "@" part of a text-mode rule: which text to take from an element.
struct TextMapper {
  enum class Kind { All, Tag, Text, OwnText, TextNodes, Html, Href, Attribute };
  Kind kind = Kind::Attribute;
  std::string attribute;  // Kind::Attribute

  static TextMapper parse(std::string_view text);
};

std::string mapText(const Document& doc, uint32_t node, const TextMapper& mapper);

// One mapped text per item, in order.
std::vector<std::string> filterText(const Document& doc, const std::vector<uint32_t>& items,
                                    const TextMapper& mapper);

}  // namespace gleanor
