// Measures the App's flows through Gleanor's C interface on the benchmark
// corpus (folder from GLEANOR_CORPUS, or the one generated at build time):
//   BM_Search   search page (50 books): one raw list rule, then eight field
//               rules per book (400 per-element calls)
//   BM_Toc      table of contents (3,000 chapters): one raw list rule, then
//               name and address per chapter (6,000 per-element calls)
//   BM_Chapter  chapter page (52 KB) as the novel side reads it: two
//               transactions on the same page text, the content rule (html
//               mapper with a regular-expression tail), then the next-page link
//   BM_Parse*   page parse throughput (bytes per second)
// Every flow's output is checked once against expected.json before timing.
//
// Gleanor keeps the trees of recently parsed page texts, so every iteration
// hands it a page it has not seen: the corpus page with a counter in a comment
// after its end. The flows therefore always include the page parse, as the
// peers' do; only the chapter flow's second transaction on the same text
// reuses the first one's tree, as it does in the application.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "gleanor.h"

namespace {

struct Corpus {
  std::string search, toc, chapter;
  nlohmann::json expected;
  std::string error;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const Corpus& corpus() {
  static const Corpus c = [] {
    Corpus c;
    const char* env = std::getenv("GLEANOR_CORPUS");
    std::string dir = env && *env ? env : GLEANOR_DEFAULT_CORPUS;
    try {
      c.search = readFile(dir + "/search.html");
      c.toc = readFile(dir + "/toc.html");
      c.chapter = readFile(dir + "/chapter.html");
      c.expected = nlohmann::json::parse(readFile(dir + "/expected.json"));
    } catch (const std::exception& e) {
      c.error = e.what();
    }
    return c;
  }();
  return c;
}

// A corpus page followed by "<!--NNNNNNNNNNNN-->"; next() bumps the counter,
// so that each iteration's text differs from every earlier one.
class FreshPage {
 public:
  explicit FreshPage(const std::string& page) : text_(page) { text_.append("<!--000000000000-->"); }
  const std::string& next() {
    size_t digit = text_.size() - 4;
    for (uint64_t n = ++count_; n; n /= 10) text_[digit--] = static_cast<char>('0' + n % 10);
    return text_;
  }

 private:
  std::string text_;
  uint64_t count_ = 0;
};

// Reads a returned array into `out` (cleared first) and releases it.
void takeArray(char** array, std::vector<std::string>* out) {
  out->clear();
  if (!array) return;
  for (char** p = array; *p; ++p) out->emplace_back(*p);
  FreeSlice(array);
}

std::string first(char** array) {
  std::string s;
  if (array && array[0]) s = array[0];
  FreeSlice(array);
  return s;
}

struct Book {
  std::string fields[8];
};

const char* const kSearchFields[8] = {"name", "author", "kind", "intro",
                                      "lastChapter", "wordCount", "bookUrl", "coverUrl"};

// The search flow as the App runs it: the list rule, then eight field rules per book.
std::vector<Book> searchFlow(const std::string& page, const nlohmann::json& rules) {
  std::vector<Book> books;
  std::string fieldRules[8];
  for (int f = 0; f < 8; ++f) fieldRules[f] = rules[kSearchFields[f]].get<std::string>();
  const std::string listRule = rules["bookList"].get<std::string>();
  char* tid = StartTransaction(page.c_str());
  char* bid = ParseRuleRaw(tid, listRule.c_str());
  const int64_t n = QueryBatchResultSize(bid);
  books.resize(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i)
    for (int f = 0; f < 8; ++f)
      books[i].fields[f] = first(ParseRuleStrForParent(bid, fieldRules[f].c_str(), i));
  EndTransaction(bid);
  EndTransaction(tid);
  FreeStr(bid);
  FreeStr(tid);
  return books;
}

struct Chapter {
  std::string name, url;
};

std::vector<Chapter> tocFlow(const std::string& page, const nlohmann::json& rules) {
  const std::string listRule = rules["chapterList"].get<std::string>();
  const std::string nameRule = rules["chapterName"].get<std::string>();
  const std::string urlRule = rules["chapterUrl"].get<std::string>();
  std::vector<Chapter> chapters;
  char* tid = StartTransaction(page.c_str());
  char* bid = ParseRuleRaw(tid, listRule.c_str());
  const int64_t n = QueryBatchResultSize(bid);
  chapters.resize(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    chapters[i].name = first(ParseRuleStrForParent(bid, nameRule.c_str(), i));
    chapters[i].url = first(ParseRuleStrForParent(bid, urlRule.c_str(), i));
  }
  EndTransaction(bid);
  EndTransaction(tid);
  FreeStr(bid);
  FreeStr(tid);
  return chapters;
}

// One page rule function of the novel side: a transaction of its own on the
// page text, one text-mode rule, then the end of the transaction.
std::vector<std::string> pageRule(const std::string& page, const std::string& rule) {
  char* tid = StartTransaction(page.c_str());
  std::vector<std::string> texts;
  takeArray(ParseRuleStr(tid, rule.c_str()), &texts);
  EndTransaction(tid);
  FreeStr(tid);
  return texts;
}

struct ChapterPage {
  std::string text, next;
};

// The chapter's text (the content rule's texts joined by line breaks), then
// the link to its next page (the first text of the next-page rule).
ChapterPage chapterFlow(const std::string& page, const nlohmann::json& rules) {
  ChapterPage out;
  const std::vector<std::string> texts = pageRule(page, rules["content"].get<std::string>());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i) out.text += '\n';
    out.text += texts[i];
  }
  const std::vector<std::string> links = pageRule(page, rules["nextPage"].get<std::string>());
  if (!links.empty()) out.next = links[0];
  return out;
}

