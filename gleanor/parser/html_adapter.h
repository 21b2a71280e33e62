#pragma once

#include <memory>
#include <string_view>

#include "document.h"

namespace gleanor {

// Parses page text with the HTML5 parser into a Document. Accepts any text;
// ill-formed UTF-8 is repaired first. Safe to call from any thread (each
// thread keeps its own parser).
std::shared_ptr<const Document> parseHtml(std::string_view page);

}  // namespace gleanor
