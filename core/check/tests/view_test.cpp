/*
 * Checks how the week view is built from a reading: the text of one cell item, the de-duplicating
 * text and entry-name lists, and the grid that build_week_view makes of people rows, job rows,
 * columns, working flags and marks. Small builders make assignments, findings and a MatchResult
 * that groups written spellings. Each grid test fills a Reading, calls build_week_view and reads
 * back rows by name or position. The larger tests work out each cell's expected contents from the
 * same assignments with cell_item_label and linear searches, and compare every cell against them.
 */
#include "core/check/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/join.h"
#include "core/match/names.h"
#include "core/match/sites.h"
#include "random_texts.h"
#include "test_values.h"

namespace kestrova {
namespace {

using testing::every_day_settings;
using testing::work;
using testing::ymd;

// Mon 2026-10-12 to Fri 2026-10-16.
const Date kMon = ymd(2026, 10, 12);
const Date kTue = ymd(2026, 10, 13);
const Date kWed = ymd(2026, 10, 14);

// Start and end are minutes from midnight, as the labels below show: 420 is 7a and 930 is 3:30p.
// Everything else comes from testing::work.
Assignment work(std::string person, std::string job, Date date, Minutes start, Minutes end) {
  Assignment a = work(std::move(person), std::move(job), date);
  a.start = start;
  a.end = end;
  return a;
}
// Leaves job unset, so the entry carries a status and no job.
Assignment day_off(std::string person, Date date, OffKind status) {
  Assignment a;
  a.person = std::move(person);
  a.date = date;
  a.status = status;
  return a;
}
// Sets no person. The grid tests expect such an entry to give its job a row but put nobody in the
// job's cell.
Assignment open_slot(std::string job, Date date) {
  Assignment a;
  a.job = std::move(job);
  a.date = date;
  a.unstaffed = true;
  return a;
}

// A match result that shows every written name as written, with the given
// spellings grouped under a person or job.
struct Matches {
  // Built up by the chained calls below, then handed to build_week_view.
  MatchResult result;
  // Records the written spelling under whatever name canonical_person picks from the result so
  // far. The builder is returned so calls can be chained.
  Matches& person(std::string_view written) {
    note_written_form(result.person_names, canonical_person(result, written), written);
    return *this;
  }
  Matches& job(std::string_view written) {
    note_written_form(result.site_names, canonical_site(result, written), written);
    return *this;
  }
  // Links the key of the written spelling to the key of `as` before recording `as`. The grouping
  // test expects both spellings to land in one row named `as`.
  Matches& same_person(std::string_view written, std::string_view as) {
    set_text(result.person_keys, person_key(written), person_key(as));
    return person(as);
  }
  // Does for jobs, with address keys, what same_person does for people.
  Matches& same_job(std::string_view written, std::string_view as) {
    set_text(result.site_keys, address_key(written), address_key(as));
    return job(as);
  }
};

// Two people and three jobs, each shown as written.
Matches usual_names() {
  return Matches{}
      .person("Dan Lee")
      .person("Ann Cho")
      .job("Main St")
      .job("Oak Ridge")
      .job("North Lot");
}

// Person is absent for findings about a job or about nobody. Site defaults to absent for findings
// about a person.
Finding finding(FindingKind kind, Date date, std::optional<std::string> person,
                std::optional<std::string> site = std::nullopt) {
  Finding f;
  f.kind = kind;
  f.date = date;
  f.person = std::move(person);
  f.site = std::move(site);
  return f;
}

// Row names in the order the view holds them, so tests can check row order as well as membership.
std::vector<std::string> person_names(const WeekView& view) {
  std::vector<std::string> out;
  for (const auto& row : view.people) out.push_back(row.name);
  return out;
}
std::vector<std::string> job_names(const WeekView& view) {
  std::vector<std::string> out;
  for (const auto& row : view.jobs) out.push_back(row.name);
  return out;
}
// On a miss, records a non-fatal failure and returns a static default row. The reference stays
// valid and the test runs on, but later checks against the empty row fail too.
const PersonRow& person_row(const WeekView& view, std::string_view name) {
  for (const auto& row : view.people) {
    if (row.name == name) return row;
  }
  ADD_FAILURE() << "no row " << name;
  static const PersonRow kNone;
  return kNone;
}

using Texts = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Cell items

TEST(CellItemLabel, BaseTextAndSuffix) {
  // Each builder sets only one aspect of an assignment, so each case tests that aspect alone.
  auto with_times = [](Minutes start, Minutes end) {
    Assignment a;
    a.start = start;
    a.end = end;
    return a;
  };
  auto with_part = [](PartOfDay part) {
    Assignment a;
    a.part_of_day = part;
    return a;
  };
  auto off = [](OffKind kind) {
    Assignment a;
    a.status = kind;
    return a;
  };
  // Start without end: the label must leave the hours out entirely.
  Assignment start_only;
  start_only.start = 420;
  Assignment sick_morning = off(OffKind::Sick);
  sick_morning.part_of_day = PartOfDay::Morning;
  Assignment timed_over_part = with_times(420, 930);
  timed_over_part.part_of_day = PartOfDay::Afternoon;
  const std::optional<std::string> main_st = "Main St";
  // Worked times: 0 is 12a, 735 is 12 hours 15 minutes, so 12:15p, 780 is 1p, and 1439 is 11:59p.
  // Hours on the hour drop the minutes, and an end earlier than its start is still printed as
  // given.
  const struct {
    Assignment assignment;
    std::optional<std::string> job;
    std::string_view label;
  } cases[] = {
      {with_times(420, 930), main_st, "Main St 7a\u20133:30p"},
      {with_times(0, 5), main_st, "Main St 12a\u201312:05a"},
      {with_times(720, 735), main_st, "Main St 12p\u201312:15p"},
      {with_times(1439, 780), main_st, "Main St 11:59p\u20131p"},
      {timed_over_part, main_st, "Main St 7a\u20133:30p"},  // times win over part of day
      {with_part(PartOfDay::Morning), main_st, "Main St (AM)"},
      {with_part(PartOfDay::Afternoon), main_st, "Main St (PM)"},
      {with_part(PartOfDay::HalfDay), main_st, "Main St (half day)"},
      {start_only, main_st, "Main St"},  // a start without an end shows no time
      {off(OffKind::Off), std::nullopt, "Off"},
      {off(OffKind::PTO), main_st, "PTO"},  // the status, whatever the job
      {off(OffKind::Vacation), std::nullopt, "Vacation"},
      {off(OffKind::Holiday), std::nullopt, "Holiday"},
      {off(OffKind::Out), std::nullopt, "Out"},
      {sick_morning, std::nullopt, "Sick (AM)"},
      {Assignment{}, std::nullopt, ""},
      {Assignment{}, std::string(""), ""},
      // Hours with no job show alone.
      {with_times(420, 930), std::nullopt, "7a\u20133:30p"},
  };
  // Each failure is traced by its expected label.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(cell_item_label(c.assignment, c.job), c.label);
  }
}

// Only a text not already in seen is appended to order, so repeats keep their first place. Seen
// ends with the three distinct texts.
TEST(PushUnique, KeepsFirstAppearanceOrder) {
  std::set<std::string> seen;
  Texts order;
  for (const char* text : {"b", "a", "b", "c", "a"}) push_unique(seen, text, order);
  EXPECT_EQ(order, (Texts{"b", "a", "c"}));
  EXPECT_EQ(seen.size(), 3u);
}

// A cell's texts kept in one block read back as the plain list they stand for:
// random texts with the empty text, repeats, and lengths that take one, two and
// three bytes to write.
TEST(TextList, ReadsBackAsThePlainListOfItsTexts) {
  // The pieces include a multi-byte en dash, a lone NUL byte, a 0xFF byte and texts of 127 and 300
  // bytes.
  const std::vector<std::string> pieces = {"",
                                           "a",
                                           "Oak",
                                           "\u2013",
                                           std::string(1, '\0'),
                                           "\xFF",
                                           " ",
                                           "7a",
                                           std::string(127, 'x'),
                                           std::string(300, 'y')};
  testing::RandomTexts random(pieces, 4, 7);
  int long_lists = 0;
  // adds = round % 9 gives lists of zero to eight texts before de-duplication.
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    TextList list;
    Texts plain;
    const int adds = round % 9;
    for (int i = 0; i < adds; ++i) {
      // On rounds 50, 100 and so on, every text is the same 17000-byte string, so the list must
      // collapse them to one item. Round 0 adds nothing.
      std::string text = round % 50 == 0 ? std::string(17000, 'z') : random.next();
      list.push_back_if_new(text);
      // The plain vector mirrors push_back_if_new by a linear search, and is the reference for
      // every check in the round.
      if (std::find(plain.begin(), plain.end(), text) == plain.end()) plain.push_back(text);
      ASSERT_TRUE(list.contains(text));
    }
    ASSERT_EQ(list, plain);
    EXPECT_EQ(list.texts(), plain);
    EXPECT_EQ(list.size(), plain.size());
    EXPECT_EQ(list.empty(), plain.empty());
    EXPECT_EQ(list.joined(", "), join(plain, ", "));
    // Counted so the end of the test can confirm that enough rounds compared lists of three or
    // more texts, where order matters.
    if (plain.size() > 2) ++long_lists;
    // The same texts in another order hold the same bytes in another order.
    TextList reversed;
    // push_back does not de-duplicate, but plain holds distinct texts, so reversed holds them all.
    // With distinct texts, the two lists can be equal only when there are at most one.
    for (auto it = plain.rbegin(); it != plain.rend(); ++it) reversed.push_back(*it);
    EXPECT_EQ(reversed == list, Texts(plain.rbegin(), plain.rend()) == plain);
    // Written at once, over what a list held before, the same texts hold the
    // same bytes.
    const std::vector<std::string_view> views(plain.begin(), plain.end());
    reversed.assign(views);
    EXPECT_EQ(reversed, list);
    // Assigning an empty range must leave no texts behind from the earlier contents.
    reversed.assign({});
    EXPECT_TRUE(reversed.empty());

    // Copy, move, then change the moved list: the original must stay as it was, and
    // copy-assignment must bring the moved list back to it.
    const TextList copy = list;
    EXPECT_EQ(copy, list);
    TextList taken = copy;
    TextList moved = std::move(taken);
    EXPECT_EQ(moved, list);
    moved.push_back("extra");
    EXPECT_FALSE(moved == list);
    EXPECT_FALSE(moved == plain);
    moved = copy;
    EXPECT_EQ(moved, plain);
  }
  // The random texts must give more than 100 of the 400 rounds a list longer than two.
  EXPECT_GT(long_lists, 100);

