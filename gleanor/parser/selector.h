#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"

namespace gleanor {

// A compiled CSS selector group. Supports type, universal, id, class and
// attribute selectors (presence, =, ~=, |=, ^=, $=, *=, != and the "i" flag),
// the descendant, child, adjacent and general sibling combinators, and the
// pseudo-classes :not(), :nth-child(), :nth-last-child(), :nth-of-type(),
// :nth-last-of-type(), :first-/:last-/:only-child, :first-/:last-/:only-of-type,
// :empty, :root, :contains() and :containsOwn().
class Selector {
 public:
  // Returns nullptr when the text is not a valid selector (it then matches nothing).
  static std::shared_ptr<const Selector> compile(std::string_view text);

  struct Impl;
  explicit Selector(std::unique_ptr<Impl> impl);
  ~Selector();
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Evaluates one selector against one document. Keeps memo tables between
// calls, so reuse it for all the start nodes of one step.
class SelectorMatcher {
 public:
  SelectorMatcher(const Selector& selector, const Document& doc);
  ~SelectorMatcher();
  SelectorMatcher(const SelectorMatcher&) = delete;
  SelectorMatcher& operator=(const SelectorMatcher&) = delete;

  bool matches(uint32_t node);
  // Appends the descendants of `node` (not the node itself) that match, in
  // document order.
  void matchDescendants(uint32_t node, std::vector<uint32_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gleanor
