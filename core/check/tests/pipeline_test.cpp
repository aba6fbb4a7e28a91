#include "core/check/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/check/example.h"
#include "core/layout/layout_choice.h"
#include "core/match/groups.h"
#include "core/read/read_source.h"
#include "fixture_cases.h"
#include "hostile_files.h"
#include "spreadsheet/spreadsheet.h"
#include "test_files.h"
#include "test_values.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

using testing::every_day_settings;

// Checked with all seven days working, no days off, on Saturday 2026-10-10:
// the example week is Monday 10/12 to Friday 10/16.
Analysis check_file(const std::string& name, const Bytes& bytes) {
  return run_check(SourceFile{name, bytes}, every_day_settings(), Answers{}, NoModel{});
}

Analysis check_fixture(const std::string& name) {
  return check_file(name, testing::fixture_bytes(name));
}

Analysis check_text(const std::string& text) {
  return run_check(SourceText{text}, every_day_settings(), Answers{}, NoModel{});
}

template <typename T>
std::ptrdiff_t first_of(const std::vector<Question>& questions) {
  const auto it = std::find_if(questions.begin(), questions.end(),
                               [](const Question& q) { return std::holds_alternative<T>(q); });
  return it == questions.end() ? -1 : it - questions.begin();
}

// The findings, notes and questions of an analysis as readable lines.
std::vector<std::string> summary(const Analysis& a) {
  std::vector<std::string> out;
  for (const Finding& f : a.findings) {
    std::string chips;
    for (std::uint64_t chip : f.chips) chips += " #" + std::to_string(chip);
    out.push_back(std::string(finding_label(f.kind)) + ": " + f.message + chips);
  }
  for (const InfoNote& n : a.info)
    out.push_back(std::string(overlap_label(n.kind)) + ": " + n.message);
  for (const Question& q : a.questions) out.push_back("Question: " + subject_key(q));
  return out;
}

// What every analysis of a successful read keeps: the reading's own questions
// lead the analysis's list, and the week names every entry.
void expect_well_formed(const Analysis& a) {
  ASSERT_FALSE(a.error);
  ASSERT_GE(a.questions.size(), a.reading.questions.size());
  EXPECT_TRUE(
      std::equal(a.reading.questions.begin(), a.reading.questions.end(), a.questions.begin()));
  EXPECT_EQ(a.week.entry_names.size(), entry_count(a));
  for (const Finding& f : a.findings) {
    for (std::uint64_t chip : f.chips) EXPECT_LT(chip, a.chips.size());
  }
}

// A failed read keeps read_source's detail beside the error.
TEST(RunCheck, ReadErrorsGiveAnOtherwiseEmptyAnalysis) {
  const auto expect_only = [](const Analysis& analysis, ReadError error, std::string detail) {
    Analysis expected;
    expected.error = ReadFailure(error, std::move(detail));
    EXPECT_EQ(analysis, expected);
  };
  for (const auto& c : testing::kDamagedFixtures) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = testing::fixture_bytes(c.name);
    const ReadResult read = read_source(SourceFile{c.name, bytes});
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().detail.empty());
    expect_only(check_file(c.name, bytes), c.error, read.error().detail);
  }
  SCOPED_TRACE("blank paste");
  expect_only(check_text(" \n\t \r\n"), ReadError::EmptyFile,
              read_source(SourceText{" \n\t \r\n"}).error().detail);
}

TEST(RunCheck, FreeTextWithoutAModelAsksToPasteATable) {
  const Analysis a =
      check_text("Hey, can Rick cover the Johnson job tomorrow? Dan is out sick till Friday.\n");
  EXPECT_EQ(a.error, std::nullopt);
  EXPECT_EQ(a.questions, std::vector<Question>{PasteAsTable{}});
  EXPECT_EQ(a.reading.questions, std::vector<Question>{PasteAsTable{}});
  EXPECT_TRUE(a.reading.assignments.empty());
  EXPECT_TRUE(a.findings.empty());
  EXPECT_TRUE(a.info.empty());
}

