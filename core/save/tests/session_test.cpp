/*
 * Tests the session model and its JSON save format: the subject keys that decide which stored
 * answer belongs to which question, the wording shown for each question, edits to sources and
 * settings, and the writer and reader for saved sessions. The JSON tests share one reference
 * document, kDoc, and the session it must read as, doc_session. Many tests change one piece of
 * kDoc and compare the outcome through refusal, which turns a failed read into "Reason (path)".
 * The helpers sample_session and every_question supply the sessions used by the writing,
 * round-trip and base64 tests.
 */
#include "core/model/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/save/session_file.h"
#include "core/save/session_json.h"
#include "test_values.h"

namespace kestrova {
namespace {

using testing::ymd;

// ---------------------------------------------------------------------------
// Subject keys and answers

TEST(SubjectKey, OneKeyPerSubject) {
  // Each case pairs a question with its expected key. The cases show the folding: letters are
  // lowercased, runs of spaces, tabs and non-breaking spaces collapse to one space, and ends are
  // trimmed. For example "ANN\tLEE " becomes "ann lee". Pairs are ordered, so both argument orders
  // give one key. Options and the chosen value never appear in a key, so PickSheet, PickLayout and
  // PasteAsTable each have a single subject. FillDown keeps its row number in full, up to
  // 4294967295.
  const struct {
    Question question;
    std::string_view key;
  } cases[] = {
      {SamePerson{"Bo  Diaz", "ann lee"}, "same_person:ann lee|bo diaz"},
      {SamePerson{"ann lee", "Bo  Diaz"}, "same_person:ann lee|bo diaz"},
      {SamePerson{"Bo Diaz", "ANN\tLEE "}, "same_person:ann lee|bo diaz"},
      {SameSite{" Oak  Ridge ", "oak ridge"}, "same_site:oak ridge|oak ridge"},
      {PickSheet{{"A", "B"}, "A"}, "pick_sheet"},
      {PickLayout{{"x"}, ""}, "pick_layout"},
      {WeekdayMismatch{" Mon  3/10", ymd(2026, 3, 10)}, "weekday_mismatch:mon 3/10"},
      {FillDown{"Crew ", 7}, "fill_down:crew:7"},
      {FillDown{"Crew", 0}, "fill_down:crew:0"},
      {FillDown{"Crew", 4294967295u}, "fill_down:crew:4294967295"},
      {ColumnRole{"Start\u00A0 TIME", {"Person"}, "Person"}, "column_role:start time"},
      {CellMeaning{"\u00C9T\u00C9 Vac."}, "cell_meaning:\u00E9t\u00E9 vac."},  // accents kept
      {CellMeaning{"\u039F\u0394\u039F\u03A3"},
       "cell_meaning:\u03BF\u03B4\u03BF\u03C2"},  // final sigma
      {PasteAsTable{}, "paste_as_table"},
  };
  // The trace labels a failure with the expected key, so the failing case can be seen among the
  // fourteen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(subject_key(c.question), c.key);
  }
}

// pair_key folds both texts and joins them with "|", smaller first, comparing bytes as unsigned. A
// text that is a prefix of the other comes first: "ann" sorts before "ann lee", giving "ann|ann
// lee".
TEST(SubjectKey, PairKeyOrdersByUnsignedBytes) {
  // "é" starts with byte 0xC3, which sorts after every ASCII letter.
  EXPECT_EQ(pair_key("\u00E9a", "zed"), "zed|\u00E9a");
  // Swapping the arguments gives the same key, so a pair question matches whichever way round it
  // was asked.
  EXPECT_EQ(pair_key("zed", "\u00E9a"), "zed|\u00E9a");
  // A prefix is the smaller.
  EXPECT_EQ(pair_key("Ann Lee", "ann"), "ann|ann lee");
  // Accents make different subjects.
  EXPECT_NE(pair_key("Martin Chavez", "x"), pair_key("Mart\u00EDn Ch\u00E1vez", "x"));
}

// Items 0, 2 and 3 all fold to one same_person subject: "RICK  K" collapses to "rick k", and
// "richard keller" sorts first because 'h' comes before 'k'. find_answer must return the last of
// these, not the first.
TEST(Answers, LatestAnswerOnTheSubjectCounts) {
  Answers answers;
  answers.items.push_back({SamePerson{"Rick K", "Richard Keller"}, AnswerYes{}});
  answers.items.push_back({SameSite{"Rick K", "Richard Keller"}, AnswerNo{}});
  answers.items.push_back({SamePerson{"richard keller", "RICK  K"}, AnswerNo{}});
  answers.items.push_back({SamePerson{"Rick K", "Richard Keller"}, AnswerPick{"third"}});

  // The query names the pair in the opposite order from the stored items and still finds them.
  const Answer* found = find_answer(answers, SamePerson{"Richard Keller", "Rick K"});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, Answer{AnswerPick{"third"}});
  // The result points into answers.items, so it stays valid only while that vector is not resized
  // or changed.
  EXPECT_EQ(found, &answers.items[3].answer);  // a reference into the list

  // The same two texts as jobs are another subject.
  const Answer* site = find_answer(answers, SameSite{"Richard Keller", "Rick K"});
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(*site, Answer{AnswerNo{}});

  // forget_answer takes a key rather than a question and drops every item whose question has that
  // key.
  forget_answer(answers, subject_key(SamePerson{"Rick K", "Richard Keller"}));
  EXPECT_EQ(find_answer(answers, SamePerson{"Rick K", "Richard Keller"}), nullptr);
  // One item is left, so all three same_person items went, not just the latest. The same_site item
  // with the same texts survives because its key has a different prefix.
  ASSERT_EQ(answers.items.size(), 1u);
  EXPECT_NE(find_answer(answers, SameSite{"Rick K", "Richard Keller"}), nullptr);
}

