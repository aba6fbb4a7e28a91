#pragma once
// A small streaming pull reader for XML documents, held in memory or streamed
// in pieces (a ZIP entry as it is inflated).
//
// Our own rather than a general parser: the readers need a fixed, lenient
// treatment of entities and line ends and strict errors on broken markup, and
// they stream documents of millions of cells, so names, attribute values and
// text are views into the document wherever nothing has to be decoded.
//
// Behaviour:
// - A UTF-8 byte-order mark at the start is skipped. The whole document must be
//   UTF-8: a document in memory is checked before the first event, a streamed
//   one as its pieces arrive; either way NotUtf8 gives the offset of the first
//   bad byte.
// - Text and attribute values: the references amp, lt, gt, quot and apos give
//   "&", "<", ">", "\"" and "'"; "&#NNN;" and "&#xHHH;" give that character.
//   Any other entity (no DTD is read or expanded) and a character reference to
//   a surrogate, to zero or beyond U+10FFFF give nothing in text; in an
//   attribute value they leave the value unresolved (XmlAttribute::resolved).
//   An "&" that does not begin a reference ("&" then a name or "#" form and
//   ";") is an error.
// - In text, "\r\n" and a lone "\r" become "\n"; white space is kept as is.
//   skip_blank_text(true) drops text made only of XML white space (space, tab,
//   line feed, carriage return) without an event, for documents where such
//   text only lays out the markup.
// - Comments, processing instructions, the XML declaration and a document type
//   (with its internal subset) are skipped without an event. A CDATA section is
//   its own event with its raw content.
// - An end tag must match the innermost open element; an end tag with no open
//   element is an error too. Elements still open when the document ends are
//   not an error: next() then reports End. The document ending inside markup
//   (a tag, comment, CDATA section...) is an error.
// - "<a/>" gives a StartElement and then an EndElement, both with
//   empty_element() true.
// - Namespaces: the "xmlns" and "xmlns:p" attributes of the open elements are
//   tracked, so that a prefix, and the current element, can be resolved to
//   their namespace name. Nothing else depends on them.
// - Limits, so that a small document cannot make the reader hold much: at most
//   kXmlMaxDepth open elements (TooDeep), kXmlMaxAttributes attributes on one
//   element and namespace declarations in scope (TooManyAttributes), and, when
//   streaming, kXmlMaxToken bytes in one tag, text, comment or CDATA section
//   (TooLarge, for a token of the cap's size or more). Blank text that skip_blank_text drops is not
//   held, however long; a text that goes on after a long blank start is TooLarge.
//
// Views returned by name(), local_name(), text(), attributes() and the
// namespace lookups stay valid until the next call of next(); a document in
// memory must outlive the reader, and so must a streamed input.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_input.h"

