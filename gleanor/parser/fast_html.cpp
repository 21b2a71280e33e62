/*
 * Builds a document tree from a page in a single forward pass, for markup that needs little or no
 * error recovery, and gives up on the rest. The scanner cuts the page into tags, text, comments
 * and a doctype, and hands each at once to the tree construction step, which picks a rule from the
 * current mode and the stack of open elements and drives the DocumentBuilder directly. Nothing is
 * undone once built, so a construct whose handling would need moving or reopening nodes throws
 * Decline from wherever it is found. The entry point at the end turns that into a false result.
 * Tag names, element kinds and character references come from fixed tables, and a name outside
 * them also declines.
 */
#include "fast_html.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text_util.h"

namespace gleanor {

namespace {

// How tree construction treats an element, for the elements this parser takes.
enum class Kind : uint8_t {
  Html,
  Head,
  Body,
  Title,       // RCDATA
  RawText,     // style, script
  HeadVoid,    // meta, link
  Block,       // closes an open p; special
  Heading,     // h1-h6
  Pre,         // pre, listing: a newline right after the start tag is dropped
  Form,
  Li,
  DdDt,
  Button,
  A,
  Formatting,  // b, big, code, em, font, i, s, small, strike, strong, tt, u
  Void,        // area, br, embed, img, wbr, input, param, source, track
  Hr,
  Ordinary,    // phrasing elements with no rule of their own
};

// The name is written in lower case, since the lookup compares exactly and the parser lowers a tag
// name before asking.
struct TagEntry {
  const char* name;
  Kind kind;
};

// The position in this table is the tag's identity everywhere below. The first three entries must
// stay html, head and body, because htmlTag(), headTag() and bodyTag() return 0, 1 and 2. An index
// is held in a uint8_t and 0xFF marks an empty slot, so the table has to stay below 256 entries.
constexpr TagEntry kTags[] = {
    {"html", Kind::Html},         {"head", Kind::Head},         {"body", Kind::Body},
    {"title", Kind::Title},       {"style", Kind::RawText},     {"script", Kind::RawText},
    {"meta", Kind::HeadVoid},     {"link", Kind::HeadVoid},     {"address", Kind::Block},
    {"article", Kind::Block},     {"aside", Kind::Block},       {"blockquote", Kind::Block},
    {"center", Kind::Block},      {"dir", Kind::Block},         {"div", Kind::Block},
    {"dl", Kind::Block},          {"fieldset", Kind::Block},    {"figcaption", Kind::Block},
    {"figure", Kind::Block},      {"footer", Kind::Block},      {"header", Kind::Block},
    {"menu", Kind::Block},        {"nav", Kind::Block},         {"ol", Kind::Block},
    {"p", Kind::Block},           {"section", Kind::Block},     {"ul", Kind::Block},
    {"h1", Kind::Heading},        {"h2", Kind::Heading},        {"h3", Kind::Heading},
    {"h4", Kind::Heading},        {"h5", Kind::Heading},        {"h6", Kind::Heading},
    {"pre", Kind::Pre},           {"listing", Kind::Pre},       {"form", Kind::Form},
    {"li", Kind::Li},             {"dd", Kind::DdDt},           {"dt", Kind::DdDt},
    {"button", Kind::Button},     {"a", Kind::A},               {"b", Kind::Formatting},
    {"big", Kind::Formatting},    {"code", Kind::Formatting},   {"em", Kind::Formatting},
    {"font", Kind::Formatting},   {"i", Kind::Formatting},      {"s", Kind::Formatting},
    {"small", Kind::Formatting},  {"strike", Kind::Formatting}, {"strong", Kind::Formatting},
    {"tt", Kind::Formatting},     {"u", Kind::Formatting},      {"area", Kind::Void},
    {"br", Kind::Void},           {"embed", Kind::Void},        {"img", Kind::Void},
    {"wbr", Kind::Void},          {"input", Kind::Void},        {"param", Kind::Void},
    {"source", Kind::Void},       {"track", Kind::Void},        {"hr", Kind::Hr},
    {"span", Kind::Ordinary},     {"label", Kind::Ordinary},    {"abbr", Kind::Ordinary},
    {"cite", Kind::Ordinary},     {"sup", Kind::Ordinary},      {"sub", Kind::Ordinary},
    {"ins", Kind::Ordinary},      {"del", Kind::Ordinary},      {"q", Kind::Ordinary},
    {"time", Kind::Ordinary},     {"mark", Kind::Ordinary},     {"var", Kind::Ordinary},
    {"kbd", Kind::Ordinary},      {"samp", Kind::Ordinary},     {"dfn", Kind::Ordinary},
    {"bdi", Kind::Ordinary},      {"bdo", Kind::Ordinary},      {"data", Kind::Ordinary},
    {"output", Kind::Ordinary},   {"progress", Kind::Ordinary}, {"meter", Kind::Ordinary},
    {"picture", Kind::Ordinary},  {"video", Kind::Ordinary},    {"audio", Kind::Ordinary},
    {"canvas", Kind::Ordinary},   {"map", Kind::Ordinary},      {"legend", Kind::Ordinary},
    {"acronym", Kind::Ordinary},
};
constexpr size_t kTagCount = sizeof(kTags) / sizeof(kTags[0]);

// Open-addressing table from tag name to its index in kTags.
class TagTable {
 public:
  // Linear probing: a name whose slot is taken goes to the next free one, wrapping at the end. The
  // loop ends because there are far more slots than tags.
  TagTable() {
    for (uint8_t& slot : slots_) slot = kEmpty;
    for (size_t i = 0; i < kTagCount; ++i) {
      size_t h = hash(kTags[i].name);
      while (slots_[h] != kEmpty) h = (h + 1) % kSlots;
      slots_[h] = static_cast<uint8_t>(i);
    }
  }
  // The index of a lower-case name, or -1.
  int find(std::string_view name) const {
    if (name.empty()) return -1;
    // Follows the same probe order as the constructor, so reaching an empty slot proves that the
    // name is not in the table. This relies on the table never being full and on nothing being
    // removed.
    for (size_t h = hash(name);; h = (h + 1) % kSlots) {
      uint8_t i = slots_[h];
      if (i == kEmpty) return -1;
      if (name == kTags[i].name) return i;
    }
  }