// Every copy of the example week, whatever program wrote it, gives the same
// findings and questions as the built-in one; the self-test relies on there
// being at least one of each.
TEST(RunCheck, ExampleWeekInEveryFormat) {
  const Analysis builtin = check_session(example_session(every_day_settings()), NoModel{});
  expect_well_formed(builtin);
  ASSERT_FALSE(builtin.findings.empty());
  ASSERT_FALSE(builtin.questions.empty());

  // The week's known problems.
  const auto has = [&](FindingKind kind, const char* person, int day) {
    return std::any_of(builtin.findings.begin(), builtin.findings.end(), [&](const Finding& f) {
      return f.kind == kind && f.person == person && f.date == *Date::from_ymd(2026, 10, day);
    });
  };
  EXPECT_TRUE(has(FindingKind::DoubleBooked, "Richard Keller", 14));
  EXPECT_TRUE(has(FindingKind::AssignedWhileOff, "Mart\u00EDn Ch\u00E1vez", 15));
  EXPECT_TRUE(has(FindingKind::NotBooked, "Carlos Navarro", 15));
  EXPECT_TRUE(first_of<SamePerson>(builtin.questions) >= 0 ||
              first_of<SameSite>(builtin.questions) >= 0);
  for (const Finding& f : builtin.findings) EXPECT_NE(f.person, "Helper 1");

  for (const char* name : testing::kExampleWeekFixtures) {
    SCOPED_TRACE(name);
    const Analysis a = check_fixture(name);
    expect_well_formed(a);
    EXPECT_EQ(summary(a), summary(builtin));
  }
}

// Schedules as contractors write their dates and times: weeks from Sunday,
// work weeks under a Sunday heading, day headers without a month, week-ending
// headings, day-first dates whose numbers are all 12 or less, and parts of the
// day in a time column.
TEST(RunCheck, WrittenDateAndTimeForms) {
  struct Case {
    const char* fixture;
    const char* first;
    const char* last;
    std::size_t assignments;
    std::vector<std::string> summary;
  };
  const std::vector<std::string> pine_unstaffed = {
      "Unstaffed: Nobody is on Pine Ave on Tue 10/20.",
      "Unstaffed: Nobody is on Pine Ave on Wed 10/21.",
      "Unstaffed: Nobody is on Pine Ave on Thu 10/22.",
      "Unstaffed: Nobody is on Pine Ave on Fri 10/23."};
  for (const Case& c : std::vector<Case>{
           {"sunday-week.gnumeric.xlsx", "2026-10-18", "2026-10-24", 14, pine_unstaffed},
           {"sunday-week-list.csv",
            "2026-10-18",
            "2026-10-24",
            7,
            {"Unstaffed: Nobody is on Oak St on Tue 10/20.",
             "Unstaffed: Nobody is on Oak St on Wed 10/21."}},
           {"day-headers.csv", "2026-10-19", "2026-10-23", 10, {}},
           {"weekend-heading.csv", "2026-10-19", "2026-10-23", 10, {}},
           {"day-first-list.csv",
            "2026-10-05",
            "2026-10-09",
            5,
            {"Unstaffed: Nobody is on Calle Roble on Wed 10/7.",
             "Unstaffed: Nobody is on Calle Roble on Thu 10/8."}},
           {"half-days-list.csv",
            "2026-10-12",
            "2026-10-14",
            5,
            {"Split day: Ann Lee splits Mon 10/12 between Oak St and Elm Rd at different times.",
             "Split day: Ann Lee splits Tue 10/13 between Oak St and Elm Rd at different times.",
             "Question: cell_meaning:8:00-8:00"}},
       }) {
    SCOPED_TRACE(c.fixture);
    const Analysis a = check_fixture(c.fixture);
    expect_well_formed(a);
    ASSERT_FALSE(a.reading.dates.empty());
    EXPECT_EQ(iso(a.reading.dates.front()), c.first);
    EXPECT_EQ(iso(a.reading.dates.back()), c.last);
    EXPECT_EQ(a.reading.assignments.size(), c.assignments);
    EXPECT_EQ(summary(a), c.summary);
  }
  // The same Sunday week pasted from a spreadsheet.
  const Analysis pasted = check_text(
      "Week of 10/18\nName\tSun\tMon\tTue\tWed\tThu\tFri\tSat\n"
      "Ann Lee\tOak St\tOak St\tElm Rd\tElm Rd\tOak St\tOak St\tPine Ave\n"
      "Bo Diaz\tPine Ave\tPine Ave\tOak St\tOak St\tElm Rd\tElm Rd\tOak St\n");
  expect_well_formed(pasted);
  EXPECT_EQ(summary(pasted), pine_unstaffed);
  // A work week under a Sunday heading, days down the side, pasted: the week
  // after the heading's date.
  const Analysis down = check_text(
      "Week of Sun 10/18\nDay\tAnn Lee\tBo Diaz\nMon\tOak St\tElm Rd\nTue\tOak St\tElm Rd\n"
      "Wed\tElm Rd\tOak St\n");
  expect_well_formed(down);
  ASSERT_FALSE(down.reading.dates.empty());
  EXPECT_EQ(iso(down.reading.dates.front()), "2026-10-19");
  EXPECT_EQ(iso(down.reading.dates.back()), "2026-10-21");
  EXPECT_EQ(down.reading.assignments.size(), 6u);
}

