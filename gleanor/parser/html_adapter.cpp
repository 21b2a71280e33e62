/*
 * Turns page text into a Document tree. The text is first brought to well-formed UTF-8 and offered
 * to the fast parser; when that declines, a per-thread myhtml parser builds its own tree, and a
 * walk without recursion replays it into a DocumentBuilder. Small caches used by the walk spare
 * repeated interning of element and attribute names. The myhtml tree is reused from page to page,
 * so it is cleaned or rebuilt after each parse, once the walk is over. A node-by-node comparison
 * of both parsers' trees backs the agreement check.
 */
#include "html_adapter.h"

#include <myhtml/api.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <new>
#include <string>

#include "fast_html.h"
#include "rule_failure.h"
#include "text_util.h"

namespace gleanor {

namespace {

// Pages above this size leave the per-thread parser with large pools; it is
// rebuilt afterwards so that one huge page does not pin its memory forever.
constexpr size_t kParserRecycleBytes = 8u << 20;

// Owns one myhtml engine and its tree. Copying is disabled because two copies would destroy the
// same handles twice.
class ThreadParser {
 public:
  ThreadParser() { create(); }
  ~ThreadParser() { destroy(); }
  ThreadParser(const ThreadParser&) = delete;
  ThreadParser& operator=(const ThreadParser&) = delete;

  myhtml_tree_t* tree() { return tree_; }
  void recycle() {
    destroy();
    create();
  }

 private:
  // The tree is initialised against the engine, so the engine must be up first. Single mode parses
  // on the calling thread.
  void create() {
    myhtml_ = myhtml_create();
    if (!myhtml_ || MyHTML_FAILED(myhtml_init(myhtml_, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0)))
      throw std::bad_alloc();
    tree_ = myhtml_tree_create();
    if (!tree_ || MyHTML_FAILED(myhtml_tree_init(tree_, myhtml_))) throw std::bad_alloc();
  }
  // Frees the tree before the engine it was initialised with, then nulls both pointers so that a
  // second call does nothing.
  void destroy() {
    if (tree_) myhtml_tree_destroy(tree_);
    if (myhtml_) myhtml_destroy(myhtml_);
    tree_ = nullptr;
    myhtml_ = nullptr;
  }
  myhtml_t* myhtml_ = nullptr;
  myhtml_tree_t* tree_ = nullptr;
};

// Each thread builds its parser on its first call here and keeps it until the thread ends.
ThreadParser& threadParser() {
  thread_local ThreadParser parser;
  return parser;
}

// The view points into the myhtml tree, so it must be used before that tree is cleaned. A node
// without text gives an empty view.
std::string_view nodeText(myhtml_tree_node_t* n) {
  size_t len = 0;
  const char* s = myhtml_node_text(n, &len);
  return s ? std::string_view(s, len) : std::string_view();
}

// Atoms of element names, per tag id (the ids of unknown tags are only valid
// inside one tree, so the cache lives for one conversion).
class NameAtoms {
 public:
  NameAtoms(myhtml_tree_t* tree, DocumentBuilder& b) : tree_(tree), b_(b) {
    for (auto& row : known_) std::fill(std::begin(row), std::end(row), kNoAtom);
  }
  // Built-in ids index a table and other ids go to a map. Both are split by the SVG flag because
  // one id can have two spellings, and kNoAtom marks a table slot that is not filled yet.
  uint32_t atom(myhtml_tag_id_t id, bool svg) {
    if (id < MyHTML_TAG_LAST_ENTRY) {
      uint32_t& slot = known_[svg ? 1 : 0][id];
      if (slot == kNoAtom) slot = compute(id, svg);
      return slot;
    }
    auto& map = custom_[svg ? 1 : 0];
    auto it = map.find(id);
    if (it == map.end()) it = map.emplace(id, compute(id, svg)).first;
    return it->second;
  }

