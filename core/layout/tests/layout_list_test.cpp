/*
 * Tests reading a sheet as a long list of dated rows: each sheet is built into a grid, passed
 * through `find_crews` with a fixed "today", a set of answers and a matcher, and then read by
 * `read_list`. The reading that comes back is turned into plain strings for assignments, column
 * roles and raised questions, so each case compares lists of text. Cases cover when a sheet counts
 * as a list at all, which rows hold data, how column roles come from headers, counts, answers and
 * the matcher, and how dates, weeks, times, people, crews and day-off words become assignments.
 * The last cases cover the row limit on very long lists and typed-cell workbooks read from files.
 */
#include "core/layout/layout_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/layout/grid.h"
#include "core/layout/layout_dates.h"
#include "core/read/read_source.h"
#include "fake_matcher.h"
#include "layout_values.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;

using testing::show_assignment;
using testing::ymd;

// Default "today" for every read. Weekday rows with no heading above them take the week of this
// date, so a Monday row reads as 10/5.
const Date kWednesday = ymd(2026, 10, 7);
// A weekend "today": the same weekday rows move to the following week (Monday reads as 10/12), as
// the Saturday case in `DatesFromHeadingsWeekdaysAndDateCells` expects.
const Date kSaturday = ymd(2026, 10, 10);
// The matcher used when no model should be consulted; cases that check what the matcher is asked
// pass a `testing::FakeMatcher` instead.
const NoModel kNoModel;

// Runs the three steps in the order they depend on each other: grid, then crews and context, then
// the list reading. Returns nullopt when `read_list` judges the sheet not to be a list.
std::optional<SheetReading> read_sheet(const Sheet& sheet, const Answers& answers = {},
                                       const SmartMatcher& matcher = kNoModel,
                                       Date today = kWednesday) {
  // Blank sheet rows and columns are dropped from the grid here, while assignments still point at
  // sheet cells (see `CellsAndDatesOfTheReading`).
  const Grid grid = build_grid(sheet, 0);
  // The answers and the matcher both act at this stage. An answered column role, or a matcher
  // reply, changes the roles that `read_list` later reads with.
  const SheetContext context = find_crews(grid, today, answers, matcher);
  return read_list(context);
}

// Shorthand for tests that write their sheet as rows of cell texts.
std::optional<SheetReading> read_rows(const Rows& rows, const Answers& answers = {},
                                      const SmartMatcher& matcher = kNoModel,
                                      Date today = kWednesday) {
  return read_sheet(testing::sheet_of(rows), answers, matcher, today);
}

// "10/12 Ann Lee @ Oak St 07:00-15:30", in reading order.
Lines lines(const SheetReading& reading) {
  // One string per assignment, in the order the reading holds them. Tests compare these to check
  // both content and order, such as job by job or section by section.
  Lines out;
  for (const Assignment& a : reading.assignments)
    out.push_back(a.date.format("%-m/%-d ") + show_assignment(a));
  return out;
}

// "Date=Date", "Column 2=Person", ...
Lines columns(const SheetReading& reading) {
  // One "header=role" string per listed column. A column with no header text shows its position
  // label, such as "Column 2".
  Lines out;
  // The header printed is the label the reading kept. Columns left out of the reading, such as an
  // empty Notes column, do not appear here at all.
  for (const Column& c : reading.columns) out.push_back(c.header + "=" + c.role);
  return out;
}

// The subject key, with the date a weekday question used and the options and
// choice of a column question.
Lines questions(const SheetReading& reading) {
  // One string per raised question. It starts with the question's subject key, which the expected
  // values show in lower case (for example "column_role:column 2").
  Lines out;
  for (const Question& q : reading.questions) {
    // Because the key is normalised, two rows whose cells differ only in case or spacing raise one
    // question, and an answer typed with other spacing still matches it.
    std::string s = subject_key(q);
    // A weekday mismatch also shows the date the reading used, so a case can tell whether the
    // written date or the written weekday won.
    if (const auto* m = std::get_if<WeekdayMismatch>(&q)) s += " used " + m->used.format("%-m/%-d");
    // A column-role question also lists its options and the role chosen while unanswered. The
    // matcher case expects "[Person] [Job] chosen Person".
    if (const auto* c = std::get_if<ColumnRole>(&q)) {
      for (const std::string& o : c->options) s += " [" + o + "]";
      s += " chosen " + c->chosen;
    }
    out.push_back(s);
  }
  return out;
}

Answers answers_of(std::vector<AnswerItem> items) {
  // Items are kept in the order given. `AnsweredRolesComeFirst` expects the latest answer for a
  // column to win when two answers name it.
  return Answers{std::move(items)};
}

AnswerItem role_pick(const char* header, const char* pick) {
  // The question carries only the header, with empty options and choice, and the tests expect it
  // to take effect. Matching therefore rests on the subject key built from the header.
  return {ColumnRole{header, {}, {}}, AnswerPick{pick}};
}

// Sheets that must not be taken for a list. The last check runs `read_list` on a bare grid built
// by hand.
TEST(ListShape, SheetsThatAreNoList) {
  struct Case {
    const char* what;
    Rows rows;
  };
  // Each case lacks a different ingredient: rows, dates, a person column, or dates placed as a
  // list places them. In the grid case the dates head the columns instead of the rows.
  for (const Case& c : std::vector<Case>{
           {"nothing at all", {}},
           {"a header row and no data", {{"Date", "Name", "Job"}}},
           {"no dates anywhere", {{"Name", "Job"}, {"Ann Lee", "Oak St remodel"}}},
           {"no column of people",
            {{"Date", "Job"}, {"10/12", "Oak St remodel"}, {"10/13", "Smith kitchen"}}},
           {"a date in a row of two cells is no date heading",
            {{"Name", "Job"}, {"10/12", "x"}, {"Ann Lee", "Oak St remodel"}}},
           {"a grid: the dates head the columns",
            {{"Name", "Mon 10/12", "Tue 10/13"},
             {"Ann Lee", "Oak St remodel", "Smith kitchen"},
             {"Bo Diaz", "Smith kitchen", "Off"}}},
       }) {
    // `read_rows` gives nullopt for every one of these, so `EXPECT_FALSE` on the optional is the
    // whole check.
    EXPECT_FALSE(read_rows(c.rows)) << c.what;
  }

  // The least that makes a column of dates or days, or a date line: each is
  // a list.
  struct Least {
    const char* what;
    Rows rows;
    Answers answers;
  };
  // The smallest sheets that do count as lists. Each holds one source of dates: a date column,
  // dates without a header, a weekday column, a date line, or an answer naming the column.
  for (const Least& c : std::vector<Least>{
           {"one date under a date header",
            {{"Date", "Name", "Job"}, {"10/12", "Ann Lee", "Oak St remodel"}},
            {}},
           {"two dates without a header",
            {{"10/12", "Ann Lee", "Oak St remodel"}, {"10/13", "Bo Diaz", "Smith kitchen"}},
            {}},
           {"one weekday", {{"Day", "Name", "Job"}, {"Mon", "Ann Lee", "Oak St remodel"}}, {}},
           {"a date on a line of its own",
            {{"Name", "Job"}, {"Mon 10/12"}, {"Ann Lee", "Oak St remodel"}},
            {}},
           {"a column the user named as dates",
            {{"When", "Name", "Job"}, {"10/12", "Ann Lee", "Oak St remodel"}},
            answers_of({role_pick("When", "Date")})},
       }) {
    // The last case passes an answer through `read_rows`. Without that answer, "When" is no date
    // header.
    const auto reading = read_rows(c.rows, c.answers);
    ASSERT_TRUE(reading) << c.what;
    // Being a list is not enough here: each of these must also give at least one assignment.
    EXPECT_FALSE(reading->assignments.empty()) << c.what;
  }

  // A grid with one mapped column and no cells, built without `build_grid`.
  Grid one_column;
  one_column.col_map = {0};
  const Answers answers;
  // Calls `find_crews` and `read_list` directly, skipping `read_sheet`, so the answers object must
  // outlive the call and is declared just above.
  EXPECT_FALSE(read_list(find_crews(one_column, kWednesday, answers, kNoModel)));
}

// A single-column sheet goes through the same column reading as wider sheets.
TEST(ListShape, OneColumnIsReadLikeAnyOther) {
  // A date heading over names: people without a job give nothing, but the
  // sheet is a list.
  const auto reading = read_rows({{"Mon 10/12"}, {"Ann Lee"}, {"Bo Diaz"}});
  ASSERT_TRUE(reading);
  EXPECT_EQ(columns(*reading), (Lines{"Column 1=Person"}));
  EXPECT_TRUE(reading->assignments.empty());
  EXPECT_EQ(reading->unread, 2u);
  // `LayoutKind::LongList` and `BlockArrangement::Single` are the shape this file expects for
  // every list it reads.
  EXPECT_EQ(reading->layout, LayoutKind::LongList);
  EXPECT_EQ(reading->arrangement, BlockArrangement::Single);

  // Every row a heading: no list rows at all, and nothing asked.
  const auto headings =
      read_rows({{"Mon 10/12"}, {"Tue 10/13"}}, answers_of({role_pick("Column 1", "Person")}));
  ASSERT_TRUE(headings);
  EXPECT_TRUE(headings->assignments.empty());
  EXPECT_TRUE(headings->questions.empty());
  // Heading rows count neither as read nor as unread.
  EXPECT_EQ(headings->read + headings->unread, 0u);
}

// `list_data_rows` picks which grid rows are data lines, given the header row and a range of rows.
// Each trailing comment names what that row is meant to be.
TEST(DataRows, WhichRowsHoldLines) {
  const Grid grid = build_grid(testing::sheet_of({
                                   {"Date", "Name", "Job"},                       // 0 header
                                   {"10/12", "Ann Lee", "Oak St remodel"},        // 1
                                   {"Date", "Name", "Job"},                       // 2 repeated
                                   {"Total", "3"},                                // 3 totals
                                   {"Prepared by", "Ann Lee"},                    // 4 signature
                                   {"Prepared by", "Ann Lee", "10/9"},            // 5 three cells
                                   {"Week of 10/12"},                             // 6 heading
                                   {"10/13", "Bo Diaz", "Smith kitchen"},         // 7
                                   {"Crew 1", "Rosa Vidal", "Omar Quinn"},        // 8 crew list
                                   {"Staff", "Cy Ortiz", "x"},                    // 9 roster title
                                   {"* prices include tax", "note"},              // 10 footer
                                   {"All crews meet at the shop at 6:30 sharp"},  // 11
                               }),
                               0);
  const Answers answers;
  const SheetContext ctx = find_crews(grid, kWednesday, answers, kNoModel);
  using Indexes = std::vector<std::size_t>;
  // With header row 0, every kind of row is rejected except real lines. Row 5 is kept although it
  // begins like the signature in row 4, because it has three cells.
  EXPECT_EQ(list_data_rows(ctx, 0, 1, 99), (Indexes{1, 5, 7}));
  // The range runs from 2 up to but not including 7: row 7 is a data line yet is not returned, so
  // the last argument is an exclusive end.
  EXPECT_EQ(list_data_rows(ctx, 0, 2, 7), (Indexes{5}));
  // Without a header row a repeated header is a line like any other.
  EXPECT_EQ(list_data_rows(ctx, std::nullopt, 0, 99), (Indexes{0, 1, 2, 5, 7}));
}

