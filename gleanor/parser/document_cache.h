#pragma once

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "document.h"
#include "gleanor_internal.h"

namespace gleanor {

// The parsed trees of the last few page texts, keyed by the text itself, so
// that a second transaction on the same page (the novel side opens one per
// page rule) does not parse it again. Bounded in entries and in bytes (text
// plus tree); the least recently used entry goes first. Safe for any number of
// concurrent callers; trees are immutable and shared.
class DocumentCache {
 public:
  static constexpr size_t kMaxEntries = GLEANOR_CACHED_TREES_MAX;
  static constexpr size_t kMaxBytes = GLEANOR_CACHED_TREE_BYTES_MAX;

  static DocumentCache& instance();

  // The tree of `text`: the cached one when the same text was parsed lately,
  // otherwise `parse(text)`, which is then kept. `parse` runs outside the lock.
  std::shared_ptr<const Document> get(
      const std::shared_ptr<const std::string>& text,
      const std::function<std::shared_ptr<const Document>(std::string_view)>& parse);

  size_t entries() const;
  size_t bytes() const;
  // How many times `get` parsed (found no tree to reuse) since the start.
  uint64_t parses() const;
  void clear();

  DocumentCache();
  ~DocumentCache();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A fast 64-bit hash of a text (not for adversarial use: keys are compared in full).
uint64_t hashText(std::string_view s);

}  // namespace gleanor
