/*
 * Tests the diagnostics report that `diagnostics_text` builds from a session, an analysis and the
 * app's log lines, which replaces every name taken from the schedule with a numbered placeholder
 * ("Person 1", "Site 1", "Text 1") or with "the schedule" for the file's name. The report tests
 * check the whole text or single lines picked by prefix. The tests below them check the building
 * blocks one at a time: the placeholder tables, the filter that decides which texts are searched
 * at all, the one-pass whole-word replacement, `find_word` and `line_count`. The one-pass
 * replacement is also checked on random inputs against a slower reference that replaces one search
 * text at a time.
 */
#include "core/save/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "test_values.h"

namespace kestrova {
namespace {

using testing::work;
using testing::ymd;

// Consecutive dates used as schedule days, as today and, for kWed, as a day off for everyone.
const Date kMon = ymd(2026, 10, 12);
const Date kTue = ymd(2026, 10, 13);
const Date kWed = ymd(2026, 10, 14);

// Only the name is set; the other fields keep their defaults, which is all the report reads here.
PersonRow person_row(std::string name) {
  PersonRow row;
  row.name = std::move(name);
  return row;
}

JobRow job_row(std::string name) {
  JobRow row;
  row.name = std::move(name);
  return row;
}

// `getline` drops a final empty piece after a trailing '\n', so `back()` is the last printed line
// and not "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line that begins with prefix, or "" when there is none.
std::string line_starting(const std::string& text, std::string_view prefix) {
  // Returning "" for a missing line lets `EXPECT_EQ` report it as a plain mismatch instead of
  // crashing.
  for (const auto& line : lines_of(text)) {
    if (line.starts_with(prefix)) return line;
  }
  return "";
}

// Tests that need another source overwrite `source` after this, keeping the every-day settings.
Session paste_session(std::string text) {
  Session session;
  session.source = PasteSource{std::move(text)};
  session.settings = testing::every_day_settings(kMon);
  return session;
}

// ---------------------------------------------------------------------------
// The whole text

// A session and analysis with something for every kind of line.
TEST(DiagnosticsText, EveryKindOfLine) {
  Session session;
  // The byte count, and not the contents, is what reaches the "Source:" line as "1234 bytes".
  session.source = FileSource{"Crew Week.xlsx", Bytes(1234, 0x50)};
  session.settings.workdays = {true, true, true, true, true, false, false};
  session.settings.days_off = {kWed};
  session.settings.today = kMon;
  session.answers.items = {
      {SamePerson{"Rick K", "Richard Keller"}, AnswerYes{}},
      {PickSheet{{"Crew Week", "Old"}, "Crew Week"}, AnswerPick{"Crew Week"}},
      {SameSite{"Main St", "Main St Annex"}, AnswerNo{}},
  };

  Analysis analysis;
  Reading& reading = analysis.reading;
  reading.sheet = "Crew Week";
  // Each column is header, role and a zero-based index; the report prints the index plus one
  // ("column 1") and leaves an empty header blank before "->".
  reading.columns = {{"Worker", "Person", 0}, {"Location", "Job", 1}, {"", "Date", 3}};
  // Names are numbered in the order they are collected. Here the week's people come first (Richard
  // Keller is Person 1, Bo Diaz Person 4), then "Rick K" from a chip becomes Person 5, and "Ann
  // Leeway", held only by a question, becomes Person 6.
  reading.assignments = {work("Richard Keller", "Main St Annex", kMon),
                         work("Rick K", "Main St", kMon), work("Ann Lee", "42", kTue),
                         work("Q", "Main St", kTue)};
  reading.assignments[0].note = "bring the ladder";
  reading.dates = {kMon, kTue};
  reading.jobs = {"Main St Annex", "Main St"};
  reading.notes = {"Crew Week.xlsx: row 9 (Ann Lee) was left out.",
                   "Crew Week has a hidden sheet; Ann Leeway is not Ann Lee.",
                   "Main St. and Main St Annex share a gate.", "Q has no job on 42."};
  // Bo Diaz is on the roster but has no assignment; he shows up only through the NotBooked
  // finding.
  reading.roster = std::vector<std::string>{"Richard Keller", "Ann Lee", "Bo Diaz"};
  reading.arrangement = BlockArrangement::Single;
  reading.layout = LayoutKind::LongList;

  // A finding with no person or no site prints an empty field, which is why the Unstaffed line has
  // two spaces after its date.
  Finding double_booked{FindingKind::DoubleBooked,    kMon, "", "Richard Keller", std::nullopt,
                        {"Main St Annex", "Main St"}, {0}};
  Finding not_booked{FindingKind::NotBooked, kTue, "", "Bo Diaz", std::nullopt, {}, {}};
  Finding unstaffed{FindingKind::Unstaffed, kTue, "", std::nullopt, "42", {}, {}};
  analysis.findings = {double_booked, not_booked, unstaffed};
  analysis.info = {{OverlapKind::SplitDay, kTue, "Ann Lee", {"42", "Main St"}, ""}};
  // Chips print with their index, so the DoubleBooked finding's `chips=[0]` refers to the first of
  // these.
  analysis.chips = {{"Rick K", "Richard Keller", ChipKind::Person, MatchReason::Nickname},
                    {"Main St.", "Main St", ChipKind::Job, MatchReason::Address}};
  // Each question prints as a one-line summary; the ColumnRole with an empty header prints as
  // "column role of ?".
  analysis.questions = {
      FillDown{"Location", 2},
      PickLayout{{"one row per assignment", "people down the side, days across the top"},
                 "one row per assignment"},
      WeekdayMismatch{"Tue 10/14", kTue},
      ColumnRole{"", {"Person", "Job"}, "Person"},
      CellMeaning{"see Ann Lee"},
      PasteAsTable{},
      SamePerson{"Ann Lee", "Ann Leeway"},
  };
  // The week's rows, not the assignments, give the "4 people, 3 jobs" counts in the Read line.
  analysis.week.people = {person_row("Richard Keller"), person_row("Ann Lee"), person_row("Q"),
                          person_row("Bo Diaz")};
  analysis.week.jobs = {job_row("Main St Annex"), job_row("Main St"), job_row("42")};

  // Log lines are copied after the title, but names are searched in them too: "Rick K" in the last
  // line comes out as "Person 5".
  const std::vector<std::string> app_lines = {
      "Version 0.1.0", "Log:", "[    0.1 s] opened .xlsx (1234 bytes) in 5 ms",
      "[    2.0 s] page error: cannot draw Rick K"};

  EXPECT_EQ(diagnostics_text(session, analysis, app_lines),
            "Kestrova diagnostics\n"
            "\n"
            "Version 0.1.0\n"
            "Log:\n"
            "[    0.1 s] opened .xlsx (1234 bytes) in 5 ms\n"
            "[    2.0 s] page error: cannot draw Person 5\n"
            "\n"
            "Source: file (.xlsx, 1234 bytes)\n"
            "Working days: Mon Tue Wed Thu Fri; days off for everyone: 1\n"
            "Layout: Some(LongList) (Some(Single)); sheet Text 1\n"
            "  column 1: Text 2 -> Person\n"
            "  column 2: Text 3 -> Job\n"
            "  column 4:  -> Date\n"
            "Read 4 assignments, 4 people, 3 jobs, 2 dates (2026-10-12 to 2026-10-13)\n"
            "\n"
            "Findings: 3\n"
            "  DoubleBooked 2026-10-12 Person 1 Site 1, Site 2 chips=[0]\n"
            "  NotBooked 2026-10-13 Person 4  chips=[]\n"
            "  Unstaffed 2026-10-13  Site 3 chips=[]\n"
            "Information: 1\n"
            "  SplitDay 2026-10-13 Person 2 Site 3, Site 2\n"
            "Matches: 2\n"
            "  [0] Person 5 as Person 1 (Nickname)\n"
            "  [1] Site 4 as Site 2 (Address)\n"
            "Open questions: 7\n"
            "  fill down under Text 3?\n"
            "  which layout? one row per assignment / people down the side, days across the top\n"
            "  weekday contradicts date 2026-10-13\n"
            "  column role of ?\n"
            "  cell meaning of Text 4\n"
            "  paste a table instead\n"
            "  same person? Person 2 / Person 6\n"
            "Answers given: 3\n"
            "  same person? Person 5 / Person 1 -> yes\n"
            "  which sheet? (2 options) -> picked \"Text 1\"\n"
            "  same job? Site 2 / Site 1 -> no\n"
            "Reader notes:\n"
            // The file name goes before its stem, and the sheet's placeholder
            // was collected before the stem's.
            "  the schedule: row 9 (Person 2) was left out.\n"
            // Only names of the reading are searched: a name that only a
            // question holds stays.
            "  Text 1 has a hidden sheet; Person 6 is not Person 2.\n"
            // Chip texts are searched with Text placeholders.
            "  Text 8 and Site 1 share a gate.\n"
            // One letter and digits only are never searched.
            "  Q has no job on 42.\n");
}

// With no log lines the blank line after the title stays, so the section layout does not depend on
// the log.
TEST(DiagnosticsText, ReadErrorWithoutAppLines) {
  Session session = paste_session("a\nb\nc");
  session.settings.workdays.fill(false);
  Analysis analysis;
  // With a read error and an empty reading, the layout prints as None, the sheet and date range
  // stay empty and the sections show zero counts.
  analysis.error = ReadFailure(ReadError::NotASchedule);
  EXPECT_EQ(diagnostics_text(session, analysis, {}),
            "Kestrova diagnostics\n"
            "\n"
            "\n"
            "Source: pasted text (3 lines)\n"
            "Working days: ; days off for everyone: 0\n"
            "Read error: NotASchedule\n"
            "Layout: None (None); sheet \n"
            "Read 0 assignments, 0 people, 0 jobs, 0 dates ( to )\n"
            "\n"
            "Findings: 0\n"
            "Information: 0\n"
            "Matches: 0\n"
            "Open questions: 0\n"
            "Answers given: 0\n");
}

// The failure's reason goes with its kind, a sheet name it quotes as a
// placeholder and the file's own name as "the schedule".
TEST(DiagnosticsText, ReadErrorKeepsItsReason) {
  Session session;
  // The file's own name holds a person's name, so each case also checks that it never leaks.
  session.source = FileSource{"Ann Lee week.xlsx", Bytes(10)};
  const struct {
    ReadFailure error;
    std::string_view line;
  } cases[] = {
      {ReadFailure(ReadError::NotASchedule), "Read error: NotASchedule\n"},
      {ReadFailure(ReadError::Unreadable,
                   "sheet \u201cAnn Lee\u201d: xl/worksheets/sheet1.xml: XML TooDeep at 12"),
       "Read error: Unreadable (sheet \u201cText 1\u201d: xl/worksheets/sheet1.xml: XML TooDeep "
       "at 12)\n"},
      {ReadFailure(ReadError::Unreadable, "Index/Tables/Tile-1.iwa: CRC-32 mismatch"),
       "Read error: Unreadable (Index/Tables/Tile-1.iwa: CRC-32 mismatch)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Analysis analysis;
    analysis.error = c.error;
    const std::string text = diagnostics_text(session, analysis, {});
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    // Neither the file's stem nor the sheet name quoted in the reason may appear anywhere in the
    // report.
    EXPECT_EQ(text.find("Ann Lee"), std::string::npos) << text;
  }
}

// Only the extension's kind survives, folded to lower case. An unrecognised extension prints as
// ".?" and a missing or empty one as ".", so no part of the name is shown. Pasted text counts
// pieces between line feeds, and a table counts its rows.
TEST(DiagnosticsText, SourceDescriptions) {
  const struct {
    Source source;
    std::string_view line;
  } cases[] = {
      {FileSource{"Week 42.XLSX", Bytes(9876)}, "Source: file (.xlsx, 9876 bytes)"},
      {FileSource{"crew.tar.GZ", Bytes(3)}, "Source: file (.?, 3 bytes)"},
      {FileSource{"Crew roster for J.Okafor", Bytes(854)}, "Source: file (.?, 854 bytes)"},
      {FileSource{"week.NUMBERS", Bytes(3)}, "Source: file (.numbers, 3 bytes)"},
      {FileSource{"jobs/week.csv", Bytes(3)}, "Source: file (.csv, 3 bytes)"},
      {FileSource{"week.", Bytes(3)}, "Source: file (., 3 bytes)"},
      {FileSource{".hidden", Bytes(3)}, "Source: file (., 3 bytes)"},
      {FileSource{"Schedule", Bytes()}, "Source: file (., 0 bytes)"},
      {FileSource{"..", Bytes(1)}, "Source: file (., 1 bytes)"},
      {FileSource{"", Bytes(1)}, "Source: file (., 1 bytes)"},
      {PasteSource{"a\nb\nc"}, "Source: pasted text (3 lines)"},
      {PasteSource{"a\nb\nc\n"}, "Source: pasted text (3 lines)"},
      {PasteSource{"\n"}, "Source: pasted text (1 lines)"},
      {PasteSource{""}, "Source: pasted text (0 lines)"},
      {PasteSource{"a\n\nb"}, "Source: pasted text (3 lines)"},
      {TableSource{"Example week", "a\tb\nc\td\n"}, "Source: table in the app (2 rows)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A session from `paste_session` with its source replaced keeps the same settings in every
    // case.
    Session session = paste_session("");
    session.source = c.source;
    EXPECT_EQ(line_starting(diagnostics_text(session, Analysis{}, {}), "Source: "), c.line);
  }
}

// Both the full file name and its stem are replaced as whole words in any ASCII case. "Week 42s"
// and "Week 420" stay because the word runs on past the name.
TEST(DiagnosticsText, ScheduleNameAndStemInAnyAsciiCase) {
  Session session = paste_session("");
  session.source = FileSource{"Week 42.XLSX", Bytes(9876)};
  Analysis analysis;
  analysis.reading.notes = {"week 42.xlsx is old", "WEEK 42 has gaps", "in Week 42s and Week 420"};
  const std::string text = diagnostics_text(session, analysis, {"saved Week 42.XLSX"});
  // The log line is redacted like the rest: the file name in it becomes "the schedule".
  EXPECT_EQ(line_starting(text, "saved"), "saved the schedule");
  EXPECT_EQ(line_starting(text, "Source: "), "Source: file (.xlsx, 9876 bytes)");
  EXPECT_NE(text.find("\n  the schedule is old\n  the schedule has gaps\n"
                      "  in Week 42s and Week 420\n"),
            std::string::npos)
      << text;
}

// A column headed "Job" turns every whole word "job" into its placeholder,
// including the role labels and the summaries of job questions.
TEST(DiagnosticsText, HeaderJobRedactsTheWordJob) {
  // The answer's pick "JOB" also becomes Text 1, because search ignores case.
  Session session = paste_session("");
  session.answers.items = {{ColumnRole{"Job", {}, "Job"}, AnswerPick{"JOB"}}};
  Analysis analysis;
  analysis.reading.columns = {{"Job", "Job", 1}};
  analysis.questions = {SameSite{"A1 Yard", "B2 Yard"}};
  analysis.week.jobs = {job_row("A1 Yard"), job_row("B2 Yard")};
  const std::string text = diagnostics_text(session, analysis, {});
  // The header and the role label are the same word, so both print as Text 1; index 1 prints as
  // column 2.
  EXPECT_EQ(line_starting(text, "  column"), "  column 2: Text 1 -> Text 1");
  EXPECT_EQ(line_starting(text, "  same"), "  same Text 1? Site 1 / Site 2");
  EXPECT_EQ(line_starting(text, "  column role"), "  column role of Text 1? -> picked \"Text 1\"");
  // "jobs" stays, because it is not the whole word "job".
  EXPECT_EQ(line_starting(text, "Read "), "Read 0 assignments, 0 people, 2 jobs, 0 dates ( to )");
}

TEST(DiagnosticsText, PickedAnswersAreQuotedLiterals) {
  Session session = paste_session("");
  session.answers.items = {
      {PickSheet{{}, ""}, AnswerPick{"a\"b\\c\td\re\nf\x01g\x7f h\u00e9"}},
      {PickSheet{{}, ""}, AnswerPick{""}},
  };
  const std::string text = diagnostics_text(session, Analysis{}, {});
  EXPECT_NE(
      text.find("  which sheet? (0 options) -> picked \"a\\\"b\\\\c\\td\\re\\nf\\u{1}g\\u{7f} "
                "h\u00e9\"\n  which sheet? (0 options) -> picked \"\"\n"),
      std::string::npos)
      << text;
}

// A reader note that quotes the schedule ("Smith walkthrough - office
// closed", a calendar's line about the whole day) prints the quoted text as
// its placeholder, whether or not anything else of the reading holds it; the
// text is then searched for everywhere, the log lines included.
TEST(DiagnosticsText, TextsQuotedByReaderNotesAreKeptOut) {
  // Placeholders here follow collection order: the sheet "Crew Week" is Text 1 and the second
  // sheet name Text 2, so a newly quoted text gets Text 3. With nested curly quotes the whole span
  // inside the outer pair is replaced, and a lone opening quote is left as it is.
  const struct {
    std::string_view what;
    std::string note;
    std::string shown;
  } cases[] = {
      {"a day's line that only the note holds",
       "Thu 12/3: \u201cSmith walkthrough - office closed\u201d; read as a day off for everyone.",
       "Thu 12/3: \u201cText 3\u201d; read as a day off for everyone."},
      {"a known name inside the line goes with the line",
       "Fri 12/4: \u201cAnn Lee farewell - office closed\u201d.", "Fri 12/4: \u201cText 3\u201d."},
      {"curly quotes inside the line",
       "Mon 12/7: \u201c\u201cQuillon\u201d visit - shop closed\u201d.",
       "Mon 12/7: \u201cText 3\u201d."},
      {"one letter, which the search would skip",
       "No crew list found for \u201cQ\u201d; read it as one name.",
       "No crew list found for \u201cText 3\u201d; read it as one name."},
      {"a sheet's name keeps the sheet's placeholder",
       "Sheet \u201cSecret Client Ledger\u201d couldn't be read and was skipped.",
       "Sheet \u201cText 2\u201d couldn't be read and was skipped."},
      {"a note without quotes", "Nothing is planned on Mon 10/12.",
       "Nothing is planned on Mon 10/12."},
      {"an opening quote alone is no quotation", "Odd \u201c note.", "Odd \u201c note."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session session = paste_session("");
    Analysis analysis;
    analysis.reading.sheet = "Crew Week";
    analysis.reading.sheet_names = {"Crew Week", "Secret Client Ledger"};
    analysis.reading.assignments = {work("Ann Lee", "Oak St", kMon)};
    analysis.reading.notes = {c.note};
    const std::string text = diagnostics_text(session, analysis, {});
    EXPECT_EQ(line_starting(text, "Reader notes:"), "Reader notes:");
    // Reader notes are the last section, so the last line is the single note as printed.
    EXPECT_EQ(lines_of(text).back(), "  " + c.shown) << text;
  }

  // The two quoted texts get separate placeholders. The longer one, found in the log line, is
  // replaced there too, so "Harkavy" appears nowhere.
  Session session = paste_session("");
  Analysis analysis;
  analysis.reading.notes = {"Fri 12/25: \u201cHarkavy Gala - office closed\u201d.",
                            "Mon 12/28: \u201cHarkavy Gala\u201d."};
  const std::string text = diagnostics_text(
      session, analysis, {"[    2.0 s] page error: no Harkavy Gala - office closed"});
  EXPECT_EQ(text.find("Harkavy"), std::string::npos) << text;
  EXPECT_EQ(line_starting(text, "[    2.0 s]"), "[    2.0 s] page error: no Text 1");
  EXPECT_EQ(line_starting(text, "  Mon 12/28"), "  Mon 12/28: \u201cText 2\u201d.");
}

// ---------------------------------------------------------------------------
// Placeholders and the replacement pass

TEST(Placeholders, OneNumberPerFoldedFormAndKind) {
  // Each table numbers its texts separately and keys them by a folded form: case, accents, runs of
  // whitespace and leading spaces do not make a new entry. A blank text gets "" and is not added,
  // so the person table ends with two entries.
  Placeholders tables;
  EXPECT_EQ(placeholder_for(tables.person, "Person", "Ann  Lee"), "Person 1");
  EXPECT_EQ(placeholder_for(tables.person, "Person", "ANN LEE"), "Person 1");
  EXPECT_EQ(placeholder_for(tables.person, "Person", " \u00c1nn Lee"), "Person 1");
  EXPECT_EQ(placeholder_for(tables.person, "Person", "Bo"), "Person 2");
  EXPECT_EQ(placeholder_for(tables.person, "Person", " \t"), "");
  EXPECT_EQ(placeholder_for(tables.site, "Site", "Ann Lee"), "Site 1");
  EXPECT_EQ(tables.person.size(), 2u);
}

// A text is added only if, after trimming whitespace (the no-break space included), it has at
// least two characters and is not all ASCII digits.
TEST(Placeholders, OnlyTextsOfTwoCharactersNotAllDigitsAreSearched) {
  const struct {
    std::string_view text;
    bool added;
  } cases[] =
      {
          {" Bo ", true},         {"Q", false}, {"42", false}, {" 7 ", false},
          {"\u00e9", false},      {"4a", true}, {"", false},   {"\u00a0 ", false},
          {"\u0663\u0663", true},  // digits of another script are not ASCII digits
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Redaction> pairs;
    add_redaction(pairs, c.text, "X");
    EXPECT_EQ(pairs.size(), c.added ? 1u : 0u);
  }
  std::vector<Redaction> pairs;
  // Surrounding whitespace is trimmed from the stored search text, and equal pairs are both kept
  // rather than merged.
  add_redaction(pairs, "\u00a0Bo Diaz\n", "Person 1");
  add_redaction(pairs, "Bo Diaz", "Person 1");
  EXPECT_EQ(pairs, (std::vector<Redaction>{{"Bo Diaz", "Person 1"}, {"Bo Diaz", "Person 1"}}));
}

// `apply_redactions` matches whole words, ignoring case with full Unicode lower-casing. It tries
// longer search texts first and keeps the input order for equal lengths. A placeholder it has put
// in is not searched again, while text that was in the input is.
TEST(Redaction, WholeWordsLongestFirst) {
  const struct {
    std::string_view what;
    std::string text;
    std::vector<Redaction> pairs;
    std::string expected;
  } cases[] = {
      {"ASCII letters in any case",
       "WEEK 42.xlsx and week 42",
       {{"Week 42", "the schedule"}, {"Week 42.XLSX", "the schedule"}},
       "the schedule and the schedule"},
      {"whole words only",
       "Annex, Annexes, reAnnex, Annex2, Annex_x",
       {{"Annex", "Site 1"}},
       "Site 1, Annexes, reAnnex, Annex2, Site 1_x"},
      {"the longer name goes first",
       "Main St Annex and Main St",
       {{"Main St", "Site 2"}, {"Main St Annex", "Site 1"}},
       "Site 1 and Site 2"},
      {"equal lengths keep their order",
       "Ann Lee",
       {{"Ann Lee", "Person 1"}, {"ann lee", "Text 1"}},
       "Person 1"},
      {"occurrences do not overlap", "aa aaa aa", {{"aa", "X"}}, "X aaa X"},
      {"letters and digits of any script join a word",
       "Bo\u00e9 Bo\u0663 Bo",
       {{"Bo", "P"}},
       "Bo\u00e9 Bo\u0663 P"},
      {"placeholders are searched by later pairs",
       "same job? Site 1 / Site 2 -> Job",
       {{"Job", "Text 1"}},
       "same Text 1? Site 1 / Site 2 -> Text 1"},
      {"what a placeholder put in is not searched again",
       "Ann and Person",
       {{"Ann", "Person 1"}, {"Person", "Text 1"}},
       "Person 1 and Text 1"},
      {"overlapping names: the longer, then the one further left",
       "Ann Lee Bo and Lee Bo Ann",
       {{"Lee Bo", "P2"}, {"Ann Lee", "P1"}, {"Bo Ann", "P3"}},
       "P1 Bo and P2 Ann"},
      {"equal pairs", "Ann", {{"Ann", "P1"}, {"Ann", "P1"}}, "P1"},
      {"nothing to find", "", {{"Ann", "P1"}}, ""},
      // Full Unicode lower-casing, not only ASCII letters.
      {"accented capitals",
       "REN\u00c9E called; ren\u00e9e too",
       {{"Ren\u00e9e", "Person 1"}},
       "Person 1 called; Person 1 too"},
      {"final sigma",
       "\u039f\u0394\u03a5\u03a3\u03a3\u0388\u0391\u03a3 off",
       {{"\u039f\u03b4\u03c5\u03c3\u03c3\u03ad\u03b1\u03c2", "Person 2"}},
       "Person 2 off"},
      {"a capital that lower-cases longer",
       "\u0130LKER and Ann, \u0130lker",
       {{"\u0130lker", "Person 3"}, {"Ann", "Person 4"}},
       "Person 3 and Person 4, Person 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(apply_redactions(c.text, c.pairs), c.expected);
  }
}

// Replacing one search text at a time, longest first, each in the text as it
// stands after those before it: the plain form the one pass stands for.
std::string redact_one_by_one(std::string text, std::vector<Redaction> pairs) {
  // Stable sorting by byte length, longest first, keeps equal lengths in input order, matching the
  // one pass's tie rule.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Redaction& a, const Redaction& b) {
    return a.search.size() > b.search.size();
  });
  for (const Redaction& pair : pairs) {
    const std::string word = to_lower(pair.search);
    // The lowered text comes with a map from each lowered offset back to an original offset;
    // lower-casing can change byte lengths (İ lowers to two code points), so offsets cannot be
    // shared.
    const LoweredText lowered = to_lower_mapped(text);
    std::string out;
    std::size_t copied = 0;
    for (auto hit = find_word(lowered.text, word, 0); hit;
         hit = find_word(lowered.text, word, hit->end)) {
      const auto begin = lowered.source[hit->begin];
      const auto end = lowered.source[hit->end];
      // A hit whose start or end falls inside one original character's lowered form has no
      // original offset and is skipped; the loop still advances past it.
      if (!begin || !end) continue;
      // Copies the untouched original text between the previous hit and this one, so unmatched
      // text keeps its case.
      out.append(text, copied, *begin - copied);
      out += pair.placeholder;
      copied = *end;
    }
    out.append(text, copied);
    // Later pairs search the replaced text, placeholders included, so this matches the one pass
    // only when placeholders hold nothing to find.
    text = std::move(out);
  }
  return text;
}

// Every search text found in one pass gives what replacing them one at a time
// gives, on random texts of names that contain one another, overlap, differ
// in case and lower-case longer, with placeholders that hold no letter. (The
// one pass never searches what a placeholder put in; these placeholders give
// it nothing to find.)
TEST(Redaction, OnePassReplacesAsOneTextAtATime) {
  // The words differ only in case or in how they lower-case ("İlker" and its decomposed form), so
  // names often contain or overlap one another.
  const std::vector<std::string> words = {"ann",        "Ann",         "LEE",        "lee",
                                          "bo",         "Bo",          "ren\u00e9e", "REN\u00c9E",
                                          "\u0130lker", "i\u0307lker", "oak st"};
  const std::vector<std::string> gaps = {" ", ", ", " - ", "\n", "  ", "/", "'s "};
  // A fixed seed makes every round repeat exactly, so a failure can be reproduced.
  std::mt19937 rng(11);
  int replaced = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<Redaction> pairs;
    for (int n = 0; n < 6; ++n) {
      std::string name;
      for (std::size_t k = 0, pieces = 1 + rng() % 3; k < pieces; ++k)
        name += (k ? " " : "") + words[rng() % words.size()];
      // Placeholders like "<2>" contain no letters, so no pair can find a word in them.
      add_redaction(pairs, name, "<" + std::to_string(rng() % 4) + ">");
    }
    std::string text;
    for (int n = 0; n < 12; ++n) text += words[rng() % words.size()] + gaps[rng() % gaps.size()];
    SCOPED_TRACE(text);
    const std::string one_pass = apply_redactions(text, pairs);
    // `ASSERT_EQ` stops at the first differing round, whose text the scoped trace names.
    ASSERT_EQ(one_pass, redact_one_by_one(text, pairs));
    replaced += one_pass != text;
  }
  // Checks that most rounds changed something, so agreement is not just two unchanged texts
  // matching.
  EXPECT_GT(replaced, 1500);
}

TEST(Redaction, FindWordSkipsPastPartsOfWords) {
  // Spans are byte offsets [begin, end). Searching from 3 skips "bobby", where "bob" is followed
  // by a letter; an empty word finds nothing, and a hyphen counts as a word boundary.
  EXPECT_EQ(find_word("bob bobby bob", "bob", 0), (WordSpan{0, 3}));
  EXPECT_EQ(find_word("bob bobby bob", "bob", 3), (WordSpan{10, 13}));
  EXPECT_EQ(find_word("bobby", "bob", 0), std::nullopt);
  EXPECT_EQ(find_word("abc", "", 0), std::nullopt);
  EXPECT_EQ(find_word("x-bob", "bob", 0), (WordSpan{2, 5}));
}

// A trailing line feed ends the last line rather than starting an empty one, so "a\nb\nc\n" counts
// 3 and "\n\n" counts 2. A CR does not split a line.
TEST(LineCount, PiecesBetweenLineFeeds) {
  const struct {
    std::string_view text;
    std::size_t lines;
  } cases[] = {
      {"", 0}, {"\n", 1}, {"a", 1}, {"a\nb\nc", 3}, {"a\nb\nc\n", 3}, {"\n\n", 2}, {"a\r\nb", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(line_count(c.text), c.lines);
  }
}

}  // namespace
}  // namespace kestrova