// A subject is built only from the parts that name what is asked. ColumnRole matches on its folded
// header ("Column  2" equals "column 2") whatever its options or current choice, and any PickSheet
// matches any stored PickSheet.
TEST(Answers, SubjectIgnoresOptionsAndChoice) {
  Answers answers;
  answers.items.push_back({ColumnRole{"Column  2", {}, "Job"}, AnswerPick{"Job"}});
  answers.items.push_back({PickSheet{{"Old", "New"}, "Old"}, AnswerPick{"New"}});
  const Answer* role = find_answer(answers, ColumnRole{"column 2", {"Person", "Job"}, "Person"});
  ASSERT_NE(role, nullptr);
  EXPECT_EQ(*role, Answer{AnswerPick{"Job"}});
  const Answer* sheet = find_answer(answers, PickSheet{{"Other"}, "Other"});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(*sheet, Answer{AnswerPick{"New"}});
  // PickLayout is its own subject even though it has the same shape as PickSheet. An empty Answers
  // finds nothing and returns null.
  EXPECT_EQ(find_answer(answers, PickLayout{{"Old"}, "Old"}), nullptr);
  EXPECT_EQ(find_answer(Answers{}, PasteAsTable{}), nullptr);
}

// find_question, unlike the subject-key lookups, compares whole questions: kind, texts byte for
// byte, option order, chosen value, row and date.
TEST(Questions, FindQuestionComparesEveryField) {
  // The list mixes four kinds, so a match also requires the same kind. A PickLayout with
  // PickSheet's fields is not found.
  const std::vector<Question> list = {PickSheet{{"A", "B"}, "A"}, PasteAsTable{},
                                      FillDown{"Crew", 3},
                                      WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 10)}};
  const struct {
    Question question;
    bool found;
  } cases[] = {
      {PickSheet{{"A", "B"}, "A"}, true},
      {PickSheet{{"B", "A"}, "A"}, false},  // options in order
      {PickSheet{{"A", "B"}, "B"}, false},
      {PickSheet{{"A", "B"}, "a"}, false},  // byte for byte, unlike the key
      {PickLayout{{"A", "B"}, "A"}, false},
      {PasteAsTable{}, true},
      {FillDown{"Crew", 4}, false},
      {FillDown{"crew", 3}, false},
      {WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 11)}, false},
      {WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 10)}, true},
  };
  // question_tag only labels the trace. The found flag comes from full equality against the list.
  for (const auto& c : cases) {
    SCOPED_TRACE(question_tag(c.question));
    EXPECT_EQ(find_question(list, c.question), c.found);
  }
}

// chip_question keeps the chip's two texts in their order and picks the question kind from the
// chip kind: Person gives SamePerson and Job gives SameSite. The match reason does not reach the
// question.
TEST(Questions, ChipQuestion) {
  EXPECT_EQ(
      chip_question(Chip{"Rick K", "Richard Keller", ChipKind::Person, MatchReason::Nickname}),
      Question(SamePerson{"Rick K", "Richard Keller"}));
  EXPECT_EQ(chip_question(Chip{"1420 Johnson Street", "1420 Johnson St", ChipKind::Job,
                               MatchReason::Address}),
            Question(SameSite{"1420 Johnson Street", "1420 Johnson St"}));
}

// ---------------------------------------------------------------------------
// Question texts

TEST(QuestionView, SentencesOptionsAndCurrent) {
  using Options = std::vector<std::string>;
  // Every yes/no question offers these two options in this order, matching yes_no_options below.
  const Options yes_no = {"Yes", "No"};
  // Texts are quoted as given, without folding and without escaping markup. Pick questions list
  // their options and report the chosen value as current, even when it is empty. Yes/no questions
  // have no current value. ColumnRole with an empty option list still reports its chosen role. The
  // weekday text names the date as m/d/yyyy and gives that date's weekday.
  const struct {
    Question question;
    std::string_view text;
    Options options;
    std::optional<std::string> current;
  } cases[] = {
      {SamePerson{"Rick  K", "richard keller"},
       "Are \u201CRick  K\u201D and \u201Crichard keller\u201D the same person?", yes_no,
       std::nullopt},
      {SameSite{"<b>Oak</b>", "Oak & Co"},
       "Are \u201C<b>Oak</b>\u201D and \u201COak & Co\u201D the same job?", yes_no, std::nullopt},
      {PickSheet{{"Week 1", "Week 2"}, "Week 2"},
       "This workbook has more than one sheet that looks like a schedule. Which one should I "
       "check?",
       {"Week 1", "Week 2"},
       "Week 2"},
      {PickSheet{{"Week 1"}, ""},
       "This workbook has more than one sheet that looks like a schedule. Which one should I "
       "check?",
       {"Week 1"},
       ""},
      {PickLayout{{"People down the side", "Jobs down the side"}, "Jobs down the side"},
       "I can read this schedule two ways. Which is right?",
       {"People down the side", "Jobs down the side"},
       "Jobs down the side"},
      {WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 10)},
       "\u201CMon 3/10\u201D names a different weekday than its date: 3/10/2026 is a Tuesday. Is "
       "the date right?",
       yes_no, std::nullopt},
      {FillDown{"Crew ", 7},
       "Some cells under \u201CCrew \u201D are blank. Does each blank mean the same as the cell "
       "above it?",
       yes_no, std::nullopt},
      {ColumnRole{"Column 2", {}, "Job"},
       "Is \u201CColumn 2\u201D a list of people or of jobs?",
       {},
       "Job"},
      {ColumnRole{"Who", {"Person", "Job"}, "Person"},
       "Is \u201CWho\u201D a list of people or of jobs?",
       {"Person", "Job"},
       "Person"},
      {CellMeaning{"??"},
       "I couldn't tell what \u201C??\u201D means, so I left it out.",
       {},
       std::nullopt},
      {PasteAsTable{},
       "I can't read free-form text like a text message. Copy the cells from your spreadsheet and "
       "paste them "
       "instead.",
       {},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The view adds the subject key and a copy of the question to the wording, so the view can be
    // matched against stored answers.
    const QuestionView view = question_view(c.question);
    EXPECT_EQ(view.text, c.text);
    EXPECT_EQ(view.options, c.options);
    EXPECT_EQ(view.current, c.current);
    EXPECT_EQ(view.subject, subject_key(c.question));
    EXPECT_EQ(view.question, c.question);
    // The wording alone says the same.
    const QuestionWording wording = question_wording(c.question);
    // question_wording on its own must give exactly the view's text, options and current value.
    EXPECT_EQ(wording.text, c.text);
    EXPECT_EQ(wording.options, c.options);
    EXPECT_EQ(wording.current, c.current);
    // Written over the wording of any other question, nothing of that one stays.
    for (const auto& before : cases) {
      // The two-argument question_wording writes into an existing wording. It must replace the
      // options and reset current, or, for example, PickSheet's two options would remain under a
      // CellMeaning that has none.
      QuestionWording reused = question_wording(before.question);
      question_wording(c.question, reused);
      EXPECT_EQ(reused.text, c.text);
      EXPECT_EQ(reused.options, c.options);
      EXPECT_EQ(reused.current, c.current);
    }
  }
}

