#include "core/layout/layout_sheet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/join.h"
#include "base/text_hash.h"
#include "base/unicode.h"
#include "core/layout/cells.h"
#include "core/layout/layout_dates.h"
#include "core/text/classify.h"
#include "core/text/dates.h"
#include "core/text/lexicon.h"
#include "core/text/text.h"

namespace kestrova {

namespace {

// A text whose person score reaches this reads as a person's name for the
// crew and roster searches.
constexpr float kPersonLike = 0.4f;

// A column heading that is no header word has at most this many words, and
// reads as a person's name or a job less than this: a lone unknown word
// scores 0.4 both ways.
constexpr std::size_t kHeadingWords = 3;
constexpr float kHeadingScore = 0.5f;

// Week headings are only tried on texts of this many bytes: shorter ones cannot
// hold a week's opening and its date or number ("Wk 42"), longer ones are
// remarks.
constexpr std::size_t kMinHeadingBytes = 5;
constexpr std::size_t kMaxHeadingBytes = 80;

// The longest lead's name a crew may be called after ("Mike's crew").
constexpr std::size_t kCrewOwnerLetters = 12;

// How far above a crew label a "Crews" header may stand.
constexpr std::size_t kCrewHeaderReach = 3;

// Texts that may stand in a row of crew labels without being a crew.
constexpr std::array<std::string_view, 7> kExtraWords = {"other",   "others",   "extra", "extras",
                                                         "helpers", "floaters", "misc"};

// Lines longer than this many bytes, or of this many words, are remarks.
constexpr std::size_t kFooterMaxBytes = 70;
constexpr std::size_t kFooterWords = 9;

// A title that names a month must be short: "Oct 5 2026", not "Oct 5 - 11".
constexpr std::size_t kMonthTitleWordLimit = 4;

constexpr std::array<std::string_view, 9> kFooterPrefixes = {
    "approved", "signed",  "signature", "prepared by", "notes:",
    "note:",    "printed", "updated",   "last updated"};

// Headings of the tables a schedule sheet keeps beside its week: the crew's
// trucks, phones, certificates and pay. None names what a schedule's column
// holds, so a row of them under the week heads another table.
constexpr std::array<std::string_view, 34> kOtherTableWords = {"vehicle",
                                                               "vehicles",
                                                               "truck",
                                                               "trucks",
                                                               "van",
                                                               "driver",
                                                               "drivers",
                                                               "phone",
                                                               "phone #",
                                                               "phone number",
                                                               "cell",
                                                               "cell phone",
                                                               "mobile",
                                                               "tel",
                                                               "contact",
                                                               "emergency contact",
                                                               "emergency phone",
                                                               "cert",
                                                               "certs",
                                                               "certification",
                                                               "certifications",
                                                               "license",
                                                               "expires",
                                                               "expiration",
                                                               "exp date",
                                                               "hire date",
                                                               "date hired",
                                                               "rate",
                                                               "pay rate",
                                                               "wage",
                                                               "equipment",
                                                               "tools",
                                                               "email",
                                                               "plate"};

}  // namespace

bool is_other_table_word(std::string_view folded) {
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":.", TextEnds::Back));
  return std::find(kOtherTableWords.begin(), kOtherTableWords.end(), key) != kOtherTableWords.end();
}

bool is_other_table_title(std::string_view folded) {
  std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":", TextEnds::Back));
  if (key.ends_with(" list")) key.remove_suffix(5);
  if (is_other_table_word(key)) return true;
  // "Phones", "Emergency contacts", "Phone numbers".
  return key.size() > 1 && key.back() == 's' && is_other_table_word(key.substr(0, key.size() - 1));
}

namespace {

bool is_person_like(std::string_view text) {
  return person_score(text) >= kPersonLike;
}

// is_person_like of a crew member; one written "Last, First" counts as the
// name it stands for ("Lafferty, Keisha" as "Keisha Lafferty").
bool is_person_like_member(std::string_view member) {
  if (const auto name = comma_name(member))
    return is_person_like(std::string(name->right) + " " + std::string(name->left));
  return is_person_like(member);
}

// "mike's crew", "jones' team": a crew called after its lead.
bool is_possessive_crew(std::string_view folded) {
  for (const std::string_view word : {std::string_view(" crew"), std::string_view(" team"),
                                      std::string_view(" guys"), std::string_view(" gang")}) {
    if (!folded.ends_with(word)) continue;
    std::string_view owner = folded.substr(0, folded.size() - word.size());
    bool possessive = false;
    for (const std::string_view mark : {"'s", "\u2019s", "s'", "s\u2019"}) {
      if (owner.ends_with(mark)) {
        owner.remove_suffix(mark.size() - (mark.front() == 's' ? 1 : 0));
        possessive = true;
        break;
      }
    }
    if (!possessive || owner.empty() || owner.size() > kCrewOwnerLetters) return false;
    return std::all_of(owner.begin(), owner.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  }
  return false;
}

// A folded text that names a crew: a crew name, or a crew called after its lead.
bool names_crew(std::string_view folded) {
  return is_crew_name(folded) || is_possessive_crew(folded);
}

// A crew's label and its members written in one cell.
struct CrewInOneCell {
  std::string_view label;
  std::string_view rest;
  // Whether a colon introduced the members: such a cell is the crew's even
  // when no member reads from it ("Crew 2: TBD").
  bool colon = false;
};

// "Crew A: Ann Lee, Bob Cruz", and the same with "-", "=" or a dash between,
// or the members in brackets after the label ("Crew A (Ann Lee, Bob Cruz)").
// The label must name a crew and something must follow it.
std::optional<CrewInOneCell> crew_in_one_cell_text(std::string_view whole) {
  const auto accept = [](std::string_view label, std::string_view rest,
                         bool colon) -> std::optional<CrewInOneCell> {
    if (trim_white_space(rest).empty() || !names_crew(fold_text(label))) return std::nullopt;
    return CrewInOneCell{label, rest, colon};
  };
  if (const std::size_t colon = whole.find(':'); colon != std::string_view::npos) {
    if (auto found = accept(whole.substr(0, colon), whole.substr(colon + 1), true)) return found;
  }
  for (const std::string_view sep : {"=", " - ", " \u2013 ", " \u2014 "}) {
    const std::size_t at = whole.find(sep);
    if (at == std::string_view::npos) continue;
    if (auto found = accept(whole.substr(0, at), whole.substr(at + sep.size()), false))
      return found;
  }
  const std::string_view trimmed = trim_white_space(whole);
  const std::size_t open = trimmed.find('(');
  if (open != std::string_view::npos && trimmed.ends_with(')'))
    return accept(trimmed.substr(0, open), trimmed.substr(open + 1, trimmed.size() - open - 2),
                  false);
  return std::nullopt;
}

bool is_extra_word(std::string_view folded) {
  return std::find(kExtraWords.begin(), kExtraWords.end(), folded) != kExtraWords.end();
}

// "Key", "Legend:", "Leyenda": the heading of a box of marks.
bool is_key_heading(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kWords = {"key",   "legend", "leyenda",
                                                             "codes", "clave",  "key / legend"};
  if (text.size() > 14) return false;
  // Each opens with "k", "l" or "c": most texts are turned away by their
  // first letter, unfolded.
  const std::string_view t = trim_white_space(text);
  if (!t.empty() && static_cast<unsigned char>(t.front()) < 0x80 &&
      std::string_view("klc").find(ascii_lower(t.front())) == std::string_view::npos)
    return false;
  const std::string folded = fold_text(text);
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":", TextEnds::Back));
  return std::find(kWords.begin(), kWords.end(), key) != kWords.end();
}

