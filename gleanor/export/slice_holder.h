#pragma once

#include <cstddef>

namespace gleanor {

// Keeps every string array handed to C callers until it is released, so that
// FreeSlice can tell a live array from any other pointer.
class SliceHolder {
 public:
  static SliceHolder& instance();

  void hold(char** array);
  // Removes the array; true when it was held (only one caller ever gets true).
  bool release(char** array);
  size_t size() const;

  SliceHolder();
  ~SliceHolder();

 private:
  struct Shard;
  Shard* shards_;
};

}  // namespace gleanor
