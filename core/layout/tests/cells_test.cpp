#include "core/layout/cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/text/classify.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"
#include "random_texts.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using testing::hhmm;
using testing::part_name;
using testing::show_time;

std::string status_part_name(std::optional<PartOfDay> part) {
  return part ? part_name(*part) : "whole";
}

// A compact, complete picture of a parse: every entry as {text|note=|time=|part=},
// then the cell-wide fields that are set.
std::string describe(const CellParse& c) {
  std::string out;
  for (const auto& e : c.entries) {
    out += "{" + e.text;
    if (e.note) out += "|note=" + *e.note;
    if (e.time) out += "|time=" + show_time(*e.time);
    if (e.part_of_day) out += std::string("|part=") + part_name(*e.part_of_day);
    if (e.status) {
      out += std::string("|off=") + std::string(off_kind_label(e.status->kind)) + "/" +
             status_part_name(e.status->part);
    }
    out += "}";
  }
  auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  if (c.note) add("note=" + *c.note);
  if (c.time) add("time=" + show_time(*c.time));
  if (c.status) {
    add(std::string("status=") + std::string(off_kind_label(c.status->kind)) + "/" +
        status_part_name(c.status->part));
  }
  if (c.unassigned) add("open");
  if (c.job_status) add("job");
  if (c.part_of_day) add(std::string("part=") + part_name(*c.part_of_day));
  return out;
}

// A cell's parse read against a schedule of other cells and the cell itself.
std::string described_against(const std::vector<std::string>& schedule, const char* text,
                              bool jobs) {
  std::vector<std::string> texts = schedule;
  texts.emplace_back(text);
  CellParses parses;
  parses.set_schedule([&](const std::function<void(std::string_view)>& take) {
    for (const std::string& t : texts) take(t);
  });
  return describe(parses.get(text, jobs));
}

struct ParseCase {
  const char* text;
  bool jobs;
  const char* expected;
};

void check_parses(const std::vector<ParseCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(describe(parse_cell(c.text, c.jobs)), c.expected)
        << (c.jobs ? "jobs: " : "people: ") << c.text;
  }
}

constexpr bool kPeople = false;
constexpr bool kJobs = true;

TEST(ParseCell, BlankCellGivesTheEmptyParse) {
  for (const char* text : {"", " ", " \n\t \r\n", "\u00a0\u2003"}) {
    EXPECT_EQ(parse_cell(text, kPeople), CellParse{}) << text;
    EXPECT_EQ(parse_cell(text, kJobs), CellParse{}) << text;
  }
}

TEST(ParseCell, DayOffStatus) {
  check_parses({
      {"Off", kPeople, "status=Off/whole"},
      {"x", kPeople, "status=Off/whole job"},
      {"PTO AM", kPeople, "status=PTO/Morning"},
      {"Sick - PM", kPeople, "status=Sick/Afternoon"},
      {"am sick", kPeople, "status=Sick/Morning"},
      // A later day-off line wins; a name's own day off is its own.
      {"Off\nSick", kPeople, "status=Sick/whole"},
      {"Off\nRay - sick", kPeople, "{Ray|off=Sick/whole} status=Off/whole"},
      {"Ray - sick\nOff", kPeople, "{Ray|off=Sick/whole} status=Off/whole"},
      // After a dash or in brackets it is the name's day off; other words are a note.
      {"Ray - sick", kPeople, "{Ray|off=Sick/whole}"},
      {"Ray (sick)", kPeople, "{Ray|off=Sick/whole}"},
      {"Ray - late start", kPeople, "{Ray|note=late start}"},
      // A day-off name among others.
      {"Ray, off", kPeople, "{Ray|off=Off/whole}"},
      {"Main St & off", kJobs, "{Main St} status=Off/whole"},
      // In jobs mode a dash day off stays the cell's: the row's person is off.
      {"Oak St - sick", kJobs, "{Oak St} status=Sick/whole"},
  });
}

// A day-off phrase written after a name, with or without brackets or a dash,
// is that person's day off; the cell's other lines keep their people at work.
TEST(ParseCell, DayOffPhraseAfterAName) {
  check_parses({
      {"Lena Ortiz out sick", kPeople, "{Lena Ortiz|off=Sick/whole}"},
      {"Tom Reyes on vacation", kPeople, "{Tom Reyes|off=Vacation/whole}"},
      {"Ray Diaz (PTO)", kPeople, "{Ray Diaz|off=PTO/whole}"},
      {"Ray Diaz [PTO]", kPeople, "{Ray Diaz|off=PTO/whole}"},
      {"Lena Ortiz - out sick", kPeople, "{Lena Ortiz|off=Sick/whole}"},
      {"Lena out", kPeople, "{Lena|off=Out/whole}"},
      {"Lena Ortiz OFF", kPeople, "{Lena Ortiz|off=Off/whole}"},
      {"Lena Ortiz day off", kPeople, "{Lena Ortiz|off=Off/whole}"},
      {"Lena sick", kPeople, "{Lena|off=Sick/whole}"},
      {"Lena vacation", kPeople, "{Lena|off=Vacation/whole}"},
      {"Lena on holiday", kPeople, "{Lena|off=Holiday/whole}"},
      {"Lena off PM", kPeople, "{Lena|part=Afternoon|off=Off/Afternoon}"},
      // The phrase after the line's names is theirs, as after a dash.
      {"Lena & Omar out sick", kPeople, "{Lena|off=Sick/whole}{Omar|off=Sick/whole}"},
      {"Lena, Omar (PTO)", kPeople, "{Lena|off=PTO/whole}{Omar|off=PTO/whole}"},
      {"Lena out sick, Omar", kPeople, "{Lena|off=Sick/whole}{Omar}"},
      {"Omar Quinn\nLena Ortiz out sick", kPeople, "{Omar Quinn}{Lena Ortiz|off=Sick/whole}"},
      {"Omar Quinn\nLena Ortiz - sick", kPeople, "{Omar Quinn}{Lena Ortiz|off=Sick/whole}"},
      // Guards: a mark that also gives a job's status, a named holiday that is
      // a surname, another note, and jobs mode keep their reading.
      {"Malcolm X", kPeople, "{Malcolm X}"},
      {"Ray -", kPeople, "{Ray -}"},
      {"Jose Navidad", kPeople, "{Jose Navidad}"},
      {"Mark Easter", kPeople, "{Mark Easter}"},
      {"Ray Diaz (shop)", kPeople, "{Ray Diaz|note=shop}"},
      {"Lena Ortiz (call first)", kPeople, "{Lena Ortiz|note=call first}"},
      {"Oak St (PTO)", kJobs, "{Oak St|note=PTO}"},
      {"Pine Rd out", kJobs, "{Pine Rd out}"},
  });
}

TEST(ParseCell, PartOfDay) {
  check_parses({
      {"Ray 1/2 day", kPeople, "{Ray|part=HalfDay}"},
      {"Ray 1/2 Day", kPeople, "{Ray|part=HalfDay}"},
      {"\u00bd", kPeople, "part=HalfDay"},
      {"Ray \u00bd, Tom 1/2 day", kPeople, "{Ray|part=HalfDay}{Tom|part=HalfDay}"},
      // Only the listed forms are rewritten as a unit.
      {"Ray \u00bd Day", kPeople, "{Ray half day Day}"},
      {"Ray AM", kPeople, "{Ray|part=Morning}"},
      {"Ray (AM)", kPeople, "{Ray} part=Morning"},
      {"Ray (pm), Tom", kPeople, "{Ray|part=Afternoon}{Tom}"},
      {"Ray - PM", kPeople, "{Ray} part=Afternoon"},
      {"Ray, AM", kPeople, "{Ray} part=Morning"},
      {"Juan ma\u00f1ana", kPeople, "{Juan|part=Morning}"},
      {"Ma\u00f1ana Juan", kPeople, "{Juan|part=Morning}"},
      // The cell keeps the first part of day it meets.
      {"Ray (AM)\nTom (PM)", kPeople, "{Ray}{Tom} part=Morning"},
  });
}

TEST(ParseCell, TimeRanges) {
  check_parses({
      {"Ray, Tom 7am-3pm", kPeople, "{Ray|time=07:00-15:00}{Tom|time=07:00-15:00}"},
      {"Ray 7am-3pm, Tom 8am-4pm", kPeople, "{Ray|time=07:00-15:00}{Tom|time=08:00-16:00}"},
      // With two ranges on the line a name without its own range gets none.
      {"Ray 7-3, Tom, Ken 8-4", kPeople, "{Ray|time=07:00-15:00}{Tom}{Ken|time=08:00-16:00}"},
      {"7am-3pm", kPeople, "time=07:00-15:00"},
      {"Ray @ 7-3", kPeople, "{Ray|time=07:00-15:00}"},
      {"7-3 - Ray", kPeople, "{Ray|time=07:00-15:00}"},
      {"Main St 0700-1530", kJobs, "{Main St|time=07:00-15:30}"},
      // A job's number before a house number is no time range, however its
      // dash is written; the same digits as a time before ten, or alone, or
      // after a name, are one.
      {"2034 - 1912 Cedar Ct", kJobs, "{2034 - 1912 Cedar Ct}"},
      {"2034-1912 Cedar Ct", kJobs, "{2034-1912 Cedar Ct}"},
      {"2034 \u2013 1912 Cedar Court", kJobs, "{2034 \u2013 1912 Cedar Court}"},
      {"Job 2034 - 1912 Cedar Ct", kJobs, "{Job 2034 - 1912 Cedar Ct}"},
      {"#2034 - 1912 Cedar Ct", kJobs, "{#2034 - 1912 Cedar Ct}"},
      {"2034 - 1912 Cedar Ct 7a-3:30p", kJobs, "{2034 - 1912 Cedar Ct|time=07:00-15:30}"},
      {"2034 - 1912 Cedar Ct 0700-1530", kJobs, "{2034 - 1912 Cedar Ct|time=07:00-15:30}"},
      {"Shop 7a-8a / 2034 - 1912 Cedar Ct", kJobs, "{Shop|time=07:00-08:00}{2034 - 1912 Cedar Ct}"},
      {"5237 - 8600 Willow St", kJobs, "{5237 - 8600 Willow St}"},
      {"0700-1530", kJobs, "time=07:00-15:30"},
      {"0700-1530 Oak St", kJobs, "{Oak St|time=07:00-15:30}"},
      {"2034-1912", kJobs, "time=20:34-19:12"},
      {"2034 - 1912 Westgate Clinic", kJobs, "{Westgate Clinic|time=20:34-19:12}"},
      {"7-3:30 1912 Cedar Ct", kJobs, "{1912 Cedar Ct|time=07:00-15:30}"},
      // The cell keeps the first line time of a line that named nobody.
      {"7-3\n9-5", kPeople, "time=07:00-15:00"},
      {"7-3\nRay 9-5", kPeople, "{Ray|time=09:00-17:00} time=07:00-15:00"},
  });
}

