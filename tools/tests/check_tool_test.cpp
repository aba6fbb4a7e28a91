/*
 * Tests the pieces of kestrova-check: read_input filling one buffer, parse_check_args accepting
 * and refusing command lines, and the JSON and text that check_json_text, write_check_json and
 * check_text make of an Analysis. Most output tests build an Analysis by hand through sample(),
 * parse the JSON back with ordered_json and compare members. The round-trip tests also require the
 * text to equal its own reparse dumped with indent 2, which fixes layout and escaping. Other tests
 * run the check with NoModel over fixture files and a generated file.
 */
#include "check_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/check/pipeline.h"
#include "hostile_files.h"
#include "input_file.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using nlohmann::ordered_json;

// Builds a day of the month the sample dates use; the result of from_ymd is dereferenced, so d
// must be a real day of that month.
Date oct(int d) {
  return *Date::from_ymd(2026, 10, d);
}

TEST(ReadInput, ReadsEveryByteInOneBuffer) {
  // A buffer starts at one read step when the file states no size.
  constexpr std::size_t kFirstStep = 1 << 16;
  // Both buffer types go through the same whole-file checks.
  const auto as_text = [](const std::filesystem::path& p) { return read_input(p.string()); };
  const auto as_vector = [](const std::filesystem::path& p) {
    return read_input<std::vector<char>>(p.string());
  };
  testing::expect_whole_file_reads(as_text, kFirstStep);
  testing::expect_whole_file_reads(as_vector, kFirstStep);
  // A path that names no file gives an empty optional, not an empty buffer.
  EXPECT_FALSE(
      read_input((std::filesystem::temp_directory_path() / "kestrova-read-input-none").string()));
}

TEST(CheckArgs, Accepted) {
  // Weekday names match without regard to case, and days off given out of order come back as a
  // sorted set.
  const auto args = parse_check_args(
      std::vector<std::string>{"--today", "2026-03-02", "--workdays", "mon,Tue,WED", "--days-off",
                               "2026-03-03,2026-03-02", "--paste", "--text", "-"});
  ASSERT_TRUE(args) << args.error();
  EXPECT_EQ(args->path, "-");
  EXPECT_TRUE(args->paste);
  EXPECT_TRUE(args->text);
  EXPECT_EQ(args->session_path, std::nullopt);
  EXPECT_EQ(args->settings.today, *Date::from_ymd(2026, 3, 2));
  // Index 0 is Monday: Mon, Tue and Wed set the first three entries.
  EXPECT_EQ(args->settings.workdays,
            (std::array<bool, 7>{true, true, true, false, false, false, false}));
  EXPECT_EQ(args->settings.days_off,
            (std::set<Date>{*Date::from_ymd(2026, 3, 2), *Date::from_ymd(2026, 3, 3)}));

  // The desktop program's settings for a new session.
  const auto plain = parse_check_args(std::vector<std::string>{"week.xlsx"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->path, "week.xlsx");
  EXPECT_FALSE(plain->paste);
  EXPECT_FALSE(plain->text);
  EXPECT_EQ(plain->settings.workdays,
            (std::array<bool, 7>{true, true, true, true, true, true, true}));
  EXPECT_TRUE(plain->settings.days_off.empty());
  // With no --today, the settings take the same day that oct(10) builds.
  EXPECT_EQ(plain->settings.today, oct(10));

  const auto session = parse_check_args(std::vector<std::string>{"--text", "--session", "s.json"});
  ASSERT_TRUE(session);
  EXPECT_EQ(session->session_path, "s.json");

  // An empty --workdays is accepted and means no workday at all, unlike "Mon,", whose trailing
  // empty name is refused; an empty --days-off leaves no days off.
  const auto none =
      parse_check_args(std::vector<std::string>{"--workdays", "", "--days-off", "", "f"});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->settings.workdays, (std::array<bool, 7>{}));
}