// "Key: X working, S sick, H holiday": a key box written on one line, the
// heading before a colon and the marks after it. Gives what follows the colon.
std::optional<std::string_view> key_in_one_cell(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty() || static_cast<unsigned char>(t.front()) >= 0x80 ||
      std::string_view("klc").find(ascii_lower(t.front())) == std::string_view::npos)
    return std::nullopt;
  const std::size_t colon = t.find(':');
  if (colon == std::string_view::npos || !is_key_heading(t.substr(0, colon))) return std::nullopt;
  const std::string_view rest = trim_white_space(t.substr(colon + 1));
  if (rest.empty()) return std::nullopt;
  return rest;
}

// What a key says a working mark means: "working", "on site", "scheduled".
bool is_work_meaning(std::string_view folded) {
  static constexpr std::array<std::string_view, 14> kWords = {
      "working", "work",   "worked",    "work day", "workday", "working day", "on",
      "on site", "onsite", "scheduled", "on shift", "present", "trabajando",  "trabaja"};
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ".", TextEnds::Back));
  return std::find(kWords.begin(), kWords.end(), key) != kWords.end();
}

// The title of a time-off table.
bool is_time_off_title(std::string_view folded) {
  static constexpr std::array<std::string_view, 10> kWords = {
      "time off",          "days off",      "vacation", "vacations", "pto",
      "time off requests", "requested off", "absences", "leave",     "vacaciones"};
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":", TextEnds::Back));
  return std::find(kWords.begin(), kWords.end(), key) != kWords.end();
}

// The heading of a time-off table's column of kinds ("Type", "Reason").
bool is_off_kind_heading(std::string_view folded) {
  static constexpr std::array<std::string_view, 7> kWords = {
      "type", "reason", "off type", "leave type", "absence", "kind", "tipo"};
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":", TextEnds::Back));
  return std::find(kWords.begin(), kWords.end(), key) != kWords.end();
}

// The rows find_crews scans: present in cells as well as in the map. Kept
// apart from row_count: build_grid and transpose give as many rows of cells
// as the map names, but a grid made by hand may hold fewer, and this scan
// stops at the shorter.
std::size_t scanned_rows(const Grid& grid) {
  return std::min(row_count(grid), grid.cells.size());
}

std::vector<std::string> entry_texts(const CellParse& parse) {
  std::vector<std::string> texts;
  texts.reserve(parse.entries.size());
  for (const CellEntry& e : parse.entries) texts.push_back(e.text);
  return texts;
}

// The crew and roster searches over one grid, filling one context.
class SheetScan {
 public:
  SheetScan(SheetContext& context, const TextNumbers* numbers, CrewSearchMemo* memo,
            CellParses* parses)
      : ctx_(context),
        grid_(context.grid),
        own_numbers_(numbers ? TextNumbers() : number_texts(grid_)),
        numbers_(numbers ? *numbers : own_numbers_),
        own_memo_(memo ? 0 : numbers_.count()),
        memo_(memo ? *memo : own_memo_),
        evidence_(parses != nullptr ? parses->evidence() : nullptr) {}

  // One pass over the cells before the searches: what each distinct text
  // alone says is worked out once (in the memo, for both orientations), and
  // the cells a search acts on are listed in row order. The searches then
  // visit only those: a sheet of thousands of names and jobs has a handful of
  // week headings, crew texts and roster headings, if any.
  void survey() {
    for (std::size_t r = 0; r < scanned_rows(grid_); ++r) {
      const CellRow cells = grid_.cells[r];
      const std::span<const std::uint32_t> ids = numbers_.row(r);
      const std::size_t cols = std::min(cells.size(), grid_.col_map.size());
      for (std::size_t c = 0; c < cols; ++c) {
        // The empty text (number 0) is none of them. A text's number is all
        // that is asked of a cell once its kinds are known: the cell itself,
        // somewhere in the sheet, is read only for a text not seen before.
        std::uint32_t number = 0;
        if (c < ids.size()) {
          number = ids[c];
          if (number == 0) continue;
        } else {
          if (cells[c].text.view().empty()) continue;
          number = id(r, c);
        }
        const std::uint8_t kinds = kinds_of(number, cells[c]);
        if (kinds == 0) continue;  // most cells: a name, a job, a time
        if ((kinds & kWeekCell) != 0) week_cells_.push_back({r, c, number});
        if ((kinds & kWeekLabelCell) != 0) label_cells_.push_back({r, c, number});
        if ((kinds & kCrewCell) != 0) crew_cells_.push_back({r, c, number});
        if ((kinds & kHeadingCell) != 0) heading_cells_.push_back({r, c, number});
        if ((kinds & kKeyCell) != 0) key_cells_.push_back({r, c, number});
        if ((kinds & kCrewHeadingCell) != 0) crew_heading_cells_.push_back({r, c, number});
      }
    }
  }

  // Whether the same search over the grid turned could mark a cell used, by
  // the survey: every use starts at a crew text or a roster heading. A name
  // header only makes a side roster with columns on its left, and turned, a
  // header in one of the first rows has too few.
  bool turned_may_use_cells() {
    if (!crew_cells_.empty()) return true;
    return std::any_of(heading_cells_.begin(), heading_cells_.end(), [&](const Found& at) {
      return at.row >= kSideTableRoles || heading(at.number, text(at.row, at.col)).roster_title;
    });
  }