// answer_label returns the pick text unchanged, including an empty one. Only yes and no have fixed
// labels.
TEST(QuestionView, AnswerLabels) {
  EXPECT_EQ(answer_label(AnswerYes{}), "Yes");
  EXPECT_EQ(answer_label(AnswerNo{}), "No");
  EXPECT_EQ(answer_label(AnswerPick{"Week 2"}), "Week 2");
  EXPECT_EQ(answer_label(AnswerPick{""}), "");
  EXPECT_EQ(yes_no_options(), (std::vector<std::string>{"Yes", "No"}));
}

// ---------------------------------------------------------------------------
// Sources and settings

TEST(Source, RowsToTsvQuotesOnlyWhatNeedsIt) {
  // Rows become tab-separated lines, each ending in "\n", even a row with no cells. A cell is
  // quoted only if it holds a tab, a double quote, LF or CR, and an inner quote is doubled: a"b
  // becomes "a""b". Commas, semicolons and pipes pass through, and no rows give an empty text.
  const struct {
    TableRows rows;
    std::string_view tsv;
  } cases[] = {
      {{}, ""},
      {{{}}, "\n"},
      {{{"Crew", "Mon"}, {"a\tb", "x"}}, "Crew\tMon\n\"a\tb\"\tx\n"},
      {{{"a\"b"}}, "\"a\"\"b\"\n"},
      {{{"line\nbreak", "cr\r"}}, "\"line\nbreak\"\t\"cr\r\"\n"},
      {{{"", "", ""}}, "\t\t\n"},
      {{{"it's, fine; |"}}, "it's, fine; |\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tsv);
    EXPECT_EQ(rows_to_tsv(c.rows), c.tsv);
  }
}

// edited_source turns any source into a TableSource whose text is rows_to_tsv of the new rows. A
// file keeps its name with " (edited)" added, and a paste becomes "Pasted schedule (edited)". A
// table source keeps its name unchanged, so the suffix is never added twice.
TEST(Source, EditedSourceNames) {
  const TableRows rows = {{"Crew", "Mon"}, {"Dan Lee"}};
  const struct {
    Source before;
    std::string_view name;
  } cases[] = {
      {FileSource{"crew.xlsx", {1, 2, 3}}, "crew.xlsx (edited)"},
      {PasteSource{"a,b"}, "Pasted schedule (edited)"},
      {TableSource{"crew.xlsx (edited)", "old"}, "crew.xlsx (edited)"},
      {TableSource{"Example week", "old"}, "Example week"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // edited_source changes its argument in place, so each case works on a copy.
    Source source = c.before;
    edited_source(source, rows);
    EXPECT_EQ(source, Source(TableSource{std::string(c.name), "Crew\tMon\nDan Lee\n"}));
  }
}

// The dates are flipped in the order a, c, b, but days_off must list them by date, b, a, c.
TEST(Settings, FlipDayOffKeepsTheSetAscending) {
  Session session;
  const Date a = ymd(2026, 10, 14);
  const Date b = ymd(2026, 10, 12);
  const Date c = ymd(2027, 1, 1);
  flip_day_off(session, a);
  flip_day_off(session, c);
  flip_day_off(session, b);
  EXPECT_EQ(std::vector<Date>(session.settings.days_off.begin(), session.settings.days_off.end()),
            (std::vector<Date>{b, a, c}));
  // Flipping a date that is present removes it and leaves the others in order.
  flip_day_off(session, a);
  EXPECT_EQ(std::vector<Date>(session.settings.days_off.begin(), session.settings.days_off.end()),
            (std::vector<Date>{b, c}));
  // Two flips of the same date cancel out, so the set is back to two dates.
  flip_day_off(session, a);
  flip_day_off(session, a);
  EXPECT_EQ(session.settings.days_off.size(), 2u);
}

// Each setter appends a new AnswerItem whose question has empty options and the given value as
// chosen. The answer is a pick of that same value.
TEST(Settings, ChoicesAreAppendedAsAnswers) {
  Session session;
  set_sheet_answer(session, "Week 2");
  set_layout_answer(session, "People down the side");
  set_role_answer(session, "Column 2", "Job");
  set_sheet_answer(session, "Week 3");
  ASSERT_EQ(session.answers.items.size(), 4u);  // nothing is replaced
  EXPECT_EQ(session.answers.items[0], (AnswerItem{PickSheet{{}, "Week 2"}, AnswerPick{"Week 2"}}));
  EXPECT_EQ(session.answers.items[1], (AnswerItem{PickLayout{{}, "People down the side"},
                                                  AnswerPick{"People down the side"}}));
  EXPECT_EQ(session.answers.items[2],
            (AnswerItem{ColumnRole{"Column 2", {}, "Job"}, AnswerPick{"Job"}}));
  // The query lists three sheets and a different chosen sheet, but PickSheet's subject ignores
  // both. The later item, "Week 3", wins over "Week 2".
  const Answer* sheet =
      find_answer(session.answers, PickSheet{{"Week 1", "Week 2", "Week 3"}, "Week 1"});
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(*sheet, Answer{AnswerPick{"Week 3"}});
}

// ---------------------------------------------------------------------------
// Session JSON

Session sample_session(Source source) {
  // Builds a version 1 session with the given source. Seven workday flags are set, the first five
  // true, and today is fixed. Answers and days off stay empty, so a test sets only what it checks.
  Session s;
  s.version = 1;
  s.source = std::move(source);
  s.settings.workdays = {true, true, true, true, true, false, false};
  s.settings.today = ymd(2026, 10, 10);
  return s;
}

// Gives one answered item per question kind, in the same order as the expected array in
// WritesEachQuestionKind. The values test limits: the largest 32-bit block_row, an empty
// PickLayout, and a cell text holding a quote, a backslash, a control byte and a tab.
std::vector<AnswerItem> every_question() {
  return {
      {SamePerson{"Rick K", "Richard Keller"}, AnswerYes{}},
      {SameSite{"1420 Johnson St", "Johnson job"}, AnswerNo{}},
      {PickSheet{{"Week 1", "Week 2"}, "Week 1"}, AnswerPick{"Week 2"}},
      {PickLayout{{}, ""}, AnswerPick{""}},
      {WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 10)}, AnswerNo{}},
      {FillDown{"Crew", 4294967295u}, AnswerYes{}},
      {ColumnRole{"Column 2", {"Person", "Job"}, "Person"}, AnswerPick{"Job"}},
      {CellMeaning{"\u00BF\"q\"\\\x01\t"}, AnswerNo{}},
      {PasteAsTable{}, AnswerYes{}},
  };
}

