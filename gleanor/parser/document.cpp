/*
 * Stores a page as one flat pre-order array of nodes and provides both the building and the
 * reading of it. While nodes are appended, a stack of open frames tracks the parent, the last
 * sibling and the element count; a subtree's end is final only once its element is closed, so
 * readers depend on finish() having run. Text, comments and attribute values are ranges in one
 * shared character buffer, and names are atoms. Reading walks index ranges instead of recursing.
 * The per-tag sibling positions are the one part filled in after building, on first demand.
 */
#include "document.h"

#include <algorithm>

namespace gleanor {

namespace {

bool isVoidElement(std::string_view n) {
  switch (n.size()) {
    case 2: return n == "br" || n == "hr";
    case 3: return n == "col" || n == "img" || n == "wbr";
    case 4: return n == "area" || n == "base" || n == "link" || n == "meta";
    case 5: return n == "embed" || n == "frame" || n == "input" || n == "param" || n == "track";
    case 6: return n == "keygen" || n == "source";
    case 7: return n == "bgsound";
    case 8: return n == "basefont";
    default: return false;
  }
}

// Text directly under these elements is written unescaped, because a parser does not decode
// entities inside script or style: "a<b" written as "a&lt;b" would change the script.
bool isRawTextParent(std::string_view n) {
  return n == "script" || n == "style" || n == "xmp" || n == "iframe" || n == "noembed" ||
         n == "noframes" || n == "plaintext" || n == "noscript";
}

void escapeText(std::string_view s, bool attributeMode, std::string& out) {
  // Start of the stretch not yet copied; unchanged bytes are appended in one piece when a
  // replacement or the end is reached.
  size_t run = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    const char* rep = nullptr;
    size_t skip = 1;
    switch (s[k]) {
      case '&': rep = "&amp;"; break;
      case '<': if (!attributeMode) rep = "&lt;"; break;
      case '>': if (!attributeMode) rep = "&gt;"; break;
      case '"': if (attributeMode) rep = "&quot;"; break;
      // A no-break space is the two bytes C2 A0 in UTF-8, and both are consumed. C2 before another
      // byte starts a different character and passes through unchanged.
      case '\xC2':
        if (k + 1 < s.size() && s[k + 1] == '\xA0') {
          rep = "&nbsp;";
          skip = 2;
        }
        break;
      default: break;
    }
    if (!rep) continue;
    out.append(s.data() + run, k - run);
    out.append(rep);
    // The loop adds the last step itself: for a no-break space at 4, k becomes 5 here and copying
    // resumes at 6.
    k += skip - 1;
    run = k + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

}  // namespace

Document::Document() = default;

uint32_t Document::findAtom(std::string_view name) const {
  auto it = atomIndex_.find(name);
  return it == atomIndex_.end() ? kNoAtom : it->second;
}

// Ids are handed out densely from 0, which lets them index atoms_ directly and size the counter
// table in ensureTypePositions.
uint32_t Document::intern(std::string_view name) {
  auto it = atomIndex_.find(name);
  if (it != atomIndex_.end()) return it->second;
  uint32_t id = static_cast<uint32_t>(atoms_.size());
  atoms_.emplace_back(name);
  // The key is a view of the stored string, not of the argument. This relies on atoms_ being a
  // deque: appending to it does not move existing strings, whereas a vector would leave the keys
  // of short strings dangling.
  atomIndex_.emplace(std::string_view(atoms_.back()), id);
  return id;
}

bool Document::attribute(uint32_t i, uint32_t keyAtom, std::string_view* value) const {
  const Node& n = nodes_[i];
  const Attribute* a = attrs_.data() + n.attrBegin;
  for (uint32_t k = 0; k < n.attrCount; ++k) {
    if (a[k].key == keyAtom) {
      *value = attributeValue(a[k]);
      return true;
    }
  }
  return false;
}

bool Document::attributeByName(uint32_t i, std::string_view name, std::string_view* value) const {
  uint32_t atom = findAtom(name);
  // A name that was never interned cannot be the key of an attribute here, so no scan is needed.
  if (atom == kNoAtom) return false;
  return attribute(i, atom, value);
}

void Document::appendText(uint32_t i, std::string& out) const {
  const uint32_t end = nodes_[i].end;
  // Starts at i itself, so a text node passed in yields its own contents.
  for (uint32_t j = i; j < end; ++j)
    if (nodes_[j].type == NodeType::Text) out.append(data(j));
}

void Document::appendOwnText(uint32_t i, std::string& out) const {
  for (uint32_t c = firstChild(i); c != kNoNode; c = nodes_[c].next)
    if (nodes_[c].type == NodeType::Text) out.append(data(c));
}

std::string_view Document::nodeName(uint32_t i) const {
  switch (nodes_[i].type) {
    case NodeType::Document: return "#document";
    case NodeType::Text: return "#text";
    case NodeType::Comment: return "#comment";
    case NodeType::Doctype: return nodes_[i].name == kNoAtom ? "#doctype" : atomName(nodes_[i].name);
    case NodeType::Element: return tagName(i);
  }
  return {};
}

void Document::appendOpenTag(uint32_t i, std::string& out) const {
  out.push_back('<');
  out.append(tagName(i));
  const Node& n = nodes_[i];
  for (uint32_t k = 0; k < n.attrCount; ++k) {
    const Attribute& a = attrs_[n.attrBegin + k];
    out.push_back(' ');
    out.append(atomName(a.key));
    out.append("=\"");
    escapeText(attributeValue(a), true, out);
    out.push_back('"');
  }
  out.push_back('>');
}

// Uses an explicit stack of open elements in place of recursion, so deeply nested pages do not use
// up the call stack.
void Document::appendInnerHtml(uint32_t i, std::string& out) const {
  const uint32_t end = nodes_[i].end;
  std::vector<uint32_t> open;
  auto closeTag = [&](uint32_t e) {
    out.append("</");
    out.append(tagName(e));
    out.push_back('>');
  };
  uint32_t j = i + 1;
  while (j < end) {
    // Closes the elements whose range ended before this node, innermost first. With one element at
    // [1,4) and its child at [2,4), reaching node 4 closes the child and then the parent.
    while (!open.empty() && nodes_[open.back()].end <= j) {
      closeTag(open.back());
      open.pop_back();
    }
    const Node& n = nodes_[j];
    switch (n.type) {
      case NodeType::Text: {
        // The parent comes from the node and not from the stack, because text directly below i has
        // no stack entry.
        uint32_t p = n.parent;
        if (nodes_[p].type == NodeType::Element && nodes_[p].ns == Namespace::Html &&
            isRawTextParent(tagName(p)))
          out.append(data(j));
        else
          escapeText(data(j), false, out);
        ++j;
        break;
      }
      case NodeType::Comment:
        out.append("<!--");
        out.append(data(j));
        out.append("-->");
        ++j;
        break;
      case NodeType::Doctype:
        out.append("<!DOCTYPE ");
        if (n.name != kNoAtom) out.append(atomName(n.name));
        out.push_back('>');
        ++j;
        break;
      case NodeType::Document:
        ++j;
        break;
      case NodeType::Element: {
        appendOpenTag(j, out);
        std::string_view name = tagName(j);
        if (n.ns == Namespace::Html && isVoidElement(name)) {
          // A void element gets no end tag, so it is not pushed, and jumping to its end leaves out
          // whatever lies below it.
          j = n.end;
          break;
        }
        // An HTML parser drops one newline right after the opening tag of these elements. Writing
        // an extra one keeps a leading newline of the contents when the output is parsed again.
        uint32_t c = firstChild(j);
        if (c != kNoNode && nodes_[c].type == NodeType::Text && n.ns == Namespace::Html &&
            (name == "pre" || name == "textarea" || name == "listing") && !data(c).empty() &&
            data(c)[0] == '\n')
          out.push_back('\n');
        open.push_back(j);
        ++j;
        break;
      }
    }
  }
  // Elements that end together with the range are still open, since the check above runs only when
  // another node follows.
  while (!open.empty()) {
    closeTag(open.back());
    open.pop_back();
  }
}

size_t Document::memoryUse() const {
  // An estimate: it counts reserved capacity, not used size, and leaves out the names and the type
  // position tables.
  return nodes_.capacity() * sizeof(Node) + attrs_.capacity() * sizeof(Attribute) +
         chars_.capacity();
}

DocumentBuilder::DocumentBuilder(Document& doc, size_t nodeHint, size_t charHint) : doc_(doc) {
  doc_.nodes_.reserve(nodeHint + 16);
  doc_.chars_.reserve(charHint + 64);
  // Appended while the stack is empty, so the document node gets index 0 and no parent; finish()
  // relies on that index.
  uint32_t root = append(NodeType::Document);
  stack_.push_back({root, kNoNode, kNoNode, 0});
}

uint32_t DocumentBuilder::appendData(std::string_view s) {
  uint32_t off = static_cast<uint32_t>(doc_.chars_.size());
  doc_.chars_.append(s);
  return off;
}

uint32_t DocumentBuilder::append(NodeType type) {
  uint32_t idx = static_cast<uint32_t>(doc_.nodes_.size());
  doc_.nodes_.emplace_back();
  Node& n = doc_.nodes_.back();
  n.type = type;
  // A new node starts as a leaf covering just itself; close() widens the range of an element.
  n.end = idx + 1;
  n.attrBegin = static_cast<uint32_t>(doc_.attrs_.size());
  if (!stack_.empty()) {
    Frame& f = stack_.back();
    n.parent = f.node;
    if (f.lastChild != kNoNode) doc_.nodes_[f.lastChild].next = idx;
    f.lastChild = idx;
    // Text and comments take part in the sibling chain but not in element positions. The counter
    // is raised before it is stored, so the first element child gets 1.
    if (type == NodeType::Element) {
      n.prevElement = f.lastElement;
      f.lastElement = idx;
      n.childPos = ++f.elements;
    }
  }
  return idx;
}

uint32_t DocumentBuilder::openElement(uint32_t atom, Namespace ns) {
  uint32_t idx = append(NodeType::Element);
  // Taken after append(), which may have moved the nodes to a larger buffer.
  Node& n = doc_.nodes_[idx];
  n.name = atom;
  n.ns = ns;
  ++doc_.elementCount_;
  stack_.push_back({idx, kNoNode, kNoNode, 0});
  attrOwner_ = idx;
  return idx;
}

void DocumentBuilder::addAttribute(uint32_t atom, std::string_view value) {
  // Attributes are accepted only straight after openElement(); adding text, a comment or a
  // doctype, or closing, ends that. The attributes of a node must lie side by side in attrs_,
  // starting at attrBegin.
  if (attrOwner_ == kNoNode) return;
  Node& n = doc_.nodes_[attrOwner_];
  for (uint32_t k = 0; k < n.attrCount; ++k)
    if (doc_.attrs_[n.attrBegin + k].key == atom) return;  // the first one wins
  uint32_t off = appendData(value);
  doc_.attrs_.push_back({atom, off, static_cast<uint32_t>(value.size())});
  ++n.attrCount;
}

void DocumentBuilder::addText(std::string_view text) {
  attrOwner_ = kNoNode;
  if (text.empty()) return;
  Frame& f = stack_.back();
  // Adjacent text extends the previous node instead of adding a sibling. That works only while its
  // bytes are the last in the buffer: a text at offset 10 with length 2 can grow when the buffer
  // holds exactly 12 bytes.
  if (f.lastChild != kNoNode && doc_.nodes_[f.lastChild].type == NodeType::Text &&
      doc_.nodes_[f.lastChild].dataOffset + doc_.nodes_[f.lastChild].dataLength ==
          doc_.chars_.size()) {
    appendData(text);
    doc_.nodes_[f.lastChild].dataLength += static_cast<uint32_t>(text.size());
    return;
  }
  uint32_t off = appendData(text);
  uint32_t idx = append(NodeType::Text);
  doc_.nodes_[idx].dataOffset = off;
  doc_.nodes_[idx].dataLength = static_cast<uint32_t>(text.size());
}

void DocumentBuilder::addComment(std::string_view text) {
  attrOwner_ = kNoNode;
  uint32_t off = appendData(text);
  uint32_t idx = append(NodeType::Comment);
  doc_.nodes_[idx].dataOffset = off;
  doc_.nodes_[idx].dataLength = static_cast<uint32_t>(text.size());
}

void DocumentBuilder::addDoctype(std::string_view name) {
  attrOwner_ = kNoNode;
  uint32_t idx = append(NodeType::Doctype);
  // Without a name the atom stays kNoAtom, which nodeName() and the serialiser test for.
  if (!name.empty()) doc_.nodes_[idx].name = doc_.intern(name);
}

void DocumentBuilder::close() {
  attrOwner_ = kNoNode;
  // The bottom frame is the document, which finish() completes; surplus close() calls therefore
  // have no effect.
  if (stack_.size() <= 1) return;
  Frame f = stack_.back();
  stack_.pop_back();
  Node& n = doc_.nodes_[f.node];
  // Whatever was appended since the element opened lies below it: an element at 3 followed by
  // nodes 4 and 5 gets end 6.
  n.end = static_cast<uint32_t>(doc_.nodes_.size());
  n.elementChildren = f.elements;
}

void DocumentBuilder::closeAll() {
  while (stack_.size() > 1) close();
}

void DocumentBuilder::finish() {
  closeAll();
  Node& root = doc_.nodes_[0];
  root.end = static_cast<uint32_t>(doc_.nodes_.size());
  root.elementChildren = stack_.back().elements;
  // With the stack empty there is no current parent, so no text may be added after this and
  // finish() may run only once.
  stack_.clear();

}

void Document::ensureTypePositions() const {
  // Concurrent first callers wait here until one of them has filled both tables, which keeps the
  // const accessors usable from several threads.
  std::call_once(typeOnce_, [this] {
    const uint32_t total = size();
    std::vector<uint32_t> pos(total, 0), count(total, 0);
    std::vector<uint32_t> seen(atoms_.size(), 0);
    for (uint32_t p = 0; p < total; ++p) {
      if (nodes_[p].elementChildren == 0) continue;
      // First number the children, then copy each tag's final total: for li, p, li the positions
      // are 1, 1, 2 and the counts 2, 1, 2.
      for (uint32_t c = firstChild(p); c != kNoNode; c = nodes_[c].next)
        if (nodes_[c].type == NodeType::Element) pos[c] = ++seen[nodes_[c].name];
      for (uint32_t c = firstChild(p); c != kNoNode; c = nodes_[c].next)
        if (nodes_[c].type == NodeType::Element) count[c] = seen[nodes_[c].name];
      // Resets just the counters this parent touched. Clearing the whole table would cost the
      // number of atoms for each parent.
      for (uint32_t c = firstChild(p); c != kNoNode; c = nodes_[c].next)
        if (nodes_[c].type == NodeType::Element) seen[nodes_[c].name] = 0;
    }
    typePos_ = std::move(pos);
    typeCount_ = std::move(count);
  });
}

}  // namespace gleanor