// Picks the header row among rows above the data, by how many cells read as header words.
TEST(Columns, HeaderRowIsTheFirstWithTheMostHeaderWords) {
  struct Case {
    const char* what;
    Rows rows;
    Lines columns;
  };
  const Rows data = {{"10/12", "Ann Lee", "Oak St remodel"}, {"10/13", "Bo Diaz", "Smith kitchen"}};
  // Puts the given top rows above the same two data rows, so every case expects the same two lines
  // and differs only in the column labels.
  const auto with = [&](Rows top) {
    top.insert(top.end(), data.begin(), data.end());
    return top;
  };
  // In the first case both rows score three, and the first is kept. In the second, "x" lowers the
  // first row to two, so the Spanish row wins. One header word alone makes no header row.
  for (const Case& c : std::vector<Case>{
           {"the first of two equal rows",
            with({{"Date", "Name", "Job"}, {"Fecha", "Nombre", "Obra"}}),
            {"Date=Date", "Name=Person", "Job=Job"}},
           {"a later row with more header words",
            with({{"Date", "Name", "x"}, {"Fecha", "Nombre", "Obra"}}),
            {"Fecha=Date", "Nombre=Person", "Obra=Job"}},
           {"one header word is no header row",
            with({{"Crew schedule", "Name", "x"}}),
            {"Column 1=Date", "Column 2=Person", "Column 3=Job"}},
       }) {
    const auto reading = read_rows(c.rows);
    ASSERT_TRUE(reading) << c.what;
    EXPECT_EQ(columns(*reading), c.columns) << c.what;
    EXPECT_EQ(lines(*reading),
              (Lines{"10/12 Ann Lee @ Oak St remodel", "10/13 Bo Diaz @ Smith kitchen"}))
        << c.what;
  }
}

// Roles chosen from header words and from what fraction of cells fit each role. Each case's `what`
// names the rule it shows.
TEST(Columns, RolesFromHeadersAndCounts) {
  struct Case {
    const char* what;
    Rows rows;
    Lines columns;
  };
  for (const Case& c : std::vector<Case>{
           {"a Date header at half dates (1.5) beats a full column without one (1.0)",
            {{"Date", "When", "Name", "Job"},
             {"10/12", "10/12", "Ann Lee", "Oak St remodel"},
             {"ditto", "10/13", "Bo Diaz", "Smith kitchen"}},
            {"Date=Date", "When=Ignore", "Name=Person", "Job=Job"}},
           {"two date columns of one ratio: the right one",
            {{"10/12", "10/12", "Ann Lee", "Oak St remodel"},
             {"10/13", "10/13", "Bo Diaz", "Smith kitchen"}},
            {"Column 1=Ignore", "Column 2=Date", "Column 3=Person", "Column 4=Job"}},
           {"weekdays beside a date column are not read",
            {{"Date", "Day", "Name", "Job"},
             {"10/12", "Mon", "Ann Lee", "Oak St remodel"},
             {"10/13", "Tue", "Bo Diaz", "Smith kitchen"}},
            {"Date=Date", "Day=Ignore", "Name=Person", "Job=Job"}},
           {"weekdays without a date column",
            {{"Day", "Name", "Job"},
             {"Mon", "Ann Lee", "Oak St remodel"},
             {"Tue", "Bo Diaz", "Smith kitchen"}},
            {"Day=Day", "Name=Person", "Job=Job"}},
           {"two header-less columns of clock times",
            {{"10/12", "Ann Lee", "Oak St remodel", "7:00", "15:30"},
             {"10/13", "Bo Diaz", "Smith kitchen", "6:30", "3pm"}},
            {"Column 1=Date", "Column 2=Person", "Column 3=Job", "Column 4=Start time",
             "Column 5=End time"}},
           {"bare hours are no clock times",
            {{"10/12", "Ann Lee", "Oak St remodel", "7", "3"},
             {"10/13", "Bo Diaz", "Smith kitchen", "6", "2"}},
            {"Column 1=Date", "Column 2=Person", "Column 3=Job", "Column 4=Ignore",
             "Column 5=Ignore"}},
           {"a header-less column of ranges in 60 % of its cells",
            {{"10/12", "Ann Lee", "Oak St remodel", "7-3:30"},
             {"10/13", "Bo Diaz", "Smith kitchen", "7-3:30"},
             {"10/14", "Cy Ortiz", "Elm St remodel", "6-2"},
             {"10/15", "Di Park", "Oak St remodel", "late"},
             {"10/16", "Ed Moss", "Oak St remodel", "early"}},
            {"Column 1=Date", "Column 2=Person", "Column 3=Job", "Column 4=Time"}},
           {"a header-less column of day-off words",
            {{"10/12", "Ann Lee", "Oak St remodel", "off"},
             {"10/13", "Bo Diaz", "Smith kitchen", "PTO"},
             {"10/14", "Cy Ortiz", "Elm St remodel", "sick"}},
            {"Column 1=Date", "Column 2=Person", "Column 3=Job", "Column 4=Status"}},
           {"Spanish headers",
            {{"Fecha", "Nombre", "Obra", "Entrada", "Salida", "Estado", "Notas"},
             {"12/10", "Ana Ruiz", "Calle Sol 12", "7:00", "15:00", "", "llevar escalera"},
             {"13/10", "Luis Mora", "Casa Vega", "7:00", "15:00", "", ""}},
            {"Fecha=Date", "Nombre=Person", "Obra=Job", "Entrada=Start time", "Salida=End time",
             "Notas=Note"}},
           {"a Job # column is the job only when nothing else is",
            {{"Date", "Name", "Job #"},
             {"10/12", "Ann Lee", "4512"},
             {"10/13", "Bo Diaz", "Smith"}},
            {"Date=Date", "Name=Person", "Job #=Job"}},
           {"a Job # column beside a site column",
            {{"Date", "Name", "Site", "Job #"},
             {"10/12", "Ann Lee", "Oak St remodel", "4512"},
             {"10/13", "Bo Diaz", "Smith kitchen", "4513"}},
            {"Date=Date", "Name=Person", "Site=Job", "Job #=Ignore"}},
           {"Hours of numbers are ignored, an empty Notes column is not listed",
            {{"Date", "Name", "Job", "Hours", "Notes"},
             {"10/12", "Ann Lee", "Oak St remodel", "8"},
             {"10/13", "Bo Diaz", "Smith kitchen", "7.5"}},
            {"Date=Date", "Name=Person", "Job=Job", "Hours=Ignore"}},
           {"a Staff column becomes the people when nothing else does",
            {{"Date", "Staff", "Job"},
             {"10/12", "Ann Lee", "Oak St remodel"},
             {"10/13", "Bo Diaz", "Smith kitchen"}},
            {"Date=Date", "Staff=Person", "Job=Job"}},
       }) {
    // Each case is read with no answers and no model, so the roles come from the sheet alone.
    const auto reading = read_rows(c.rows);
    ASSERT_TRUE(reading) << c.what;
    EXPECT_EQ(columns(*reading), c.columns) << c.what;
    // The columns read as the entries' day are day columns; a date or weekday
    // column left unread ("When", "Day" beside a date column) is not.
    for (const Column& column : reading->columns) {
      // `day` is set exactly on the columns whose role is Date or Day. A second date or weekday
      // column that was set to Ignore, such as "When" or "Day" beside a date column, must have
      // `day` false.
      EXPECT_EQ(column.day, column.role == "Date" || column.role == "Day")
          << c.what << ": " << column.header;
    }
  }
}

// Column 2 holds surnames that fit neither role well, so it reads as Ignore until an answer names
// it.
TEST(Columns, AnsweredRolesComeFirst) {
  // Column 2 reads as neither people nor a job on its own (Rivera, Tucker).
  const Rows rows = {{"10/12", "Rivera", "Ann Lee", "Oak St remodel"},
                     {"10/13", "Tucker", "Bo Diaz", "Smith kitchen"}};
  struct Case {
    const char* what;
    Answers answers;
    Lines columns;
  };
  // Answers are applied before roles are counted. A pick of Job for Column 2 pushes the real job
  // column to Ignore, and a pick of Time leaves Column 4 as the job.
  for (const Case& c : std::vector<Case>{
           {"a pick of Job wins over the job column's counts",
            answers_of({role_pick("Column 2", "Job")}),
            {"Column 1=Date", "Column 2=Job", "Column 3=Person", "Column 4=Ignore"}},
           {"a pick of site means Job",
            answers_of({role_pick("column  2", "site")}),
            {"Column 1=Date", "Column 2=Job", "Column 3=Person", "Column 4=Ignore"}},
           {"a pick of Time",
            answers_of({role_pick("Column 2", "Time")}),
            {"Column 1=Date", "Column 2=Time", "Column 3=Person", "Column 4=Job"}},
           {"a pick of Person",
            answers_of({role_pick("Column 2", "Person")}),
            {"Column 1=Date", "Column 2=Person", "Column 3=Person", "Column 4=Job"}},
           {"a pick of Ignore for the job column",
            answers_of({role_pick("Column 4", "Ignore")}),
            {"Column 1=Date", "Column 2=Job", "Column 3=Person", "Column 4=Ignore"}},
           {"the latest answer counts",
            answers_of({role_pick("Column 2", "Person"), role_pick("Column 2", "Time")}),
            {"Column 1=Date", "Column 2=Time", "Column 3=Person", "Column 4=Job"}},
           {"a pick that is no role, and yes, are no answer",
            answers_of(
                {role_pick("Column 2", "Worker"), {ColumnRole{"Column 4", {}, {}}, AnswerYes{}}}),
            {"Column 1=Date", "Column 2=Ignore", "Column 3=Person", "Column 4=Job"}},
           {"a date column picked by the user",
            answers_of({role_pick("Column 1", "Ignore"), role_pick("Column 2", "Date")}),
            {"Column 1=Ignore", "Column 2=Date", "Column 3=Person", "Column 4=Job"}},
       }) {
    // Every case reads the same rows with its own answers, no model and the default "today".
    const auto reading = read_rows(rows, c.answers);
    ASSERT_TRUE(reading) << c.what;
    EXPECT_EQ(columns(*reading), c.columns) << c.what;
  }
}