namespace kestrova {

inline constexpr std::size_t kXmlMaxDepth = 4096;
inline constexpr std::size_t kXmlMaxAttributes = 1024;
inline constexpr std::size_t kXmlMaxToken = std::size_t{32} << 20;

enum class XmlEvent : std::uint8_t {
  StartElement,  // name(), local_name(), attributes(), empty_element()
  EndElement,    // name(), local_name(), empty_element()
  Text,          // text(): character data with references decoded
  CData,         // text(): the raw content of a CDATA section
  End,           // the end of the document; further calls return End again
};

enum class XmlErrorCode : std::uint8_t {
  NotUtf8,            // the document is not valid UTF-8
  BadReference,       // an "&" that does not begin a reference
  BadName,            // a missing or malformed element or attribute name
  BadTag,             // malformed markup inside a tag
  BadAttribute,       // an attribute without "=" and a quoted value, or "<" in a value
  MismatchedEndTag,   // an end tag that does not close the innermost open element
  UnexpectedEndTag,   // an end tag with no open element
  UnexpectedEof,      // the document ends inside markup
  TooDeep,            // more than kXmlMaxDepth open elements
  TooManyAttributes,  // more than kXmlMaxAttributes attributes or namespaces in scope
  TooLarge,           // a streamed token longer than kXmlMaxToken
  InputFailed,        // a streamed input could not deliver its bytes
};

// The code's name ("NotUtf8", ...), for developer-facing messages.
std::string_view xml_error_name(XmlErrorCode code);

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

// The part of a qualified name after its first ":", or the whole name. (Names
// are short: a loop beats a call to memchr.)
inline std::string_view xml_local_name(std::string_view qualified) {
  for (std::size_t i = 0; i < qualified.size(); ++i) {
    if (qualified[i] == ':') return qualified.substr(i + 1);
  }
  return qualified;
}

// The part before the first ":", or "" when there is none.
inline std::string_view xml_prefix(std::string_view qualified) {
  for (std::size_t i = 0; i < qualified.size(); ++i) {
    if (qualified[i] == ':') return qualified.substr(0, i);
  }
  return {};
}

inline bool is_xml_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text without XML white space at either end.
inline std::string_view trim_xml_space(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

class XmlReader {
 public:
  // A document in memory.
  explicit XmlReader(std::string_view document);
  // A streamed document, read in pieces as the reader needs them.
  explicit XmlReader(ByteInput& input);

  // The next event, or the first error; after an error every call repeats it.
  std::expected<XmlEvent, XmlError> next();

  std::string_view name() const { return name_; }
  std::string_view local_name() const { return local_; }
  bool empty_element() const { return empty_element_; }
  std::span<const XmlAttribute> attributes() const { return attributes_; }
  // The first attribute whose local name is `local`, if it exists and resolved.
  std::optional<std::string_view> attribute(std::string_view local) const;
  std::string_view text() const { return text_; }

  // The namespace name a prefix stands for at the current element ("" for the
  // default namespace); nothing when the prefix is not declared. "xml" is
  // always bound.
  std::optional<std::string_view> namespace_of(std::string_view prefix) const;
  // The namespace name of the current element (StartElement or EndElement),
  // "" when it has none.
  std::string_view element_namespace() const;

  void skip_blank_text(bool on) { skip_blank_ = on; }

  // The number of open elements after the last event: 1 at the StartElement of
  // the root, 0 after its EndElement.
  std::size_t depth() const { return open_starts_.size(); }
  // Byte offset of the reader in the document.
  std::size_t offset() const { return base_ + pos_; }

  // An error of this reader for a developer's detail: "XML MismatchedEndTag at
  // 812"; when a streamed input failed, with the input's reason ("XML
  // InputFailed at 0: CRC-32 mismatch").
  std::string failure_text(const XmlError& error) const;

 private:
  struct Binding {
    std::string prefix;
    std::string uri;
    std::size_t depth;  // the depth of the element that declared it
  };

  // The parsing steps return the event read, or End when they skipped
  // something, need more of the stream (need_more_) or failed (error_).
  XmlEvent fail(XmlErrorCode code, std::size_t at);
  bool check_start();
  bool refill();
  XmlEvent read_text();
  XmlEvent read_markup();
  XmlEvent read_start_tag();
  XmlEvent read_end_tag();
  bool skip_past(std::string_view terminator);
  bool skip_doctype();
  void push_open(std::string_view name);
  std::string_view innermost_open() const;
  void pop_open();
  bool bind_namespaces();

  std::string_view doc_;  // the document, or the part of it held in buffer_
  std::size_t pos_ = 0;
  std::size_t base_ = 0;  // document offset of doc_[0]
  ByteInput* input_ = nullptr;
  bool input_done_ = true;
  std::string buffer_;         // streaming only
  std::size_t validated_ = 0;  // doc_ offset up to which the UTF-8 is checked
  std::size_t token_start_ = 0;
  bool need_more_ = false;  // the token runs past what is buffered
  bool started_ = false;
  bool pending_end_ = false;  // an empty element's EndElement is due
  bool skip_blank_ = false;
  bool dropped_blank_ = false;  // the start of the current text was blank and is gone
  int refills_ = 0;
  std::optional<XmlError> error_;

  std::string_view name_;
  std::string_view local_;
  bool empty_element_ = false;
  std::string_view text_;
  std::vector<XmlAttribute> attributes_;
  std::string open_names_;                // the open elements' names, one after another
  std::vector<std::size_t> open_starts_;  // where each begins in open_names_
  std::vector<Binding> bindings_;
  std::string scratch_;       // decoded text
  std::string attr_scratch_;  // decoded attribute values
};

}  // namespace kestrova