  // The lines that may name their week's dates without "week of" ("Oct
  // 12-16", "Crew schedule October 12, 2026"): a cell alone on its row, or one
  // of the two cells of a row above the table (the first row of three or more
  // cells). A one-column sheet has no table to head. Footer lines ("Printed
  // 10/9") are passed over.
  void find_dated_titles() {
    if (col_count(grid_) < 2) return;
    const std::size_t rows = scanned_rows(grid_);
    std::size_t table = rows;
    for (std::size_t r = 0; r < rows; ++r) {
      if (filled_count(grid_, r) >= kTableRowCells) {
        table = r;
        break;
      }
    }
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t filled = filled_count(grid_, r);
      if (filled == 0 || (filled > 1 && (r >= table || filled >= kTableRowCells))) continue;
      const CellRow cells = grid_.cells[r];
      for (std::size_t c = 0; c < std::min(cells.size(), col_count(grid_)); ++c) {
        const std::string_view t = cells[c].text.view();
        if (t.empty() || t.size() > kMaxHeadingBytes || !may_hold_digit(t)) continue;
        if (is_week_cell(r, c) || is_footer_line(t)) continue;
        title_cells_.push_back({r, c, 0});
        if (title_cells_.size() >= kMaxTitleLines) return;
      }
    }
  }

  // Whether numeric dates on this sheet are written day first. The cells'
  // own numbers decide first: a first number above 12 with no second number
  // above 12 (the first date with a second number above 12 settles it the
  // other way, and the dates after it are not looked at). When they leave it
  // open, the headings' numbers do ("Week of 12/10-16/10"), and then the
  // language of the sheet's words: Spanish headings write the day first.
  void day_order() {
    DayOrder order;
    const auto settled = [&] { return !order.day_first() && !order.open(); };
    for (const auto& row : grid_.dates) {
      for (const auto& date : row) {
        if (date) order.add(*date);
      }
      if (settled()) break;
    }
    ctx_.day_first = order.day_first();
    if (!order.open()) return;
    std::optional<bool> proven;
    bool disagree = false;
    const auto prove = [&](const Found& at) {
      const auto by_heading = heading_day_order(text(at.row, at.col), ctx_.today);
      if (!by_heading) return;
      disagree = disagree || (proven && *proven != *by_heading);
      proven = by_heading;
    };
    std::for_each(week_cells_.begin(), week_cells_.end(), prove);
    std::for_each(title_cells_.begin(), title_cells_.end(), prove);
    if (proven) {
      ctx_.day_first = *proven && !disagree;
      return;
    }
    if (!order.any() && week_cells_.empty() && title_cells_.empty() && label_cells_.empty()) return;
    ctx_.day_first = writes_day_first();
  }

  // Every cell that reads as a week heading, row by row, left to right: a
  // "week of" heading, a label with its date in the next cell ("Week of: |
  // 10/12/2026"), or a title line that names its dates. Numeric dates the
  // heading's own numbers leave open take the sheet's order.
  void week_headings() {
    for (const Found& at : week_cells_) {
      const std::optional<WeekOf> week =
          ctx_.day_first ? read_week_heading(text(at.row, at.col), ctx_.today, true)
                         : this->week(at.number, text(at.row, at.col));
      if (week) ctx_.week_headings.push_back({at.row, at.col, week->date, week->ending});
    }
    std::vector<std::size_t> label_rows;
    for (const Found& at : label_cells_) {
      if (const auto week = labelled_week(at.row, at.col)) {
        ctx_.week_headings.push_back({at.row, at.col, week->date, week->ending});
        label_rows.push_back(at.row);
      }
    }
    for (const Found& at : title_cells_) {
      // The date beside a label is that label's.
      if (std::find(label_rows.begin(), label_rows.end(), at.row) != label_rows.end()) continue;
      if (const auto month = read_month_title(text(at.row, at.col))) {
        ctx_.month_headings.push_back({at.row, at.col, *month});
        continue;
      }
      if (const auto week = read_dated_title(text(at.row, at.col), ctx_.today, ctx_.day_first))
        ctx_.week_headings.push_back({at.row, at.col, week->date, week->ending});
    }
    if (label_cells_.empty() && title_cells_.empty()) return;
    std::stable_sort(ctx_.week_headings.begin(), ctx_.week_headings.end(),
                     [](const WeekHeading& a, const WeekHeading& b) {
                       return a.row != b.row ? a.row < b.row : a.col < b.col;
                     });
  }

  // Every cell whose text may make it a crew, row by row, left to right.
  void crews() {
    for (const Found& at : crew_cells_) {
      // A crew table's rows are read already.
      if (is_used(at.row, at.col)) continue;
      const auto [one_cell, label] = crew_text_of(at.number, text(at.row, at.col));
      crew_cell(at.row, at.col, CrewText{one_cell, label});
    }
  }

  void roster() {
    if (!roster_on_own_row()) roster_column();
  }

  // A key box: a "Key" or "Legend" heading over lines that say what each
  // mark means ("X = working", "V | Vacation"). Its heading and lines are
  // used; the first meaning given to a mark wins.
  void key_boxes() {
    for (const Found& at : key_cells_) {
      std::vector<std::pair<std::string, MarkMeaning>> meanings;
      std::vector<GridPos> cells;
      if (const auto line = key_in_one_cell(text(at.row, at.col))) {
        // The whole box in one cell, the key's only when a mark of it says
        // what it means; the rows under it are the sheet's own.
        key_items(*line, meanings);
        if (meanings.empty()) continue;
      } else {
        for (std::size_t r = at.row + 1; r < scanned_rows(grid_) && under_previous(r); ++r) {
          if (!key_line(r, at.col, meanings, cells)) break;
        }
        if (cells.empty()) continue;
      }
      use(at.row, at.col);
      for (const GridPos& p : cells) use(p.row, p.col);
      for (auto& [mark, meaning] : meanings) ctx_.marks.try_emplace(std::move(mark), meaning);
    }
  }

  // A table of crews and their members, one member a row ("Crew | Employee |
  // Role" over "Crew A | Ann Lee | Lead"): each crew gets the members listed
  // under its label, in order. A table with dates, jobs or times is a
  // schedule of crews, not a list of them.
  void crew_tables() {
    for (const Found& at : crew_heading_cells_) {
      const std::size_t r = at.row;
      const std::size_t cols = col_count(grid_);
      std::optional<std::size_t> person;
      bool schedule = false;
      for (std::size_t c = 0; c < cols && !schedule; ++c) {
        if (c == at.col || !is_filled(grid_, r, c)) continue;
        if (grid_date(grid_, r, c)) {
          schedule = true;  // a crew column beside the names of a grid
          break;
        }
        const auto role = heading(id(r, c), text(r, c)).role;
        if (role == HeaderRole::Person && !person) person = c;
        schedule = role && *role != HeaderRole::Person && *role != HeaderRole::Crew &&
                   *role != HeaderRole::Note && *role != HeaderRole::Status;
      }
      if (!person || schedule) continue;
      std::vector<std::pair<std::string, std::vector<std::string>>> crews;
      std::size_t end = r + 1;
      for (; end < scanned_rows(grid_) && under_previous(end); ++end) {
        const std::string_view label = text(end, at.col);
        const std::string_view member = text(end, *person);
        if (label.empty() || !is_crew_label(label) || !is_person_like(member) ||
            is_crew_label(member) || row_dated(end))
          break;
        const std::string key = fold_text(crew_label(label));
        auto found = std::find_if(crews.begin(), crews.end(),
                                  [&](const auto& crew) { return fold_text(crew.first) == key; });
        if (found == crews.end()) {
          crews.emplace_back(std::string(crew_label(label)), std::vector<std::string>{});
          found = crews.end() - 1;
        }
        found->second.emplace_back(member);
      }
      if (crews.empty()) continue;
      for (std::size_t row = r; row < end; ++row) use_row(row);
      if (r > 0 && filled_count(grid_, r - 1) == 1) {
        const auto col = first_filled(grid_, r - 1);
        if (col && is_crew_header(folded(r - 1, *col))) use(r - 1, *col);
      }
      for (const auto& [label, members] : crews) register_crew(label, members, ctx_.crews);
    }
  }

  // A table of days off, one a row ("Employee | Date | Type" over "Ann Lee |
  // 3/3/2027 | Vacation"), under a time-off title ("TIME OFF") or with a
  // column of the kind of day off. Its rows are the sheet's days off, not
  // entries of its schedule.
  void time_off_tables() {
    for (const Found& at : heading_cells_) {
      const std::size_t r = at.row;
      if (heading(at.number, text(r, at.col)).role != HeaderRole::Person) continue;
      const std::size_t cols = col_count(grid_);
      std::optional<std::size_t> date;
      bool kind_column = false;
      bool schedule = false;
      for (std::size_t c = 0; c < cols && !schedule; ++c) {
        if (c == at.col || !is_filled(grid_, r, c)) continue;
        const std::string f = folded(r, c);
        const auto role = heading(id(r, c), text(r, c)).role;
        if (role == HeaderRole::Date && !date) date = c;
        kind_column = kind_column || is_off_kind_heading(f);
        schedule = role == HeaderRole::Job || role == HeaderRole::Time ||
                   role == HeaderRole::Start || role == HeaderRole::End ||
                   role == HeaderRole::Crew || role == HeaderRole::JobNumber;
      }
      if (!date || schedule || !(kind_column || time_off_title_above(r))) continue;
      std::size_t end = r + 1;
      for (; end < scanned_rows(grid_) && under_previous(end); ++end) {
        const std::string_view person = text(end, at.col);
        const auto& parsed = grid_date(grid_, end, *date);
        if (person.empty() || !is_person_like(person) || !parsed || is_weekday_kind(*parsed)) break;
        const auto day = to_date(*parsed, ctx_.day_first, ctx_.today);
        if (!day) break;
        OffKind kind = OffKind::Off;
        for (std::size_t c = 0; c < cols; ++c) {
          if (c == at.col || c == *date || !is_filled(grid_, end, c)) continue;
          if (const auto k = off_kind(folded(end, c))) {
            kind = *k;
            break;
          }
        }
        ctx_.days_off.push_back({collapse_spaces(person), *day, kind, end, at.col});
      }
      if (end == r + 1) continue;
      for (std::size_t row = r; row < end; ++row) use_row(row);
      if (r > 0 && filled_count(grid_, r - 1) == 1) {
        if (const auto col = first_filled(grid_, r - 1)) use(r - 1, *col);
      }
    }
  }

 private:
  // A row of this many filled cells or more is a row of the table, not of the
  // lines above it.
  static constexpr std::size_t kTableRowCells = 3;
  // A sheet has a few heading lines; past this many lone lines with digits,
  // the lines are its data (a column of notes, a pasted list), and each would
  // cost a heading's reading.
  static constexpr std::size_t kMaxTitleLines = 256;

  bool is_week_cell(std::size_t r, std::size_t c) const {
    return std::any_of(week_cells_.begin(), week_cells_.end(),
                       [&](const Found& at) { return at.row == r && at.col == c; });
  }

  // The week of a label cell ("Week of:", "W/E") from the date in the next
  // filled cell of its row: a date written as text or a date cell.
  std::optional<WeekOf> labelled_week(std::size_t r, std::size_t c) const {
    const auto ending = week_label(text(r, c));
    if (!ending) return std::nullopt;
    const std::size_t cols = col_count(grid_);
    std::size_t next = c + 1;
    while (next < cols && !is_filled(grid_, r, next)) ++next;
    if (next >= cols) return std::nullopt;
    const auto& parsed = grid_date(grid_, r, next);
    if (!parsed || is_weekday_kind(*parsed)) return std::nullopt;
    const auto* pair = std::get_if<NumericPair>(&*parsed);
    const bool day_first = pair && pair->second <= 12 && (pair->first > 12 || ctx_.day_first);
    const auto date = to_date(*parsed, day_first, ctx_.today);
    if (!date) return std::nullopt;
    return WeekOf{*date, *ending};
  }

  // Whether the sheet's words are Spanish and none English: the first word of
  // each short text, each distinct text once.
  bool writes_day_first() const {
    std::vector<std::uint8_t> seen(numbers_.count(), 0);
    bool spanish = false;
    for (std::size_t r = 0; r < scanned_rows(grid_); ++r) {
      const CellRow cells = grid_.cells[r];
      for (std::size_t c = 0; c < std::min(cells.size(), col_count(grid_)); ++c) {
        const std::string_view t = cells[c].text.view();
        if (t.empty() || t.size() > kMaxLanguageTextBytes) continue;
        const std::uint32_t number = id(r, c);
        if (number < seen.size()) {
          if (seen[number] != 0) continue;
          seen[number] = 1;
        }
        const std::string f = fold_text(t);
        const auto language = day_first_language(std::string_view(f).substr(0, f.find(' ')));
        if (!language) continue;
        if (!*language) return false;
        spanish = true;
      }
    }
    return spanish;
  }
  // Texts longer than this are remarks, not headings, for the sheet's language.
  static constexpr std::size_t kMaxLanguageTextBytes = 40;

  // The number of the text cell_text gives for the cell: the passes below
  // look a cell's text up by its number, so a cell costs no hash lookup.
  std::uint32_t id(std::size_t r, std::size_t c) const { return numbers_.at(r, c); }
  std::string_view text(std::size_t r, std::size_t c) const { return cell_text(grid_, r, c); }
  std::string folded(std::size_t r, std::size_t c) const { return fold_text(text(r, c)); }
  const std::optional<WeekOf>& week(std::uint32_t number, std::string_view text) {
    return memo_.weeks.get(number, text,
                           [&](std::string_view t) { return read_week_heading(t, ctx_.today); });
  }
  std::pair<bool, bool> crew_text_of(std::uint32_t number, std::string_view text) {
    return memo_.crew_texts.get(number, text, [](std::string_view t) {
      const CrewText kind = crew_text(t);
      return std::pair(kind.one_cell, kind.label);
    });
  }
  // Which searches act on a cell of this text (kWeekCell, kCrewCell,
  // kHeadingCell), as each search tests it.
  static constexpr std::uint8_t kWeekCell = 1;
  static constexpr std::uint8_t kCrewCell = 2;
  static constexpr std::uint8_t kHeadingCell = 4;
  static constexpr std::uint8_t kWeekLabelCell = 8;
  static constexpr std::uint8_t kKeyCell = 16;
  static constexpr std::uint8_t kCrewHeadingCell = 32;
  // A week label is short: "For the week of:".
  static constexpr std::size_t kMaxWeekLabelBytes = 24;
  static constexpr std::uint8_t kKnown = 0x80;
  std::uint8_t kinds_of(std::uint32_t number, const Cell& cell) {
    std::uint8_t& kinds = memo_.cell_kinds[number];
    if (kinds == 0) {
      const std::string_view text = cell.text.view();
      kinds = kKnown;
      if (text.size() >= kMinHeadingBytes && text.size() <= kMaxHeadingBytes &&
          week(number, text).has_value())
        kinds |= kWeekCell;
      const auto [one_cell, label] = crew_text_of(number, text);
      if (one_cell || label) kinds |= kCrewCell;
      const CrewSearchMemo::Heading& h = heading(number, text);
      if (h.roster_title || h.role == HeaderRole::Person) kinds |= kHeadingCell;
      if (h.role == HeaderRole::Crew) kinds |= kCrewHeadingCell;
      if (is_key_heading(text) || key_in_one_cell(text)) kinds |= kKeyCell;
      if (may_be_week_label(text) && week_label(text)) kinds |= kWeekLabelCell;
    }
    return kinds & static_cast<std::uint8_t>(~kKnown);
  }
  // Every week label opens with "w", "s", "f", "p" or "e" ("Week of", "W/E",
  // "Semana", "For the week of", "Period ending", "Ending"): most texts are
  // turned away by their first letter.
  static bool may_be_week_label(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.empty() || t.size() > kMaxWeekLabelBytes) return false;
    const char first = ascii_lower(t.front());
    return first == 'w' || first == 's' || first == 'f' || first == 'p' || first == 'e';
  }
  // The first column of a cell's run (adjacent_run's first), without the run.
  std::size_t run_start(std::size_t row, std::size_t col) const {
    if (row >= grid_.row_map.size() || col >= grid_.col_map.size() || !is_filled(grid_, row, col))
      return col;
    std::size_t first = col;
    while (first > 0 && cells_adjacent(grid_, row, first - 1, first)) --first;
    return first;
  }
  const CrewSearchMemo::Heading& heading(std::uint32_t number, std::string_view text) {
    return memo_.headings.get(number, text, [](std::string_view t) {
      const std::string f = fold_text(t);
      return CrewSearchMemo::Heading{is_roster_title(f), header_role(f)};
    });
  }
  void use(std::size_t r, std::size_t c) { ctx_.used_cells.insert({r, c}); }
  bool is_used(std::size_t r, std::size_t c) const {
    return !ctx_.used_cells.empty() && ctx_.used_cells.contains({r, c});
  }
  bool row_dated(std::size_t r) const {
    for (std::size_t c = 0; c < col_count(grid_); ++c) {
      if (grid_date(grid_, r, c)) return true;
    }
    return false;
  }
  void use_row(std::size_t r) {
    for (std::size_t c = 0; c < col_count(grid_); ++c) {
      if (is_filled(grid_, r, c)) use(r, c);
    }
  }

  // "TIME OFF", "Days off", "Vacation" alone on the row above a table.
  bool time_off_title_above(std::size_t r) const {
    if (r == 0 || filled_count(grid_, r - 1) != 1) return false;
    const auto col = first_filled(grid_, r - 1);
    return col && is_time_off_title(folded(r - 1, *col));
  }

  // One line of a key box in column c: a mark and what it means, in one cell
  // ("X = working", "V - vacation", "S: sick") or in the cells beside it ("X |
  // Working", "X = | Working").
  bool key_line(std::size_t r, std::size_t c, std::vector<std::pair<std::string, MarkMeaning>>& out,
                std::vector<GridPos>& cells) const {
    const std::string_view whole = trim_white_space(text(r, c));
    if (whole.empty()) return false;
    auto [mark, meaning] = split_key_item(whole);
    std::optional<std::size_t> beside;
    if (meaning.empty()) {
      for (std::size_t next = c + 1; next < col_count(grid_); ++next) {
        if (!is_filled(grid_, r, next)) continue;
        beside = next;
        meaning = trim_white_space(text(r, next));
        break;
      }
    }
    if (!is_key_item(mark, meaning)) return false;
    if (const auto said = key_meaning(meaning)) out.emplace_back(fold_text(mark), *said);
    cells.push_back({r, c});
    if (beside) cells.push_back({r, *beside});
    return true;
  }

  // A mark and what it means in one text: "X = working", "V - vacation", "S:
  // sick"; the meaning is empty when no separator stands between.
  static std::pair<std::string_view, std::string_view> split_key_item(std::string_view whole) {
    for (const std::string_view sep : {"=", ":", " - ", " \u2013 ", " \u2014 "}) {
      const std::size_t at = whole.find(sep);
      if (at == std::string_view::npos) continue;
      return {trim_white_space(whole.substr(0, at)),
              trim_white_space(whole.substr(at + sep.size()))};
    }
    return {whole, {}};
  }
  static bool is_key_item(std::string_view mark, std::string_view meaning) {
    return !mark.empty() && !meaning.empty() && mark.size() <= kMaxMarkBytes &&
           meaning.size() <= kMaxMarkMeaningBytes;
  }
  // What a key's meaning says of its mark: a kind of day off, or work.
  static std::optional<MarkMeaning> key_meaning(std::string_view meaning) {
    const std::string meaning_folded = fold_text(meaning);
    if (const auto off = off_kind(meaning_folded)) return MarkMeaning{off};
    if (is_work_meaning(meaning_folded)) return MarkMeaning{};
    return std::nullopt;
  }

  // The marks of a key written on one line, after its heading: items apart by
  // commas, semicolons or a wide gap ("X=Work  S=Sick"), each a mark and its
  // meaning with a separator between or only a space ("S sick").
  static void key_items(std::string_view line,
                        std::vector<std::pair<std::string, MarkMeaning>>& out) {
    while (!line.empty()) {
      std::size_t end = line.find_first_of(",;");
      if (const std::size_t gap = line.find("  "); gap < end) end = gap;
      const std::string_view item = trim_white_space(line.substr(0, end));
      line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
      auto [mark, meaning] = split_key_item(item);
      if (meaning.empty()) {
        const std::size_t space = item.find(' ');
        if (space == std::string_view::npos) continue;
        mark = item.substr(0, space);
        meaning = trim_white_space(item.substr(space + 1));
      }
      if (!is_key_item(mark, meaning)) continue;
      if (const auto said = key_meaning(meaning)) out.emplace_back(fold_text(mark), *said);
    }
  }
  // A mark is a letter or a short word ("X", "OFF", "1/2"); what it means a
  // few words.
  static constexpr std::size_t kMaxMarkBytes = 6;
  static constexpr std::size_t kMaxMarkMeaningBytes = 32;
  // Whether grid row r stood right under row r - 1 on the sheet as read. A list
  // down a column ends at an empty cell; the grid drops blank rows, so without
  // this a list would run on into the table under it.
  bool under_previous(std::size_t r) const {
    return r > 0 && r < grid_.row_map.size() && !after_blank_row(grid_, r);
  }

  // The people-mode parse of a crew's members. Members joined as the
  // schedule's other names are ("Holloway, Barney, Alley, Nelson") read
  // against what the schedule writes elsewhere: its evidence, gathered on the
  // first such text.
  CellParse members_parse(std::string_view members) {
    if (members.find(',') == std::string_view::npos) return parse_cell(members, false);
    if (evidence_ == nullptr) {
      own_parses_ = std::make_unique<CellParses>();
      own_parses_->set_schedule(grid_, &numbers_);
      evidence_ = own_parses_->evidence();
    }
    return detail::parse_cell_in_full(members, false, nullptr, evidence_);
  }

  struct CrewText;
  // A cell whose text alone may make it a crew: a crew in one cell or a label.
  void crew_cell(std::size_t r, std::size_t c, const CrewText& kind) {
    if (kind.one_cell && crew_in_one_cell(r, c)) return;
    if (!kind.label) return;
    const std::vector<std::size_t> run = adjacent_run(grid_, r, c);
    if (crew_beside_label(r, c, run)) return;
    crew_below_labels(r, c, run);
  }

  // What a cell's text alone tells the crew search; most texts are neither.
  struct CrewText {
    bool one_cell = false;  // "Crew 2: ..." with something after the colon
    bool label = false;     // a crew label
  };
  static CrewText crew_text(std::string_view whole) {
    CrewText kind;
    kind.one_cell = crew_in_one_cell_text(whole).has_value();
    kind.label = is_crew_label(whole);
    return kind;
  }

  // "Crew 2: Rosa Vidal, Omar Quinn", "Mike's crew - Ann Lee, Bob Cruz",
  // "Crew A (Ann Lee, Bob Cruz)".
  bool crew_in_one_cell(std::size_t r, std::size_t c) {
    const auto found = crew_in_one_cell_text(text(r, c));
    if (!found) return false;
    const CellParse parse = members_parse(found->rest);
    // Without a colon the text after the label must be two people or more
    // and nothing else: "Crew A - off" and "Crew A (7-3)" say what the crew
    // does, and one name is more often a remark ("Crew A - Ann leads").
    if (!found->colon && (parse.entries.size() < 2 || parse.status || parse.unassigned ||
                          parse.time || parse.part_of_day))
      return false;
    const std::vector<std::string> members = entry_texts(parse);
    // After a colon the cell says it lists the crew: most members reading as
    // people is enough, a surname that reads as a street among them
    // ("Melanie Street") with it. Without one, every member must. A member
    // that reads as no one alone counts where the sheet writes it as a person
    // elsewhere ("Kisha Street", "Street, Kisha"), and a holiday's own name
    // that is a first name where the parse kept it a name among the others
    // ("Sofía, Easter").
    const auto people = static_cast<std::size_t>(
        std::count_if(members.begin(), members.end(), [&](const std::string& m) {
          return is_person_like_member(m) ||
                 (members.size() >= 2 && holiday_first_name(fold_text(m))) ||
                 written_as_person(m, r, c);
        }));
    if (found->colon ? 2 * people <= members.size() && !members.empty() : people != members.size())
      return false;
    if (!found->colon && std::any_of(members.begin(), members.end(),
                                     [](const std::string& m) { return is_crew_label(m); }))
      return false;
    register_crew(trim_white_space(found->label), members, ctx_.crews);
    use(r, c);
    return true;
  }

  // Whether a crew member that reads as no one alone, a first name and then
  // a surname that is a street or place word ("Layla Lane", "Kisha Street",
  // or surname first: "Street, Kisha"), is a person the sheet writes as one
  // in another cell: beside other people, with a time, off, or on a row of
  // days off. A street address ("12 Elm Lane") never is; nor is a place the
  // sheet writes as a job. The member's own cell (crew_row, crew_col) is no
  // evidence of it.
  bool written_as_person(std::string_view member, std::size_t crew_row, std::size_t crew_col) {
    const std::string name = fold_text(member);
    const std::vector<std::string> words = folded_words(name);
    const auto pair = comma_name(member);
    if (words.size() < 2 || !is_first_name(pair ? fold_text(pair->first) : words.front()) ||
        std::any_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return false;
    for (std::size_t r = 0; r < scanned_rows(grid_); ++r) {
      const auto label = first_filled(grid_, r);
      const bool off_row = label && off_kind(folded(r, *label)).has_value();
      for (std::size_t c = 0; c < col_count(grid_); ++c) {
        if ((r == crew_row && c == crew_col) || !is_filled(grid_, r, c)) continue;
        if (folded(r, c).find(name) == std::string::npos) continue;
        // A surname-first name is one entry only where read as the sheet
        // writes its names.
        const CellParse parse = pair ? members_parse(text(r, c)) : parse_cell(text(r, c), false);
        const auto entry =
            std::find_if(parse.entries.begin(), parse.entries.end(),
                         [&](const CellEntry& e) { return fold_text(e.text) == name; });
        if (entry == parse.entries.end()) continue;
        const bool beside_people = std::any_of(
            parse.entries.begin(), parse.entries.end(),
            [&](const CellEntry& e) { return &e != &*entry && is_person_like_member(e.text); });
        if (beside_people || entry->time || entry->status || off_row) return true;
      }
    }
    return false;
  }

  // "Crew 2 | Rosa Vidal | Omar Quinn": the label first in its row. Every
  // member is a person, by its words or by how the sheet writes it elsewhere
  // (written_as_person).
  bool crew_beside_label(std::size_t r, std::size_t c, const std::vector<std::size_t>& run) {
    std::vector<std::size_t> right;
    for (const std::size_t col : run) {
      if (col > c) right.push_back(col);
    }
    if (right.empty() || first_filled(grid_, r) != c) return false;

    std::vector<CellParse> parses;
    for (const std::size_t col : right) {
      if (grid_date(grid_, r, col)) return false;
      CellParse parse = members_parse(text(r, col));
      if (parse.entries.empty() || parse.status) return false;
      for (const CellEntry& e : parse.entries) {
        if (e.status || is_crew_label(e.text) ||
            !(is_person_like_member(e.text) || written_as_person(e.text, r, col)))
          return false;
      }
      parses.push_back(std::move(parse));
    }

    const bool accepted = crew_header_above(r) || right.size() >= 2 ||
                          text(r, right.front()).find(',') != std::string_view::npos;
    if (!accepted) return false;

    std::unordered_set<std::string> seen;
    for (const std::size_t col : right) {
      if (!seen.insert(folded(r, col)).second) return false;
    }

    std::vector<std::string> members;
    for (std::size_t i = 0; i < right.size(); ++i) {
      for (std::string& t : entry_texts(parses[i])) members.push_back(std::move(t));
      use(r, right[i]);
    }
    register_crew(crew_label(text(r, c)), members, ctx_.crews);
    use(r, c);
    return true;
  }

  // A "Crews" header alone on one of the few rows above; never above row 0.
  bool crew_header_above(std::size_t r) const {
    for (std::size_t step = 1; step <= kCrewHeaderReach && step <= r; ++step) {
      const std::size_t above = r - step;
      if (filled_count(grid_, above) != 1) continue;
      const auto col = first_filled(grid_, above);
      if (col && is_crew_header(folded(above, *col))) return true;
    }
    return false;
  }

  // "Crew 1 | Crew 2" over columns of names.
  void crew_below_labels(std::size_t r, std::size_t c, const std::vector<std::size_t>& run) {
    std::size_t other_crews = 0;
    for (const std::size_t col : run) {
      const std::string_view label = crew_label(text(r, col));
      const bool crew = names_crew(fold_text(label));
      if (!crew && !is_extra_word(fold_text(label))) return;
      if (crew && col != c) ++other_crews;
    }
    if (other_crews == 0) return;

    std::vector<std::string> members;
    for (std::size_t below = r + 1; below < scanned_rows(grid_); ++below) {
      if (!under_previous(below) || !is_filled(grid_, below, c) || grid_date(grid_, below, c))
        break;
      const std::string_view member = text(below, c);
      if (!is_person_like(member) || is_crew_label(member)) break;
      members.emplace_back(member);
      use(below, c);
    }
    if (members.empty()) return;
    register_crew(crew_label(text(r, c)), members, ctx_.crews);
    use(r, c);
  }

  // A name cell under a roster heading or header: not empty, person-like, no
  // crew label, no day-off word.
  bool is_roster_name(std::size_t r, std::size_t c) const {
    const std::string_view t = text(r, c);
    if (t.empty() || !is_person_like(t)) return false;
    const std::string f = fold_text(t);
    return !is_crew_name(f) && !off_kind(f);
  }

  // "Staff:" alone on its row over a list of names.
  bool roster_on_own_row() {
    for (std::size_t r = 0; r < scanned_rows(grid_); ++r) {
      if (filled_count(grid_, r) != 1) continue;
      const auto col = first_filled(grid_, r);
      if (!col || is_used(r, *col) || !is_roster_title(folded(r, *col))) continue;
      std::vector<std::string> names;
      for (std::size_t below = r + 1; below < scanned_rows(grid_); ++below) {
        if (!under_previous(below) || !is_roster_name(below, *col) ||
            is_roster_title(folded(below, *col)))
          break;
        for (std::string& t : entry_texts(parse_cell(text(below, *col), false)))
          names.push_back(std::move(t));
        for (std::size_t c = 0; c < grid_.col_map.size(); ++c) use(below, c);
      }
      if (names.empty()) continue;
      use(r, *col);
      ctx_.roster = std::move(names);
      return true;
    }
    return false;
  }

  // A roster or name header over a column of names, in a row of several cells.
  void roster_column() {
    std::vector<std::optional<HeaderRole>> roles;  // of the row's cells, on first need
    std::size_t roles_row = 0;
    for (const Found& at : heading_cells_) {
      const std::size_t r = at.row;
      const std::size_t c = at.col;
      if (filled_count(grid_, r) < 2 || is_used(r, c)) continue;
      if (r != roles_row) {
        roles.clear();
        roles_row = r;
      }
      const auto row_roles = [&]() -> const std::vector<std::optional<HeaderRole>>& {
        if (roles.empty()) {
          for (std::size_t k = 0; k < grid_.col_map.size(); ++k)
            roles.push_back(heading(id(r, k), text(r, k)).role);
        }
        return roles;
      };
      // "All employees" with a day's entry beside it is the whole crew's row.
      const auto row_has_data = [&] {
        for (std::size_t k = 0; k < grid_.col_map.size(); ++k) {
          if (k != c && is_filled(grid_, r, k) && !row_roles()[k] && !grid_date(grid_, r, k))
            return true;
        }
        return false;
      };
      bool title = heading(at.number, text(r, c)).roster_title;
      if (title && is_whole_crew(folded(r, c)))
        title = is_roster_heading(folded(r, c), row_has_data());
      // The run beside the main table: its headers stand left of the run.
      const std::size_t first = run_start(r, c);
      std::vector<std::size_t> run;
      bool side = false;
      if (first >= kSideTableRoles && main_table_left(first, row_roles())) {
        run = adjacent_run(grid_, r, c);
        side = std::none_of(run.begin(), run.end(),
                            [&](std::size_t col) { return grid_date(grid_, r, col).has_value(); });
      }
      if (!title && !side) continue;

      std::vector<std::size_t> members;
      for (std::size_t below = r + 1;
           below < scanned_rows(grid_) && under_previous(below) && is_roster_name(below, c);
           ++below) {
        members.push_back(below);
      }
      if (members.size() < 2) continue;

      if (side) {
        for (const std::size_t col : run) {
          use(r, col);
          for (const std::size_t m : members) use(m, col);
        }
      } else if (std::count_if(row_roles().begin(), row_roles().end(),
                               [](const auto& role) { return role.has_value(); }) <= 1) {
        use(r, c);
        for (const std::size_t m : members) use(m, c);
      }
      std::vector<std::string> names;
      for (const std::size_t m : members) names.push_back(collapse_spaces(text(m, c)));
      ctx_.roster = std::move(names);
      return;
    }
  }

  // A small table beside the main one: the main table's headers left of the
  // run (which starts at column `first`) name at least kSideTableRoles roles,
  // one of them neither Person nor Crew; and the run holds no date.
  static constexpr std::size_t kSideTableRoles = 2;
  static bool main_table_left(std::size_t first,
                              const std::vector<std::optional<HeaderRole>>& roles) {
    std::size_t with_role = 0;
    bool other_role = false;
    for (std::size_t c = 0; c < first; ++c) {
      if (!roles[c]) continue;
      ++with_role;
      other_role = other_role || (*roles[c] != HeaderRole::Person && *roles[c] != HeaderRole::Crew);
    }
    return with_role >= kSideTableRoles && other_role;
  }

  // A cell a search acts on, with its text's number.
  struct Found {
    std::size_t row = 0;
    std::size_t col = 0;
    std::uint32_t number = 0;
  };
  std::vector<Found> week_cells_;
  std::vector<Found> label_cells_;
  std::vector<Found> title_cells_;  // their numbers are not kept
  std::vector<Found> crew_cells_;
  std::vector<Found> heading_cells_;
  std::vector<Found> key_cells_;
  std::vector<Found> crew_heading_cells_;

  SheetContext& ctx_;
  const Grid& grid_;
  TextNumbers own_numbers_;  // when the caller gives none
  const TextNumbers& numbers_;
  // Each distinct text is tested once: a sheet repeats its names and jobs.
  CrewSearchMemo own_memo_;  // when the caller gives none
  CrewSearchMemo& memo_;
  // The schedule's evidence on its names: the caller's, or the grid's own
  // once a crew's members need it.
  const EvidenceSource* evidence_ = nullptr;
  std::unique_ptr<CellParses> own_parses_;
};

