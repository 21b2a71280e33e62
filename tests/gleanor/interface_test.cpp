// The C interface: ids, memory rules, wrong and unknown ids, batches.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "gleanor_internal.h"
#include "gleanor_test_support.h"

using namespace gleanor_test;

namespace {

// Accepts just the canonical 36-character form: hyphens at indexes 8, 13, 18 and 23 and lower-case
// hex digits elsewhere. An upper-case digit fails, because the tests also rely on ids having one
// spelling.
bool isV4Uuid(const std::string& id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (id[i] != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(id[i])) ||
               std::isupper(static_cast<unsigned char>(id[i]))) {
      return false;
    }
  }
  // Index 14 opens the third group and holds the version digit; index 19 opens the fourth and
  // holds the variant. strchr would also match a terminating NUL, but the loop has already proved
  // that id[19] is a hex digit.
  return id[14] == '4' && std::strchr("89ab", id[19]) != nullptr;
}

// Texts and links are numbered in step, so a result shows which item it came from: index 2 is
// "three" with "/3". EmptyRawRuleStoresThePageItself expects this exact text back, so a change in
// its markup can break that test.
const char* const kList = "<ul><li><a href=\"/1\">one</a></li><li><a href=\"/2\">two</a></li>"
                          "<li><a href=\"/3\">three</a></li></ul>";

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

extern "C" int gleanor_c_round_trip(void);

TEST(Transactions, UsableFromC) { EXPECT_EQ(gleanor_c_round_trip(), 1); }

TEST(Transactions, IdsAreFreshLowerCaseVersion4Uuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string id = takeString(StartTransaction("<p>x</p>"));
    EXPECT_TRUE(isV4Uuid(id)) << id;
    // insert reports false for a duplicate. Page ids and batch ids go into the same set, so the
    // two kinds must not collide with each other either.
    EXPECT_TRUE(seen.insert(id).second);
    std::string batch = takeString(ParseRuleRaw(id.c_str(), "tag.p"));
    EXPECT_TRUE(isV4Uuid(batch)) << batch;
    EXPECT_TRUE(seen.insert(batch).second);
    EndTransaction(batch.c_str());
    EndTransaction(id.c_str());
  }
}

TEST(Transactions, NullArgumentsReadAsEmptyTexts) {
  std::string id = takeString(StartTransaction(nullptr));
  EXPECT_TRUE(isV4Uuid(id));
  // A null rule selects the page's whole text, which is empty here, so the result is one empty
  // string and not NULL.
  EXPECT_EQ(takeArray(ParseRuleStr(id.c_str(), nullptr)), Texts{""});
  EXPECT_EQ(takeArray(ParseRuleStr(id.c_str(), "text")), Texts{""});
  // A null id, unlike a null rule, names no stored page and gives NULL.
  EXPECT_EQ(takeArray(ParseRuleStr(nullptr, "text")), std::nullopt);
  std::string batch = takeString(ParseRuleRaw(id.c_str(), nullptr));
  EXPECT_EQ(QueryBatchResultSize(batch.c_str()), 1);
  EXPECT_EQ(QueryBatchResultSize(nullptr), 0);
  EXPECT_EQ(takeArray(ParseRuleStrForParent(batch.c_str(), nullptr, 0)), Texts{""});
  // A text rule on an unknown batch prints one error line, whereas ParseRuleStr with an unknown id
  // prints nothing.
  std::string out = capturedStdout([] { EXPECT_FALSE(takeArray(ParseRuleStrForParent(nullptr, "text", 0))); });
  EXPECT_EQ(countLines(out, "parser error -> "), 1);
  EndTransaction(nullptr);
  EndTransaction(batch.c_str());
  EndTransaction(id.c_str());
  FreeStr(nullptr);
}

TEST(Transactions, ArraysAreNullTerminatedAndEmptyResultsAreNull) {
  Page page(kList);
  char** array = ParseRuleStr(page.id(), "tag.a@text");
  ASSERT_NE(array, nullptr);
  EXPECT_STREQ(array[0], "one");
  EXPECT_STREQ(array[1], "two");
  EXPECT_STREQ(array[2], "three");
  EXPECT_EQ(array[3], nullptr);
  FreeSlice(array);
  EXPECT_EQ(ParseRuleStr(page.id(), "tag.none@text"), nullptr);
}

