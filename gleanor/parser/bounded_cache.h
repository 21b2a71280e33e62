#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gleanor {

// A per-thread memo of values derived from rule texts. Bounded in entries and
// in approximate bytes: when either limit would be passed it simply starts
// over, which keeps lookups cheap and memory flat whatever the rules are.
template <class V>
class BoundedCache {
 public:
  BoundedCache(size_t capacity, size_t byteBudget = 4u << 20)
      : capacity_(capacity), budget_(byteBudget) {}

  const V* find(std::string_view key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  // `cost`: approximate bytes the value holds besides its key.
  const V& put(std::string_view key, V value, size_t cost = 0) {
    size_t add = key.size() + cost + 64;
    if (map_.size() >= capacity_ || bytes_ + add > budget_) {
      map_.clear();
      bytes_ = 0;
    }
    bytes_ += add;
    return map_.insert_or_assign(std::string(key), std::move(value)).first->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  size_t capacity_;
  size_t budget_;
  size_t bytes_ = 0;
  std::unordered_map<std::string, V, Hash, std::equal_to<>> map_;
};

}  // namespace gleanor
