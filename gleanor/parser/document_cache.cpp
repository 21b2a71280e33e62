/*
 * Remembers the trees of recently parsed texts in a list ordered by last use, guarded by one
 * mutex. A lookup compares hashes first and the full text after that, so a hash collision cannot
 * return the wrong tree. On a miss the lock is released for parsing, then the list is checked
 * again before the new entry goes in and old ones are evicted from the back. Text and tree are
 * held through shared pointers, so a tree that is evicted or cleared lives on while a caller still
 * holds it.
 */
#include "document_cache.h"

#include <cstring>
#include <list>
#include <mutex>

namespace gleanor {

namespace {

// Folds the 128-bit product into 64 bits, so the high half, which a plain multiplication would
// discard, also affects the result.
inline uint64_t mix(uint64_t a, uint64_t b) {
  __uint128_t r = static_cast<__uint128_t>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

}  // namespace

uint64_t hashText(std::string_view s) {
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull,
                     k2 = 0x8ebc6af09c88c6e3ull;
  const char* p = s.data();
  size_t n = s.size();
  uint64_t h = k0 ^ mix(n, k1);
  uint64_t a = h, b = h ^ k2;
  while (n >= 16) {
    uint64_t x, y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, p + 8, 8);
    a = mix(a ^ x, k1);
    b = mix(b ^ y, k2);
    p += 16;
    n -= 16;
  }
  // The last 0 to 15 bytes are padded with zeros. Texts that pad to the same bytes, such as "a"
  // and "a" plus a zero byte, still start from different seeds because the length went into h.
  uint64_t tail[2] = {0, 0};
  std::memcpy(tail, p, n);
  a = mix(a ^ tail[0], k1);
  b = mix(b ^ tail[1], k2);
  return mix(a ^ k0, b ^ k1);
}

struct DocumentCache::State {
  struct Entry {
    uint64_t hash;
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const Document> doc;
    size_t bytes;
  };
  mutable std::mutex mutex;
  std::atomic<uint64_t> parses{0};
  std::list<Entry> entries;  // most recently used first
  size_t bytes = 0;

  // Under the lock: the entry for the text, moved to the front; null when absent.
  const Entry* find(uint64_t hash, std::string_view text) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->hash != hash || it->text->size() != text.size() || *it->text != text) continue;
      // Relinks the list node in place, so nothing is copied and pointers to entries stay valid.
      if (it != entries.begin()) entries.splice(entries.begin(), entries, it);
      return &entries.front();
    }
    return nullptr;
  }
};

DocumentCache::DocumentCache() : state_(std::make_unique<State>()) {}
DocumentCache::~DocumentCache() = default;

DocumentCache& DocumentCache::instance() {
  // Never destroyed: callers on other threads may still use it at exit.
  static DocumentCache* cache = new DocumentCache();
  return *cache;
}

std::shared_ptr<const Document> DocumentCache::get(
    const std::shared_ptr<const std::string>& text,
    const std::function<std::shared_ptr<const Document>(std::string_view)>& parse) {
  const uint64_t hash = hashText(*text);
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (const State::Entry* e = state_->find(hash, *text)) return e->doc;
  }
  // Two threads that miss on one text may both parse it. The second to take the lock finds the
  // first one's entry below and returns that tree, dropping its own; parses counts both. The
  // callback must not return null, as the tree is measured next.
  std::shared_ptr<const Document> doc = parse(*text);
  state_->parses.fetch_add(1, std::memory_order_relaxed);
  const size_t bytes = text->size() + doc->memoryUse();
  if (bytes > kMaxBytes) return doc;  // never kept: it would evict everything else
  // The order of these two declarations matters: locals are destroyed in reverse, so the mutex is
  // unlocked before the evicted trees are freed.
  std::list<State::Entry> evicted;  // released outside the lock
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (const State::Entry* e = state_->find(hash, *text)) return e->doc;  // parsed meanwhile
  state_->entries.push_front({hash, text, doc, bytes});
  state_->bytes += bytes;
  // The new entry is at the front and fits the byte limit alone, so dropping from the back meets
  // that limit before reaching it.
  while (state_->entries.size() > kMaxEntries || state_->bytes > kMaxBytes) {
    state_->bytes -= state_->entries.back().bytes;
    evicted.splice(evicted.begin(), state_->entries, std::prev(state_->entries.end()));
  }
  return doc;
}

size_t DocumentCache::entries() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->entries.size();
}

size_t DocumentCache::bytes() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->bytes;
}

uint64_t DocumentCache::parses() const { return state_->parses.load(std::memory_order_relaxed); }

void DocumentCache::clear() {
  // Declared before the lock so that the old trees are freed after the mutex is released.
  std::list<State::Entry> old;
  std::lock_guard<std::mutex> lock(state_->mutex);
  old.swap(state_->entries);
  state_->bytes = 0;
}

}  // namespace gleanor