TEST(SessionJson, WritesTheDocumentCompactlyInKeyOrder) {
  Session s = sample_session(FileSource{"crew \"1\".csv", {'h', 'i'}});
  s.answers.items = {{SamePerson{"Rick K", "Mart\u00EDn"}, AnswerYes{}},
                     {FillDown{"Crew\x1f", 7}, AnswerPick{"x"}},
                     {PasteAsTable{}, AnswerNo{}}};
  // The days are given latest first, but the expected output lists 2026-01-02 first because
  // days_off is kept in date order.
  s.settings.days_off = {ymd(2026, 10, 14), ymd(2026, 1, 2)};
  EXPECT_EQ(
      session_to_json(s),
      "{\"version\":1,\"source\":{\"kind\":\"file\",\"name\":\"crew "
      "\\\"1\\\".csv\",\"bytes\":\"aGk=\"},"
      "\"answers\":{\"items\":[[{\"type\":\"same_person\",\"a\":\"Rick "
      "K\",\"b\":\"Mart\u00EDn\"},\"yes\"],"
      "[{\"type\":\"fill_down\",\"column\":\"Crew\\u001f\",\"block_row\":7},{\"pick\":\"x\"}],"
      "[{\"type\":\"paste_as_table\"},\"no\"]]},"
      "\"settings\":{\"workdays\":[true,true,true,true,true,false,false],"
      "\"days_off\":[\"2026-01-02\",\"2026-10-14\"],\"today\":\"2026-10-10\"}}");
}

// Each kind is an object with "type" first, then its fields in a fixed order. Empty option lists
// are written as [] rather than left out.
TEST(SessionJson, WritesEachQuestionKind) {
  const std::string_view expected[] = {
      R"({"type":"same_person","a":"Rick K","b":"Richard Keller"})",
      R"({"type":"same_site","a":"1420 Johnson St","b":"Johnson job"})",
      R"({"type":"pick_sheet","options":["Week 1","Week 2"],"chosen":"Week 1"})",
      R"({"type":"pick_layout","options":[],"chosen":""})",
      R"({"type":"weekday_mismatch","text":"Mon 3/10","used":"2026-03-10"})",
      R"({"type":"fill_down","column":"Crew","block_row":4294967295})",
      R"({"type":"column_role","header":"Column 2","options":["Person","Job"],"chosen":"Person"})",
      "{\"type\":\"cell_meaning\",\"text\":\"\u00BF\\\"q\\\"\\\\\\u0001\\t\"}",
      R"({"type":"paste_as_table"})",
  };
  // items[i] pairs with expected[i], so every_question and this array must keep the same order and
  // length.
  const auto items = every_question();
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(question_json(items[i].question).dump(), expected[i]);
  }
  // The answer forms match the items inside session_to_json: "yes", "no" and {"pick":...}.
  EXPECT_EQ(answer_json(AnswerYes{}).dump(), R"("yes")");
  EXPECT_EQ(answer_json(AnswerNo{}).dump(), R"("no")");
  EXPECT_EQ(answer_json(AnswerPick{"a"}).dump(), R"({"pick":"a"})");
}

// Every source kind, including a file holding each byte value 0 to 255 and an empty nameless file,
// must read back equal. Each source is tried once with an empty session and once with every
// question kind, unsorted days off and an unusual workday pattern.
TEST(SessionJson, RoundTripsEverySourceAndQuestion) {
  std::vector<std::uint8_t> every_byte(256);
  for (int i = 0; i < 256; ++i) every_byte[i] = static_cast<std::uint8_t>(i);
  const Source sources[] = {
      FileSource{"crew.xlsx", every_byte},
      FileSource{"", {}},
      PasteSource{"Crew,Mon\nDan Lee,\u00D1and\u00FA\n"},
      TableSource{"Example week", "Crew\t\"a\"\"b\"\n"},
  };
  for (const auto& source : sources) {
    for (const bool full : {false, true}) {
      Session s = sample_session(source);
      if (full) {
        s.answers.items = every_question();
        // The dates are out of order and one is from 1999. The set sorts them, so equality with
        // the read-back copy does not depend on input order.
        s.settings.days_off = {ymd(2026, 10, 14), ymd(1999, 12, 31)};
        s.settings.workdays = {false, true, false, true, false, true, true};
      }
      SCOPED_TRACE(session_to_json(s));
      // The written text is parsed again, so any field the writer drops or the reader misreads
      // makes the sessions differ.
      const auto back = session_from_json(session_to_json(s));
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, s);
    }
  }
}

// Base64 is padded to a multiple of four: one byte gives "AA==", two give "AAE=", three give
// "AAEC" with no padding, and none gives an empty string.
TEST(SessionJson, BytesArePaddedBase64) {
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string_view encoded;
  } cases[] = {{{}, ""}, {{0}, "AA=="}, {{0, 1}, "AAE="}, {{0, 1, 2}, "AAEC"}};
  for (const auto& c : cases) {
    const std::string text = session_to_json(sample_session(FileSource{"f", c.bytes}));
    // The whole document is printed on failure, so a wrong encoding can be read off directly.
    EXPECT_NE(text.find("\"bytes\":\"" + std::string(c.encoded) + "\""), std::string::npos) << text;
  }
}

// The writer refuses by throwing rather than returning an error, because it has no error result.
TEST(SessionJson, RefusesTextItCannotWrite) {
  // Texts are UTF-8 by contract; a broken one is a programming error.
  EXPECT_THROW(session_to_json(sample_session(PasteSource{"\xFF"})), InternalError);
}

// The reference document and its expected session.
constexpr std::string_view kDoc =
    R"({"version":1,"source":{"kind":"paste","text":"a,b"},)"
    R"("answers":{"items":[[{"type":"same_person","a":"Rick K","b":"Richard Keller"},"yes"],)"
    R"([{"type":"fill_down","column":"Crew","block_row":7},{"pick":"x"}]]},)"
    R"("settings":{"workdays":[true,true,true,true,true,false,false],"days_off":["2026-10-12"],"today":"2026-10-10"}})";

