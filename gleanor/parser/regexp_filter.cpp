/*
 * Rewrites texts with the regular expression and replacement held in a rule's "##" tail.
 * RegexTail::parse() splits the tail; regexpFilter() then compiles the pattern through a
 * per-thread cache, turns the replacement into literal and group pieces and goes over each text.
 * Replacement takes two passes: the outer one finds matches in the text, the inner one applies the
 * pattern again to each matched piece alone.
 */
#include "regexp_filter.h"

#include <re2/re2.h>

#include <map>
#include <memory>

#include "bounded_cache.h"
#include "rule_failure.h"
#include "text_util.h"

namespace gleanor {

namespace {

// A text with n separators gives n + 1 parts, empty ones included: "##a##b" gives "", "a" and "b".
std::vector<std::string_view> splitAll(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + sep.size();
  }
}

struct Compiled {
  std::unique_ptr<RE2> re;  // null when the pattern is bad
  std::string error;
};

// A bad pattern is cached too, with its error and a cost of 0, so repeated use does not compile it
// again.
std::shared_ptr<const Compiled> compilePattern(const std::string& pattern) {
  thread_local BoundedCache<std::shared_ptr<Compiled>> cache(128, 32u << 20);
  if (auto* c = cache.find(pattern)) return *c;
  auto c = std::make_shared<Compiled>();
  RE2::Options opt;
  opt.set_log_errors(false);
  opt.set_encoding(RE2::Options::EncodingUTF8);
  auto re = std::make_unique<RE2>(pattern, opt);
  size_t cost = 0;
  if (re->ok()) {
    cost = static_cast<size_t>(re->ProgramSize()) * 64;
    c->re = std::move(re);
  } else {
    c->error = "regexp: " + re->error() + " in `" + pattern + "`";
  }
  return cache.put(pattern, std::move(c), cost);
}

// A replacement template: "$" with digits names a capture group; "$" without
// digits stands for itself as "${}".
struct Piece {
  enum Kind { Literal, Group, Named } kind;
  std::string text;
  int group = 0;
};

std::vector<Piece> buildTemplate(std::string_view repl, const RE2& re) {
  std::vector<Piece> pieces;
  std::string lit;
  size_t i = 0;
  while (i < repl.size()) {
    if (repl[i] != '$') {
      lit.push_back(repl[i++]);
      continue;
    }
    // Takes the whole run of digits: "$12" means group 12, not group 1 followed by "2".
    size_t j = i + 1;
    while (j < repl.size() && repl[j] >= '0' && repl[j] <= '9') ++j;
    std::string_view digits = repl.substr(i + 1, j - i - 1);
    i = j;
    if (digits.empty()) {
      lit.append("${}");
      continue;
    }
    if (!lit.empty()) pieces.push_back({Piece::Literal, std::move(lit)}), lit.clear();
    if (digits.size() > 1 && digits[0] == '0') {
      // Not a group number: looked up as a group name.
      auto& names = re.NamedCapturingGroups();
      auto it = names.find(std::string(digits));
      if (it != names.end()) pieces.push_back({Piece::Group, {}, it->second});
      continue;
    }
    long v = 0;
    for (char d : digits) {
      v = v * 10 + (d - '0');
      if (v > 1000000000L) break;
    }
    // A number above 1000000000 becomes -1, which regexpFilter() skips, just as it skips a group
    // the pattern does not have.
    pieces.push_back({Piece::Group, {}, static_cast<int>(v > 1000000000L ? -1 : v)});
  }
  if (!lit.empty()) pieces.push_back({Piece::Literal, std::move(lit)});
  return pieces;
}

// Every match of `re` in `src`, left to right without overlap; an empty match
// right after a previous match is skipped. `repl` appends the replacement.
template <class F>
void replaceAll(const RE2& re, std::string_view src, int groups, std::string& out, F&& repl) {
  std::vector<re2::StringPiece> m(groups);
  size_t lastEnd = 0, searchPos = 0;
  while (searchPos <= src.size()) {
    if (!re.Match(re2::StringPiece(src.data(), src.size()), searchPos, src.size(), RE2::UNANCHORED,
                  m.data(), groups))
      break;
    size_t a0 = static_cast<size_t>(m[0].data() - src.data());
    size_t a1 = a0 + m[0].size();
    out.append(src.data() + lastEnd, a0 - lastEnd);
    // A match counts if it ends past the previous one or starts the text. With pattern "a*" and
    // replacement "x", "baac" gives "xbxcx": the empty match at 3, right after "aa", adds nothing.
    if (a1 > lastEnd || a0 == 0) repl(m);
    lastEnd = a1;
    char32_t cp;
    // Moves on by a whole code point, or to the end of the match if that is farther. Even an empty
    // match therefore advances the search, which is what ends the loop.
    size_t width = static_cast<size_t>(decodeUtf8(src, searchPos, &cp));
    if (searchPos + width > a1)
      searchPos += width;
    else if (searchPos + 1 > a1)
      searchPos += 1;
    else
      searchPos = a1;
  }
  out.append(src.data() + lastEnd, src.size() - lastEnd);
}

bool needsGroups(const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces)
    if (p.kind != Piece::Literal) return true;
  return false;
}

}  // namespace

// "##a##b" has 3 parts and replaces every match; "##a##b##" has 4 and replaces only the first.
// "##a" has 2 and leaves the replacement empty.
RegexTail RegexTail::parse(std::string_view tail) {
  RegexTail t;
  if (tail.empty()) return t;
  std::vector<std::string_view> parts = splitAll(tail, "##");
  t.present = true;
  t.pattern = std::string(parts.size() > 1 ? parts[1] : std::string_view());
  if (parts.size() == 3 || parts.size() == 4) t.replacement = std::string(parts[2]);
  t.firstOnly = parts.size() == 4;
  return t;
}

void regexpFilter(std::vector<std::string>& texts, const RegexTail& tail) {
  if (!tail.present || texts.empty()) return;
  const std::shared_ptr<const Compiled> c = compilePattern(tail.pattern);
  if (!c->re) throw RuleFailure(c->error);
  const RE2& re = *c->re;
  const std::vector<Piece> tmpl = buildTemplate(tail.replacement, re);
  // RE2 searches faster when asked for fewer submatches, so groups are requested only if the
  // template uses one; 1 stands for the whole match.
  const int groups = needsGroups(tmpl) ? 1 + re.NumberOfCapturingGroups() : 1;
  std::string inner, result;
  for (std::string& text : texts) {
    bool replaced = false;
    result.clear();
    replaceAll(re, text, 1, result, [&](const std::vector<re2::StringPiece>& m) {
      std::string_view matched(m[0].data(), m[0].size());
      // With firstOnly, later matches are copied unchanged.
      if (tail.firstOnly && replaced) {
        result.append(matched);
        return;
      }
      replaced = true;
      // The matched text alone, with every match in it replaced by the template.
      inner.clear();
      // The pattern no longer sees what surrounded the match. For example "\Bb" finds the b in
      // "ab" but not in "b" alone, so that b stays as it was.
      replaceAll(re, matched, groups, inner, [&](const std::vector<re2::StringPiece>& g) {
        for (const Piece& p : tmpl) {
          if (p.kind == Piece::Literal) {
            inner.append(p.text);
          } else if (p.group >= 0 && p.group < groups && g[p.group].data() != nullptr) {
            inner.append(g[p.group].data(), g[p.group].size());
          }
        }
      });
      result.append(inner);
    });
    // The swap leaves the old text's buffer in `result`, to be reused for the next text.
    text.swap(result);
  }
}

}  // namespace gleanor