TEST(Source, ReaderInput) {
  const auto file = source_input(FileSource{"crew.csv", {'a', ',', 'b'}});
  ASSERT_TRUE(std::holds_alternative<SourceFile>(file));
  EXPECT_EQ(std::get<SourceFile>(file).name, "crew.csv");
  EXPECT_EQ(std::get<SourceFile>(file).bytes, (Bytes{'a', ',', 'b'}));
  const auto paste = source_input(PasteSource{"a\tb"});
  ASSERT_TRUE(std::holds_alternative<SourceText>(paste));
  EXPECT_EQ(std::get<SourceText>(paste).text, "a\tb");
  // A table is read as pasted text: its name never reaches the readers.
  const auto table = source_input(TableSource{"Example week", "x\ty\n"});
  ASSERT_TRUE(std::holds_alternative<SourceText>(table));
  EXPECT_EQ(std::get<SourceText>(table).text, "x\ty\n");
  const auto book = read_source(table);
  ASSERT_TRUE(book);
  EXPECT_EQ(book->sheets.at(0).name, kPastedSheetName);
}

TEST(CheckSession, ReadsEachKindOfSource) {
  const std::string text = example_schedule_text(every_day_settings().today);
  const Analysis direct = check_text(text);
  expect_well_formed(direct);

  Session session = example_session(every_day_settings());
  session.source = PasteSource{text};
  EXPECT_EQ(check_session(session, NoModel{}), direct);
  session.source = FileSource{"week.csv", Bytes(text.begin(), text.end())};
  const Analysis file = check_session(session, NoModel{});
  EXPECT_EQ(file, check_file("week.csv", Bytes(text.begin(), text.end())));
  EXPECT_EQ(summary(file), summary(direct));
}

// Monday to Friday working; the fixtures below are dated in the autumn of 2026.
Analysis check_weekdays(const std::string& name) {
  Settings settings = every_day_settings();
  settings.workdays = {true, true, true, true, true, false, false};
  return run_check(SourceFile{name, testing::fixture_bytes(name)}, settings, Answers{}, NoModel{});
}

