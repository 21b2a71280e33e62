/*
 * Keeps pages and batches in memory under UUID keys, spread over shards with a mutex each, so that
 * calls on different shards do not wait for one another. newId makes ids in the form parseKey
 * accepts; put, find and remove parse the id into a 128-bit key and choose the shard from its low
 * half. An id in another form is ignored on writing and finds nothing on reading. Entries stay
 * until they are removed or replaced.
 */
#include "transaction_store.h"

#include <uuid/uuid.h>

#include <mutex>
#include <unordered_map>

namespace gleanor {

namespace {

// The shard is lo % 64, the last six bits of the id, which are random in a version 4 UUID.
constexpr size_t kShards = 64;

struct Key {
  uint64_t hi = 0, lo = 0;
  bool operator==(const Key& o) const { return hi == o.hi && lo == o.lo; }
};

struct KeyHash {
  // Keys within a shard share the low six bits of lo, so hi is mixed in to tell them apart.
  size_t operator()(const Key& k) const { return static_cast<size_t>(k.lo ^ (k.hi * 0x9E3779B97F4A7C15ull)); }
};

// Lower-case hexadecimal digits only: upper case is not the canonical form,
// so such an id was never handed out.
struct HexTable {
  int8_t v[256];
  constexpr HexTable() : v() {
    for (int i = 0; i < 256; ++i) v[i] = -1;
    for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) v['a' + i] = static_cast<int8_t>(10 + i);
  }
};
constexpr HexTable kHex;

// Parses the canonical 36-character form; false for anything else.
bool parseKey(std::string_view id, Key* key) {
  // This must come first: the reads below go up to index 35.
  if (id.size() != 36) return false;
  if (id[8] != '-' || id[13] != '-' || id[18] != '-' || id[23] != '-') return false;
  // Positions of the digits, stepping over the hyphens at 8, 13, 18 and 23.
  static constexpr uint8_t kDigits[32] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11,
                                          12, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25,
                                          26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
  uint64_t hi = 0, lo = 0;
  int bad = 0;
  for (int k = 0; k < 16; ++k) {
    int v = kHex.v[static_cast<unsigned char>(id[kDigits[k]])];
    // A non-digit gives -1, whose sign bit stays set through every later OR, so one test after
    // both loops is enough.
    bad |= v;
    hi = (hi << 4) | static_cast<uint64_t>(v & 0xF);
  }
  for (int k = 16; k < 32; ++k) {
    int v = kHex.v[static_cast<unsigned char>(id[kDigits[k]])];
    bad |= v;
    lo = (lo << 4) | static_cast<uint64_t>(v & 0xF);
  }
  if (bad < 0) return false;
  key->hi = hi;
  key->lo = lo;
  return true;
}

}  // namespace

struct TransactionStore::Shard {
  // Mutable so that find can lock it through a const Shard.
  mutable std::mutex mutex;
  std::unordered_map<Key, StoreEntry, KeyHash> map;
};

TransactionStore::TransactionStore() : shards_(new Shard[kShards]) {}
TransactionStore::~TransactionStore() = default;

TransactionStore& TransactionStore::instance() {
  // Never destroyed: callers on other threads may still use it at exit.
  static TransactionStore* store = new TransactionStore();
  return *store;
}

std::string TransactionStore::newId() {
  uuid_t u;
  uuid_generate_random(u);
  // 36 characters and the terminating null.
  char text[37];
  uuid_unparse_lower(u, text);
  return std::string(text, 36);
}

void TransactionStore::put(std::string_view id, StoreEntry entry) {
  Key k;
  if (!parseKey(id, &k)) return;
  Shard& s = shards_[k.lo % kShards];
  StoreEntry old;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // A new key gets an empty slot. The whole entry is replaced, so storing a batch under a page's
    // id drops the page.
    StoreEntry& slot = s.map[k];
    old = std::move(slot);
    slot = std::move(entry);
  }
  // `old` (if any) is released outside the lock.
}

void TransactionStore::storePage(std::string_view id, std::shared_ptr<const PageData> page) {
  put(id, StoreEntry{std::move(page), nullptr});
}

void TransactionStore::storeBatch(std::string_view id, std::shared_ptr<const BatchResult> batch) {
  put(id, StoreEntry{nullptr, std::move(batch)});
}

StoreEntry TransactionStore::find(std::string_view id) const {
  Key k;
  if (!parseKey(id, &k)) return {};
  const Shard& s = shards_[k.lo % kShards];
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.map.find(k);
  if (it == s.map.end()) return {};
  // The copy is made under the lock, so the caller holds its own references before a remove can
  // drop the stored ones.
  return it->second;
}

void TransactionStore::remove(std::string_view id) {
  Key k;
  if (!parseKey(id, &k)) return;
  Shard& s = shards_[k.lo % kShards];
  // Declared outside the locked block, so a page or batch losing its last reference is destroyed
  // after the mutex is released.
  StoreEntry old;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.map.find(k);
    if (it == s.map.end()) return;
    old = std::move(it->second);
    s.map.erase(it);
  }
}

size_t TransactionStore::size() const {
  size_t n = 0;
  for (size_t i = 0; i < kShards; ++i) {
    // Shards are locked one after another, so with concurrent writers the sum may match no single
    // moment.
    std::lock_guard<std::mutex> lock(shards_[i].mutex);
    n += shards_[i].map.size();
  }
  return n;
}

}  // namespace gleanor