// Checks one flow's output against the generator's truth; empty when it matches.
std::string verify(const char* flow) {
  const Corpus& c = corpus();
  if (!c.error.empty()) return c.error;
  const nlohmann::json& rules = c.expected["rules"];
  const std::string f = flow;
  if (f == "search") {
    auto books = searchFlow(FreshPage(c.search).next(), rules["search"]);
    const auto& want = c.expected["search"];
    if (books.size() != want.size()) return "search: wrong number of books";
    for (size_t i = 0; i < books.size(); ++i)
      for (int k = 0; k < 8; ++k)
        if (books[i].fields[k] != want[i][kSearchFields[k]].get<std::string>())
          return "search: book " + std::to_string(i) + " field " + kSearchFields[k] + " is «" +
                 books[i].fields[k] + "»";
  } else if (f == "toc") {
    auto chapters = tocFlow(FreshPage(c.toc).next(), rules["toc"]);
    const auto& want = c.expected["toc"];
    if (chapters.size() != want.size()) return "toc: wrong number of chapters";
    for (size_t i = 0; i < chapters.size(); ++i)
      if (chapters[i].name != want[i]["name"].get<std::string>() ||
          chapters[i].url != want[i]["url"].get<std::string>())
        return "toc: chapter " + std::to_string(i) + " differs";
  } else {
    ChapterPage page = chapterFlow(FreshPage(c.chapter).next(), rules["chapter"]);
    if (page.text != c.expected["chapter"]["text"].get<std::string>()) return "chapter: text differs";
    if (page.next != c.expected["chapter"]["next"].get<std::string>())
      return "chapter: next-page link is «" + page.next + "»";
  }
  return {};
}

void BM_Search(benchmark::State& state) {
  if (std::string e = verify("search"); !e.empty()) return state.SkipWithError(e.c_str());
  const Corpus& c = corpus();
  const nlohmann::json& rules = c.expected["rules"]["search"];
  FreshPage page(c.search);
  for (auto _ : state) benchmark::DoNotOptimize(searchFlow(page.next(), rules));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.search.size()));
}

void BM_Toc(benchmark::State& state) {
  if (std::string e = verify("toc"); !e.empty()) return state.SkipWithError(e.c_str());
  const Corpus& c = corpus();
  const nlohmann::json& rules = c.expected["rules"]["toc"];
  FreshPage page(c.toc);
  for (auto _ : state) benchmark::DoNotOptimize(tocFlow(page.next(), rules));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.toc.size()));
}

void BM_Chapter(benchmark::State& state) {
  if (std::string e = verify("chapter"); !e.empty()) return state.SkipWithError(e.c_str());
  const Corpus& c = corpus();
  const nlohmann::json& rules = c.expected["rules"]["chapter"];
  FreshPage page(c.chapter);
  for (auto _ : state) benchmark::DoNotOptimize(chapterFlow(page.next(), rules));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.chapter.size()));
}

// Stores a page and parses it once (a rule that forces the parse and selects
// nothing), then forgets it.
void parseOnce(const std::string& page) {
  char* tid = StartTransaction(page.c_str());
  FreeSlice(ParseRuleStr(tid, "@css:#gleanor-none@text"));
  EndTransaction(tid);
  FreeStr(tid);
}

void BM_Parse(benchmark::State& state, const std::string Corpus::*page) {
  const Corpus& c = corpus();
  if (!c.error.empty()) return state.SkipWithError(c.error.c_str());
  FreshPage text(c.*page);
  for (auto _ : state) parseOnce(text.next());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (c.*page).size()));
}

}  // namespace

BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Toc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chapter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, search, &Corpus::search)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, toc, &Corpus::toc)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, chapter, &Corpus::chapter)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