// The session that kDoc must read as: a paste "a,b", two answered items and one day off on top of
// sample_session.
Session doc_session() {
  Session s = sample_session(PasteSource{"a,b"});
  s.answers.items = {{SamePerson{"Rick K", "Richard Keller"}, AnswerYes{}},
                     {FillDown{"Crew", 7}, AnswerPick{"x"}}};
  s.settings.days_off = {ymd(2026, 10, 12)};
  return s;
}

// Every spelling must read as doc_session. Keys may come in any order. Unknown keys, repeated
// unknown keys, and keys that belong only to other kinds are skipped with any value. Each record
// may be a positional array: the top level is [version, source, answers, settings] and a question
// is [type, fields...]. White space may appear between tokens, days off may repeat, and yes may be
// written {"yes":null}.
TEST(SessionJson, ReadsEveryAcceptedSpelling) {
  const std::string_view cases[] = {
      kDoc,
      // keys in another order, "kind" and "type" last
      R"({"settings":{"today":"2026-10-10","days_off":["2026-10-12"],"workdays":[true,true,true,true,true,false,false]},)"
      R"("answers":{"items":[[{"b":"Richard Keller","a":"Rick K","type":"same_person"},"yes"],)"
      R"([{"block_row":7,"column":"Crew","type":"fill_down"},{"pick":"x"}]]},)"
      R"("source":{"text":"a,b","kind":"paste"},"version":1})",
      // unknown keys skipped everywhere, with values of every shape
      R"({"x":[1,{"y":null}],"version":1,"source":{"kind":"paste","name":5,"bytes":"!","text":"a,b","z":{}},)"
      R"("answers":{"more":true,"items":[[{"type":"same_person","a":"Rick K","options":7,"b":"Richard Keller",)"
      R"("block_row":-1,"block_row":"twice"},"yes"],)"
      R"([{"type":"fill_down","column":"Crew","block_row":7,"a":[1]},{"pick":"x"}]]},)"
      R"("settings":{"workdays":[true,true,true,true,true,false,false],"days_off":["2026-10-12"],"today":"2026-10-10","w":1}})",
      // arrays for every record and for the questions
      R"([1,["paste","a,b"],[[[["same_person","Rick K","Richard Keller"],"yes"],)"
      R"([["fill_down","Crew",7],{"pick":"x"}]]],[[true,true,true,true,true,false,false],["2026-10-12"],"2026-10-10"]])",
      // white space between tokens; days off repeated and out of order; answers as objects
      " \r\n\t{ \"version\" : 1 ,\n \"source\" : { \"kind\" : \"paste\" , \"text\" : \"a,b\" } , "
      "\"answers\" : "
      "{ \"items\" : [ [ { \"type\" : \"same_person\" , \"a\" : \"Rick K\" , \"b\" : \"Richard "
      "Keller\" } , "
      "{ \"yes\" : null } ] , [ [ \"fill_down\" , \"Crew\" , 7 ] , { \"pick\" : \"x\" } ] ] } , "
      "\"settings\" : "
      "{ \"workdays\" : [ true , true , true , true , true , false , false ] , \"days_off\" : [ "
      "\"2026-10-12\" , "
      "\"2026-10-12\" ] , \"today\" : \"2026-10-10\" } }\n ",
  };
  // All four forms are compared with one expected session, so any difference in how a form is read
  // shows up as a failed equality.
  for (const auto text : cases) {
    SCOPED_TRACE(text);
    const auto s = session_from_json(text);
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, doc_session());
  }
}

// Repeated and unsorted days come back sorted with duplicates dropped: two 2027-01-01 entries
// become one, after 2026-10-12. The answers are "[[]]", a positional record with an empty item
// list.
TEST(SessionJson, DaysOffReadAsAnAscendingSet) {
  const auto s = session_from_json(
      R"([1,["paste","x"],[[]],[[true,true,true,true,true,true,true],["2027-01-01","2026-10-12","2027-01-01"],"2026-10-10"]])");
  ASSERT_TRUE(s);
  EXPECT_EQ(std::vector<Date>(s->settings.days_off.begin(), s->settings.days_off.end()),
            (std::vector<Date>{ymd(2026, 10, 12), ymd(2027, 1, 1)}));
}

// A refusal as "Reason (detail)", or "read" for a document that reads.
std::string refusal(const SessionResult& result) {
  // Success collapses to "read", so each expectation compares a single string whether or not the
  // document was read.
  if (result) return "read";
  // The detail is the path inside the document and what went wrong there, for example
  // "source.kind: unexpected value".
  return std::string(session_error_name(result.error().error)) + " (" + result.error().detail + ")";
}

// Version 0 is read and kept, not raised to 1. Any version above 1 is refused as NewerVersion with
// its number. A version is read only from a plain unsigned integer within 32 bits: 4294967296, -1,
// -0, 1.0, 1e0, a string or null are all refused as NotASession.
TEST(SessionJson, VersionZeroIsKeptAndTwoIsRefused) {
  std::string text(kDoc);
  // 11 is the length of "\"version\":1", so the replacement swaps out the whole pair and nothing
  // after it.
  text.replace(text.find("\"version\":1"), 11, "\"version\":0");
  const auto s = session_from_json(text);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->version, 0u);
  // The writer repeats the version it was given, so a version 0 document stays version 0.
  EXPECT_NE(session_to_json(*s).find("{\"version\":0,"), std::string::npos);
  const struct {
    std::string_view version;
    std::string_view why;
  } cases[] = {
      {"2", "NewerVersion (version 2)"},
      {"4294967295", "NewerVersion (version 4294967295)"},
      {"4294967296", "NotASession (version: unexpected value)"},
      {"-1", "NotASession (version: unexpected value)"},
      {"1.0", "NotASession (version: unexpected value)"},
      {"1e0", "NotASession (version: unexpected value)"},
      {"-0", "NotASession (version: unexpected value)"},
      {"\"1\"", "NotASession (version: unexpected value)"},
      {"null", "NotASession (version: unexpected value)"},
  };
  for (const auto& c : cases) {
    std::string bad(kDoc);
    bad.replace(bad.find("\"version\":1"), 11, "\"version\":" + std::string(c.version));
    EXPECT_EQ(refusal(session_from_json(bad)), c.why) << c.version;
  }
}

