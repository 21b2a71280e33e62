#pragma once

#include <memory>
#include <string_view>

#include "document.h"

namespace gleanor {

// Parses page text with the HTML5 parser into a Document. Accepts any text;
// ill-formed UTF-8 is repaired first. Safe to call from any thread (each
// thread keeps its own parser).
std::shared_ptr<const Document> parseHtml(std::string_view page);

// For tests: 1 when the fast parser takes the page and builds the same tree
// as the full HTML5 parser, 0 when it declines the page, -1 when the trees
// differ (`why` then says where).
int fastParseAgreement(std::string_view page, std::string* why);

}  // namespace gleanor