TEST(CheckArgs, Refused) {
  // Each refusal is checked by its exact message, since kestrova-check prints that message ahead
  // of the usage text.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "Give a schedule file, - for standard input, or --session."},
      {{"--text"}, "Give a schedule file, - for standard input, or --session."},
      {{"a.csv", "b.csv"}, "Give one schedule file."},
      {{"--today"}, "--today needs a value."},
      {{"--today", "10/10/2026", "a.csv"}, "--today takes a date as YYYY-MM-DD."},
      {{"--workdays", "Mon,Funday", "a.csv"}, "--workdays takes weekdays such as Mon,Tue,Wed."},
      {{"--workdays", "Mon,", "a.csv"}, "--workdays takes weekdays such as Mon,Tue,Wed."},
      {{"--days-off", "2026-02-30", "a.csv"}, "--days-off takes dates as YYYY-MM-DD,YYYY-MM-DD."},
      {{"--model", "x", "a.csv"}, "Unknown option --model."},
      {{"--session", "s.json", "a.csv"}, "--session brings its own source and settings."},
      {{"--session", "s.json", "--today", "2026-01-01"},
       "--session brings its own source and settings."},
      {{"--paste", "--session", "s.json"}, "--session brings its own source and settings."},
  };
  for (const auto& c : cases) {
    const auto args = parse_check_args(c.args);
    // The expected message is printed when a line parses that should have been refused, which
    // names the failing case.
    ASSERT_FALSE(args) << c.error;
    EXPECT_EQ(args.error(), c.error);
  }
}

// Builds one analysis holding every output field: a finding with a person and two jobs, one with
// only a job, a note, chips of both kinds and both question types. Finding fields run kind, date,
// message, person, job, jobs, then indices into chips.
Analysis sample() {
  Analysis a;
  a.reading.layout = LayoutKind::LongList;
  a.reading.dates = {oct(12), oct(13)};
  // Only the number of assignments is printed, so three empty ones give "assignments": 3.
  a.reading.assignments.resize(3);
  a.chips = {{"Rick", "Richard Keller", ChipKind::Person, MatchReason::Nickname},
             {"Oak Ridge", "Oak Ridge Apts", ChipKind::Job, MatchReason::OnlyMatch}};
  a.findings = {
      {FindingKind::DoubleBooked,
       oct(12),
       "Richard Keller is at Oak Ridge Apts and Shop job on Mon 10/12.",
       "Richard Keller",
       std::nullopt,
       {"Oak Ridge Apts", "Shop job"},
       {0, 1}},
      {FindingKind::Unstaffed,
       oct(13),
       "Nobody is on Oak Ridge Apts on Tue 10/13.",
       std::nullopt,
       "Oak Ridge Apts",
       {},
       {1}},
  };
  a.info = {{OverlapKind::SplitDay,
             oct(13),
             "Dan Lee",
             {"A", "B"},
             "Dan Lee splits Tue 10/13 between A and B at different times."}};
  a.questions = {SamePerson{"Rick K", "Richard Keller"}, PasteAsTable{}};
  return a;
}

// What kestrova-check prints, read back.
ordered_json parsed(const Analysis& a) {
  // Parsing throws on text that is not JSON, which fails the calling test.
  return ordered_json::parse(check_json_text(a));
}

