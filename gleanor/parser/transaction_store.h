#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "rule_context.h"

namespace gleanor {

// What is stored under one id: a page or a batch (at most one is set).
struct StoreEntry {
  std::shared_ptr<const PageData> page;
  std::shared_ptr<const BatchResult> batch;
};

// The process-wide map from ids to pages and batches. Safe for any number of
// concurrent callers; lookups hand out their own references, so removing an
// id never disturbs an evaluation that is using it.
class TransactionStore {
 public:
  static TransactionStore& instance();

  // A new random (version 4) UUID in lower-case canonical form.
  static std::string newId();

  void storePage(std::string_view id, std::shared_ptr<const PageData> page);
  void storeBatch(std::string_view id, std::shared_ptr<const BatchResult> batch);
  StoreEntry find(std::string_view id) const;
  void remove(std::string_view id);
  size_t size() const;

  TransactionStore();
  ~TransactionStore();

 private:
  struct Shard;
  void put(std::string_view id, StoreEntry entry);
  std::unique_ptr<Shard[]> shards_;
};

}  // namespace gleanor
