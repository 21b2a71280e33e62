#pragma once

#include <string_view>

#include "document.h"

namespace gleanor {

// Builds the tree of a page whose markup is plain enough that HTML5 tree
// construction has nothing to repair: a doctype (or none), html, head and body
// as written or implied, well-nested elements of a known set, void elements,
// comments, script, style and title contents, and the common character
// references. Whatever falls outside that (tables, foreign content, misnested
// or implied end tags other than those of html, head and body, unknown
// elements or references, carriage returns, NUL ...) makes it decline: it then
// returns false and `doc` must be discarded, and the page goes to the full
// HTML5 parser. An accepted page gives the same tree as the full parser.
// `page` must be well-formed UTF-8.
bool fastParseHtml(std::string_view page, Document& doc);

}  // namespace gleanor