TEST(CheckOutput, Json) {
  const ordered_json json = parsed(sample());
  const ordered_json rick = {{"written", "Rick"},
                             {"treated", "Richard Keller"},
                             {"kind", "person"},
                             {"reason", "nickname"}};
  const ordered_json oak = {{"written", "Oak Ridge"},
                            {"treated", "Oak Ridge Apts"},
                            {"kind", "job"},
                            {"reason", "the only name it fits"}};
  // The absence of a read error prints as null; the member is not left out.
  EXPECT_EQ(json["error"], nullptr);
  EXPECT_EQ(json["layout"], "one row per assignment");
  EXPECT_EQ(json["dates"], (ordered_json{"2026-10-12", "2026-10-13"}));
  EXPECT_EQ(json["assignments"], 3);
  ASSERT_EQ(json["findings"].size(), 2u);
  // A finding's JSON jobs list holds its single job, if any, followed by its jobs, and its matches
  // are the chips its indices name.
  EXPECT_EQ(
      json["findings"][0],
      (ordered_json{{"label", "Double-booked"},
                    {"date", "2026-10-12"},
                    {"person", "Richard Keller"},
                    {"jobs", {"Oak Ridge Apts", "Shop job"}},
                    {"message", "Richard Keller is at Oak Ridge Apts and Shop job on Mon 10/12."},
                    {"matches", {rick, oak}}}));
  EXPECT_EQ(json["findings"][1]["person"], nullptr);
  EXPECT_EQ(json["findings"][1]["jobs"], (ordered_json{"Oak Ridge Apts"}));
  EXPECT_EQ(json["notes"], (ordered_json{{{"label", "Split day"},
                                          {"date", "2026-10-13"},
                                          {"person", "Dan Lee"},
                                          {"jobs", {"A", "B"}},
                                          {"message",
                                           "Dan Lee splits Tue 10/13 between A and B at "
                                           "different times."}}}));
  EXPECT_EQ(json["chips"], (ordered_json{rick, oak}));
  ASSERT_EQ(json["questions"].size(), 2u);
  EXPECT_EQ(json["questions"][0]["type"], "same_person");
  // The question text is taken from question_view rather than spelt out, so only the routing of
  // that text is tested here.
  EXPECT_EQ(json["questions"][0]["text"], question_view(sample().questions[0]).text);
  EXPECT_EQ(json["questions"][0]["options"], (ordered_json{"Yes", "No"}));
  // PasteAsTable carries a type too; its options, empty in the text test, are not checked here.
  EXPECT_EQ(json["questions"][1]["type"], "paste_as_table");

  Analysis failed;
  failed.error = ReadFailure(ReadError::Unreadable);
  // A failed analysis still prints every member, each empty or zero, with layout null.
  EXPECT_EQ(parsed(failed), ordered_json::parse(R"({"error": "Unreadable", "layout": null,
      "dates": [], "assignments": 0, "findings": [], "notes": [], "chips": [], "questions": []})"));
  // The developer's detail of the failure follows the error, when there is one.
  failed.error->detail = "xl/worksheets/sheet1.xml: XML MismatchedEndTag at 812";
  EXPECT_EQ(parsed(failed), ordered_json::parse(R"({"error": "Unreadable",
      "detail": "xl/worksheets/sheet1.xml: XML MismatchedEndTag at 812", "layout": null,
      "dates": [], "assignments": 0, "findings": [], "notes": [], "chips": [], "questions": []})"));
}