TEST(ParseCell, Notes) {
  check_parses({
      {"Ray, Tom (shop)", kPeople, "{Ray|note=shop}{Tom|note=shop}"},
      // The last parenthesis of the line belongs to the whole line.
      {"Ray (lead), Tom (shop)", kPeople, "{Ray|note=lead; shop}{Tom|note=shop}"},
      {"Ray (lead), Tom - late", kPeople, "{Ray|note=lead; late}{Tom|note=late}"},
      {"Main St (roof)", kJobs, "{Main St|note=roof}"},
      {"Main St / Oak Ave (roof)", kJobs, "{Main St|note=roof}{Oak Ave|note=roof}"},
      // A line that is one bracketed aside names nobody: it is the cell's note.
      {"Ray\n(shop)", kPeople, "{Ray} note=shop"},
      // A line note that names nobody is the cell's; the last one wins.
      {"TBD - bring ladder", kPeople, "note=bring ladder open"},
      {"TBD - bring ladder\nTBD - call first", kPeople, "note=call first open"},
      // A job's dash part that names a part of the site is the job's name;
      // one that reaches across a "/" is read by each job on its own.
      {"Riverside Hospital - East Wing", kJobs, "{Riverside Hospital - East Wing}"},
      {"Hospital \u2013 East Wing / Oak St", kJobs, "{Hospital \u2013 East Wing}{Oak St}"},
      {"Oak St - bring ladder / Elm St", kJobs, "{Oak St|note=bring ladder}{Elm St}"},
      {"Oak St / Elm St - bring ladder", kJobs,
       "{Oak St|note=bring ladder}{Elm St|note=bring ladder}"},
      {"Tom - East Wing", kPeople, "{Tom|note=East Wing}"},
      // A job's number before a dash or in brackets is part of its name; a
      // house number, a bracketed note and a person's bracket are not.
      {"3105 - Westgate Clinic", kJobs, "{3105 - Westgate Clinic}"},
      {"Job #3105 - Westgate Clinic / Oak St", kJobs, "{Job #3105 - Westgate Clinic}{Oak St}"},
      // The contractor's own places joined by a slash are one place.
      {"Shop / Yard", kJobs, "{Shop / Yard}"},
      {"Shop/Yard / Oak St", kJobs, "{Shop/Yard}{Oak St}"},
      {"Shop / Oak St", kJobs, "{Shop}{Oak St}"},
      {"Shop 7a-8a / 3889 - 9404 Elm Ct 8a-3:30p", kJobs,
       "{Shop|time=07:00-08:00}{3889 - 9404 Elm Ct|time=08:00-15:30}"},
      {"Oak St / 3105 - Westgate Clinic", kJobs, "{Oak St}{3105 - Westgate Clinic}"},
      {"Oak St / 12 - bring ladder", kJobs, "{Oak St|note=bring ladder}{12|note=bring ladder}"},
      {"Westgate Clinic (3105)", kJobs, "{Westgate Clinic (3105)}"},
      {"Westgate Clinic (#3105) / Oak St (roof)", kJobs,
       "{Westgate Clinic (#3105)|note=roof}{Oak St|note=roof}"},
      {"12 - bring ladder", kJobs, "{12|note=bring ladder}"},
      {"Westgate Clinic (12)", kJobs, "{Westgate Clinic|note=12}"},
      {"Tom (3105)", kPeople, "{Tom|note=3105}"},
  });
}

TEST(ParseCell, DayOffPhrasesAndBracketedLines) {
  check_parses({
      // Day-off phrases as a foreman writes them in a day cell.
      {"out sick", kJobs, "status=Sick/whole"},
      {"On Vacation", kJobs, "status=Vacation/whole"},
      {"(PTO)", kJobs, "status=PTO/whole"},
      {"Dr appt", kJobs, "status=Out/whole"},
      {"Oak St - out sick", kJobs, "{Oak St} status=Sick/whole"},
      // A bracketed line under a job is its note, time or part of day, never a
      // second job.
      {"Oak St\n(bring ladder)", kJobs, "{Oak St} note=bring ladder"},
      {"Oak St\n[gate code 4411]", kJobs, "{Oak St} note=gate code 4411"},
      {"Oak St\n(7-11)", kJobs, "{Oak St} time=07:00-11:00"},
      {"Oak St\n(AM)", kJobs, "{Oak St} part=Morning"},
      // A cell that is nothing but one bracketed text names the day's job or
      // person: reading it as a note would leave the person unbooked.
      {"(Shop)", kJobs, "{Shop}"},
      {"[Oak St]", kJobs, "{Oak St}"},
      {"  (Lena)  ", kPeople, "{Lena}"},
      {"(Shop - bring ladder)", kJobs, "{Shop|note=bring ladder}"},
      {"(7-11)", kJobs, "time=07:00-11:00"},
      {"(AM)", kJobs, "part=Morning"},
      {"(off)", kJobs, "status=Off/whole"},
      {"(Lena)\n(Omar)", kPeople, "note=Omar"},
      // A time in brackets after the job is the job's time; the brackets go with it.
      {"Oak St (7-11)", kJobs, "{Oak St|time=07:00-11:00}"},
      {"Oak St [7am-3pm]", kJobs, "{Oak St|time=07:00-15:00}"},
      {"Ray (7-11), Tom (11-3)", kPeople, "{Ray|time=07:00-11:00}{Tom|time=11:00-15:00}"},
      // Brackets that hold more than the time keep the rest as the note.
      {"Oak St (7-11 roof)", kJobs, "{Oak St|note=roof|time=07:00-11:00}"},
      {"(Oak St) (7-11)", kJobs, "{(Oak St)|time=07:00-11:00}"},
  });
}

TEST(ParseCell, TimeLinesUnderTheirJobsAndAllDay) {
  check_parses({
      // A day split between jobs, each with its time on the line under it.
      {"Oak St\n(7-11)\nElm St\n(11:30-3:30)", kJobs,
       "{Oak St|time=07:00-11:00}{Elm St|time=11:30-15:30}"},
      {"Oak St\n7-11\nElm St\n11:30-3:30", kJobs,
       "{Oak St|time=07:00-11:00}{Elm St|time=11:30-15:30}"},
      {"Ray\n(7-11)\nTom\n(12-4)", kPeople, "{Ray|time=07:00-11:00}{Tom|time=12:00-16:00}"},
      // Overlapping times stay as written: the check finds the clash.
      {"Oak St\n(7-11)\nElm St\n(9-1)", kJobs,
       "{Oak St|time=07:00-11:00}{Elm St|time=09:00-13:00}"},
      {"Oak St 7-11\nElm St 9-1", kJobs, "{Oak St|time=07:00-11:00}{Elm St|time=09:00-13:00}"},
      // A time line with no second pair is the cell's, for every entry above it.
      {"Ray\nTom\n7-3", kPeople, "{Ray}{Tom} time=07:00-15:00"},
      {"Oak St\nElm St\n(7-11)", kJobs, "{Oak St}{Elm St} time=07:00-11:00"},
      {"Oak St\n(7-11)\nElm St", kJobs, "{Oak St}{Elm St} time=07:00-11:00"},
      // The whole day is no job, person or note.
      {"Elm St\nAll Day", kJobs, "{Elm St}"},
      {"all day", kJobs, ""},
      {"(All Day)", kJobs, ""},
      {"Oak St all day", kJobs, "{Oak St}"},
      {"Oak St - all day", kJobs, "{Oak St}"},
      {"Oak St (all day)", kJobs, "{Oak St}"},
      {"All day Oak St", kJobs, "{Oak St}"},
      {"Oak St / Elm St (full day)", kJobs, "{Oak St}{Elm St}"},
      {"Ray all day", kPeople, "{Ray}"},
      {"Off all day", kJobs, "status=Off/whole"},
      {"PTO - all day", kJobs, "status=PTO/whole"},
      // A job whose name only starts like it stays whole.
      {"All Saints Church", kJobs, "{All Saints Church}"},
      {"All Saints Church\nall day", kJobs, "{All Saints Church}"},
      {"Dayton Rd", kJobs, "{Dayton Rd}"},
  });
}

// A bracketed line under a name is the cell's note, and remembered as such;
// where the schedule books the person it names elsewhere, it is that person.
TEST(ParseCell, BracketedLineThatNamesABookedPerson) {
  const BookedName booked = [](std::string_view folded) {
    return folded == "lena" || folded == "lena ortiz";
  };
  struct Case {
    const char* what;
    const char* text;
    const char* read;
    std::vector<std::string> asides;
    const char* named;
  };
  for (const Case& c : std::vector<Case>{
           {"a booked name", "Omar\n(Lena)", "{Omar} note=Lena", {"Lena"}, "{Omar}{Lena}"},
           {"a booked name in square brackets",
            "Omar Quinn\n[Lena Ortiz]",
            "{Omar Quinn} note=Lena Ortiz",
            {"Lena Ortiz"},
            "{Omar Quinn}{Lena Ortiz}"},
           {"a note stays a note",
            "Omar\n(call first)",
            "{Omar} note=call first",
            {"call first"},
            "{Omar} note=call first"},
           {"only the booked one of two",
            "Omar\n(Lena)\n(gate code 1234)",
            "{Omar} note=gate code 1234",
            {"Lena", "gate code 1234"},
            "{Omar}{Lena} note=gate code 1234"},
           {"a name nobody books stays a note",
            "Omar\n(Ray)",
            "{Omar} note=Ray",
            {"Ray"},
            "{Omar} note=Ray"},
           {"a bracketed time is no aside",
            "Omar\n(7-11)",
            "{Omar} time=07:00-11:00",
            {},
            "{Omar} time=07:00-11:00"},
       }) {
    const CellParse read = parse_cell(c.text, kPeople);
    EXPECT_EQ(describe(read), c.read) << c.what;
    EXPECT_EQ(read.asides, c.asides) << c.what;
    EXPECT_EQ(describe(parse_cell_naming(c.text, booked)), c.named) << c.what;
  }
  // Jobs mode keeps no asides: a job's bracketed line is its note.
  EXPECT_TRUE(parse_cell("Oak St\n(Lena)", kJobs).asides.empty());
}