// The candidate with the greatest row; on that row the latest one for which
// `later` says so against the best so far.
template <typename Accept, typename Later>
const WeekHeading* nearest_heading(std::span<const WeekHeading> headings, std::size_t row,
                                   Accept accept, Later later) {
  const WeekHeading* best = nullptr;
  for (const WeekHeading& h : headings) {
    if (h.row > row || !accept(h)) continue;
    if (best == nullptr || h.row > best->row || (h.row == best->row && later(h, *best))) best = &h;
  }
  return best;
}

}  // namespace

SheetContext find_crews(const Grid& grid, Date today, const Answers& answers,
                        const SmartMatcher& matcher) {
  return find_crews(grid, today, answers, matcher, nullptr);
}

SheetContext find_crews(const Grid& grid, Date today, const Answers& answers,
                        const SmartMatcher& matcher, const TextNumbers* numbers,
                        CrewSearchMemo* memo, CellParses* parses) {
  SheetContext context{{}, std::nullopt, grid, {}, {}, answers, matcher, today, false};
  context.numbers = numbers;
  SheetScan scan(context, numbers, memo, parses);
  scan.survey();
  context.turned_may_use_cells = scan.turned_may_use_cells();
  scan.find_dated_titles();
  scan.day_order();
  scan.week_headings();
  scan.key_boxes();
  scan.crew_tables();
  scan.time_off_tables();
  scan.crews();
  scan.roster();
  return context;
}