// The text is written directly: laid out as a dump indented by two, and
// every text reads back as it stands, also where it needs escapes; a text
// that is not UTF-8 reads back with its bad bytes replaced.
TEST(CheckOutput, JsonTextReadsBack) {
  // Texts the writer must hand to the escaping: quotes, backslashes, control
  // characters, DEL, UTF-8, curly quotes, bad bytes, empty.
  const struct {
    // text is what the analysis holds, and read is what the JSON must parse back to. The two
    // differ only for bad bytes, each of which becomes one U+FFFD.
    std::string text;
    std::string read;
  } odd[] = {
      {"say \"hi\"", "say \"hi\""},
      {"back\\slash", "back\\slash"},
      {"tab\there", "tab\there"},
      {"line\nbreak", "line\nbreak"},
      {std::string("nul\0x", 5), std::string("nul\0x", 5)},
      {"del\x7f", "del\x7f"},
      {"Peña", "Peña"},
      {"“2320 Oak St”", "“2320 Oak St”"},
      {"bad \xff\xfe byte", "bad \uFFFD\uFFFD byte"},
      {"", ""},
      {"/ slash <b>", "/ slash <b>"},
  };
  // The odd texts go after sample()'s own entries, which shifts their positions: findings and
  // chips by two, notes by one, questions by two.
  Analysis strange = sample();
  for (const auto& t : odd) {
    strange.chips.push_back({t.text, t.text, ChipKind::Job, MatchReason::Spelling});
    // Chip index 2 is the first odd chip, right after sample's two; 99 is past all 13 chips.
    strange.findings.push_back(
        {FindingKind::Unstaffed, oct(14), t.text, t.text, t.text, {t.text, t.text}, {2, 99}});
    strange.info.push_back({OverlapKind::SplitDay, oct(14), t.text, {t.text}, t.text});
    strange.questions.push_back(SamePerson{t.text, "x"});
  }
  // A note with no jobs must still print an empty jobs array.
  strange.info.push_back({OverlapKind::SplitDay, oct(15), "Al", {}, "no jobs"});
  Analysis failed;
  failed.error = ReadFailure(ReadError::Unreadable);
  Analysis detailed = failed;
  // The detail holds a quote and a backslash, so the escaping on the error path is tested too.
  detailed.error =
      ReadFailure{ReadError::Unreadable, "xl/worksheets/sheet1.xml: \"bad\" \\ at 812"};
  const struct {
    const char* what;
    Analysis analysis;
  } cases[] = {
      {"every field kind", sample()},
      {"nothing found", Analysis{}},
      {"a read error", failed},
      {"a read error with its detail", detailed},
      {"texts that need escaping, in every field kind", strange},
  };
  for (const auto& c : cases) {
    const std::string text = check_json_text(c.analysis);
    // Matching its own reparse dumped with indent 2 means the writer's spacing, member order and
    // escaping agree with that dump exactly.
    EXPECT_EQ(text, ordered_json::parse(text).dump(2)) << c.what;
  }
  EXPECT_EQ(parsed(detailed)["detail"], "xl/worksheets/sheet1.xml: \"bad\" \\ at 812");

  const ordered_json json = parsed(strange);
  // Every odd finding relies on the first odd chip; the second chip it names
  // is not there and is left out.
  const ordered_json first_chip = {{"written", odd[0].read},
                                   {"treated", odd[0].read},
                                   {"kind", "job"},
                                   {"reason", "same name, different spelling"}};
  for (std::size_t i = 0; i < std::size(odd); ++i) {
    const std::string& read = odd[i].read;
    SCOPED_TRACE(read);
    // The expected jobs are the odd text three times: once as the finding's job and twice from its
    // jobs list.
    EXPECT_EQ(json["findings"][2 + i], (ordered_json{{"label", "Unstaffed"},
                                                     {"date", "2026-10-14"},
                                                     {"person", read},
                                                     {"jobs", {read, read, read}},
                                                     {"message", read},
                                                     {"matches", {first_chip}}}));
    EXPECT_EQ(json["notes"][1 + i], (ordered_json{{"label", "Split day"},
                                                  {"date", "2026-10-14"},
                                                  {"person", read},
                                                  {"jobs", {read}},
                                                  {"message", read}}));
    EXPECT_EQ(json["chips"][2 + i], (ordered_json{{"written", read},
                                                  {"treated", read},
                                                  {"kind", "job"},
                                                  {"reason", "same name, different spelling"}}));
    // A SamePerson question's text wraps both names in curly quotes.
    EXPECT_EQ(
        json["questions"][2 + i],
        (ordered_json{{"type", "same_person"},
                      {"text", "Are \u201c" + read + "\u201d and \u201cx\u201d the same person?"},
                      {"options", {"Yes", "No"}}}));
  }
  EXPECT_EQ(json["notes"].back(), (ordered_json{{"label", "Split day"},
                                                {"date", "2026-10-15"},
                                                {"person", "Al"},
                                                {"jobs", ordered_json::array()},
                                                {"message", "no jobs"}}));
}

