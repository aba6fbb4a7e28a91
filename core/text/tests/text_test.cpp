#include "core/text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/unicode.h"

namespace kestrova {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(CollapseSpaces, Cases) {
  for (const Case& c : std::vector<Case>{
           {"  Inés \tPeña\u00A0 ", "Inés Peña"},
           {" \t\u00A0\u3000\n", ""},
           {"a\r\nb", "a b"},
           {"Ray\u200BTom", "Ray\u200BTom"},  // zero-width space is not white space
           {"\uFEFFx", "\uFEFFx"},
           {"A  B", "A B"},
           {"", ""},
       }) {
    EXPECT_EQ(collapse_spaces(c.in), c.out) << c.in;
  }
}

TEST(StripAccents, Cases) {
  for (const Case& c : std::vector<Case>{
           {"Ñandú", "Nandu"},
           {"Straße ø ł æ đ", "Straße ø ł æ đ"},
           {"\uFB01 \u00BD x\u00B2", "\uFB01 \u00BD x\u00B2"},  // no compatibility forms
           {"\uD55C", "\u1112\u1161\u11AB"},                    // Hangul into jamo
           {"e\u0301\u0323", "e"},
           {"A  B", "A  B"},  // white space is left alone
       }) {
    EXPECT_EQ(strip_accents(c.in), c.out) << c.in;
  }
}

TEST(FoldText, Cases) {
  for (const Case& c : std::vector<Case>{
           {"INÉS  Peña", "ines pena"},
           {"Ñandú", "nandu"},
           {"Straße", "straße"},
           {"İzmir", "izmir"},
           {"ΟΔΟΣ", "οδος"},
           {"a \u0301 b", "a  b"},  // the lone mark leaves two spaces
           {"\u0301 x", " x"},      // and a leading space
           {"Ray\u200BTom", "ray\u200Btom"},
           {"\u00BD Day", "\u00BD day"},
           {"O’Brien", "o’brien"},
       }) {
    EXPECT_EQ(fold_text(c.in), c.out) << c.in;
  }
}

// Random ASCII texts, spaces and other white space frequent, NUL and controls
// included; the generator is fixed so a failure repeats.
std::vector<std::string> random_ascii_texts() {
  std::vector<std::string> texts = {"", " ", "a", " a", "a ", "a  b", "a b", "a\tb", "\t\n\v\f\r"};
  std::string every;  // every ASCII byte
  for (int b = 0; b < 0x80; ++b) every.push_back(static_cast<char>(b));
  texts.push_back(every);
  std::uint32_t state = 12345;
  const auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 500; ++i) {
    std::string text;
    const std::size_t size = next() % 24;
    for (std::size_t k = 0; k < size; ++k) {
      const std::uint32_t roll = next();
      text.push_back(roll % 4 == 0 ? " \t\n\r"[roll / 4 % 4] : static_cast<char>(roll / 4 % 0x80));
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// For ASCII, collapsing is the words between white space, joined by one space.
TEST(CollapseSpaces, AsciiIsTheWordsJoined) {
  for (const std::string& text : random_ascii_texts()) {
    std::string joined;
    std::string word;
    for (const char c : text + " ") {
      if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        if (!word.empty()) joined += (joined.empty() ? "" : " ") + word;
        word.clear();
      } else {
        word.push_back(c);
      }
    }
    EXPECT_EQ(collapse_spaces(text), joined) << text;
  }
}

// The one-pass form for ASCII texts must give what the three steps give.
TEST(FoldText, AsciiIsTheThreeSteps) {
  for (const std::string& text : random_ascii_texts()) {
    EXPECT_EQ(fold_text(text), to_lower(strip_accents(collapse_spaces(text)))) << text;
  }
}

TEST(TextWords, Cases) {
  using W = std::vector<std::string>;
  struct WCase {
    const char* in;
    W words;
  };
  for (const WCase& c : std::vector<WCase>{
           {"O’Brien & Sons, LLC", {"obrien", "sons", "llc"}},
           {"3rd-floor", {"3rd", "floor"}},
           {"'tis", {"tis"}},
           {"x_y", {"x", "y"}},
           {"\u00BD", {"\u00BD"}},
           {"--", {}},
           {"R&D", {"r", "d"}},
           {"Ray\u200BTom", {"ray", "tom"}},
           {"Mañana  Juan", {"manana", "juan"}},
           {"don`t", {"don", "t"}},  // the grave accent is not an apostrophe
           {"", {}},
       }) {
    EXPECT_EQ(text_words(c.in), c.words) << c.in;
  }
}

TEST(TrimWhiteSpace, UnicodeSpacesAtBothEnds) {
  EXPECT_EQ(trim_white_space("\u00A0 #N/A \u3000"), "#N/A");
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_EQ(trim_white_space("\u200Bx\u200B"), "\u200Bx\u200B");
}

TEST(IsBlankText, NothingButWhiteSpace) {
  EXPECT_TRUE(is_blank_text(""));
  EXPECT_TRUE(is_blank_text(" \t\r\n"));
  EXPECT_TRUE(is_blank_text("\u00A0\u3000"));  // no-break and ideographic spaces
  EXPECT_FALSE(is_blank_text("\u200B"));       // a zero-width space is no white space
  EXPECT_FALSE(is_blank_text(" . "));
}

TEST(TrimChars, WhiteSpaceAndTheGivenCharactersAtTheChosenEnds) {
  EXPECT_EQ(trim_chars("- Oak St:\u00A0", "-:"), "Oak St");
  EXPECT_EQ(trim_chars("- Oak St:", "-:", TextEnds::Front), "Oak St:");
  EXPECT_EQ(trim_chars("- Oak St:", "-:", TextEnds::Back), "- Oak St");
  EXPECT_EQ(trim_chars("--", "-"), "");
  EXPECT_EQ(trim_chars("(Off)", ""), "(Off)");
}

TEST(TrimAscii, OnlyTheGivenCharactersAtTheChosenEnds) {
  const struct {
    const char* what;
    std::string_view text;
    std::string_view ascii;
    TextEnds ends;
    std::string_view want;
  } cases[] = {
      {"both ends", "*.Off!*", "!*.", TextEnds::Both, "Off"},
      {"front only", "*.Off!*", "!*.", TextEnds::Front, "Off!*"},
      {"back only", "Notes.:", ":.", TextEnds::Back, "Notes"},
      {"white space stays unless named", "Notes :", ":.", TextEnds::Back, "Notes "},
      {"white space named", "po # ", " #", TextEnds::Back, "po"},
      {"no-break space is not a space here", "po\u00A0", " ", TextEnds::Back, "po\u00A0"},
      {"all trimmed", "..", ".", TextEnds::Both, ""},
      {"empty", "", ".", TextEnds::Both, ""},
      {"a character beside a multi-byte one", "Mar\u00EDa.", ".", TextEnds::Back, "Mar\u00EDa"},
      {"a non-ASCII character in the set is never trimmed", "\u00EDx\u00ED", "\u00ED",
       TextEnds::Both, "\u00EDx\u00ED"},
      {"a malformed tail is kept", "x.\xC3", ".\xC3", TextEnds::Back, "x.\xC3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_ascii(c.text, c.ascii, c.ends), c.want) << c.what;
  }
}

TEST(TrimIf, DropsWholeCharactersOnly) {
  const auto not_letter = [](char32_t c) { return c < 'a' || c > 'z'; };
  EXPECT_EQ(trim_if("\u2013 ab \u2014", not_letter), "ab");
  EXPECT_EQ(trim_if("\u2013 ab \u2014", not_letter, TextEnds::Front), "ab \u2014");
  EXPECT_EQ(trim_if("\u2013 ab \u2014", not_letter, TextEnds::Back), "\u2013 ab");
  // A stray continuation byte or a cut sequence at the end is never dropped,
  // whatever the predicate says of U+FFFD; at the front a stray byte is one
  // U+FFFD.
  EXPECT_EQ(trim_if("ab\x80", not_letter, TextEnds::Back), "ab\x80");
  EXPECT_EQ(trim_if("ab\xE2\x80", not_letter, TextEnds::Back), "ab\xE2\x80");
  EXPECT_EQ(trim_if("\x80z", not_letter, TextEnds::Front), "z");
}

}  // namespace
}  // namespace kestrova
