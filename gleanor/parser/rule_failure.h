#pragma once

#include <stdexcept>
#include <string>

namespace gleanor {

// A failure that abandons one rule evaluation. The C interface catches it,
// logs one line and answers with an empty result.
class RuleFailure : public std::runtime_error {
 public:
  explicit RuleFailure(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace gleanor