TEST(ParseCell, SurnameFirstKeepsOnePersonWithOrWithoutANote) {
  ASSERT_TRUE(is_surname("smith") && !is_first_name("smith") && is_first_name("john"));
  ASSERT_TRUE(is_first_name("taylor"));
  check_parses({
      {"Smith, John", kPeople, "{Smith, John}"},
      // A trailing note does not turn the one person into two.
      {"Smith, John (shop)", kPeople, "{Smith, John|note=shop}"},
      {"Smith, John (shop/yard)", kPeople, "{Smith, John|note=shop/yard}"},
      {"Smith, John (AM)", kPeople, "{Smith, John} part=Morning"},
      {"Taylor, John (shop)", kPeople, "{Taylor|note=shop}{John|note=shop}"},
  });
}

TEST(ParseCell, LinesFlagsAndModes) {
  check_parses({
      {"Ray\nTom", kPeople, "{Ray}{Tom}"},
      {"Ray\r\nTom\r\n", kPeople, "{Ray}{Tom}"},
      {"  Ray   &  Tom ", kPeople, "{Ray}{Tom}"},
      {"Done", kPeople, "job"},
      {"Rain day", kJobs, "job"},
      {"TBD", kPeople, "open"},
      {"need 2 guys", kJobs, "open"},
      {"Ray, TBD", kPeople, "{Ray} open"},
      {"Ray and Tom", kPeople, "{Ray}{Tom}"},
      {"Ray and Tom", kJobs, "{Ray and Tom}"},
  });
}

TEST(ParseCell, HostileTextNeverFails) {
  // Long and odd texts give some parse without crashing or hanging.
  std::string ranges;
  for (int i = 0; i < 400; ++i) ranges += "0700-1530 ";
  std::string parens(5000, '(');
  parens += "Ray)";
  std::string commas(20000, ',');
  const std::string invalid = "Ray \xff\xfe (sick) 7-3";
  for (const std::string& text : {ranges, parens, commas, invalid}) {
    (void)parse_cell(text, kPeople);
    (void)parse_cell(text, kJobs);
  }
  EXPECT_EQ(describe(parse_cell(commas, kPeople)), "");
}

// The example week as a spreadsheet program exported it: people down the side,
// jobs in the body.
TEST(ParseCell, ExampleWeekExport) {
  std::ifstream in(testing::fixture_path("example-week.utf8.csv"), std::ios::binary);
  ASSERT_TRUE(in);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> row;
    std::size_t begin = 0;
    for (std::size_t at; (at = line.find(',', begin)) != std::string::npos; begin = at + 1) {
      row.push_back(line.substr(begin, at - begin));
    }
    row.push_back(line.substr(begin));
    rows.push_back(std::move(row));
  }
  ASSERT_EQ(rows.size(), 9u);

  // Every name down the side is one person, as written.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(describe(parse_cell(rows[r][0], kPeople)), "{" + rows[r][0] + "}");
  }
  const std::vector<std::string> martin = {"{Oak Ridge Apts}", "{Oak Ridge Apts}",
                                           "status=PTO/whole", "{Oak Ridge Apts} status=PTO/whole",
                                           "{Oak Ridge Apts}"};
  const std::vector<std::string> richard = {"{1420 Johnson St}", "{1420 Johnson St}",
                                            "{1420 Johnson St}{Smith remodel}", "{Smith remodel}",
                                            "{1420 Johnson Street}"};
  const std::vector<std::string> rick = {"", "", "", "{Parker kitchen}", ""};
  for (std::size_t c = 0; c < 5; ++c) {
    EXPECT_EQ(describe(parse_cell(rows[3][c + 1], kJobs)), martin[c]) << rows[3][c + 1];
    EXPECT_EQ(describe(parse_cell(rows[1][c + 1], kJobs)), richard[c]) << rows[1][c + 1];
    EXPECT_EQ(describe(parse_cell(rows[2][c + 1], kJobs)), rick[c]) << rows[2][c + 1];
  }
  EXPECT_EQ(describe(parse_cell(rows[6][3], kJobs)), "{Shop}");
  EXPECT_EQ(describe(parse_cell(rows[7][2], kJobs)), "{Johnson job}");
}

TEST(CellStatus, WholeTextIsADayOff) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Off", "Off/whole"},
      {"  PTO  ", "PTO/whole"},
      {"PTO AM", "PTO/Morning"},
      {"Sick - PM", "Sick/Afternoon"},
      {"am sick", "Sick/Morning"},
      {"(sick) pm", "Sick/Afternoon"},
      {"vacation half day", "Vacation/HalfDay"},
      {"Medio d\u00eda libre", "Off/HalfDay"},
      {"AM", "none"},
      {"Ray", "none"},
      {"Ray AM", "none"},
      {"", "none"},
  };
  for (const auto& c : cases) {
    const auto s = cell_status(c.text);
    const std::string got =
        s ? std::string(off_kind_label(s->kind)) + "/" + status_part_name(s->part) : "none";
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

// cell_status skips the part-of-day split when the folded text has no
// part-of-day form at an end; random texts of day-off words, part-of-day
// forms, names, spaces, dashes and brackets get the answer the full steps
// give.
TEST(CellStatus, ShortcutAgreesWithTheFullStepsOnRandomTexts) {
  const auto full_steps = [](std::string_view text) -> std::optional<DayOffStatus> {
    if (const auto kind = off_kind(fold_text(text))) return DayOffStatus{*kind, std::nullopt};
    const auto [rest, part] = split_part_of_day(text);
    if (!part) return std::nullopt;
    if (const auto kind = off_kind(trim_chars(fold_text(rest), "()-"))) {
      return DayOffStatus{*kind, *part};
    }
    return std::nullopt;
  };
  static constexpr std::array<std::string_view, 24> pieces = {
      "Off",      "PTO",  "sick",    "AM",    "pm",    "a.m.",     "P.M.",     "half day",
      "Half-Day", "only", "morning", "Tarde", "Medio", "d\u00eda", "vacation", "Ray",
      "Oak St",   " ",    " ",       "  ",    "-",     "(",        ")",        "\u00a0"};
  testing::RandomTexts texts(pieces, 5);
  int statuses = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::string text = texts.next();
    const auto expected = full_steps(text);
    ASSERT_EQ(cell_status(text), expected) << text;
    if (expected && expected->part) ++statuses;
  }
  // The texts exercise statuses with a part of day.
  EXPECT_GT(statuses, 100);
}

// A cell's names skip the part-of-day split when their folded text has no
// part-of-day form at an end: for random texts of forms, names, spaces of
// every kind, dashes and colons the split then finds no part and gives the
// text collapsed; and it finds parts often enough for the texts to matter.
TEST(SplitPartOfDay, ShortcutAgreesWithTheSplitOnRandomTexts) {
  static constexpr std::array<std::string_view, 22> pieces = {
      "AM",    "pm",    "a.m.",     "P.M.",   "half day",    "Half-Day", "only", "morning",
      "Tarde", "Medio", "d\u00eda", "Ray",    "Oak St",      " ",        "  ",   "\t",
      "-",     ":",     ",",        "\u00a0", "Ma\u00f1ana", "x"};
  testing::RandomTexts texts(pieces, 5);
  int parts = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::string text = texts.next();
    const auto split = split_part_of_day(text);
    if (split.second) ++parts;
    if (may_split_part_of_day(fold_text(text))) continue;
    ASSERT_EQ(split.second, std::nullopt) << text;
    ASSERT_EQ(split.first, collapse_spaces(text)) << text;
  }
  EXPECT_GT(parts, 1000);
}

// A people-mode cell that is one plain name is read without the full steps:
// random texts of names, joining words in every case, day-off, open-slot,
// job-status and part-of-day words, spaces of several kinds, marks, digits and
// line breaks get the parse the full reading gives, in both modes; and many of
// them are plain names.
TEST(ParseCell, PlainNameShortcutAgreesWithTheFullReadingOnRandomTexts) {
  static constexpr std::array<std::string_view, 48> pieces = {
      "Ann",     "Lee",  "Ray",  "Vidal", "Smith", "maria",  "Ng",   "and",  "And",  "AND",
      "y",       "Y",    "with", "W",     "Off",   "sick",   "out",  "PTO",  "am",   "PM",
      "morning", "only", "half", "day",   "TBD",   "need",   "help", "done", "rain", "x",
      "no",      "na",   "Crew", " ",     " ",     " ",      "  ",   ",",    "&",    "/",
      "-",       "(",    ")",    "7-3",   "\t",    "\u00e9", "\r",   "\n"};
  testing::RandomTexts texts(pieces, 5);
  int plain = 0;
  for (int i = 0; i < 60000; ++i) {
    const std::string text = texts.next();
    const CellParse expected = detail::parse_cell_in_full(text, false);
    ASSERT_EQ(parse_cell(text, false), expected) << '"' << text << '"';
    ASSERT_EQ(parse_cell(text, true), detail::parse_cell_in_full(text, true)) << '"' << text << '"';
    if (expected.entries.size() == 1 && expected.entries[0].text == text) ++plain;
  }
  EXPECT_GT(plain, 5000);
}

// Cells that are plain jobs or names with digits, or a few joined by "/",
// perhaps with a time range as the last word, are read without the full steps
// too: random texts of street numbers, street words, slashes with and without
// spaces, time ranges and their parts, half days, joining words (the "w" of
// " w/ " among them), day-off, open-slot, job-status and part-of-day words,
// marks and line breaks get the parse the full reading gives, in both modes;
// many are one plain job, many are several and many carry a range.
TEST(ParseCell, PlainJobShortcutAgreesWithTheFullReadingOnRandomTexts) {
  static constexpr std::array<std::string_view, 50> pieces = {
      "1543", "Park", "Ave",  "Oak",    "St",  "Ln",  "1",    "2",   "7",    "12",
      " w/ ", "1/2",  "Day",  "6-2:30", "/",   " / ", " / ",  " ",   " ",    " ",
      "  ",   "-",    "1-5",  "7-3",    ":30", "to",  "am",   "PM",  "and",  "And",
      "y",    "w",    "W",    "with",   "Off", "PTO", "Shop", "TBD", "half", "day",
      "Done", "x",    "Unit", "#",      ",",   "&",   "(",    ")",   "\n",   "\u00bd"};
  testing::RandomTexts texts(pieces, 5);
  int one = 0;
  int several = 0;
  int ranged = 0;
  for (int i = 0; i < 60000; ++i) {
    const std::string text = texts.next();
    const CellParse expected = detail::parse_cell_in_full(text, true);
    ASSERT_EQ(parse_cell(text, true), expected) << '"' << text << '"';
    ASSERT_EQ(parse_cell(text, false), detail::parse_cell_in_full(text, false))
        << '"' << text << '"';
    const bool plain = std::all_of(expected.entries.begin(), expected.entries.end(),
                                   [](const CellEntry& e) { return !e.time && !e.note; });
    if (plain && expected.entries.size() == 1 && expected.entries[0].text == text) ++one;
    if (plain && expected.entries.size() >= 2 && text.find('/') != std::string::npos) ++several;
    const bool with_range =
        !expected.entries.empty() &&
        std::all_of(expected.entries.begin(), expected.entries.end(),
                    [](const CellEntry& e) { return e.time && !e.note && !e.part_of_day; });
    if (with_range && text.find('-') != std::string::npos) ++ranged;
  }
  EXPECT_GT(one, 10000);
  EXPECT_GT(several, 3000);
  EXPECT_GT(ranged, 500);
}

