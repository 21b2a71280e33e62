#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gleanor {

// The "##pattern[##replacement[##]]" tail of a rule.
struct RegexTail {
  bool present = false;
  std::string pattern;
  std::string replacement;
  bool firstOnly = false;

  static RegexTail parse(std::string_view tail);  // tail starts with "##", or is empty
};

// Applies the tail to every text in place. Throws RuleFailure when the pattern
// does not compile and there is at least one text.
void regexpFilter(std::vector<std::string>& texts, const RegexTail& tail);

}  // namespace gleanor
