#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gleanor {

inline constexpr uint32_t kNoNode = 0xFFFFFFFFu;
inline constexpr uint32_t kNoAtom = 0xFFFFFFFFu;

enum class NodeType : uint8_t { Document, Element, Text, Comment, Doctype };
enum class Namespace : uint8_t { Html, Svg, MathMl };

// One node of a parsed page. Nodes are stored in document (pre-order) order, so
// the subtree of node i is the index range [i, end).
struct Node {
  uint32_t parent = kNoNode;
  uint32_t end = 0;              // one past the last node of the subtree
  uint32_t next = kNoNode;       // next sibling (any type)
  uint32_t prevElement = kNoNode;  // previous element sibling
  uint32_t name = kNoAtom;       // element: tag atom; doctype: name atom
  uint32_t dataOffset = 0;       // text and comment contents
  uint32_t dataLength = 0;
  uint32_t attrBegin = 0;
  uint32_t attrCount = 0;
  uint32_t childPos = 0;         // 1-based position among element siblings
  uint32_t elementChildren = 0;  // number of element children
  NodeType type = NodeType::Element;
  Namespace ns = Namespace::Html;
};

struct Attribute {
  uint32_t key;  // atom
  uint32_t valueOffset;
  uint32_t valueLength;
};

// A parsed page: a flat, immutable array of nodes with interned names. Built
// once by the HTML adapter and then only read, from any number of threads.
class Document {
 public:
  Document();

  uint32_t size() const { return static_cast<uint32_t>(nodes_.size()); }
  const Node& node(uint32_t i) const { return nodes_[i]; }
  bool isElement(uint32_t i) const { return nodes_[i].type == NodeType::Element; }
  uint32_t firstChild(uint32_t i) const { return i + 1 < nodes_[i].end ? i + 1 : kNoNode; }
  uint32_t elementCount() const { return elementCount_; }

  std::string_view atomName(uint32_t atom) const { return atoms_[atom]; }
  uint32_t findAtom(std::string_view name) const;
  std::string_view tagName(uint32_t i) const { return atoms_[nodes_[i].name]; }
  std::string_view data(uint32_t i) const {
    return std::string_view(chars_.data() + nodes_[i].dataOffset, nodes_[i].dataLength);
  }

  // Value of the attribute with the given key atom; false when absent.
  bool attribute(uint32_t i, uint32_t keyAtom, std::string_view* value) const;
  bool attributeByName(uint32_t i, std::string_view name, std::string_view* value) const;
  const Attribute* attributes(uint32_t i) const { return attrs_.data() + nodes_[i].attrBegin; }
  std::string_view attributeValue(const Attribute& a) const {
    return std::string_view(chars_.data() + a.valueOffset, a.valueLength);
  }

  // The contents of every text node of the subtree, in document order.
  void appendText(uint32_t i, std::string& out) const;
  // The contents of the direct text-node children.
  void appendOwnText(uint32_t i, std::string& out) const;
  // The child nodes serialised as HTML.
  void appendInnerHtml(uint32_t i, std::string& out) const;
  // "#document", "#text", "#comment", "#doctype" or the tag name.
  std::string_view nodeName(uint32_t i) const;

  // 1-based position among siblings of the same tag, and how many such
  // siblings there are (self included). Computed on first use.
  uint32_t typePosition(uint32_t i) const {
    ensureTypePositions();
    return typePos_[i];
  }
  uint32_t typeCount(uint32_t i) const {
    ensureTypePositions();
    return typeCount_[i];
  }

  size_t memoryUse() const;

 private:
  friend class DocumentBuilder;
  uint32_t intern(std::string_view name);
  void ensureTypePositions() const;
  void appendOpenTag(uint32_t i, std::string& out) const;

  std::vector<Node> nodes_;
  std::vector<Attribute> attrs_;
  std::string chars_;
  std::deque<std::string> atoms_;
  std::unordered_map<std::string_view, uint32_t> atomIndex_;
  uint32_t elementCount_ = 0;
  mutable std::once_flag typeOnce_;
  mutable std::vector<uint32_t> typePos_, typeCount_;
};

// Appends nodes in pre-order; used by the HTML adapter.
class DocumentBuilder {
 public:
  // `nodeHint`: expected number of nodes; `charHint`: expected bytes of text.
  DocumentBuilder(Document& doc, size_t nodeHint, size_t charHint);

  uint32_t intern(std::string_view name) { return doc_.intern(name); }
  // Opens a node as the last child of the current parent. Elements and the
  // document stay open (become the current parent) until close().
  uint32_t openElement(uint32_t nameAtom, Namespace ns);
  void addAttribute(uint32_t keyAtom, std::string_view value);
  void addText(std::string_view text);
  void addComment(std::string_view text);
  void addDoctype(std::string_view name);
  void close();
  // Closes every open element, leaving the document node current.
  void closeAll();
  void finish();

 private:
  struct Frame {
    uint32_t node;
    uint32_t lastChild;
    uint32_t lastElement;
    uint32_t elements;
  };
  uint32_t append(NodeType type);
  uint32_t appendData(std::string_view s);

  Document& doc_;
  std::vector<Frame> stack_;
  uint32_t attrOwner_ = kNoNode;
};

}  // namespace gleanor
