#include "base/xml.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "base/utf8.h"

namespace kestrova {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// A streamed document is read in pieces that grow from the first size to the
// largest (and more when one token needs it): small parts stay small.
constexpr std::size_t kFirstChunk = std::size_t{16} << 10;
constexpr std::size_t kStreamChunk = std::size_t{256} << 10;

// Byte classes for scanning tags: a name ends at white space, "/", ">" or
// "="; a name may not hold "<", "&", quotes, ";", "!" or "?".
enum : std::uint8_t { kEndsName = 1, kBadInName = 2, kSpace = 4 };

constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : std::string_view(" \t\n\r")) t[c] = kEndsName | kSpace;
  for (unsigned char c : std::string_view("/>=")) t[c] = kEndsName;
  for (unsigned char c : std::string_view("<&\"';!?")) t[c] = kBadInName;
  return t;
}();

std::uint8_t byte_class(char c) {
  return kClasses[static_cast<unsigned char>(c)];
}

// Byte classes for text: what is not XML white space, and what needs decoding.
enum : std::uint8_t { kNotBlank = 1, kNeedsDecoding = 2 };

constexpr std::array<std::uint8_t, 256> kTextClasses = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(kNotBlank);
  for (unsigned char c : std::string_view(" \t\n")) t[c] = 0;
  t['\r'] = kNeedsDecoding;
  t['&'] = kNotBlank | kNeedsDecoding;
  return t;
}();

// Past the spaces at p, up to stop: eight bytes at a time, the first other
// byte found in a word from its lowest set bit (bytes are loaded little-end
// first).
const char* skip_spaces(const char* p, const char* stop) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
  while (stop - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::little) {
      const std::uint64_t other = w ^ kSpaces;
      if (other) return p + std::countr_zero(other) / 8;
    } else if (w != kSpaces) {
      break;
    }
    p += 8;
  }
  while (p < stop && *p == ' ') ++p;
  return p;
}

// What ends the plain run of an attribute value: either quote, "<" (an error)
// or "&" (a reference to decode).
constexpr std::array<bool, 256> kValueStops = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("\"'<&")) t[c] = true;
  return t;
}();

// Moves i to the end of the name that starts there; `bad` turns true when the
// name holds a character no name may hold.
std::size_t scan_name(std::string_view doc, std::size_t i, std::size_t n, bool& bad) {
  std::uint8_t seen = 0;
  while (i < n) {
    const std::uint8_t c = byte_class(doc[i]);
    if (c & kEndsName) break;
    seen |= c;
    ++i;
  }
  bad = (seen & kBadInName) != 0;
  return i;
}

// A name as scanned: not empty, not starting with a digit, "-" or ".".
bool valid_name(std::string_view n, bool bad) {
  if (n.empty() || bad) return false;
  const char first = n.front();
  return !((first >= '0' && first <= '9') || first == '-' || first == '.');
}

bool is_name_byte(unsigned char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80)
    return true;
  if (first) return false;
  return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The length of the longest prefix of s that is well-formed UTF-8, with a fast
// path over runs of ASCII. When `final` is false a sequence cut off by the end
// of s is not an error: the prefix stops before it and `bad` stays false.
std::size_t utf8_prefix(std::string_view s, bool final, bool& bad) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  bad = false;
  while (i < n) {
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    if (next_code_point(s, i) == 0xFFFD && i - start != 3) {
      // Cut off by the end rather than malformed: the lead byte announces more
      // bytes than are left, and those left are continuation bytes.
      const unsigned char lead = p[start];
      const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
      bool cut = !final && want > 0 && start + want > n;
      for (std::size_t k = start + 1; cut && k < n; ++k) cut = (p[k] & 0xC0) == 0x80;
      if (!cut) bad = true;
      return start;
    }
  }
  return n;
}

// What a reference at raw[0] == '&' decodes to.
struct Reference {
  std::size_t length = 0;  // bytes consumed including "&" and ";"; 0 when malformed
  bool known = false;      // it names a character
  char32_t code = 0;
};

