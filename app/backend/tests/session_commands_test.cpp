// The commands that open and change the session, on AppState directly. The
// questions and chips they look up are put into the stored analysis by hand,
// so these cases do not depend on what a check finds.
#include "backend/session_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backend/refresh.h"
#include "core/check/example.h"
#include "core/read/read.h"
#include "events_and_log.h"
#include "platform/read_file.h"
#include "test_files.h"
#include "test_values.h"

namespace kestrova {
namespace {

// Dereferences the optional without a check, so tests pass only dates that exist.
Date day(int y, int m, int d) {
  return *Date::from_ymd(y, m, d);
}

// A session whose source is a three-byte file reading "a,b" with default settings; building it
// twice gives equal sessions, so tests can compare what stayed open against a fresh copy.
Session file_session(std::string name) {
  Session session;
  session.source = FileSource{std::move(name), {'a', ',', 'b'}};
  session.settings = default_settings();
  return session;
}

// Stores an analysis with these questions and chips, as if a check had asked
// and matched them.
void checked(AppState& state, std::vector<Question> questions, std::vector<Chip> chips = {}) {
  Analysis analysis;
  analysis.questions = std::move(questions);
  analysis.chips = std::move(chips);
  // The analysis is tagged with the current generation so the store is taken; ASSERT_TRUE in this
  // void helper ends only the helper, and the test goes on after a failed store.
  ASSERT_TRUE(store_analysis(state, std::move(analysis), state.generation.load()));
}

// Copies the open session out while the guard holds it, so later commands cannot change what a
// test compares; callers use it only once a session is open.
Session open_one(AppState& state) {
  Guard session(state.session);
  return session->value();
}

std::vector<AnswerItem> answers_of(AppState& state) {
  return open_one(state).answers.items;
}

// The cases include no-break, ideographic and line-separator spaces, which count as white space
// too; a refused paste opens no session, logs nothing and leaves the generation at 0.
TEST(PasteCommand, TextOfWhiteSpaceOnlyIsRefused) {
  for (const char* text : {"", "   ", " \t\n\r\n", "\u00A0\u3000\u2028\n"}) {
    SCOPED_TRACE(text);
    AppState state;
    EXPECT_EQ(paste(state, nullptr, text).error(), "There was nothing to paste.");
    EXPECT_EQ(state.generation.load(), 0u);
    EXPECT_TRUE(logged_messages(state).empty());
    EXPECT_FALSE(Guard(state.session)->has_value());
  }
}

// A paste is held to the size of an opened file, and refused before anything
// is read, changed or logged.
TEST(PasteCommand, TextOverTheFileSizeLimitIsRefused) {
  // The second case is all spaces yet over the limit, and must get the size message, which shows
  // the size is checked before the text is looked at.
  const struct {
    std::string text;
    const char* what;
  } cases[] = {
      {std::string(kOpenFileLimit + 1, 'x'), "one byte over"},
      {std::string(kOpenFileLimit + 1, ' '), "white space only, but over"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppState state;
    open_session(state, file_session("kept.csv"));
    EXPECT_EQ(paste(state, nullptr, c.text).error(), "That's too much text to paste (over 64 MB).");
    EXPECT_EQ(state.generation.load(), 0u);
    EXPECT_TRUE(logged_messages(state).empty());
    // The file session opened before the paste is still the one open, unchanged.
    EXPECT_EQ(open_one(state), file_session("kept.csv"));
  }
}

// The text is kept with its spaces, a first session gets version 1, and the log line counts lines
// as pasted_lines does.
TEST(PasteCommand, KeepsTheTextAsSentAndLogsItsLines) {
  AppState state;
  const CommandResult report = paste(state, nullptr, " a ");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->name, "Pasted schedule");
  EXPECT_EQ(open_one(state).source, Source{PasteSource{" a "}});
  EXPECT_EQ(open_one(state).version, 1u);
  EXPECT_EQ(logged_messages(state).front(), "pasted 1 lines");
}

// A final line break does not start a new line, "\r\n" counts as one break, and empty lines
// between count: "a\n\nb" is 3 lines, "a\n\n" is 2, and a lone "\n" is 1.
TEST(PasteCommand, LineCount) {
  const struct {
    const char* text;
    std::size_t lines;
  } cases[] = {
      {"", 0},       {"a", 1},          {"a\nb", 2},           {"a\nb\n", 2},
      {"a\n\nb", 3}, {"a\r\n\r\nb", 3}, {"a\r\n\r\nb\r\n", 3}, {"\n", 1},
      {"a\n\n", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(pasted_lines(c.text), c.lines) << c.text;
}

// With no session open the paste takes the default settings; with one open, the new session keeps
// its workdays and today but starts with no days off and no answers.
TEST(PasteCommand, ANewSessionKeepsWorkdaysAndTodayAndClearsDaysOff) {
  AppState state;
  paste(state, nullptr, "first");
  EXPECT_EQ(open_one(state).settings, default_settings());

  Session former = file_session("week.csv");
  former.settings.workdays = {true, true, true, true, true, false, false};
  former.settings.today = day(2026, 3, 4);
  former.settings.days_off = {day(2026, 3, 5)};
  former.answers.items.push_back({SamePerson{"a", "b"}, AnswerYes{}});
  open_session(state, former);

  paste(state, nullptr, "second");
  const Session session = open_one(state);
  EXPECT_EQ(session.settings.workdays, former.settings.workdays);
  EXPECT_EQ(session.settings.today, former.settings.today);
  EXPECT_TRUE(session.settings.days_off.empty());
  EXPECT_TRUE(session.answers.items.empty());
}

// "Yes" must match exactly: "yes" and " Yes" record No on a yes/no question, while a pick records
// whatever option was sent, even one the question did not offer.
TEST(AnswerCommand, TheAnswerFollowsTheQuestionsKind) {
  const struct {
    Question question;
    const char* option;
    Answer recorded;
  } cases[] = {
      {SamePerson{"Rick K", "Richard Keller"}, "Yes", AnswerYes{}},
      {SamePerson{"Rick K", "Richard Keller"}, "yes", AnswerNo{}},
      {SamePerson{"Rick K", "Richard Keller"}, " Yes", AnswerNo{}},
      {SameSite{"Johnson", "1420 Johnson St"}, "No", AnswerNo{}},
      {FillDown{"Job", 3}, "Yes", AnswerYes{}},
      {PickSheet{{"Week 42", "Old"}, "Week 42"}, "Not offered", AnswerPick{"Not offered"}},
      {PickLayout{{"a", "b"}, "a"}, "b", AnswerPick{"b"}},
      {ColumnRole{"Who", {"Person", "Job"}, "Person"}, "Job", AnswerPick{"Job"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    AppState state;
    open_session(state, file_session("week.csv"));
    checked(state, {c.question});
    // The subject key of the stored question is how the command finds it again.
    ASSERT_TRUE(answer(state, nullptr, subject_key(c.question), c.option));
    EXPECT_EQ(answers_of(state), (std::vector<AnswerItem>{{c.question, c.recorded}}));
  }
}

TEST(AnswerCommand, ASubjectNoCheckAsksAboutIsAlreadySettled) {
  AppState state;
  open_session(state, file_session("week.csv"));
  const Question asked = SamePerson{"Rick K", "Richard Keller"};
  checked(state, {asked});

  // A subject missing from the stored analysis is refused without a refresh, so the generation
  // stays 0.
  EXPECT_EQ(answer(state, nullptr, "same_person:nobody", "Yes").error(),
            "That question was already settled.");
  EXPECT_EQ(state.generation.load(), 0u);

  // The first answer's check no longer asks it, so the second is refused.
  ASSERT_TRUE(answer(state, nullptr, subject_key(asked), "Yes"));
  EXPECT_EQ(answer(state, nullptr, subject_key(asked), "No").error(),
            "That question was already settled.");
  // Only the first answer was recorded.
  EXPECT_EQ(answers_of(state).size(), 1u);
}

// With no session open, the answer is found in the stored analysis but not kept: the report is the
// example week's and still no session is open.
TEST(AnswerCommand, WithNoSessionOpenTheAnswerIsDroppedAndTheExampleShown) {
  AppState state;
  const Question asked = SamePerson{"a", "b"};
  checked(state, {asked});
  const CommandResult report = answer(state, nullptr, subject_key(asked), "Yes");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->name, "Example week");
  EXPECT_FALSE(Guard(state.session)->has_value());
}

// Chips are undone by their place in the stored list; place 2 of two chips is refused with no
// refresh. A person chip becomes a SamePerson No, a job chip a SameSite No, appended in the order
// undone.
TEST(UndoChipCommand, RecordsNoToTheChipsPairByItsPlace) {
  const std::vector<Chip> chips = {{"Rick K", "Richard Keller", ChipKind::Person},
                                   {"Johnson job", "1420 Johnson St", ChipKind::Job}};
  AppState state;
  open_session(state, file_session("week.csv"));
  checked(state, {}, chips);
  EXPECT_EQ(undo_chip(state, nullptr, 2).error(), "That match is gone.");
  EXPECT_EQ(state.generation.load(), 0u);

  // The chips are stored again before each undo so each one finds its pair at the given place in
  // the current analysis.
  checked(state, {}, chips);
  ASSERT_TRUE(undo_chip(state, nullptr, 1));
  checked(state, {}, chips);
  ASSERT_TRUE(undo_chip(state, nullptr, 0));
  EXPECT_EQ(answers_of(state),
            (std::vector<AnswerItem>{{SameSite{"Johnson job", "1420 Johnson St"}, AnswerNo{}},
                                     {SamePerson{"Rick K", "Richard Keller"}, AnswerNo{}}}));
}

// Forgetting a subject removes all its entries: the two pair answers go and leave the other and
// the role answer, then the role is forgotten by column name alone, with empty options and pick.
TEST(ForgetAnswerCommand, RemovesEveryEntryOfTheSubject) {
  AppState state;
  Session session = file_session("week.csv");
  const Question pair = SamePerson{"Rick K", "Richard Keller"};
  const Question other = SameSite{"a", "b"};
  session.answers.items = {{pair, AnswerYes{}}, {other, AnswerNo{}}, {pair, AnswerNo{}}};
  set_role_answer(session, "Who", "Job");
  open_session(state, session);

  forget_answer(state, nullptr, subject_key(pair));
  EXPECT_EQ(answers_of(state).size(), 2u);
  forget_answer(state, nullptr, subject_key(ColumnRole{"Who", {}, ""}));
  EXPECT_EQ(answers_of(state), (std::vector<AnswerItem>{{other, AnswerNo{}}}));
  // An unknown key removes nothing but still refreshes; open_session does not count, so three
  // forgets leave generation 3.
  const Report report = forget_answer(state, nullptr, "nothing:here");
  EXPECT_EQ(answers_of(state).size(), 1u);
  EXPECT_EQ(report.generation, 3u);
}

// These commands record a pick with an empty options list; setting the same column's role again
// appends a new entry rather than replacing the first.
TEST(SelectCommands, RecordAnswersWithoutOptions) {
  AppState state;
  open_session(state, file_session("week.csv"));
  set_role(state, nullptr, "Who", "Job");
  set_layout(state, nullptr, "one row per assignment");
  set_sheet(state, nullptr, "Week 42");
  set_role(state, nullptr, "Who", "Person");  // the latest counts; the earlier stays
  EXPECT_EQ(answers_of(state),
            (std::vector<AnswerItem>{
                {ColumnRole{"Who", {}, "Job"}, AnswerPick{"Job"}},
                {PickLayout{{}, "one row per assignment"}, AnswerPick{"one row per assignment"}},
                {PickSheet{{}, "Week 42"}, AnswerPick{"Week 42"}},
                {ColumnRole{"Who", {}, "Person"}, AnswerPick{"Person"}}}));
}

TEST(SettingsCommands, WorkdaysAndDaysOff) {
  AppState state;
  open_session(state, file_session("week.csv"));
  // An all-false week is taken, and the report carries it back.
  const Report none = set_workdays(state, nullptr, {});
  EXPECT_EQ(none.workdays, (std::array<bool, 7>{}));

  ASSERT_TRUE(toggle_day_off(state, nullptr, "2026-10-12"));
  const CommandResult off = toggle_day_off(state, nullptr, "2026-10-14");
  // The report of a toggle lists the days off after it; toggling a day again removes it.
  EXPECT_EQ(off->days_off, (std::vector<Date>{day(2026, 10, 12), day(2026, 10, 14)}));
  ASSERT_TRUE(toggle_day_off(state, nullptr, "2026-10-12"));
  ASSERT_TRUE(toggle_day_off(state, nullptr, "2026-10-14"));
  EXPECT_TRUE(open_one(state).settings.days_off.empty());

  const std::uint64_t before = state.generation.load();
  // Dates must be a real day written as YYYY-MM-DD with nothing around it; each bad one is refused
  // without a refresh.
  for (const char* bad : {"", "2026-13-01", "2026-02-30", "10/12/2026", "2026-10-12 ", "today"}) {
    EXPECT_EQ(toggle_day_off(state, nullptr, bad).error(), "bad date") << bad;
  }
  EXPECT_EQ(state.generation.load(), before);
}

// Start opens the example only into an empty state, with today set from the date sent.
TEST(StartCommand, OpensTheExampleOnlyWhenNoSessionIsOpen) {
  AppState state;
  const Report first = start(state, nullptr, "2026-10-14");
  EXPECT_EQ(first.name, "Example week");
  EXPECT_EQ(open_one(state), example_session([] {
              Settings s = default_settings();
              s.today = *Date::from_ymd(2026, 10, 14);
              return s;
            }()));
  // Nothing of its own is logged; the line is the refresh's.
  ASSERT_EQ(logged_messages(state).size(), 1u);
  EXPECT_TRUE(logged_messages(state).front().starts_with("rules: "));

  // A reload of the page: the session and its answers stay.
  {
    Guard session(state.session);
    (*session)->answers.items.push_back({SamePerson{"a", "b"}, AnswerYes{}});
  }
  // A second start leaves the open session alone: the added answer stays and today is still the
  // first start's date, not 2030-01-01.
  start(state, nullptr, "2030-01-01");
  EXPECT_EQ(open_one(state).answers.items.size(), 1u);
  EXPECT_EQ(open_one(state).settings.today, day(2026, 10, 14));
}

// A date that does not parse or does not exist falls back to 2026-10-10, and so does every date
// once a self-test is set; start then uses that fallback.
TEST(StartCommand, TheExampleDate) {
  AppState state;
  EXPECT_EQ(example_date(state, "2026-10-14"), day(2026, 10, 14));
  EXPECT_EQ(example_date(state, "tomorrow"), day(2026, 10, 10));
  EXPECT_EQ(example_date(state, "2026-02-30"), day(2026, 10, 10));
  state.self_test.emplace();
  EXPECT_EQ(example_date(state, "2026-10-14"), day(2026, 10, 10));
  start(state, nullptr, "2026-10-14");
  EXPECT_EQ(open_one(state).settings.today, day(2026, 10, 10));
}

// Example opens the example even over an open file, and logs it.
TEST(ExampleCommand, ReplacesTheSessionAndLogs) {
  AppState state;
  open_session(state, file_session("week.csv"));
  example(state, nullptr, "2026-10-12");
  EXPECT_EQ(open_one(state).source, example_session(default_settings()).source);
  EXPECT_EQ(logged_messages(state).front(), "opened the example");
}

// ---------------------------------------------------------------------------
// The table editor

std::string tsv_of(std::size_t rows, std::size_t columns) {
  // Cells are named by their place, "r0c0" and so on, so a test can tell from the last cell
  // whether any row or column was lost; each row ends with a line break.
  std::string text;
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) text += '\t';
      text += "r" + std::to_string(r) + "c" + std::to_string(c);
    }
    text += '\n';
  }
  return text;
}

// Quotes, tabs and line breaks inside cells, and an all-empty row, must survive writing the rows
// into the source and reading them back.
TEST(Source, EditedTableReadsBackAsTheSameRows) {
  const TableRows rows = {
      {"Crew", "Mon 10/12", "Note"}, {"Dan \"D\" Lee", "a\tb", "two\nlines"}, {"", "", ""}};
  Source source = PasteSource{"x"};
  edited_source(source, rows);
  const auto back = editable_table(source, kPastedSheetName);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rows);
}

// The editor's limits are 400 rows and 60 cells a row; one more of either gives nothing.
TEST(Source, EditableTableLimits) {
  const struct {
    std::size_t rows;
    std::size_t cells;
    bool fits;
  } cases[] = {
      {400, 60, true},
      {401, 2, false},
      {3, 61, false},
      {1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cells));
    const auto rows = editable_table(PasteSource{tsv_of(c.rows, c.cells)}, kPastedSheetName);
    ASSERT_EQ(rows.has_value(), c.fits);
    if (!c.fits) continue;
    ASSERT_EQ(rows->size(), c.rows);
    for (const auto& row : *rows) EXPECT_EQ(row.size(), c.cells);
    EXPECT_EQ(rows->back().back(),
              "r" + std::to_string(c.rows - 1) + "c" + std::to_string(c.cells - 1));
  }
}