TEST(Transactions, UnknownAndWrongKindIds) {
  Page page(kList);
  Batch batch(page, "tag.li");
  ASSERT_EQ(batch.size(), 3);
  const std::string unknown = "6f1c2a52-3d4e-4b8f-9a0b-1c2d3e4f5a6b";

  // Four misses that must stay silent: an id never issued, a batch id used as a page id, malformed
  // text, and the page's own id in upper case, since lookup is case-sensitive.
  std::string out = capturedStdout([&] {
    EXPECT_FALSE(takeArray(ParseRuleStr(unknown.c_str(), "tag.a@text")));
    EXPECT_FALSE(takeArray(ParseRuleStr(batch.id(), "tag.a@text")));
    EXPECT_FALSE(takeArray(ParseRuleStr("not an id", "tag.a@text")));
    EXPECT_FALSE(takeArray(ParseRuleStr(upper(page.id()).c_str(), "tag.a@text")));
  });
  EXPECT_EQ(countLines(out, "parser error -> "), 0) << out;

  // A raw rule returns a fresh id even when its page is not found. The batch behind it has size 0,
  // and the caller still has to end it.
  std::string b1 = takeString(ParseRuleRaw(unknown.c_str(), "tag.li"));
  std::string b2 = takeString(ParseRuleRaw(batch.id(), "tag.li"));
  EXPECT_TRUE(isV4Uuid(b1));
  EXPECT_TRUE(isV4Uuid(b2));
  EXPECT_EQ(QueryBatchResultSize(b1.c_str()), 0);
  EXPECT_EQ(QueryBatchResultSize(b2.c_str()), 0);
  EndTransaction(b1.c_str());
  EndTransaction(b2.c_str());

  EXPECT_EQ(QueryBatchResultSize(page.id()), 0);
  EXPECT_EQ(QueryBatchResultSize(unknown.c_str()), 0);

  // Valid indexes are 0 to 2, so 3 is the first one past the end. Each of the five failures prints
  // one line; counting newlines as well as markers shows that no message spills onto a second
  // line.
  out = capturedStdout([&] {
    EXPECT_FALSE(batch.str("tag.a@text", 3));
    EXPECT_FALSE(batch.str("tag.a@text", -1));
    EXPECT_FALSE(batch.str("tag.a@text", INT64_MIN));
    EXPECT_FALSE(takeArray(ParseRuleStrForParent(page.id(), "tag.a@text", 0)));
    EXPECT_FALSE(takeArray(ParseRuleStrForParent(unknown.c_str(), "tag.a@text", 0)));
  });
  EXPECT_EQ(countLines(out, "parser error -> "), 5) << out;
  EXPECT_EQ(countLines(out, "\n"), 5) << out;
}

TEST(Batches, ElementRulesOnBatchElements) {
  Page page(kList);
  Batch batch(page, "tag.li");
  ASSERT_EQ(batch.size(), 3);
  EXPECT_EQ(batch.str("tag.a@text", 0), Texts{"one"});
  EXPECT_EQ(batch.str("tag.a@href", 2), Texts{"/3"});
  EXPECT_EQ(batch.str("text", 1), Texts{"two"});
  EXPECT_EQ(batch.str("@css:a@href", 1), Texts{"/2"});
  EXPECT_EQ(batch.str("tag.li@text", 1), std::nullopt);  // steps search descendants only
  // The results of both sides of && are joined in order and duplicates stay, so the single link's
  // text appears twice.
  EXPECT_EQ(batch.str("-tag.a@text&&text", 0), (Texts{"one", "one"}));

  // A reversed raw rule stores its elements in document order.
  Batch reversed(page, "-tag.li");
  EXPECT_EQ(reversed.str("text", 0), Texts{"one"});

  // A raw rule that selects nothing still stores an (empty) batch.
  Batch none(page, "tag.none");
  EXPECT_TRUE(isV4Uuid(none.id()));
  EXPECT_EQ(none.size(), 0);
}

TEST(Batches, EmptyRawRuleStoresThePageItself) {
  Page page(kList);
  Batch whole(page, "");
  ASSERT_EQ(whole.size(), 1);
  EXPECT_EQ(whole.str("", 0), Texts{kList});
  EXPECT_EQ(whole.str("tag.a@text", 0), (Texts{"one", "two", "three"}));
  EXPECT_EQ(whole.str("@css:li:last-child a@href", 0), Texts{"/3"});

  // The empty part after && selects the page itself, as an empty rule does. Index 0 is therefore
  // the first li, and index 1 the whole page, in which tag.a.1 finds "two".
  Batch mixed(page, "tag.li.0&&");
  ASSERT_EQ(mixed.size(), 2);
  EXPECT_EQ(mixed.str("text", 0), Texts{"one"});
  EXPECT_EQ(mixed.str("tag.a.1@text", 1), Texts{"two"});
}

