/*
 * Checks the streaming XML reader by turning its events into one line of text and comparing that
 * line with the expected one. Each document is read twice: from memory, and through an input that
 * hands over the same bytes in pieces of 1 to 7 bytes. Both must give the same line. The cases
 * cover markup and references, error codes with their byte offsets, UTF-8 checks, skipping blank
 * text, caps on depth, attributes and token size, an input that fails, namespaces, names and
 * attribute lookup. A reader that has reported an error keeps reporting it, and one that has ended
 * keeps returning End.
 */
#include "base/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "piece_input.h"

namespace kestrova {
namespace {

using testing::PieceInput;

// The events of a reader as one line: <name a=v> for a start (with "/" for an
// empty element), </name> for an end, [text], {cdata}, and "!code@offset" for an
// error.
std::string trace(XmlReader& r) {
  std::string out;
  // The guard stops the loop after 10000 events, so a reader that never reaches End gives a trace
  // ending in "(no end)" instead of looping forever.
  for (int guard = 0; guard < 10000; ++guard) {
    auto ev = r.next();
    // An error ends the trace with "!", the error code as an integer, "@" and the byte offset, so
    // expected lines read as the events before the error followed by the error.
    if (!ev) {
      out += "!" + std::to_string(static_cast<int>(ev.error().code)) + "@" +
             std::to_string(ev.error().offset);
      return out;
    }
    switch (*ev) {
      case XmlEvent::StartElement:
        out += "<" + std::string(r.name());
        for (const auto& a : r.attributes()) {
          // An attribute whose value could not be resolved, such as one holding an unknown entity,
          // shows "?" in place of its value.
          out += " " + std::string(a.name) + "=" + (a.resolved ? std::string(a.value) : "?");
        }
        out += r.empty_element() ? "/>" : ">";
        break;
      case XmlEvent::EndElement:
        // An empty element still reports an EndElement, but its start already printed "/>", so
        // nothing more is added for it.
        if (!r.empty_element()) out += "</" + std::string(r.name()) + ">";
        break;
      case XmlEvent::Text:
        out += "[" + std::string(r.text()) + "]";
        break;
      case XmlEvent::CData:
        out += "{" + std::string(r.text()) + "}";
        break;
      case XmlEvent::End:
        return out;
    }
  }
  return out + "(no end)";
}

// A reader over memory checks the whole document for UTF-8 before it gives any event.
std::string trace(std::string_view doc) {
  XmlReader r(doc);
  return trace(r);
}

// The same document streamed in pieces of every size from 1 to 7 bytes must
// give the same trace as the document in memory.
std::string streamed_trace(std::string_view doc, std::size_t piece) {
  // PieceInput hands the reader a few bytes per read, so tags, references and UTF-8 sequences get
  // split across reads.
  PieceInput input(doc, piece);
  XmlReader r(input);
  return trace(r);
}

// Builds the same error tail that trace appends, so each expected line can be written as events
// plus err(code, offset).
std::string err(XmlErrorCode code, std::size_t at) {
  return "!" + std::to_string(static_cast<int>(code)) + "@" + std::to_string(at);
}

TEST(Xml, Events) {
  struct Case {
    std::string doc;
    std::string want;
  };
  // Text outside the root element is reported. A DOCTYPE is skipped with its internal subset and
  // defines no entities. Unknown named references and invalid numeric references vanish from text.
  // CR and CRLF in text become LF, while an attribute keeps them. A document that stops with
  // elements still open ends without an error.
  const std::vector<Case> cases = {
      {"<a><b>x</b><c/></a>", "<a><b>[x]</b><c/></a>"},
      {"\xEF\xBB\xBF<a>x</a>", "<a>[x]</a>"},
      {"<?xml version=\"1.0\"?>\n<a/>", "[\n]<a/>"},
      {"<!DOCTYPE a [<!ENTITY e \"boom>\">]><a>&e;</a>", "<a>[]</a>"},
      {"<a><!-- <b> & --><?pi x?>y</a>", "<a>[y]</a>"},
      {"<a><![CDATA[<b>&amp;]]></a>", "<a>{<b>&amp;}</a>"},
      {"<a>  spaced\t </a>", "<a>[  spaced\t ]</a>"},
      // Runs of spaces shorter and longer than a word, ending at markup, at a
      // reference, at other text or at the end of the document.
      {"<a>\n                 <b/>         x</a>", "<a>[\n                 ]<b/>[         x]</a>"},
      {"<a>x \t        &amp;        </a>", "<a>[x \t        &        ]</a>"},
      {"<a>\n \n   \n       y", "<a>[\n \n   \n       y]"},
      {"<a>          ", "<a>[          ]"},
      {"<a>1\r\n2\r3\n4</a>", "<a>[1\n2\n3\n4]</a>"},
      {"<a>&amp;&lt;&gt;&quot;&apos;</a>", "<a>[&<>\"']</a>"},
      {"<a>&#65;&#x42;&#x1F600;&#233;</a>", "<a>[AB\xF0\x9F\x98\x80\xC3\xA9]</a>"},
      {"<a>x&nbsp;y&unknown;z</a>", "<a>[xyz]</a>"},
      {"<a>&#xD800;&#0;&#x110000;&#99999999999999999999;ok</a>", "<a>[ok]</a>"},
      {"<w:p a='1' w:val = \"two\"\n b=\"\"/>", "<w:p a=1 w:val=two b=/>"},
      {"<a v=\"x&amp;y&#65;\" u=\"&bogus;\" t=\"&#0;\"/>", "<a v=x&yA u=? t=?/>"},
      {"<a v=\"a\r\nb\"/>", "<a v=a\r\nb/>"},
      {"<a><b>", "<a><b>"},  // left open: not an error
      {"<a>tail", "<a>[tail]"},
      {"text only", "[text only]"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trace(c.doc), c.want) << c.doc;
    // Each piece size from 1 to 7 bytes puts the splits at different points in every tag and
    // reference.
    for (std::size_t piece = 1; piece <= 7; ++piece)
      EXPECT_EQ(streamed_trace(c.doc, piece), c.want) << c.doc << " in pieces of " << piece;
  }
}

TEST(Xml, Errors) {
  struct Case {
    std::string doc;
    std::string want;
  };
  using C = XmlErrorCode;
  // Offsets point at the offending byte for references and attributes: 5 in <a>x & y</a> is the
  // lone '&', and 4 in <a v/> is the '/'. For input that ends too soon, the offset is the '<' of
  // the construct left unfinished: 0 for <a v="1 and 4 for the final </a in <a>x</a.
  const std::vector<Case> cases = {
      {"<a></b>", "<a>" + err(C::MismatchedEndTag, 3)},
      {"<a><b></a></b>", "<a><b>" + err(C::MismatchedEndTag, 6)},
      {"</a>", err(C::UnexpectedEndTag, 0)},
      {"<a>x & y</a>", "<a>" + err(C::BadReference, 5)},
      {"<a>&amp</a>", "<a>" + err(C::BadReference, 3)},
      {"<a>&;</a>", "<a>" + err(C::BadReference, 3)},
      {"<a>&#x;</a>", "<a>" + err(C::BadReference, 3)},
      {"<a>&#12a;</a>", "<a>" + err(C::BadReference, 3)},
      {"<a v=\"&\"/>", err(C::BadReference, 6)},
      {"<a v=\"<\"/>", err(C::BadAttribute, 6)},
      {"<a v=x/>", err(C::BadAttribute, 5)},
      {"<a v/>", err(C::BadAttribute, 4)},
      {"<a v=\"1\"w=\"2\"/>", err(C::BadTag, 8)},
      {"<a / >", err(C::BadTag, 3)},
      {"<>", err(C::BadName, 0)},
      {"<1a/>", err(C::BadName, 0)},
      {"<a", err(C::UnexpectedEof, 0)},
      {"<a>x</a", "<a>[x]" + err(C::UnexpectedEof, 4)},
      {"<a v=\"1", err(C::UnexpectedEof, 0)},
      {"<a><!-- x", "<a>" + err(C::UnexpectedEof, 3)},
      {"<a><![CDATA[x", "<a>" + err(C::UnexpectedEof, 3)},
      {"<?xml", err(C::UnexpectedEof, 0)},
      {"<!DOCTYPE a [", err(C::UnexpectedEof, 0)},
      {"<!ELEMENT a>", err(C::BadTag, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trace(c.doc), c.want) << c.doc;
    for (std::size_t piece = 1; piece <= 7; ++piece)
      EXPECT_EQ(streamed_trace(c.doc, piece), c.want) << c.doc << " in pieces of " << piece;
  }
}

// A document in memory is checked whole before its first event; a stream is
// checked as it arrives, so events before the bad byte come first. Both give
// the offset of the first bad byte.
TEST(Xml, NotUtf8) {
  struct Case {
    std::string doc;
    std::size_t at;
  };
  // Offsets count from after a byte-order mark. In the fourth case, byte 8 is the lone E9 after
  // the é; in the fifth, byte 1 is the E9 right after '<'. A UTF-16 byte-order mark fails at byte
  // 0.
  const std::vector<Case> cases = {
      {"<a>\xC3</a>", 3},
      {"<a>\xED\xA0\x80</a>", 3},  // an encoded surrogate
      {"\xFF\xFE<\0a\0>\0", 0},
      {"\xEF\xBB\xBF<a b=\"\xC3\xA9\xE9\"/>", 8},  // after the byte-order mark
      {"\xEF\xBB\xBF<\xE9/>", 1},                  // in the first piece after the mark
      {"<a>\xE2\x82</a>", 3},                      // a sequence cut short
  };
  for (const auto& c : cases) {
    // In memory the whole document is checked before any event, so the trace is the error alone.
    const std::string want = err(XmlErrorCode::NotUtf8, c.at);
    EXPECT_EQ(trace(c.doc), want) << c.doc;
    for (std::size_t piece = 1; piece <= 7; ++piece) {
      const std::string got = streamed_trace(c.doc, piece);
      // A stream can give events before the bad byte arrives, so only the end of the trace is
      // compared.
      EXPECT_TRUE(got.ends_with(want)) << c.doc << " in pieces of " << piece << ": " << got;
    }
  }
}

TEST(Xml, BlankTextCanBeSkipped) {
  // The plain trace shows the CRLF in the blank run as LF, since text is normalised before it is
  // given.
  const std::string doc = "<a>\n  <b> x </b>\r\n\t<c>  </c> </a>";
  XmlReader plain(doc);
  EXPECT_EQ(trace(plain), "<a>[\n  ]<b>[ x ]</b>[\n\t]<c>[  ]</c>[ ]</a>");
  XmlReader skipping(doc);
  // With skipping on, text made only of whitespace is dropped, while " x " keeps its spaces
  // because it holds another character.
  skipping.skip_blank_text(true);
  EXPECT_EQ(trace(skipping), "<a><b>[ x ]</b><c></c></a>");
  // Pieces of 3 bytes split the blank runs, and the result must stay the same.
  PieceInput input(doc, 3);
  XmlReader streamed(input);
  streamed.skip_blank_text(true);
  EXPECT_EQ(trace(streamed), "<a><b>[ x ]</b><c></c></a>");
}

// A small document must not make the reader hold much: open elements,
// attributes and streamed tokens are capped.
TEST(Xml, Limits) {
  std::string deep;
  // This builds kXmlMaxDepth + 1 tags of three bytes each, so the first tag past the cap starts at
  // byte 3 * kXmlMaxDepth. The starts before it appear in the trace ahead of the TooDeep error.
  for (std::size_t i = 0; i <= kXmlMaxDepth; ++i) deep += "<a>";
  EXPECT_TRUE(trace(deep).ends_with(err(XmlErrorCode::TooDeep, 3 * kXmlMaxDepth))) << "depth";

  std::string wide = "<a";
  // This writes one attribute more than kXmlMaxAttributes allows.
  for (std::size_t i = 0; i <= kXmlMaxAttributes; ++i) wide += " a" + std::to_string(i) + "=''";
  wide += "/>";
  // Adding one skips the space, so the expected offset is the name of the last attribute, the
  // first one over the cap.
  const std::size_t last = wide.rfind(" a") + 1;
  EXPECT_EQ(trace(wide), err(XmlErrorCode::TooManyAttributes, last));

  std::string scopes = "<a";
  // The root declares exactly the allowed number of prefixes, which is accepted.
  for (std::size_t i = 0; i < kXmlMaxAttributes; ++i)
    scopes += " xmlns:p" + std::to_string(i) + "='u'";
  scopes += "><b xmlns:q='v'/></a>";
  // The one declaration more on b is refused at b's '<', so declarations in scope from enclosing
  // elements count against the same cap.
  EXPECT_TRUE(trace(scopes).ends_with(err(XmlErrorCode::TooManyAttributes, scopes.find("<b"))));

  const std::string long_text = "<a>" + std::string(kXmlMaxToken, 'x') + "</a>";
  // One piece of 1 << 20 bytes streams the document. A text of kXmlMaxToken bytes is refused at
  // its first byte, offset 3, right after <a>.
  PieceInput input(long_text, 1 << 20);
  XmlReader streamed(input);
  EXPECT_EQ(trace(streamed).substr(0, 20), "<a>" + err(XmlErrorCode::TooLarge, 3));

  // Blank text that is dropped is not held, however long; text that goes on
  // after a long blank start cannot be given whole.
  const std::string blank = "<a>" + std::string(kXmlMaxToken + 1000, ' ') + "<b/></a>";
  PieceInput blank_input(blank, 1 << 20);
  XmlReader skipping(blank_input);
  skipping.skip_blank_text(true);
  // With skipping on, a streamed blank run longer than the token cap is thrown away as it goes and
  // raises no error.
  EXPECT_EQ(trace(skipping), "<a><b/></a>");
  // The blank run becomes text once the x arrives, and the whole run can no longer be given, so
  // only the code of the error is checked, not its offset.
  const std::string blank_then_text = "<a>" + std::string(1 << 20, ' ') + "x</a>";
  PieceInput text_input(blank_then_text, 1 << 16);
  XmlReader dropping(text_input);
  dropping.skip_blank_text(true);
  const std::string dropped = trace(dropping);
  EXPECT_TRUE(
      dropped.starts_with("<a>!" + std::to_string(static_cast<int>(XmlErrorCode::TooLarge)) + "@"))
      << dropped;
}

TEST(Xml, InputThatFailsIsAnError) {
  // This input gives "<a><b>" on its first read and fails on every read after it, with its reason
  // available through failure_text.
  class Failing : public ByteInput {
   public:
    explicit Failing(std::string why) : why_(std::move(why)) {}
    std::optional<std::size_t> read(char* out, std::size_t size) override {
      if (sent_) return std::nullopt;
      sent_ = true;
      const std::string_view part = "<a><b>";
      part.copy(out, std::min(size, part.size()));
      return std::min(size, part.size());
    }
    std::string failure_text() const override { return why_; }

   private:
    std::string why_;
    bool sent_ = false;
  };
  // The input's own reason joins the error's text; an input that gives none
  // leaves the text as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"CRC-32 mismatch", "XML InputFailed at 6: CRC-32 mismatch"},
      {"", "XML InputFailed at 6"},
  };
  for (const auto& [why, text] : cases) {
    Failing input(why);
    XmlReader r(input);
    // The failure follows the six bytes delivered, so InputFailed carries offset 6 after both
    // start events.
    EXPECT_EQ(trace(r), "<a><b>" + err(XmlErrorCode::InputFailed, 6));
    // Calling next again repeats the error, which gives an error value to pass to failure_text.
    const auto error = r.next();
    ASSERT_FALSE(error);
    EXPECT_EQ(r.failure_text(error.error()), text);
  }
  // A reader over memory has no input reason to add, so its text is the code's name and the offset
  // alone.
  XmlReader in_memory("<a></b>");
  ASSERT_TRUE(in_memory.next());
  const auto mismatched = in_memory.next();
  ASSERT_FALSE(mismatched);
  EXPECT_EQ(in_memory.failure_text(mismatched.error()), "XML MismatchedEndTag at 3");
}

TEST(Xml, Namespaces) {
  // The q inside p takes p's default namespace, and the q after p is back in main. The prefix y is
  // never declared, so z has an empty namespace, while the xml prefix is bound with no
  // declaration.
  XmlReader r(
      "<r xmlns='main' xmlns:x='ext'><x:p/><p xmlns='other'><q/></p><q/><y:z/>"
      "<s xml:space='preserve'/></r>");
  std::vector<std::string> seen;
  while (true) {
    auto ev = r.next();
    ASSERT_TRUE(ev);
    if (*ev == XmlEvent::End) break;
    if (*ev == XmlEvent::StartElement)
      seen.push_back(std::string(r.local_name()) + "=" + std::string(r.element_namespace()));
    if (*ev == XmlEvent::StartElement && r.local_name() == "s") {
      EXPECT_EQ(r.namespace_of("xml"), "http://www.w3.org/XML/1998/namespace");
    }
    if (*ev == XmlEvent::StartElement && r.local_name() == "z") {
      EXPECT_EQ(r.namespace_of("y"), std::nullopt);
      EXPECT_EQ(r.namespace_of("x"), "ext");
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"r=main", "p=ext", "p=other", "q=other", "q=main",
                                            "z=", "s=main"}));
}

TEST(Xml, ErrorRepeats) {
  XmlReader r("<a></b>");
  ASSERT_TRUE(r.next());
  // After the mismatched end tag, each later call still fails instead of reading on.
  EXPECT_FALSE(r.next());
  EXPECT_FALSE(r.next());
}

TEST(Xml, NamesDepthAndAttributeLookup) {
  XmlReader r("<w:tbl xmlns:w=\"u\"><w:gridSpan w:val=\"3\" x:val=\"9\"/><q:t>hi</q:t></w:tbl>");
  // depth counts the element just started, so the root is at 1.
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  EXPECT_EQ(r.local_name(), "tbl");
  EXPECT_EQ(r.depth(), 1u);
  // Lookup goes by local name, so the declaration xmlns:w is found under w.
  EXPECT_EQ(r.attribute("w"), "u");  // xmlns:w has the local name "w"
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  EXPECT_EQ(r.name(), "w:gridSpan");
  EXPECT_EQ(r.local_name(), "gridSpan");
  EXPECT_TRUE(r.empty_element());
  EXPECT_EQ(r.depth(), 2u);
  // Both w:val and x:val have the local name val, and the one written first is returned.
  EXPECT_EQ(r.attribute("val"), "3");  // the first one wins
  EXPECT_EQ(r.attribute("missing"), std::nullopt);
  // At an element's end, depth already leaves that element out: it is 1 after gridSpan closes,
  // while the text inside t is at 2.
  ASSERT_EQ(r.next(), XmlEvent::EndElement);
  EXPECT_EQ(r.local_name(), "gridSpan");
  EXPECT_EQ(r.depth(), 1u);
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  EXPECT_EQ(r.local_name(), "t");
  EXPECT_FALSE(r.empty_element());
  ASSERT_EQ(r.next(), XmlEvent::Text);
  EXPECT_EQ(r.depth(), 2u);
  ASSERT_EQ(r.next(), XmlEvent::EndElement);
  ASSERT_EQ(r.next(), XmlEvent::EndElement);
  EXPECT_EQ(r.depth(), 0u);
  EXPECT_EQ(r.next(), XmlEvent::End);
  // Once the document has ended, next keeps returning End.
  EXPECT_EQ(r.next(), XmlEvent::End);
}

TEST(Xml, UndecodedTextIsAViewIntoTheDocument) {
  const std::string doc = "<a>plain</a>";
  XmlReader r(doc);
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  ASSERT_EQ(r.next(), XmlEvent::Text);
  // Text with nothing to decode is not copied: the view starts at byte 3 of the caller's string,
  // so that string must outlive any use of text().
  EXPECT_EQ(r.text().data(), doc.data() + 3);
}

TEST(Xml, UnknownEntityInAttributeLeavesItUnresolved) {
  XmlReader r("<a val=\"&x;\" other=\"&amp;\"/>");
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  // An attribute holding an unknown entity is reported as missing, while a known entity in another
  // attribute still resolves.
  EXPECT_EQ(r.attribute("val"), std::nullopt);
  EXPECT_EQ(r.attribute("other"), "&");
}

}  // namespace
}  // namespace kestrova