// Each day-off entry as "person date: kind", in reading order.
std::vector<std::string> days_off(const Reading& reading) {
  std::vector<std::string> out;
  for (const Assignment& a : reading.assignments) {
    if (a.status) {
      out.push_back(a.person.value_or("?") + " " + a.date.format("%-m/%-d") + ": " +
                    std::string(off_kind_label(*a.status)));
    }
  }
  return out;
}

// A month calendar filled in for two weeks, with day-off phrases after names,
// an advance booking and a closed office on Christmas: the days off are read
// as such, the empty weeks are one note each instead of a finding per person
// and day, and the one booked day still misses Omar.
TEST(RunCheck, MonthCalendarWithDaysOffAndEmptyWeeks) {
  const Analysis a = check_weekdays("month-calendar-days-off.csv");
  expect_well_formed(a);
  EXPECT_EQ(a.reading.layout, LayoutKind::CalendarMonth);
  EXPECT_EQ(
      days_off(a.reading),
      (std::vector<std::string>{"Omar 12/1: Sick", "Omar 12/2: Vacation", "Omar 12/3: PTO",
                                "Lena 12/7: Out", "Lena 12/25: Holiday", "Omar 12/25: Holiday"}));
  EXPECT_EQ(summary(a), std::vector<std::string>{"Not booked: Omar has nothing on Mon 12/21."});
  EXPECT_EQ(a.reading.notes,
            (std::vector<std::string>{
                "Fri 12/25: \u201cCHRISTMAS - OFFICE CLOSED\u201d; read as a day off for everyone.",
                "Nothing is planned from Mon 12/14 to Fri 12/18.",
                "Nothing is planned from Tue 12/22 to Thu 12/24."}));
}

// A people grid whose cells hold day-off phrases, a bracketed line under a job
// and a job with its time in brackets: no false jobs, no double booking.
TEST(RunCheck, GridCellsWithDayOffPhrasesAndAsides) {
  const Analysis a = check_weekdays("grid-days-off-and-asides.csv");
  expect_well_formed(a);
  EXPECT_EQ(summary(a), std::vector<std::string>{});
  EXPECT_EQ(days_off(a.reading),
            (std::vector<std::string>{"Lena Vidal 10/13: Sick", "Lena Vidal 10/14: Vacation",
                                      "Lena Vidal 10/15: PTO", "Rosa Diaz 10/15: Out"}));
  std::vector<std::string> omar;
  for (const Assignment& w : a.reading.assignments) {
    if (w.person != "Omar Quinn" || w.date.day() > 14) continue;
    std::string line = w.date.format("%-m/%-d ") + w.job.value_or("?");
    if (w.start && w.end) line += " " + testing::show_time({*w.start, *w.end});
    if (w.note) line += " [" + *w.note + "]";
    omar.push_back(line);
  }
  EXPECT_EQ(omar, (std::vector<std::string>{"10/12 Elm St [bring ladder]", "10/13 Elm St",
                                            "10/14 Oak St 07:00-11:00"}));
}

// A workbook of two sheets that both hold the example week, under names that
// say nothing, with "Rick K" misspelt as "Rich Keler": the reader asks which
// sheet, and matching whether he is Richard Keller.
TEST(RunCheck, SheetQuestionComesBeforeTheSamePersonQuestion) {
  std::string text = example_schedule_text(every_day_settings().today);
  text.replace(text.find("Rick K"), 6, "Rich Keler");
  const std::string rows = testing::text_rows_xml(testing::split_rows(text, '\t'));
  const Bytes book = testing::make_xlsx(
      {{"Sheet1", "", testing::sheet_xml(rows)}, {"Sheet2", "", testing::sheet_xml(rows)}});
  const Analysis a = check_file("two sheets.xlsx", book);
  expect_well_formed(a);
  ASSERT_FALSE(a.questions.empty());
  EXPECT_TRUE(std::holds_alternative<PickSheet>(a.questions.front()));
  EXPECT_GT(first_of<SamePerson>(a.questions), 0);
  // The reading keeps only its own questions.
  EXPECT_EQ(first_of<SamePerson>(a.reading.questions), -1);
  EXPECT_LT(a.reading.questions.size(), a.questions.size());
}

