// The trees of recently parsed page texts are reused by later transactions on
// the same text, within a bound, and from any number of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gleanor_internal.h"
#include "gleanor_test_support.h"

using namespace gleanor_test;

namespace {

// A page no other test parses: `tag` is part of its text.
std::string uniquePage(const std::string& tag, int n) {
  static std::atomic<int> serial{0};
  return "<html><body><div class=\"t\">" + tag + "-" + std::to_string(n) + "-" +
         std::to_string(serial++) + "</div><a href=\"/next\">下一页</a></body></html>";
}

int64_t parses() { return GleanorInternalPageParses(); }

}  // namespace

TEST(PageCache, SecondTransactionOnTheSameTextIsNotParsedAgain) {
  const std::string html = uniquePage("same", 0);
  const int64_t before = parses();
  {
    Page first(html.c_str());
    EXPECT_EQ(first.str("@css:div.t@text"), std::optional<Texts>({html.substr(27, html.find("</div>") - 27)}));
  }
  EXPECT_EQ(parses(), before + 1);
  // The first transaction is over; its tree is still there for the next one.
  Page second(html.c_str());
  EXPECT_EQ(second.str("text.下一页@href"), std::optional<Texts>({"/next"}));
  EXPECT_EQ(parses(), before + 1);
  // So is a batch made from it, which outlives both.
  Batch batch(second, "tag.a");
  EXPECT_EQ(batch.str("text", 0), std::optional<Texts>({"下一页"}));
  EXPECT_EQ(parses(), before + 1);
}

TEST(PageCache, TextsThatDifferInOneByteAreParsedApart) {
  std::string a = uniquePage("byte", 1);
  std::string b = a;
  b[b.find("/next\"") + 4] = 'X';  // the href becomes "/nexX"
  const int64_t before = parses();
  EXPECT_EQ(evalStr(a.c_str(), "tag.a@href"), Texts({"/next"}));
  EXPECT_EQ(evalStr(b.c_str(), "tag.a@href"), Texts({"/nexX"}));
  EXPECT_EQ(parses(), before + 2);
}

TEST(PageCache, KeepsAtMostItsBoundAndForgetsTheOldestFirst) {
  const int kPages = 3 * GLEANOR_CACHED_TREES_MAX;
  std::vector<std::string> pages;
  for (int i = 0; i < kPages; ++i) {
    pages.push_back(uniquePage("bound", i));
    evalStr(pages.back().c_str(), "tag.a@href");
    EXPECT_LE(GleanorInternalCachedTrees(), GLEANOR_CACHED_TREES_MAX);
    EXPECT_LE(GleanorInternalCachedTreeBytes(), GLEANOR_CACHED_TREE_BYTES_MAX);
  }
  EXPECT_EQ(GleanorInternalCachedTrees(), GLEANOR_CACHED_TREES_MAX);
  int64_t before = parses();
  evalStr(pages.back().c_str(), "tag.a@href");  // the newest: still kept
  EXPECT_EQ(parses(), before);
  evalStr(pages.front().c_str(), "tag.a@href");  // the oldest: long gone
  EXPECT_EQ(parses(), before + 1);
}

TEST(PageCache, ManyThreadsOnSharedAndOwnTextsAgree) {
  // A few texts every thread shares, and one text per thread and round that
  // keeps pushing trees out of the cache while the others are read.
  std::vector<std::string> shared;
  for (int i = 0; i < 3; ++i) shared.push_back(uniquePage("shared", i));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const std::string own = uniquePage("own", t * 1000 + round);
        const std::string& page = (round % 2) ? own : shared[(round + t) % shared.size()];
        char* tid = StartTransaction(page.c_str());
        char* bid = ParseRuleRaw(tid, "tag.a");
        auto text = takeArray(ParseRuleStr(tid, "@css:div.t@text"));
        if (!text || page.find(text->at(0)) == std::string::npos) ++failures;
        EndTransaction(tid);
        auto href = takeArray(ParseRuleStrForParent(bid, "href", 0));
        if (!href || href->at(0) != "/next") ++failures;
        EndTransaction(bid);
        FreeStr(bid);
        FreeStr(tid);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(GleanorInternalCachedTrees(), GLEANOR_CACHED_TREES_MAX);
}
