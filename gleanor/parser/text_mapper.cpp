/*
 * Turns the last part of a text rule into a kind of extraction and applies it to document nodes.
 * TextMapper::parse picks the kind once, mapText switches on it to build one string from a node,
 * and filterText runs mapText over a list, so each item gets an entry even when its text is empty.
 */
#include "text_mapper.h"

#include "text_util.h"

namespace gleanor {

// The comparison is exact and case-sensitive: "owntext" reaches the last branch, where kind keeps
// its default Attribute and the text becomes the attribute name.
TextMapper TextMapper::parse(std::string_view t) {
  TextMapper m;
  if (t == "all")
    m.kind = Kind::All;
  else if (t == "tag")
    m.kind = Kind::Tag;
  else if (t == "text")
    m.kind = Kind::Text;
  else if (t == "ownText")
    m.kind = Kind::OwnText;
  else if (t == "textNodes")
    m.kind = Kind::TextNodes;
  else if (t == "html")
    m.kind = Kind::Html;
  else if (t == "href")
    m.kind = Kind::Href;
  else
    m.attribute = std::string(t);
  return m;
}

namespace {

bool isElementNamed(const Document& doc, uint32_t n, std::string_view name) {
  return doc.isElement(n) && doc.tagName(n) == name;
}

}  // namespace

std::string mapText(const Document& doc, uint32_t node, const TextMapper& mapper) {
  std::string out;
  switch (mapper.kind) {
    case TextMapper::Kind::All:
      doc.appendInnerHtml(node, out);
      return out;
    case TextMapper::Kind::Tag:
      return std::string(doc.nodeName(node));
    case TextMapper::Kind::Text: {
      doc.appendText(node, out);
      std::string_view t = trimUnicodeSpace(out);
      // The trimmed view points into `out`, so it is copied only when trimming removed something.
      if (t.size() != out.size()) return std::string(t);
      return out;
    }
    case TextMapper::Kind::OwnText:
      // Unlike Text, this is returned untrimmed.
      doc.appendOwnText(node, out);
      return out;
    case TextMapper::Kind::TextNodes: {
      std::string scratch;
      for (uint32_t c = doc.firstChild(node); c != kNoNode; c = doc.node(c).next) {
        if (isElementNamed(doc, c, "script") || isElementNamed(doc, c, "style")) continue;
        scratch.clear();
        doc.appendText(c, scratch);
        out.append(trimUnicodeSpace(scratch));
        // A child whose text trims to nothing still adds its newline, so blank lines can occur and
        // the last line is terminated too.
        out.push_back('\n');
      }
      return out;
    }
    case TextMapper::Kind::Html: {
      for (uint32_t c = doc.firstChild(node); c != kNoNode; c = doc.node(c).next) {
        if (doc.isElement(c)) {
          std::string_view name = doc.tagName(c);
          if (name == "br") {
            out.push_back('\n');
            continue;
          }
          if (name == "script" || name == "style") continue;
          doc.appendText(c, out);
          // The break follows the paragraph's text: children p "a", text "b", br and text "c" give
          // "a\nb\nc".
          if (name == "p") out.push_back('\n');
          continue;
        }
        doc.appendText(c, out);
      }
      return out;
    }
    case TextMapper::Kind::Href: {
      std::string_view v;
      // A missing attribute gives the word "null", which keeps it apart from one that is present
      // but empty.
      if (!doc.attributeByName(node, "href", &v)) return "null";
      if (v.size() >= 10 && v.substr(0, 10) == "javascript") return std::string();
      return std::string(v);
    }
    case TextMapper::Kind::Attribute: {
      std::string_view v;
      if (!doc.attributeByName(node, mapper.attribute, &v)) return "null";
      return std::string(v);
    }
  }
  return out;
}

std::vector<std::string> filterText(const Document& doc, const std::vector<uint32_t>& items,
                                    const TextMapper& mapper) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (uint32_t n : items) out.push_back(mapText(doc, n, mapper));
  return out;
}

}  // namespace gleanor