// When a header-less column is close between person and site, the matcher is asked once. A user's
// answer or a header row means nobody is asked.
TEST(Columns, CloseNameColumnAsksTheMatcherThenTheUser) {
  // Column 2: eight surnames that read as people and sites alike, and one
  // first name: person mean 0.49, site mean 0.43.
  Rows rows;
  // Nine rows share a date, a person and a job; only Column 2 changes from row to row.
  for (const char* name :
       {"Smith", "Jones", "Miller", "Rivera", "Tucker", "Hill", "Main", "Oakley", "Parker"})
    rows.push_back({"10/12", name, "Ann Lee", "Oak St remodel"});
  // The samples the matcher is expected to receive: the first eight names, without "Parker".
  const Lines samples = {"Smith", "Jones", "Miller", "Rivera", "Tucker", "Hill", "Main", "Oakley"};

  // (An answer the model writes that is neither role is no reply: the
  // engine's own tests read those.)
  struct Case {
    const char* what;
    std::optional<ColumnGuess> reply;
    Lines columns;
    Lines questions;
  };
  // Asked only when the matcher gives no reply. The column then stays Person, the choice shown in
  // the question.
  const char* question = "column_role:column 2 [Person] [Job] chosen Person";
  for (const Case& c : std::vector<Case>{
           {"no reply",
            std::nullopt,
            {"Column 1=Date", "Column 2=Person", "Column 3=Person", "Column 4=Job"},
            {question}},
           {"person",
            ColumnGuess::Person,
            {"Column 1=Date", "Column 2=Person", "Column 3=Person", "Column 4=Job"},
            {}},
           {"site",
            ColumnGuess::Site,
            {"Column 1=Date", "Column 2=Job", "Column 3=Person", "Column 4=Ignore"},
            {}},
       }) {
    // A fresh fake for each case, so `columns_asked` counts the calls of this reading alone.
    testing::FakeMatcher matcher;
    // `nullopt` stands for no reply. Person and Site are the two answers the reading is expected
    // to act on.
    matcher.column_role = c.reply;
    const auto reading = read_rows(rows, {}, matcher);
    const std::string what = c.what;
    ASSERT_TRUE(reading) << what;
    EXPECT_EQ(columns(*reading), c.columns) << what;
    EXPECT_EQ(questions(*reading), c.questions) << what;
    // The matcher is asked exactly once in every case, including when its reply decides the column
    // and no question is raised.
    ASSERT_EQ(matcher.columns_asked.size(), 1u) << what;
    EXPECT_EQ(matcher.columns_asked[0].first, "Column 2");
    EXPECT_EQ(matcher.columns_asked[0].second, samples);
  }

  // The user's pick settles it: nobody is asked.
  const testing::FakeMatcher matcher;
  const auto answered = read_rows(rows, answers_of({role_pick("Column 2", "Job")}), matcher);
  ASSERT_TRUE(answered);
  EXPECT_TRUE(matcher.columns_asked.empty());
  EXPECT_TRUE(answered->questions.empty());

  // Under a header row the matcher is never asked and nothing is raised.
  Rows headed = rows;
  headed.insert(headed.begin(), {"Date", "Others", "Name", "Job"});
  const testing::FakeMatcher quiet;
  const auto with_header = read_rows(headed, {}, quiet);
  ASSERT_TRUE(with_header);
  EXPECT_TRUE(quiet.columns_asked.empty());
  EXPECT_TRUE(with_header->questions.empty());
}

// Shared shape for the row cases. The defaults mean no unread rows, no questions, no answers and
// "today" a Wednesday, so most cases list only their rows and lines.
struct RowCase {
  const char* what;
  Rows rows;
  Lines lines;
  std::uint64_t unread = 0;
  Lines questions = {};
  Answers answers = {};
  Date today = kWednesday;
};

// Checks lines, the unread count and the questions together. A case that expects no questions
// fails if any question is raised.
void expect_rows(const RowCase& c) {
  // The matcher is always `kNoModel` here, so no row case depends on a model's reply.
  const auto reading = read_rows(c.rows, c.answers, kNoModel, c.today);
  ASSERT_TRUE(reading) << c.what;
  EXPECT_EQ(lines(*reading), c.lines) << c.what;
  EXPECT_EQ(reading->unread, c.unread) << c.what;
  EXPECT_EQ(questions(*reading), c.questions) << c.what;
}