// The shared memo gives parse_cell of the text in the mode asked, for plain
// texts (one parse serves both modes) and texts the modes read apart, asked in
// either mode first, within its limit of texts and past it, where a parse is
// made again and the one of the other mode must stay as it was.
TEST(CellParses, GivesParseCellInEachModeWithinAndPastItsLimit) {
  const std::vector<std::string> texts = {
      "Ray Vidal", "1543 Park Ave 7-3", "Ray and Tom", "Oak St, Elm Ave (roof)", "Off", ""};
  CellParses parses;
  const auto check_all = [&](const char* when) {
    for (const bool jobs_first : {false, true}) {
      for (const std::string& text : texts) {
        const CellParse& first = parses.get(text, jobs_first);
        const CellParse& second = parses.get(text, !jobs_first);
        EXPECT_EQ(first, parse_cell(text, jobs_first)) << when << ": " << text;
        EXPECT_EQ(second, parse_cell(text, !jobs_first)) << when << ": " << text;
      }
    }
  };
  check_all("within the limit");
  const CellParse& kept = parses.get("Ray and Tom", kPeople);
  EXPECT_TRUE(parses.keeps(kept));
  for (std::size_t i = 0; i < TextMemo<CellParse>::kLimit; ++i)
    parses.get("Name " + std::to_string(i), i % 2 == 0);
  std::vector<std::string> later;
  for (const std::string& text : texts) later.push_back(text + " Jr");
  for (const std::string& text : later) {
    const CellParse& people = parses.get(text, kPeople);
    const CellParse& jobs = parses.get(text, kJobs);
    EXPECT_FALSE(parses.keeps(people)) << text;
    EXPECT_EQ(people, parse_cell(text, kPeople)) << "past the limit: " << text;
    EXPECT_EQ(jobs, parse_cell(text, kJobs)) << "past the limit: " << text;
  }
  check_all("texts kept before the limit");
  EXPECT_EQ(kept, parse_cell("Ray and Tom", kPeople));
}

// A holiday's name that is a first name too ("Easter") alone in a cell is
// that person where the schedule writes the name as someone's elsewhere, and
// the holiday where it never does.
TEST(CellParses, HolidayNameThatIsAFirstNameReadAgainstTheSchedule) {
  struct Case {
    const char* what;
    std::vector<std::string> schedule;  // the other cells
    const char* text;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"a full name elsewhere", {"Easter Holloway", "Ray Vidal"}, "Easter", "{Easter}"},
           {"after a surname elsewhere", {"Holloway, Easter", "Vidal, Ray"}, "Easter", "{Easter}"},
           {"on a line of its own among other names elsewhere",
            {"Ina 4a-12:30p\nEaster", "Ray Vidal"},
            "Easter",
            "{Easter}"},
           {"with hours among names elsewhere",
            {"Easter 7a-3p, Andrés"},
            "Easter\nMónica",
            "{Easter}{Mónica}"},
           {"the guard: a job of that name",
            {"Easter Rd", "Ray Vidal"},
            "Easter",
            "status=Holiday/whole"},
           {"at a job elsewhere", {"Ina @ Oak St\nEaster @ Shop 7a-8a"}, "Easter", "{Easter}"},
           {"the guard: beside a closure elsewhere",
            {"Ina @ Oak St\nEaster - Shop closed"},
            "Easter",
            "status=Holiday/whole"},
           {"the guard: the day's word after the @",
            {"Ina @ Oak St\nEaster @ Off"},
            "Easter",
            "status=Holiday/whole"},
           {"the guard: the holiday's own phrase",
            {"Easter Monday", "Ray Vidal"},
            "Easter\nRay Vidal",
            "{Ray Vidal} status=Holiday/whole"},
           {"on its own line among names, nowhere else",
            {"Ray Vidal"},
            "Sal\nEaster",
            "{Sal}{Easter}"},
           {"the guard: a holiday that is no first name",
            {"Christmas Holloway"},
            "Christmas",
            "status=Holiday/whole"},
       }) {
    EXPECT_EQ(described_against(c.schedule, c.text, kPeople), c.expected) << c.what;
  }
}

// Joined to a firm by "&", a holiday's name that is a first name too is a
// person where the schedule writes it as someone's elsewhere, and stays with
// the firm's words where it never does or where it opens the firm's own
// closing word.
TEST(CellParses, HolidayNameJoinedToAFirmReadAgainstTheSchedule) {
  struct Case {
    const char* what;
    std::vector<std::string> schedule;  // the other cells
    const char* text;
    const char* expected;
  };
  for (const Case& c : std::vector<Case>{
           {"with hours elsewhere",
            {"Easter 4a-12:30p & Luigi", "Stanford & Rawlings Roofing LLC"},
            "Easter & Rawlings Roofing LLC",
            "{Easter}{Rawlings Roofing LLC}"},
           {"at a job elsewhere, the firm written here only",
            {"Easter @ Oak St", "Luigi"},
            "Easter & Rawlings Roofing LLC",
            "{Easter}{Rawlings Roofing LLC}"},
           {"the guard: never written as a person",
            {"Luigi", "Stanford & Rawlings Roofing LLC"},
            "Easter & Rawlings Roofing LLC",
            "{Easter & Rawlings Roofing LLC}"},
           {"the guard: before a firm's closing word",
            {"Easter 4a-12:30p & Luigi"},
            "Easter & Sons",
            "{Easter & Sons}"},
       }) {
    EXPECT_EQ(described_against(c.schedule, c.text, kPeople), c.expected) << c.what;
  }
}

// "1400-2200 Oak St" is a day's work where the schedule writes its times in
// four digits elsewhere, and a job's number and a house number where it
// writes them otherwise; a range too long for a day's work is the job's number
// either way.
TEST(CellParses, ReadsAFourDigitRangeBeforeAStreetAgainstTheSchedule) {
  struct Case {
    const char* what;
    std::vector<std::string> schedule;
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"times written otherwise",
       {"1400-2200 Oak St", "Elm St 7a-3p"},
       "1400-2200 Oak St",
       "{1400-2200 Oak St}"},
      {"times written in four digits",
       {"1400-2200 Oak St", "0600-1400 Elm St"},
       "1400-2200 Oak St",
       "{Oak St|time=14:00-22:00}"},
      {"a four-digit time after a job",
       {"1400-2200 Oak St", "Elm St 1600-2200"},
       "1400-2200 Oak St",
       "{Oak St|time=14:00-22:00}"},
      {"only job numbers before streets",
       {"1400-2200 Oak St", "3105 - 1530 Elm St"},
       "1400-2200 Oak St",
       "{1400-2200 Oak St}"},
      {"too long for a day's work",
       {"2034 - 1912 Cedar Ct", "0600-1400 Elm St"},
       "2034 - 1912 Cedar Ct",
       "{2034 - 1912 Cedar Ct}"},
  };
  for (const Case& c : cases) {
    CellParses parses;
    parses.set_schedule([&](const std::function<void(std::string_view)>& take) {
      for (const std::string& text : c.schedule) take(text);
    });
    EXPECT_EQ(describe(parses.get(c.text, kJobs)), c.expected) << c.what;
  }
}