Reference parse_reference(std::string_view raw) {
  Reference r;
  const std::size_t semi = raw.find(';', 1);
  if (semi == std::string_view::npos || semi == 1) return r;
  const std::string_view body = raw.substr(1, semi - 1);
  if (body.front() == '#') {
    std::string_view digits = body.substr(1);
    unsigned base = 10;
    if (!digits.empty() && digits.front() == 'x') {
      base = 16;
      digits.remove_prefix(1);
    }
    if (digits.empty()) return r;
    std::uint64_t value = 0;
    for (char c : digits) {
      unsigned d;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        return r;
      // Saturate: anything past U+10FFFF is invalid however long it is.
      if (value <= 0x10FFFF) value = value * base + d;
    }
    r.length = semi + 1;
    r.known = value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    r.code = static_cast<char32_t>(value);
    return r;
  }
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (!is_name_byte(static_cast<unsigned char>(body[i]), i == 0)) return r;
  }
  r.length = semi + 1;
  if (body == "amp")
    r.code = '&';
  else if (body == "lt")
    r.code = '<';
  else if (body == "gt")
    r.code = '>';
  else if (body == "quot")
    r.code = '"';
  else if (body == "apos")
    r.code = '\'';
  else
    return r;
  r.known = true;
  return r;
}

// Decodes references (and, for text, line ends) of raw into out. Returns the
// offset in raw of a malformed reference, or npos. `resolved` turns false when a
// reference names nothing.
std::size_t decode(std::string_view raw, std::string& out, bool text, bool& resolved) {
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '&') {
      const Reference r = parse_reference(raw.substr(i));
      if (r.length == 0) return i;
      if (r.known)
        append_utf8(out, r.code);
      else
        resolved = false;
      i += r.length;
    } else if (c == '\r' && text) {
      out.push_back('\n');
      ++i;
      if (i < raw.size() && raw[i] == '\n') ++i;
    } else {
      // Copy the run up to the next byte that needs attention.
      std::size_t j = i + 1;
      while (j < raw.size() && raw[j] != '&' && raw[j] != '\r') ++j;
      out.append(raw.substr(i, j - i));
      i = j;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::string_view xml_error_name(XmlErrorCode code) {
  switch (code) {
    case XmlErrorCode::NotUtf8:
      return "NotUtf8";
    case XmlErrorCode::BadReference:
      return "BadReference";
    case XmlErrorCode::BadName:
      return "BadName";
    case XmlErrorCode::BadTag:
      return "BadTag";
    case XmlErrorCode::BadAttribute:
      return "BadAttribute";
    case XmlErrorCode::MismatchedEndTag:
      return "MismatchedEndTag";
    case XmlErrorCode::UnexpectedEndTag:
      return "UnexpectedEndTag";
    case XmlErrorCode::UnexpectedEof:
      return "UnexpectedEof";
    case XmlErrorCode::TooDeep:
      return "TooDeep";
    case XmlErrorCode::TooManyAttributes:
      return "TooManyAttributes";
    case XmlErrorCode::TooLarge:
      return "TooLarge";
    case XmlErrorCode::InputFailed:
      return "InputFailed";
  }
  return "Unknown";
}

XmlReader::XmlReader(std::string_view document) : doc_(document) {
  if (doc_.starts_with(kBom)) doc_.remove_prefix(kBom.size());
}

XmlReader::XmlReader(ByteInput& input) : input_(&input), input_done_(false) {}

std::string XmlReader::failure_text(const XmlError& error) const {
  std::string text =
      "XML " + std::string(xml_error_name(error.code)) + " at " + std::to_string(error.offset);
  if (error.code == XmlErrorCode::InputFailed && input_) {
    const std::string why = input_->failure_text();
    if (!why.empty()) text += ": " + why;
  }
  return text;
}

std::optional<std::string_view> XmlReader::attribute(std::string_view local) const {
  for (const auto& a : attributes_) {
    if (a.local_name == local) {
      if (!a.resolved) return std::nullopt;
      return a.value;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> XmlReader::namespace_of(std::string_view prefix) const {
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->prefix == prefix) return std::string_view(it->uri);
  }
  if (prefix == "xml") return kXmlNamespace;
  if (prefix.empty()) return std::string_view{};
  return std::nullopt;
}

std::string_view XmlReader::element_namespace() const {
  return namespace_of(xml_prefix(name_)).value_or(std::string_view{});
}

XmlEvent XmlReader::fail(XmlErrorCode code, std::size_t at) {
  // A streamed token cut off by the end of what is buffered is not an error
  // yet: more bytes may complete it.
  if (code == XmlErrorCode::UnexpectedEof && !input_done_) {
    need_more_ = true;
  } else {
    error_ = XmlError{code, base_ + at};
  }
  return XmlEvent::End;
}

void XmlReader::push_open(std::string_view name) {
  open_starts_.push_back(open_names_.size());
  open_names_.append(name);
}

std::string_view XmlReader::innermost_open() const {
  return std::string_view(open_names_).substr(open_starts_.back());
}

void XmlReader::pop_open() {
  open_names_.resize(open_starts_.back());
  open_starts_.pop_back();
}

// Checks the document's UTF-8 (all of it in memory, the start of a stream) and
// skips a byte-order mark. False after an error.
bool XmlReader::check_start() {
  if (input_) {
    // refill() leaves the UTF-8 unchecked until started_, so that an offset
    // never counts the mark.
    while (!input_done_ && buffer_.size() < kBom.size()) {
      if (!refill()) return false;
    }
    started_ = true;
    if (std::string_view(buffer_).starts_with(kBom)) buffer_.erase(0, kBom.size());
    doc_ = buffer_;
    bool bad = false;
    validated_ = utf8_prefix(doc_, input_done_, bad);
    if (bad) {
      fail(XmlErrorCode::NotUtf8, validated_);
      return false;
    }
    return true;
  }
  started_ = true;
  bool bad = false;
  const std::size_t good = utf8_prefix(doc_, true, bad);
  if (bad) {
    fail(XmlErrorCode::NotUtf8, good);
    return false;
  }
  validated_ = doc_.size();
  return true;
}

// Keeps the bytes from pos_ on, reads the next piece of the stream after them
// and checks its UTF-8. False after an error.
bool XmlReader::refill() {
  if (doc_.size() - pos_ >= kXmlMaxToken) {
    fail(XmlErrorCode::TooLarge, pos_);
    return false;
  }
  buffer_.erase(0, pos_);
  base_ += pos_;
  validated_ -= std::min(validated_, pos_);
  pos_ = 0;
  const std::size_t have = buffer_.size();
  // Pieces grow with what one token holds, so a long token is parsed again only
  // a few times; never past the cap.
  const std::size_t piece = std::min(kStreamChunk, kFirstChunk << std::min(refills_++, 4));
  const std::size_t want = std::min(std::max(piece, have), kXmlMaxToken - have);
  std::optional<std::size_t> got;
  buffer_.resize_and_overwrite(have + want, [&](char* p, std::size_t n) {
    got = input_->read(p + have, n - have);
    return have + (got ? std::min(*got, n - have) : 0);
  });
  doc_ = buffer_;
  if (!got) {
    fail(XmlErrorCode::InputFailed, have);
    return false;
  }
  if (*got == 0) input_done_ = true;
  if (!started_) return true;
  bool bad = false;
  validated_ += utf8_prefix(doc_.substr(validated_), input_done_, bad);
  if (bad) {
    fail(XmlErrorCode::NotUtf8, validated_);
    return false;
  }
  return true;
}

std::expected<XmlEvent, XmlError> XmlReader::next() {
  if (error_) return std::unexpected(*error_);
  if (!started_ && !check_start()) return std::unexpected(*error_);
  attributes_.clear();
  text_ = {};
  if (pending_end_) {
    pending_end_ = false;
    pop_open();
    return XmlEvent::EndElement;  // name_, local_ and empty_element_ stay those of the start
  }
  // Declarations of elements closed by now go out of scope.
  while (!bindings_.empty() && bindings_.back().depth > open_starts_.size()) bindings_.pop_back();
  empty_element_ = false;
  name_ = {};
  local_ = {};
  for (;;) {
    // In a stream, only bytes whose UTF-8 has been checked are parsed.
    if (pos_ >= validated_) {
      if (input_done_) return XmlEvent::End;
      if (!refill()) return std::unexpected(*error_);
      continue;
    }
    token_start_ = pos_;
    const XmlEvent ev = doc_[pos_] == '<' ? read_markup() : read_text();
    if (ev != XmlEvent::End) return ev;
    if (need_more_) {
      need_more_ = false;
      pos_ = token_start_;
      attributes_.clear();
      if (!refill()) return std::unexpected(*error_);
    } else if (error_) {
      return std::unexpected(*error_);
    }
    // Otherwise markup was skipped, or blank text dropped.
  }
}

XmlEvent XmlReader::read_text() {
  const std::size_t start = pos_;
  // One pass to the next "<": is the text blank, and does it need decoding?
  // Texts between tags are short, so a plain loop beats a call to memchr.
  const char* p = doc_.data() + start;
  const char* const stop = doc_.data() + validated_;
  std::uint8_t seen = 0;
  while (p < stop) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '<') break;
    seen |= kTextClasses[c];
    ++p;
    // After a line end or a space, the spaces that follow (the indentation of
    // pretty-printed parts) go eight at a time.
    if (c == '\n' || c == ' ') p = skip_spaces(p, stop);
  }
  if (p == stop && !input_done_) {
    // A long blank run that would be dropped anyway need not be held: it goes
    // now, and should the text turn out not to be blank after all, it can no
    // longer be given whole, which is an error.
    if (skip_blank_ && !(seen & kNotBlank) && validated_ - start >= kStreamChunk) {
      pos_ = validated_;
      dropped_blank_ = true;
      return XmlEvent::End;
    }
    return fail(XmlErrorCode::UnexpectedEof, start);
  }
  const bool dropped = std::exchange(dropped_blank_, false);
  if (dropped && (seen & kNotBlank)) return fail(XmlErrorCode::TooLarge, start);
  const std::size_t end = static_cast<std::size_t>(p - doc_.data());
  const std::string_view raw = doc_.substr(start, end - start);
  pos_ = end;
  if (skip_blank_ && !(seen & kNotBlank)) return XmlEvent::End;
  if (!(seen & kNeedsDecoding)) {
    text_ = raw;
    return XmlEvent::Text;
  }
  scratch_.clear();
  bool resolved = true;
  const std::size_t bad = decode(raw, scratch_, true, resolved);
  if (bad != std::string_view::npos) return fail(XmlErrorCode::BadReference, start + bad);
  text_ = scratch_;
  return XmlEvent::Text;
}

