#pragma once
// A small streaming pull reader for XML documents held in memory.
//
// Our own rather than a general parser: the readers need a fixed, lenient
// treatment of entities and line ends and strict errors on broken markup, and
// they stream documents of millions of cells, so names, attribute values and
// text are views into the document wherever nothing has to be decoded.
//
// Behaviour:
// - A UTF-8 byte-order mark at the start is skipped. The whole document must be
//   UTF-8, otherwise the first next() reports NotUtf8.
// - Text and attribute values: the references amp, lt, gt, quot and apos give
//   "&", "<", ">", "\"" and "'"; "&#NNN;" and "&#xHHH;" give that character.
//   Any other entity (no DTD is read or expanded) and a character reference to
//   a surrogate, to zero or beyond U+10FFFF give nothing in text; in an
//   attribute value they leave the value unresolved (XmlAttribute::resolved).
//   An "&" that does not begin a reference ("&" then a name or "#" form and
//   ";") is an error.
// - In text, "\r\n" and a lone "\r" become "\n"; white space is kept as is.
// - Comments, processing instructions, the XML declaration and a document type
//   (with its internal subset) are skipped without an event. A CDATA section is
//   its own event with its raw content.
// - An end tag must match the innermost open element; an end tag with no open
//   element is an error too. Elements still open when the document ends are
//   not an error: next() then reports End. The document ending inside markup
//   (a tag, comment, CDATA section...) is an error.
// - "<a/>" gives a StartElement and then an EndElement, both with
//   empty_element() true.
//
// Views returned by name(), local_name(), text() and attributes() stay valid
// until the next call of next(); the document must outlive the reader.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

enum class XmlEvent : std::uint8_t {
  StartElement,  // name(), local_name(), attributes(), empty_element()
  EndElement,    // name(), local_name(), empty_element()
  Text,          // text(): character data with references decoded
  CData,         // text(): the raw content of a CDATA section
  End,           // the end of the document; further calls return End again
};

enum class XmlErrorCode : std::uint8_t {
  NotUtf8,           // the document is not valid UTF-8
  BadReference,      // an "&" that does not begin a reference
  BadName,           // a missing or malformed element or attribute name
  BadTag,            // malformed markup inside a tag
  BadAttribute,      // an attribute without "=" and a quoted value, or "<" in a value
  MismatchedEndTag,  // an end tag that does not close the innermost open element
  UnexpectedEndTag,  // an end tag with no open element
  UnexpectedEof,     // the document ends inside markup
};

struct XmlError {
  XmlErrorCode code;
  std::size_t offset;  // byte offset into the document (after the byte-order mark)
};

struct XmlAttribute {
  std::string_view name;        // the qualified name, e.g. "w:val"
  std::string_view local_name;  // the part after the first ":" (the whole name without one)
  std::string_view value;       // references decoded; empty when !resolved
  bool resolved = true;  // false when the value names an unknown entity or an invalid character
};

// The part of a qualified name after its first ":", or the whole name.
inline std::string_view xml_local_name(std::string_view qualified) {
  const auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view document);

  // The next event, or the first error; after an error every call repeats it.
  std::expected<XmlEvent, XmlError> next();

  std::string_view name() const { return name_; }
  std::string_view local_name() const { return local_; }
  bool empty_element() const { return empty_element_; }
  std::span<const XmlAttribute> attributes() const { return attributes_; }
  // The first attribute whose local name is `local`, if it exists and resolved.
  std::optional<std::string_view> attribute(std::string_view local) const;
  std::string_view text() const { return text_; }

  // The number of open elements after the last event: 1 at the StartElement of
  // the root, 0 after its EndElement.
  std::size_t depth() const { return open_.size(); }
  // Byte offset of the reader in the document.
  std::size_t offset() const { return pos_; }

 private:
  std::expected<XmlEvent, XmlError> fail(XmlErrorCode code, std::size_t at);
  std::expected<XmlEvent, XmlError> read_text();
  std::expected<XmlEvent, XmlError> read_markup();
  std::expected<XmlEvent, XmlError> read_start_tag();
  std::expected<XmlEvent, XmlError> read_end_tag();
  bool skip_past(std::string_view terminator);
  bool skip_doctype();

  std::string_view doc_;
  std::size_t pos_ = 0;
  bool checked_ = false;
  bool pending_end_ = false;  // an empty element's EndElement is due
  std::optional<XmlError> error_;

  std::string_view name_;
  std::string_view local_;
  bool empty_element_ = false;
  std::string_view text_;
  std::vector<XmlAttribute> attributes_;
  std::vector<std::string_view> open_;
  std::string scratch_;       // decoded text
  std::string attr_scratch_;  // decoded attribute values
};

}  // namespace kestrova
