#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gleanor.h"

namespace gleanor_test {

using Texts = std::vector<std::string>;

// Copies a returned array and hands it back; nullopt for NULL.
inline std::optional<Texts> takeArray(char** array) {
  if (!array) return std::nullopt;
  Texts out;
  for (char** p = array; *p; ++p) out.emplace_back(*p);
  FreeSlice(array);
  return out;
}

inline std::string takeString(char* s) {
  std::string out = s ? s : "<NULL>";
  FreeStr(s);
  return out;
}

// A page stored for the duration of a scope.
class Page {
 public:
  explicit Page(const char* html) : id_(takeString(StartTransaction(html))) {}
  ~Page() { EndTransaction(id_.c_str()); }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  const char* id() const { return id_.c_str(); }
  std::optional<Texts> str(const std::string& rule) const {
    return takeArray(ParseRuleStr(id_.c_str(), rule.c_str()));
  }
  std::string raw(const std::string& rule) const {
    return takeString(ParseRuleRaw(id_.c_str(), rule.c_str()));
  }

 private:
  std::string id_;
};

// A batch ended at the end of a scope.
class Batch {
 public:
  Batch(const Page& page, const std::string& rule) : id_(page.raw(rule)) {}
  ~Batch() { EndTransaction(id_.c_str()); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  const char* id() const { return id_.c_str(); }
  int64_t size() const { return QueryBatchResultSize(id_.c_str()); }
  std::optional<Texts> str(const std::string& rule, int64_t index) const {
    return takeArray(ParseRuleStrForParent(id_.c_str(), rule.c_str(), index));
  }

 private:
  std::string id_;
};

// Text-mode result of a rule on a page; an empty list stands for NULL.
inline Texts evalStr(const char* html, const std::string& rule) {
  Page page(html);
  std::optional<Texts> r = page.str(rule);
  if (r) {
    EXPECT_FALSE(r->empty()) << "an empty result must be NULL";
  }
  return r.value_or(Texts{});
}

// Output written to standard output while `f` runs.
template <class F>
std::string capturedStdout(F&& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

inline int countLines(const std::string& s, const std::string& marker) {
  int n = 0;
  for (size_t p = s.find(marker); p != std::string::npos; p = s.find(marker, p + 1)) ++n;
  return n;
}

}  // namespace gleanor_test