  // Around the size kept in the list itself, and over it on a later text.
  for (std::size_t n = 22; n <= 32; ++n) {
    SCOPED_TRACE(n);
    const std::string text(n, 'k'), other = "b";
    TextList list;
    // Each text is added twice. The list must keep just one of each, whichever side of the inline
    // size the long text falls on.
    for (const std::string* t : {&text, &other, &text, &other}) list.push_back_if_new(*t);
    EXPECT_EQ(list, (Texts{text, other}));
    TextList copy = list;
    // Growing the copy past the inline size must leave the original untouched, so the copy cannot
    // share its storage.
    copy.push_back(text);
    EXPECT_EQ(copy, (Texts{text, other, text}));
    EXPECT_EQ(list, (Texts{text, other}));
  }

  struct Case {
    const char* what;
    TextList list;
    Texts plain;
    bool equal;
  };
  // The lists are built from braced texts. Each case gives the expected result of comparing the
  // list with the plain vector.
  const Case cases[] = {
      {"both empty", {}, {}, true},
      {"an empty text is an item", {""}, {}, false},
      {"one empty text", {""}, {""}, true},
      {"order counts", {"a", "b"}, {"b", "a"}, false},
      {"a prefix is not the list", {"a", "b"}, {"a"}, false},
      {"the list is not a prefix", {"a"}, {"a", "b"}, false},
      {"texts are not cut at zero bytes", {std::string_view("a\0b", 3)}, {"a"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.list == c.plain, c.equal);
    // A copy of any list, empty or not, compares equal to it.
    EXPECT_EQ(c.list == TextList(c.list), true);
  }
}

// ---------------------------------------------------------------------------
// The grid

TEST(WeekView, ColumnsAndWorkingFlags) {
  Reading reading;
  // Oct 12 2026 is a Monday, so Oct 17 and 18 are Saturday and Sunday.
  reading.dates = {kMon, kTue, kWed, ymd(2026, 10, 17), ymd(2026, 10, 18)};
  Settings settings = every_day_settings(kMon);
  settings.workdays = {true, true, true, true, true, false, false};
  // Tue is a day off inside the columns. Oct 20 lies outside them and changes no flag, so working
  // reads true, false, true, then false for the weekend days whose workdays flags are false.
  settings.days_off = {kTue, ymd(2026, 10, 20)};
  const WeekView view = build_week_view(reading, settings, MatchResult{}, {});
  EXPECT_EQ(view.dates, reading.dates);
  EXPECT_EQ(view.working, (std::vector<bool>{true, false, true, false, false}));
  EXPECT_TRUE(view.people.empty());
  EXPECT_TRUE(view.jobs.empty());
}

TEST(WeekView, ItemsAndJobCells) {
  Reading reading;
  reading.dates = {kMon, kTue};
  // Dan's repeated timed Main St entry must show once. Ann's Tuesday is a Sick status that names
  // Main St, plus a real Main St entry.
  reading.assignments = {
      work("Dan Lee", "Main St", kMon, 420, 930),
      work("Dan Lee", "Main St", kMon, 420, 930),  // the same item once
      work("Dan Lee", "Oak Ridge", kMon),
      day_off("Ann Cho", kMon, OffKind::PTO),
      [] {
        Assignment a = day_off("Ann Cho", kTue, OffKind::Sick);
        a.job = "Main St";  // the status shows, and Ann is on no job
        return a;
      }(),
      work("Ann Cho", "Main St", kTue),
      open_slot("Oak Ridge", kTue),
  };
  const auto m = usual_names();
  const WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  ASSERT_EQ(person_names(view), (Texts{"Dan Lee", "Ann Cho"}));
  EXPECT_EQ(view.people[0].cells[0].items, (Texts{"Main St 7a\u20133:30p", "Oak Ridge"}));
  EXPECT_TRUE(view.people[0].cells[1].items.empty());
  EXPECT_EQ(view.people[1].cells[0].items, (Texts{"PTO"}));
  // "Sick" comes from the status entry, whose label ignores its job, and "Main St" from the work
  // entry.
  EXPECT_EQ(view.people[1].cells[1].items, (Texts{"Sick", "Main St"}));
  ASSERT_EQ(job_names(view), (Texts{"Main St", "Oak Ridge"}));
  // Job cells list people only from work entries: Ann's Sick entry adds nobody, and the open slot
  // adds nobody either.
  EXPECT_EQ(view.jobs[0].cells[0].people, (Texts{"Dan Lee"}));
  EXPECT_EQ(view.jobs[0].cells[1].people, (Texts{"Ann Cho"}));
  EXPECT_EQ(view.jobs[1].cells[0].people, (Texts{"Dan Lee"}));
  EXPECT_TRUE(view.jobs[1].cells[1].people.empty());  // an open slot puts nobody there
  EXPECT_FALSE(view.jobs[1].cells[1].unstaffed);      // only a finding sets the flag
}

// Hundreds of jobs, each at a few hours, without hours and for part of the
// day, with days off among them: every cell holds each of its items' own text
// once, in the order first met, as cell_item_label writes it. An entry
// starting at minute 65535 sits beside an entry for the morning of its job.
TEST(WeekView, EveryItemIsItsOwnTextAmongManyJobsAndHours) {
  Reading reading;
  reading.dates = {kMon, kTue, kWed};
  Matches m = usual_names();
  const std::vector<std::string> people = {"Dan Lee", "Ann Cho"};
  // For job j: person alternates by j % 2, the date cycles by j % 3, and the start runs 420 to 600
  // in 30-minute steps. Each job gets six entries, of which two repeat, leaving four distinct
  // labels.
  for (int j = 0; j < 300; ++j) {
    const std::string job = "Job " + std::to_string(j);
    m.job(job);
    const std::string& person = people[j % 2];
    const Date date = reading.dates[j % 3];
    const auto start = static_cast<Minutes>(420 + j % 7 * 30);
    Assignment part = work(person, job, date);
    // Uses j % 3 as the part-of-day value, so each of the first three enum values appears.
    part.part_of_day = static_cast<PartOfDay>(j % 3);
    for (const Assignment& a :
         {work(person, job, date, start, 900), part, work(person, job, date),
          work(person, job, date, 480, 960), work(person, job, date, start, 900), part})
      reading.assignments.push_back(a);
  }
  Assignment morning = work("Ann Cho", "Job 0", kMon);
  morning.part_of_day = PartOfDay::Morning;
  for (const Assignment& a :
       {day_off("Dan Lee", kMon, OffKind::Sick), day_off("Dan Lee", kTue, OffKind::PTO),
        work("Ann Cho", "Job 0", kMon, 65535, 1), morning, day_off("Dan Lee", kMon, OffKind::Sick)})
    reading.assignments.push_back(a);

  // Keyed by person and column, holding each distinct label in the order first met.
  std::map<std::pair<std::string, std::size_t>, Texts> expected;
  for (const Assignment& a : reading.assignments) {
    // Index of the first column with the entry's date. Every date in this test has a column.
    const auto col = static_cast<std::size_t>(
        std::find(reading.dates.begin(), reading.dates.end(), a.date) - reading.dates.begin());
    // Every entry here has a person, so dereferencing is fine.
    Texts& items = expected[{*a.person, col}];
    const std::string label = cell_item_label(a, a.job);
    if (std::find(items.begin(), items.end(), label) == items.end()) items.push_back(label);
  }
  const WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  for (const std::string& person : people) {
    const PersonRow& row = person_row(view, person);
    ASSERT_EQ(row.cells.size(), reading.dates.size());
    for (std::size_t col = 0; col < row.cells.size(); ++col)
      EXPECT_EQ(row.cells[col].items.texts(), (expected[{person, col}])) << person << " " << col;
  }
  // Ann's Monday: four items of each of 50 jobs, then Job 0's two.
  EXPECT_EQ((expected[{"Ann Cho", 0}].size()), 50u * 4 + 2);
}

// Dozens of people spread over dozens of jobs and three days, the entries in
// no order and many repeated, with days off at a job and dates off the grid:
// every job cell lists the people of its work entries once each, in the order
// first met, and every person cell its items.
TEST(WeekView, EveryJobCellListsItsPeopleOnceInEntryOrder) {
  Reading reading;
  reading.dates = {kMon, kTue, kWed};
  const Date off_grid = ymd(2026, 10, 20);
  Matches m;
  std::vector<std::string> people, jobs;
  for (int p = 0; p < 30; ++p) m.person(people.emplace_back("Person " + std::to_string(p)));
  for (int j = 0; j < 40; ++j) m.job(jobs.emplace_back("Site " + std::to_string(j)));
  for (int i = 0; i < 3000; ++i) {
    // Person index i*7 % 29 + i % 2 covers 0 to 29. Job index i*13 % 38 + i % 3 covers 0 to 39.
    // For example, i = 17 is not off the grid (17 % 11 = 6) and falls on dates[85 % 3], Tuesday.
    // It gives Person 4 at Site 33, and as a multiple of 17 it becomes a PTO entry.
    const std::string& person = people[i * 7 % 29 + i % 2];
    const std::string& job = jobs[i * 13 % 38 + i % 3];
    // Every eleventh entry falls on a date with no column and must leave no trace in any cell.
    const Date date = i % 11 == 0 ? off_grid : reading.dates[i * 5 % 3];
    reading.assignments.push_back(i % 17 == 0 ? [&] {
      Assignment a = day_off(person, date, OffKind::PTO);
      a.job = job;  // shown in the person's cell, not the job's
      return a;
    }()
                                              : work(person, job, date, 420 + i % 4 * 60, 900));
  }

  std::map<std::pair<std::string, std::size_t>, Texts> job_people, person_items;
  for (const Assignment& a : reading.assignments) {
    const auto col = static_cast<std::size_t>(
        std::find(reading.dates.begin(), reading.dates.end(), a.date) - reading.dates.begin());
    // An off-grid date finds no column, so find returns the end and the entry is skipped, as the
    // view is expected to do.
    if (col == reading.dates.size()) continue;
    const auto add = [](Texts& texts, const std::string& text) {
      if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    };
    add(person_items[{*a.person, col}], cell_item_label(a, a.job));
    // Status entries add an item to the person's cell but nobody to the job's cell.
    if (!a.status) add(job_people[{*a.job, col}], *a.person);
  }
  const WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  // All 40 sites must still get a row, each with one cell per date.
  ASSERT_EQ(view.jobs.size(), jobs.size());
  for (const JobRow& row : view.jobs) {
    ASSERT_EQ(row.cells.size(), reading.dates.size());
    for (std::size_t col = 0; col < row.cells.size(); ++col)
      EXPECT_EQ(row.cells[col].people, (job_people[{row.name, col}])) << row.name << " " << col;
  }
  ASSERT_EQ(view.people.size(), people.size());
  for (const PersonRow& row : view.people) {
    for (std::size_t col = 0; col < row.cells.size(); ++col)
      EXPECT_EQ(row.cells[col].items, (person_items[{row.name, col}])) << row.name << " " << col;
  }
  // Site 0's Monday cell must hold more than three people, so the order check is not trivial.
  EXPECT_GT((job_people[{jobs[0], 0}].size()), 3u);
}

TEST(WeekView, GroupedSpellingsShareOneRow) {
  Reading reading;
  reading.dates = {kMon, kTue};
  // The same person and the same address under two spellings each, on two days.
  reading.assignments = {work("Rick K", "1420 Johnson Street", kMon),
                         work("Richard Keller", "1420 Johnson St", kTue)};
  const auto m = Matches{}
                     .same_person("Rick K", "Richard Keller")
                     .same_job("1420 Johnson Street", "1420 Johnson St");
  const WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  // One row each, named by the grouped-to spelling. entry_names gives both entries that spelling
  // too.
  ASSERT_EQ(person_names(view), (Texts{"Richard Keller"}));
  EXPECT_EQ(view.people[0].cells[0].items, (Texts{"1420 Johnson St"}));
  ASSERT_EQ(job_names(view), (Texts{"1420 Johnson St"}));
  EXPECT_EQ(view.jobs[0].cells[0].people, (Texts{"Richard Keller"}));
  EXPECT_EQ(view.jobs[0].cells[1].people, (Texts{"Richard Keller"}));
  EXPECT_EQ(view.entry_names, (std::vector<EntryNames>{{"Richard Keller", "1420 Johnson St"},
                                                       {"Richard Keller", "1420 Johnson St"}}));
}

TEST(WeekView, ShopAndTravelGetNoJobRowUnlessListed) {
  Reading reading;
  reading.dates = {kMon};
  // Shop and Travel day show as items in Elena's cell. Without reading.jobs, the expected job rows
  // hold only Oak Ridge; North Lot is known to the matches yet gets no row.
  reading.assignments = {work("Elena Flores", "Shop", kMon, 420, 720),
                         work("Elena Flores", "Travel day", kMon),
                         work("Elena Flores", "Oak Ridge", kMon)};
  const auto m = Matches{}
                     .person("Elena Flores")
                     .job("Shop")
                     .job("Travel day")
                     .job("Oak Ridge")
                     .job("North Lot");
  WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  // 720 minutes is noon, so the Shop item reads 7a–12p.
  EXPECT_EQ(view.people[0].cells[0].items, (Texts{"Shop 7a\u201312p", "Travel day", "Oak Ridge"}));
  EXPECT_EQ(job_names(view), (Texts{"Oak Ridge"}));

  // Listed by the sheet, the shop gets its row after the assignments' jobs,
  // with the people gathered for it.
  reading.jobs = {"Shop", "Oak Ridge", "North Lot"};
  view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  // Oak Ridge from the assignments comes first. Listed jobs then follow in the sheet's order,
  // skipping Oak Ridge, which already has a row.
  ASSERT_EQ(job_names(view), (Texts{"Oak Ridge", "Shop", "North Lot"}));
  EXPECT_EQ(view.jobs[1].cells[0].people, (Texts{"Elena Flores"}));
  // North Lot is listed but has no entries, so it gets one empty cell, one for each date.
  EXPECT_EQ(view.jobs[2].cells, (std::vector<JobCell>{JobCell{}}));
}

TEST(WeekView, RosterComesFirstThenEmployeesAheadOfOthers) {
  Reading reading;
  reading.dates = {kMon, kTue};
  reading.roster = {"Ann Cho", "Bo Diaz", "Helper 2", "Cy Moss", "Di Park"};
  reading.assignments = {
      work("Zed Ray", "Main St", kMon),  // first in the reading, after the roster
      work("ABC Plumbing LLC", "Main St", kMon), work("Bo Diaz", "Main St", kTue),
      work("Helper 1", "Main St", kMon),         work("Ann Cho", "Main St", kMon),
  };
  Matches m;
  for (const char* name : {"Ann Cho", "Bo Diaz", "Helper 2", "Cy Moss", "Di Park", "Zed Ray",
                           "ABC Plumbing LLC", "Helper 1"}) {
    m.person(name);
  }
  const WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  // Expected order: roster names in roster order except Helper 2, then Zed Ray, though he is first
  // in the reading. After them come Helper 2 (checked as a placeholder), the subcontractor, and
  // Helper 1.
  EXPECT_EQ(person_names(view), (Texts{"Ann Cho", "Bo Diaz", "Cy Moss", "Di Park", "Zed Ray",
                                       "Helper 2", "ABC Plumbing LLC", "Helper 1"}));
  EXPECT_EQ(person_row(view, "Helper 2").kind, PersonKind::Placeholder);
  EXPECT_EQ(person_row(view, "ABC Plumbing LLC").kind, PersonKind::Subcontractor);
  // Roster people without assignments have a row of empty cells.
  EXPECT_EQ(person_row(view, "Cy Moss").cells, std::vector<PersonCell>(2));
}

TEST(WeekView, Marks) {
  Reading reading;
  reading.dates = {kMon, kTue, kWed};
  reading.assignments = {work("Dan Lee", "Main St", kMon), work("Dan Lee", "Oak Ridge", kMon),
                         work("Ann Cho", "Main St", kTue)};
  reading.jobs = {"North Lot"};
  const auto m = usual_names();
  // DoubleBooked and AssignedWhileOff mark red and NotBooked marks amber. A later NotBooked never
  // lowers a red mark. Findings with no matching row, no matching column, or no person or site
  // mark nothing.
  const std::vector<Finding> findings = {
      finding(FindingKind::DoubleBooked, kMon, "Dan Lee"),
      finding(FindingKind::NotBooked, kMon, "Dan Lee"),  // red stays red
      finding(FindingKind::NotBooked, kTue, "Dan Lee"),
      finding(FindingKind::AssignedWhileOff, kTue, "Dan Lee"),  // amber turns red
      finding(FindingKind::NotBooked, kWed, "Ann Cho"),
      finding(FindingKind::NotBooked, kWed, "Nobody Here"),           // matches no row
      finding(FindingKind::NotBooked, ymd(2026, 10, 19), "Ann Cho"),  // no column
      finding(FindingKind::NotBooked, kMon, std::nullopt),
      finding(FindingKind::Unstaffed, kWed, std::nullopt, "North Lot"),
      finding(FindingKind::Unstaffed, kMon, std::nullopt, "Shop"),  // no such row
      finding(FindingKind::Unstaffed, kTue, std::nullopt),
  };
  const WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, findings);
  // Dan's Tuesday starts amber from NotBooked and ends red from AssignedWhileOff. His Wednesday
  // has no finding.
  const std::vector<std::optional<CellMark>> dan = {CellMark::Red, CellMark::Red, std::nullopt};
  const std::vector<std::optional<CellMark>> ann = {std::nullopt, std::nullopt, CellMark::Amber};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(person_row(view, "Dan Lee").cells[i].mark, dan[i]) << i;
    EXPECT_EQ(person_row(view, "Ann Cho").cells[i].mark, ann[i]) << i;
  }
  ASSERT_EQ(job_names(view), (Texts{"Main St", "Oak Ridge", "North Lot"}));
  // Only North Lot's Wednesday is flagged unstaffed. The Shop finding has no row, and the Tuesday
  // finding names no site.
  for (const auto& row : view.jobs) {
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(row.cells[i].unstaffed, row.name == "North Lot" && i == 2) << row.name << i;
    }
  }
}