std::string_view crew_label(std::string_view text) {
  return trim_if(
      trim_white_space(text),
      [](char32_t c) {
        return c == ':' || c == '-' || c == '=' || c == U'\u2013' || c == U'\u2014' ||
               is_white_space(c);
      },
      TextEnds::Back);
}

bool is_crew_label(std::string_view text) {
  return names_crew(fold_text(crew_label(text)));
}

void register_crew(std::string_view label, std::span<const std::string> members, CrewMap& crews) {
  std::vector<std::string> kept;
  for (const std::string& m : members) {
    std::string name = collapse_spaces(m);
    if (!name.empty()) kept.push_back(std::move(name));
  }
  if (kept.empty()) return;
  crews.try_emplace(fold_text(label), CrewList{collapse_spaces(label), std::move(kept)});
}

std::vector<std::size_t> adjacent_run(const Grid& grid, std::size_t row, std::size_t col) {
  const std::size_t cols = grid.col_map.size();
  if (row >= grid.row_map.size() || col >= cols || !is_filled(grid, row, col)) return {col};
  std::size_t first = col;
  while (first > 0 && cells_adjacent(grid, row, first - 1, first)) --first;
  std::size_t last = col;
  while (last + 1 < cols && cells_adjacent(grid, row, last, last + 1)) ++last;
  std::vector<std::size_t> run;
  run.reserve(last - first + 1);
  for (std::size_t c = first; c <= last; ++c) run.push_back(c);
  return run;
}