bool XmlReader::skip_past(std::string_view terminator) {
  const std::size_t at = doc_.substr(0, validated_).find(terminator, pos_);
  if (at == std::string_view::npos) return false;
  pos_ = at + terminator.size();
  return true;
}

bool XmlReader::skip_doctype() {
  // From after "<!DOCTYPE" to its closing ">", passing over an internal subset
  // in brackets and quoted literals; nothing in it is interpreted.
  bool in_subset = false;
  char quote = 0;
  while (pos_ < validated_) {
    const char c = doc_[pos_++];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      in_subset = true;
    } else if (c == ']') {
      in_subset = false;
    } else if (c == '>' && !in_subset) {
      return true;
    }
  }
  return false;
}

XmlEvent XmlReader::read_markup() {
  const std::size_t start = pos_;
  const std::string_view rest = doc_.substr(pos_, validated_ - pos_);
  if (rest.size() < 2) return fail(XmlErrorCode::UnexpectedEof, start);
  const char c = rest[1];
  if (c == '/') return read_end_tag();
  if (c == '?') {
    pos_ += 2;
    if (!skip_past("?>")) return fail(XmlErrorCode::UnexpectedEof, start);
    return XmlEvent::End;
  }
  if (c == '!') {
    if (rest.starts_with("<!--")) {
      pos_ += 4;
      if (!skip_past("-->")) return fail(XmlErrorCode::UnexpectedEof, start);
      return XmlEvent::End;
    }
    if (rest.starts_with("<![CDATA[")) {
      pos_ += 9;
      const std::size_t close = doc_.substr(0, validated_).find("]]>", pos_);
      if (close == std::string_view::npos) return fail(XmlErrorCode::UnexpectedEof, start);
      text_ = doc_.substr(pos_, close - pos_);
      pos_ = close + 3;
      return XmlEvent::CData;
    }
    if (rest.starts_with("<!DOCTYPE")) {
      pos_ += 9;
      if (!skip_doctype()) return fail(XmlErrorCode::UnexpectedEof, start);
      return XmlEvent::End;
    }
    return fail(rest.size() < 9 ? XmlErrorCode::UnexpectedEof : XmlErrorCode::BadTag, start);
  }
  return read_start_tag();
}

