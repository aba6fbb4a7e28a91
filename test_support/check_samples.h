/*
 * Builds fixed sample data for the tests of exporting a check: a session with one answer of each
 * kind, a fully filled Analysis of one week, and a helper that reduces an exported sheet to its
 * cell texts. week_analysis fills reading.assignments and week.entry_names side by side from one
 * table, then adjusts single assignments by index. The table's order and those indices must
 * therefore change together. Person and job grids are padded to the week's five dates, so each
 * call lists only the days up to its last filled one.
 */
#pragma once
// A checked week and a session with answers of every kind, for the tests of
// what a check is saved as, and the texts of a saved sheet.
#include <string>
#include <vector>

#include "core/check/analysis.h"
#include "core/check/example.h"
#include "core/save/export.h"
#include "test_values.h"

namespace kestrova::samples {

using testing::ymd;

// The texts of a sheet's rows, each row cut after its last non-empty text, and
// trailing empty rows dropped.
inline std::vector<std::vector<std::string>> sheet_texts(const ExportSheet& sheet) {
  // Each row is trimmed only at its end, so {"a", "", "b", "", ""} becomes {"a", "", "b"}. Empty
  // rows in the middle stay as empty vectors.
  std::vector<std::vector<std::string>> rows;
  for (const auto& cells : sheet.rows) {
    auto& row = rows.emplace_back();
    for (const auto& cell : cells) row.push_back(cell.text);
    while (!row.empty() && row.back().empty()) row.pop_back();
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The example week's session for Sat 2026-10-10, weekdays working, Tue
// 2026-10-13 off, with an answer of every kind (one subject answered twice).
inline Session answered_session() {
  Settings settings;
  // The seven flags give five working days followed by two days off. days_off then removes Tue
  // 10/13 as well.
  settings.workdays = {true, true, true, true, true, false, false};
  settings.days_off = {ymd(2026, 10, 13)};
  settings.today = ymd(2026, 10, 10);
  Session session = example_session(settings);
  // The list replaces whatever answers example_session started with. It holds the same two sites
  // both ways round, answered No then Yes. The CellMeaning text mixes accented letters, quotes, an
  // ampersand and angle brackets.
  session.answers.items = {
      {SamePerson{"Rick K", "Richard Keller"}, AnswerYes{}},
      {SameSite{"1420 Johnson St", "Johnson job"}, AnswerNo{}},
      {PickSheet{{"Week 1", "Week 2"}, "Week 1"}, AnswerPick{"Week 2"}},
      {PickLayout{{"one row per assignment", "people down the side, days across the top"}, ""},
       AnswerPick{"people down the side, days across the top"}},
      {WeekdayMismatch{"Mon 3/10", ymd(2026, 3, 10)}, AnswerNo{}},
      {FillDown{"Crew", 4}, AnswerYes{}},
      {ColumnRole{"Column 2", {"Person", "Job"}, "Person"}, AnswerPick{"Job"}},
      {CellMeaning{"\u00BFq\u00FA\u00E9? \"x\" & <y>"}, AnswerNo{}},
      {PasteAsTable{}, AnswerYes{}},
      {SameSite{"Johnson job", "1420 Johnson St"}, AnswerYes{}},
  };
  return session;
}

// A checked week, Mon 10/12 to Fri 10/16 2026 with Tuesday off: every kind of
// finding, two notes, chips, open questions of six kinds, a reader note, and a
// week grid with red, amber and unstaffed cells.
inline Analysis week_analysis() {
  const Date mon = ymd(2026, 10, 12), wed = ymd(2026, 10, 14), thu = ymd(2026, 10, 15),
             fri = ymd(2026, 10, 16);
  Analysis a;
  a.reading.sheet = "Example week";
  a.reading.dates = {mon, ymd(2026, 10, 13), wed, thu, fri};
  a.reading.notes = {"2 cells looked like formulas; their text was used."};
  a.reading.layout = LayoutKind::PersonByDay;

  // Each entry is one assignment. person and job are the cell as written, and the shown_ fields
  // are the names after matching: "Rick K" on "1420 Johnson Street" is shown as Richard Keller on
  // 1420 Johnson St.
  struct Entry {
    const char* person;  // as written; nullptr for an open slot
    const char* job;     // as written; nullptr for a day off
    const char* shown_person;
    const char* shown_job;
    Date date;
    std::uint32_t row, col;
  };
  const Entry entries[] = {
      {"Richard Keller", "1420 Johnson St", "Richard Keller", "1420 Johnson St", wed, 1, 3},
      {"Richard Keller", "Smith remodel", "Richard Keller", "Smith remodel", wed, 1, 3},
      {"Rick K", "1420 Johnson Street", "Richard Keller", "1420 Johnson St", mon, 1, 1},
      {nullptr, "North Lot", nullptr, "North Lot", fri, 9, 5},
      {"Dan Lee", "Parker kitchen", "Dan Lee", "Parker kitchen", mon, 3, 1},
      {"Dan Lee", "Oak Ridge Apts", "Dan Lee", "Oak Ridge Apts", mon, 3, 1},
      {"Tom Shah", "1420 Johnson St", "Tom Shah", "1420 Johnson St", mon, 2, 1},
      {"Elena Flores", "Oak Ridge Apts", "Elena Flores", "Oak Ridge Apts", wed, 6, 3},
      {"Elena Flores", "Shop", "Elena Flores", "Shop", wed, 6, 3},
      {"Mart\u00EDn Ch\u00E1vez", nullptr, "Mart\u00EDn Ch\u00E1vez", nullptr, thu, 4, 4},
      {"Mart\u00EDn Ch\u00E1vez", "Oak Ridge Apts", "Mart\u00EDn Ch\u00E1vez", "Oak Ridge Apts",
       thu, 4, 4},
  };
  // Each entry pushes one assignment and one EntryNames, so entry_names[i] names assignments[i]. A
  // null pointer leaves the matching field untouched.
  for (const Entry& e : entries) {
    Assignment& as = a.reading.assignments.emplace_back();
    if (e.person) as.person = e.person;
    if (e.job) as.job = e.job;
    as.date = e.date;
    as.cell = {e.row, e.col, 0};
    EntryNames names;
    if (e.shown_person) names.person = e.shown_person;
    if (e.shown_job) names.job = e.shown_job;
    a.week.entry_names.push_back(names);
  }
  auto& as = a.reading.assignments;
  // Index 2 is Rick K's Monday entry. 420 and 930 equal 7:00 and 15:30 counted in minutes, the
  // span the grid shows as 7a–3:30p.
  as[2].start = 420;
  as[2].end = 930;
  // Index 3 is the open North Lot slot on Friday. The range 0 to 1439 is a whole day in minutes
  // (23·60+59).
  as[3].unstaffed = true;
  as[3].start = 0;
  as[3].end = 1439;
  // Indexes 4 and 5 are Dan Lee's two Monday jobs. The grid shows them as (AM) and (PM), and the
  // info list reports them as a split day.
  as[4].part_of_day = PartOfDay::Morning;
  as[4].note = "bring ladder";
  as[5].part_of_day = PartOfDay::Afternoon;
  // Index 9 is Martín Chávez's Thursday entry with no job, set to half-day PTO. With his Oak Ridge
  // entry at index 10, it backs the AssignedWhileOff finding.
  as[9].status = OffKind::PTO;
  as[9].part_of_day = PartOfDay::HalfDay;

  a.chips = {
      {"Rick K", "Richard Keller", ChipKind::Person, MatchReason::Nickname},
      {"1420 Johnson Street", "1420 Johnson St", ChipKind::Job, MatchReason::Address},
      {"Johnson job", "1420 Johnson St", ChipKind::Job, MatchReason::Answered},
  };
  // Person findings carry a name and no job; Unstaffed carries the job and no person.
  a.findings = {
      {FindingKind::DoubleBooked,
       wed,
       "Richard Keller is at 1420 Johnson St and Smith remodel on Wed 10/14.",
       "Richard Keller",
       std::nullopt,
       {"1420 Johnson St", "Smith remodel"},
       {0, 1}},
      {FindingKind::AssignedWhileOff,
       thu,
       "Mart\u00EDn Ch\u00E1vez is on PTO on Thu 10/15 but is also on Oak Ridge Apts.",
       "Mart\u00EDn Ch\u00E1vez",
       std::nullopt,
       {"Oak Ridge Apts"},
       {2, 7}},
      {FindingKind::NotBooked,
       thu,
       "Carlos Navarro has nothing on Thu 10/15.",
       "Carlos Navarro",
       std::nullopt,
       {},
       {}},
      {FindingKind::Unstaffed,
       fri,
       "North Lot still needs someone on Fri 10/16.",
       std::nullopt,
       "North Lot",
       {},
       {}},
  };
  a.info = {
      {OverlapKind::SplitDay,
       mon,
       "Dan Lee",
       {"Parker kitchen", "Oak Ridge Apts"},
       "Dan Lee splits Mon 10/12 between Parker kitchen and Oak Ridge Apts at different times."},
      {OverlapKind::InternalPlusSite,
       wed,
       "Elena Flores",
       {"Oak Ridge Apts", "Shop"},
       "Elena Flores is at Oak Ridge Apts and Shop on Wed 10/14."},
  };
  // WeekdayMismatch pairs the label "Mon 10/13" with 10/13, which reading.dates lists as the day
  // after Mon 10/12.
  a.questions = {
      SamePerson{"Tom Shah", "T. Shah"},
      SameSite{"Smith remodel", "Smith job"},
      PickSheet{{"Week 1", "Week 2"}, "Week 1"},
      FillDown{"Crew", 3},
      WeekdayMismatch{"Mon 10/13", ymd(2026, 10, 13)},
      CellMeaning{"??"},
  };

  WeekView& w = a.week;
  w.dates = a.reading.dates;
  w.working = {true, false, true, true, true};
  // Cells are padded to the five dates with default cells. For example, Dan Lee's single Monday
  // cell becomes a week with four empty days.
  auto person = [&](std::string name, std::vector<PersonCell> cells) {
    cells.resize(w.dates.size());
    w.people.push_back({std::move(name), PersonKind::Employee, std::move(cells)});
  };
  using M = std::optional<CellMark>;
  person("Richard Keller", {{{"1420 Johnson St 7a\u20133:30p"}, M{}},
                            {},
                            {{"1420 Johnson St", "Smith remodel"}, CellMark::Red}});
  person("Mart\u00EDn Ch\u00E1vez",
         {{}, {}, {}, {{"PTO (half day)", "Oak Ridge Apts"}, CellMark::Red}});
  // Carlos Navarro's only listed cell is an empty amber one on Thursday, the grid side of the
  // NotBooked finding.
  person("Carlos Navarro", {{}, {}, {}, {{}, CellMark::Amber}});
  person("Dan Lee", {{{"Parker kitchen (AM)", "Oak Ridge Apts (PM)"}, M{}}});
  person("Tom Shah", {{{"1420 Johnson St"}, M{}}});
  person("Elena Flores", {{}, {}, {{"Oak Ridge Apts", "Shop"}, M{}}});
  auto job = [&](std::string name, std::vector<JobCell> cells) {
    cells.resize(w.dates.size());
    w.jobs.push_back({std::move(name), std::move(cells)});
  };
  job("1420 Johnson St",
      {{{"Richard Keller", "Tom Shah"}, false}, {}, {{"Richard Keller"}, false}});
  job("Smith remodel", {{}, {}, {{"Richard Keller"}, false}});
  job("Parker kitchen", {{{"Dan Lee"}, false}});
  job("Oak Ridge Apts",
      {{{"Dan Lee"}, false}, {}, {{"Elena Flores"}, false}, {{"Mart\u00EDn Ch\u00E1vez"}, false}});
  // Friday here is the only job cell with the flag set to true, matching the Unstaffed finding for
  // North Lot.
  job("North Lot", {{}, {}, {}, {}, {{}, true}});
  return a;
}

}  // namespace kestrova::samples