TEST(SplitNote, FindsTheLastParenthesisAtTheEnd) {
  struct Case {
    const char* text;
    const char* name;  // nullptr: no note
    const char* note;
  };
  const Case cases[] = {
      {"Ray (lead)", "Ray", "lead"},
      {"Ray ( lead )  ", "Ray", "lead"},
      {"Ray (a) (b)", "Ray (a)", "b"},
      {"Ray (a(b))", "Ray (a", "b)"},
      {"Ray (lead) x", nullptr, nullptr},
      {"(shop)", nullptr, nullptr},
      {"Ray ( )", nullptr, nullptr},
      {"Ray)", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto got = split_note(c.text);
    if (c.name == nullptr) {
      EXPECT_FALSE(got) << c.text;
      continue;
    }
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(got->first, c.name) << c.text;
    EXPECT_EQ(got->second, c.note) << c.text;
  }
}

TEST(SplitPartOfDay, WordAtEitherEndOrAlone) {
  struct Case {
    const char* text;
    const char* rest;
    const char* part;  // nullptr: none
  };
  const Case cases[] = {
      {"AM", "", "Morning"},
      {"Juan Ma\u00f1ana", "Juan", "Morning"},
      {"Ma\u00f1ana Juan", "Juan", "Morning"},
      {"Sick - PM", "Sick", "Afternoon"},
      {"Ray,  pm", "Ray", "Afternoon"},
      {"PM - Ray", "Ray", "Afternoon"},
      {"AM : Ray", "Ray", "Morning"},
      {"AM: Ray", "AM: Ray", nullptr},
      {"Ray half day", "Ray", "HalfDay"},
      {"Ray Half-Day", "Ray", "HalfDay"},
      {"Ray am only", "Ray", "Morning"},
      {"Ray Medio D\u00eda", "Ray", "HalfDay"},
      {"Ray P.M.", "Ray", "Afternoon"},
      {"Ray  \t Tarde ", "Ray", "Afternoon"},
      {"Ray", "Ray", nullptr},
      {"Ray pmx", "Ray pmx", nullptr},
      {"Amy  Lee", "Amy Lee", nullptr},
      {"", "", nullptr},
  };
  for (const auto& c : cases) {
    const auto [rest, part] = split_part_of_day(c.text);
    EXPECT_EQ(rest, c.rest) << c.text;
    EXPECT_EQ(part ? part_name(*part) : "none", std::string(c.part ? c.part : "none")) << c.text;
  }
}

struct SplitCase {
  const char* text;
  std::vector<std::string> names;
};

TEST(SplitNames, PeopleMode) {
  ASSERT_FALSE(is_first_name("jones"));
  // The words the cases below stand on.
  for (const char* both : {"lee", "cruz", "tom", "ray", "james", "luis", "taylor", "john"})
    ASSERT_TRUE(is_first_name(both) && is_surname(both)) << both;
  for (const char* first : {"ann", "bob", "pat", "maria", "mike", "dan"})
    ASSERT_TRUE(is_first_name(first) && !is_surname(first)) << first;
  ASSERT_TRUE(is_surname("oneil") && is_surname("garcia") && is_surname("lopez"));
  const SplitCase cases[] = {
      {"Smith, John", {"Smith, John"}},
      {"  Smith,John  ", {"Smith,John"}},
      {"Taylor, John", {"Taylor", "John"}},
      {"Smith, Jones", {"Smith", "Jones"}},
      {"Smith, John & Ken", {"Smith", "John", "Ken"}},
      {"Mary Smith, John", {"Mary Smith", "John"}},
      {"Smith, John (shop)", {"Smith, John (shop)"}},
      {"Smith, John Ray (shop)", {"Smith", "John Ray (shop)"}},
      // An apostrophe or a hyphen in the surname; a generational word.
      {"O'Neil, Pat", {"O'Neil, Pat"}},
      {"O’Neil, Pat", {"O’Neil, Pat"}},
      {"Garcia-Lopez, Maria", {"Garcia-Lopez, Maria"}},
      {"Cruz Jr., Bob", {"Cruz Jr., Bob"}},
      {"Taylor III, John", {"Taylor III, John"}},
      // Both words first names and surnames alike, or no surname first; a
      // first word that is a first name too, with nothing else to go on.
      {"Lee, Ann", {"Lee", "Ann"}},
      {"Cruz, Bob", {"Cruz", "Bob"}},
      {"Tom, Ray", {"Tom", "Ray"}},
      {"James, Luis", {"James", "Luis"}},
      {"Mike, Dan", {"Mike", "Dan"}},
      {"Mike Jr., Dan", {"Mike Jr.", "Dan"}},
      {"Lee, Ann & Bo", {"Lee", "Ann", "Bo"}},
      {"Ray & Tom", {"Ray", "Tom"}},
      {"Ray+Tom", {"Ray", "Tom"}},
      {"Ray/Tom", {"Ray", "Tom"}},
      {"Ray;Tom", {"Ray", "Tom"}},
      {"Ray and Tom", {"Ray", "Tom"}},
      {"Ray And Tom", {"Ray", "Tom"}},
      {"Ray AND Tom", {"Ray", "Tom"}},
      {"Ray y Tom", {"Ray", "Tom"}},
      {"Ray Y Tom", {"Ray", "Tom"}},
      {"Ray w/ Tom", {"Ray", "Tom"}},
      {"Ray with Tom", {"Ray", "Tom"}},
      {"Ray aNd Tom", {"Ray aNd Tom"}},
      {"Ray With Tom", {"Ray With Tom"}},
      {"Ray, Tom & Ken", {"Ray", "Tom", "Ken"}},
      // A firm's "&" or "and" joins the words of its one name.
      {"Smith & Sons Plumbing", {"Smith & Sons Plumbing"}},
      {"Lee and Sons Roofing, Ray", {"Lee and Sons Roofing", "Ray"}},
      {"Ray & Tom Smith", {"Ray", "Tom Smith"}},
      {"Ray,", {"Ray"}},
      {", , ,", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_names(c.text, false), c.names) << c.text;
}

// The pairs of first names a crew writes with a comma: every one is two
// people, whether or not the second word is a surname too.
TEST(SplitNames, CommaBetweenFirstNamesIsTwoPeople) {
  const std::pair<const char*, const char*> pairs[] = {
      {"Mark", "Steve"}, {"Joe", "Ben"},  {"Carlos", "Maria"}, {"Frank", "Eddie"}, {"Tom", "Zach"},
      {"Kyle", "Zach"},  {"Ray", "Gabe"}, {"Henry", "Gabe"},   {"Jose", "Gabe"},   {"Ray", "Luis"},
      {"Jose", "Ray"},   {"Jose", "Dan"}, {"Rosa", "Dwayne"},  {"Mike", "Dave"},   {"Tom", "Ray"},
      {"James", "Luis"}, {"Carl", "Bob"}, {"Luis", "Hector"},  {"Dan", "Rosa"},    {"Ben", "Joe"},
      {"Eddie", "Kyle"}};
  for (const auto& [x, y] : pairs) {
    const std::string text = std::string(x) + ", " + y;
    EXPECT_EQ(split_names(text, kPeople), (std::vector<std::string>{x, y})) << text;
  }
  // Every word both lists hold, before a first name or after a surname that
  // is no first name: a first word that can be a first name is never read
  // as a surname on the lists' word alone, and a surname that is no first
  // name before one is.
  const WordSet& firsts = *kFirstNames;
  std::size_t both = 0;
  for (const WordSet::Slot& slot : firsts.table_slots()) {
    if (slot.length == WordSet::kEmpty) continue;
    const std::string w(firsts.table_text().substr(slot.offset, slot.length));
    if (!is_surname(w)) continue;
    ++both;
    const std::string before = w + ", Ann";
    EXPECT_EQ(split_names(before, kPeople).size(), 2u) << before;
    const std::string after = "Walsh, " + w;
    EXPECT_EQ(split_names(after, kPeople), std::vector<std::string>{after}) << after;
  }
  EXPECT_EQ(both, 569u);
}

// "X, Y" read against what the schedule writes: one person where it writes
// "Y X" elsewhere, two where X or Y stands alone in another cell, else the
// word lists; a generational word makes its own cell one person.
TEST(SplitNames, CommaPairAgainstTheSchedule) {
  NameEvidence evidence;
  for (const char* text : {"Ben Okafor", "Piotr Kowalczyk", "Erin M. Walsh", "Rosa", "Dwayne",
                           "Nguyen & Ray", "Sun", "Mon 3/8"})
    evidence.add(parse_cell(text, kPeople));
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"written first name first elsewhere", "Okafor, Ben", {"Okafor, Ben"}},
           {"a surname no list knows, written elsewhere", "Kowalczyk, Piotr", {"Kowalczyk, Piotr"}},
           {"with its middle initial", "Walsh, Erin M.", {"Walsh, Erin M."}},
           {"both stand alone elsewhere", "Rosa, Dwayne", {"Rosa", "Dwayne"}},
           {"a weekday heading is no name standing alone", "Sun, Pansy", {"Sun, Pansy"}},
           {"a listed surname that stands alone elsewhere",
            "Nguyen, Katherine",
            {"Nguyen", "Katherine"}},
           {"the lists where the schedule says nothing", "Serrano, Luis A.", {"Serrano, Luis A."}},
           {"two first names where it says nothing", "Mark, Steve", {"Mark", "Steve"}},
           {"a generational word", "Ortiz Jr., Hector", {"Ortiz Jr., Hector"}},
           {"a doubtful pair is two names to the split", "Kowalczyk, Zbig", {"Kowalczyk", "Zbig"}},
           {"a surname the lists know, the other side a first name",
            "Walsh, Erin",
            {"Walsh, Erin"}},
       }) {
    EXPECT_EQ(split_names(c.text, kPeople, &evidence), c.names) << c.what;
  }
  // Where neither the schedule nor the lists say, the pair is doubtful: its
  // halves carry it, for the reader to ask about.
  const EvidenceSource source = [&]() -> const NameEvidence& { return evidence; };
  struct Doubt {
    const char* what;
    const char* text;
    std::size_t entries;
    std::optional<std::string> pair;
  };
  for (const Doubt& c : std::vector<Doubt>{
           {"an unknown surname before a first name", "Wrzesniak, Ben", 2, "Wrzesniak, Ben"},
           {"a listed surname before an unknown word", "Walsh, Zbig", 2, "Walsh, Zbig"},
           {"two unknown words, and a time", "Kowalczyk, Zbig 7-3", 2, "Kowalczyk, Zbig"},
           {"the guard: two first names", "Mark, Steve", 2, std::nullopt},
           {"the guard: a surname and a first name", "Serrano, Luis", 1, std::nullopt},
       }) {
    const CellParse parse = detail::parse_cell_in_full(c.text, kPeople, nullptr, &source);
    ASSERT_EQ(parse.entries.size(), c.entries) << c.what;
    for (const CellEntry& e : parse.entries) EXPECT_EQ(e.doubtful_pair, c.pair) << c.what;
  }
  // Without the schedule, the lists alone.
  EXPECT_EQ(split_names("Okafor, Ben", kPeople), (std::vector<std::string>{"Okafor", "Ben"}));
  EXPECT_EQ(split_names("Walsh, Erin M.", kPeople), std::vector<std::string>{"Walsh, Erin M."});
}