XmlEvent XmlReader::read_end_tag() {
  const std::size_t start = pos_;
  const std::size_t n = validated_;
  std::size_t i = pos_ + 2;
  // Mostly the end tag names the innermost open element, a valid name: check
  // that first and scan byte by byte only when it does not.
  std::string_view name;
  bool matched = false;
  if (!open_starts_.empty()) {
    const std::string_view open = innermost_open();
    if (n - i > open.size() && std::memcmp(doc_.data() + i, open.data(), open.size()) == 0 &&
        (byte_class(doc_[i + open.size()]) & kEndsName)) {
      name = doc_.substr(i, open.size());
      i += open.size();
      matched = true;
    }
  }
  bool bad = false;
  if (!matched) {
    i = scan_name(doc_, i, n, bad);
    name = doc_.substr(pos_ + 2, i - pos_ - 2);
  }
  while (i < n && is_xml_space(doc_[i])) ++i;
  if (i >= n) return fail(XmlErrorCode::UnexpectedEof, start);
  if (doc_[i] != '>') return fail(XmlErrorCode::BadTag, i);
  if (!matched) {
    if (!valid_name(name, bad)) return fail(XmlErrorCode::BadName, start);
    if (open_starts_.empty()) return fail(XmlErrorCode::UnexpectedEndTag, start);
    return fail(XmlErrorCode::MismatchedEndTag, start);
  }
  pop_open();
  pos_ = i + 1;
  name_ = name;
  local_ = xml_local_name(name);
  return XmlEvent::EndElement;
}

