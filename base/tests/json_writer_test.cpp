#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "random_texts.h"

namespace kestrova {
namespace {

using nlohmann::ordered_json;

std::string dumped(const ordered_json& json, int indent) {
  return json.dump(indent, ' ', false, ordered_json::error_handler_t::replace);
}

// One object holding the text as a value, in an array and beside other
// members, written by the writer and built as a tree, compact and indented.
void expect_as_dumped(const std::string& text, const std::string& what) {
  for (const int indent : {-1, 2}) {
    JsonWriter w(indent);
    w.open_object();
    w.key("text");
    w.text(text);
    w.key("texts");
    w.texts({text, "", text});
    w.key("empty");
    w.open_array();
    w.close_array();
    w.key("nested");
    w.open_array();
    w.open_object();
    w.key("n");
    w.number(UINT64_MAX);
    w.key("none");
    w.optional(std::nullopt);
    w.close_object();
    // An object and an array after another member: each opens after a comma.
    w.open_object();
    w.key("text");
    w.text(text);
    w.close_object();
    w.open_array();
    w.text(text);
    w.close_array();
    w.boolean(true);
    w.close_array();
    w.close_object();
    const ordered_json tree = {{"text", text},
                               {"texts", {text, "", text}},
                               {"empty", ordered_json::array()},
                               {"nested",
                                {{{"n", UINT64_MAX}, {"none", nullptr}},
                                 {{"text", text}},
                                 ordered_json::array({text}),
                                 true}}};
    EXPECT_EQ(w.take(), dumped(tree, indent)) << what << ", indent " << indent;
  }
}

// The writer looks at a text eight bytes at a time: each byte that needs an
// escape or a check must be seen wherever it falls in a word.
TEST(JsonWriter, TextsAreWrittenAsTheLibraryDumpsThem) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"plain ASCII", "Ann Smith"},
      {"quote in the first word", "say \"hi\""},
      {"quote at the end of a word", "1234567\""},
      {"quote in the second word", "12345678\"9"},
      {"backslash after two words", "1234567812345678\\"},
      {"control character in a word", "1234\t678 tab"},
      {"control character in the tail", "12345678\n"},
      {"NUL", std::string("12345678\0x", 10)},
      {"DEL stands as it is", "1234567\x7f"},
      {"UTF-8 after a word",
       "12345678Pe\xC3\xB1"
       "a"},
      {"curly quotes",
       "\xE2\x80\x9C"
       "2320 Oak St"
       "\xE2\x80\x9D"},
      {"a bad byte after a word", "12345678\xFF"},
      {"a cut sequence in a word", "Oak \xC3 St 1234"},
      {"a bad byte and a quote", "\xFE\"x\""},
      {"slash and angle brackets", "/ slash <b>"},
  };
  for (const auto& c : cases) expect_as_dumped(c.text, c.what);
}

TEST(JsonWriter, RandomTextsAreWrittenAsTheLibraryDumpsThem) {
  const unsigned char pool[] = {'a',  ' ',  '"',  '\\', '/',  0x00, 0x01, 0x1F, 0x20, 0x7F,
                                0x80, 0xBF, 0xC3, 0xA9, 0xE2, 0x80, 0x9C, 0xED, 0xF0, 0xFF};
  std::mt19937 rng(36);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t size = rng() % 30;
    while (text.size() < size) {
      if (rng() % 2 == 0) {
        text.append(rng() % 10, 'x');
      } else {
        text.push_back(static_cast<char>(pool[rng() % sizeof pool]));
      }
    }
    expect_as_dumped(text, ::testing::PrintToString(text));
  }
}

TEST(JsonWriter, LongRandomTextsAreWrittenAsTheLibraryDumpsThem) {
  // Texts of every length up to several sixteen-byte blocks, mostly ASCII
  // runs and well-formed UTF-8 (curly quotes, accents, the replacement
  // character), with now and then a sequence the quick block test leaves to
  // the full check (four-byte, E0, ED), a bad or cut sequence, a control
  // character, a quote or a backslash, at every place in a block.
  const std::vector<std::string> known = {"a",
                                          "Oak St ",
                                          "1234567",
                                          "0123456789abcdef",
                                          "\xE2\x80\x9C",
                                          "\xE2\x80\x9D",
                                          "\xC3\xA9",
                                          "\xEF\xBF\xBD",
                                          "\x7F",
                                          "/",
                                          " "};
  const std::vector<std::string> others = {"\xED\x9F\xBF",
                                           "\xE0\xA0\x80",
                                           "\xF0\x9F\x98\x80",
                                           "\xF4\x8F\xBF\xBF",
                                           "\xC0\xAF",
                                           "\xED\xA0\x80",
                                           "\xF4\x90\x80\x80",
                                           "\x80",
                                           "\xFF",
                                           "\xE2\x80",
                                           "\xC3",
                                           "\"",
                                           "\\",
                                           "\t",
                                           "\n",
                                           std::string(1, '\0'),
                                           "\x1F"};
  // The known pieces drawn eight times as often as the others.
  std::vector<std::string> pieces = others;
  for (int copy = 0; copy < 8; ++copy) pieces.insert(pieces.end(), known.begin(), known.end());
  testing::RandomTexts texts(pieces, 20);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = texts.next();
    expect_as_dumped(text, ::testing::PrintToString(text));
  }
}

