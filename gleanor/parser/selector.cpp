/*
 * Compiles CSS selector text and matches it against the elements of a Document. Parser turns the
 * text into groups of alternatives, each a chain of compound selectors joined by combinators; any
 * syntax error makes compile() return null. SelectorMatcher::State binds the compiled form to one
 * document by looking up its names as atoms. It then tests a chain from its rightmost compound,
 * moving to parents or previous siblings as the combinators ask. Answers of ancestor and sibling
 * searches are memoised per node, so long chains on deep pages do not multiply the work.
 */
#include "selector.h"

#include <algorithm>
#include <climits>

#include "text_util.h"

namespace gleanor {

namespace {

// The top level has depth 0, so 16 nested :not() are accepted and the 17th fails. This also bounds
// the recursion during matching.
constexpr int kMaxNesting = 16;        // :not() inside :not() ...
// matchAt() recurses once per compound, so this limit bounds its stack depth as well.
constexpr size_t kMaxCompounds = 128;  // compound selectors in one complex selector
constexpr size_t kMaxSelectorText = 64 * 1024;

enum class Combinator : uint8_t { Descendant, Child, Adjacent, Sibling };

enum class CondKind : uint8_t {
  AttrExists,
  AttrEquals,
  AttrNotEquals,
  AttrIncludes,
  AttrDash,
  AttrPrefix,
  AttrSuffix,
  AttrSubstring,
  Nth,
  Empty,
  Root,
  Contains,
  ContainsOwn,
  Not,
};

// One test on an element; `kind` decides which fields count. For Nth, the position must equal a *
// n + b for some n >= 0, counted from the end when `last` is set and among elements of the same
// name when `ofType` is set.
struct Condition {
  explicit Condition(CondKind k) : kind(k) {}
  CondKind kind;
  uint32_t slot = 0;  // attribute key slot
  bool ignoreCase = false;
  std::string value;
  int64_t a = 0, b = 0;
  bool last = false, ofType = false, only = false;
  bool caseless = false;  // :contains*(): no letter of the text can lower-case into the value
  int group = -1;  // :not() argument
};

struct Compound {
  // An index into Impl::names rather than an atom, because a compiled selector is not tied to a
  // document.
  uint32_t tagSlot = kNoAtom;  // kNoAtom: any element
  std::vector<Condition> conditions;
};

struct Complex {
  std::vector<Compound> parts;
  std::vector<Combinator> combinators;  // combinators[i] joins parts[i] and parts[i + 1]
  std::vector<int> memoSlot;            // per part index j: memo of "some ancestor/sibling matches up to j"
};

// A comma-separated list, which matches when one of its alternatives does.
struct Group {
  std::vector<Complex> alternatives;
};

}  // namespace

struct Selector::Impl {
  std::vector<Group> groups;  // groups[0] is the whole selector
  std::vector<std::string> names;
  // Counted across all groups, so that searches in different chains, those inside :not() included,
  // do not share a memo.
  int memoSlots = 0;