// A mutation of the reference document: the first occurrence of `from` becomes `to`.
struct Mutation {
  // Text to find in kDoc. Only its first occurrence is replaced, so it must come first where the
  // damage is meant to go.
  std::string_view from;
  // Replacement text. It may be empty to delete a key, or may add text around the found piece.
  std::string_view to;
  std::string_view why;  // the refusal: its reason and where ("NotASession (source.kind: ...)")
};

// Each case damages kDoc in one place. Duplicate known keys and wrong kind, type or answer values
// are reported at the exact key. Wrong or missing fields of a source or question make the whole
// record "incomplete or invalid". Extra array elements are reported at their index. Bad base64,
// dates that do not exist (2026-04-31, and 2026-02-29 in a non-leap year), numbers that are not
// plain integers, and values out of range are refused. Text after the document, invalid UTF-8,
// lone surrogates, raw control bytes, single quotes and comments are NotJson.
TEST(SessionJson, RefusesDamagedDocuments) {
  // The NotJson offsets are counted in the mutated text, so changing kDoc or a replacement shifts
  // the expected byte numbers.
  const Mutation cases[] = {
      // top level
      {"{\"version\"", "{\"version\":1,\"version\"", "NotASession (version: unexpected key)"},
      {"\"today\":\"2026-10-10\"}}", "\"today\":\"2026-10-10\"}}{}", "NotJson (at byte 315)"},
      {"\"today\":\"2026-10-10\"}}", "\"today\":\"2026-10-10\"}} x", "NotJson (at byte 316)"},
      {"\"today\":\"2026-10-10\"}}", "\"today\":\"2026-10-10\"},}", "NotJson (at byte 315)"},
      {"\"version\":1,", "", "NotASession (the top level: incomplete or invalid)"},
      {"\"version\":1,", "\"Version\":1,", "NotASession (the top level: incomplete or invalid)"},
      // source
      {"\"kind\":\"paste\"", "\"kind\":\"Paste\"", "NotASession (source.kind: unexpected value)"},
      {"\"kind\":\"paste\"", "\"kind\":\"folder\"", "NotASession (source.kind: unexpected value)"},
      {"\"kind\":\"paste\"", "\"kind\":1", "NotASession (source.kind: unexpected value)"},
      {"\"kind\":\"paste\",", "", "NotASession (source: incomplete or invalid)"},
      {"\"kind\":\"paste\"", "\"kind\":\"paste\",\"kind\":\"paste\"",
       "NotASession (source.kind: unexpected key)"},
      {"\"text\":\"a,b\"", "\"text\":\"a,b\",\"text\":\"a,b\"",
       "NotASession (source: incomplete or invalid)"},
      {"\"text\":\"a,b\"", "\"text\":7", "NotASession (source: incomplete or invalid)"},
      {"\"kind\":\"paste\",\"text\":\"a,b\"", "\"kind\":\"table\",\"text\":\"a,b\"",
       "NotASession (source: incomplete or invalid)"},
      {"\"kind\":\"paste\",\"text\":\"a,b\"", "\"kind\":\"file\",\"name\":\"f\",\"bytes\":\"aGk\"",
       "NotASession (source: incomplete or invalid)"},
      {"\"kind\":\"paste\",\"text\":\"a,b\"", "\"kind\":\"file\",\"name\":\"f\",\"bytes\":\"aGl=\"",
       "NotASession (source: incomplete or invalid)"},
      {"\"kind\":\"paste\",\"text\":\"a,b\"",
       "\"kind\":\"file\",\"name\":\"f\",\"bytes\":\"aG\\nk=\"",
       "NotASession (source: incomplete or invalid)"},
      {"\"kind\":\"paste\",\"text\":\"a,b\"",
       "\"kind\":\"file\",\"name\":\"f\",\"bytes\":[104,105]",
       "NotASession (source: incomplete or invalid)"},
      {"\"kind\":\"paste\",\"text\":\"a,b\"", "\"kind\":\"file\",\"bytes\":\"aGk=\"",
       "NotASession (source: incomplete or invalid)"},
      {"{\"kind\":\"paste\",\"text\":\"a,b\"}", "[\"paste\"]",
       "NotASession (source: incomplete or invalid)"},
      {"{\"kind\":\"paste\",\"text\":\"a,b\"}", "[\"paste\",\"a,b\",\"c\"]",
       "NotASession (source[2]: unexpected value)"},
      {"{\"kind\":\"paste\",\"text\":\"a,b\"}", "[\"file\",\"f\"]",
       "NotASession (source: incomplete or invalid)"},
      {"{\"kind\":\"paste\",\"text\":\"a,b\"}", "\"a,b\"",
       "NotASession (source: unexpected value)"},
      // answers and items
      {"{\"items\":[", "{\"items\":[],\"items\":[", "NotASession (answers.items: unexpected key)"},
      {"{\"items\":[[{", "{\"items\":{\"0\":[{", "NotASession (answers.items: unexpected object)"},
      {"\"yes\"],", "\"yes\",\"no\"],", "NotASession (answers.items[0][2]: unexpected value)"},
      {",\"yes\"],", "],", "NotASession (answers.items[0]: incomplete or invalid)"},
      {"\"yes\"],", "\"maybe\"],", "NotASession (answers.items[0][1]: unexpected value)"},
      {"\"yes\"],", "\"pick\"],", "NotASession (answers.items[0][1]: unexpected value)"},
      {"\"yes\"],", "\"Yes\"],", "NotASession (answers.items[0][1]: unexpected value)"},
      {"\"yes\"],", "{\"yes\":1}],", "NotASession (answers.items[0][1].yes: unexpected value)"},
      {"\"yes\"],", "{\"no\":null,\"yes\":null}],",
       "NotASession (answers.items[0][1].yes: unexpected key)"},
      {"\"yes\"],", "{}],", "NotASession (answers.items[0][1]: incomplete or invalid)"},
      {"\"yes\"],", "[\"yes\"]],", "NotASession (answers.items[0][1]: unexpected array)"},
      {"\"yes\"],", "true],", "NotASession (answers.items[0][1]: unexpected value)"},
      {"{\"pick\":\"x\"}", "{\"pick\":\"x\",\"note\":1}",
       "NotASession (answers.items[1][1].note: unexpected key)"},
      {"{\"pick\":\"x\"}", "{\"pick\":null}",
       "NotASession (answers.items[1][1].pick: unexpected value)"},
      {"{\"pick\":\"x\"}", "{\"choose\":\"x\"}",
       "NotASession (answers.items[1][1].choose: unexpected key)"},
      // questions
      {"\"type\":\"same_person\"", "\"type\":\"Same_person\"",
       "NotASession (answers.items[0][0].type: unexpected value)"},
      {"\"type\":\"same_person\"", "\"type\":\"same_person\",\"type\":\"same_person\"",
       "NotASession (answers.items[0][0].type: unexpected key)"},
      {"\"type\":\"same_person\",", "", "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"\"type\":\"same_person\"", "\"type\":[\"same_person\"]",
       "NotASession (answers.items[0][0].type: unexpected array)"},
      {",\"b\":\"Richard Keller\"", "", "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"\"b\":\"Richard Keller\"", "\"b\":\"Richard Keller\",\"b\":\"x\"",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"\"b\":\"Richard Keller\"", "\"b\":null",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "[\"same_person\",\"a\",\"b\",\"c\"]",
       "NotASession (answers.items[0][0][3]: unexpected value)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "[\"same_person\",\"a\"]", "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}", "[]",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}", "\"same_person\"",
       "NotASession (answers.items[0][0]: unexpected value)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}", "null",
       "NotASession (answers.items[0][0]: unexpected value)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "[\"paste_as_table\",1]", "NotASession (answers.items[0][0][1]: unexpected value)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "{\"type\":\"pick_sheet\",\"options\":[\"a\",1],\"chosen\":\"a\"}",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "{\"type\":\"pick_sheet\",\"options\":\"a\",\"chosen\":\"a\"}",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "{\"type\":\"weekday_mismatch\",\"text\":\"Thu 4/31\",\"used\":\"2026-04-31\"}",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "{\"type\":\"weekday_mismatch\",\"text\":\"x\",\"used\":\"2026-4-30\"}",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"{\"type\":\"same_person\",\"a\":\"Rick K\",\"b\":\"Richard Keller\"}",
       "{\"type\":\"column_role\",\"header\":\"h\",\"chosen\":\"c\"}",
       "NotASession (answers.items[0][0]: incomplete or invalid)"},
      {"\"block_row\":7", "\"block_row\":-1",
       "NotASession (answers.items[1][0]: incomplete or invalid)"},
      {"\"block_row\":7", "\"block_row\":4294967296",
       "NotASession (answers.items[1][0]: incomplete or invalid)"},
      {"\"block_row\":7", "\"block_row\":7.0",
       "NotASession (answers.items[1][0]: incomplete or invalid)"},
      {"\"block_row\":7", "\"block_row\":7e0",
       "NotASession (answers.items[1][0]: incomplete or invalid)"},
      {"\"block_row\":7", "\"block_row\":\"7\"",
       "NotASession (answers.items[1][0]: incomplete or invalid)"},
      {"\"block_row\":7", "\"block_row\":07", "NotJson (at byte 187)"},
      // settings
      {"[true,true,true,true,true,false,false]", "[true,true,true,true,true,false]",
       "NotASession (settings.workdays: incomplete or invalid)"},
      {"[true,true,true,true,true,false,false]", "[true,true,true,true,true,false,false,false]",
       "NotASession (settings.workdays[7]: unexpected value)"},
      {"[true,true,true,true,true,false,false]", "[1,1,1,1,1,0,0]",
       "NotASession (settings.workdays[0]: unexpected value)"},
      {"[true,true,true,true,true,false,false]", "[]",
       "NotASession (settings.workdays: incomplete or invalid)"},
      {"[\"2026-10-12\"]", "[\"2026-13-01\"]",
       "NotASession (settings.days_off[0]: unexpected value)"},
      {"[\"2026-10-12\"]", "[\"2026-10-12T00:00\"]",
       "NotASession (settings.days_off[0]: unexpected value)"},
      {"[\"2026-10-12\"]", "[20261012]", "NotASession (settings.days_off[0]: unexpected value)"},
      {"[\"2026-10-12\"]", "\"2026-10-12\"", "NotASession (settings.days_off: unexpected value)"},
      {"\"today\":\"2026-10-10\"", "\"today\":\"2026-10-10\",\"today\":\"2026-10-10\"",
       "NotASession (settings.today: unexpected key)"},
      {",\"today\":\"2026-10-10\"", "", "NotASession (settings: incomplete or invalid)"},
      {"\"today\":\"2026-10-10\"", "\"today\":\"10/10/2026\"",
       "NotASession (settings.today: unexpected value)"},
      {"\"today\":\"2026-10-10\"", "\"today\":\"2026-02-29\"",
       "NotASession (settings.today: unexpected value)"},
      // text and encoding
      {"\"text\":\"a,b\"", "\"text\":\"a\xFF\"", "NotJson (at byte 47)"},
      {"\"text\":\"a,b\"", "\"text\":\"\\ud800\"", "NotJson (at byte 52)"},
      {"\"text\":\"a,b\"", "\"text\":\"a\x01\"", "NotJson (at byte 47)"},
      {"\"text\":\"a,b\"", "\"text\":'a,b'", "NotJson (at byte 45)"},
      {"\"text\":\"a,b\"", "\"text\":\"a,b\" /* note */", "NotJson (at byte 51)"},
  };
  // Checks that kDoc itself reads, so each refusal below comes from its mutation and not from the
  // reference document.
  ASSERT_TRUE(session_from_json(kDoc));
  for (const auto& m : cases) {
    std::string text(kDoc);
    // Without the check below, a pattern that no longer appears in kDoc would test nothing; it
    // stops the case instead.
    const auto at = text.find(m.from);
    ASSERT_NE(at, std::string::npos) << m.from;
    // Only the first match is replaced, so a pattern such as "\"yes\"]," touches the first item
    // and the paths name items[0].
    text.replace(at, m.from.size(), m.to);
    EXPECT_EQ(refusal(session_from_json(text)), m.why) << text;
  }
  // Here the whole text is the document and `to` is unused. Empty or blank input fails as JSON at
  // its length. Valid JSON of the wrong shape, or a top level missing records, is NotASession.
  const Mutation whole[] = {
      {"", "", "NotJson (at byte 0)"},
      {" \n", "", "NotJson (at byte 2)"},
      {"null", "", "NotASession (the top level: unexpected value)"},
      {"1", "", "NotASession (the top level: unexpected value)"},
      {"\"x\"", "", "NotASession (the top level: unexpected value)"},
      {"[]", "", "NotASession (the top level: incomplete or invalid)"},
      {"{}", "", "NotASession (the top level: incomplete or invalid)"},
      {"[1,[\"paste\",\"x\"],[[]]]", "", "NotASession (the top level: incomplete or invalid)"},
  };
  for (const auto& m : whole) EXPECT_EQ(refusal(session_from_json(m.from)), m.why) << m.from;
  // Cut short anywhere, the document is refused as JSON that ends too soon.
  for (std::size_t n = 0; n < kDoc.size(); ++n) {
    // kDoc is a single object that closes only at its last byte, so every shorter prefix, the
    // empty one included, ends too soon. It is refused at byte n, its own length.
    EXPECT_EQ(refusal(session_from_json(kDoc.substr(0, n))),
              "NotJson (at byte " + std::to_string(n) + ")")
        << n;
  }
}

// Where a document stops being JSON is given as the XML reader gives it: the
// offset of the byte, counted from 0; a text that ends too soon stops at its
// length.
TEST(SessionJson, RefusalOffsetCountsFromZero) {
  // Offsets count from 0 and point at the offending byte: in "{ x" that is 'x' at 2. In
  // "[\"\xFF\"]" the bad byte is at 2. "[" ends too soon and stops at 1, its length.
  const struct {
    const char* what;
    std::string_view text;
    std::string_view why;
  } cases[] = {
      {"the first byte", "x", "NotJson (at byte 0)"},
      {"a byte where a key belongs", "{ x", "NotJson (at byte 2)"},
      {"a byte that is not UTF-8 in a text", "[\"\xFF\"]", "NotJson (at byte 2)"},
      {"cut short", "[", "NotJson (at byte 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(session_from_json(c.text)), c.why) << c.what;
}

// Questions read from objects with any key order, or from positional arrays in the writer's field
// order. Extra unknown keys are skipped, even with nested values. A column_role array may carry an
// empty option list.
TEST(SessionJson, QuestionFormsThatRead) {
  const struct {
    std::string_view json;
    Question question;
  } cases[] = {
      {R"({"a":"Rick K","type":"same_person","b":"Richard Keller"})",
       SamePerson{"Rick K", "Richard Keller"}},
      {R"(["same_person","Rick K","Richard Keller"])", SamePerson{"Rick K", "Richard Keller"}},
      {R"({"type":"paste_as_table","extra":[1,2]})", PasteAsTable{}},
      {R"(["paste_as_table"])", PasteAsTable{}},
      {R"(["fill_down","Crew",4294967295])", FillDown{"Crew", 4294967295u}},
      {R"(["column_role","h",[],"c"])", ColumnRole{"h", {}, "c"}},
      {R"(["weekday_mismatch","Mon 3/10","2026-03-10"])",
       WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 10)}},
      {R"({"type":"cell_meaning","text":"??","a":{"deep":[]},"text2":1})", CellMeaning{"??"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Each question is placed in a minimal positional session as the only item, answered "no",
    // with all workdays true and no days off. Any failure then points at the question.
    const std::string text = R"([1,["paste","x"],[[[)" + std::string(c.json) +
                             R"(,"no"]]],[[true,true,true,true,true,true,true],[],"2026-10-10"]])";
    const auto s = session_from_json(text);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->answers.items.size(), 1u);
    EXPECT_EQ(s->answers.items[0].question, c.question);
  }
}

// Builds `depth` nested empty arrays, as opening brackets followed by the same number of closing
// ones.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Nesting is counted over the whole document, skipped unknown values included. 127 levels read,
// and opening a 128th is refused as TooDeep with the path to that array.
TEST(SessionJson, DepthLimit) {
  // The session object is the first level; the skipped value adds the rest.
  auto with_depth = [](std::size_t total) {
    // substr(1) drops kDoc's opening brace, so the session object opens level 1. The array under
    // the unknown key "x" opens level 2, giving total - 1 more levels inside it.
    return R"({"x":)" + nested(total - 1) + "," + std::string(kDoc.substr(1));
  };
  // With 127 levels the skipped value goes down 126 arrays and the document reads as usual.
  EXPECT_TRUE(session_from_json(with_depth(127)));
  // Refused where the 128th level would open: inside "x", 126 arrays down.
  std::string where = "TooDeep (x";
  // x's own array is level 2 and each [0] goes one deeper, so 126 steps name the array at level
  // 128.
  for (int level = 0; level < 126; ++level) where += "[0]";
  EXPECT_EQ(refusal(session_from_json(with_depth(128))), where + ")");
  // A far deeper value is also refused as TooDeep inside x. Only the start of the path is
  // compared.
  EXPECT_EQ(refusal(session_from_json(with_depth(100000))).substr(0, 11), "TooDeep (x[");
}

// kRoles fixes the order of the ten role labels. role_from_pick folds case, spaces and accents
// before matching, so "  start   TIME " and "Sité" are accepted. "Site" is taken as Job. A partial
// label such as "Start", an unknown word or an empty pick gives no role.
TEST(Roles, LabelsAndPicks) {
  std::vector<std::string> labels;
  for (const Role role : kRoles) labels.emplace_back(role_label(role));
  EXPECT_EQ(labels, (std::vector<std::string>{"Person", "Job", "Date", "Day", "Time", "Start time",
                                              "End time", "Status", "Note", "Ignore"}));

  // An empty role marks a pick that role_from_pick must reject.
  struct Case {
    const char* pick;
    std::optional<Role> role;
  };
  for (const Case& c : std::vector<Case>{
           {"Person", Role::Person},
           {"  start   TIME ", Role::StartTime},
           {"End time", Role::EndTime},
           {"ignore", Role::Ignore},
           {"Site", Role::Job},
           {"Sité", Role::Job},  // folded: accents go
           {"Job", Role::Job},
           {"Start", std::nullopt},
           {"Worker", std::nullopt},
           {"", std::nullopt},
       }) {
    // The pick is printed on failure, since the cases have no trace of their own.
    EXPECT_EQ(role_from_pick(c.pick), c.role) << c.pick;
  }
}

}  // namespace
}  // namespace kestrova