bool is_title_line(std::string_view text, Date today, bool month_titles) {
  if (week_of_date(text, today)) return true;
  const std::string folded = fold_text(text);
  const std::string_view f = folded;
  if (f.find("schedule") != std::string_view::npos || f.find("horario") != std::string_view::npos)
    return true;
  if (f.starts_with("week ") || f.starts_with("semana ")) return true;
  if (!month_titles) return false;

  std::vector<std::string_view> words;
  for (std::size_t begin = 0; begin <= f.size();) {
    const std::size_t end = std::min(f.find(' ', begin), f.size());
    words.push_back(f.substr(begin, end - begin));
    begin = end + 1;
  }
  const bool names_month =
      std::any_of(words.begin(), words.end(), [](std::string_view w) { return month_number(w); });
  if (!names_month) return false;
  const bool has_digit = f.find_first_of("0123456789") != std::string_view::npos;
  return has_digit && words.size() < kMonthTitleWordLimit;
}

std::optional<NamePart> name_part_header(std::string_view folded) {
  static constexpr std::array<std::string_view, 10> kFirst = {
      "first",       "first name", "firstname", "given name", "fname",
      "first names", "forename",   "nombre",    "nombres",    "primer nombre"};
  static constexpr std::array<std::string_view, 9> kLast = {"last",     "last name", "lastname",
                                                            "surname",  "surnames",  "lname",
                                                            "apellido", "apellidos", "family name"};
  // Whose name it is may stand before the half: "Emp First", "Employee Last
  // Name".
  static constexpr std::array<std::string_view, 6> kWhose = {"employee ", "emp. ",   "emp ",
                                                             "empl ",     "worker ", "staff "};
  std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":.", TextEnds::Back));
  for (const std::string_view whose : kWhose) {
    if (key.starts_with(whose)) {
      key = trim_white_space(key.substr(whose.size()));
      break;
    }
  }
  if (std::find(kFirst.begin(), kFirst.end(), key) != kFirst.end()) return NamePart::First;
  if (std::find(kLast.begin(), kLast.end(), key) != kLast.end()) return NamePart::Last;
  return std::nullopt;
}