// The days someone is not booked that the findings leave unlisted are marked
// as their findings would be: amber, red never taken back, and a name or a
// date the week has no row or column for marks nothing.
TEST(WeekView, UnlistedNotBookedDaysAreMarkedAsTheirFindings) {
  Reading reading;
  reading.dates = {kMon, kTue, kWed};
  reading.assignments = {work("Dan Lee", "Main St", kMon), work("Dan Lee", "Oak Ridge", kMon),
                         work("Ann Cho", "Main St", kTue)};
  const auto m = usual_names();
  const std::vector<Finding> findings = {finding(FindingKind::DoubleBooked, kMon, "Dan Lee"),
                                         finding(FindingKind::NotBooked, kTue, "Dan Lee")};
  UnlistedDays unlisted;
  unlisted.people = {"Ann Cho", "Dan Lee", "Nobody Here"};
  // Each pair is an index into unlisted.people and a date. Index 1 is Dan and index 0 is Ann;
  // index 2 names nobody in the view.
  unlisted.days = {{1, kMon},  // red stays red
                   {1, kWed},
                   {0, kMon},
                   {0, ymd(2026, 10, 19)},  // no column
                   {2, kWed}};              // matches no row
  // This overload takes a NameIndex built from the reading and the matches instead of a
  // MatchResult.
  NameIndex names(reading, m.result);
  const WeekView view =
      build_week_view(reading, every_day_settings(kMon), findings, names, unlisted);
  // Dan: red Monday from DoubleBooked, amber Tuesday from the NotBooked finding, and amber
  // Wednesday from the unlisted days alone.
  const std::vector<std::optional<CellMark>> dan = {CellMark::Red, CellMark::Amber,
                                                    CellMark::Amber};
  const std::vector<std::optional<CellMark>> ann = {CellMark::Amber, std::nullopt, std::nullopt};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(person_row(view, "Dan Lee").cells[i].mark, dan[i]) << i;
    EXPECT_EQ(person_row(view, "Ann Cho").cells[i].mark, ann[i]) << i;
  }
}