// A long analysis goes out in pieces of about a megabyte, each ending after a
// whole finding, note, chip or question, that join to the whole text; the
// options copied from the question before survive a piece's end.
TEST(CheckOutput, LongJsonGoesOutInPiecesThatJoinToTheWholeText) {
  // Six thousand of each entry, plus a PasteAsTable at every thousandth step (six in all), make
  // the text long enough to need several pieces. Every finding's chip indices 0 and 1 point at
  // sample's two chips.
  Analysis big = sample();
  for (int i = 0; i < 6'000; ++i) {
    const std::string name = "Person " + std::to_string(i) + " \u201cnick\u201d";
    big.findings.push_back({FindingKind::DoubleBooked,
                            oct(12),
                            name,
                            "Oak",
                            name + " twice",
                            {"Elm", "Pine"},
                            {0, 1}});
    big.info.push_back({OverlapKind::SplitDay, oct(13), name, {"A", "B"}, name + " splits"});
    big.chips.push_back({name, "Person", ChipKind::Person, MatchReason::Spelling});
    big.questions.push_back(SamePerson{name, "Person"});
    // Placed among SamePerson questions, each PasteAsTable is a question whose options differ from
    // those of the question before it.
    if (i % 1'000 == 0) big.questions.push_back(PasteAsTable{});
  }
  std::vector<std::string> pieces;
  write_check_json(big, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  // More than two pieces shows that the output is split at least twice, not sent whole or only
  // once at the end.
  EXPECT_GT(pieces.size(), 2u);
  std::string joined;
  for (const std::string& piece : pieces) {
    // 2 << 20 is 2,097,152 bytes, twice the piece size, which leaves room for the whole entry that
    // closes a piece.
    EXPECT_LT(piece.size(), std::size_t{2} << 20);
    joined += piece;
  }
  EXPECT_EQ(check_json_text(big), joined);
  const ordered_json json = ordered_json::parse(joined);
  ASSERT_EQ(json["findings"].size(), big.findings.size());
  for (std::size_t i = 0; i < big.findings.size(); ++i) {
    EXPECT_EQ(json["findings"][i]["message"], big.findings[i].message);
    // Each finding names chips 0 and 1, both present, so each one carries two matches.
    EXPECT_EQ(json["findings"][i]["matches"].size(), big.findings[i].chips.size());
  }
  EXPECT_EQ(json["notes"].size(), big.info.size());
  EXPECT_EQ(json["chips"].size(), big.chips.size());
  ASSERT_EQ(json["questions"].size(), big.questions.size());
  for (std::size_t i = 0; i < big.questions.size(); ++i) {
    const std::vector<std::string> options = json["questions"][i]["options"];
    EXPECT_EQ(options, question_view(big.questions[i]).options) << i;
  }
}

// Over every fixture the text reads back with the analysis's findings,
// notes, chips and questions, laid out as a dump indented by two.
TEST(CheckOutput, JsonTextOfEveryFixtureReadsBack) {
  namespace fs = std::filesystem;
  const Settings settings = testing::every_day_settings(oct(10));
  const NoModel matcher;
  const auto strings = [](const ordered_json& list, const char* member) {
    std::vector<std::string> out;
    for (const ordered_json& item : list) out.push_back(item[member]);
    return out;
  };
  std::size_t checked = 0;
  // Every regular file under the fixtures tree is read as an opened file, named by its file name
  // alone.
  for (const auto& entry :
       fs::recursive_directory_iterator(fs::path(KESTROVA_TEST_DATA) / "fixtures")) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename());
    const auto bytes = read_input<Bytes>(entry.path().string());
    ASSERT_TRUE(bytes);
    const Analysis a = run_check(SourceFile{entry.path().filename().string(), *bytes}, settings,
                                 Answers{}, matcher);
    ++checked;
    const std::string text = check_json_text(a);
    const ordered_json json = ordered_json::parse(text);
    EXPECT_EQ(text, json.dump(2));
    EXPECT_EQ(json["error"],
              a.error ? ordered_json(read_error_name(a.error->error)) : ordered_json(nullptr));
    EXPECT_EQ(json["assignments"], entry_count(a));
    EXPECT_EQ(json["dates"].size(), a.reading.dates.size());
    std::vector<std::string> findings, notes, chips, questions;
    for (const Finding& f : a.findings) findings.push_back(f.message);
    for (const InfoNote& n : a.info) notes.push_back(n.message);
    for (const Chip& chip : a.chips) chips.push_back(chip.written);
    for (const Question& q : a.questions) questions.push_back(question_view(q).text);
    // Messages, written names and question texts are compared as ordered lists, so a dropped or
    // reordered entry fails.
    EXPECT_EQ(strings(json["findings"], "message"), findings);
    EXPECT_EQ(strings(json["notes"], "message"), notes);
    EXPECT_EQ(strings(json["chips"], "written"), chips);
    EXPECT_EQ(strings(json["questions"], "text"), questions);
  }
  // More than ten files must have been checked, so a directory that has lost its files cannot pass
  // by checking nothing.
  EXPECT_GT(checked, 10u);
}