// Records the namespace declarations among the attributes of the element just
// opened. False when too many are in scope.
bool XmlReader::bind_namespaces() {
  for (const auto& a : attributes_) {
    if (!a.name.starts_with("xmlns")) continue;
    std::string_view prefix;
    if (a.name.size() > 5) {
      if (a.name[5] != ':') continue;
      prefix = a.name.substr(6);
    }
    if (bindings_.size() >= kXmlMaxAttributes) return false;
    bindings_.push_back(Binding{std::string(prefix), std::string(a.value), open_starts_.size()});
  }
  return true;
}

XmlEvent XmlReader::read_start_tag() {
  const std::size_t start = pos_;
  const std::size_t n = validated_;
  // The document through a local pointer: the compiler need not load it again
  // after each attribute is stored.
  const char* const d = doc_.data();
  bool bad = false;
  std::size_t i = scan_name(doc_, pos_ + 1, n, bad);
  const std::string_view name = doc_.substr(pos_ + 1, i - pos_ - 1);
  if (i >= n) return fail(XmlErrorCode::UnexpectedEof, start);
  if (!valid_name(name, bad)) return fail(XmlErrorCode::BadName, start);

  bool needs_decoding = false;
  bool declares_namespace = false;
  bool empty = false;
  for (;;) {
    const std::size_t before_space = i;
    while (i < n && is_xml_space(d[i])) ++i;
    if (i >= n) return fail(XmlErrorCode::UnexpectedEof, start);
    const char c = d[i];
    if (c == '>') {
      ++i;
      break;
    }
    if (c == '/') {
      if (i + 1 >= n) return fail(XmlErrorCode::UnexpectedEof, start);
      if (d[i + 1] != '>') return fail(XmlErrorCode::BadTag, i);
      empty = true;
      i += 2;
      break;
    }
    // An attribute: it must be separated from what precedes it by white space.
    if (i == before_space) return fail(XmlErrorCode::BadTag, i);
    const std::size_t attr_start = i;
    if (attributes_.size() >= kXmlMaxAttributes) {
      return fail(XmlErrorCode::TooManyAttributes, attr_start);
    }
    i = scan_name(doc_, i, n, bad);
    const std::string_view attr_name(d + attr_start, i - attr_start);
    if (!valid_name(attr_name, bad)) return fail(XmlErrorCode::BadName, attr_start);
    while (i < n && is_xml_space(d[i])) ++i;
    if (i >= n) return fail(XmlErrorCode::UnexpectedEof, start);
    if (d[i] != '=') return fail(XmlErrorCode::BadAttribute, i);
    ++i;
    while (i < n && is_xml_space(d[i])) ++i;
    if (i >= n) return fail(XmlErrorCode::UnexpectedEof, start);
    const char quote = d[i];
    if (quote != '"' && quote != '\'') return fail(XmlErrorCode::BadAttribute, i);
    // To the closing quote, noting "<" (an error) and "&" (to decode).
    std::size_t close = i + 1;
    std::size_t lt = std::string_view::npos;
    for (;;) {
      while (close < n && !kValueStops[static_cast<unsigned char>(d[close])]) ++close;
      if (close >= n || d[close] == quote) break;
      if (d[close] == '<' && lt == std::string_view::npos) lt = close;
      if (d[close] == '&') needs_decoding = true;
      ++close;
    }
    if (close >= n) return fail(XmlErrorCode::UnexpectedEof, start);
    if (lt != std::string_view::npos) return fail(XmlErrorCode::BadAttribute, lt);
    const std::string_view raw(d + i + 1, close - i - 1);
    attributes_.push_back(XmlAttribute{attr_name, xml_local_name(attr_name), raw, true});
    declares_namespace |= attr_name.starts_with("xmlns");
    i = close + 1;
    // After a value there must be white space, ">" or "/>".
    if (i < n && !is_xml_space(d[i]) && d[i] != '>' && d[i] != '/')
      return fail(XmlErrorCode::BadTag, i);
  }
  if (open_starts_.size() >= kXmlMaxDepth) return fail(XmlErrorCode::TooDeep, start);

  if (needs_decoding) {
    // Decode every value that has a reference into one buffer, then point the
    // views at it (the buffer must not grow once views are taken).
    attr_scratch_.clear();
    std::vector<std::pair<std::size_t, std::size_t>> spans(attributes_.size(),
                                                           {std::string::npos, 0});
    for (std::size_t k = 0; k < attributes_.size(); ++k) {
      auto& a = attributes_[k];
      if (a.value.find('&') == std::string_view::npos) continue;
      const std::size_t from = attr_scratch_.size();
      bool resolved = true;
      const std::size_t bad = decode(a.value, attr_scratch_, false, resolved);
      if (bad != std::string_view::npos) {
        return fail(XmlErrorCode::BadReference,
                    static_cast<std::size_t>(a.value.data() - doc_.data()) + bad);
      }
      a.resolved = resolved;
      spans[k] = {from, attr_scratch_.size() - from};
    }
    for (std::size_t k = 0; k < attributes_.size(); ++k) {
      if (spans[k].first == std::string::npos) continue;
      attributes_[k].value =
          attributes_[k].resolved
              ? std::string_view(attr_scratch_).substr(spans[k].first, spans[k].second)
              : std::string_view();
    }
  }

  pos_ = i;
  name_ = name;
  local_ = xml_local_name(name);
  empty_element_ = empty;
  push_open(name);
  pending_end_ = empty;
  if (declares_namespace && !bind_namespaces()) {
    return fail(XmlErrorCode::TooManyAttributes, start);
  }
  return XmlEvent::StartElement;
}

}  // namespace kestrova