 private:
  uint32_t compute(myhtml_tag_id_t id, bool svg) {
    size_t len = 0;
    const char* s = myhtml_tag_name_by_id(tree_, id, &len);
    std::string_view name = s ? std::string_view(s, len) : std::string_view();
    // Element names are lower case outside SVG (myhtml keeps the SVG spelling,
    // such as "clipPath", for every namespace).
    return svg ? b_.intern(name) : b_.intern(asciiLower(name));
  }
  myhtml_tree_t* tree_;
  DocumentBuilder& b_;
  uint32_t known_[2][MyHTML_TAG_LAST_ENTRY];
  std::unordered_map<myhtml_tag_id_t, uint32_t> custom_[2];
};

// A small direct-mapped memo of attribute-key atoms: pages repeat a handful of
// keys thousands of times.
class KeyAtoms {
 public:
  explicit KeyAtoms(DocumentBuilder& b) : b_(b) {}
  // The key must not be empty, since its first and last bytes are read; convert() skips empty
  // keys. For "href" the hash is 4 * 31 + 104 * 7 + 102 = 954, which lands in slot 58. A different
  // key found in the slot is overwritten, which costs only another intern() if it comes back.
  uint32_t atom(std::string_view key) {
    size_t h = key.size() * 31 + static_cast<unsigned char>(key[0]) * 7 +
               static_cast<unsigned char>(key[key.size() - 1]);
    Slot& s = slots_[h % kSlots];
    if (s.atom != kNoAtom && s.key == key) return s.atom;
    s.atom = b_.intern(key);
    s.key.assign(key);
    return s.atom;
  }