// A check that asks more questions than it lists (thousands of names alike)
// says how many more: a member after the questions in the JSON, a last line in
// the text. One that lists them all says nothing of it.
TEST(CheckOutput, QuestionsNotListedAreCounted) {
  // The file named similar-names.csv is built in memory and must make the check leave some
  // questions unlisted.
  const auto files = testing::hostile_files(false);
  const auto similar = std::ranges::find(files, "similar-names.csv", &testing::HostileFile::name);
  ASSERT_NE(similar, files.end());
  const Analysis a = run_check(SourceFile{similar->name, similar->build()},
                               testing::every_day_settings(oct(10)), Answers{}, NoModel{});
  ASSERT_GT(a.questions_more, 0u);
  const ordered_json json = parsed(a);
  EXPECT_EQ(json["questions"].size(), a.questions.size());
  EXPECT_EQ(json["questions_more"], a.questions_more);
  // Checking the last key places questions_more after the questions and after every other member.
  EXPECT_EQ(std::prev(json.end()).key(), "questions_more");
  const std::string text = check_text(a);
  const std::string last = "\u2026 and " + std::to_string(a.questions_more) + " more questions\n";
  // In the text, the count follows the last listed question, here a SamePerson question whose
  // options read Yes, No.
  EXPECT_TRUE(text.ends_with("Yes, No\n" + last)) << text.substr(text.size() - 200);

  Analysis one = sample();
  one.questions_more = 1;
  EXPECT_EQ(parsed(one)["questions_more"], 1);
  // A count of one takes the singular. It follows sample's last question, the PasteAsTable with no
  // options, hence the empty field after the bar.
  EXPECT_TRUE(check_text(one).ends_with(" | \n\u2026 and 1 more question\n"));
  // With questions_more left at zero, the member is left out.
  EXPECT_FALSE(parsed(sample()).contains("questions_more"));
}

// A check that lists only the first days someone is not booked says how many
// more: a member after the findings in the JSON, a line after them in the
// text. One that lists them all says nothing of it.
TEST(CheckOutput, NotBookedDaysNotListedAreCounted) {
  Analysis a = sample();
  const std::size_t findings = a.findings.size();
  a.findings_more = 12;
  const ordered_json json = parsed(a);
  EXPECT_EQ(json["findings"].size(), findings);
  EXPECT_EQ(json["findings_more"], 12);
  // This member comes right after findings, not at the end as questions_more does.
  EXPECT_EQ(std::next(json.find("findings")).key(), "findings_more");
  const std::string text = check_text(a);
  // The count line sits between the last finding, which ends with its bracketed match, and the
  // first note.
  EXPECT_NE(text.find("Tue 10/13. [Oak Ridge \u2192 Oak Ridge Apts: the only name it fits]\n"
                      "\u2026 and 12 more not-booked days\nSplit day | "),
            std::string::npos)
      << text;
  // A count of one takes the singular.
  a.findings_more = 1;
  EXPECT_NE(check_text(a).find("\u2026 and 1 more not-booked day\n"), std::string::npos);
  EXPECT_FALSE(parsed(sample()).contains("findings_more"));
  EXPECT_EQ(check_text(sample()).find("more not-booked"), std::string::npos);
}

TEST(CheckOutput, Text) {
  const Analysis a = sample();
  // Each line reads label | date | person | jobs joined by commas | message, with each match
  // appended as [written → treated: reason]. An absent person leaves its field empty, giving two
  // spaces between bars. Question lines give the text, then the options joined by commas.
  EXPECT_EQ(
      check_text(a),
      "Double-booked | 2026-10-12 | Richard Keller | Oak Ridge Apts, Shop job | Richard "
      "Keller is at Oak Ridge Apts and Shop job on Mon 10/12. [Rick \u2192 Richard Keller: "
      "nickname] [Oak Ridge \u2192 Oak Ridge Apts: the only name it fits]\n"
      "Unstaffed | 2026-10-13 |  | Oak Ridge Apts | Nobody is on Oak Ridge Apts on Tue 10/13. "
      "[Oak Ridge \u2192 Oak Ridge Apts: the only name it fits]\n"
      "Split day | 2026-10-13 | Dan Lee | A, B | Dan Lee splits Tue 10/13 between A and B at "
      "different times.\n"
      "Question | " +
          question_view(a.questions[0]).text + " | Yes, No\n" + "Question | " +
          question_view(a.questions[1]).text + " | \n");  // no options

  Analysis failed;
  failed.error = ReadFailure(ReadError::EmptyFile);
  // A read error is one line: Error, then the error name, then the detail when it is set.
  EXPECT_EQ(check_text(failed), "Error | EmptyFile\n");
  failed.error->detail = "no byte but a BOM";
  EXPECT_EQ(check_text(failed), "Error | EmptyFile | no byte but a BOM\n");
}

}  // namespace
}  // namespace kestrova