TEST(Batches, OutliveTheirTransactionAndTheReverse) {
  std::string tid = takeString(StartTransaction(kList));
  std::string bid = takeString(ParseRuleRaw(tid.c_str(), "tag.li"));
  // The page ends first on purpose: the batch has to keep its elements usable until it is ended
  // itself.
  EndTransaction(tid.c_str());
  EXPECT_FALSE(takeArray(ParseRuleStr(tid.c_str(), "tag.a@text")));
  EXPECT_EQ(QueryBatchResultSize(bid.c_str()), 3);
  EXPECT_EQ(takeArray(ParseRuleStrForParent(bid.c_str(), "tag.a@text", 2)), Texts{"three"});
  EndTransaction(bid.c_str());
  EXPECT_EQ(QueryBatchResultSize(bid.c_str()), 0);
  std::string out = capturedStdout([&] {
    EXPECT_FALSE(takeArray(ParseRuleStrForParent(bid.c_str(), "tag.a@text", 0)));
  });
  EXPECT_EQ(countLines(out, "parser error -> "), 1);

  Page page(kList);
  std::string b2 = page.raw("tag.li");
  EndTransaction(b2.c_str());
  EndTransaction(b2.c_str());  // a second end does nothing
  EXPECT_EQ(page.str("tag.a.0@text"), Texts{"one"});
}

TEST(Memory, FreeSliceIgnoresAnythingNotLive) {
  Page page(kList);
  char** array = ParseRuleStr(page.id(), "tag.a@text");
  ASSERT_NE(array, nullptr);
  // Read while the array is live, so releasing it gives held - 1 and every ignored call below must
  // leave the count there.
  int64_t held = GleanorInternalHeldArrays();
  FreeSlice(array);
  EXPECT_EQ(GleanorInternalHeldArrays(), held - 1);
  FreeSlice(array);  // already released
  FreeSlice(nullptr);
  char* fake[] = {nullptr};
  FreeSlice(fake);
  char** other = static_cast<char**>(std::malloc(2 * sizeof(char*)));
  other[0] = nullptr;
  // This block belongs to the test. If FreeSlice released it, the std::free below would be a
  // double free.
  FreeSlice(other);
  std::free(other);
  EXPECT_EQ(GleanorInternalHeldArrays(), held - 1);
}

TEST(Memory, StartEndLoopsLeaveTheStoreEmpty) {
  // Counts are compared with a starting value, not with zero, so anything held before this test
  // does not matter.
  const int64_t ids = GleanorInternalStoredIds();
  const int64_t arrays = GleanorInternalHeldArrays();
  for (int i = 0; i < 300; ++i) {
    char* tid = StartTransaction(kList);
    // Odd rounds use the tag syntax and even rounds the CSS one; both select the three items, so i
    // % 3 below is a valid index.
    char* bid = ParseRuleRaw(tid, i % 2 ? "tag.li" : "@css:li");
    EXPECT_EQ(QueryBatchResultSize(bid), 3);
    FreeSlice(ParseRuleStr(tid, "tag.a@href"));
    FreeSlice(ParseRuleStrForParent(bid, "tag.a@text", i % 3));
    EndTransaction(bid);
    EndTransaction(tid);
    FreeStr(bid);
    FreeStr(tid);
  }
  EXPECT_EQ(GleanorInternalStoredIds(), ids);
  EXPECT_EQ(GleanorInternalHeldArrays(), arrays);
}

TEST(Memory, FailedTextRulesStoreNothing) {
  const int64_t ids = GleanorInternalStoredIds();
  Page page(kList);
  std::string out = capturedStdout([&] {
    // The unclosed parenthesis after ## makes each evaluation fail with one error line.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(page.str("tag.a@text##("));
  });
  EXPECT_EQ(countLines(out, "parser error -> "), 10);
  // The count was taken before the page was stored, so the one extra id is the page's own.
  EXPECT_EQ(GleanorInternalStoredIds(), ids + 1);
}