// The crafted files the read refuses (too large, or damaged): ReadSourceHostile
// asserts each refusal with its detail, so the whole check would only repeat
// the read's work.
const std::set<std::string> kRefusedAtRead = {
    "far-corners.ods",         "repeated-rows.ods",    "shared-string-sheets.xlsx",
    "white-space-sheets.xlsx", "many-attributes.xlsx", "deep-elements.xlsx",
    "shared-string.xlsb",      "shared-string.xls",    "many-sheet-records.xls",
    "wide-row.docx",           "long-line.csv",        "big-stream.numbers",
};

std::vector<testing::HostileFile> read_accepted_hostile_files() {
  std::vector<testing::HostileFile> files = testing::hostile_files(false);
  std::erase_if(files, [](const auto& f) { return kRefusedAtRead.contains(f.name); });
  return files;
}

// The crafted files the read accepts, through the whole check as kestrova-check
// runs it: each is checked, or gives no layout where it holds no schedule;
// every new one is listed here with what the check makes of it.
class RunCheckHostile : public ::testing::TestWithParam<testing::HostileFile> {};

TEST_P(RunCheckHostile, IsCheckedOrHasNoSchedule) {
  const std::string no_dates = "NotASchedule (" + std::string(kNoScheduleDates) + ")";
  const std::string no_names = "NotASchedule (" + std::string(kNoScheduleNames) + ")";
  const std::map<std::string, std::string> checked = {
      {"many-sheets.xlsx", no_dates},
      {"many-sheets.ods", no_dates},
      {"wide-row.ods", no_dates},
      {"wide-row.xlsx", no_dates},
      {"wide-row.xlsb", no_dates},
      {"wide-row.xls", no_dates},
      {"wide-rows.csv", no_dates},
      {"long-cell.csv", no_names},
      {"used-range.csv", "checked"},
      {"one-day-blank-names.ods", "checked"},
      {"one-day-blank-names.csv", "checked"},
      {"one-day-merges.docx", "checked"},
      {"one-day-list.csv", "checked"},
      {"similar-names.csv", "checked"},
      {"alike-surnames.csv", "TooLarge (person names: more pairs alike than the check compares)"},
      {"one-surname-many-words.csv",
       "TooLarge (person names: more pairs alike than the check compares)"},
      {"numbered-surnames.csv",
       "TooLarge (person names: more pairs alike than the check compares)"},
      {"alike-jobs.csv", "TooLarge (job names: more pairs alike than the check compares)"},
      {"punctuation-names.csv",
       "TooLarge (person names: more pairs alike than the check compares)"},
      {"long-sheet-names.xlsx", "checked"},
      {"long-sheet-name.ods", "checked"},
  };
  const auto& file = GetParam();
  const auto it = checked.find(file.name);
  ASSERT_NE(it, checked.end()) << file.name;
  const Analysis a = check_file(file.name, file.build());
  EXPECT_EQ(a.error ? std::string(read_error_name(a.error->error)) + " (" + a.error->detail + ")"
                    : "checked",
            it->second);
  if (!a.error) expect_well_formed(a);
}