 private:
  static constexpr size_t kSlots = 64;
  struct Slot {
    std::string key;
    uint32_t atom = kNoAtom;
  };
  DocumentBuilder& b_;
  Slot slots_[kSlots];
};

Namespace mapNamespace(myhtml_namespace_t ns) {
  if (ns == MyHTML_NAMESPACE_SVG) return Namespace::Svg;
  if (ns == MyHTML_NAMESPACE_MATHML) return Namespace::MathMl;
  return Namespace::Html;
}

// Pairs every openElement() with one close(): at once for an element without children, otherwise
// when the walk climbs back out of it.
void convert(myhtml_tree_t* tree, DocumentBuilder& b) {
  NameAtoms names(tree, b);
  KeyAtoms keys(b);
  myhtml_tree_node_t* root = myhtml_tree_get_document(tree);
  if (!root) return;
  myhtml_tree_node_t* n = myhtml_node_child(root);
  // Walks the tree without recursion: pages may nest tens of thousands deep.
  while (n) {
    bool descend = false;
    myhtml_tag_id_t id = myhtml_node_tag_id(n);
    if (id == MyHTML_TAG__TEXT) {
      b.addText(nodeText(n));
    } else if (id == MyHTML_TAG__COMMENT) {
      b.addComment(nodeText(n));
    } else if (id == MyHTML_TAG__DOCTYPE) {
      // myhtml keeps the doctype name as the key of the first attribute; a doctype without one
      // gets an empty name.
      myhtml_tree_attr_t* a = myhtml_node_attribute_first(n);
      size_t len = 0;
      const char* k = a ? myhtml_attribute_key(a, &len) : nullptr;
      b.addDoctype(k ? asciiLower(std::string_view(k, len)) : std::string());
    } else if (id != MyHTML_TAG__UNDEF && id != MyHTML_TAG__END_OF_FILE) {
      Namespace ns = mapNamespace(myhtml_node_namespace(n));
      b.openElement(names.atom(id, ns == Namespace::Svg), ns);
      for (myhtml_tree_attr_t* a = myhtml_node_attribute_first(n); a; a = myhtml_attribute_next(a)) {
        size_t kl = 0, vl = 0;
        const char* k = myhtml_attribute_key(a, &kl);
        const char* v = myhtml_attribute_value(a, &vl);
        std::string_view key = k ? std::string_view(k, kl) : std::string_view();
        if (key.empty()) continue;
        b.addAttribute(keys.atom(key), v ? std::string_view(v, vl) : std::string_view());
      }
      if (myhtml_node_child(n)) {
        n = myhtml_node_child(n);
        descend = true;
      } else {
        b.close();
      }
    }
    if (descend) continue;
    // After a last child, climb until some ancestor has a next sibling, closing each element on
    // the way. In "<p>a</p><b></b>" the text has no sibling, so the walk climbs to p, closes it
    // and goes on to b.
    while (n && !myhtml_node_next(n)) {
      n = myhtml_node_parent(n);
      // The root is the document node, for which no element was opened, so reaching it ends the
      // walk without a close().
      if (!n || n == root) {
        n = nullptr;
        break;
      }
      b.close();
    }
    if (n) n = myhtml_node_next(n);
  }
}


// The full HTML5 parser (myhtml) on well-formed UTF-8.
std::shared_ptr<Document> parseWithMyhtml(std::string_view page) {
  auto doc = std::make_shared<Document>();
  ThreadParser& parser = threadParser();
  myhtml_tree_t* tree = parser.tree();
  // Its destructor runs on every exit, exceptions included, and only after the builder declared
  // below is gone, so the walk still has the tree to read.
  struct Cleanup {
    ThreadParser& p;
    size_t size;
    ~Cleanup() {
      if (size > kParserRecycleBytes)
        p.recycle();
      else
        myhtml_tree_clean(p.tree());
    }
  } cleanup{parser, page.size()};
  // An empty view may hold a null data pointer, so the parser is given a valid one instead.
  static const char kEmpty[] = "";
  mystatus_t st =
      myhtml_parse(tree, MyENCODING_UTF_8, page.empty() ? kEmpty : page.data(), page.size());
  if (MyHTML_FAILED(st)) throw std::bad_alloc();
  // About one node per tag: a good first reservation for the node array.
  const size_t tags = static_cast<size_t>(std::count(page.begin(), page.end(), '<'));
  DocumentBuilder builder(*doc, tags + tags / 4, page.size());
  convert(tree, builder);
  builder.finish();
  return doc;
}

// Well-formed UTF-8 without a byte-order mark: `page` itself, or its repaired
// copy in `cleaned`.
std::string_view cleanInput(std::string_view page, std::string& cleaned) {
  // Node and text offsets are 32-bit.
  if (page.size() >= (1ull << 31)) throw RuleFailure("page too large to parse (2 GiB or more)");
  bool hasBom = page.size() >= 3 && page.substr(0, 3) == "\xEF\xBB\xBF";
  if (hasBom || !isValidUtf8(page)) {
    // The returned view now points into `cleaned`, which the caller must keep alive for as long as
    // it uses the view.
    sanitizeUtf8(page, cleaned);
    return cleaned;
  }
  return page;
}

// Compares nodes at equal indices and stops at the first difference, which goes to `why` unless
// that is null. Names and keys are compared as text because atoms belong to one document and their
// numbers may differ between the two.
bool sameTree(const Document& a, const Document& b, std::string* why) {
  auto fail = [&](uint32_t i, const char* what) {
    if (why) *why = "node " + std::to_string(i) + ": " + what;
    return false;
  };
  if (a.size() != b.size()) {
    if (why) *why = "node count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    return false;
  }
  for (uint32_t i = 0; i < a.size(); ++i) {
    const Node& x = a.node(i);
    const Node& y = b.node(i);
    if (x.type != y.type) return fail(i, "type");
    if (x.ns != y.ns) return fail(i, "namespace");
    if (x.parent != y.parent || x.end != y.end || x.next != y.next ||
        x.prevElement != y.prevElement || x.childPos != y.childPos ||
        x.elementChildren != y.elementChildren)
      return fail(i, "links");
    if (a.nodeName(i) != b.nodeName(i)) return fail(i, "name");
    if ((x.type == NodeType::Text || x.type == NodeType::Comment) && a.data(i) != b.data(i))
      return fail(i, "data");
    if (x.attrCount != y.attrCount) return fail(i, "attribute count");
    for (uint32_t k = 0; k < x.attrCount; ++k) {
      const Attribute& p = a.attributes(i)[k];
      const Attribute& q = b.attributes(i)[k];
      if (a.atomName(p.key) != b.atomName(q.key) || a.attributeValue(p) != b.attributeValue(q))
        return fail(i, "attribute");
    }
  }
  if (a.elementCount() != b.elementCount()) {
    if (why) *why = "element count";
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<const Document> parseHtml(std::string_view page) {
  std::string cleaned;
  page = cleanInput(page, cleaned);
  {
    // A declined document may be partly built, so it is dropped with this block and the full
    // parser fills a fresh one.
    auto doc = std::make_shared<Document>();
    if (fastParseHtml(page, *doc)) return doc;
  }
  return parseWithMyhtml(page);
}

// Cleans the page the way parseHtml() does, so that both parsers are compared on the text they
// would really be given.
int fastParseAgreement(std::string_view page, std::string* why) {
  std::string cleaned;
  page = cleanInput(page, cleaned);
  Document fast;
  if (!fastParseHtml(page, fast)) return 0;
  return sameTree(fast, *parseWithMyhtml(page), why) ? 1 : -1;
}

}  // namespace gleanor