// Dates taken from week headings, from weekday cells, from date headings over rows, and from date
// cells in day-first or month-first order.
TEST(Rows, DatesFromHeadingsWeekdaysAndDateCells) {
  // In the first case, "Week of 10/12" inside the list starts a new week. The later Mon row reads
  // as 10/12, not 10/5.
  for (const RowCase& c : std::vector<RowCase>{
           {"weekdays in the week of the heading above the list, then of one inside it",
            {{"Week of 10/5"},
             {"Day", "Name", "Job"},
             {"Mon", "Ann Lee", "Oak St remodel"},
             {"Tue", "Bo Diaz", "Smith kitchen"},
             {"Week of 10/12"},
             {"Mon", "Ann Lee", "Oak St remodel"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/6 Bo Diaz @ Smith kitchen",
             "10/12 Ann Lee @ Oak St remodel"}},
           {"a week-ending heading gives the Monday of its week",
            {{"Day", "Name", "Job"},
             {"W/E 10/16"},
             {"Mon", "Ann Lee", "Oak St remodel"},
             {"Fri", "Bo Diaz", "Smith kitchen"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/16 Bo Diaz @ Smith kitchen"}},
           {"weekdays without a heading: this week",
            {{"Day", "Name", "Job"},
             {"Mon", "Ann Lee", "Oak St remodel"},
             {"Fri", "Bo Diaz", "Smith kitchen"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/9 Bo Diaz @ Smith kitchen"}},
           {"weekdays without a heading on a Saturday: next week",
            {{"Day", "Name", "Job"},
             {"Mon", "Ann Lee", "Oak St remodel"},
             {"Fri", "Bo Diaz", "Smith kitchen"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/16 Bo Diaz @ Smith kitchen"},
            0,
            {},
            {},
            kSaturday},
           {"date headings date the rows under them; rows above the first are unread",
            {{"Name", "Job"},
             {"Cy Ortiz", "Elm St remodel"},
             {"Mon 10/5"},
             {"Ann Lee", "Oak St remodel"},
             {"Bo Diaz", "Smith kitchen"},
             {"Tue 10/6"},
             {"Ann Lee", "Smith kitchen"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/5 Bo Diaz @ Smith kitchen",
             "10/6 Ann Lee @ Smith kitchen"},
            1},
           {"13/10/2026 makes the whole column day first",
            {{"Date", "Name", "Job"},
             {"5/10/2026", "Ann Lee", "Oak St remodel"},
             {"13/10/2026", "Bo Diaz", "Smith kitchen"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/13 Bo Diaz @ Smith kitchen"}},
           {"one 10/13/2026 makes it month first",
            {{"Date", "Name", "Job"},
             {"13/10/2026", "Cy Ortiz", "Elm St remodel"},
             {"5/10/2026", "Ann Lee", "Oak St remodel"},
             {"10/13/2026", "Bo Diaz", "Smith kitchen"}},
            {"5/10 Ann Lee @ Oak St remodel", "10/13 Bo Diaz @ Smith kitchen"},
            1},
           {"a spreadsheet date serial in a text cell",
            {{"Date", "Name", "Job"},
             {"46300", "Ann Lee", "Oak St remodel"},
             {"46301", "Bo Diaz", "Smith kitchen"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/6 Bo Diaz @ Smith kitchen"}},
       }) {
    // Cases run one after another with no shared state between them.
    expect_rows(c);
  }
}

// Under a heading that names the first weekday of its section the week runs
// from the heading's own date; a week-ending heading on the section's last
// day does the same; a week-of heading on a weekend day the section never
// names starts the week after it; any other heading gives the Monday of its
// week.
TEST(Rows, WeeksThatDoNotStartOnMonday) {
  // A list that runs Sunday to Saturday. Under a Sunday 10/11 heading it becomes 10/11, 10/12,
  // 10/13 and 10/17, as `week_of_11` lists.
  const Rows sun_to_sat = {{"Sun", "Ann Lee", "Oak St remodel"},
                           {"Mon", "Bo Diaz", "Smith kitchen"},
                           {"Tue", "Ann Lee", "Smith kitchen"},
                           {"Sat", "Bo Diaz", "Oak St remodel"}};
  // Places the heading above the header row, so the heading dates the whole list and is not a
  // section inside it.
  const auto under = [&](std::vector<std::string> heading, const Rows& body) {
    Rows rows = {std::move(heading), {"Day", "Name", "Job"}};
    rows.insert(rows.end(), body.begin(), body.end());
    return rows;
  };
  // Weekdays only. Each heading below either snaps to Monday 10/12 or starts the week after the
  // heading.
  const Rows mon_to_fri = {{"Mon", "Ann Lee", "Smith kitchen"},
                           {"Tue", "Bo Diaz", "Smith kitchen"},
                           {"Wed", "Bo Diaz", "Oak St remodel"},
                           {"Fri", "Ann Lee", "Oak St remodel"}};
  // Expected lines for rows dated from Monday 10/12: Mon 12, Tue 13, Wed 14 and Fri 16.
  const Lines after_11 = {"10/12 Ann Lee @ Smith kitchen", "10/13 Bo Diaz @ Smith kitchen",
                          "10/14 Bo Diaz @ Oak St remodel", "10/16 Ann Lee @ Oak St remodel"};
  // Expected lines for the Sunday-start list: Sun 11, Mon 12, Tue 13, Sat 17.
  const Lines week_of_11 = {"10/11 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Smith kitchen",
                            "10/13 Ann Lee @ Smith kitchen", "10/17 Bo Diaz @ Oak St remodel"};
  // The Saturday "Week beginning 10/10" case reorders the same rows by person. The expected lines
  // keep that row order and still land in the week after the heading.
  for (const RowCase& c : std::vector<RowCase>{
           {"a Sunday heading over a list from Sunday", under({"Week of 10/11/2026"}, sun_to_sat),
            week_of_11},
           {"a Saturday week-ending heading over the same list",
            under({"Week ending 10/17"}, sun_to_sat), week_of_11},
           {"a heading inside the list starts a new section",
            {{"Day", "Name", "Job"},
             {"Week of 10/4"},
             {"Sun", "Ann Lee", "Oak St remodel"},
             {"Sat", "Bo Diaz", "Smith kitchen"},
             {"Week of 10/11"},
             {"Sun", "Ann Lee", "Oak St remodel"},
             {"Mon", "Bo Diaz", "Smith kitchen"}},
            {"10/4 Ann Lee @ Oak St remodel", "10/10 Bo Diaz @ Smith kitchen",
             "10/11 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Smith kitchen"}},
           {"a Sunday heading over a list from Monday keeps the Monday of its week",
            under({"Week of 10/11"},
                  {{"Mon", "Ann Lee", "Oak St remodel"}, {"Sun", "Bo Diaz", "Smith kitchen"}}),
            {"10/5 Ann Lee @ Oak St remodel", "10/11 Bo Diaz @ Smith kitchen"}},
           {"a Sunday heading over Monday to Friday rows: the week that follows",
            under({"Week of Sun 10/11"}, mon_to_fri), after_11},
           {"a Saturday heading over the same rows, sorted by person",
            under({"Week beginning 10/10"},
                  {mon_to_fri[3], mon_to_fri[0], mon_to_fri[2], mon_to_fri[1]}),
            {"10/16 Ann Lee @ Oak St remodel", "10/12 Ann Lee @ Smith kitchen",
             "10/14 Bo Diaz @ Oak St remodel", "10/13 Bo Diaz @ Smith kitchen"}},
           {"a Wednesday heading over the same rows snaps back to its Monday",
            under({"Week of Wed 10/14"}, mon_to_fri), after_11},
           {"W/E Saturday over the same rows snaps back", under({"W/E Sat 10/17"}, mon_to_fri),
            after_11},
           {"week ending Sunday over the same rows snaps back",
            under({"Week ending Sun 10/18"}, mon_to_fri), after_11},
           {"sections under Sunday headings inside the list",
            {{"Day", "Name", "Job"},
             {"Week of 10/4"},
             {"Mon", "Ann Lee", "Oak St remodel"},
             {"Fri", "Bo Diaz", "Smith kitchen"},
             {"Week of 10/11"},
             {"Tue", "Ann Lee", "Oak St remodel"},
             {"Mon", "Bo Diaz", "Smith kitchen"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/9 Bo Diaz @ Smith kitchen",
             "10/13 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Smith kitchen"}},
           {"single day rows under a Sunday heading",
            {{"Week of 10/11"},
             {"Name", "Job"},
             {"Monday"},
             {"Ann Lee", "Oak St remodel"},
             {"Tuesday"},
             {"Bo Diaz", "Smith kitchen"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/13 Bo Diaz @ Smith kitchen"}},
           {"day cells without their month, under a heading",
            under({"Week of 10/12-10/16"}, {{"Mon 12", "Ann Lee", "Oak St remodel"},
                                            {"Tue 13th", "Bo Diaz", "Smith kitchen"}}),
            {"10/12 Ann Lee @ Oak St remodel", "10/13 Bo Diaz @ Smith kitchen"}},
       }) {
    // Each case is read with a Wednesday "today", though the headings decide the weeks.
    expect_rows(c);
  }
}

// A date column whose every number is 12 or less takes the order whose dates
// lie close together, as a header run does.
TEST(Rows, DayOrderOfAColumnOfSmallNumbers) {
  // When every day and month is 12 or less, the order is chosen by how close together the dates
  // lie. Header language can settle it when all dates are one day.
  for (const RowCase& c : std::vector<RowCase>{
           {"five days of October written day first",
            {{"Fecha", "Nombre", "Obra"},
             {"5/10/2026", "Ana López", "Calle Roble"},
             {"7/10/2026", "Bruno Díaz", "Calle Olmo"},
             {"9/10/2026", "Ana López", "Calle Olmo"}},
            {"10/5 Ana López @ Calle Roble", "10/7 Bruno Díaz @ Calle Olmo",
             "10/9 Ana López @ Calle Olmo"}},
           {"dates close together month first stay month first",
            {{"Date", "Name", "Job"},
             {"10/5/2026", "Ann Lee", "Oak St remodel"},
             {"10/9/2026", "Bo Diaz", "Smith kitchen"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/9 Bo Diaz @ Smith kitchen"}},
           {"far apart in both orders: month first",
            {{"Date", "Name", "Job"},
             {"1/5/2026", "Ann Lee", "Oak St remodel"},
             {"3/10/2026", "Bo Diaz", "Smith kitchen"}},
            {"1/5 Ann Lee @ Oak St remodel", "3/10 Bo Diaz @ Smith kitchen"}},
           {"Spanish headings write the day first, though every date is one day",
            {{"Fecha", "Nombre", "Obra", "Entrada", "Salida"},
             {"12/10/2026", "Ana López", "Calle Roble", "7:00", "15:00"},
             {"12/10/2026", "Bruno Díaz", "Calle Olmo", "7:00", "15:00"}},
            {"10/12 Ana López @ Calle Roble 07:00-15:00",
             "10/12 Bruno Díaz @ Calle Olmo 07:00-15:00"}},
           {"English headings leave one day month first",
            {{"Date", "Name", "Job", "Start", "End"},
             {"12/10/2026", "Ann Lee", "Oak St remodel", "7:00", "15:00"},
             {"12/10/2026", "Bo Diaz", "Smith kitchen", "7:00", "15:00"}},
            {"12/10 Ann Lee @ Oak St remodel 07:00-15:00",
             "12/10 Bo Diaz @ Smith kitchen 07:00-15:00"}},
           {"a heading's range settles the column's order",
            {{"Semana 12/10 - 16/10"},
             {"Date", "Name", "Job"},
             {"12/10/2026", "Ann Lee", "Oak St remodel"}},
            {"10/12 Ann Lee @ Oak St remodel"}},
           {"a spreadsheet date counts in both orders",
            {{"Date", "Name", "Job"},
             {"2026-10-05", "Ann Lee", "Oak St remodel"},
             {"6/10/2026", "Bo Diaz", "Smith kitchen"}},
            {"10/5 Ann Lee @ Oak St remodel", "10/6 Bo Diaz @ Smith kitchen"}},
       }) {
    // The spreadsheet-date case shows that an ISO date counts as the same day in both orders, so
    // "6/10/2026" beside it reads as 10/6.
    expect_rows(c);
  }
}

// Lines inside a list that name their week without "week of" move the week
// on as a "week of" heading does; a "week of" heading takes the sheet's order
// of day and month. A line that is one date stays the date of its rows.
TEST(Rows, WeekLinesThatNameTheirDates) {
  // Lines inside a list that give a range or a "Semana del" date move the week along. A line of
  // one date dates the rows under it.
  for (const RowCase& c : std::vector<RowCase>{
           {"a range after a week-of heading",
            {{"Day", "Name", "Job"},
             {"Week of 10/5"},
             {"Mon", "Ann Lee", "Oak St"},
             {"Oct 19-23"},
             {"Tue", "Ann Lee", "Elm St"}},
            {"10/5 Ann Lee @ Oak St", "10/20 Ann Lee @ Elm St"}},
           {"a Spanish week heading inside a Spanish list",
            {{"Dia", "Nombre", "Obra"},
             {"Semana del 12/10/2026"},
             {"Lun", "Ana Ruiz", "Oak St"},
             {"Semana del 19/10/2026"},
             {"Mie", "Ana Ruiz", "Elm St"}},
            {"10/12 Ana Ruiz @ Oak St", "10/21 Ana Ruiz @ Elm St"}},
           {"a line of one date",
            {{"Name", "Job"}, {"Oct 14"}, {"Ann Lee", "Oak St"}},
            {"10/14 Ann Lee @ Oak St"}},
       }) {
    // In the Spanish case, "Mie" in the next week reads as 10/21, two days after the second
    // heading's Monday.
    expect_rows(c);
  }
}

// "Mar" in a column of weekdays written with their days is martes; in a
// column of month dates, or written before a numeric date, it keeps its
// reading.
TEST(Rows, SpanishTuesdayWithItsDay) {
  // "Mar" reads as the weekday only where its column holds weekdays with day numbers.
  for (const RowCase& c : std::vector<RowCase>{
           {"among weekdays with their days",
            {{"Dia", "Nombre", "Obra"},
             {"Lun 12", "Ana Ruiz", "Oak St"},
             {"Mar 13", "Ana Ruiz", "Elm St"},
             {"Mie 14", "Ana Ruiz", "Oak St"}},
            {"10/12 Ana Ruiz @ Oak St", "10/13 Ana Ruiz @ Elm St", "10/14 Ana Ruiz @ Oak St"}},
           {"among month dates",
            {{"Date", "Name", "Job"},
             {"Mar 12", "Ann Lee", "Oak St"},
             {"Mar 13", "Ann Lee", "Elm St"}},
            {"3/12 Ann Lee @ Oak St", "3/13 Ann Lee @ Elm St"}},
       }) {
    // In the month-date case "Mar 12" is March 12, printed as "3/12".
    expect_rows(c);
  }
  // Before a numeric date "Mar" is the weekday written beside it, and asked about.
  const auto reading = read_rows({{"Date", "Name", "Job"}, {"Mar 3/10", "Ann Lee", "Oak St"}});
  ASSERT_TRUE(reading);
  EXPECT_EQ(lines(*reading), (Lines{"3/10 Ann Lee @ Oak St"}));
  EXPECT_EQ(questions(*reading).size(), 1u);
}

// A column of hours beside a day column ("Mon 12" | ... | "7-15") holds
// times, headed or not: "7-15" is no 15 July there. A column headed as
// hours is never the dates. Alone, such numbers stay dates.
TEST(Rows, HoursBesideADayColumnAreTimes) {
  // Hour ranges beside a day column are read as times whether the column is headed Hours, Horario
  // or nothing.
  for (const RowCase& c : std::vector<RowCase>{
           {"headed Hours",
            {{"Day", "Name", "Job", "Hours"},
             {"Mon 12", "Ann Lee", "Oak St", "7-15"},
             {"Tue 13", "Ann Lee", "Elm St", "9-13"}},
            {"10/12 Ann Lee @ Oak St 07:00-15:00", "10/13 Ann Lee @ Elm St 09:00-13:00"}},
           {"headed Horario, days repeated",
            {{"Dia", "Nombre", "Obra", "Horario"},
             {"Lun 12", "Ana Ruiz", "Oak St", "7-15"},
             {"Lun 12", "Ana Ruiz", "Elm St", "9-13"},
             {"Mar 13", "Ana Ruiz", "Oak St", "7-15"},
             {"Mar 13", "Ana Ruiz", "Elm St", "9-13"}},
            {"10/12 Ana Ruiz @ Oak St 07:00-15:00", "10/12 Ana Ruiz @ Elm St 09:00-13:00",
             "10/13 Ana Ruiz @ Oak St 07:00-15:00", "10/13 Ana Ruiz @ Elm St 09:00-13:00"}},
           {"not headed",
            {{"Day", "Name", "Job", ""},
             {"Mon 12", "Ann Lee", "Oak St", "7-15"},
             {"Tue 13", "Ann Lee", "Elm St", "9-13"}},
            {"10/12 Ann Lee @ Oak St 07:00-15:00", "10/13 Ann Lee @ Elm St 09:00-13:00"}},
           {"alone, the numbers are the dates",
            {{"When", "Name", "Job"},
             {"10-12", "Ann Lee", "Oak St"},
             {"10-13", "Ann Lee", "Elm St"}},
            {"10/12 Ann Lee @ Oak St", "10/13 Ann Lee @ Elm St"}},
       }) {
    // Each expected line shows times padded to two-digit hours, such as "07:00-15:00".
    expect_rows(c);
  }
}

// Start and end date columns (or From and To), or a range in one cell, book
// every working day of the range; the weekend only where the range starts or
// ends on it. A single day or an end before the start books the start alone.
TEST(Rows, DateRangesInStartAndEndColumns) {
  // A Start Date and End Date pair fills every working day between the two. 10/9 to 10/13 gives
  // 10/9, 10/12 and 10/13, skipping the weekend in between.
  for (const RowCase& c : std::vector<RowCase>{
           {"start and end dates",
            {{"Name", "Job", "Start Date", "End Date"},
             {"Ann Lee", "Oak St", "10/9/2026", "10/13/2026"},
             {"Bo Park", "Elm St", "10/14/2026", "10/14/2026"}},
            {"10/9 Ann Lee @ Oak St", "10/12 Ann Lee @ Oak St", "10/13 Ann Lee @ Oak St",
             "10/14 Bo Park @ Elm St"}},
           {"from and to, over a weekend it names",
            {{"Name", "Job", "From", "To"},
             {"Ann Lee", "Oak St", "10/16", "10/18"},
             {"Bo Park", "Elm St", "10/14", "10/12"}},
            {"10/16 Ann Lee @ Oak St", "10/17 Ann Lee @ Oak St", "10/18 Ann Lee @ Oak St",
             "10/14 Bo Park @ Elm St"}},
           {"a range in one cell, and a day",
            {{"Name", "Job", "Dates"},
             {"Ann Lee", "Oak St", "10/12-10/14"},
             {"Bo Park", "Elm St", "Oct 13 - 14"},
             {"Cy Moss", "Elm St", "10/12"}},
            {"10/12 Ann Lee @ Oak St", "10/13 Ann Lee @ Oak St", "10/14 Ann Lee @ Oak St",
             "10/13 Bo Park @ Elm St", "10/14 Bo Park @ Elm St", "10/12 Cy Moss @ Elm St"}},
           {"an end column of times is no range",
            {{"Date", "Name", "Job", "Start", "End"}, {"10/12", "Ann Lee", "Oak St", "7", "3"}},
            {"10/12 Ann Lee @ Oak St 07:00-15:00"}},
       }) {
    expect_rows(c);
  }
}

// A time column may give a part of the day; a range whose ends are written
// alike is left out and named.
TEST(Rows, PartsOfTheDayInTheTimeColumn) {
  // A time cell may hold AM, PM or half day instead of hours, and a range whose ends are written
  // alike is left without a time.
  for (const RowCase& c : std::vector<RowCase>{
           {"AM, PM and half day",
            {{"Date", "Name", "Job", "Time"},
             {"10/12", "Ann Lee", "Oak St remodel", "AM"},
             {"10/12", "Ann Lee", "Smith kitchen", "PM"},
             {"10/13", "Bo Diaz", "Smith kitchen", "half day"},
             {"10/13", "Cy Ortiz", "Elm St remodel", "7-3"}},
            {"10/12 Ann Lee @ Oak St remodel part=Morning",
             "10/12 Ann Lee @ Smith kitchen part=Afternoon",
             "10/13 Bo Diaz @ Smith kitchen part=HalfDay",
             "10/13 Cy Ortiz @ Elm St remodel 07:00-15:00"}},
           {"a header-less column of parts of the day",
            {{"10/12", "Ann Lee", "Oak St remodel", "a.m."},
             {"10/12", "Ann Lee", "Smith kitchen", "p.m."}},
            {"10/12 Ann Lee @ Oak St remodel part=Morning",
             "10/12 Ann Lee @ Smith kitchen part=Afternoon"}},
           {"both ends alike: no time, one question",
            {{"Date", "Name", "Job", "Time"},
             {"10/12", "Ann Lee", "Oak St remodel", "8:00-8:00"},
             {"10/13", "Ann Lee", "Oak St remodel", "8:00-8:00"},
             {"10/14", "Ann Lee", "Oak St remodel", "8am-8pm"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/13 Ann Lee @ Oak St remodel",
             "10/14 Ann Lee @ Oak St remodel 08:00-20:00"},
            0,
            {"cell_meaning:8:00-8:00"}},
           {"start and end cells alike",
            {{"Date", "Name", "Job", "Start", "End"},
             {"10/12", "Ann Lee", "Oak St remodel", "8:00", "8:00"},
             {"10/13", "Ann Lee", "Oak St remodel", "8:00", "4:00"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/13 Ann Lee @ Oak St remodel 08:00-16:00"},
            0,
            {"cell_meaning:8:00-8:00"}},
       }) {
    // The start and end case raises the same key, "8:00-8:00", from two separate cells, so equal
    // ends are named the same way in both layouts.
    expect_rows(c);
  }
}

// Two rows write a weekday that is not the date's own, with different spacing. They must raise a
// single question and share its answer.
TEST(Rows, WeekdayThatIsNotTheDatesOwn) {
  // 10/14/2026 is a Wednesday.
  const Rows rows = {{"Date", "Name", "Job"},
                     {"Tue 10/14/2026", "Ann Lee", "Oak St remodel"},
                     {"Tue  10/14/2026", "Bo Diaz", "Smith kitchen"},
                     {"Thu 10/15/2026", "Cy Ortiz", "Elm St remodel"}};
  // The answer's question is built from the single-space text. It is expected to apply to the row
  // written with two spaces too.
  const Question asked = WeekdayMismatch{"Tue 10/14/2026", ymd(2026, 10, 14)};
  // The key is lower-cased, and the date used while unanswered is 10/14, the written date.
  const Lines question = {"weekday_mismatch:tue 10/14/2026 used 10/14"};
  // Unanswered or yes keeps 10/14. No moves both rows to the Tuesday of that week, 10/13. The
  // Thursday row is right and never changes.
  for (const RowCase& c : std::vector<RowCase>{
           {"not answered: the date stays, asked once",
            rows,
            {"10/14 Ann Lee @ Oak St remodel", "10/14 Bo Diaz @ Smith kitchen",
             "10/15 Cy Ortiz @ Elm St remodel"},
            0,
            question},
           {"no: the written weekday of that week",
            rows,
            {"10/13 Ann Lee @ Oak St remodel", "10/13 Bo Diaz @ Smith kitchen",
             "10/15 Cy Ortiz @ Elm St remodel"},
            0,
            question,
            answers_of({{asked, AnswerNo{}}})},
           {"yes: the date stays",
            rows,
            {"10/14 Ann Lee @ Oak St remodel", "10/14 Bo Diaz @ Smith kitchen",
             "10/15 Cy Ortiz @ Elm St remodel"},
            0,
            question,
            answers_of({{asked, AnswerYes{}}})},
       }) {
    expect_rows(c);
  }
}

TEST(Rows, BlankDatesAndJobsRepeatTheCellAbove) {
  // One blank date under a dated row. It is carried down, and "fill_down:date:1" is raised.
  const Rows dates = {{"Date", "Name", "Job"},
                      {"10/12", "Ann Lee", "Oak St remodel"},
                      {"", "Bo Diaz", "Smith kitchen"},
                      {"10/13", "Cy Ortiz", "Elm St remodel"}};
  // Blank jobs under a job. The last row's Status says PTO, so that row reads as a day off and not
  // as a carried job.
  const Rows jobs = {{"Date", "Name", "Job", "Status"},
                     {"10/12", "Ann Lee", "Oak St remodel", ""},
                     {"10/12", "Bo Diaz", "", ""},
                     {"10/12", "Cy Ortiz", "", "PTO"}};
  // A No answer to a fill-down leaves the cell blank, so the row loses its date and counts as
  // unread. A No answered where nothing needs filling is still listed among the questions.
  for (const RowCase& c : std::vector<RowCase>{
           {"a blank date under a dated row",
            dates,
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Smith kitchen",
             "10/13 Cy Ortiz @ Elm St remodel"},
            0,
            {"fill_down:date:1"}},
           {"answered no: it stays blank",
            dates,
            {"10/12 Ann Lee @ Oak St remodel", "10/13 Cy Ortiz @ Elm St remodel"},
            1,
            {"fill_down:date:1"},
            answers_of({{FillDown{"Date", 1}, AnswerNo{}}})},
           {"a date on every row: nothing to fill, nothing asked",
            jobs,
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Oak St remodel",
             "10/12 Cy Ortiz off=PTO"},
            0,
            {"fill_down:job:1"}},
           {"a date on every row, answered no: the answer is still listed",
            jobs,
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Oak St remodel",
             "10/12 Cy Ortiz off=PTO"},
            0,
            {"fill_down:date:1", "fill_down:job:1"},
            answers_of({{FillDown{"Date", 1}, AnswerNo{}}})},
           {"a blank job, but not in a row with a day-off word",
            jobs,
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Oak St remodel",
             "10/12 Cy Ortiz off=PTO"},
            0,
            {"fill_down:job:1"}},
           {"a blank job beside a name that says its day off: not filled, not asked",
            {{"Date", "Name", "Job"},
             {"10/12", "Ann Lee", "Oak St remodel"},
             {"10/12", "Cy Ortiz - PTO", ""},
             {"10/12", "Dee Park (sick)", ""}},
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Cy Ortiz off=PTO", "10/12 Dee Park off=Sick"},
            0,
            {}},
           {"a name with a day off beside a blank job under a blank job still asks",
            {{"Date", "Name", "Job"},
             {"10/12", "Ann Lee", "Oak St remodel"},
             {"10/12", "Bo Diaz", ""},
             {"10/12", "Cy Ortiz - PTO", ""}},
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Oak St remodel",
             "10/12 Cy Ortiz off=PTO"},
            0,
            {"fill_down:job:1"}},
           {"header-less columns are named Date and Job",
            {{"10/12", "Ann Lee", "Oak St remodel", "7-3"},
             {"", "Bo Diaz", "", "7-3"},
             {"10/13", "Cy Ortiz", "Elm St remodel", "7-3"}},
            {"10/12 Ann Lee @ Oak St remodel 07:00-15:00",
             "10/12 Bo Diaz @ Oak St remodel 07:00-15:00",
             "10/13 Cy Ortiz @ Elm St remodel 07:00-15:00"},
            0,
            {"fill_down:date:0", "fill_down:job:0"}},
       }) {
    expect_rows(c);
  }
}

// The name column is carried down only when enough rows lack a name. Two gaps in ten stay apart,
// three are filled.
TEST(Rows, NamesCarryDownWhenManyRowsLackOne) {
  // Ten dated rows; the rows without a name take the one above when 30 % or
  // more of them lack one.
  const Lines names = {"Ann Lee",   "Bo Diaz", "Cy Ortiz", "Di Park",  "Ed Moss",
                       "Flo Reyes", "Gus Tan", "Hal Ruiz", "Ivy Chen", "Jo Kim"};
  // Builds ten dated rows under one header; the dates cycle 10/12 to 10/16.
  const auto rows_with_gaps = [&](std::size_t gaps) {
    Rows rows = {{"Date", "Name", "Job"}};
    for (std::size_t i = 0; i < names.size(); ++i) {
      // Blanks the names of rows 1, 4 and 7 in that order, stopping after `gaps` rows. With 2 that
      // is rows 1 and 4 (20 %), with 3 it is rows 1, 4 and 7 (30 %).
      const bool gap = i % 3 == 1 && i / 3 < gaps;
      rows.push_back({"10/" + std::to_string(12 + i % 5), gap ? "" : names[i], "Oak St remodel"});
    }
    return rows;
  };
  for (const std::size_t gaps : {2u, 3u}) {
    const auto reading = read_rows(rows_with_gaps(gaps));
    ASSERT_TRUE(reading);
    const Lines all = lines(*reading);
    // At 30 % every row is read. Row 1 (10/13) takes Ann Lee from row 0, and row 4 (10/16) takes
    // Di Park from row 3.
    if (gaps == 3) {
      EXPECT_EQ(all.size(), 10u);
      EXPECT_EQ(all[1], "10/13 Ann Lee @ Oak St remodel");
      EXPECT_EQ(all[4], "10/16 Di Park @ Oak St remodel");
      EXPECT_EQ(reading->unread, 0u);
    } else {
      EXPECT_EQ(all.size(), 8u);
      EXPECT_EQ(reading->unread, 2u);
    }
  }
}

// How person, job, status, time and note cells combine into assignments, including day-off words,
// open slots, holidays and bare numbers.
TEST(Rows, PeopleJobsTimesAndStatuses) {
  for (const RowCase& c : std::vector<RowCase>{
           {"two person columns, two jobs: job by job",
            {{"Date", "Name", "Helper", "Job"},
             {"10/12", "Ann Lee", "Bo Diaz", "Oak St remodel, Smith kitchen"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Bo Diaz @ Oak St remodel",
             "10/12 Ann Lee @ Smith kitchen", "10/12 Bo Diaz @ Smith kitchen"}},
           {"a status cell beside a job: work and a day off",
            {{"Date", "Name", "Job", "Status"}, {"10/12", "Ann Lee", "Oak St remodel", "PTO AM"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Ann Lee part=Morning off=PTO"}},
           {"a job cell that is only a day-off word",
            {{"Date", "Name", "Helper", "Job"},
             {"10/12", "Ann Lee", "Bo Diaz", "Vacation"},
             {"10/13", "Ann Lee", "Bo Diaz", "Elm St remodel"}},
            {"10/12 Ann Lee off=Vacation", "10/12 Bo Diaz off=Vacation",
             "10/13 Ann Lee @ Elm St remodel", "10/13 Bo Diaz @ Elm St remodel"}},
           {"an open-slot word among the people: a slot after each job's work",
            {{"Date", "Name", "Helper", "Job"},
             {"10/12", "Ann Lee", "TBD", "Oak St remodel, Smith kitchen"},
             {"10/13", "Ann Lee", "Bo Diaz", "Elm St remodel"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/12 open @ Oak St remodel unstaffed",
             "10/12 Ann Lee @ Smith kitchen", "10/12 open @ Smith kitchen unstaffed",
             "10/13 Ann Lee @ Elm St remodel", "10/13 Bo Diaz @ Elm St remodel"}},
           {"a person cell with only a day-off word marks the row's people",
            {{"Date", "Name", "Helper", "Job"},
             {"10/12", "Ann Lee", "off", "Oak St remodel"},
             {"10/13", "Ann Lee", "Bo Diaz", "Elm St remodel"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/12 Ann Lee off=Off",
             "10/13 Ann Lee @ Elm St remodel", "10/13 Bo Diaz @ Elm St remodel"}},
           // The person is off whatever the job column says, as in a grid.
           {"a name with a day-off word is a day off, not work",
            {{"Date", "Name", "Helper", "Job", "Notes"},
             {"10/12", "Ann Lee - sick", "Bo Diaz", "Oak St remodel", "call in"}},
            {"10/12 Bo Diaz @ Oak St remodel note=call in", "10/12 Ann Lee note=call in off=Sick"}},
           {"no job column: only day offs, other rows unread",
            {{"Date", "Name", "Status"},
             {"10/12", "Ann Lee", "Sick"},
             {"10/12", "Bo Diaz", ""},
             {"10/13", "Cy Ortiz - out", ""}},
            {"10/12 Ann Lee off=Sick", "10/13 Cy Ortiz off=Out"},
            1},
           {"start and end cells make the time",
            {{"Date", "Name", "Job", "Start", "End"},
             {"10/12", "Ann Lee", "Oak St remodel", "7:00", "3:30"},
             {"10/12", "Bo Diaz", "Smith kitchen", "22:00", "2:00"},
             {"10/12", "Cy Ortiz 6-2", "Elm St remodel", "7:00", "3:30"}},
            {"10/12 Ann Lee @ Oak St remodel 07:00-15:30",
             "10/12 Bo Diaz @ Smith kitchen 22:00-02:00",
             "10/12 Cy Ortiz @ Elm St remodel 06:00-14:00"}},
           {"a start and end pair replaces the Time column, also by nothing",
            {{"Date", "Name", "Job", "Time", "Start", "End"},
             {"10/12", "Ann Lee", "Oak St remodel", "7-3", "6:00", "14:00"},
             {"10/12", "Bo Diaz", "Smith kitchen", "7-3", "6:00", "later"},
             {"10/12", "Cy Ortiz", "Elm St remodel", "7-3", "", ""}},
            {"10/12 Ann Lee @ Oak St remodel 06:00-14:00", "10/12 Bo Diaz @ Smith kitchen",
             "10/12 Cy Ortiz @ Elm St remodel 07:00-15:00"}},
           {"notes of the person, the job and the row",
            {{"Date", "Name", "Job", "Notes"},
             {"10/12", "Ann Lee (late)", "Oak St remodel (gate 12)", "bring ladder"}},
            {"10/12 Ann Lee @ Oak St remodel note=late; gate 12; bring ladder"}},
           {"first names that begin like a month or a weekday, or name a holiday, surname first",
            {{"Date", "Name", "Job"},
             {"10/12", "Reyes, June", "Oak St remodel"},
             {"10/12", "Holloway, Monica", "Elm St remodel"},
             {"10/13", "Lee, Easter", "Oak St remodel"},
             {"10/13", "Park, August", "Elm St remodel"},
             {"10/14", "Lee, Easter", "Easter"}},
            {"10/12 Reyes, June @ Oak St remodel", "10/12 Holloway, Monica @ Elm St remodel",
             "10/13 Lee, Easter @ Oak St remodel", "10/13 Park, August @ Elm St remodel",
             "10/14 Lee, Easter off=Holiday"}},
           // The name column holds people: a holiday's name that is a first
           // name too is the person beside work, hours or a leave of one's
           // own, or on rows of several dates.
           {"a holiday's first name alone in the name column, as a person",
            {{"Date", "Name", "Job", "Start", "End"},
             {"10/12", "Easter", "Oak St remodel", "", ""},
             {"10/12", "Bo", "Elm St remodel", "7:00", "15:30"},
             {"10/13", "Easter", "", "7:00", "15:30"},
             {"10/14", "Easter", "Vacation", "", ""},
             {"10/15", "Easter", "Off", "", ""}},
            {"10/12 Easter @ Oak St remodel", "10/12 Bo @ Elm St remodel 07:00-15:30",
             "10/14 Easter off=Vacation", "10/15 Easter off=Off"},
            1},
           {"the guard: the whole crew's holiday, closed or off, on one date",
            {{"Date", "Name", "Job"},
             {"10/12", "Ann Lee", "Oak St remodel"},
             {"10/13", "Easter", "Closed"},
             {"10/14", "Christmas", ""},
             {"10/15", "Ann Lee", "Oak St remodel"}},
            {"10/12 Ann Lee @ Oak St remodel", "10/15 Ann Lee @ Oak St remodel"},
            2},
           {"the guard: a holiday row whose job cell says holiday",
            {{"Date", "Name", "Job"},
             {"10/12", "Ann Lee", "Oak St remodel"},
             {"10/13", "Easter", "Holiday"}},
            {"10/12 Ann Lee @ Oak St remodel"},
            1},
           {"texts that are numbers or dates are nobody; a bare job number is asked about",
            {{"Date", "Name", "Job"},
             {"10/12", "Ann Lee", "4512"},
             {"10/12", "Bo Diaz", "#4519"},
             {"10/12", "Cy Ortiz", "Tuesday"},
             {"10/12", "Dee Park", "2.5"}},
            {"10/12 Bo Diaz @ #4519"},
            3,
            {"cell_meaning:4512"}},
           {"a bare job number that another job's text ends in is that job's",
            {{"Date", "Name", "Job"},
             {"10/12", "Ann Lee", "4512"},
             {"10/12", "Bo Diaz", "Hillside Dental #4512"},
             {"10/12", "Cy Ortiz", "Tuesday"}},
            {"10/12 Ann Lee @ 4512", "10/12 Bo Diaz @ Hillside Dental #4512"},
            1},
       }) {
    expect_rows(c);
  }
}

// A person cell naming a crew is replaced by the members listed on the crew's own line below the
// list.
TEST(Rows, CrewNamesExpandIntoTheirMembers) {
  const auto reading = read_rows({{"Date", "Name", "Job"},
                                  {"10/12", "Crew 1", "Oak St remodel"},
                                  {"10/12", "Cy Ortiz", "Smith kitchen"},
                                  {"Crew 1: Rosa Vidal, Omar Quinn"}});
  ASSERT_TRUE(reading);
  // The members come in their listed order, and the crew line itself gives no assignment.
  EXPECT_EQ(lines(*reading),
            (Lines{"10/12 Rosa Vidal @ Oak St remodel", "10/12 Omar Quinn @ Oak St remodel",
                   "10/12 Cy Ortiz @ Smith kitchen"}));
  // `crew_used` tells the caller that at least one crew name was expanded.
  EXPECT_TRUE(reading->crew_used);
}

// A crew booked as it is written over its members ("Crew 1:", "Team 2 -") is
// that crew; a crew without a list stays the text as written.
TEST(Rows, CrewNamesWithAColonOrADash) {
  struct Case {
    const char* what;
    std::string person;
    Lines lines;
  };
  // Trailing ":", " -" or an em dash, and lower case, still match "Crew 1" in the crew list row.
  // "Crew 2" has no list and gives an open, unstaffed slot.
  const std::vector<Case> cases = {
      {"a colon",
       "Crew 1:",
       {"10/12 Rosa Vidal @ Oak St remodel", "10/12 Omar Quinn @ Oak St remodel"}},
      {"a dash",
       "crew 1 -",
       {"10/12 Rosa Vidal @ Oak St remodel", "10/12 Omar Quinn @ Oak St remodel"}},
      {"an em dash",
       "Crew 1\u2014",
       {"10/12 Rosa Vidal @ Oak St remodel", "10/12 Omar Quinn @ Oak St remodel"}},
      // A crew the crew lists leave out is nobody known: its job is open.
      {"another crew", "Crew 2:", {"10/12 open @ Oak St remodel unstaffed"}},
  };
  for (const Case& c : cases) {
    // The crew list is the last row in this layout, with the crew name in the first cell and one
    // member per cell after it.
    const auto reading = read_rows({{"Date", "Name", "Job"},
                                    {"10/12", c.person, "Oak St remodel"},
                                    {"10/12", "Cy Ortiz", "Smith kitchen"},
                                    {"Crew 1", "Rosa Vidal", "Omar Quinn"}});
    ASSERT_TRUE(reading) << c.what;
    Lines expected = c.lines;
    // Every case also expects the Cy Ortiz row after the crew's lines, so the crew line must not
    // swallow the rows around it.
    expected.push_back("10/12 Cy Ortiz @ Smith kitchen");
    EXPECT_EQ(lines(*reading), expected) << c.what;
  }
}

// A name written in two columns is one person: "Ann" and "Lee" are Ann Lee,
// not two people, and Ann Lee and Ann Smith stay apart.
TEST(Rows, FirstAndLastNameColumnsMakeOneName) {
  // First-name and last-name columns join into one name, first name first, whatever order the
  // columns are in. Two full-name columns stay two people.
  struct Case {
    const char* what;
    Rows rows;
    Lines lines;
    Lines columns;
  };
  const std::vector<Case> cases = {
      {"first name, then last name",
       {{"Date", "First Name", "Last Name", "Job"},
        {"10/12", "Ann", "Lee", "Oak St"},
        {"10/12", "Ann", "Smith", "Elm Ave"}},
       {"10/12 Ann Lee @ Oak St", "10/12 Ann Smith @ Elm Ave"},
       {"Date=Date", "First Name=Person", "Last Name=Person", "Job=Job"}},
      {"last name first, with colons",
       {{"Date", "Surname:", "First:", "Job"},
        {"10/12", "Lee", "Ann", "Oak St"},
        {"10/12", "Smith", "Ann", "Elm Ave"}},
       {"10/12 Ann Lee @ Oak St", "10/12 Ann Smith @ Elm Ave"},
       {"Date=Date", "Surname:=Person", "First:=Person", "Job=Job"}},
      {"Spanish headers (dates day first), a blank last name",
       {{"Fecha", "Nombre", "Apellido", "Obra"},
        {"12/10", "Ana", "Ruiz", "Oak St"},
        {"12/10", "Luis", "", "Elm Ave"}},
       {"10/12 Ana Ruiz @ Oak St", "10/12 Luis @ Elm Ave"},
       {"Fecha=Date", "Nombre=Person", "Apellido=Person", "Obra=Job"}},
      {"two columns of people are still two people",
       {{"Date", "Name", "Helper", "Job"}, {"10/12", "Ann Lee", "Bo Park", "Oak St"}},
       {"10/12 Ann Lee @ Oak St", "10/12 Bo Park @ Oak St"},
       {"Date=Date", "Name=Person", "Helper=Person", "Job=Job"}},
  };
  // Both columns of a joined name still list as Person, so the columns check shows both.
  for (const Case& c : cases) {
    const auto reading = read_rows(c.rows);
    ASSERT_TRUE(reading) << c.what;
    EXPECT_EQ(lines(*reading), c.lines) << c.what;
    EXPECT_EQ(columns(*reading), c.columns) << c.what;
  }
}

// A table of another kind under the list, after a blank row or an empty line
// of text, is not read as the list's rows: its headings are not all the
// list's own, and the row under them has no date. More rows of the list after
// the gap, under a repeated or a wider header or none, are still the list.
TEST(Rows, TableOfAnotherKindUnderTheList) {
  // A second table after a gap below the list is not read as list rows. Rows of the list itself
  // after the gap are read.
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
  };
  // A three-row CSV list, shared by every case. Each case appends its own text after it.
  const std::string list =
      "Date,Employee,Job\n10/12/2026,Ann Lee,Oak St\n10/13/2026,Bo Diaz,Elm Ave\n";
  // The lines expected when nothing after the gap belongs to the list.
  const Lines list_only = {"10/12 Ann Lee @ Oak St", "10/13 Bo Diaz @ Elm Ave"};
  const std::vector<Case> cases = {
      {"phones and trucks",
       list + "\nEmployee,Phone,Truck\nAnn Lee,555-201-0101,T-3\nBo Diaz,555-201-0102,T-4\n",
       list_only},
      {"phones and trucks after a line of delimiters",
       list + ",,\nEmployee,Phone,Truck\nAnn Lee,555-201-0101,T-3\n", list_only},
      {"hire dates and rates, the dates under the list's date column",
       list + "\nHire Date,Employee,Rate\n3/4/2019,Ann Lee,32.50\n10/14/2026,Cy Moss,28.00\n",
       list_only},
      {"certificates and when they expire, under the list's date column",
       list + "\nExpires,Employee,Certification\n10/14/2026,Ann Lee,OSHA 30\n", list_only},
      {"a phone list under its title", list + "\nPhone List\nAnn Lee,555-201-0101\n", list_only},
      {"more of the list under a title of its own",
       list + "\nNext week\n10/14/2026,Ann Lee,Pine Rd\n",
       {"10/12 Ann Lee @ Oak St", "10/13 Bo Diaz @ Elm Ave", "10/14 Ann Lee @ Pine Rd"}},
      {"more of the list under a date heading of another word",
       list + "\nDay,Employee,Job\n10/14/2026,Ann Lee,Pine Rd\n",
       {"10/12 Ann Lee @ Oak St", "10/13 Bo Diaz @ Elm Ave", "10/14 Ann Lee @ Pine Rd"}},
      {"more of the list",
       list + "\n10/14/2026,Ann Lee,Pine Rd\n",
       {"10/12 Ann Lee @ Oak St", "10/13 Bo Diaz @ Elm Ave", "10/14 Ann Lee @ Pine Rd"}},
      {"more of the list under its header again",
       list + "\nDate,Employee,Job\n10/14/2026,Ann Lee,Pine Rd\n",
       {"10/12 Ann Lee @ Oak St", "10/13 Bo Diaz @ Elm Ave", "10/14 Ann Lee @ Pine Rd"}},
      {"more of the list under headings of its own",
       list + "\nDate,Employee,Job,Ladder\n10/14/2026,Ann Lee,Pine Rd,\n",
       {"10/12 Ann Lee @ Oak St", "10/13 Bo Diaz @ Elm Ave", "10/14 Ann Lee @ Pine Rd"}},
  };
  for (const Case& c : cases) {
    // Reads through the CSV source reader, so blank lines and a row of bare commas take the shape
    // that source gives them.
    const auto book = read_source(SourceFile{"list.csv", Bytes(c.text.begin(), c.text.end())});
    ASSERT_TRUE(book) << c.what;
    // The first sheet of the book is read with a Saturday "today"; the dates here all carry their
    // year.
    const auto reading = read_sheet(book->sheets[0], {}, kNoModel, kSaturday);
    ASSERT_TRUE(reading) << c.what;
    EXPECT_EQ(lines(*reading), c.lines) << c.what;
  }
}

// Positions and dates carried on the reading. Cells and column indexes refer to the sheet, not to
// the grid that drops blanks.
TEST(Rows, CellsAndDatesOfTheReading) {
  // Blank sheet rows and columns vanish from the grid; cells keep their place.
  const auto reading = read_rows({{},
                                  {"", "Date", "", "Name", "Job"},
                                  {"", "10/5", "", "Ann Lee", "Oak St remodel"},
                                  {},
                                  {"", "10/9", "", "Bo Diaz", "Smith kitchen"}},
                                 {}, kNoModel, kWednesday);
  ASSERT_TRUE(reading);
  ASSERT_EQ(reading->assignments.size(), 2u);
  // Row 2, column 3 is Ann Lee's name cell in the sheet, counted from 0 and including the blank
  // first row and column.
  EXPECT_EQ(reading->assignments[0].cell, (CellRef{2, 3, 0}));
  EXPECT_EQ(reading->assignments[1].cell, (CellRef{4, 3, 0}));
  EXPECT_EQ(reading->read, 2u);
  // `dates` holds every day from the first date to the last, here 10/5 to 10/9, not just the two
  // written dates.
  const std::set<Date> days = {ymd(2026, 10, 5), ymd(2026, 10, 6), ymd(2026, 10, 7),
                               ymd(2026, 10, 8), ymd(2026, 10, 9)};
  EXPECT_EQ(reading->dates, days);
  std::vector<std::uint32_t> indexes;
  for (const Column& c : reading->columns) indexes.push_back(c.index);
  // Sheet columns 1, 3 and 4: the blank columns 0 and 2 have no `Column` entry.
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{1, 3, 4}));

  // A stray year does not fill decades of empty days.
  const auto stray = read_rows({{"Date", "Name", "Job"},
                                {"10/5/2026", "Ann Lee", "Oak St remodel"},
                                {"10/6/1996", "Bo Diaz", "Smith kitchen"}});
  ASSERT_TRUE(stray);
  // Across a 30-year gap, `dates` keeps only the two written days instead of filling the span.
  EXPECT_EQ(stray->dates, (std::set<Date>{ymd(1996, 10, 6), ymd(2026, 10, 5)}));
}

// `resolve_cell_date` turns a parsed cell into a date from "today", the day-first flag and an
// optional week start.
TEST(ResolveCellDate, WeekdaysAndDates) {
  const Date monday = ymd(2026, 10, 12);
  // The Monday of the calendar's last week, taken from the largest date `Date` can hold.
  const Date last_monday = week_start_of(*Date::from_ymd(Date::kMaxYear, 12, 31));
  struct Case {
    const char* text;
    bool day_first;
    std::optional<Date> week;
    std::optional<Date> expected;
  };
  // With no week, "Wed" falls in the week of "today", 10/7. Without day-first "5/10" is May 10;
  // with it, October 5.
  for (const Case& c : std::vector<Case>{
           {"Wed", false, monday, ymd(2026, 10, 14)},
           {"Sun", false, monday, ymd(2026, 10, 18)},
           {"Wed", false, std::nullopt, ymd(2026, 10, 7)},  // this week
           {"5/10", false, monday, ymd(2026, 5, 10)},
           {"5/10", true, monday, ymd(2026, 10, 5)},
           {"Oct 5", false, std::nullopt, ymd(2026, 10, 5)},
           // The calendar's last week is cut short: its days have no date.
           {"Mon", false, last_monday, std::nullopt},
       }) {
    // Each text must parse before it is resolved; a parse failure would stop the case at
    // `ASSERT_TRUE`.
    const auto parsed = parse_date(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(resolve_cell_date(kWednesday, *parsed, c.day_first, c.week), c.expected) << c.text;
  }
}

// `column_label` gives a column's header text, or its sheet position when the header is blank or
// there is no header row.
TEST(ColumnLabel, HeaderTextOrPosition) {
  const Grid grid =
      build_grid(testing::sheet_of({{"", "  Start\n time ", "", ""}, {"", "7:00", "", "Ann"}}), 0);
  // The header "  Start\n time " is trimmed, and the line break and spaces collapse to one space.
  EXPECT_EQ(column_label(grid, 0, 0), "Start time");
  // Grid column 1 is sheet column 3 once the blank columns are dropped; the label counts from 1,
  // hence "Column 4".
  EXPECT_EQ(column_label(grid, 0, 1), "Column 4");  // blank header cell
  // Grid column 0 is sheet column 1, so with no header row the label is "Column 2".
  EXPECT_EQ(column_label(grid, std::nullopt, 0), "Column 2");
}

// A list of the given number of grid rows (a header and one row per line) over
// `days` days from Monday 10/5/2026 (six weeks), each run of rows over them
// from the first day on, or from the last day back.
Sheet long_list(std::size_t rows, bool latest_first = false, std::size_t days = 42) {
  // Row 0 is the header, so `rows` grid rows hold `rows - 1` dated lines.
  Rows texts = {{"Date", "Name", "Job"}};
  for (std::size_t i = 1; i < rows; ++i) {
    // Row i goes to day i mod `days`, or counts back from the last day. With 42 days and latest
    // first, row 1 lands on day 40, 11/14.
    const std::size_t day = latest_first ? days - 1 - i % days : i % days;
    const Date date = *ymd(2026, 10, 5).add_days(static_cast<std::int64_t>(day));
    // Fifty names repeat, so the people column has enough distinct names to read as people.
    texts.push_back(
        {date.format("%-m/%-d/%Y"), "Worker " + std::to_string(i % 50) + " Lee", "Oak St remodel"});
  }
  return testing::sheet_of(texts);
}

// A list with more rows than `kListRowLimit` is cut to its first four weeks of dates, with a note
// saying so.
TEST(ListLimit, OnlyTheFirstFourWeeksOfAVeryLongList) {
  // Exactly `kListRowLimit` rows, header included, is still read whole, with no note and all 42
  // days.
  const auto whole = read_sheet(long_list(kListRowLimit));
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->notes.empty());
  EXPECT_EQ(whole->assignments.size(), kListRowLimit - 1);
  EXPECT_EQ(whole->dates.size(), 42u);

  const auto cut = read_sheet(long_list(kListRowLimit + 1));
  ASSERT_TRUE(cut);
  // The note reports the row count of a list built from `kListRowLimit + 1` rows, and the four
  // weeks as 10/5/2026 to 11/1/2026.
  EXPECT_EQ(cut->notes, (Lines{"This file has 20001 rows. Only the first 4 weeks found "
                               "(10/5/2026 to 11/1/2026) were read."}));
  std::size_t in_four_weeks = 0;
  // A row is kept when its day index (i mod 42) is below 28, the first four weeks from Monday
  // 10/5.
  for (std::size_t i = 1; i <= kListRowLimit; ++i) in_four_weeks += i % 42 < 28 ? 1 : 0;
  EXPECT_EQ(cut->assignments.size(), in_four_weeks);
  EXPECT_EQ(cut->read, in_four_weeks);
  // Rows outside the four weeks are skipped without being counted, so `unread` stays 0.
  EXPECT_EQ(cut->unread, 0u) << "rows of later weeks are passed over without a count";
  EXPECT_EQ(*cut->dates.begin(), ymd(2026, 10, 5));
  EXPECT_EQ(*cut->dates.rbegin(), ymd(2026, 11, 1));

  // The weeks found last are the earliest: the same four are read.
  const auto backwards = read_sheet(long_list(kListRowLimit + 1, true));
  ASSERT_TRUE(backwards);
  EXPECT_EQ(backwards->notes, cut->notes);
  std::size_t backwards_in_four_weeks = 0;
  // Latest first, row i lands on day 41 - i mod 42. The earliest four weeks are still the ones
  // read, even though they come last in the sheet.
  for (std::size_t i = 1; i <= kListRowLimit; ++i) backwards_in_four_weeks += 41 - i % 42 < 28;
  EXPECT_EQ(backwards->assignments.size(), backwards_in_four_weeks);
  EXPECT_EQ(*backwards->dates.begin(), ymd(2026, 10, 5));
  EXPECT_EQ(*backwards->dates.rbegin(), ymd(2026, 11, 1));

  // Four whole weeks are read whole; a day of a fifth is left out.
  const auto four_weeks = read_sheet(long_list(kListRowLimit + 1, true, 28));
  ASSERT_TRUE(four_weeks);
  EXPECT_TRUE(four_weeks->notes.empty());
  EXPECT_EQ(four_weeks->assignments.size(), kListRowLimit);
  // A 29th day (index 28, Monday 11/2) starts a fifth week. Only rows on that day are dropped, and
  // the note is written.
  const auto a_day_more = read_sheet(long_list(kListRowLimit + 1, false, 29));
  ASSERT_TRUE(a_day_more);
  EXPECT_EQ(a_day_more->notes, cut->notes);
  // Of rows 1 to `kListRowLimit`, those with i mod 29 equal to 28 fall on that day; the expected
  // count subtracts `kListRowLimit / 29` of them.
  EXPECT_EQ(a_day_more->assignments.size(), kListRowLimit - kListRowLimit / 29);
}

// The typed-cells workbook from two spreadsheet programs: real date, time and
// date-time cells, a number, a formula, an error and booleans.
class TypedCells : public ::testing::TestWithParam<std::string> {};

// Each fixture must read to the same columns, lines, questions and counts, whatever program wrote
// it and whatever its format.
TEST_P(TypedCells, ReadsAsAListWithTimes) {
  // The file name is both the source name, which tells the reader the format, and the key for the
  // fixture bytes.
  const auto book = read_source(SourceFile{GetParam(), testing::fixture_bytes(GetParam())});
  ASSERT_TRUE(book);
  const auto reading = read_sheet(book->sheets.front(), {}, kNoModel, kSaturday);
  ASSERT_TRUE(reading);
  EXPECT_EQ(columns(*reading), (Lines{"Date=Date", "Name=Person", "Job=Job", "Start=Start time",
                                      "End=End time", "Hours=Ignore", "Done=Ignore"}));
  // The blank and white-space job cells repeat the job above; the job 45000
  // is a number no row gives a job: it is left out and said so.
  EXPECT_EQ(lines(*reading), (Lines{"10/12 Richard Keller @ 1420 Johnson St 07:00-15:30",
                                    "10/12 Martín Chávez @ Oak Ridge Apts 07:00-15:30",
                                    "10/13 Dan Lee @ Parker kitchen 22:00-02:00",
                                    "10/13 Elena Flores @ Parker kitchen 06:30-11:00",
                                    "10/14 Carlos Navarro @ Parker kitchen 07:00-15:30",
                                    "10/15 Helper 1 @ Smith remodel 07:00-15:30",
                                    "10/16 Rick K @ Parker kitchen 07:00-15:30"}));
  // One fill-down question for the repeated jobs and one cell question for 45000. The 45000 row is
  // the single unread row, so eight rows are read and seven give lines.
  EXPECT_EQ(questions(*reading), (Lines{"fill_down:job:1", "cell_meaning:45000"}));
  EXPECT_EQ(reading->read, 8u);
  EXPECT_EQ(reading->unread, 1u);
  // The lines run over 10/12 to 10/16, five consecutive days.
  EXPECT_EQ(reading->dates.size(), 5u);
  EXPECT_TRUE(reading->notes.empty());
}

// One run per fixture: three formats from one program and four from the other.
INSTANTIATE_TEST_SUITE_P(Fixtures, TypedCells,
                         ::testing::Values("typed-cells.gnumeric.xlsx", "typed-cells.gnumeric.xls",
                                           "typed-cells.gnumeric.ods",
                                           "typed-cells.libreoffice.xlsx",
                                           "typed-cells.libreoffice.xlsm",
                                           "typed-cells.libreoffice.xls",
                                           "typed-cells.libreoffice.ods"));

}  // namespace
}  // namespace kestrova
