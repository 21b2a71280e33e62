// Many threads on shared ids: pages parsed on first use, batches read while
// other threads end and make ids, arrays released from every thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gleanor_internal.h"
#include "gleanor_test_support.h"

using namespace gleanor_test;

namespace {

// Each chapter's link and name are built from its index, so a reader can work out the expected
// text of any element: chapter 3 has the href "/b/3.html" and the name "第3章".
std::string makeToc(int chapters) {
  std::string html = "<html><body><dl id=\"list\">";
  for (int i = 0; i < chapters; ++i)
    html += "<dd><a href=\"/b/" + std::to_string(i) + ".html\">第" + std::to_string(i) +
            "章</a></dd>";
  return html + "</dl></body></html>";
}

}  // namespace

TEST(Concurrency, SharedIdsFromManyThreads) {
  // Both counts are compared with these starting values at the end, so the test does not depend on
  // them being zero when it begins.
  const int64_t ids = GleanorInternalStoredIds();
  const int64_t arrays = GleanorInternalHeldArrays();
  const int kChapters = 40;
  const std::string toc = makeToc(kChapters);
  std::string tid = takeString(StartTransaction(toc.c_str()));
  std::string bid = takeString(ParseRuleRaw(tid.c_str(), "id.list@tag.dd"));
  ASSERT_EQ(QueryBatchResultSize(bid.c_str()), kChapters);

  // Workers only count mismatches here; the total is checked once every thread has been joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 60; ++round) {
        // 7 and 40 share no factor, so 40 rounds in a row visit every chapter once and 60 rounds
        // cover them all. Thread 3 starts at 3 and in round 6 reads (42 + 3) % 40 = 5.
        int i = (round * 7 + t) % kChapters;
        auto name = takeArray(ParseRuleStrForParent(bid.c_str(), "tag.a@text", i));
        if (!name || name->at(0) != "第" + std::to_string(i) + "章") ++failures;
        // The tail has no replacement, so the matched ".html" is deleted and "/b/5.html" becomes
        // "/b/5".
        auto href = takeArray(ParseRuleStrForParent(bid.c_str(), "@css:a@href##\\.html", i));
        if (!href || href->at(0) != "/b/" + std::to_string(i)) ++failures;

        auto all = takeArray(ParseRuleStr(tid.c_str(), round % 2 ? "tag.dd@text" : "@css:dd a@text"));
        if (!all || all->size() != static_cast<size_t>(kChapters)) ++failures;

        // A private page and batch, made and ended while the others read.
        char* own = StartTransaction(toc.c_str());
        char* ownBatch = ParseRuleRaw(own, "tag.dd.-1");
        // The page id ends before its batch is read, so the batch must keep what it needs alive by
        // itself. It holds one element, the last dd, hence index 0 and chapter 39 below.
        EndTransaction(own);
        auto last = takeArray(ParseRuleStrForParent(ownBatch, "text", 0));
        if (!last || last->at(0) != "第" + std::to_string(kChapters - 1) + "章") ++failures;
        EndTransaction(ownBatch);
        FreeStr(ownBatch);
        FreeStr(own);
      }
    });
  }
  // One more thread keeps making and ending batches of the shared page.
  threads.emplace_back([&] {
    for (int round = 0; round < 200; ++round) {
      std::string b = takeString(ParseRuleRaw(tid.c_str(), "tag.a"));
      if (QueryBatchResultSize(b.c_str()) != kChapters) ++failures;
      EndTransaction(b.c_str());
    }
  });
  // Joining comes before the counter is read and before the shared ids end; otherwise a late
  // reader would meet an ended id and count a false failure.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);

  EndTransaction(bid.c_str());
  EndTransaction(tid.c_str());
  EXPECT_EQ(GleanorInternalStoredIds(), ids);
  EXPECT_EQ(GleanorInternalHeldArrays(), arrays);
}

// Whether a read comes before or after the end of its id depends on timing, so the results are
// released unchecked and no text is expected.
TEST(Concurrency, EndingAnIdWhileOthersEvaluateIsSafe) {
  const std::string toc = makeToc(200);
  for (int round = 0; round < 20; ++round) {
    std::string tid = takeString(StartTransaction(toc.c_str()));
    std::string bid = takeString(ParseRuleRaw(tid.c_str(), "tag.dd"));
    std::atomic<bool> go{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        while (!go.load()) std::this_thread::yield();
        for (int k = 0; k < 20; ++k) {
          FreeSlice(ParseRuleStr(tid.c_str(), "tag.a@href"));
          FreeSlice(ParseRuleStrForParent(bid.c_str(), "tag.a@text", k));
        }
      });
    }
    // The readers spin until this store, so that the two calls below overlap with their loops
    // instead of running before the threads have started.
    go = true;
    EndTransaction(tid.c_str());
    EndTransaction(bid.c_str());
    // The threads hold tid, bid and go by reference, so they must finish before the round's locals
    // are destroyed.
    for (auto& r : readers) r.join();
  }
}