// A schedule that writes every "X, Y" surname first (two of them surely so
// by the word lists, none two people) reads its open pairs ("Lee, Grant")
// as one person each, also among other names in one cell; one pair of two
// first names, or a word of a pair standing alone, leaves the lists to say.
TEST(SplitNames, ScheduleThatWritesSurnameFirst) {
  const auto evidence_of = [](std::initializer_list<const char*> texts) {
    NameEvidence evidence;
    for (const char* text : texts) {
      if (const auto name = comma_name(text)) {
        evidence.add_pair(*name);
      } else {
        evidence.add(parse_cell(text, kPeople));
      }
    }
    return evidence;
  };
  const NameEvidence surname_first =
      evidence_of({"Nguyen, Katherine", "Serrano, Luis", "Lee, Grant", "Tyree, George"});
  const NameEvidence two_first = evidence_of(
      {"Nguyen, Katherine", "Serrano, Luis", "Lee, Grant", "Tyree, George", "Mike, Dave"});
  const NameEvidence alone =
      evidence_of({"Nguyen, Katherine", "Serrano, Luis", "Lee, Grant", "Tyree, George", "Grant"});
  const NameEvidence one_sure = evidence_of({"Nguyen, Katherine", "Lee, Grant", "Tyree, George"});
  // Pairs the lists leave open, beside pairs a generational word after a
  // surname makes sure, or whose person a cell writes "First Last".
  const NameEvidence by_suffix =
      evidence_of({"Jeffrey, Reed", "Thomas, Austin", "Peña Sr., Orlando", "Ortiz Jr., Hector"});
  const NameEvidence by_first_last =
      evidence_of({"Jeffrey, Reed", "Thomas, Austin", "Reed Jeffrey", "Nguyen, Katherine"});
  // The guard: a word on the left of one pair and the right of another.
  const NameEvidence crossed =
      evidence_of({"Ray, Luis", "Jose, Ray", "Jose, Dan", "Ortiz Jr., Hector", "Walsh, Erin M."});
  // One sure sign beside open pairs that lean surname first: a listed
  // surname before a word listed only as a first name ("Hoang, Josiah"), or
  // two men sharing a first name ("Alexander, Jeffrey", "Bertram, Jeffrey").
  const NameEvidence leaning = evidence_of(
      {"Brill, Bennie", "Dick, Aron", "Whitney, Raúl", "Hoang, Josiah", "Noble, Cooper"});
  const NameEvidence shared_first =
      evidence_of({"Jarrett, Wallace", "Alexander, Jeffrey", "Bertram, Jeffrey", "Kirby, Portia",
                   "Dick, Dudley", "Sargent Sr., Cortez"});
  // The guards: one leaning pair beside one sure pair, pairs of first names
  // with no sure sign, and a word on the left of two pairs ("Joe, Ben",
  // "Joe, Dan": one man written first beside two others).
  const NameEvidence one_leaning = evidence_of({"Brill, Bennie", "Dick, Aron"});
  const NameEvidence first_names = evidence_of({"Mark, Steve", "Joe, Ben", "Joe, Dan"});
  const NameEvidence lead_twice =
      evidence_of({"Mark, Steve", "Joe, Ben", "Joe, Dan", "Ortiz Jr., Hector"});
  // And people written "First Last" in other cells.
  const NameEvidence first_last_beside =
      evidence_of({"Lee, Ann", "Cruz, Bob", "O'Neil, Pat", "Bo Diaz", "Dan Ross"});
  EXPECT_TRUE(leaning.writes_surname_first());
  EXPECT_TRUE(shared_first.writes_surname_first());
  EXPECT_FALSE(one_leaning.writes_surname_first());
  EXPECT_FALSE(first_names.writes_surname_first());
  EXPECT_FALSE(lead_twice.writes_surname_first());
  EXPECT_FALSE(first_last_beside.writes_surname_first());
  EXPECT_TRUE(surname_first.writes_surname_first());
  EXPECT_FALSE(two_first.writes_surname_first());
  EXPECT_FALSE(alone.writes_surname_first());
  EXPECT_FALSE(one_sure.writes_surname_first());
  EXPECT_TRUE(by_suffix.writes_surname_first());
  EXPECT_TRUE(by_first_last.writes_surname_first());
  EXPECT_FALSE(crossed.writes_surname_first());
  EXPECT_FALSE(evidence_of({"Jeffrey, Reed", "Peña Sr., Orlando"}).writes_surname_first());
  struct Case {
    const char* what;
    const NameEvidence* evidence;
    const char* text;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"an open pair", &surname_first, "Lee, Grant", {"Lee, Grant"}},
           {"open pairs joined by a slash, with times",
            &surname_first,
            "Lee, Grant 7a-11a / Tyree, George 12p-4p",
            {"Lee, Grant 7a-11a", "Tyree, George 12p-4p"}},
           {"joined by an ampersand",
            &surname_first,
            "Lee, Grant & Nguyen, Katherine",
            {"Lee, Grant", "Nguyen, Katherine"}},
           {"beside a firm joined by an ampersand",
            &surname_first,
            "Lee, Grant 7a-3p & Duarte Roofing & Sons",
            {"Lee, Grant 7a-3p", "Duarte Roofing & Sons"}},
           {"two first names stay two", &surname_first, "Mike, Dave", {"Mike", "Dave"}},
           {"a surname where the first name goes", &surname_first, "Lee, Jones", {"Lee", "Jones"}},
           {"the guard: a pair of first names elsewhere",
            &two_first,
            "Lee, Grant",
            {"Lee", "Grant"}},
           {"the guard: a word of a pair alone elsewhere",
            &alone,
            "Tyree, George",
            {"Tyree", "George"}},
           {"the guard: one sure pair is not enough",
            &one_sure,
            "Lee, Grant / Tyree, George",
            {"Lee", "Grant", "Tyree", "George"}},
           {"an open pair beside generational words",
            &by_suffix,
            "Jeffrey, Reed",
            {"Jeffrey, Reed"}},
           {"the guard: pairs of first names beside one", &crossed, "Jose, Dan", {"Jose", "Dan"}},
           {"pairs leaning surname first beside a sure one, with times",
            &leaning,
            "Brill, Bennie 11a-3p / Hoang, Josiah",
            {"Brill, Bennie 11a-3p", "Hoang, Josiah"}},
           {"two men sharing a first name",
            &shared_first,
            "Alexander, Jeffrey / Bertram, Jeffrey",
            {"Alexander, Jeffrey", "Bertram, Jeffrey"}},
           {"the guard: one man written first beside two others",
            &lead_twice,
            "Joe, Ben / Ortiz Jr., Hector",
            {"Joe", "Ben", "Ortiz Jr., Hector"}},
           // A crew's members joined as its other names are.
           {"pairs joined by commas alone",
            &surname_first,
            "Lee, Grant, Tyree, George",
            {"Lee, Grant", "Tyree, George"}},
           {"pairs joined by commas, with times",
            &surname_first,
            "Lee, Grant 7a-11a, Nguyen, Katherine 12p-4p",
            {"Lee, Grant 7a-11a", "Nguyen, Katherine 12p-4p"}},
           {"the guard: an odd number of words",
            &surname_first,
            "Lee, Grant, Tyree",
            {"Lee", "Grant", "Tyree"}},
           {"the guard: a pair of two first names among them",
            &surname_first,
            "Lee, Grant, Mike, Dave",
            {"Lee", "Grant", "Mike", "Dave"}},
           {"the guard: full names", &surname_first, "Ann Lee, Bo Diaz", {"Ann Lee", "Bo Diaz"}},
           {"the guard: a word of a pair alone elsewhere",
            &alone,
            "Lee, Grant, Tyree, George",
            {"Lee", "Grant", "Tyree", "George"}},
       }) {
    EXPECT_EQ(split_names(c.text, kPeople, c.evidence), c.names) << c.what;
  }
  // Where the schedule does not say, pairs the lists alone would join are
  // asked about: a line of them is doubtful.
  const EvidenceSource one_source = [&]() -> const NameEvidence& { return one_sure; };
  const CellParse asked =
      detail::parse_cell_in_full("Nguyen, Katherine, Serrano, Luis", kPeople, nullptr, &one_source);
  ASSERT_EQ(asked.entries.size(), 2u);
  for (const CellEntry& e : asked.entries)
    EXPECT_EQ(e.doubtful_pair, "Nguyen, Katherine, Serrano, Luis");
  // Among other names, the word lists alone do not join a pair: without the
  // schedule "Smith, John & Ken" is three people; a generational word joins.
  EXPECT_EQ(split_names("Nguyen, Katherine, Serrano, Luis", kPeople),
            (std::vector<std::string>{"Nguyen", "Katherine", "Serrano", "Luis"}));
  EXPECT_EQ(split_names("Smith, John & Ken", kPeople, &two_first),
            (std::vector<std::string>{"Smith", "John", "Ken"}));
  EXPECT_EQ(split_names("Cruz Jr., Bob / Ken", kPeople),
            (std::vector<std::string>{"Cruz Jr., Bob", "Ken"}));
}

// Two people are not written together, in one order, day after day: beside
// one sure sign, each open pair the schedule writes in several cells counts
// towards its writing every pair surname first, unless a word of a pair
// stands alone, on both sides, or a person is written "First Last".
TEST(SplitNames, PairsWrittenOnSeveralDaysBesideOneSureSign) {
  // A text of pairs joined by " / " is one cell's.
  const auto evidence_of = [](const std::vector<const char*>& texts) {
    NameEvidence evidence;
    for (const char* text : texts) {
      std::vector<CommaName> names;
      for (std::string_view rest = text; !rest.empty();) {
        const std::size_t slash = std::min(rest.find(" / "), rest.size());
        if (const auto name = comma_name(rest.substr(0, slash))) names.push_back(*name);
        rest.remove_prefix(std::min(slash + 3, rest.size()));
      }
      if (names.empty()) {
        evidence.add(parse_cell(text, kPeople));
      } else {
        evidence.add_pairs_of_one_text(names);
      }
    }
    return evidence;
  };
  // Every word here but O'Hara is listed both as a first name and a surname.
  const std::vector<const char*> week = {"O'Hara, Rosa",   "Lazaro, Sylvester",
                                         "Johnson, Ellis", "Lazaro, Sylvester",
                                         "Johnson, Ellis", "Sparkman Drywall LLC"};
  const auto with = [&](std::initializer_list<const char*> more) {
    std::vector<const char*> texts = week;
    texts.insert(texts.end(), more);
    return texts;
  };
  struct Case {
    const char* what;
    std::vector<const char*> texts;
    bool surname_first;
  };
  for (const Case& c : std::vector<Case>{
           {"one sure pair, open pairs each written twice", week, true},
           {"and a job named after someone heading a row", with({"Joseph remodel"}), true},
           {"the guard: each open pair written once",
            {"O'Hara, Rosa", "Lazaro, Sylvester", "Johnson, Ellis"},
            false},
           {"the guard: no sure sign",
            {"Lazaro, Sylvester", "Lazaro, Sylvester", "Johnson, Ellis", "Johnson, Ellis",
             "Barton, Marion", "Barton, Marion"},
            false},
           {"the guard: first names written together on several days",
            {"Mark, Steve", "Mark, Steve", "Mark, Steve", "Joe, Ben", "Joe, Ben", "Joe, Ben"},
            false},
           {"the guard: a person written First Last elsewhere", with({"Bo Diaz"}), false},
           {"the guard: a word of a pair alone elsewhere", with({"Ellis"}), false},
           {"a word on both sides in one cell: a name two people share",
            with({"Moses, Chang / Chang, Andrés", "Chang, Andrés / Moses, Chang"}), true},
           {"one word on both sides of one pair reads the same either way",
            with({"Chang, Chang / Johnson, Ellis", "Chang, Chang"}), true},
           {"the guard: that word on both sides of two other pairs too",
            with({"Chang, Chang", "Moses, Chang", "Chang, Andrés"}), false},
           {"the guard: a word on both sides, in cells of their own",
            with({"Moses, Chang", "Chang, Andrés", "Moses, Chang", "Chang, Andrés"}), false},
       }) {
    EXPECT_EQ(evidence_of(c.texts).writes_surname_first(), c.surname_first) << c.what;
  }
  // What that makes of a cell: one person a pair where it writes surname
  // first, and two first names stay two people, unasked.
  struct Reading {
    const char* what;
    std::vector<const char*> texts;
    const char* text;
    std::vector<std::string> names;
  };
  for (const Reading& c : std::vector<Reading>{
           {"open pairs joined by a slash",
            week,
            "Lazaro, Sylvester 7a-3p / Johnson, Ellis",
            {"Lazaro, Sylvester", "Johnson, Ellis"}},
           {"a pair on its own line", week, "Johnson, Ellis", {"Johnson, Ellis"}},
           {"the guard: two first names",
            {"Mark, Steve", "Mark, Steve", "Joe, Ben", "Joe, Ben"},
            "Mark, Steve",
            {"Mark", "Steve"}},
       }) {
    const NameEvidence evidence = evidence_of(c.texts);
    const EvidenceSource source = [&]() -> const NameEvidence& { return evidence; };
    const CellParse parse = detail::parse_cell_in_full(c.text, kPeople, nullptr, &source);
    std::vector<std::string> names;
    for (const CellEntry& e : parse.entries) {
      names.push_back(e.text);
      EXPECT_EQ(e.doubtful_pair, std::nullopt) << c.what;
    }
    EXPECT_EQ(names, c.names) << c.what;
  }
}