TEST(JsonWriter, DeepAndWideIndentsAreLaidOutAsTheLibraryDoes) {
  // Objects in objects in arrays, twelve deep, each with members before and
  // after the inner one: the indents pass the writer's 32-space copy.
  for (const int indent : {0, 1, 2, 4, 8}) {
    JsonWriter w(indent);
    ordered_json tree = {{"last", "end"}};
    for (int level = 0; level < 12; ++level) {
      tree = {{"level", std::to_string(level)},
              {"inner", ordered_json::array({tree, "x"})},
              {"empty", ordered_json::object()}};
    }
    const auto write = [&w](const auto& self, int level) -> void {
      if (level < 0) {
        w.open_object();
        w.key("last");
        w.text("end");
        w.close_object();
        return;
      }
      w.open_object();
      w.key("level");
      w.text(std::to_string(level));
      w.key("inner");
      w.open_array();
      self(self, level - 1);
      w.text("x");
      w.close_array();
      w.key("empty");
      w.open_object();
      w.close_object();
      w.close_object();
    };
    write(write, 11);
    EXPECT_EQ(w.take(), dumped(tree, indent)) << "indent " << indent;
  }
}

TEST(JsonWriter, ALargeDocumentGrowsInPlace) {
  JsonWriter w(2);
  ordered_json tree = ordered_json::array();
  w.open_array();
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "person " + std::to_string(i);
    w.text(text);
    tree.push_back(text);
  }
  w.close_array();
  EXPECT_EQ(w.take(), dumped(tree, 2));
}

// A repeated member is the member written that many times, with what comes
// before and after it in its array, and as the first or only thing in it.
TEST(JsonWriter, ARepeatedMemberIsTheMemberWrittenAgainAndAgain) {
  for (const int indent : {-1, 2}) {
    for (const std::size_t count : {0, 1, 2, 3, 7, 64, 1000}) {
      for (const bool around : {false, true}) {
        SCOPED_TRACE(::testing::Message() << indent << " " << count << " " << around);
        ordered_json tree = ordered_json::array();
        JsonWriter w(indent);
        w.open_array();
        if (around) {
          w.text("before");
          tree.push_back("before");
        }
        w.raw_repeated(R"({"items":[]})", count);
        for (std::size_t i = 0; i < count; ++i) tree.push_back({{"items", ordered_json::array()}});
        if (around) {
          w.number(7);
          tree.push_back(7);
        }
        w.close_array();
        if (indent < 0) {
          EXPECT_EQ(w.take(), dumped(tree, indent));
        } else {
          // Raw text is the writer's to lay out only in a compact writer.
          JsonWriter one_by_one(indent);
          one_by_one.open_array();
          if (around) one_by_one.text("before");
          for (std::size_t i = 0; i < count; ++i) one_by_one.raw(R"({"items":[]})");
          if (around) one_by_one.number(7);
          one_by_one.close_array();
          EXPECT_EQ(w.take(), one_by_one.take());
        }
      }
    }
  }
}

// A kept run written again is the same calls made again, wherever the writer
// stands where it began: as an array's first member or a later one, closing
// brackets or leaving a key waiting. Elsewhere it writes nothing.
TEST(JsonWriter, AKeptRunIsItsCallsMadeAgain) {
  const auto head = [](JsonWriter& w) {
    w.open_object();
    w.key("label");
    w.text("Double-booked");
    w.key("jobs");
    w.open_array();
    w.close_array();
    w.key("person");
  };
  const auto tail = [](JsonWriter& w) {
    w.close_array();
    w.close_object();
  };
  for (const int indent : {-1, 0, 2}) {
    SCOPED_TRACE(indent);
    JsonWriter kept(indent);
    JsonWriter plain(indent);
    JsonWriter::Run head_run;
    JsonWriter::Run tail_run;
    kept.open_array();
    plain.open_array();
    for (int i = 0; i < 4; ++i) {
      if (!kept.repeat(head_run)) {
        const JsonWriter::Mark from = kept.mark();
        head(kept);
        kept.keep(from, head_run);
        // The first run began at the array's start: the second is written.
        EXPECT_LT(i, 2);
      }
      head(plain);
      const std::string person = "Person " + std::to_string(i);
      for (JsonWriter* w : {&kept, &plain}) {
        w->text(person);
        w->key("sites");
        w->open_array();
        w->text("Oak");
      }
      if (!kept.repeat(tail_run)) {
        const JsonWriter::Mark from = kept.mark();
        tail(kept);
        kept.keep(from, tail_run);
      }
      tail(plain);
    }
    // Not where the head began: nothing is written.
    const std::size_t size = kept.size();
    EXPECT_FALSE(kept.repeat(tail_run));
    EXPECT_EQ(kept.size(), size);
    kept.close_array();
    plain.close_array();
    EXPECT_EQ(kept.take(), plain.take());
  }
}

// A run part of which was handed on, or taken, is not kept; one kept before
// a hand-on is written again after it.
TEST(JsonWriter, ARunHandedOnIsNotKept) {
  const auto drop = [](std::string_view) {};
  JsonWriter w(2);
  w.open_array();
  w.text("x");
  JsonWriter::Run run;
  JsonWriter::Mark from = w.mark();
  w.text("a");
  w.hand_on(drop, 0);
  w.text("b");
  w.keep(from, run);
  EXPECT_FALSE(w.repeat(run));
  from = w.mark();
  w.text("c");
  w.keep(from, run);
  w.hand_on(drop, 0);
  EXPECT_TRUE(w.repeat(run));
  w.close_array();
  EXPECT_EQ(w.take(), ",\n  \"c\"\n]");
  // The writer again where the run began, in a new document.
  w.open_array();
  w.text("x");
  from = w.mark();
  w.text("d");
  w.take();
  w.keep(from, run);
  EXPECT_FALSE(w.repeat(run));
}

}  // namespace
}  // namespace kestrova