bool header_lists_surname_first(std::string_view folded) {
  const std::size_t comma = folded.find(',');
  if (comma == std::string_view::npos) return false;
  const std::vector<std::string> before = folded_words(folded.substr(0, comma));
  const std::vector<std::string> after = folded_words(folded.substr(comma + 1));
  // A half is named by the one or two words next to the comma ("family name").
  const auto names = [](std::span<const std::string> words, bool at_end, NamePart part) {
    for (std::size_t n = 1; n <= std::min<std::size_t>(2, words.size()); ++n) {
      if (name_part_header(join(at_end ? words.last(n) : words.first(n), " ")) == part) return true;
    }
    return false;
  };
  return names(before, true, NamePart::Last) && names(after, false, NamePart::First);
}

std::string join_name_parts(std::string_view first, std::string_view last) {
  const std::string_view f = trim_white_space(first);
  const std::string_view l = trim_white_space(last);
  if (f.empty()) return std::string(l);
  if (l.empty()) return std::string(f);
  std::string name;
  name.reserve(f.size() + 1 + l.size());
  name.append(f).append(" ").append(l);
  return name;
}

bool heads_another_table(const Grid& grid, std::size_t row, std::size_t left, std::size_t right,
                         const std::function<bool(std::string_view)>& own_heading) {
  std::size_t filled = 0;
  bool header_word = false;
  bool new_word = false;
  for (std::size_t c = left; c < right; ++c) {
    if (!is_filled(grid, row, c)) continue;
    if (grid_date(grid, row, c)) return false;
    ++filled;
    const std::string_view text = cell_text(grid, row, c);
    const std::string folded = fold_text(text);
    if (header_role(folded) || name_part_header(folded) || is_other_table_word(folded)) {
      header_word = true;
    } else {
      // A heading of the table's own choosing is a word or two without a
      // digit, neither a name nor a job: "Bo Park", "Elm St" or "Inspection
      // 9am" is a row of the table above.
      if (folded_words(folded).size() > kHeadingWords ||
          std::any_of(folded.begin(), folded.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
      // A trade ("Operator") heads a column of people, however much it
      // reads like a name.
      if (!is_role_word(folded)) {
        const TextScores scores = text_scores(text);
        if (scores.person >= kHeadingScore || scores.site >= kHeadingScore) return false;
      }
    }
    new_word = new_word || !own_heading(folded);
  }
  return filled >= 2 && header_word && new_word;
}

bool is_footer_line(std::string_view text) {
  if (text.find("___") != std::string_view::npos) return true;
  if (text.size() > kFooterMaxBytes) return true;
  const std::string folded = fold_text(text);
  const std::string_view f = folded;
  for (const std::string_view prefix : kFooterPrefixes) {
    if (f.starts_with(prefix)) return true;
  }
  // "Page 2", "Page: 2 of 3": a page's number, not a job named after a Page.
  if (f.starts_with("page ") || f.starts_with("page:") || f.starts_with("page#")) {
    const std::string_view number = trim_chars(f.substr(4), " :#");
    if (!number.empty() && number.front() >= '0' && number.front() <= '9') return true;
  }
  if (f.starts_with('*')) return true;
  return static_cast<std::size_t>(std::count(f.begin(), f.end(), ' ')) + 1 >= kFooterWords;
}

const WeekHeading* governing_week_heading(std::span<const WeekHeading> headings, std::size_t row,
                                          std::size_t first_col, std::size_t end_col) {
  if (headings.empty()) return nullptr;
  const auto latest = [](const WeekHeading&, const WeekHeading&) { return true; };
  const WeekHeading* pick = nearest_heading(
      headings, row,
      [&](const WeekHeading& h) { return h.col + 2 >= first_col && h.col < end_col; }, latest);
  if (pick == nullptr) {
    pick = nearest_heading(
        headings, row, [&](const WeekHeading& h) { return h.col < end_col; },
        [](const WeekHeading& h, const WeekHeading& best) { return h.col > best.col; });
  }
  if (pick == nullptr) {
    pick = nearest_heading(
        headings, row, [](const WeekHeading&) { return true; }, latest);
  }
  if (pick == nullptr) pick = &headings.front();
  return pick;
}

std::optional<Date> week_heading_date(std::span<const WeekHeading> headings, std::size_t row,
                                      std::size_t first_col, std::size_t end_col) {
  const WeekHeading* pick = governing_week_heading(headings, row, first_col, end_col);
  if (pick == nullptr) return std::nullopt;
  return week_start_of(pick->date);
}

std::optional<Date> day_in_month_title(std::span<const MonthHeading> titles, std::size_t row,
                                       const WeekdayDay& day) {
  const MonthHeading* pick = nullptr;
  for (const MonthHeading& title : titles) {
    if (title.row > row) break;
    pick = &title;
  }
  if (pick == nullptr) return std::nullopt;
  return weekday_day_in(day, pick->month);
}

}  // namespace kestrova