// Rows are padded with empty cells to the widest row, here 5; the unknown sheet name does not stop
// a table source being read.
TEST(Source, EditableTablePadsShortRows) {
  const auto rows =
      editable_table(TableSource{"t", "a\tb\n1\t2\t3\t4\t5\nx\ty\tz\n"}, "no such sheet");
  ASSERT_TRUE(rows);
  EXPECT_EQ(
      *rows,
      (TableRows{{"a", "b", "", "", ""}, {"1", "2", "3", "4", "5"}, {"x", "y", "z", "", ""}}));
}

// A paste of only white space and a file with no bytes both read as no table.
TEST(Source, EditableTableOfAnUnreadableSourceIsNothing) {
  EXPECT_FALSE(editable_table(PasteSource{"  \n\t "}, kPastedSheetName));
  EXPECT_FALSE(editable_table(FileSource{"empty.csv", {}}, "empty"));
}

// The fixture is read as raw bytes; the accented name must come through as UTF-8, and empty cells
// stay as empty strings.
TEST(Source, EditableTableOfARealFile) {
  std::ifstream in(testing::fixture_path("example-week.utf8.csv"), std::ios::binary);
  ASSERT_TRUE(in);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto rows = editable_table(FileSource{"example-week.utf8.csv", bytes}, "example-week.utf8");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 9u);
  EXPECT_EQ(rows->front(), (std::vector<std::string>{"Crew", "Mon 10/12", "Tue 10/13", "Wed 10/14",
                                                     "Thu 10/15", "Fri 10/16"}));
  EXPECT_EQ((*rows)[3][0], "Mart\u00EDn Ch\u00E1vez");
  EXPECT_EQ((*rows)[2], (std::vector<std::string>{"Rick K", "", "", "", "Parker kitchen", ""}));
}