// A person and a firm joined by "&" or "and" are read against what the
// schedule writes: each person it writes on their own is a name of their
// own, and the words between them one firm. A word it never writes alone
// ("Sons"), or a surname, stays part of the firm.
TEST(SplitNames, FirmsAndPeopleJoinedAgainstTheSchedule) {
  NameEvidence evidence;
  for (const char* text :
       {"Ann Lee", "Bo Diaz", "Dwayne", "Grant", "Smith", "Apex Electric Inc", "Janina & Domingo"})
    evidence.add(parse_cell(text, kPeople));
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"a person, then a firm",
            "Ann Lee & Apex Electric Inc",
            {"Ann Lee", "Apex Electric Inc"}},
           {"a firm, then a person",
            "Apex Electric Inc & Ann Lee",
            {"Apex Electric Inc", "Ann Lee"}},
           {"two people and a firm",
            "Ann Lee & Bo Diaz & Apex Electric Inc",
            {"Ann Lee", "Bo Diaz", "Apex Electric Inc"}},
           {"a person's time",
            "Ann Lee 7a-11a & Apex Electric Inc",
            {"Ann Lee 7a-11a", "Apex Electric Inc"}},
           {"\"and\"", "Ann Lee and Apex Electric Inc", {"Ann Lee", "Apex Electric Inc"}},
           {"a first name alone", "Dwayne & Apex Electric Inc", {"Dwayne", "Apex Electric Inc"}},
           {"a firm that joins its own words",
            "Ann Lee & Kowalski Drywall & Sons",
            {"Ann Lee", "Kowalski Drywall & Sons"}},
           {"after a slash",
            "Ann Lee / Kowalski Drywall & Sons",
            {"Ann Lee", "Kowalski Drywall & Sons"}},
           {"a person spelt otherwise than elsewhere",
            "Ann M. Lee & Apex Electric Inc",
            {"Ann M. Lee", "Apex Electric Inc"}},
           {"the guard: a firm's closing word", "Grant Thornton & Co", {"Grant Thornton & Co"}},
           {"the guard: the firm alone", "Kowalski Drywall & Sons", {"Kowalski Drywall & Sons"}},
           {"a first name that is a surname too",
            "Grant & Apex Electric Inc",
            {"Grant", "Apex Electric Inc"}},
           {"the guard: a surname written alone",
            "Smith & Wesson Electric",
            {"Smith & Wesson Electric"}},
           {"a weekday's name among the names a cell joins",
            "Domingo & Kline Electric",
            {"Domingo", "Kline Electric"}},
       }) {
    EXPECT_EQ(split_names(c.text, kPeople, &evidence), c.names) << c.what;
  }
  // The guard: a weekday's name alone, or among weekdays, is a heading.
  NameEvidence headings;
  for (const char* text : {"Domingo", "Sabado & Domingo"}) headings.add(parse_cell(text, kPeople));
  EXPECT_EQ(split_names("Domingo & Kline Electric", kPeople, &headings),
            std::vector<std::string>{"Domingo & Kline Electric"});
  // Without the schedule the firm's words are kept together.
  EXPECT_EQ(split_names("Ann Lee & Apex Electric Inc", kPeople),
            std::vector<std::string>{"Ann Lee & Apex Electric Inc"});
  EXPECT_EQ(split_names("Ann Lee & Kowalski & Sons", kPeople),
            (std::vector<std::string>{"Ann Lee", "Kowalski & Sons"}));
  EXPECT_EQ(split_names("Ann & Bo Glass", kPeople), (std::vector<std::string>{"Ann", "Bo Glass"}));
}

// A first name alone that opens names the schedule writes (two people may
// share it, and it may stand alone in no other cell) is a person before a
// firm that another cell writes; any first name is one before a firm another
// cell names on its own; a firm written only in its own cell, or a word that
// opens no one's name, keeps the firm's words together.
TEST(SplitNames, FirstNameAloneBeforeAFirmTheScheduleWrites) {
  NameEvidence evidence;
  for (const char* text :
       {"Bennett Gladden", "Bennett Rivera", "Lise Tierney", "Henry Moss", "Linwood", "Son", "Lee",
        "Triplett Painting Inc", "Marsh Roofing LLC 7a-3p", "Gale"})
    evidence.add(parse_cell(text, kPeople));
  for (const char* text :
       {"Trent Jensen & Gary Painting Inc", "Bennett & Gary Painting Inc",
        "Bennett 7a-11a & Gary Painting Inc", "Trent Jensen & Sheldon HVAC & Sons",
        "Lise & Sheldon HVAC & Sons", "Trent Jensen & Wesson Electric", "Smith & Wesson Electric",
        "Bennett & Kline Electric", "Henry Concrete & Sons", "Velda & Griggs Drywall Co",
        "Ruby 7a-3p & Griggs Drywall Co", "Jose & Griggs Drywall Co", "Morgan & Kline Drywall",
        "Morgan & Kline Drywall Inc", "Morgan 7a-3p & Kline Drywall"})
    evidence.add_firms(text);
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"a shared first name", "Bennett & Gary Painting Inc", {"Bennett", "Gary Painting Inc"}},
           {"with its time",
            "Bennett 7a-11a & Gary Painting Inc",
            {"Bennett 7a-11a", "Gary Painting Inc"}},
           {"before a firm that joins its own words",
            "Lise & Sheldon HVAC & Sons",
            {"Lise", "Sheldon HVAC & Sons"}},
           {"a first name no full name opens, before a firm two other cells write without it",
            "Jose & Griggs Drywall Co",
            {"Jose", "Griggs Drywall Co"}},
           {"any first name, before a firm another cell names on its own",
            "Gale & Barb & Triplett Painting Inc",
            {"Gale", "Barb", "Triplett Painting Inc"}},
           {"with times, before a firm named on its own with its time",
            "Barb 7a-3p & Marsh Roofing LLC 8a-4p",
            {"Barb 7a-3p", "Marsh Roofing LLC 8a-4p"}},
           {"the guard: a firm named on its own only with more words",
            "Barb & Triplett Painting",
            {"Barb & Triplett Painting"}},
           {"the guard: a firm written only after that first name",
            "Morgan & Kline Drywall",
            {"Morgan & Kline Drywall"}},
           {"the guard: a firm written in its own cell only",
            "Bennett & Kline Electric",
            {"Bennett & Kline Electric"}},
           {"the guard: a word that opens no one's name",
            "Smith & Wesson Electric",
            {"Smith & Wesson Electric"}},
           {"the guard: a firm's closing word", "Henry Concrete & Sons", {"Henry Concrete & Sons"}},
           {"a closing word that is a first name, beside a first name, both written alone",
            "Ray 7a-3p & Linwood & Son",
            {"Ray 7a-3p", "Linwood", "Son"}},
           {"the guard: the closing word never written alone",
            "Ray 7a-3p & Lee & Sons",
            {"Ray 7a-3p", "Lee & Sons"}},
       }) {
    EXPECT_EQ(split_names(c.text, kPeople, &evidence), c.names) << c.what;
  }
  // The schedule's cells give the evidence as they are read.
  const std::vector<std::string> schedule = {"Bennett Gladden", "Bennett Rivera",
                                             "Trent Jensen & Gary Painting Inc",
                                             "Trent Jensen 6:30a-3p & Bennett & Gary Painting Inc"};
  CellParses parses;
  parses.set_schedule([&](const std::function<void(std::string_view)>& take) {
    for (const std::string& text : schedule) take(text);
  });
  EXPECT_EQ(describe(parses.get(schedule.back(), kPeople)),
            "{Trent Jensen|time=06:30-15:00}{Bennett}{Gary Painting Inc}");
  // A firm the schedule writes in a cell of its own.
  const std::vector<std::string> alone = {"Gale", "Triplett Painting Inc",
                                          "Gale & Barb & Triplett Painting Inc"};
  CellParses alone_parses;
  alone_parses.set_schedule([&](const std::function<void(std::string_view)>& take) {
    for (const std::string& text : alone) take(text);
  });
  EXPECT_EQ(describe(alone_parses.get(alone.back(), kPeople)),
            "{Gale}{Barb}{Triplett Painting Inc}");
}

// A first name the schedule writes with hours of its own before another name
// is someone's, as a firm carries no hours between its words: beside a word
// that may close a firm's name ("Son") both are people where both are, and
// one other cell that writes the firm without it is enough. Hours before a
// closing word say nothing of either.
TEST(SplitNames, ANameWithHoursOfItsOwnBesideAFirm) {
  NameEvidence evidence;
  evidence.add(parse_cell("Lidia", kPeople));
  for (const char* text : {"Son 7a-3:30p & Angelo 7p-5a & Roxane", "Angelo 4a-12:30p & Dean Langer",
                           "Alesia 7a-3:30p & Sid & Priest Drywall & Sons", "Harry 7a-3p & Sons",
                           "Morgan 7a-3p & Kline Drywall"})
    evidence.add_firms(text);
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"a closing word with hours of its own elsewhere, after a name alone",
            "Lidia & Son",
            {"Lidia", "Son"}},
           {"both with hours of their own elsewhere", "Angelo & Son", {"Angelo", "Son"}},
           {"before a firm one other cell writes without it",
            "Alesia & Priest Drywall & Sons",
            {"Alesia", "Priest Drywall & Sons"}},
           {"the guard: hours only before a closing word",
            "Harry & Priest Drywall & Sons",
            {"Harry & Priest Drywall & Sons"}},
           {"the guard: the closing word never a person", "Lidia & Sons", {"Lidia & Sons"}},
           {"the guard: a firm never written without that name",
            "Morgan & Kline Drywall",
            {"Morgan & Kline Drywall"}},
       }) {
    EXPECT_EQ(split_names(c.text, kPeople, &evidence), c.names) << c.what;
  }
}

