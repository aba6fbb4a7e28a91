#include "base/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

// The events of a document as one line: <name a=v> for a start (with "/" for an
// empty element), </name> for an end, [text], {cdata}, and "!code@offset" for an
// error.
std::string trace(std::string_view doc) {
  XmlReader r(doc);
  std::string out;
  for (int guard = 0; guard < 10000; ++guard) {
    auto ev = r.next();
    if (!ev) {
      out += "!" + std::to_string(static_cast<int>(ev.error().code)) + "@" +
             std::to_string(ev.error().offset);
      return out;
    }
    switch (*ev) {
      case XmlEvent::StartElement:
        out += "<" + std::string(r.name());
        for (const auto& a : r.attributes()) {
          out += " " + std::string(a.name) + "=" + (a.resolved ? std::string(a.value) : "?");
        }
        out += r.empty_element() ? "/>" : ">";
        break;
      case XmlEvent::EndElement:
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

std::string err(XmlErrorCode code, std::size_t at) {
  return "!" + std::to_string(static_cast<int>(code)) + "@" + std::to_string(at);
}

TEST(Xml, Events) {
  struct Case {
    std::string doc;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"<a><b>x</b><c/></a>", "<a><b>[x]</b><c/></a>"},
      {"\xEF\xBB\xBF<a>x</a>", "<a>[x]</a>"},
      {"<?xml version=\"1.0\"?>\n<a/>", "[\n]<a/>"},
      {"<!DOCTYPE a [<!ENTITY e \"boom>\">]><a>&e;</a>", "<a>[]</a>"},
      {"<a><!-- <b> & --><?pi x?>y</a>", "<a>[y]</a>"},
      {"<a><![CDATA[<b>&amp;]]></a>", "<a>{<b>&amp;}</a>"},
      {"<a>  spaced\t </a>", "<a>[  spaced\t ]</a>"},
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
  for (const auto& c : cases) EXPECT_EQ(trace(c.doc), c.want) << c.doc;
}

TEST(Xml, Errors) {
  struct Case {
    std::string doc;
    std::string want;
  };
  using C = XmlErrorCode;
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
      {"<a>\xC3</a>", err(C::NotUtf8, 0)},
      {"<a>\xED\xA0\x80</a>", err(C::NotUtf8, 0)},  // an encoded surrogate
      {"\xFF\xFE<\0a\0>\0", err(C::NotUtf8, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(trace(c.doc), c.want) << c.doc;
}

TEST(Xml, ErrorRepeats) {
  XmlReader r("<a></b>");
  ASSERT_TRUE(r.next());
  EXPECT_FALSE(r.next());
  EXPECT_FALSE(r.next());
}

TEST(Xml, NamesDepthAndAttributeLookup) {
  XmlReader r("<w:tbl xmlns:w=\"u\"><w:gridSpan w:val=\"3\" x:val=\"9\"/><q:t>hi</q:t></w:tbl>");
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  EXPECT_EQ(r.local_name(), "tbl");
  EXPECT_EQ(r.depth(), 1u);
  EXPECT_EQ(r.attribute("w"), "u");  // xmlns:w has the local name "w"
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  EXPECT_EQ(r.name(), "w:gridSpan");
  EXPECT_EQ(r.local_name(), "gridSpan");
  EXPECT_TRUE(r.empty_element());
  EXPECT_EQ(r.depth(), 2u);
  EXPECT_EQ(r.attribute("val"), "3");  // the first one wins
  EXPECT_EQ(r.attribute("missing"), std::nullopt);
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
  EXPECT_EQ(r.next(), XmlEvent::End);
}

TEST(Xml, UndecodedTextIsAViewIntoTheDocument) {
  const std::string doc = "<a>plain</a>";
  XmlReader r(doc);
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  ASSERT_EQ(r.next(), XmlEvent::Text);
  EXPECT_EQ(r.text().data(), doc.data() + 3);
}

TEST(Xml, UnknownEntityInAttributeLeavesItUnresolved) {
  XmlReader r("<a val=\"&x;\" other=\"&amp;\"/>");
  ASSERT_EQ(r.next(), XmlEvent::StartElement);
  EXPECT_EQ(r.attribute("val"), std::nullopt);
  EXPECT_EQ(r.attribute("other"), "&");
}

}  // namespace
}  // namespace kestrova
