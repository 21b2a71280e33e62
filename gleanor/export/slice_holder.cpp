/*
 * Records live arrays by address in a set split into 32 shards, each under its own mutex, so
 * threads working on different shards do not wait for each other.
 */
#include "slice_holder.h"

#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace gleanor {

namespace {
constexpr size_t kShards = 32;

// Drops the low four bits, which allocation alignment tends to leave zero: 0x1230 gives 0x123 ^
// 0x1 = 290, hence shard 2.
size_t shardOf(char** p) {
  auto v = reinterpret_cast<uintptr_t>(p);
  return static_cast<size_t>((v >> 4) ^ (v >> 12)) % kShards;
}
}  // namespace

struct SliceHolder::Shard {
  mutable std::mutex mutex;
  std::unordered_set<char**> arrays;
};

SliceHolder::SliceHolder() : shards_(new Shard[kShards]) {}
SliceHolder::~SliceHolder() { delete[] shards_; }

SliceHolder& SliceHolder::instance() {
  // Never deleted, so calls during process exit still find it.
  static SliceHolder* holder = new SliceHolder();
  return *holder;
}

void SliceHolder::hold(char** array) {
  Shard& s = shards_[shardOf(array)];
  std::lock_guard<std::mutex> lock(s.mutex);
  s.arrays.insert(array);
}

bool SliceHolder::release(char** array) {
  Shard& s = shards_[shardOf(array)];
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.arrays.erase(array) > 0;
}

size_t SliceHolder::size() const {
  size_t n = 0;
  for (size_t i = 0; i < kShards; ++i) {
    std::lock_guard<std::mutex> lock(shards_[i].mutex);
    n += shards_[i].arrays.size();
  }
  return n;
}

}  // namespace gleanor