  // Tag and attribute names share this table, and a repeated name gets its first index back, so
  // each name is looked up once per document.
  uint32_t slot(std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<uint32_t>(i);
    names.emplace_back(name);
    return static_cast<uint32_t>(names.size() - 1);
  }
};

namespace {

bool isWs(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Bytes from 0x80 up count as name characters, which lets UTF-8 sequences pass through byte by
// byte.
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool isNameChar(char c) { return isNameStart(c) || c == '-' || (c >= '0' && c <= '9'); }

// Thrown on any syntax error to unwind the recursive parser; compile() catches it.
struct Failure {};

// True when lower-casing a text cannot produce any code point of `value`
// (every one is outside the scripts that lowerCodePoint maps and is not a
// full-width Latin letter). Then a lower-cased text contains `value` exactly
// when the text itself does, and the text needs no lower-casing.
bool isCaseless(std::string_view value) {
  size_t i = 0;
  while (i < value.size()) {
    char32_t cp;
    int w = decodeUtf8(value, i, &cp);
    if (cp < 0x2000 || (cp >= 0xFF21 && cp <= 0xFF5A) || cp == 0xFFFD) return false;
    i += static_cast<size_t>(w);
  }
  return true;
}

class Parser {
 public:
  Parser(std::string_view s, Selector::Impl& out) : s_(s), out_(out) {}

  void parseTop() {
    int g = parseGroup(0);
    // Text left over is an error: for "a)" the group ends before the parenthesis, at position 1 of
    // 2.
    if (g != 0 || pos_ != s_.size()) throw Failure{};
  }

 private:
  // Gives NUL past the end, so callers can compare characters without a bounds check.
  char peek(size_t k = 0) const { return pos_ + k < s_.size() ? s_[pos_ + k] : '\0'; }
  bool atEnd() const { return pos_ >= s_.size(); }
  bool skipWs() {
    size_t start = pos_;
    while (!atEnd() && isWs(s_[pos_])) ++pos_;
    return pos_ != start;
  }

  // Takes its index before parsing the contents, so the whole selector is group 0 and the :not()
  // in "a:not(b)" is group 1. The result is built in a local and stored by index at the end,
  // because nested groups may reallocate the vector in the meantime.
  int parseGroup(int depth) {
    if (depth > kMaxNesting) throw Failure{};
    int index = static_cast<int>(out_.groups.size());
    out_.groups.emplace_back();
    Group group;
    for (;;) {
      skipWs();
      group.alternatives.push_back(parseComplex(depth));
      skipWs();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      break;
    }
    out_.groups[index] = std::move(group);
    return index;
  }

  Complex parseComplex(int depth) {
    Complex c;
    c.parts.push_back(parseCompound(depth));
    for (;;) {
      // White space is a descendant combinator only if nothing else follows it: "a b" is
      // Descendant, "a > b" is Child, and in "a , b" it means nothing.
      bool ws = skipWs();
      if (atEnd() || peek() == ',' || peek() == ')') break;
      Combinator comb;
      char ch = peek();
      if (ch == '>' || ch == '+' || ch == '~') {
        comb = ch == '>' ? Combinator::Child : ch == '+' ? Combinator::Adjacent : Combinator::Sibling;
        ++pos_;
        skipWs();
      } else if (ws) {
        comb = Combinator::Descendant;
      } else {
        throw Failure{};
      }
      if (c.parts.size() >= kMaxCompounds) throw Failure{};
      c.combinators.push_back(comb);
      c.parts.push_back(parseCompound(depth));
    }
    c.memoSlot.assign(c.parts.size(), -1);
    // A memo is given to parts that are reached by an open-ended search and have more parts to
    // their left, since only there can one search start another. In "a b c", part 1 gets a slot
    // and part 0 keeps -1.
    for (size_t i = 1; i < c.parts.size(); ++i) {
      Combinator comb = c.combinators[i - 1];
      if ((comb == Combinator::Descendant || comb == Combinator::Sibling) && i - 1 >= 1)
        c.memoSlot[i - 1] = out_.memoSlots++;
    }
    return c;
  }

  Compound parseCompound(int depth) {
    Compound c;
    // Requires at least one piece, so ":first-child" is accepted without a tag, while "a," and ">
    // a" fail.
    bool any = false;
    if (peek() == '*') {
      ++pos_;
      any = true;
    } else if (startsIdentifier()) {
      c.tagSlot = out_.slot(asciiLower(parseIdentifier()));
      any = true;
    }
    for (;;) {
      char ch = peek();
      if (ch == '#') {
        ++pos_;
        // An id may start with a digit, since parseName() does not check the first character:
        // "#1a" is accepted and ".1a" is not.
        std::string name = parseName();
        Condition cond(CondKind::AttrEquals);
        cond.slot = out_.slot("id");
        cond.value = std::move(name);
        c.conditions.push_back(std::move(cond));
      } else if (ch == '.') {
        ++pos_;
        if (!startsIdentifier()) throw Failure{};
        Condition cond(CondKind::AttrIncludes);
        cond.slot = out_.slot("class");
        cond.value = parseIdentifier();
        c.conditions.push_back(std::move(cond));
      } else if (ch == '[') {
        c.conditions.push_back(parseAttribute());
      } else if (ch == ':') {
        c.conditions.push_back(parsePseudo(depth));
      } else {
        break;
      }
      any = true;
    }
    if (!any) throw Failure{};
    return c;
  }

  // Accepts "a", "-a", "--a" and a backslash escape; "-1" and a lone "-" are refused.
  bool startsIdentifier() const {
    size_t p = pos_;
    if (p < s_.size() && s_[p] == '-') ++p;
    if (p >= s_.size()) return false;
    if (s_[p] == '-') return p != pos_ ? true : false;
    if (isNameStart(s_[p])) return true;
    return s_[p] == '\\' && p + 1 < s_.size() && s_[p + 1] != '\n';
  }

  void parseEscape(std::string& out) {
    ++pos_;  // backslash
    if (atEnd() || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\f') throw Failure{};
    // Reads up to six hex digits and then swallows one white space that ends the number, with CR
    // LF counting as one: "\41 b" gives "Ab". Zero, surrogates and values above 0x10FFFF become
    // U+FFFD.
    if (isHex(s_[pos_])) {
      uint32_t v = 0;
      int n = 0;
      while (n < 6 && !atEnd() && isHex(s_[pos_])) {
        char h = s_[pos_];
        v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
        ++pos_;
        ++n;
      }
      if (!atEnd() && isWs(s_[pos_])) {
        if (s_[pos_] == '\r' && peek(1) == '\n') ++pos_;
        ++pos_;
      }
      if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) v = 0xFFFD;
      appendUtf8(out, v);
      return;
    }
    char32_t cp;
    // Any other escaped character stands for itself and is copied as a whole code point.
    int w = decodeUtf8(s_, pos_, &cp);
    out.append(s_.data() + pos_, w);
    pos_ += w;
  }

  // An identifier is a name that starts the way an identifier may.
  std::string parseIdentifier() {
    if (!startsIdentifier()) throw Failure{};
    return parseName();
  }

  std::string parseName() {
    std::string out;
    while (!atEnd()) {
      char ch = s_[pos_];
      if (ch == '\\') {
        parseEscape(out);
      } else if (isNameChar(ch)) {
        out.push_back(ch);
        ++pos_;
      } else {
        break;
      }
    }
    if (out.empty()) throw Failure{};
    return out;
  }

  std::string parseString() {
    char quote = s_[pos_++];
    std::string out;
    for (;;) {
      if (atEnd()) throw Failure{};
      char ch = s_[pos_];
      if (ch == quote) {
        ++pos_;
        return out;
      }
      if (ch == '\n' || ch == '\r' || ch == '\f') throw Failure{};
      if (ch == '\\') {
        // A backslash before a line break continues the string, and both are dropped; a bare line
        // break or a missing closing quote is an error.
        if (peek(1) == '\n') {
          pos_ += 2;
          continue;
        }
        if (peek(1) == '\r' && peek(2) == '\n') {
          pos_ += 3;
          continue;
        }
        parseEscape(out);
        continue;
      }
      out.push_back(ch);
      ++pos_;
    }
  }

  Condition parseAttribute() {
    ++pos_;  // [
    skipWs();
    Condition cond(CondKind::AttrExists);
    cond.slot = out_.slot(asciiLower(parseIdentifier()));
    skipWs();
    if (peek() == ']') {
      ++pos_;
      return cond;
    }
    char op = peek();
    if (op == '=') {
      cond.kind = CondKind::AttrEquals;
      ++pos_;
    } else if (peek(1) == '=') {
      // Each of these operators is two characters long, so the position moves by 2 afterwards.
      switch (op) {
        case '~': cond.kind = CondKind::AttrIncludes; break;
        case '|': cond.kind = CondKind::AttrDash; break;
        case '^': cond.kind = CondKind::AttrPrefix; break;
        case '$': cond.kind = CondKind::AttrSuffix; break;
        case '*': cond.kind = CondKind::AttrSubstring; break;
        case '!': cond.kind = CondKind::AttrNotEquals; break;
        default: throw Failure{};
      }
      pos_ += 2;
    } else {
      throw Failure{};
    }
    skipWs();
    // An unquoted value must be an identifier: [a="1"] is accepted and [a=1] is not.
    if (peek() == '"' || peek() == '\'')
      cond.value = parseString();
    else
      cond.value = parseIdentifier();
    skipWs();
    // The letter is a case flag only when the closing bracket follows it. Otherwise the position
    // is restored and the check below rejects the selector. The "s" flag keeps the default, an
    // exact comparison.
    if (peek() == 'i' || peek() == 'I' || peek() == 's' || peek() == 'S') {
      char f = peek();
      size_t save = pos_;
      ++pos_;
      skipWs();
      if (peek() == ']') {
        cond.ignoreCase = (f == 'i' || f == 'I');
      } else {
        pos_ = save;
      }
    }
    if (peek() != ']') throw Failure{};
    ++pos_;
    return cond;
  }

  void expect(char c) {
    if (peek() != c) throw Failure{};
    ++pos_;
  }

  // Stops at INT32_MAX, so the multiplication cannot overflow 64 bits however many digits there
  // are: "99999999999" gives 2147483647.
  static int64_t clampNumber(std::string_view digits) {
    int64_t v = 0;
    for (char d : digits) {
      v = v * 10 + (d - '0');
      if (v > INT32_MAX) return INT32_MAX;
    }
    return v;
  }

  // Reads the argument and its closing parenthesis into a and b: "odd" gives 2 and 1, "-n+3" gives
  // -1 and 3, "n" gives 1 and 0, and "5" gives 0 and 5. White space is allowed around the second
  // sign but not inside "2n".
  void parseNth(Condition& cond) {
    skipWs();
    size_t start = pos_;
    while (!atEnd() && s_[pos_] != ')') ++pos_;
    if (atEnd()) throw Failure{};
    std::string t = asciiLower(trimUnicodeSpace(s_.substr(start, pos_ - start)));
    ++pos_;  // )
    if (t == "odd") {
      cond.a = 2;
      cond.b = 1;
      return;
    }
    if (t == "even") {
      cond.a = 2;
      cond.b = 0;
      return;
    }
    size_t i = 0;
    int64_t sign = 1;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      sign = t[i] == '-' ? -1 : 1;
      ++i;
    }
    size_t d0 = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    std::string_view digits(t.data() + d0, i - d0);
    if (i < t.size() && t[i] == 'n') {
      cond.a = sign * (digits.empty() ? 1 : clampNumber(digits));
      ++i;
      while (i < t.size() && isWs(t[i])) ++i;
      if (i == t.size()) {
        cond.b = 0;
        return;
      }
      if (t[i] != '+' && t[i] != '-') throw Failure{};
      int64_t bsign = t[i] == '-' ? -1 : 1;
      ++i;
      while (i < t.size() && isWs(t[i])) ++i;
      size_t b0 = i;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
      if (i == b0 || i != t.size()) throw Failure{};
      cond.b = bsign * clampNumber(std::string_view(t.data() + b0, i - b0));
      return;
    }
    if (digits.empty() || i != t.size()) throw Failure{};
    cond.a = 0;
    cond.b = sign * clampNumber(digits);
  }

  // The name is lower-cased first, so ":containsOwn" arrives as "containsown". An unknown name
  // fails the whole selector, as does a missing or unexpected argument list.
  Condition parsePseudo(int depth) {
    ++pos_;  // :
    if (peek() == ':') throw Failure{};  // pseudo-elements select nothing in a page tree
    std::string name = asciiLower(parseIdentifier());
    Condition cond(CondKind::Nth);
    if (peek() == '(') {
      ++pos_;
      if (name == "not") {
        cond.kind = CondKind::Not;
        cond.group = parseGroup(depth + 1);
        skipWs();
        expect(')');
        return cond;
      }
      if (name == "contains" || name == "containsown") {
        cond.kind = name == "contains" ? CondKind::Contains : CondKind::ContainsOwn;
        skipWs();
        std::string v = (peek() == '"' || peek() == '\'') ? parseString() : parseIdentifier();
        // The wanted text is lower-cased once here; matching then lower-cases only the page's
        // side, or neither when `caseless` holds.
        cond.value = lowerUnicode(v);
        cond.caseless = isCaseless(cond.value);
        skipWs();
        expect(')');
        return cond;
      }
      if (name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" ||
          name == "nth-last-of-type") {
        cond.last = name.find("last") != std::string::npos;
        cond.ofType = name.find("of-type") != std::string::npos;
        parseNth(cond);
        return cond;
      }
      throw Failure{};
    }
    if (name == "first-child" || name == "last-child" || name == "first-of-type" ||
        name == "last-of-type") {
      // With a = 0 and b = 1 only position 1 matches, counted from the end for the "last" forms.
      cond.a = 0;
      cond.b = 1;
      cond.last = name.rfind("last", 0) == 0;
      cond.ofType = name.find("of-type") != std::string::npos;
      return cond;
    }
    if (name == "only-child" || name == "only-of-type") {
      cond.only = true;
      cond.ofType = name == "only-of-type";
      return cond;
    }
    if (name == "empty") return Condition(CondKind::Empty);
    if (name == "root") return Condition(CondKind::Root);
    throw Failure{};
  }

  std::string_view s_;
  size_t pos_ = 0;
  Selector::Impl& out_;
};

}  // namespace

Selector::Selector(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Selector::~Selector() = default;

// Returns null for empty text, text above the size limit and any syntax error.
std::shared_ptr<const Selector> Selector::compile(std::string_view text) {
  if (text.empty() || text.size() > kMaxSelectorText) return nullptr;
  auto impl = std::make_unique<Impl>();
  try {
    Parser(text, *impl).parseTop();
  } catch (const Failure&) {
    return nullptr;
  }
  return std::make_shared<const Selector>(std::move(impl));
}

// Matching state for one selector on one document. It holds references, so both must outlive it.
// The memos and buffers change during matching, so one matcher must not be used by two threads at
// once.
struct SelectorMatcher::State {
  const Selector::Impl& sel;
  const Document& doc;
  // Document atoms by name slot; kNoAtom means that the document does not have the name.
  std::vector<uint32_t> atoms;
  // Per memo slot, one entry for each node: -1 unknown, 0 no, 1 yes.
  std::vector<std::vector<int8_t>> memo;
  // A stack of visited nodes shared by nested searchUp() calls.
  std::vector<uint32_t> chain;
  std::string buffer, lowered;

  State(const Selector::Impl& s, const Document& d) : sel(s), doc(d) {
    atoms.reserve(s.names.size());
    for (const std::string& n : s.names) atoms.push_back(d.findAtom(n));
    memo.resize(s.memoSlots);
  }

  bool attrMatches(const Condition& c, uint32_t n) {
    uint32_t atom = atoms[c.slot];
    // A missing attribute satisfies only "!=", whether the whole document or just this element
    // lacks it.
    if (atom == kNoAtom) return c.kind == CondKind::AttrNotEquals;
    std::string_view v;
    if (!doc.attribute(n, atom, &v)) return c.kind == CondKind::AttrNotEquals;
    std::string_view want = c.value;
    auto eq = [&](std::string_view x, std::string_view y) {
      return c.ignoreCase ? asciiEqualsIgnoreCase(x, y) : x == y;
    };
    switch (c.kind) {
      case CondKind::AttrExists: return true;
      case CondKind::AttrEquals: return eq(v, want);
      case CondKind::AttrNotEquals: return !eq(v, want);
      // Compares whole words separated by white space: "b" matches "a b" but not "ab".
      case CondKind::AttrIncludes: {
        if (want.empty()) return false;
        size_t i = 0;
        while (i < v.size()) {
          while (i < v.size() && isWs(v[i])) ++i;
          size_t j = i;
          while (j < v.size() && !isWs(v[j])) ++j;
          if (j > i && eq(v.substr(i, j - i), want)) return true;
          i = j;
        }
        return false;
      }
      // "en" matches "en" and "en-US" but not "english".
      case CondKind::AttrDash:
        return eq(v, want) || (v.size() > want.size() && v[want.size()] == '-' &&
                               eq(v.substr(0, want.size()), want));
      // An empty wanted value matches nothing here, nor with the suffix and substring operators;
      // otherwise it would match every element that has the attribute.
      case CondKind::AttrPrefix:
        return !want.empty() && v.size() >= want.size() && eq(v.substr(0, want.size()), want);
      case CondKind::AttrSuffix:
        return !want.empty() && v.size() >= want.size() &&
               eq(v.substr(v.size() - want.size()), want);
      case CondKind::AttrSubstring: {
        if (want.empty()) return false;
        if (!c.ignoreCase) return v.find(want) != std::string_view::npos;
        std::string lv = asciiLower(v), lw = asciiLower(want);
        return lv.find(lw) != std::string::npos;
      }
      default: return false;
    }
  }

  // Solves a * n + b = pos for n >= 0. With a = -1 and b = 3, position 2 gives n = 1 and matches,
  // while position 5 gives n = -2 and does not. The case a = 0 comes first because the division
  // needs a non-zero a.
  static bool nthMatches(int64_t a, int64_t b, int64_t pos) {
    if (a == 0) return pos == b;
    int64_t diff = pos - b;
    return diff % a == 0 && diff / a >= 0;
  }

  bool positionMatches(const Condition& c, uint32_t n) {
    const Node& node = doc.node(n);
    if (node.parent == kNoNode) return false;
    int64_t count = c.ofType ? doc.typeCount(n) : doc.node(node.parent).elementChildren;
    int64_t first = c.ofType ? doc.typePosition(n) : node.childPos;
    if (c.only) return count == 1;
    // Positions start at 1, so the fifth of five elements is 1 when counted from the end.
    int64_t pos = c.last ? count - first + 1 : first;
    return nthMatches(c.a, c.b, pos);
  }

  bool conditionMatches(const Condition& c, uint32_t n) {
    switch (c.kind) {
      case CondKind::Nth: return positionMatches(c, n);
      // Comments and text made only of white space do not count as content; a child element does.
      case CondKind::Empty: {
        for (uint32_t ch = doc.firstChild(n); ch != kNoNode; ch = doc.node(ch).next) {
          const Node& cn = doc.node(ch);
          if (cn.type == NodeType::Element) return false;
          if (cn.type == NodeType::Text) {
            for (char x : doc.data(ch))
              if (!isWs(x)) return false;
          }
        }
        return true;
      }
      // Matches only direct children of the document node.
      case CondKind::Root: {
        uint32_t p = doc.node(n).parent;
        return p != kNoNode && doc.node(p).type == NodeType::Document;
      }
      case CondKind::Contains:
      case CondKind::ContainsOwn: {
        if (c.value.empty()) return true;
        if (c.caseless) {
          if (c.kind == CondKind::ContainsOwn) {
            // Most elements have at most one text child: search it in place.
            uint32_t only = kNoNode;
            bool several = false;
            for (uint32_t ch = doc.firstChild(n); ch != kNoNode; ch = doc.node(ch).next) {
              if (doc.node(ch).type != NodeType::Text) continue;
              if (only != kNoNode) {
                several = true;
                break;
              }
              only = ch;
            }
            // With no text child the answer is no; with exactly one, its text is searched without
            // copying. Several are first gathered in the buffer below.
            if (!several)
              return only != kNoNode && doc.data(only).find(c.value) != std::string_view::npos;
          }
          buffer.clear();
          if (c.kind == CondKind::Contains)
            doc.appendText(n, buffer);
          else
            doc.appendOwnText(n, buffer);
          return buffer.find(c.value) != std::string::npos;
        }
        buffer.clear();
        if (c.kind == CondKind::Contains)
          doc.appendText(n, buffer);
        else
          doc.appendOwnText(n, buffer);
        if (c.value.empty()) return true;
        // The wanted value was lower-cased when the selector was compiled, so the text has to be
        // lower-cased the same way.
        lowered.clear();
        appendLowerUnicode(lowered, buffer);
        return lowered.find(c.value) != std::string::npos;
      }
      case CondKind::Not: return !matchGroup(c.group, n);
      default: return attrMatches(c, n);
    }
  }

  bool compoundMatches(const Compound& c, uint32_t n) {
    const Node& node = doc.node(n);
    if (node.type != NodeType::Element) return false;
    // If the document lacks the tag name, its atom is kNoAtom and no element matches.
    if (c.tagSlot != kNoAtom && atoms[c.tagSlot] != node.name) return false;
    for (const Condition& cond : c.conditions)
      if (!conditionMatches(cond, n)) return false;
    return true;
  }

  bool matchGroup(int g, uint32_t n) {
    for (const Complex& c : sel.groups[g].alternatives)
      if (matchAt(c, c.parts.size() - 1, n)) return true;
    return false;
  }

  // Tests parts[i] on n, then looks for parts[0..i-1] to its left. For "div > p", p is tested on n
  // and div on its parent. Child and Adjacent have one candidate each; Descendant and Sibling may
  // have to try many.
  bool matchAt(const Complex& c, size_t i, uint32_t n) {
    if (!compoundMatches(c.parts[i], n)) return false;
    if (i == 0) return true;
    const Node& node = doc.node(n);
    switch (c.combinators[i - 1]) {
      case Combinator::Child:
        return node.parent != kNoNode && doc.isElement(node.parent) && matchAt(c, i - 1, node.parent);
      case Combinator::Adjacent:
        return node.prevElement != kNoNode && matchAt(c, i - 1, node.prevElement);
      case Combinator::Descendant: return searchUp(c, i - 1, n, false);
      case Combinator::Sibling: return searchUp(c, i - 1, n, true);
    }
    return false;
  }

  // Next candidate of a search: the previous element sibling, or the parent as long as that is an
  // element, so climbing stops below the document node.
  uint32_t step(uint32_t n, bool siblings) const {
    const Node& node = doc.node(n);
    if (siblings) return node.prevElement;
    if (node.parent == kNoNode || !doc.isElement(node.parent)) return kNoNode;
    return node.parent;
  }

  // Whether some ancestor (or previous element sibling) of n matches parts[0..j].
  bool searchUp(const Complex& c, size_t j, uint32_t n, bool siblings) {
    int slot = c.memoSlot[j];
    // Without a slot this is a plain walk, which is enough for the leftmost part because testing
    // it starts no search further left.
    if (slot < 0) {
      for (uint32_t p = step(n, siblings); p != kNoNode; p = step(p, siblings))
        if (matchAt(c, j, p)) return true;
      return false;
    }
    // The reference stays valid through the nested calls below, since the outer vector is sized
    // once in the constructor.
    std::vector<int8_t>& memo = this->memo[slot];
    if (memo.empty()) memo.assign(doc.size(), -1);
    // matchAt() may come back into searchUp() for a part further left and push onto the same
    // chain, so this call touches only the entries from `base` on.
    size_t base = chain.size();
    uint32_t x = n;
    bool result = false;
    for (;;) {
      // The entry of x speaks of what lies above (or before) x, not of x itself, so it settles the
      // rest of the walk.
      if (memo[x] >= 0) {
        result = memo[x] != 0;
        break;
      }
      chain.push_back(x);
      uint32_t p = step(x, siblings);
      if (p == kNoNode) {
        result = false;
        break;
      }
      if (matchAt(c, j, p)) {
        result = true;
        break;
      }
      x = p;
    }
    // One answer fits every node on the chain. A match found lies above (or before) all of them,
    // and without one each candidate passed on the way has already failed. Later searches from
    // these nodes or below stop at the first entry they meet.
    for (size_t k = base; k < chain.size(); ++k) memo[chain[k]] = result ? 1 : 0;
    chain.resize(base);
    return result;
  }
};

SelectorMatcher::SelectorMatcher(const Selector& selector, const Document& doc)
    : state_(std::make_unique<State>(selector.impl(), doc)) {}
SelectorMatcher::~SelectorMatcher() = default;

// Group 0 is the whole selector. Nodes that are not elements do not match.
bool SelectorMatcher::matches(uint32_t node) { return state_->matchGroup(0, node); }

// Descendants occupy the indices from node + 1 up to `end`, so results are appended in document
// order and the node itself is left out. Only the rightmost compound has to lie inside the
// subtree: in "div p", the div may be the node itself or one of its ancestors.
void SelectorMatcher::matchDescendants(uint32_t node, std::vector<uint32_t>& out) {
  const Document& doc = state_->doc;
  const uint32_t end = doc.node(node).end;
  for (uint32_t i = node + 1; i < end; ++i)
    if (doc.isElement(i) && state_->matchGroup(0, i)) out.push_back(i);
}

}  // namespace gleanor