// What the crafted files of one heavy kind give through the whole check: one
// person's thousands of entries on one day are one double booking and one
// repeat, thousands of names alike list the first questions and count the
// rest, and sheet names of many kilobytes are kept cut.
// Shapes whose entries multiply through the check: rows for everyone over a
// crew, and people each on a date of their own (a week of people by dates,
// every empty cell a day someone is not booked). Past what a check keeps they
// are refused as too large before their entries or cells take memory; below
// it they are checked, every day someone is not booked found.
TEST(RunCheck, EntriesThatMultiplyAreRefusedPastWhatACheckKeeps) {
  // "Worker aaaa Lee", "Worker baaa Lee", ...: the letters from the number.
  const auto worker = [](std::size_t n) {
    std::string letters(4, 'a');
    for (std::size_t i = 0, k = n; i < 4; ++i, k /= 26) letters[i] += k % 26;
    return "Worker " + letters + " Lee";
  };
  const auto date = [](std::size_t day) {
    return testing::ymd(2020, 1, 1).add_days(static_cast<std::int64_t>(day))->format("%-m/%-d/%Y");
  };
  const auto everyone_rows = [&](std::size_t people, std::size_t rows) {
    std::string list = "Name,Date,Job\n";
    for (std::size_t n = 0; n < people; ++n) list += worker(n) + "," + date(0) + ",Oak St\n";
    for (std::size_t n = 0; n < rows; ++n) list += "Everyone," + date(n % 5) + ",Safety meeting\n";
    return list;
  };
  const auto own_dates = [&](std::size_t people) {
    std::string list = "Name,Date,Job\n";
    for (std::size_t n = 0; n < people; ++n) list += worker(n) + "," + date(n) + ",Oak St\n";
    return list;
  };
  struct Case {
    const char* what;
    std::string list;
    std::string outcome;
    std::size_t entries = 0;  // checked: the check's entries
    std::size_t cells = 0;    // and the week's people by dates
  };
  const std::vector<Case> cases = {
      {"rows for everyone past the entries a check keeps", everyone_rows(2100, 2000),
       "TooLarge (whole-crew rows: more entries than the check keeps)"},
      {"rows for everyone within them", everyone_rows(100, 20), "checked", 100 + 20 * 100, 100 * 5},
      {"people on dates of their own past the week's cells", own_dates(2100),
       "TooLarge (week: more people and dates than the check lays out)"},
      {"people on dates of their own within them", own_dates(100), "checked", 100, 100 * 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Analysis a = check_text(c.list);
    EXPECT_EQ(a.error ? std::string(read_error_name(a.error->error)) + " (" + a.error->detail + ")"
                      : "checked",
              c.outcome);
    if (!a.error) {
      expect_well_formed(a);
      EXPECT_EQ(entry_count(a), c.entries);
      EXPECT_EQ(a.week.people.size() * a.week.dates.size(), c.cells);
    } else {
      Analysis refused;
      refused.error = a.error;
      EXPECT_EQ(a, refused);
    }
  }
}

// A crew named in job cells and a row for everyone stand for each of their
// people: the check finds what the same schedule written out a person a row
// finds, a double booking where a member is also booked elsewhere and a day
// off where one is off. Alike names read from one crew's cells are never
// asked about, however many cells name the crew; written apart, they are.
TEST(RunCheck, CrewsAndRowsForEveryoneAreCheckedAsTheirPeopleWrittenOut) {
  const std::string crew_table =
      ",,,,\nCREW MEMBERS,,,,\nCrew,Employee,Role,,\n"
      "Crew A,Ray Diaz,Laborer,,\nCrew A,Ana Ruiz,Laborer,,\nCrew A,Lee Park,Laborer,,\n"
      "Crew A,Kim Cho,Laborer,,\nCrew A,Sam Ortiz,Laborer,,\nCrew A,Eva Lind,Laborer,,\n"
      "Crew A,Max Bell,Foreman,,\nCrew A,Tom Hale,Laborer,,\n";
  const std::vector<std::string> members = {"Ray Diaz",  "Ana Ruiz", "Lee Park", "Kim Cho",
                                            "Sam Ortiz", "Eva Lind", "Max Bell", "Tom Hale"};
  // The crew's rows, then a member's own: as written, and a person a row.
  const std::string crew_rows =
      "Crew A,10/5/2026,Oak St,7:00,15:00\nCrew A,10/6/2026,Elm Rd,7:00,15:00\n"
      "Crew A,10/7/2026,Pine Ave,7:00,15:00\n";
  const std::string own_rows = "Ray Diaz,10/6/2026,Birch Ln,7:00,15:00\nAna Ruiz,10/7/2026,Off,,\n";
  std::string crew_written_out = "Name,Date,Job,Start,End\n";
  for (const auto& [date, job] :
       {std::pair{"10/5/2026", "Oak St"}, std::pair{"10/6/2026", "Elm Rd"},
        std::pair{"10/7/2026", "Pine Ave"}}) {
    for (const std::string& member : members)
      crew_written_out += member + "," + date + "," + job + ",7:00,15:00\n";
  }
  crew_written_out += own_rows;

  const std::vector<std::string> people = {"Ray Diaz", "Ana Ruiz", "Lee Park", "Kim Cho",
                                           "Sam Ortiz"};
  const std::string booked =
      "Ray Diaz,10/5/2026,Oak St,7:00,15:00\nAna Ruiz,10/5/2026,Oak St,7:00,15:00\n"
      "Lee Park,10/6/2026,Elm Rd,7:00,15:00\nKim Cho,10/6/2026,Off,,\n"
      "Sam Ortiz,10/7/2026,Pine Ave,7:00,15:00\n";
  const std::vector<std::array<std::string, 3>> everyone_rows = {
      {"10/5/2026", "Safety meeting", "7:00,8:00"},
      {"10/6/2026", "Safety meeting", "7:00,8:00"},
      {"10/7/2026", "Yard", "12:00,13:00"}};
  std::string everyone_written = "Name,Date,Job,Start,End\n" + booked;
  std::string everyone_written_out = "Name,Date,Job,Start,End\n" + booked;
  for (const auto& [date, job, hours] : everyone_rows) {
    everyone_written += "Everyone," + date + "," + job + "," + hours + "\n";
    for (const std::string& person : people)
      everyone_written_out += person + "," + date + "," + job + "," + hours + "\n";
  }

  struct Case {
    const char* what;
    std::string written;
    std::string written_out;
    std::vector<std::string> among;  // lines the summary holds
  };
  const std::vector<Case> cases = {
      {"a crew named in three job cells",
       "Crew,Date,Job,Start,End\n" + crew_rows + own_rows + crew_table,
       crew_written_out,
       {"Double-booked: Ray Diaz is at Elm Rd and Birch Ln on Tue 10/6.",
        "Assigned while off: Ana Ruiz is off on Wed 10/7 but is also on Pine Ave."}},
      {"three rows for everyone over five people",
       everyone_written,
       everyone_written_out,
       {"Double-booked: Ana Ruiz is at Oak St and Safety meeting on Mon 10/5.",
        "Double-booked: Ray Diaz is at Oak St and Safety meeting on Mon 10/5.",
        "Double-booked: Lee Park is at Elm Rd and Safety meeting on Tue 10/6.",
        "Assigned while off: Kim Cho is off on Tue 10/6 but is also on Safety meeting."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Analysis a = check_text(c.written);
    ASSERT_FALSE(a.error);
    expect_well_formed(a);
    const std::vector<std::string> lines = summary(a);
    EXPECT_EQ(lines, summary(check_text(c.written_out)));
    for (const std::string& line : c.among)
      EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
  }

  // The rows for everyone are kept once; the week names each entry they
  // stand for by its person.
  const Analysis everyone = check_text(everyone_written);
  EXPECT_EQ(everyone.reading.assignments.size(), 5u + 3u);
  EXPECT_EQ(entry_count(everyone), 5u + 3u * people.size());
  ASSERT_EQ(everyone.week.entry_names.size(), entry_count(everyone));
  std::vector<std::string> first_row;
  for (std::size_t i = 5; i < 5 + people.size(); ++i)
    first_row.push_back(everyone.week.entry_names[i].person.value_or(""));
  EXPECT_EQ(first_row, people);

  // Two alike names in the crew, named in three cells: kept apart, never asked
  // about. The guard: one of them written on a row of its own is asked about.
  const std::string alike_table = crew_table + "Crew A,Jon Smith,Laborer,,\n";
  const Analysis in_crew = check_text("Crew,Date,Job,Start,End\n" + crew_rows + alike_table +
                                      "Crew A,John Smith,Laborer,,\n");
  ASSERT_FALSE(in_crew.error);
  EXPECT_EQ(first_of<SamePerson>(in_crew.questions), -1);
  // The same with the second name only in a second crew of the first's
  // members: its cell's names are others, kept apart on their own.
  std::string crew_b = "Crew A,10/8/2026,Yard,7:00,15:00\nCrew B,10/8/2026,Oak St,7:00,15:00\n";
  std::string crew_b_table = "Crew B,John Smith,Laborer,,\n";
  for (const std::string& member : members) crew_b_table += "Crew B," + member + ",Laborer,,\n";
  crew_b_table += "Crew B,Jon Smith,Laborer,,\n";
  const Analysis in_crews =
      check_text("Crew,Date,Job,Start,End\n" + crew_rows + crew_b + alike_table + crew_b_table);
  ASSERT_FALSE(in_crews.error);
  EXPECT_EQ(first_of<SamePerson>(in_crews.questions), -1);
  const Analysis apart = check_text("Crew,Date,Job,Start,End\n" + crew_rows +
                                    "John Smith,10/8/2026,Oak St,7:00,15:00\n" + alike_table);
  ASSERT_FALSE(apart.error);
  EXPECT_NE(first_of<SamePerson>(apart.questions), -1);
}

TEST(RunCheck, CraftedFilesGiveTheirFindingsAndQuestions) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> first_lines;  // summary's first lines
    std::size_t questions = 0;
    std::uint64_t questions_more = 0;
    std::string sheet = {};  // the sheet read, when the case names it
  };
  const std::string long_name(spreadsheet::kMaxSheetNameChars, 'n');
  const std::string double_booked = "Double-booked: Ray Diaz is at Elm Rd and Oak St on Mon 10/5.";
  const std::string twice = "Listed twice: Ray Diaz is listed twice at Oak St on Mon 10/5.";
  const std::vector<Case> cases = {
      {"a list's blank names filled down", "one-day-blank-names.ods", {double_booked, twice}},
      {"a grid's blank names filled down, with the fill's question",
       "one-day-blank-names.csv",
       {double_booked},
       1},
      {"a name merged down a Word table", "one-day-merges.docx", {double_booked}},
      {"a first pass's questions listed, the rest counted",
       "similar-names.csv",
       {"Question: same_person:aaaaa moralas|aaaaa moralesa"},
       kMaxPassQuestions,
       191'136 - kMaxPassQuestions},
      {"thousands of sheets with names of 30 KB, each asked about",
       "long-sheet-names.xlsx",
       {"Question: pick_sheet"},
       1,
       0,
       "0" + long_name.substr(1)},
      {"a sheet name of 100 KB", "long-sheet-name.ods", {}, 0, 0, long_name},
  };
  const auto files = testing::hostile_files(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = std::ranges::find(files, c.file, &testing::HostileFile::name);
    ASSERT_NE(file, files.end());
    const Analysis a = check_file(file->name, file->build());
    expect_well_formed(a);
    const std::vector<std::string> lines = summary(a);
    ASSERT_GE(lines.size(), c.first_lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.first_lines.size()),
              c.first_lines);
    EXPECT_EQ(a.questions.size(), c.questions);
    EXPECT_EQ(a.questions_more, c.questions_more);
    if (!c.sheet.empty()) {
      EXPECT_EQ(a.reading.sheet, c.sheet);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Crafted, RunCheckHostile,
                         ::testing::ValuesIn(read_accepted_hostile_files()),
                         [](const auto& info) { return testing::test_name(info.param); });

}  // namespace
}  // namespace kestrova