// Writing the example's rows back as TSV must give exactly the example schedule text for the same
// day.
TEST(ExampleWeek, ReadsAsNineRowsOfSixCells) {
  Settings settings;
  settings.today = testing::ymd(2026, 10, 10);
  const auto rows = editable_table(example_session(settings).source, kPastedSheetName);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 9u);
  EXPECT_EQ((*rows)[2], (std::vector<std::string>{"Rick K", "", "", "", "Parker kitchen", ""}));
  EXPECT_EQ((*rows)[8], (std::vector<std::string>{"Helper 1", "1420 Johnson St", "1420 Johnson St",
                                                  "", "", ""}));
  EXPECT_EQ(rows_to_tsv(*rows), example_schedule_text(settings.today));
}

// The first paste is session 1; a table over the limits has no rows and the reason instead, and
// asking for the table never refreshes. With no session open the JSON has null rows, the reason
// and session 0.
TEST(TableCommand, RowsWithinTheEditorsLimits) {
  const std::string why =
      "This schedule is too big to edit here (over 400 rows or 60 columns). Edit it in your "
      "spreadsheet and open it again.";
  const struct {
    std::size_t rows;
    std::size_t columns;
    bool editable;
  } cases[] = {{400, 60, true}, {401, 60, false}, {400, 61, false}, {2, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    AppState state;
    paste(state, nullptr, tsv_of(c.rows, c.columns));
    const std::uint64_t generation = state.generation.load();
    const EditableTable got = table(state);
    EXPECT_EQ(got.session, 1u);
    if (c.editable) {
      ASSERT_TRUE(got.rows);
      EXPECT_EQ(got.rows->size(), c.rows);
      EXPECT_EQ(got.rows->back().size(), c.columns);
      EXPECT_EQ(got.why, std::nullopt);
    } else {
      EXPECT_EQ(got.rows, std::nullopt);
      EXPECT_EQ(got.why, why);
    }
    EXPECT_EQ(state.generation.load(), generation);  // no refresh
  }
  AppState none;
  EXPECT_EQ(editable_table_json(table(none)).dump(),
            R"({"rows":null,"why":")" + why + R"(","session":0})");
}

// The tag from table() ties the edit to the open session; the edited source is named after the
// file with " (edited)", and answers and settings carry over.
TEST(SetTableCommand, ReplacesTheSourceAndNamesIt) {
  const TableRows rows = {{"Crew", "Mon 10/12"}, {"Dan Lee", "Shop"}};
  AppState state;
  Session session = file_session("Crew.xlsx");
  session.answers.items.push_back({SamePerson{"a", "b"}, AnswerYes{}});
  session.settings.days_off = {day(2026, 10, 13)};
  open_session(state, session);
  const std::uint64_t tag = table(state).session;

  ASSERT_TRUE(set_table(state, nullptr, rows, tag));
  Session edited = open_one(state);
  EXPECT_EQ(edited.source, (Source{TableSource{"Crew.xlsx (edited)", rows_to_tsv(rows)}}));
  EXPECT_EQ(edited.answers, session.answers);
  EXPECT_EQ(edited.settings, session.settings);
  // A second edit of the same session keeps the name.
  ASSERT_TRUE(set_table(state, nullptr, {{"Crew"}}, tag));
  // The name already ends in " (edited)", so a second edit does not add it again.
  EXPECT_EQ(open_one(state).source, (Source{TableSource{"Crew.xlsx (edited)", "Crew\n"}}));
}

// Turning a page of the week: the rows of the stored analysis, and the
// reports that follow carry the same page until another schedule is opened.
TEST(WeekRowsCommand, TurnsThePageTheReportsThatFollowCarry) {
  // Ten first names by twelve last names give 120 distinct people, enough for more than one page.
  std::string text = "Crew\tMon 10/12\tTue 10/13\n";
  for (const char* first : {"Ann", "Bo", "Cy", "Dan", "Eve", "Flo", "Gus", "Hal", "Ida", "Jo"}) {
    for (const char* last :
         {"Lee", "Diaz", "Park", "Shah", "Cole", "Ng", "Roy", "Wu", "Fox", "Kim", "Ray", "Poe"}) {
      text += std::string(first) + " " + last + "\tOak St\tShop\n";
    }
  }
  AppState state;
  ASSERT_TRUE(paste(state, nullptr, text));
  const std::shared_ptr<const Analysis> stored = Guard(state.analysis)->analysis;
  ASSERT_EQ(stored->week.people.size(), 120u);
  const std::uint64_t generation = state.generation.load();

  // Asking for row 60 returns the page that holds it, from 50, which has 50 of the 120 rows;
  // turning the page does not refresh.
  const nlohmann::json page = nlohmann::json::parse(week_rows(state, WeekList::People, 60));
  EXPECT_EQ(page["generation"], generation);
  EXPECT_EQ(page["list"], "people");
  EXPECT_EQ(page["from"], 50);
  EXPECT_EQ(page["total"], 120);
  ASSERT_EQ(page["rows"].size(), 50u);
  EXPECT_EQ(page["rows"][0]["name"], stored->week.people[50].name);
  EXPECT_EQ(state.generation.load(), generation);  // nothing was checked

  // A later refresh keeps the people page from 50, the same as week_page gives for row 60, while
  // jobs stay on their first page.
  const Report next = set_workdays(state, nullptr, {true, true, true, true, true, true, false});
  EXPECT_EQ(next.week.people_from, 50u);
  EXPECT_EQ(next.week.people_total, 120u);
  EXPECT_EQ(next.week.people, week_page(Guard(state.analysis)->analysis->week, {60, 0}).people);
  EXPECT_EQ(next.week.jobs_from, 0u);

  // Another schedule opens at its first page.
  const CommandResult again = paste(state, nullptr, text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->week.people_from, 0u);
}

TEST(SetTableCommand, RowsMadeForAnEarlierSessionAreRefused) {
  AppState state;
  // Each paste opens a new session, so the rows taken from the first are tied to a session that is
  // no longer open.
  paste(state, nullptr, "Crew\tMon\nDan\tShop\n");
  const EditableTable old = table(state);
  paste(state, nullptr, "Crew\tTue\nAnn\tYard\n");  // the user opened something else
  const Session now = open_one(state);
  const std::uint64_t generation = state.generation.load();

  // The stale edit changes neither the open session nor the generation.
  EXPECT_EQ(set_table(state, nullptr, *old.rows, old.session).error(),
            "That table belongs to a schedule that is no longer open, so the edit was not "
            "applied.");
  EXPECT_EQ(open_one(state), now);
  EXPECT_EQ(state.generation.load(), generation);

  // Rows of the open session are taken.
  EXPECT_TRUE(set_table(state, nullptr, *table(state).rows, table(state).session));
}

}  // namespace
}  // namespace kestrova