// A word that may close a firm's name but is a first name too ("Son"),
// written after several people's names, is someone's: a firm "X & Son" keeps
// its X. After one name, after surnames, or where the word is no first name
// ("Sons"), it stays the firm's.
TEST(SplitNames, AClosingWordWrittenAfterSeveralNamesIsAPerson) {
  struct Case {
    const char* what;
    std::vector<const char*> schedule;  // the other cells
    const char* text;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"after two first names elsewhere",
            {"Deann 7a-3p & Son", "Marlin Winston & Son & Hector"},
            "Miranda & Son",
            {"Miranda", "Son"}},
           {"and where it is written so",
            {"Deann & Son", "Ines & Son"},
            "Deann & Son",
            {"Deann", "Son"}},
           {"the guard: after one name only",
            {"Deann & Son", "Deann & Son & Hector"},
            "Deann & Son",
            {"Deann & Son"}},
           {"the guard: after surnames",
            {"Kowalski & Son", "Okafor & Son"},
            "Kowalski & Son",
            {"Kowalski & Son"}},
           {"the guard: no first name",
            {"Dora & Sons", "Ines & Sons"},
            "Dora & Sons",
            {"Dora & Sons"}},
       }) {
    NameEvidence evidence;
    for (const char* text : c.schedule) evidence.add_firms(text);
    evidence.add_firms(c.text);
    EXPECT_EQ(split_names(c.text, kPeople, &evidence), c.names) << c.what;
  }
}

// Brackets hold a note whole; a line of work with its time names nobody; a
// day-off word before the names is theirs; a time after a name is its own.
TEST(ParseCell, NotesDayOffFirstAndTimesOfTheirName) {
  check_parses({
      // Never split inside brackets; the guard: a split outside them.
      {"Tony Reyes (meet w/ inspector)", kPeople, "{Tony Reyes|note=meet w/ inspector}"},
      {"Tony Reyes w/ Ray (meet w/ inspector)", kPeople,
       "{Tony Reyes|note=meet w/ inspector}{Ray|note=meet w/ inspector}"},
      {"Ray [gate, side door]", kPeople, "{Ray [gate, side door]}"},
      // Work and its time is a note; a name with a time is a person.
      {"final insp 2pm", kPeople, "note=final insp 2pm"},
      {"drywall delivery am", kPeople, "note=drywall delivery am"},
      {"Ray\nfinal insp 2pm", kPeople, "{Ray} note=final insp 2pm"},
      {"Ray Deck am", kPeople, "{Ray Deck|part=Morning}"},
      {"Kitchen remodel", kPeople, "{Kitchen remodel}"},
      // A day-off word before the names, as after them.
      {"OFF Hugo Lind", kPeople, "{Hugo Lind|off=Off/whole}"},
      {"PTO - Ivy Chen", kPeople, "{Ivy Chen|off=PTO/whole}"},
      {"Sick - Nina Cole", kPeople, "{Nina Cole|off=Sick/whole}"},
      {"Sick: Nina Cole", kPeople, "{Nina Cole|off=Sick/whole}"},
      {"Vacation Hugo Lind, Ray", kPeople,
       "{Hugo Lind|off=Vacation/whole}{Ray|off=Vacation/whole}"},
      {"Vac: Tom Reyes", kPeople, "{Tom Reyes|off=Vacation/whole}"},
      {"Holiday - Ray", kPeople, "{Ray|off=Holiday/whole}"},
      {"Out Ray", kPeople, "{Ray|off=Out/whole}"},
      {"Day off - Ray", kPeople, "{Ray|off=Off/whole}"},
      {"Hugo Lind off", kPeople, "{Hugo Lind|off=Off/whole}"},
      {"X Ray", kPeople, "{X Ray}"},
      {"Off", kPeople, "status=Off/whole"},
      {"Christmas Eve Smith", kPeople, "{Christmas Eve Smith}"},
      // A holiday's name that is a first name too, with hours of its own or
      // among names, is a person; alone it is the holiday, and a holiday that
      // is no first name stays one with hours.
      {"Easter 7a-3p", kPeople, "{Easter|time=07:00-15:00}"},
      {"Reba, Easter", kPeople, "{Reba}{Easter}"},
      {"Easter", kPeople, "status=Holiday/whole"},
      {"Christmas 7a-3p", kPeople, "time=07:00-15:00 status=Holiday/whole"},
      {"Oak St & Easter", kJobs, "{Oak St} status=Holiday/whole"},
      // On its own line among other people's lines it is one more person; a
      // holiday's longer name or one that is no first name stays the day.
      {"Elroy 7p-5a\nSal\nEaster", kPeople, "{Elroy|time=19:00-05:00}{Sal}{Easter}"},
      {"Sal 7a-3:30p\nEaster", kPeople, "{Sal|time=07:00-15:30}{Easter}"},
      {"Easter Monday\nSal", kPeople, "{Sal} status=Holiday/whole"},
      {"Christmas\nSal", kPeople, "{Sal} status=Holiday/whole"},
      // A time after a name and before more names is that name's.
      {"Bob 7-9, Carl", kPeople, "{Bob|time=07:00-09:00}{Carl}"},
      {"Bob, Carl 7-3", kPeople, "{Bob|time=07:00-15:00}{Carl|time=07:00-15:00}"},
      {"7-3 Bob, Carl", kPeople, "{Bob|time=07:00-15:00}{Carl|time=07:00-15:00}"},
      {"Oak St 7-9 / Elm St", kJobs, "{Oak St|time=07:00-09:00}{Elm St}"},
  });
}

TEST(SplitJoinedJob, EveryPartAJobOfTheScheduleOrAPlace) {
  const auto known = [](std::string_view folded) {
    return folded == "smith kitchen" || folded == "jones bath" || folded == "roof";
  };
  const SplitCase cases[] = {
      {"Smith kitchen and Jones bath", {"Smith kitchen", "Jones bath"}},
      {"Smith Kitchen & JONES BATH", {"Smith Kitchen", "JONES BATH"}},
      {"Smith kitchen and 40 Elm Ave", {"Smith kitchen", "40 Elm Ave"}},
      {"Smith kitchen and Jones bath y Roof", {"Smith kitchen", "Jones bath", "Roof"}},
      {"Roof and HVAC replacement project", {}},
      {"Smith kitchen", {}},
      {"Smith kitchen and ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_joined_job(c.text, known), c.names) << c.text;
}

TEST(SplitNames, JobsModeSplitsOnlyWherePartsStandAlone) {
  ASSERT_GE(site_score("Main St"), 0.45f);
  ASSERT_GE(site_score("123 Main St"), 0.85f);
  ASSERT_LT(site_score("Lee"), 0.85f);
  const SplitCase cases[] = {
      {"Main St / Oak Ave", {"Main St", "Oak Ave"}},
      {"Main St;Oak Ave", {"Main St", "Oak Ave"}},
      {"Main St + Oak Ave", {"Main St", "Oak Ave"}},
      {"Main St+Oak Ave", {"Main St+Oak Ave"}},
      {"AT&T Park", {"AT&T Park"}},
      {"Main St and Oak Ave", {"Main St", "Oak Ave"}},
      {"Main St AND Oak Ave", {"Main St AND Oak Ave"}},
      {"Lee & Sons Construction", {"Lee & Sons Construction"}},
      {"Main St & off", {"Main St", "off"}},
      {"Kitchen Remodel, TBD", {"Kitchen Remodel", "TBD"}},
      {"Main St Remodel,", {"Main St Remodel,"}},
      {"123 Main St, Springfield, IL 62704", {"123 Main St, Springfield, IL 62704"}},
      {"Ray and Tom", {"Ray and Tom"}},
      {"12 Oak St & 40 Elm Ave", {"12 Oak St", "40 Elm Ave"}},
      {"Shop y Oak Ave", {"Shop", "Oak Ave"}},
      {"Roof and HVAC replacement project", {"Roof and HVAC replacement project"}},
      {"Roof & HVAC replacement project", {"Roof & HVAC replacement project"}},
      {"Smith kitchen and Jones bath", {"Smith kitchen and Jones bath"}},
      {"Kitchen Remodel, Bath Remodel", {"Kitchen Remodel", "Bath Remodel"}},
      {" / ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_names(c.text, true), c.names) << c.text;
}

// The unit, suite, apartment or lot after a comma belongs to the address
// before it; a job or a second unit after the unit is still a job of its own.
TEST(SplitNames, JobsModeKeepsTheUnitWithItsAddress) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"unit", "Main St, Unit 4", {"Main St, Unit 4"}},
      {"suite after a house number", "123 Main St, Suite 5", {"123 Main St, Suite 5"}},
      {"short form with a full stop", "40 Oak Ave, Ste. 210", {"40 Oak Ave, Ste. 210"}},
      {"apartment with a letter", "12 Elm St, Apt 3B", {"12 Elm St, Apt 3B"}},
      {"lot", "Pine Ridge, Lot 12", {"Pine Ridge, Lot 12"}},
      {"number sign", "Main St, #4", {"Main St, #4"}},
      {"a unit letter", "Main St, Unit B", {"Main St, Unit B"}},
      {"a further job after the unit", "Main St, Unit 4, Oak Ave", {"Main St, Unit 4", "Oak Ave"}},
      {"two jobs, no unit", "Main St, Oak Ave", {"Main St", "Oak Ave"}},
      {"a unit word that names no unit", "Main St, Unit Remodel", {"Main St", "Unit Remodel"}},
      {"two lots", "Lot 7, Lot 9", {"Lot 7", "Lot 9"}},
      {"a second unit of the address", "Oak St, Unit 4, Unit 5", {"Oak St, Unit 4", "Unit 5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_names(c.text, true), c.names) << c.what;
}

}  // namespace
}  // namespace kestrova