// The entries' names read back as they were given, each distinct name kept
// once; two lists are equal when every entry's names are, whatever order
// their names were first given in.
TEST(EntryNameList, ReadsBackTheNamesOfEachEntry) {
  // Either name may be absent, including both at once.
  const std::vector<EntryNames> plain = {{"Ann Cho", "Main St"},
                                         {std::nullopt, "Main St"},
                                         {"Dan Lee", std::nullopt},
                                         {},
                                         {"Ann Cho", "Oak"}};
  EntryNameList list;
  for (const EntryNames& entry : plain) list.push_back(entry);
  ASSERT_EQ(list.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(list[i], plain[i]) << i;
  EXPECT_EQ(list, plain);
  EntryNameList numbered;
  // Numbers are handed out per distinct name, and asking again for Main St gives the same number.
  // They are taken here in an order other than the names first met in list.
  const std::uint32_t oak = numbered.number("Oak");
  const std::uint32_t main = numbered.number("Main St");
  const std::uint32_t ann = numbered.number("Ann Cho");
  EXPECT_EQ(numbered.number("Main St"), main);
  // kNone stands for an absent name.
  numbered.push_back_numbered(ann, main);
  numbered.push_back_numbered(EntryNameList::kNone, main);
  numbered.push_back_numbered(numbered.number("Dan Lee"), EntryNameList::kNone);
  numbered.push_back_numbered(EntryNameList::kNone, EntryNameList::kNone);
  // After four of the five entries, the lists must differ.
  EXPECT_FALSE(numbered == list);
  numbered.push_back_numbered(ann, oak);
  // Equal with all five, although the numbers were assigned in another order, so equality goes by
  // names rather than numbers.
  EXPECT_EQ(numbered, list);
  // A vector one entry shorter must compare unequal.
  EXPECT_FALSE(list == std::vector<EntryNames>(plain.begin(), plain.end() - 1));
  list.clear();
  EXPECT_TRUE(list.empty());
}

TEST(WeekView, DatesOffTheGridKeepTheirEntryNames) {
  Reading reading;
  reading.dates = {kMon};
  reading.roster = {"Ann Cho"};
  reading.jobs = {"North Lot"};
  // Dan's Tuesday has no column. The open slot is on a column date, and Ann is on the roster.
  reading.assignments = {work("Dan Lee", "Main St", kTue), open_slot("Oak Ridge", kMon),
                         day_off("Ann Cho", kMon, OffKind::Off)};
  const auto m = usual_names();
  WeekView view = build_week_view(reading, every_day_settings(kMon), m.result, {});
  // Dan's only date has no column: no row, no job.
  EXPECT_EQ(person_names(view), (Texts{"Ann Cho"}));
  // The open slot's job gets a row. The listed North Lot follows.
  EXPECT_EQ(job_names(view), (Texts{"Oak Ridge", "North Lot"}));
  // entry_names keeps every entry in reading order, including the off-grid one.
  EXPECT_EQ(view.entry_names,
            (std::vector<EntryNames>{
                {"Dan Lee", "Main St"}, {std::nullopt, "Oak Ridge"}, {"Ann Cho", std::nullopt}}));

  // Without dates: roster rows and listed jobs only, no cells, every entry named.
  reading.dates.clear();
  // With no columns, the finding has no column to mark, and Oak Ridge loses its row because its
  // date has no column. All three entries still get their names.
  view = build_week_view(reading, every_day_settings(kMon), m.result,
                         {finding(FindingKind::NotBooked, kMon, "Ann Cho")});
  EXPECT_TRUE(view.dates.empty());
  EXPECT_TRUE(view.working.empty());
  EXPECT_EQ(person_names(view), (Texts{"Ann Cho"}));
  EXPECT_TRUE(view.people[0].cells.empty());
  EXPECT_EQ(job_names(view), (Texts{"North Lot"}));
  EXPECT_TRUE(view.jobs[0].cells.empty());
  EXPECT_EQ(view.entry_names.size(), 3u);
}

// An entry lands in the first column of its date, whatever the order of the
// dates and however far apart they lie; a date between or beyond the columns
// has none.
TEST(WeekView, EntriesLandInTheFirstColumnOfTheirDate) {
  const Date far = ymd(2031, 3, 3);
  const Date early = ymd(2019, 1, 7);
  struct Case {
    const char* what;
    std::vector<Date> dates;
    std::vector<Texts> cells;  // Dan's, one per date
  };
  // Case one: Main St on Wednesday lands in column 0, the first Wednesday, and Oak Ridge in column
  // 1. The repeated Wednesday and Tuesday stay empty. Case two puts far in column 1, and column 4
  // stays empty since no entry falls on early. The 2026-10-20, 2040 and 2010 entries match no
  // column.
  const std::vector<Case> cases = {
      {"a week, out of order and repeated",
       {kWed, kMon, kWed, kTue},
       {{"Main St"}, {"Oak Ridge"}, {}, {}}},
      {"years apart",
       {kWed, far, kMon, kWed, early},
       {{"Main St"}, {"North Lot"}, {"Oak Ridge"}, {}, {}}},
  };
  for (const Case& c : cases) {
    Reading reading;
    reading.dates = c.dates;
    reading.assignments = {work("Dan Lee", "Main St", kWed),
                           work("Dan Lee", "Oak Ridge", kMon),
                           work("Dan Lee", "North Lot", far),
                           work("Dan Lee", "North Lot", ymd(2026, 10, 20)),
                           work("Dan Lee", "North Lot", ymd(2040, 1, 2)),
                           work("Dan Lee", "North Lot", ymd(2010, 1, 4))};
    const WeekView view =
        build_week_view(reading, every_day_settings(kMon), usual_names().result, {});
    ASSERT_EQ(person_names(view), (Texts{"Dan Lee"})) << c.what;
    std::vector<Texts> cells;
    for (const PersonCell& cell : view.people[0].cells) cells.push_back(cell.items.texts());
    EXPECT_EQ(cells, c.cells) << c.what;
  }
}

TEST(WeekView, CellMarkNames) {
  // The names used for the two marks.
  EXPECT_EQ(cell_mark_name(CellMark::Red), "red");
  EXPECT_EQ(cell_mark_name(CellMark::Amber), "amber");
}

}  // namespace
}  // namespace kestrova
