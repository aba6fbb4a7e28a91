/*
 * Tests how render_report turns a Session and its Analysis into a Report, and how the JSON writers
 * send that report to the page. report_text writes it whole, write_report writes it in pieces,
 * week_rows_text writes one turned page of week rows, and json_text covers a general value. Whole
 * reports are compared key by key, in order and in the compact layout. The cases cover read
 * errors, how answers collapse per subject and close open questions, caps on every list with
 * counts of what is left out, paging of people and jobs, escaping and bad-byte replacement, and
 * leaving out the week rows the page already holds. Two helpers build a pasted session with fixed
 * settings and a small analysis holding one of each part.
 */
#include "backend/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend/report_json.h"
#include "check_samples.h"
#include "core/check/example.h"
#include "core/model/reading.h"

namespace kestrova {
namespace {

using nlohmann::ordered_json;
using samples::ymd;

// The report as the page receives it, read back.
ordered_json parsed(const Report& report) {
  // Parses the exact text the page would receive, so the tests read the report back through the
  // writer.
  return ordered_json::parse(report_text(report));
}

// Five workdays, two days off given out of order (the 16th before the 13th), and today the
// Wednesday of the week that starts on Monday 2026-10-12.
Session paste_session(std::string text = "Ann\tOak") {
  Session session;
  session.source = PasteSource{std::move(text)};
  session.settings.workdays = {true, true, true, true, true, false, false};
  // The report lists the days off sorted, as the expected JSON in WholeReportAsJson shows.
  session.settings.days_off = {ymd(2026, 10, 16), ymd(2026, 10, 13)};
  session.settings.today = ymd(2026, 10, 14);
  return session;
}

// A small checked week with one of everything, to compare whole.
Analysis small_analysis() {
  // The Monday that the findings, notes and week of the small analysis all use.
  const Date mon = ymd(2026, 10, 12);
  Analysis a;
  a.reading.sheet = "Sheet1";
  // Only the "When" column is marked as a day column, which shows in the JSON as "day": true.
  a.reading.columns = {
      {"Who", "Person", 0, false}, {"Where", "Job", 1, false}, {"When", "Date", 2, true}};
  // Two blank assignments. Only their count matters here, for the editable limit tested in
  // EditableUpToTheLimit.
  a.reading.assignments.resize(2);
  a.reading.dates = {mon};
  a.reading.notes = {"A note."};
  a.reading.layout_options = {"one row per assignment"};
  // LongList is the one layout whose roles the page may edit.
  a.reading.layout = LayoutKind::LongList;
  a.findings = {{FindingKind::DoubleBooked,
                 mon,
                 "Ann is at Oak and Elm on Mon 10/12.",
                 "Ann",
                 std::nullopt,
                 {"Oak", "Elm"},
                 {0}}};
  // A DuplicateEntry note is labelled "Listed twice".
  a.info = {{OverlapKind::DuplicateEntry, mon, "Bo", {"Oak"}, "Bo is listed twice."}};
  // The chip reads "Treating Anne as Ann", and its reason Spelling reads "same name, different
  // spelling".
  a.chips = {{"Anne", "Ann", ChipKind::Person, MatchReason::Spelling}};
  a.questions = {PickSheet{{"Sheet1", "Sheet2"}, "Sheet1"}, SamePerson{"Bo", "Bob"}};
  a.week.dates = {mon};
  a.week.working = {true};
  // Ann's one cell is marked red. Acme's cell is empty and unmarked, so its JSON has no "mark"
  // key.
  a.week.people = {{"Ann", PersonKind::Employee, {{{"Oak", "Elm"}, CellMark::Red}}},
                   {"Acme", PersonKind::Subcontractor, {{{}, std::nullopt}}}};
  a.week.jobs = {{"Oak", {{{"Ann"}, false}}}};
  // entry_names is not written to the report (see AbsentValues).
  a.week.entry_names = {{"Ann", "Oak"}, {"Ann", "Elm"}};
  return a;
}

TEST(RenderReport, WholeReportAsJson) {
  Session session = paste_session();
  // A No to a job pair that no open question asks again, so the answer is listed with undid_chip
  // true.
  session.answers.items = {{SameSite{"Oak", "Oak St"}, AnswerNo{}}};
  // Generation 7, so the JSON carries that number unchanged.
  const Report report = render_report(session, small_analysis(), 7, SmartState::Off);
  ordered_json expected = ordered_json::parse(R"({
    "generation": 7,
    "smart": "off",
    "status_line": "I'll ask you about any name or site I'm unsure of",
    "name": "Pasted schedule",
    "error": null,
    "notes": ["A note."],
    "flags": [{"kind": "double_booked", "label": "Double-booked", "date": "2026-10-12",
               "message": "Ann is at Oak and Elm on Mon 10/12.", "person": "Ann", "site": null,
               "sites": ["Oak", "Elm"], "chips": [0]}],
    "flags_more": 0,
    "info": [{"label": "Listed twice", "date": "2026-10-12", "message": "Bo is listed twice."}],
    "info_more": 0,
    "chips": [{"index": 0, "kind": "person", "text": "Treating Anne as Ann",
               "reason": "same name, different spelling"}],
    "chips_more": 0,
    "questions": [
      {"subject": "pick_sheet",
       "text": "This workbook has more than one sheet that looks like a schedule. Which one should I check?",
       "options": ["Sheet1", "Sheet2"], "current": "Sheet1",
       "question": {"type": "pick_sheet", "options": ["Sheet1", "Sheet2"], "chosen": "Sheet1"}},
      {"subject": "same_person:bo|bob", "text": "Are \u201cBo\u201d and \u201cBob\u201d the same person?",
       "options": ["Yes", "No"], "question": {"type": "same_person", "a": "Bo", "b": "Bob"}}],
    "questions_more": 0,
    "answered": [{"subject": "same_site:oak|oak st", "text": "Are \u201cOak\u201d and \u201cOak St\u201d the same job?",
                  "answer": "No", "undid_chip": true, "still_asked": false}],
    "week_id": "",
    "week": {
      "dates": ["2026-10-12"],
      "working": [true],
      "people_from": 0,
      "people_total": 2,
      "people": [{"name": "Ann", "kind": "employee", "cells": [{"items": ["Oak", "Elm"], "mark": "red"}]},
                 {"name": "Acme", "kind": "subcontractor", "cells": [{"items": []}]}],
      "jobs_from": 0,
      "jobs_total": 1,
      "jobs": [{"name": "Oak", "cells": [{"people": ["Ann"], "unstaffed": false}]}]},
    "reading": {
      "sheet": "Sheet1",
      "layout": "one row per assignment",
      "layout_options": ["one row per assignment"],
      "columns": [{"header": "Who", "role": "Person", "day": false},
                  {"header": "Where", "role": "Job", "day": false},
                  {"header": "When", "role": "Date", "day": true}],
      "roles_editable": true,
      "roles": ["Person", "Job", "Date", "Day", "Time", "Start time", "End time", "Status", "Note",
                "Ignore"],
      "sheets": ["Sheet1", "Sheet2"]},
    "workdays": [true, true, true, true, true, false, false],
    "days_off": ["2026-10-13", "2026-10-16"],
    "save_name": "Schedule check - week of 2026-10-12.xlsx",
    "editable": true
  })");
  // ordered_json compares objects key by key in order, so this also holds the
  // order of every key.
  const std::string text = report_text(report);
  // The week page's id is a hash, in hex (its meaning is tested below).
  const std::string id = ordered_json::parse(text).value("week_id", "");
  // The id is lowercase hex of 1 to 16 characters. Its value depends on the week's rows, so the
  // test copies it into the expected JSON instead of fixing it.
  EXPECT_TRUE(!id.empty() && id.size() <= 16 &&
              id.find_first_not_of("0123456789abcdef") == std::string::npos)
      << id;
  // Subjects lowercase both names and put them in order, so "Bo"/"Bob" becomes
  // "same_person:bo|bob".
  expected["week_id"] = id;
  EXPECT_EQ(ordered_json::parse(text), expected) << ordered_json::parse(text).dump(2);
  // Compact: no space between members.
  EXPECT_EQ(text, expected.dump());
}

// Each read error has one fixed sentence, which the page shows in place of the report's contents.
TEST(RenderReport, ReadErrorSentences) {
  const struct {
    ReadError error;
    std::string_view sentence;
  } cases[] = {
      {ReadError::EmptyFile, "That file is empty."},
      {ReadError::NotASchedule,
       "I couldn't find a schedule in that file: no column or row of dates or weekdays next to "
       "names. If it's a picture or a PDF, copy the cells from the spreadsheet instead and paste "
       "them here."},
      {ReadError::Unreadable,
       "I can't read that file. Save it from your spreadsheet as .xlsx or .csv, or copy the cells "
       "and paste them here."},
      {ReadError::TooLarge,
       "That file is too large for me to check. Keep only the schedule in it, or copy the "
       "schedule's cells and paste them here."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(read_error_sentence(c.error), c.sentence);
  }
}

// With a read error, only what the session holds survives. That covers the name, answers,
// workdays, days off and save name. Every part from the analysis comes out empty or zero.
TEST(RenderReport, ReadErrorReportKeepsTheSessionParts) {
  Session session = paste_session();
  session.source = FileSource{"Crew.xlsx", {}};
  session.answers.items = {{SamePerson{"Bo", "Bob"}, AnswerNo{}},
                           {FillDown{"Crew", 2}, AnswerNo{}}};
  Analysis analysis;
  analysis.error = ReadFailure(ReadError::Unreadable);
  // A read failure with no detail. The report uses only its kind.
  const ordered_json json = parsed(render_report(session, analysis, 3, SmartState::Off));

  EXPECT_EQ(json["name"], "Crew.xlsx");
  EXPECT_EQ(json["error"], read_error_sentence(ReadError::Unreadable));
  for (const char* empty : {"notes", "flags", "info", "chips", "questions"}) {
    EXPECT_EQ(json[empty], ordered_json::array()) << empty;
  }
  for (const char* none : {"flags_more", "info_more", "chips_more", "questions_more"}) {
    EXPECT_EQ(json[none], 0) << none;
  }
  EXPECT_EQ(json["week"], ordered_json::parse(R"({"dates": [], "working": [], "people_from": 0,
                                    "people_total": 0, "people": [], "jobs_from": 0,
                                    "jobs_total": 0, "jobs": []})"));
  EXPECT_EQ(json["reading"]["sheet"], "");
  EXPECT_EQ(json["reading"]["layout"], nullptr);
  EXPECT_EQ(json["reading"]["layout_options"], ordered_json::array());
  EXPECT_EQ(json["reading"]["columns"], ordered_json::array());
  EXPECT_EQ(json["reading"]["roles_editable"], false);
  // The role list is fixed at ten entries, even with no columns read.
  EXPECT_EQ(json["reading"]["roles"].size(), 10u);
  EXPECT_EQ(json["reading"]["sheets"], ordered_json::array());
  // A failed reading cannot be edited.
  EXPECT_EQ(json["editable"], false);
  // No question is open, so the No to a pair undid its chip; a No to another
  // kind never does.
  EXPECT_EQ(json["answered"], ordered_json::parse(R"([
    {"subject": "same_person:bo|bob", "text": "Are \u201cBo\u201d and \u201cBob\u201d the same person?",
     "answer": "No", "undid_chip": true, "still_asked": false},
    {"subject": "fill_down:crew:2",
     "text": "Some cells under \u201cCrew\u201d are blank. Does each blank mean the same as the cell above it?",
     "answer": "No", "undid_chip": false, "still_asked": false}])"));
  EXPECT_EQ(json["workdays"], ordered_json::parse("[true,true,true,true,true,false,false]"));
  EXPECT_EQ(json["days_off"], ordered_json::parse(R"(["2026-10-13", "2026-10-16"])"));
  // With no dates read, the week of the session's today.
  EXPECT_EQ(json["save_name"], "Schedule check - week of 2026-10-12.xlsx");
}

// Answers collapse to the latest one per subject, listed where that latest answer stands. Layout
// picks made with the select leave the answered list.
TEST(RenderReport, AnsweredLatestPerSubject) {
  const Question s1 = SamePerson{"Ann", "Anne"};
  const Question s1_again = SamePerson{"anne", "ANN"};  // the same subject key
  const Question s2 = SameSite{"Oak", "Oak St"};
  // The asked form carries its options. The select forms below carry an empty option list.
  const Question layout_asked = PickLayout{{"a month calendar", "crews with a crew list"}, ""};
  const Question layout_select = PickLayout{{}, "crews with a crew list"};
  const Question role_asked = ColumnRole{"Crew", {"Person", "Job"}, "Person"};
  const Question role_select = ColumnRole{"crew", {}, "Job"};
  const Question sheet_select = PickSheet{{}, "Week 2"};
  const Answer yes = AnswerYes{}, no = AnswerNo{};
  // Wraps a chosen text as a pick answer.
  const auto pick = [](std::string text) { return Answer{AnswerPick{std::move(text)}}; };
  const struct {
    const char* what;
    std::vector<AnswerItem> items;
    std::vector<std::string> answered;  // "subject=answer"
  } cases[] = {
      {"no answers", {}, {}},
      {"yes, no, yes on one subject",
       {{s1, yes}, {s1, no}, {s1_again, yes}},
       {"same_person:ann|anne=Yes"}},
      {"A(s1), B(s2), C(s1): s1 takes C's place",
       {{s1, no}, {s2, yes}, {s1_again, yes}},
       {"same_site:oak|oak st=Yes", "same_person:ann|anne=Yes"}},
      {"a layout select's choice is left out and hides the older answer",
       {{layout_asked, pick("a month calendar")}, {s2, no}, {layout_select, pick("x")}},
       {"same_site:oak|oak st=No"}},
      {"a role select's choice is shown, so that it can be taken back",
       {{role_asked, pick("Job")}, {role_select, pick("Ignore")}},
       {"column_role:crew=Ignore"}},
      {"an answered layout question after the select shows",
       {{layout_select, pick("x")}, {layout_asked, pick("a month calendar")}},
       {"pick_layout=a month calendar"}},
      {"a sheet select's choice is shown", {{sheet_select, pick("Week 2")}}, {"pick_sheet=Week 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session = paste_session();
    session.answers.items = c.items;
    std::vector<std::string> got;
    // An empty Analysis has no open questions, so only the answers themselves decide the list.
    for (const AnsweredQuestion& a :
         render_report(session, Analysis{}, 1, SmartState::Off).answered) {
      got.push_back(a.subject + "=" + a.answer);
    }
    EXPECT_EQ(got, c.answered);
  }
}

// A question on a subject the user has answered is no longer open: the check
// may still ask it (the sheet, the date, the column its reading depends on),
// and the answer then stands in its place.
TEST(RenderReport, AnsweredSubjectsAreNotOpen) {
  // The subject is the lowercased text, "weekday_mismatch:fri 11/21". The date does not change it.
  const Question weekday = WeekdayMismatch{"Fri 11/21", ymd(2025, 11, 20)};
  const Question sheets = PickSheet{{"Week 1", "Week 2"}, "Week 2"};
  const Question pair = SamePerson{"Bo", "Bob"};
  const Question layout = PickLayout{{"a month calendar", "crews with a crew list"}, ""};
  const auto pick = [](std::string text) { return Answer{AnswerPick{std::move(text)}}; };
  const struct {
    const char* what;
    std::vector<AnswerItem> items;
    std::vector<std::string> open;      // subjects
    std::vector<std::string> answered;  // "subject=answer" with " (asked)" when still asked
  } cases[] = {
      {"no answers",
       {},
       {"weekday_mismatch:fri 11/21", "pick_sheet", "pick_layout", "same_person:bo|bob"},
       {}},
      {"a No to the weekday question",
       {{weekday, AnswerNo{}}},
       {"pick_sheet", "pick_layout", "same_person:bo|bob"},
       {"weekday_mismatch:fri 11/21=No (asked)"}},
      {"a sheet chosen with the select",
       {{PickSheet{{}, "Week 2"}, pick("Week 2")}},
       {"weekday_mismatch:fri 11/21", "pick_layout", "same_person:bo|bob"},
       {"pick_sheet=Week 2 (asked)"}},
      {"a layout chosen with the select: the select shows it, the answers do not",
       {{PickLayout{{}, "a month calendar"}, pick("a month calendar")}},
       {"weekday_mismatch:fri 11/21", "pick_sheet", "same_person:bo|bob"},
       {}},
      {"an answer to a question no longer asked",
       {{FillDown{"Crew", 2}, AnswerYes{}}},
       {"weekday_mismatch:fri 11/21", "pick_sheet", "pick_layout", "same_person:bo|bob"},
       {"fill_down:crew:2=Yes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session = paste_session();
    session.answers.items = c.items;
    Analysis analysis;
    // Four open questions in the check's order. The report keeps that order and removes any
    // subject that has been answered.
    analysis.questions = {weekday, sheets, layout, pair};
    const Report report = render_report(session, analysis, 1, SmartState::Off);
    std::vector<std::string> open, answered;
    for (const QuestionView& q : report.questions) open.push_back(q.subject);
    for (const AnsweredQuestion& a : report.answered) {
      // still_asked is true when the check is still asking the answered subject.
      answered.push_back(a.subject + "=" + a.answer + (a.still_asked ? " (asked)" : ""));
    }
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(answered, c.answered);
    // A question closed by an answer is not counted among those left out.
    EXPECT_EQ(report.questions_more, 0u);
    // The sheet select offers the sheets whether or not the question is answered.
    EXPECT_EQ(report.reading.sheets, (std::vector<std::string>{"Week 1", "Week 2"}));
  }
}

TEST(RenderReport, ARoleChoiceReadsAsTheSelectDoes) {
  Session session = paste_session();
  // The role chosen through the select, for a column named "Job".
  session.answers.items = {{ColumnRole{"Job", {}, "Ignore"}, AnswerPick{"Ignore"}}};
  Analysis analysis;
  // The pick made the reading fail, and the answer must still be listed so it can be taken back.
  analysis.error = ReadFailure(ReadError::NotASchedule);  // the choice lost the reading
  const Report report = render_report(session, analysis, 1, SmartState::Off);
  ASSERT_EQ(report.answered.size(), 1u);
  // The answered entry takes the question's text with the pick as its answer. The other fields
  // default, so undid_chip and still_asked are false.
  EXPECT_EQ(report.answered[0],
            (AnsweredQuestion{"column_role:job", "What \u201cJob\u201d holds", "Ignore"}));
}

// Thousands of near-identical names give a question per pair: the report
// carries the reading's own questions first, then the pairs whose names stand
// in a finding, then the rest, each group in the check's order, and counts
// what it leaves out.
TEST(RenderReport, QuestionsAreCappedTheMostUsefulFirst) {
  Analysis analysis;
  // More pairs than fit, plus one pair at index beyond, whose lowercased second name a finding
  // names.
  const std::size_t pairs = kReportQuestions + 50;
  const std::size_t beyond = kReportQuestions + 40;  // a pair past the cap
  for (std::size_t i = 0; i < pairs; ++i) {
    analysis.questions.push_back(
        SamePerson{"Ann Worker" + std::to_string(i), "Ann Wroker" + std::to_string(i)});
  }
  // A question about the reading itself, added after all the pairs. It is still shown first.
  analysis.questions.push_back(CellMeaning{"??"});
  analysis.findings = {
      {FindingKind::NotBooked,
       ymd(2026, 10, 12),
       "m",
       "ann wroker" + std::to_string(beyond),
       std::nullopt,
       {},
       {}},
      {FindingKind::Unstaffed, ymd(2026, 10, 12), "m", std::nullopt, "Oak", {}, {}}};
  // The unstaffed finding names Oak, so this pair also counts as useful.
  analysis.questions.push_back(SameSite{"Oak", "Oak St"});

  const Report report = render_report(paste_session(), analysis, 1, SmartState::Off);
  ASSERT_EQ(report.questions.size(), kReportQuestions);
  // The total is pairs plus the two questions that are not pairs. Everything past the cap is
  // counted as left out.
  EXPECT_EQ(report.questions_more, pairs + 2 - kReportQuestions);
  std::vector<std::string> first;
  for (std::size_t i = 0; i < 5; ++i) first.push_back(report.questions[i].subject);
  const auto pair = [](std::size_t i) {
    return "same_person:ann worker" + std::to_string(i) + "|ann wroker" + std::to_string(i);
  };
  // Reading question first, then the useful pairs in the check's order (beyond before the site
  // pair), then the plain pairs from 0.
  EXPECT_EQ(first, (std::vector<std::string>{"cell_meaning:??", pair(beyond),
                                             "same_site:oak|oak st", pair(0), pair(1)}));
  // The reading's question, the two in findings, then the first pairs.
  EXPECT_EQ(report.questions.back().subject, pair(kReportQuestions - 4));
  EXPECT_EQ(parsed(report)["questions_more"], pairs + 2 - kReportQuestions);
}

// More useful pairs than the report carries: the first of them in the
// check's order fill it after the reading's own questions, whatever comes
// later, and the pairs that only tidy names are left out.
TEST(RenderReport, MoreUsefulPairsThanTheReportCarries) {
  Analysis analysis;
  analysis.findings = {
      {FindingKind::NotBooked, ymd(2026, 10, 12), "m", "Ann", std::nullopt, {}, {}}};
  analysis.questions.push_back(SamePerson{"Bo", "Bob"});  // tidies only
  for (std::size_t i = 0; i < kReportQuestions + 5; ++i)
    analysis.questions.push_back(SamePerson{"ann", "Ann " + std::to_string(i)});
  analysis.questions.push_back(CellMeaning{"??"});
  const Report report = render_report(paste_session(), analysis, 1, SmartState::Off);
  ASSERT_EQ(report.questions.size(), kReportQuestions);
  // Seven left out: the Bo/Bob pair, which only tidies names, plus the six useful pairs from cap
  // minus 1 to cap plus 4.
  EXPECT_EQ(report.questions_more, 7u);
  EXPECT_EQ(report.questions[0].subject, "cell_meaning:??");
  // The reading question takes slot 0, so useful pairs 0 to cap minus 2 fill the rest.
  EXPECT_EQ(report.questions[1].subject, "same_person:ann|ann 0");
  EXPECT_EQ(report.questions.back().subject,
            "same_person:ann|ann " + std::to_string(kReportQuestions - 2));
}

// The questions the check counted past those it lists are counted with the
// ones the report leaves out.
TEST(RenderReport, QuestionsTheCheckOnlyCountedAreCountedToo) {
  Analysis analysis;
  for (std::size_t i = 0; i < kReportQuestions + 3; ++i)
    analysis.questions.push_back(SamePerson{"Ann", "Ann " + std::to_string(i)});
  // The check listed these pairs but only counted 5,000 more.
  analysis.questions_more = 5000;
  const Report report = render_report(paste_session(), analysis, 1, SmartState::Off);
  EXPECT_EQ(report.questions.size(), kReportQuestions);
  // The three pairs past the cap plus the check's 5,000.
  EXPECT_EQ(report.questions_more, 5003u);
}

// A long schedule's findings, notes and chips: the report carries the first
// of each and counts the rest; a finding's chips come with it, and a chip
// that only a finding left out names is left out too.
TEST(RenderReport, CarriesTheFirstFindingsNotesAndChips) {
  const Date mon = ymd(2026, 10, 12);
  Analysis analysis;
  // Three of each kind beyond the cap, so three of each are left out.
  const std::size_t extra = 3;
  for (std::size_t i = 0; i < kReportItems + extra; ++i) {
    analysis.findings.push_back(
        {FindingKind::NotBooked, mon, "m" + std::to_string(i), "Ann", std::nullopt, {}, {}});
    analysis.info.push_back({OverlapKind::DuplicateEntry, mon, "Bo", {}, "n" + std::to_string(i)});
  }
  const std::size_t last = kReportItems + extra - 1;  // a finding left out
  // Chip 0 is named by the first finding, and chip 1 only by the last finding, which is left out.
  // Chip 2 is also named by finding 5, which is shown.
  analysis.findings[0].chips = {0};
  analysis.findings[last].chips = {1, 2};
  analysis.findings[5].chips = {2};
  // Chips from index 3 on are named by no finding. There are four more of them than the cap.
  const std::size_t loose = kReportItems + 4;  // chips no finding names
  for (std::size_t i = 0; i < 3 + loose; ++i) {
    analysis.chips.push_back(
        {"W" + std::to_string(i), "T", ChipKind::Person, MatchReason::Spelling});
  }

  const Report report = render_report(paste_session(), analysis, 1, SmartState::Off);
  ASSERT_EQ(report.flags.size(), kReportItems);
  EXPECT_EQ(report.flags.back().message, "m" + std::to_string(kReportItems - 1));
  EXPECT_EQ(report.flags_more, extra);
  // The days someone is not booked that the check counts but does not list
  // are counted with the findings the report leaves out.
  Analysis more = analysis;
  more.findings_more = 2'805'400;
  // The check's own count is added to the findings left out: 3 + 2,805,400.
  EXPECT_EQ(render_report(paste_session(), more, 1, SmartState::Off).flags_more, extra + 2'805'400);
  ASSERT_EQ(report.info.size(), kReportItems);
  EXPECT_EQ(report.info.back().message, "n" + std::to_string(kReportItems - 1));
  EXPECT_EQ(report.info_more, extra);
  std::vector<std::uint64_t> indexes;
  for (const ChipView& chip : report.chips) indexes.push_back(chip.index);
  // Chips named by shown findings come first and do not use up the cap. Chip 1 is dropped with its
  // finding, and the cap of loose chips follows.
  std::vector<std::uint64_t> expected = {0, 2};
  for (std::uint64_t i = 3; i < 3 + kReportItems; ++i) expected.push_back(i);
  EXPECT_EQ(indexes, expected);
  EXPECT_EQ(report.chips[1].text, "Treating W2 as T");
  // Only the four loose chips past the cap are counted as left out. Chip 1, dropped with its
  // finding, is not among them.
  EXPECT_EQ(report.chips_more, loose - kReportItems);
  // A finding names its chips by their index.
  EXPECT_EQ(ordered_json::parse(report_text(report))["flags"][5]["chips"],
            ordered_json::parse("[2]"));
}

// People come in pages of 50 rows. A page is given as its first row and its count, and it is the
// page holding the row asked for.
TEST(WeekPage, ThePageThatHoldsTheRowAskedFor) {
  const struct {
    const char* what;
    std::uint64_t from;
    std::uint64_t total;
    RowPage page;
  } cases[] = {
      {"the first row", 0, 120, {0, 50}},
      {"inside the first page", 49, 120, {0, 50}},
      {"the first row of the second page", 50, 120, {50, 50}},
      {"inside the last page", 119, 120, {100, 20}},
      {"past the end: the last page", 5'000, 120, {100, 20}},
      {"past the end of a whole last page", 100, 100, {50, 50}},
      {"no rows", 7, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(people_page(c.from, c.total), c.page);
  }
}

// Jobs come in pages of kReportJobRows rows, or fewer when their cells list
// more than kReportJobNames names: pages of a busy crew's jobs stay small.
TEST(WeekPage, JobPagesEndAtTheirRowsOrTheirNames) {
  // Jobs listing `names` people in all, over two days.
  const auto jobs_of = [](std::initializer_list<std::size_t> names) {
    std::vector<JobRow> jobs;
    for (const std::size_t n : names) {
      JobRow& job = jobs.emplace_back();
      job.name = "J" + std::to_string(jobs.size());
      job.cells.resize(2);
      // A job's names are split between its two day cells. Only their total matters.
      for (std::size_t i = 0; i < n; ++i) job.cells[i % 2].people.push_back("P");
    }
    return jobs;
  };
  // Sixty jobs of three names each. Names never reach the limit, so pages hold the full 25 rows
  // and the last holds 10.
  const std::vector<JobRow> few(60, jobs_of({3})[0]);
  // Jobs 0 to 2 hold 400 + 400 + 200 names and fill a page. Adding job 3's one name would pass the
  // limit, so job 3 opens {3,2} with the 999-name job. The 5,000-name job stands alone, and the
  // last two share a page.
  const std::vector<JobRow> busy = jobs_of({400, 400, 200, 1, 999, 5'000, 2, 3});
  const std::vector<JobRow> none;
  const struct {
    const char* what;
    const std::vector<JobRow>& jobs;
    std::uint64_t from;
    RowPage page;
  } cases[] = {
      {"few names: pages of whole rows", few, 0, {0, 25}},
      {"few names: the second page", few, 30, {25, 25}},
      {"few names: past the end", few, 500, {50, 10}},
      {"names up to the limit share a page", busy, 2, {0, 3}},
      {"the row that passes the limit opens the next page", busy, 3, {3, 2}},
      {"a row past the limit alone", busy, 5, {5, 1}},
      {"past the end: the last page", busy, 99, {6, 2}},
      {"no jobs", none, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(jobs_page(c.jobs, c.from), c.page);
  }

  // A report and a page turned to take the same pages.
  WeekView week;
  week.dates = {ymd(2026, 10, 12), ymd(2026, 10, 13)};
  week.working = {true, true};
  week.jobs = busy;
  // week_page turns the jobs list to the page holding row 4, which runs from row 3 for two rows.
  EXPECT_EQ(week_page(week, {.jobs = 4}).jobs, std::vector(busy.begin() + 3, busy.begin() + 5));
  // A page turned alone gives the same page, with its start and the list's total.
  const ordered_json turned = ordered_json::parse(week_rows_text(week, WeekList::Jobs, 4, 1));
  EXPECT_EQ(turned["from"], 3);
  EXPECT_EQ(turned["total"], 8);
  EXPECT_EQ(turned["rows"].size(), 2u);
}

TEST(WeekPage, TheReportCarriesThePagesShown) {
  WeekView week;
  week.dates = {ymd(2026, 10, 12)};
  week.working = {false};
  for (int i = 0; i < 120; ++i) {
    week.people.push_back({"P" + std::to_string(i), PersonKind::Employee, {{{"Oak"}, {}}}});
  }
  // Each job lists one name, so the jobs are paged by rows, 25 at a time.
  for (int i = 0; i < 60; ++i) week.jobs.push_back({"J" + std::to_string(i), {{{"P0"}, false}}});
  // Rows asked for are 60 of the people and 30 of the jobs.
  const WeekPage page = week_page(week, {.people = 60, .jobs = 30});
  EXPECT_EQ(page.dates, week.dates);
  EXPECT_EQ(page.working, week.working);
  // Row 60 falls on the second page of 50.
  EXPECT_EQ(page.people_from, 50u);
  EXPECT_EQ(page.people_total, 120u);
  EXPECT_EQ(page.people, std::vector(week.people.begin() + 50, week.people.begin() + 100));
  // The jobs' pages are shorter: a job's row lists everyone on it.
  EXPECT_EQ(page.jobs_from, 25u);
  EXPECT_EQ(page.jobs_total, 60u);
  EXPECT_EQ(page.jobs, std::vector(week.jobs.begin() + 25, week.jobs.begin() + 50));

  // A page turned: the rows as the report writes them, with where they stand.
  const ordered_json people = ordered_json::parse(week_rows_text(week, WeekList::People, 119, 9));
  EXPECT_EQ(people["generation"], 9);
  EXPECT_EQ(people["list"], "people");
  EXPECT_EQ(people["from"], 100);
  EXPECT_EQ(people["total"], 120);
  ASSERT_EQ(people["rows"].size(), 20u);
  EXPECT_EQ(people["rows"][0], ordered_json::parse(
                                   R"({"name": "P100", "kind": "employee",
                                       "cells": [{"items": ["Oak"]}]})"));
  const ordered_json jobs = ordered_json::parse(week_rows_text(week, WeekList::Jobs, 0, 9));
  EXPECT_EQ(jobs["list"], "jobs");
  EXPECT_EQ(jobs["from"], 0);
  EXPECT_EQ(jobs["total"], 60);
  // Asking from row 0 gives the first full page of jobs.
  ASSERT_EQ(jobs["rows"].size(), kReportJobRows);
  Analysis analysis;
  analysis.week = week;
  const Report report = render_report(paste_session(), analysis, 9, SmartState::Off);
  // The first page turned to is byte for byte the jobs that a report carries when it shows the
  // start of the week.
  EXPECT_EQ(jobs["rows"], ordered_json::parse(report_text(report))["week"]["jobs"]);
}

// A No to a pair of names undoes its chip unless the same pair is still being asked. Yes, picks
// and other kinds never undo one.
TEST(RenderReport, UndidChip) {
  const Question person = SamePerson{"Rick K", "Richard Keller"};
  const Question job = SameSite{"Oak", "Oak St"};
  const struct {
    const char* what;
    Question question;
    Answer answer;
    std::vector<Question> open;
    bool undid;
  } cases[] = {
      {"no to a person pair nobody asks about", person, AnswerNo{}, {}, true},
      {"no to a job pair nobody asks about", job, AnswerNo{}, {SamePerson{"A", "B"}}, true},
      {"the pair is asked again",
       person,
       AnswerNo{},
       {SamePerson{"richard keller", "rick k"}},
       false},
      {"yes", person, AnswerYes{}, {}, false},
      {"no to another kind", FillDown{"Crew", 1}, AnswerNo{}, {}, false},
      {"a pick", PickSheet{{"A"}, "A"}, AnswerPick{"A"}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session = paste_session();
    session.answers.items = {{c.question, c.answer}};
    Analysis analysis;
    analysis.questions = c.open;
    const Report report = render_report(session, analysis, 1, SmartState::Off);
    ASSERT_EQ(report.answered.size(), 1u);
    EXPECT_EQ(report.answered[0].undid_chip, c.undid);
  }
}

TEST(RenderReport, EditableUpToTheLimit) {
  const struct {
    std::size_t assignments;
    bool error;
    bool editable;
  } cases[] = {{0, false, true}, {3'200, false, true}, {3'201, false, false}, {0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignments);
    Analysis analysis;
    analysis.reading.assignments.resize(c.assignments);
    if (c.error) analysis.error = ReadFailure(ReadError::EmptyFile);
    EXPECT_EQ(render_report(paste_session(), analysis, 1, SmartState::Off).editable, c.editable);
  }
}

// Each layout reads as its sentence, and a missing layout reads as null. Only LongList lets roles
// be edited.
TEST(RenderReport, LayoutSentencesAndEditableRoles) {
  const struct {
    std::optional<LayoutKind> layout;
    const char* sentence;  // nullptr for null
    bool roles_editable;
  } cases[] = {
      {std::nullopt, nullptr, false},
      {LayoutKind::LongList, "one row per assignment", true},
      {LayoutKind::PersonByDay, "people down the side, days across the top", false},
      {LayoutKind::DayByPerson, "days down the side, people across the top", false},
      {LayoutKind::JobByDay, "jobs down the side, days across the top", false},
      {LayoutKind::DayByJob, "days down the side, jobs across the top", false},
      {LayoutKind::CrewBased, "crews with a crew list", false},
      {LayoutKind::CalendarMonth, "a month calendar", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence ? c.sentence : "none");
    Analysis analysis;
    analysis.reading.layout = c.layout;
    const ordered_json reading =
        parsed(render_report(paste_session(), analysis, 1, SmartState::Off))["reading"];
    EXPECT_EQ(reading["layout"], c.sentence ? ordered_json(c.sentence) : ordered_json(nullptr));
    EXPECT_EQ(reading["roles_editable"], c.roles_editable);
  }
}

TEST(RenderReport, KindsLabelsAndReasons) {
  Analysis analysis = samples::week_analysis();
  analysis.chips.clear();
  // One chip for each reason, from the first up to Answered. Odd indexes make job chips, which the
  // JSON calls "site".
  for (std::uint8_t r = 0; r <= static_cast<std::uint8_t>(MatchReason::Answered); ++r) {
    analysis.chips.push_back({"W" + std::to_string(r), "T",
                              r % 2 ? ChipKind::Job : ChipKind::Person,
                              static_cast<MatchReason>(r)});
  }
  // Two notes added after the two in the sample, so the four labels can be checked in order.
  analysis.info.push_back({OverlapKind::DuplicateEntry, ymd(2026, 10, 12), "A", {}, "m"});
  analysis.info.push_back({OverlapKind::SubcontractorMultiSite, ymd(2026, 10, 12), "A", {}, "m"});
  const ordered_json json =
      parsed(render_report(samples::answered_session(), analysis, 1, SmartState::Off));

  std::vector<std::string> flags, infos, chips;
  for (const auto& f : json["flags"])
    flags.push_back(f["kind"].get<std::string>() + "/" + f["label"].get<std::string>());
  for (const auto& i : json["info"]) infos.push_back(i["label"]);
  for (const auto& c : json["chips"]) {
    chips.push_back(std::to_string(c["index"].get<int>()) + " " + c["kind"].get<std::string>() +
                    " " + c["text"].get<std::string>() + " / " + c["reason"].get<std::string>());
  }
  // The sample analysis has one finding of each kind, in this order.
  EXPECT_EQ(flags, (std::vector<std::string>{"double_booked/Double-booked",
                                             "assigned_while_off/Assigned while off",
                                             "not_booked/Not booked", "unstaffed/Unstaffed"}));
  EXPECT_EQ(infos, (std::vector<std::string>{"Split day", "Shop and a job", "Listed twice",
                                             "Subcontractor at two jobs"}));
  EXPECT_EQ(
      chips,
      (std::vector<std::string>{
          "0 person Treating W0 as T / same name, different spelling",
          "1 site Treating W1 as T / nickname", "2 person Treating W2 as T / the only name it fits",
          "3 site Treating W3 as T / same address, different abbreviation",
          "4 person Treating W4 as T / same job with its job number",
          "5 site Treating W5 as T / smart matching", "6 person Treating W6 as T / you said so"}));
  // A finding that no chip explains has an empty list; the unstaffed finding
  // has a site and no person.
  EXPECT_EQ(json["flags"][2]["chips"], ordered_json::array());
  // The unstaffed finding names a site but no person.
  EXPECT_EQ(json["flags"][3]["person"], nullptr);
  EXPECT_EQ(json["flags"][3]["site"], "North Lot");
  // The sample's second finding names chips 2 and 7, by their indexes in the sample's chip list.
  EXPECT_EQ(json["flags"][1]["chips"], ordered_json::parse("[2, 7]"));
}

TEST(RenderReport, AbsentValues) {
  const ordered_json json = parsed(
      render_report(samples::answered_session(), samples::week_analysis(), 1, SmartState::Off));
  // A question without a current reading has no "current"; one with has it.
  for (const auto& q : json["questions"]) {
    const std::string type = q["question"]["type"];
    // In the sample, only the pick_sheet question has a current reading, so only it writes
    // "current".
    EXPECT_EQ(q.contains("current"), type == "pick_sheet") << type;
  }
  // An unmarked person cell has no "mark"; a marked one has it.
  EXPECT_FALSE(json["week"]["people"][0]["cells"][0].contains("mark"));
  EXPECT_EQ(json["week"]["people"][0]["cells"][2]["mark"], "red");
  EXPECT_EQ(json["week"]["people"][2]["cells"][3]["mark"], "amber");
  // entry_names never goes out.
  EXPECT_FALSE(json["week"].contains("entry_names"));
  // Absent person, site, error and layout are null.
  EXPECT_EQ(json["flags"][0]["site"], nullptr);
  EXPECT_EQ(json["error"], nullptr);
  // An empty unstaffed job cell still writes both of its keys.
  EXPECT_EQ(json["week"]["jobs"][4]["cells"][4],
            ordered_json::parse(R"({"people": [], "unstaffed": true})"));
}

TEST(RenderReport, SheetsFromTheFirstOpenSheetQuestion) {
  Analysis analysis;
  // Only the first open PickSheet question gives the sheets. The one with X and Y is ignored.
  analysis.questions = {SamePerson{"A", "B"}, PickSheet{{"Week 1", "Week 2"}, "Week 1"},
                        PickSheet{{"X", "Y"}, "X"}};
  EXPECT_EQ(render_report(paste_session(), analysis, 1, SmartState::Off).reading.sheets,
            (std::vector<std::string>{"Week 1", "Week 2"}));
}

TEST(RenderReport, NamesOfSources) {
  Session file = paste_session();
  file.source = FileSource{"Crew.xlsx", {1, 2}};
  Session edited_file = file;
  // Replaces the source with edited cells. The name then ends in "(edited)", whatever the source
  // was before.
  edited_source(edited_file, {{"a"}});
  Session edited_paste = paste_session();
  edited_source(edited_paste, {{"a"}});
  const struct {
    Source source;
    std::string_view name;
  } cases[] = {
      {paste_session().source, "Pasted schedule"},
      {file.source, "Crew.xlsx"},
      {edited_file.source, "Crew.xlsx (edited)"},
      {edited_paste.source, "Pasted schedule (edited)"},
      {example_session(paste_session().settings).source, "Example week"},
  };
  // The example session is named "Example week" whatever settings it was given.
  for (const auto& c : cases) EXPECT_EQ(source_name(c.source), c.name);
}

TEST(RenderReport, GenerationAndSmartState) {
  const struct {
    SmartState smart;
    std::string_view name;
  } cases[] = {
      {SmartState::Off, "off"}, {SmartState::Pending, "pending"}, {SmartState::Done, "done"}};
  for (const auto& c : cases) {
    const ordered_json json = parsed(render_report(paste_session(), Analysis{}, 42, c.smart));
    EXPECT_EQ(json["smart"], c.name);
    EXPECT_EQ(json["generation"], 42u);
  }
  // The largest generation reads back exactly as an unsigned 64-bit number.
  EXPECT_EQ(parsed(render_report(paste_session(), Analysis{}, UINT64_MAX, SmartState::Off))
                .at("generation")
                .get<std::uint64_t>(),
            UINT64_MAX);
}

// The report's text is written directly: every text of it reads back as it
// stands, also where it needs escapes, and a text that is not UTF-8 reads
// back with its bad bytes replaced; the layout is the compact one.
TEST(ReportText, TextsReadBackFromEveryPlace) {
  const struct {
    const char* what;
    std::string text;
    std::string read;  // what the page reads
  } cases[] = {
      {"plain ASCII", "Ann", "Ann"},
      {"quote and backslash", "Ann \"Big\" O\\Neil", "Ann \"Big\" O\\Neil"},
      {"control characters", "Oak\tSt\n\x01\x1f\x7f", "Oak\tSt\n\x01\x1f\x7f"},
      {"accents and curly quotes",
       "Ren\xC3\xA9"
       "e \u201cOak\u201d",
       "Ren\xC3\xA9"
       "e \u201cOak\u201d"},
      {"bad bytes", "Oak \xFF\xC3", "Oak \uFFFD\uFFFD"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session = paste_session();
    // The same text appears in an answered pair's sentence too.
    session.answers.items = {{SameSite{c.text, "Oak St"}, AnswerNo{}}};
    Analysis analysis = small_analysis();
    analysis.reading.notes.push_back(c.text);
    analysis.findings[0].message = c.text;
    // With the person removed, the site text is the only name the flag carries.
    analysis.findings[0].person = std::nullopt;
    analysis.findings[0].site = c.text;
    analysis.info[0].message = c.text;
    analysis.chips[0].written = c.text;
    analysis.questions.push_back(SamePerson{c.text, "Bo"});
    analysis.week.people[0].name = c.text;
    analysis.week.people[0].cells[0].items.push_back(c.text);
    analysis.week.jobs[0].cells[0].people.push_back(c.text);
    // A second job row, with one unstaffed cell and one staffed cell, named by the text.
    analysis.week.jobs.push_back({c.text, {{{}, true}, {{}, false}}});
    analysis.reading.columns[0].header = c.text;
    analysis.reading.layout = std::nullopt;
    const std::string text = report_text(render_report(session, analysis, 3, SmartState::Pending));
    const ordered_json json = ordered_json::parse(text);
    // Matching the parser's own compact dump shows that the writer's escapes and layout are the
    // standard ones.
    EXPECT_EQ(text, json.dump());

    EXPECT_EQ(json["notes"].back(), c.read);
    EXPECT_EQ(json["flags"][0]["message"], c.read);
    EXPECT_EQ(json["flags"][0]["person"], nullptr);
    EXPECT_EQ(json["flags"][0]["site"], c.read);
    EXPECT_EQ(json["info"][0]["message"], c.read);
    EXPECT_EQ(json["chips"][0]["text"], "Treating " + c.read + " as Ann");
    // Finds the added person pair by its second name, since the first name is the text under test.
    const auto asked = std::ranges::find_if(json["questions"], [](const ordered_json& q) {
      return q["question"].value("b", "") == "Bo";
    });
    ASSERT_NE(asked, json["questions"].end());
    EXPECT_EQ((*asked)["question"]["a"], c.read);
    EXPECT_EQ((*asked)["text"],
              "Are \u201c" + c.read + "\u201d and \u201cBo\u201d the same person?");
    EXPECT_EQ(json["answered"][0]["text"],
              "Are \u201c" + c.read + "\u201d and \u201cOak St\u201d the same job?");
    const ordered_json& week = json["week"];
    EXPECT_EQ(week["people"][0]["name"], c.read);
    EXPECT_EQ(week["people"][0]["cells"][0]["items"], ordered_json({"Oak", "Elm", c.read}));
    EXPECT_EQ(week["jobs"][0]["cells"][0]["people"], ordered_json({"Ann", c.read}));
    EXPECT_EQ(week["jobs"][1]["name"], c.read);
    EXPECT_EQ(json["reading"]["columns"][0]["header"], c.read);
    EXPECT_EQ(json["reading"]["layout"], nullptr);
  }
  // The largest generation, and a report with nothing in it.
  const std::string text =
      report_text(render_report(paste_session(), Analysis{}, UINT64_MAX, SmartState::Done));
  // An empty report at the largest generation is also written in the compact form.
  EXPECT_EQ(text, ordered_json::parse(text).dump());
}

// A question goes out as the page shows it, with its session form: texts
// as they are, and "current" only where the question has a current reading.
TEST(ReportText, QuestionsAsThePageShowsThem) {
  Analysis analysis;
  // A sheet question with nothing chosen still writes "current" as an empty string. A job pair
  // writes no "current" at all.
  analysis.questions = {PickSheet{{"S"}, ""}, SameSite{"A", "B"}};
  EXPECT_NE(
      report_text(render_report(paste_session(), analysis, 1, SmartState::Off))
          .find("\"questions\":["
                "{\"subject\":\"pick_sheet\",\"text\":\"This workbook has more than one "
                "sheet that looks like a schedule. Which one should I check?\","
                "\"options\":[\"S\"],\"current\":\"\",\"question\":{\"type\":\"pick_sheet\","
                "\"options\":[\"S\"],\"chosen\":\"\"}},"
                "{\"subject\":\"same_site:a|b\",\"text\":\"Are \u201CA\u201D and \u201CB\u201D "
                "the same job?\",\"options\":[\"Yes\",\"No\"],"
                "\"question\":{\"type\":\"same_site\",\"a\":\"A\",\"b\":\"B\"}}],"),
      std::string::npos);
}

// Flags repeat a few kinds and dates, whose members are written once each
// and copied: each flag reads back with its own.
TEST(ReportText, FlagsOfEveryKindOnRepeatedDates) {
  Analysis analysis = small_analysis();
  const Date mon = ymd(2026, 10, 12);
  analysis.findings.clear();
  for (const FindingKind kind : {FindingKind::DoubleBooked, FindingKind::AssignedWhileOff,
                                 FindingKind::NotBooked, FindingKind::Unstaffed}) {
    // Two flags on the Monday and one on Thursday the 15th, for each kind.
    for (const int day : {0, 0, 3}) {
      analysis.findings.push_back({kind, *mon.add_days(day), "m", "Ann", std::nullopt, {}, {}});
    }
  }
  const ordered_json json = parsed(render_report(paste_session(), analysis, 1, SmartState::Off));
  std::vector<std::string> flags;
  for (const auto& f : json["flags"]) {
    flags.push_back(f["kind"].get<std::string>() + " " + f["label"].get<std::string>() + " " +
                    f["date"].get<std::string>());
    // Sites and chips stay empty for every copy, so no flag picks up another flag's members.
    EXPECT_EQ(f["sites"], ordered_json::array());
    EXPECT_EQ(f["chips"], ordered_json::array());
  }
  EXPECT_EQ(flags, (std::vector<std::string>{
                       "double_booked Double-booked 2026-10-12",
                       "double_booked Double-booked 2026-10-12",
                       "double_booked Double-booked 2026-10-15",
                       "assigned_while_off Assigned while off 2026-10-12",
                       "assigned_while_off Assigned while off 2026-10-12",
                       "assigned_while_off Assigned while off 2026-10-15",
                       "not_booked Not booked 2026-10-12",
                       "not_booked Not booked 2026-10-12",
                       "not_booked Not booked 2026-10-15",
                       "unstaffed Unstaffed 2026-10-12",
                       "unstaffed Unstaffed 2026-10-12",
                       "unstaffed Unstaffed 2026-10-15",
                   }));
}

// A long week is mostly runs of cells without items, which are written a run
// at a time: runs of each length and mark, at the start, middle and end of a
// row, between cells with items, and job cells empty and unstaffed or not,
// each read back as the cell it stands for.
TEST(ReportText, WeekRowsWithRunsOfEmptyCells) {
  Analysis analysis = small_analysis();
  const Date mon = ymd(2026, 10, 12);
  // Nine days, so runs of one, two and three days each repeat within a row.
  const std::size_t width = 9;
  analysis.week.dates.clear();
  for (std::size_t d = 0; d < width; ++d)
    analysis.week.dates.push_back(*mon.add_days(static_cast<std::int64_t>(d)));
  analysis.week.working.assign(width, true);
  analysis.week.people.clear();
  analysis.week.jobs.clear();
  // The expected JSON is built cell by cell next to the week itself.
  ordered_json people = ordered_json::array(), jobs = ordered_json::array();
  // Each row's cells from its number and the day: items, a mark, or both.
  for (std::uint32_t row = 0; row < kReportJobRows; ++row) {
    // kReportJobRows rows, with few names each, so the whole of both lists fits on the first page.
    PersonRow& person = analysis.week.people.emplace_back();
    person.name = "P" + std::to_string(row);
    person.cells.resize(width);
    JobRow& job = analysis.week.jobs.emplace_back();
    job.name = "J" + std::to_string(row);
    job.cells.resize(width);
    ordered_json person_cells = ordered_json::array(), job_cells = ordered_json::array();
    for (std::size_t d = 0; d < width; ++d) {
      // The same for runs of one, two or three days.
      const auto kind = static_cast<std::uint32_t>((row + d / (1 + row % 3)) % 6);
      ordered_json person_cell = {{"items", ordered_json::array()}};
      // Kinds 1 and 5 have an item. Kind 2 is amber, and kinds 4 and 5 are red. Kinds 0 and 3 are
      // empty and unmarked.
      if (kind == 1 || kind == 5) {
        person.cells[d].items.push_back("Oak");
        person_cell["items"] = {"Oak"};
      }
      if (kind == 2) {
        person.cells[d].mark = CellMark::Amber;
        person_cell["mark"] = "amber";
      }
      if (kind == 4 || kind == 5) {
        person.cells[d].mark = CellMark::Red;
        person_cell["mark"] = "red";
      }
      // A job cell is unstaffed for kinds 3 to 5 and lists Ann only for kind 1.
      ordered_json job_cell = {{"people", ordered_json::array()}, {"unstaffed", kind >= 3}};
      if (kind == 1) {
        job.cells[d].people.push_back("Ann");
        job_cell["people"] = {"Ann"};
      }
      job.cells[d].unstaffed = kind >= 3;
      person_cells.push_back(std::move(person_cell));
      job_cells.push_back(std::move(job_cell));
    }
    people.push_back({{"name", person.name}, {"kind", "employee"}, {"cells", person_cells}});
    jobs.push_back({{"name", job.name}, {"cells", job_cells}});
  }
  const ordered_json week =
      parsed(render_report(paste_session(), analysis, 1, SmartState::Off))["week"];
  EXPECT_EQ(week["people"], people);
  EXPECT_EQ(week["jobs"], jobs);
}

// A long report goes out in pieces of about kReportPiece bytes, each ending
// after a whole row, never inside a character; a short one as one piece.
TEST(ReportText, LongReportGoesOutInPieces) {
  Analysis analysis = small_analysis();
  const Date mon = ymd(2026, 10, 12);
  const Finding first = analysis.findings[0];
  analysis.findings.clear();
  // As many findings, notes and rows as a report carries, each long (but
  // shorter than the slack a piece has past its size).
  std::string sentence;
  while (sentence.size() < 800) sentence += "Zoë Ångström is on two jobs. ";
  // The sentence is at least 800 bytes and has multibyte letters, so a piece cut inside a
  // character would break them.
  const InfoNote note = analysis.info[0];
  const PersonRow person = analysis.week.people[0];
  const JobRow job = analysis.week.jobs[0];
  analysis.info.clear();
  analysis.week.people.clear();
  analysis.week.jobs.clear();
  // A full report's worth of findings and notes. The findings are spread over five dates.
  for (std::size_t i = 0; i < kReportItems; ++i) {
    Finding f = first;
    f.message = sentence + std::to_string(i);
    f.date = *mon.add_days(static_cast<std::int64_t>(i % 5));
    analysis.findings.push_back(std::move(f));
    analysis.info.push_back(note);
    analysis.info.back().message = sentence;
  }
  // kReportRows people and jobs, each named with the long sentence.
  for (std::size_t i = 0; i < kReportRows; ++i) {
    analysis.week.people.push_back(person);
    analysis.week.people.back().name = sentence + std::to_string(i);
    analysis.week.jobs.push_back(job);
    analysis.week.jobs.back().name = sentence + std::to_string(i);
  }
  for (const bool is_long : {true, false}) {
    SCOPED_TRACE(is_long ? "long" : "short");
    const Report report =
        render_report(paste_session(), is_long ? analysis : small_analysis(), 1, SmartState::Off);
    std::vector<std::string> pieces;
    write_report(report, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
    std::string joined;
    // Joined together, the pieces must be exactly the whole text.
    for (const std::string& piece : pieces) joined += piece;
    EXPECT_EQ(joined, report_text(report));
    if (is_long) {
      EXPECT_GT(pieces.size(), 1u);
    } else {
      EXPECT_EQ(pieces.size(), 1u);
    }
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      // Every piece but the last is at least kReportPiece bytes, less than 1,000 past it, and ends
      // on a closing brace.
      EXPECT_GE(pieces[i].size(), kReportPiece);
      EXPECT_LT(pieces[i].size(), kReportPiece + 1'000);
      EXPECT_EQ(pieces[i].back(), '}');
    }
  }
}

// A report names its week page by "week_id" and leaves the page's rows out
// when the page says it holds that one, carrying the week's dates and working
// days alone; the rest of the report stays as it was. The same rows in a later
// report keep their id, whichever dates are working days; rows that changed,
// or an id that is not the page's, get the whole week.
TEST(ReportText, LeavesOutTheWeekRowsThePageHolds) {
  const Session session = paste_session();
  const Analysis analysis = small_analysis();
  const Report report = render_report(session, analysis, 1, SmartState::Off);
  const ordered_json first = parsed(report);
  ASSERT_TRUE(first["week_id"].is_string());
  // The id the page would hold after receiving the first report.
  const std::string id = first["week_id"];

  Analysis other_findings = analysis;
  other_findings.findings.clear();
  Analysis other_cell = analysis;
  other_cell.week.people[1].cells[0].mark = CellMark::Amber;
  Analysis not_working = analysis;
  // Only the working days change, and they are not part of the id.
  not_working.week.working = {false};
  const struct {
    const char* what;
    Report report;
    std::string held;
    bool sent;
  } cases[] = {
      {"the page held", report, id, false},
      {"the same page in a later report with other findings",
       render_report(session, other_findings, 2, SmartState::Off), id, false},
      {"no page held", report, "", true},
      {"an id of no page", report, "0", true},
      {"a cell changed", render_report(session, other_cell, 2, SmartState::Off), id, true},
      {"a day no longer working", render_report(session, not_working, 2, SmartState::Off), id,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = report_text(c.report, c.held);
    ordered_json expected = parsed(c.report);
    // The report's id matches the first one unless a cell changed. The held id only decides
    // whether rows are sent.
    EXPECT_EQ(expected["week_id"] == id, !c.sent || c.held != id);
    if (!c.sent) {
      const ordered_json week = expected["week"];
      // When the page holds the rows, the week carries only its dates and working days.
      expected["week"] = {{"dates", week["dates"]}, {"working", week["working"]}};
    }
    EXPECT_EQ(ordered_json::parse(text), expected);
    std::string joined;
    write_report(
        c.report, [&joined](std::string_view piece) { joined += piece; }, c.held);
    EXPECT_EQ(joined, text);
  }
}

TEST(JsonText, BadBytesAreReplaced) {
  // json_text writes the replacement as the three UTF-8 bytes of U+FFFD.
  EXPECT_EQ(json_text(ordered_json{{"name", "Oak \xFF"}}), "{\"name\":\"Oak \xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace kestrova