 private:
  static constexpr size_t kSlots = 512;
  static constexpr uint8_t kEmpty = 0xFF;
  static size_t hash(std::string_view n) {
    size_t h = n.size() * 0x9E37u;
    for (char c : n) h = h * 31 + static_cast<unsigned char>(c);
    // Folds higher bits into the low nine, which are all that the modulo by 512 keeps.
    return (h ^ (h >> 7)) % kSlots;
  }
  uint8_t slots_[kSlots];
};

// Built on first use and shared by later calls. Initialisation of a function-local static is
// thread-safe in C++, and the table is constant afterwards.
const TagTable& tagTable() {
  static const TagTable table;
  return table;
}

// Character references taken as "&name;"; any other named one declines.
struct NamedRef {
  const char* name;
  char32_t cp;
};
constexpr NamedRef kNamedRefs[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},          {"quot", '"'},
    {"apos", '\''},      {"nbsp", 0xA0},      {"copy", 0xA9},       {"reg", 0xAE},
    {"larr", 0x2190},    {"rarr", 0x2192},    {"uarr", 0x2191},     {"darr", 0x2193},
    {"hellip", 0x2026},  {"mdash", 0x2014},   {"ndash", 0x2013},    {"middot", 0xB7},
    {"laquo", 0xAB},     {"raquo", 0xBB},     {"ldquo", 0x201C},    {"rdquo", 0x201D},
    {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"times", 0xD7},      {"ensp", 0x2002},
    {"emsp", 0x2003},    {"thinsp", 0x2009},  {"yen", 0xA5},        {"trade", 0x2122},
    {"bull", 0x2022},
};

inline bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
// Carriage return is left out because pages containing one are turned away before parsing starts.
// Form feed is left out too, so the places where it would matter test for it themselves.
inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t'; }

bool allSpace(std::string_view s) {
  for (char c : s)
    if (!isSpace(c)) return false;
  return true;
}

// Refuses code points that HTML treats as errors or remaps: control characters, 0x7F to 0x9F,
// surrogates and noncharacters. The mask catches the last two code points of each higher plane:
// 0x1FFFE & 0xFFFE is 0xFFFE, so it is refused, while 0x1F600 passes.
bool numericRefAllowed(uint32_t v) {
  return v == 0x09 || v == 0x0A || (v >= 0x20 && v <= 0x7E) || (v >= 0xA0 && v <= 0xD7FF) ||
         (v >= 0xE000 && v <= 0xFDCF) || (v >= 0xFDF0 && v <= 0xFFFD) ||
         (v >= 0x10000 && v <= 0x10FFFF && (v & 0xFFFE) != 0xFFFE);
}

// Carries no reason. It only unwinds the parser to fastParseHtml, which is the one place that
// catches it.
struct Decline {};

// Appends `s` with its character references decoded. `s` ends where the
// text or attribute value ends, so an "&" at its end stands for itself.
void decodeRefs(std::string_view s, std::string& out) {
  // `run` marks the start of text not yet copied and `i` where to look for the next "&". For
  // "a&amp;b" the "&" is at 1, "a" is copied, the name ends at the ";" at 5, both move to 6, and
  // the final append adds "b", giving "a&b".
  size_t run = 0, i = 0;
  while (true) {
    size_t amp = s.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(s.data() + run, amp - run);
    size_t k = amp + 1;
    // Only the "&" itself is consumed here, so in "&&amp;" the first stands for itself and the
    // second still starts a reference.
    if (k >= s.size() || isSpace(s[k]) || s[k] == '<' || s[k] == '&') {
      out.push_back('&');
      run = i = k;
      continue;
    }
    if (s[k] == '#') {
      ++k;
      bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
      if (hex) ++k;
      uint32_t v = 0;
      size_t digits = 0;
      // The limit of seven digits keeps v from overflowing: the largest values are 0xFFFFFFF and
      // 9999999. An eighth digit, even after leading zeros, is left where the ";" is expected and
      // so declines.
      while (k < s.size() && digits < 7) {
        char c = s[k];
        int d;
        if (isDigit(c))
          d = c - '0';
        else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
          d = (c | 0x20) - 'a' + 10;
        else
          break;
        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        ++digits;
        ++k;
      }
      if (digits == 0 || k >= s.size() || s[k] != ';' || !numericRefAllowed(v)) throw Decline{};
      appendUtf8(out, v);
      run = i = k + 1;
      continue;
    }
    size_t e = k;
    while (e < s.size() && isAlnum(s[e])) ++e;
    // The ";" is required. HTML also knows some names without it, with rules that differ inside
    // attributes, so an unescaped query string such as "?a=1&b=2" declines at the "=" after "b".
    if (e == k || e >= s.size() || s[e] != ';') throw Decline{};
    std::string_view name = s.substr(k, e - k);
    bool found = false;
    // The comparison is case-sensitive, as reference names are in HTML: "&AMP;" is not found and
    // declines.
    for (const NamedRef& r : kNamedRefs) {
      if (name == r.name) {
        appendUtf8(out, r.cp);
        found = true;
        break;
      }
    }
    if (!found) throw Decline{};
    run = i = e + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

enum class Mode { Initial, BeforeHtml, BeforeHead, InHead, AfterHead, InBody, AfterBody, AfterAfterBody };

class FastParser {
 public:
  FastParser(std::string_view page, Document& doc)
      : s_(page),
        b_(doc, static_cast<size_t>(std::count(page.begin(), page.end(), '<')) * 5 / 4, page.size()) {
    // kNoAtom marks a tag whose name has not been interned yet, which atomOf() tests for.
    for (uint32_t& a : tagAtoms_) a = kNoAtom;
  }

  // Each turn consumes one token and moves pos_ past it. A text run reaches to the next "<" or the
  // end of the page and so holds at least one character, which lets text() read t[0] unchecked.
  void run() {
    while (pos_ < s_.size()) {
      if (s_[pos_] != '<') {
        const void* lt = std::memchr(s_.data() + pos_, '<', s_.size() - pos_);
        size_t end = lt ? static_cast<size_t>(static_cast<const char*>(lt) - s_.data()) : s_.size();
        text(s_.substr(pos_, end - pos_));
        pos_ = end;
        continue;
      }
      // A "<" that starts no tag or declaration, as in "a < b", declines here or in the last
      // branch below instead of being taken as text.
      if (pos_ + 1 >= s_.size()) throw Decline{};
      char c = s_[pos_ + 1];
      if (isAlpha(c))
        startTag();
      else if (c == '/')
        endTag();
      else if (c == '!')
        markupDeclaration();
      else
        throw Decline{};
    }
    endOfFile();
  }

 private:
  // An entry of the stack of open elements. The kind is kept beside the tag index because the
  // scope checks read it at every step.
  struct Open {
    Kind kind;
    uint8_t tag;
  };
  // Both views point into the page as written: the key may still hold capitals, which `upper`
  // records, and the value still holds its character references. An attribute without "=" keeps an
  // empty value.
  struct Attr {
    std::string_view key, value;
    bool upper = false;
  };
  // Owns its key, because the looked-up key may be a view of keyScratch_, which the next
  // capitalised attribute name overwrites.
  struct KeySlot {
    std::string key;
    uint32_t atom = kNoAtom;
  };
  static constexpr size_t kKeySlots = 64;


  // --- Tokens ---------------------------------------------------------------

  uint8_t readTagName(std::string& lowered) {
    // Leaves pos_ on the character after the name. The lower-case copy is made only when a capital
    // was seen, so a name already in lower case is looked up straight from the page.
    size_t start = pos_;
    bool upper = false;
    while (pos_ < s_.size() && isAlnum(s_[pos_])) {
      if (s_[pos_] >= 'A' && s_[pos_] <= 'Z') upper = true;
      ++pos_;
    }
    if (pos_ >= s_.size()) throw Decline{};
    char t = s_[pos_];
    // A name must end at white space, "/" or ">", so a custom element such as "my-tag" declines at
    // its hyphen.
    if (!(isSpace(t) || t == '/' || t == '>')) throw Decline{};
    std::string_view name = s_.substr(start, pos_ - start);
    if (upper) {
      lowered = asciiLower(name);
      name = lowered;
    }
    const int index = tagTable().find(name);
    if (index < 0) throw Decline{};
    return static_cast<uint8_t>(index);
  }

  void skipSpace() {
    while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
  }

  void startTag() {
    ++pos_;  // <
    std::string lowered;
    const uint8_t tag = readTagName(lowered);
    // attrs_ is reused from tag to tag, so it must be emptied before the loop. The tree step below
    // reads it through open() and therefore has to run before the next tag is scanned.
    attrs_.clear();
    bool selfClosing = false;
    for (;;) {
      skipSpace();
      if (pos_ >= s_.size()) throw Decline{};
      char c = s_[pos_];
      if (c == '>') {
        ++pos_;
        break;
      }
      if (c == '/') {
        if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '>') throw Decline{};
        selfClosing = true;
        pos_ += 2;
        break;
      }
      readAttribute();
    }
    const Kind kind = kTags[tag].kind;
    // HTML ignores the slash on other elements, leaving "<div/>" open. That form declines, while
    // "<br/>" and "<meta ... />" are closed by their kind anyway.
    if (selfClosing && kind != Kind::Void && kind != Kind::HeadVoid && kind != Kind::Hr)
      throw Decline{};
    startTagToken(tag, kind);
  }

  void readAttribute() {
    size_t start = pos_;
    bool upper = false;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (isAlnum(c) || c == '-' || c == '_' || c == ':' || c == '.') {
        if (c >= 'A' && c <= 'Z') upper = true;
        ++pos_;
        continue;
      }
      break;
    }
    if (pos_ == start || pos_ >= s_.size()) throw Decline{};
    char t = s_[pos_];
    if (!(isSpace(t) || t == '/' || t == '>' || t == '=')) throw Decline{};
    Attr a;
    a.key = s_.substr(start, pos_ - start);
    a.upper = upper;
    // White space may stand on both sides of "=". When no "=" follows, the skipped space merely
    // separated this attribute from the next.
    skipSpace();
    if (pos_ < s_.size() && s_[pos_] == '=') {
      ++pos_;
      skipSpace();
      if (pos_ >= s_.size()) throw Decline{};
      char q = s_[pos_];
      size_t vstart, vend;
      if (q == '"' || q == '\'') {
        const void* close = std::memchr(s_.data() + pos_ + 1, q, s_.size() - pos_ - 1);
        if (!close) throw Decline{};
        vstart = pos_ + 1;
        vend = static_cast<size_t>(static_cast<const char*>(close) - s_.data());
        pos_ = vend + 1;
        // Attributes that touch, as in a="1"b="2", decline. Running out of input here is caught by
        // the loop in startTag().
        if (pos_ < s_.size() && !(isSpace(s_[pos_]) || s_[pos_] == '>' || s_[pos_] == '/'))
          throw Decline{};
      } else {
        vstart = pos_;
        // A "/" is part of an unquoted value, so "<a href=x/>" has the value "x/" and the tag is
        // not self-closing.
        while (pos_ < s_.size() && !isSpace(s_[pos_]) && s_[pos_] != '>') {
          char c = s_[pos_];
          if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`' || c == '\f') throw Decline{};
          ++pos_;
        }
        vend = pos_;
        if (vend == vstart) throw Decline{};
      }
      a.value = s_.substr(vstart, vend - vstart);
    }
    attrs_.push_back(a);
  }

  void endTag() {
    pos_ += 2;  // </
    if (pos_ >= s_.size() || !isAlpha(s_[pos_])) throw Decline{};
    std::string lowered;
    const uint8_t tag = readTagName(lowered);
    skipSpace();
    // An end tag may have white space after its name but neither attributes nor a slash.
    if (pos_ >= s_.size() || s_[pos_] != '>') throw Decline{};
    ++pos_;
    endTagToken(tag, kTags[tag].kind);
  }

  void markupDeclaration() {
    if (s_.compare(pos_, 4, "<!--") == 0) {
      size_t start = pos_ + 4;
      size_t end = s_.find("-->", start);
      if (end == std::string_view::npos) throw Decline{};
      std::string_view data = s_.substr(start, end - start);
      // Declines comments for which the first "-->" may not be the true end, or which HTML reports
      // as malformed: "<!-->" and "<!--->" close at once, and "--!>" closes a comment as well.
      if ((!data.empty() && data[0] == '>') || data.substr(0, 2) == "->" ||
          data.find("<!--") != std::string_view::npos || data.find("--!") != std::string_view::npos)
        throw Decline{};
      pos_ = end + 3;
      comment(data);
      return;
    }
    // Only "<!DOCTYPE html>", in any letter case.
    if (s_.size() - pos_ >= 15 && asciiEqualsIgnoreCase(s_.substr(pos_ + 2, 8), "doctype ") &&
        asciiEqualsIgnoreCase(s_.substr(pos_ + 10, 4), "html") && s_[pos_ + 14] == '>') {
      // The length of "<!DOCTYPE html>": 2 for "<!", 8 for the keyword and its space, 4 for the
      // name and 1 for ">".
      pos_ += 15;
      // Leading white space and comments leave the mode at Initial, so they may come before the
      // doctype. A tag or other text may not.
      if (mode_ != Mode::Initial) throw Decline{};
      b_.addDoctype("html");
      mode_ = Mode::BeforeHtml;
      return;
    }
    throw Decline{};
  }

  // Content of script, style and title, up to their end tag.
  std::string_view rawContent(std::string_view name) {
    // Scans from just after the start tag and leaves pos_ past the end tag, so that end tag is
    // consumed here and does not reach endTagToken().
    size_t i = pos_;
    for (;;) {
      size_t lt = s_.find("</", i);
      if (lt == std::string_view::npos) throw Decline{};
      if (lt + 2 + name.size() <= s_.size() &&
          asciiEqualsIgnoreCase(s_.substr(lt + 2, name.size()), name)) {
        size_t after = lt + 2 + name.size();
        if (after >= s_.size()) throw Decline{};
        char t = s_[after];
        if (t == '>') {
          std::string_view content = s_.substr(pos_, lt - pos_);
          pos_ = after + 1;
          return content;
        }
        // An end tag with space or a slash after its name also closes the element in HTML, but is
        // not taken here. With any other character the name is merely a longer one, as in
        // "</scripts>", and the search goes on.
        if (isSpace(t) || t == '/' || t == '\f') throw Decline{};
      }
      i = lt + 2;
    }
  }

  // --- Tree construction ----------------------------------------------------

  uint32_t atomOf(uint8_t tag) {
    // Interns each tag name at most once per parse, on first use.
    uint32_t& a = tagAtoms_[tag];
    if (a == kNoAtom) a = b_.intern(kTags[tag].name);
    return a;
  }

  uint32_t keyAtom(const Attr& a) {
    std::string_view key = a.key;
    if (a.upper) {
      keyScratch_ = asciiLower(key);
      key = keyScratch_;
    }
    // A small direct-mapped cache: "id" gives 2*31 + 105*7 + 100 = 897, which is slot 1 of 64.
    // Keys that share a slot replace each other, which costs another intern() but cannot give a
    // wrong atom, since the stored key is compared first. The key is not empty, as readAttribute()
    // declines that, so key[0] and back() are valid.
    size_t h = (key.size() * 31 + static_cast<unsigned char>(key[0]) * 7 +
                static_cast<unsigned char>(key.back())) % kKeySlots;
    KeySlot& slot = keySlots_[h];
    if (slot.atom != kNoAtom && slot.key == key) return slot.atom;
    slot.atom = b_.intern(key);
    slot.key.assign(key);
    return slot.atom;
  }

  // Opens the element in the builder and pushes it on stack_, and the two must stay in step. Pass
  // false for an html, head or body that the page left out: attrs_ then still belongs to the tag
  // that forced it open. Counters and flags such as openA_ and formOpen_ are not touched here; the
  // caller sets them afterwards.
  void open(uint8_t tag, Kind kind, bool withAttributes) {
    b_.openElement(atomOf(tag), Namespace::Html);
    if (withAttributes) {
      for (const Attr& a : attrs_) {
        if (a.value.find('&') == std::string_view::npos) {
          b_.addAttribute(keyAtom(a), a.value);
        } else {
          valueScratch_.clear();
          decodeRefs(a.value, valueScratch_);
          b_.addAttribute(keyAtom(a), valueScratch_);
        }
      }
    }
    stack_.push_back({kind, tag});
  }

  // The counterpart of open(), and the place where the counters and the form flag are taken back.
  // Removing an element from stack_ by any other route would leave them too high and make later
  // tags decline.
  void pop() {
    b_.close();
    const Open o = stack_.back();
    stack_.pop_back();
    if (o.kind == Kind::A) --openA_;
    if (o.kind == Kind::Formatting) --openFormatting_[o.tag];
    if (o.kind == Kind::Form) formOpen_ = false;
    if (o.kind == Kind::Button) --openButtons_;
  }

  void insertText(std::string_view t) { b_.addText(t); }

  // An element with raw text (script, style) or RCDATA (title) content.
  void rawElement(uint8_t tag, Kind kind) {
    // Opens, fills and closes the element in one step, so script, style and title are not on the
    // stack when the next token arrives.
    open(tag, kind, true);
    std::string_view content = rawContent(kTags[tag].name);
    if (kind == Kind::RawText && std::string_view(kTags[tag].name) == "script" &&
        content.find("<!--") != std::string_view::npos)
      throw Decline{};  // script data with escapes
    // References are decoded in a title but stay literal in script and style, so "&lt;" in a
    // script remains four characters.
    if (kind == Kind::Title && content.find('&') != std::string_view::npos) {
      valueScratch_.clear();
      decodeRefs(content, valueScratch_);
      insertText(valueScratch_);
    } else {
      insertText(content);
    }
    pop();
  }

  void voidElement(uint8_t tag, Kind kind) {
    // Opening before closing lets the attributes be attached, and the element cannot become the
    // parent of what follows.
    open(tag, kind, true);
    pop();
  }

  // Looks from the innermost element outwards and stops at a button, because a p outside a button
  // is not closed by a block inside it: in "<p><button><div>" the p stays open.
  bool pInButtonScope() const {
    for (size_t i = stack_.size(); i-- > 0;) {
      const Open& o = stack_[i];
      if (o.kind == Kind::Block && kTags[o.tag].name[0] == 'p' && kTags[o.tag].name[1] == 0)
        return true;
      if (o.kind == Kind::Html || o.kind == Kind::Button) return false;
    }
    return false;
  }

  // The elements whose end tag HTML lets a page leave out, as far as this parser takes them: li,
  // dd, dt and p.
  static bool impliedEnd(const Open& o) {
    return o.kind == Kind::Li || o.kind == Kind::DdDt ||
           (o.kind == Kind::Block && kTags[o.tag].name[0] == 'p' && kTags[o.tag].name[1] == 0);
  }

  bool topIs(uint8_t tag) const { return !stack_.empty() && stack_.back().tag == tag; }

  // "Close a p element", when one is in button scope: only as the current node.
  void closePInButtonScope() {
    // "<p>a<div>" closes the p. In "<p><b>a<div>" the p is in scope but b is the current node;
    // HTML would then reopen the b inside the div, so this declines.
    if (!pInButtonScope()) return;
    if (!(stack_.back().kind == Kind::Block && kTags[stack_.back().tag].name[0] == 'p' &&
          kTags[stack_.back().tag].name[1] == 0))
      throw Decline{};
    pop();
  }

  static bool isSpecial(Kind k) {
    switch (k) {
      case Kind::Html: case Kind::Body: case Kind::Block: case Kind::Heading: case Kind::Pre:
      case Kind::Form: case Kind::Li: case Kind::DdDt: case Kind::Button:
        return true;
      default:
        return false;
    }
  }

  // The list-item rule of <li>, <dd> and <dt>: an open item of the kind ends,
  // but only when it is the current node.
  void closeOpenItem(Kind kind) {
    // In "<ul><li>a<li>b" the second li ends the first. In "<li><ul><li>" the search stops at the
    // ul and the outer li stays open. In "<li><div><li>" the div does not stop it, but it stands
    // above the li without an implied end, so the page declines. dd and dt share one kind and so
    // end each other.
    for (size_t i = stack_.size(); i-- > 0;) {
      const Open& o = stack_[i];
      if (o.kind == kind) {
        // Implied end tags: open p, li, dd and dt elements above it end too.
        for (size_t k = i + 1; k < stack_.size(); ++k)
          if (!impliedEnd(stack_[k])) throw Decline{};
        while (stack_.size() > i) pop();
        return;
      }
      // Special elements bound the search, except address, div and p, which HTML looks through.
      if (isSpecial(o.kind)) {
        std::string_view n = kTags[o.tag].name;
        if (n != "address" && n != "div" && n != "p") return;
      }
    }
  }

  // Supplies the structure that the page left out, one mode at a time. From Initial it opens html,
  // opens and closes head, then opens body. From the modes after the body it only changes the
  // mode, because body is still on the stack.
  void toBody() {
    while (mode_ != Mode::InBody) {
      switch (mode_) {
        case Mode::Initial: mode_ = Mode::BeforeHtml; break;
        case Mode::BeforeHtml:
          open(htmlTag(), Kind::Html, false);
          mode_ = Mode::BeforeHead;
          break;
        case Mode::BeforeHead:
          open(headTag(), Kind::Head, false);
          mode_ = Mode::InHead;
          break;
        case Mode::InHead:
          pop();
          mode_ = Mode::AfterHead;
          break;
        case Mode::AfterHead:
          open(bodyTag(), Kind::Body, false);
          mode_ = Mode::InBody;
          break;
        case Mode::AfterBody:
        case Mode::AfterAfterBody:
          // Once a comment has been put aside to follow html, further body content declines.
          if (trailingComments_) throw Decline{};
          mode_ = Mode::InBody;
          break;
        case Mode::InBody: break;
      }
    }
  }

  // These three indices are tied to the order of kTags.
  static uint8_t htmlTag() { return 0; }
  static uint8_t headTag() { return 1; }
  static uint8_t bodyTag() { return 2; }

  void startTagToken(uint8_t tag, Kind kind) {
    // The newline rule applies only to the token right after the pre tag. Clearing it here, before
    // the tag is handled, still lets a pre start tag set it again.
    skipNewline_ = false;
    // The cases fall through so that one tag can pass several modes. A "<p>" at the very start
    // opens html, opens and closes head, opens body and then reaches the in-body rules, while a
    // "<title>" stops in InHead with html and head open.
    switch (mode_) {
      case Mode::Initial:
        mode_ = Mode::BeforeHtml;
        [[fallthrough]];
      case Mode::BeforeHtml:
        if (kind == Kind::Html) {
          open(tag, kind, true);
          mode_ = Mode::BeforeHead;
          return;
        }
        open(htmlTag(), Kind::Html, false);
        mode_ = Mode::BeforeHead;
        [[fallthrough]];
      case Mode::BeforeHead:
        if (kind == Kind::Html) throw Decline{};
        if (kind == Kind::Head) {
          open(tag, kind, true);
          mode_ = Mode::InHead;
          return;
        }
        open(headTag(), Kind::Head, false);
        mode_ = Mode::InHead;
        [[fallthrough]];
      case Mode::InHead:
        if (kind == Kind::HeadVoid) return voidElement(tag, kind);
        if (kind == Kind::Title || kind == Kind::RawText) return rawElement(tag, kind);
        if (kind == Kind::Html || kind == Kind::Head) throw Decline{};
        pop();  // head
        mode_ = Mode::AfterHead;
        [[fallthrough]];
      case Mode::AfterHead:
        if (kind == Kind::Body) {
          open(tag, kind, true);
          mode_ = Mode::InBody;
          return;
        }
        // HTML puts a meta, link, title, style or script found after "</head>" back into the head.
        // The builder has closed it by then, so these decline.
        if (kind == Kind::Html || kind == Kind::Head || kind == Kind::HeadVoid ||
            kind == Kind::Title || kind == Kind::RawText)
          throw Decline{};
        open(bodyTag(), Kind::Body, false);
        mode_ = Mode::InBody;
        break;
      case Mode::AfterBody:
      case Mode::AfterAfterBody:
        toBody();
        break;
      case Mode::InBody:
        break;
    }
    inBodyStartTag(tag, kind);
  }

  void inBodyStartTag(uint8_t tag, Kind kind) {
    switch (kind) {
      case Kind::Html: case Kind::Head: case Kind::Body:
        throw Decline{};
      case Kind::HeadVoid: return voidElement(tag, kind);
      case Kind::Title: case Kind::RawText: return rawElement(tag, kind);
      case Kind::Block:
        // Must come before open(), or the new block would become a child of the p that it ends.
        closePInButtonScope();
        return open(tag, kind, true);
      case Kind::Heading:
        closePInButtonScope();
        // Checked after the p is closed, so it sees the real parent. HTML ends a heading when
        // another starts directly inside it; that recovery is not done here.
        if (stack_.back().kind == Kind::Heading) throw Decline{};
        return open(tag, kind, true);
      case Kind::Pre:
        closePInButtonScope();
        open(tag, kind, true);
        skipNewline_ = true;
        return;
      case Kind::Form:
        if (formOpen_) throw Decline{};
        closePInButtonScope();
        open(tag, kind, true);
        formOpen_ = true;
        return;
      case Kind::Li:
      case Kind::DdDt:
        // The item goes first, as it may take an open p inside it along. The p check then handles
        // one that encloses the new item, as in "<p><li>".
        closeOpenItem(kind);
        closePInButtonScope();
        return open(tag, kind, true);
      case Kind::Button:
        if (openButtons_) throw Decline{};
        open(tag, kind, true);
        ++openButtons_;
        return;
      case Kind::A:
        // A link inside an open link, at any depth, would need HTML's recovery for misnested
        // formatting, so it declines.
        if (openA_) throw Decline{};
        open(tag, kind, true);
        ++openA_;
        return;
      case Kind::Formatting:
        // HTML keeps at most three identical entries in its list of active formatting elements.
        // The count here ignores attributes, so it is at least as strict: a fourth open b declines
        // whatever its attributes.
        if (openFormatting_[tag] >= 3) throw Decline{};
        open(tag, kind, true);
        ++openFormatting_[tag];
        return;
      case Kind::Void: return voidElement(tag, kind);
      case Kind::Hr:
        closePInButtonScope();
        return voidElement(tag, kind);
      case Kind::Ordinary: return open(tag, kind, true);
    }
  }

  void endTagToken(uint8_t tag, Kind kind) {
    skipNewline_ = false;
    switch (mode_) {
      case Mode::InHead:
        if (kind == Kind::Head) {
          pop();
          mode_ = Mode::AfterHead;
          return;
        }
        throw Decline{};
      case Mode::InBody:
        break;
      case Mode::AfterBody:
        if (kind == Kind::Html) {
          mode_ = Mode::AfterAfterBody;
          return;
        }
        throw Decline{};
      default:
        throw Decline{};
    }
    switch (kind) {
      // Neither end tag pops anything: body and whatever is open inside it stay on the stack, so
      // later white space or content still has its place. html and body therefore remain at the
      // bottom of stack_ until the end of the page, and the walk below can count on a non-empty
      // stack.
      case Kind::Body:
        mode_ = Mode::AfterBody;
        return;
      case Kind::Html:
        mode_ = Mode::AfterAfterBody;
        return;
      case Kind::Block: case Kind::Heading: case Kind::Pre: case Kind::Form: case Kind::Li:
      case Kind::DdDt: case Kind::Button: {
        // Implied end tags first: open p, li, dd and dt elements above the
        // element end with it. Anything else above it declines.
        size_t k = stack_.size() - 1;
        while (k > 0 && stack_[k].tag != tag && impliedEnd(stack_[k])) --k;
        // For "<ul><li>a</ul>" the walk passes the li, stops at the ul, and both are popped. For
        // "<div><span></div>" it stops at the span, which is not the element sought, and declines.
        // A stray "</p>", for which HTML would insert an empty p, declines as well.
        if (stack_[k].tag != tag) throw Decline{};
        while (stack_.size() > k) pop();
        return;
      }
      case Kind::A: case Kind::Formatting: case Kind::Ordinary:
        // No walk here: misnested tags such as "<b><i></b>" would need the tree to be rearranged.
        if (!topIs(tag)) throw Decline{};
        pop();
        return;
      // Void elements land here, so "</br>" declines, as do stray end tags of title, style and
      // script.
      default:
        throw Decline{};
    }
  }

  void text(std::string_view raw) {
    // Outside the body, tree construction tells white space from other text
    // on the characters as written, before references are decoded, and it
    // counts the form feed as white space: leave both to the full parser
    // rather than deciding on decoded text ("&#10;" before <title>) or
    // without the form feed ("\f" after </body>).
    if (mode_ != Mode::InBody && raw.find_first_of("&\f") != std::string_view::npos)
      throw Decline{};
    std::string_view t = raw;
    if (skipNewline_) {
      skipNewline_ = false;
      // The newline to drop is one written as such. A reference at the start could decode to a
      // newline that must be kept, so it is not decided here.
      if (t[0] == '&') throw Decline{};
      // Drops a single newline: after "<pre>", "\n\nx" becomes "\nx". If nothing is left, no text
      // is added.
      if (t[0] == '\n') t.remove_prefix(1);
      if (t.empty()) return;
    }
    if (t.find('&') != std::string_view::npos) {
      textScratch_.clear();
      decodeRefs(t, textScratch_);
      t = textScratch_;
    }
    const bool space = allSpace(t);
    switch (mode_) {
      case Mode::Initial:
      case Mode::BeforeHtml:
      case Mode::BeforeHead:
        // White space before the head is dropped, as HTML asks.
        if (space) return;
        // Mixed text such as " hi" would have to be split, with the space handled in this mode and
        // the rest in the body. Text that starts with a non-space goes to the body whole.
        if (isSpace(t[0]) || t[0] == '\f') throw Decline{};
        toBody();
        break;
      case Mode::InHead:
      case Mode::AfterHead:
        // White space is kept where it stands: inside head, or directly under html once the head
        // has closed.
        if (space) return insertText(t);
        if (isSpace(t[0]) || t[0] == '\f') throw Decline{};
        toBody();
        break;
      case Mode::InBody:
        break;
      case Mode::AfterBody:
      case Mode::AfterAfterBody:
        if (trailingComments_) throw Decline{};
        // White space after "</body>" joins the content of the element still open but leaves the
        // mode alone. Other text resumes the body.
        if (!space) mode_ = Mode::InBody;
        break;
    }
    insertText(t);
  }

  void comment(std::string_view data) {
    skipNewline_ = false;
    switch (mode_) {
      case Mode::AfterBody:
        // Such a comment belongs in html after body, but body is still open in the builder, so
        // adding it now would put it in the wrong parent.
        throw Decline{};
      case Mode::AfterAfterBody:
        // Belongs to the document, after html: added once html is closed.
        trailing_.push_back(data);
        trailingComments_ = true;
        return;
      default:
        b_.addComment(data);
    }
  }

  void endOfFile() {
    // A page that ends early, even an empty one, still gets html, head and body. The modes after
    // the body are left out because toBody() would decline there when trailing comments exist.
    if (mode_ != Mode::AfterBody && mode_ != Mode::AfterAfterBody) toBody();
    // The order matters: the comments kept in trailing_ belong to the document, so they can be
    // added only after html has closed and before finish().
    b_.closeAll();
    for (std::string_view c : trailing_) b_.addComment(c);
    b_.finish();
  }

  // attrs_ and trailing_ hold views into this page, so its characters must stay in place until
  // run() returns.
  std::string_view s_;
  size_t pos_ = 0;
  DocumentBuilder b_;
  Mode mode_ = Mode::Initial;
  std::vector<Open> stack_;
  std::vector<Attr> attrs_;
  std::vector<std::string_view> trailing_;
  bool trailingComments_ = false;
  bool skipNewline_ = false;
  bool formOpen_ = false;
  int openA_ = 0, openButtons_ = 0;
  // Indexed by tag, not by kind, so b and i are counted apart.
  uint8_t openFormatting_[kTagCount] = {};
  uint32_t tagAtoms_[kTagCount];
  KeySlot keySlots_[kKeySlots];
  std::string textScratch_, valueScratch_, keyScratch_;
};

}  // namespace

// Returns true only when the whole page was taken. On false, finish() has not completed the tree,
// so `doc` must not be used as a parsed page.
bool fastParseHtml(std::string_view page, Document& doc) {
  // Carriage returns are normalised and NUL characters replaced by the full
  // parser; form feeds count as white space only where the tokens below
  // decline them.
  if (std::memchr(page.data(), '\r', page.size()) || std::memchr(page.data(), '\0', page.size()))
    return false;
  // Only Decline becomes a false result. Other exceptions, such as a failed allocation, pass on to
  // the caller.
  try {
    FastParser(page, doc).run();
    return true;
  } catch (const Decline&) {
    return false;
  }
}

}  // namespace gleanor
