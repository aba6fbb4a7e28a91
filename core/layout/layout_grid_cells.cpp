// The cell reader of the grid reader: each block's label rows and day cells
// into one reading, with its columns and arrangement.
#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.h"
#include "base/error.h"
#include "base/number_text.h"
#include "base/regex.h"
#include "base/text_hash.h"
#include "core/layout/layout_dates.h"
#include "core/layout/layout_emit.h"
#include "core/layout/layout_grid.h"
#include "core/layout/layout_grid_internal.h"
#include "core/text/text.h"
#include "core/text/times.h"

namespace kestrova {

namespace {

// A label row without data is read when its label reads this much as a person
// (or a job); the layout choice ranks the result.
constexpr float kLabelScore = 0.45f;

// A label of this many words without data may be a remark (a sentence, or a
// line that names a clock time).
constexpr std::size_t kRemarkWords = 5;

// The smart look: one entry that reads as neither a job nor a person.
constexpr float kSmartSiteBelow = 0.3f;
constexpr float kSmartPersonBelow = 0.5f;
constexpr std::size_t kSmartNeighbours = 3;

// The most hours a cell that marks a day worked may give.
constexpr double kMaxMarkedHours = 24.0;

// ---------------------------------------------------------------------------
// Body cells.

// A clock time with am or pm ("7:30 am"): a long label that names one is a
// remark, not a person or a job.
const Regex& clock_time_regex() {
  static const Regex regex(R"((?i)\b\d{1,2}(:\d{2})?\s?(am|pm)\b)", "clock time pattern");
  return regex;
}

std::size_t word_count(std::string_view text) {
  const std::string collapsed = collapse_spaces(text);
  if (collapsed.empty()) return 0;
  return static_cast<std::size_t>(std::count(collapsed.begin(), collapsed.end(), ' ')) + 1;
}

// A mark that says a person works that day ("X", a check mark, "1"), or
// the hours worked ("8", "10", "7.5"). Takes a folded, trimmed text.
bool is_work_mark(std::string_view folded) {
  static constexpr std::array<std::string_view, 9> kMarks = {
      "x", "xx", "\u2713", "\u2714", "\u221a", "\u2611", "1", "y", "yes"};
  if (std::find(kMarks.begin(), kMarks.end(), folded) != kMarks.end()) return true;
  // Hours: a number of at most 24, with a half or a quarter.
  const auto hours = decimal_number(folded);
  return hours && *hours > 0 && *hours <= kMaxMarkedHours;
}

// The number a job's text opens with before a dash ("3105 - Westgate
// Clinic", "#3105 - ...") or ends with in brackets ("Westgate Clinic (3105)"),
// as its digits.
std::optional<std::string> job_number_of(std::string_view text) {
  std::optional<std::string_view> number;
  for (const std::string_view dash : {" - ", " \u2013 ", " \u2014 "}) {
    const std::size_t at = text.find(dash);
    if (at == std::string_view::npos || at + dash.size() >= text.size()) continue;
    if (is_job_number_text(text.substr(0, at))) number = text.substr(0, at);
    break;
  }
  std::optional<std::pair<std::string, std::string>> bracket;
  if (!number && text.ends_with(')')) {
    bracket = split_note(text);
    if (bracket && !bracket->first.empty() && is_job_number_text(bracket->second))
      number = bracket->second;
  }
  if (!number) return std::nullopt;
  std::string digits;
  for (const char c : *number) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// Marks are short ("X", "OFF", "10.5", a check mark): a longer text is no
// mark and needs no fold.
constexpr std::size_t kLongestMark = 6;
bool may_be_mark(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.size() <= kLongestMark;
}

// The job a banner names after a word saying it is one: "Job: Riverbend
// Plaza", "Site - Elm St Garage", "PROJECT: Lot 14". Gives the length of the
// word and its separator in the trimmed banner; none without such a word or
// with nothing after it.
std::optional<std::size_t> job_label_length(std::string_view banner) {
  static constexpr std::array<std::string_view, 7> kWords = {
      "job", "jobsite", "job site", "site", "project", "proyecto", "obra"};
  for (const std::string_view word : kWords) {
    if (banner.size() < word.size() ||
        !equal_ignoring_ascii_case(banner.substr(0, word.size()), word))
      continue;
    const std::string_view after = banner.substr(word.size());
    for (const std::string_view sep : {":", " :", " - ", " \u2013 ", " \u2014 "}) {
      if (!after.starts_with(sep) || trim_white_space(after.substr(sep.size())).empty()) continue;
      return word.size() + sep.size();
    }
  }
  return std::nullopt;
}

// A row heading a section of people ("CARPENTERS", "Crew A", "Office
// staff"), not a job the rows under it are on.
bool is_section_banner(std::string_view label, std::string_view folded) {
  if (is_crew_label(label)) return true;
  const auto role = header_role(folded);
  if (role == HeaderRole::Person || role == HeaderRole::Crew) return true;
  if (is_role_word(folded)) return true;
  // A trade in the plural: "carpenters", "electricians".
  return folded.size() > 1 && folded.back() == 's' &&
         is_role_word(folded.substr(0, folded.size() - 1));
}

// What a day's time, start, end and note columns say on one row.
struct DayExtras {
  std::optional<std::string> note;
  std::optional<TimePair> time;
};

class CellReader {
 public:
  CellReader(const SheetContext& ctx, std::span<const GridBlock> grids, bool jobs,
             SheetReading& reading, GridMemo& memo)
      : ctx_(ctx), grid_(ctx.grid), grids_(grids), jobs_(jobs), reading_(reading), memo_(memo) {}

  void weekday_questions(std::span<const HeaderBlock> headers) {
    for (const HeaderBlock& block : headers) {
      for (std::size_t i = 0; i < block.columns.size(); ++i) {
        const auto weekday = written_weekday(block.parsed[i]);
        if (!weekday || block.resolved[i].weekday() == *weekday) continue;
        add_question(
            WeekdayMismatch{collapse_spaces(cell_text(grid_, block.date_row, block.columns[i])),
                            block.resolved[i]});
      }
    }
  }

  void block(const GridBlock& g) {
    for (const DayColumns& day : g.days) reading_.dates.insert(day.date);
    const std::string header =
        g.name_column ? collapse_spaces(cell_text(grid_, g.date_row, *g.name_column)) : "";
    std::vector<std::size_t> notes_rows;
    std::vector<FillCell> rows = label_rows(g, notes_rows);
    if (!jobs_ && !work_mark_) work_mark_ = filling_mark(g, rows);
    const std::uint32_t block_row = source_position(grid_, g.date_row, 0).row;
    fill_down(rows, header, block_row, reading_, ctx_.answers);
    const std::size_t first_assignment = reading_.assignments.size();
    for (const FillCell& row : rows) read_row(g, row);
    if (!notes_rows.empty()) add_day_notes(g, notes_rows, first_assignment);
    close_days(rows);
  }

 private:
  // Everyone of the block's rows is off on the days its holiday row marks.
  void close_days(std::span<const FillCell> rows) {
    for (const auto& [date, cell] : closed_days_) {
      std::unordered_set<std::string> seen;
      for (const FillCell& row : rows) {
        if (row.text.empty() || !seen.insert(fold_text(row.text)).second) continue;
        push_absence(reading_.assignments, ctx_.crews, row.text, date, OffKind::Holiday,
                     std::nullopt, std::nullopt, cell);
      }
      ++reading_.read;
    }
    closed_days_.clear();
  }

  void add_question(Question question) {
    if (!find_question(reading_.questions, question))
      reading_.questions.push_back(std::move(question));
  }

  // A Notes row under the people or jobs: each day's text is a note on
  // every entry of the block on that day.
  void add_day_notes(const GridBlock& g, std::span<const std::size_t> notes_rows,
                     std::size_t first_assignment) {
    for (const DayColumns& day : g.days) {
      std::optional<std::string> note;
      for (const std::size_t r : notes_rows) {
        for (const DayColumn& dc : day.columns) {
          if (!is_content(dc.kind) || is_used(ctx_, r, dc.column)) continue;
          const std::string text = collapse_spaces(content_text(g, r, day, dc));
          if (text.empty()) continue;
          note = merge_notes(note, text);
          ++reading_.read;
        }
      }
      if (!note) continue;
      for (std::size_t i = first_assignment; i < reading_.assignments.size(); ++i) {
        Assignment& a = reading_.assignments[i];
        if (a.date == day.date) a.note = merge_notes(a.note, note);
      }
    }
  }

  // The text of a day cell, and where it stands: a blank cell covered by a
  // merge that began in an earlier day of the block repeats that day's value,
  // so that "Oak St" merged over Mon to Wed books all three days. A row with
  // no label of its own is left as written: a text merged across it is a
  // banner ("CREW B", "Inspection Wed - all hands") far more often than the
  // row above going on to a job every day.
  std::string_view content_text(const GridBlock& g, std::size_t row, const DayColumns& day,
                                const DayColumn& dc) const {
    const std::string_view own = cell_text(grid_, row, dc.column);
    if (own.empty() && day.holiday && !jobs_ && g.name_column &&
        !trim_white_space(row_label(grid_, g, row)).empty())
      return cell_text(grid_, g.date_row, dc.column);
    if (!own.empty() || grid_.spans.empty() || day.columns.empty()) return own;
    if (g.name_column && trim_white_space(row_label(grid_, g, row)).empty()) return own;
    const auto from = merged_from(grid_, row, dc.column);
    if (!from || *from >= day.columns.front().column || g.days.front().columns.empty() ||
        *from < g.days.front().columns.front().column)
      return own;
    for (const DayColumns& other : g.days) {
      for (const DayColumn& odc : other.columns) {
        if (odc.column == *from && is_content(odc.kind) && !is_used(ctx_, row, *from) &&
            !is_typed_value(grid_cell(grid_, row, *from)))
          return cell_text(grid_, row, *from);
      }
    }
    return own;
  }

  bool label_passes(std::string_view label) const {
    if (jobs_) return memo_.site(label) >= kLabelScore || label_off_kind(label).has_value();
    return memo_.label_scores(label).person >= kLabelScore;
  }

  // A row without data whose long label reads as a sentence or names a clock time.
  static bool is_remark(std::string_view label) {
    const std::string_view trimmed = trim_white_space(label);
    if (word_count(trimmed) < kRemarkWords) return false;
    const char last = trimmed.back();
    if (last == '.' || last == '!' || last == '?') return true;
    return clock_time_regex().is_match(trimmed);
  }

  // A row whose only text is a title line.
  bool is_lone_title(const GridBlock& g, std::size_t row, std::string_view label) const {
    std::string_view only;
    std::size_t texts = 0;
    if (g.name_column && !label.empty()) {
      only = label;
      ++texts;
    }
    for (const DayColumns& day : g.days) {
      for (const DayColumn& dc : day.columns) {
        const std::string_view text = cell_text(grid_, row, dc.column);
        if (text.empty()) continue;
        if (++texts > 1) return false;
        only = text;
      }
    }
    return texts == 1 && is_title_line(only, ctx_.today);
  }

  // A row whose one text is its label, over the day columns left blank (a
  // banner merged across leaves them so).
  bool is_banner_row(const GridBlock& g, std::size_t row, std::string_view label) const {
    if (!g.name_column || trim_white_space(label).empty()) return false;
    for (std::size_t c = row_start(g); c < row_end(g); ++c) {
      if (c != *g.name_column && is_filled(grid_, row, c)) return false;
    }
    return true;
  }

  // The mark that fills most day cells of a people grid whose cells name no
  // job, rows under a job banner aside: there it says who works, not who is
  // off. None otherwise. A mark the sheet's key explains ("S sick") is the
  // key's; the key need not name the mark that fills the grid.
  std::optional<std::string> filling_mark(const GridBlock& g, std::span<const FillCell> rows) {
    std::size_t cells = 0;
    std::unordered_map<std::string, std::size_t> marks;
    for (const FillCell& row : rows) {
      if (banner_of(row.row) != nullptr) continue;  // its marks book its job
      for (const DayColumns& day : g.days) {
        for (const DayColumn& dc : day.columns) {
          if (!is_content(dc.kind)) continue;
          ++cells;
          const std::string_view text = cell_text(grid_, row.row, dc.column);
          if (text.empty() || is_used(ctx_, row.row, dc.column)) continue;
          const std::string_view trimmed = trim_white_space(text);
          std::string folded = may_be_mark(trimmed) ? fold_text(trimmed) : std::string();
          if (!folded.empty() && !ctx_.marks.empty() && ctx_.marks.contains(folded)) continue;
          if (!folded.empty() && is_work_mark(folded)) {
            ++marks[std::move(folded)];
          } else if (!parse_day_cell(row.row, dc, text, true).entries.empty()) {
            return std::nullopt;  // a cell names a job
          }
        }
      }
    }
    const auto most =
        std::max_element(marks.begin(), marks.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == marks.end() || 2 * most->second <= cells) return std::nullopt;
    return most->first;
  }

  std::vector<FillCell> label_rows(const GridBlock& g, std::vector<std::size_t>& notes_rows) {
    std::vector<FillCell> rows;
    std::optional<std::string> banner;
    for (std::size_t r = g.first_row; r < g.end_row; ++r) {
      const std::string label = row_label(grid_, g, r);
      const std::string folded = fold_text(label);
      const bool has_data = block_row_has_data(ctx_, g, r);
      if (!label.empty() && is_title_line(label, ctx_.today, !has_data)) continue;
      if (is_totals_label(folded)) continue;
      if (is_roster_heading(folded, has_data) || is_crew_header(folded))
        break;  // the body ends here
      if (g.name_column && is_used(ctx_, r, *g.name_column)) continue;
      if (const auto extra = extra_row(folded)) {
        // "Notes:" too, which as a line of its own would be a footer.
        if (*extra == ExtraRow::Notes && has_data) notes_rows.push_back(r);
        continue;
      }
      if (!label.empty() && is_footer_line(label)) continue;
      if (!jobs_ && !label.empty() &&
          (label_off_kind(label) == OffKind::Holiday || whole_crew_off_row(g, r, folded))) {
        // A "Holiday" row of a people grid names no one, nor does an "ALL |
        // Holiday" row beside a job column: its marked days are closed for
        // everyone on the grid.
        for (const DayColumns& day : g.days) {
          for (const DayColumn& dc : day.columns) {
            if (!is_content(dc.kind) || is_used(ctx_, r, dc.column) ||
                trim_white_space(cell_text(grid_, r, dc.column)).empty())
              continue;
            closed_days_.emplace_back(day.date, cell_ref(grid_, r, dc.column));
            break;
          }
        }
        continue;
      }
      if (!has_data && !jobs_ && is_banner_row(g, r, label)) {
        // A job over the rows of its crew, or a section of people.
        banner.reset();
        const std::string_view written = trim_white_space(label);
        if (const auto skip = job_label_length(written)) {
          banner = collapse_spaces(written.substr(*skip));
        } else {
          const TextScores scores = memo_.label_scores(label);
          if (!is_section_banner(label, folded) && scores.site > scores.person)
            banner = collapse_spaces(label);
        }
        continue;
      }
      if (!has_data) {
        if (trim_white_space(label).empty() || !label_passes(label) || is_remark(label)) continue;
      }
      if (header_role(folded)) {
        // A repeated heading row ("Name | Job | Job") is skipped, and so is the
        // heading row of a table right under the grid ("Employee | Start |
        // End | Approved"); a label that happens to read like a heading is
        // read when its row holds data.
        const bool data = std::any_of(g.days.begin(), g.days.end(), [&](const DayColumns& d) {
          return row_has_data_cell(grid_, r, d.columns, ctx_.today);
        });
        if (!data || is_heading_row(grid_, r, row_start(g), row_end(g))) continue;
      }
      if (is_lone_title(g, r, label)) continue;
      if (banner) banners_[r] = *banner;
      if (g.job_column && !jobs_) {
        const std::string job = collapse_spaces(cell_text(grid_, r, *g.job_column));
        if (!job.empty()) row_jobs_[r] = job;
      }
      rows.push_back({collapse_spaces(label), r, has_data});
    }
    return rows;
  }

  void read_row(const GridBlock& g, const FillCell& row) {
    const std::string& label = row.text;
    if (label.empty()) {
      ++reading_.unread;  // data without a label, and nothing above to repeat
      return;
    }
    const std::string folded = fold_text(label);
    bool open_slots = false;
    std::optional<OffKind> off;
    if (!jobs_) {
      if (ctx_.crews.empty() && is_crew_label(label)) {
        reading_.notes.push_back("No crew list found for \u201c" + label +
                                 "\u201d; read it as one name.");
      }
      open_slots = is_unassigned(folded);
    } else {
      off = label_off_kind(label);
      if (!off) add_job(label, folded);
    }
    for (const DayColumns& day : g.days) {
      if (open_slots) {
        read_open_slots(g, row.row, day);
      } else {
        read_day(g, row.row, label, off, day);
      }
    }
  }

  void add_job(const std::string& label, const std::string& folded) {
    if (job_keys_.insert(folded).second) reading_.jobs.push_back(label);
  }

  // A people row labelled with an open-slot word: its cells name jobs that
  // still need someone.
  void read_open_slots(const GridBlock& g, std::size_t row, const DayColumns& day) {
    for (const DayColumn& dc : day.columns) {
      const std::string_view text = content_text(g, row, day, dc);
      if (text.empty() || is_used(ctx_, row, dc.column) ||
          is_typed_value(grid_cell(grid_, row, dc.column)))
        continue;
      const CellRef cell = cell_ref(grid_, row, dc.column);
      for (const CellEntry& entry : parse_day_cell(row, dc, text, true).entries)
        push_open_slot(reading_.assignments, entry.text, day.date, cell);
      ++reading_.read;
    }
  }

  // The parse of a day cell's text: by the cell's text number when the text
  // is the cell's own, by the text when a merge repeats another day's.
  const CellParse& parse_day_cell(std::size_t row, const DayColumn& dc, std::string_view text,
                                  bool jobs_mode) {
    if (text.data() == cell_text(grid_, row, dc.column).data())
      return memo_.parse(row, dc.column, text, jobs_mode);
    return memo_.parse(text, jobs_mode);
  }

  DayExtras day_extras(std::size_t row, const DayColumns& day) {
    DayExtras extras;
    std::optional<std::string_view> start;
    std::optional<std::string_view> end;
    for (const DayColumn& dc : day.columns) {
      const std::string_view text = cell_text(grid_, row, dc.column);
      if (text.empty()) continue;
      switch (dc.kind) {
        case DayColumnKind::Time:
          if (const auto range = time_range_only(text)) extras.time = range;
          ++reading_.read;
          break;
        case DayColumnKind::Start:
          start = text;
          break;
        case DayColumnKind::End:
          end = text;
          break;
        case DayColumnKind::Note:
          extras.note = collapse_spaces(text);
          ++reading_.read;
          break;
        case DayColumnKind::Morning:
        case DayColumnKind::Afternoon:
        case DayColumnKind::Entry:
          break;
      }
    }
    if (start && end) {
      if (const auto range = time_range_from_pair(*start, *end)) extras.time = range;
      ++reading_.read;
    }
    return extras;
  }

  void read_day(const GridBlock& g, std::size_t row, const std::string& label,
                std::optional<OffKind> off, const DayColumns& day) {
    DayExtras extras = day_extras(row, day);
    if (!extras.time && g.time_column)
      extras.time = time_range_only(cell_text(grid_, row, *g.time_column));
    for (const DayColumn& dc : day.columns) {
      if (!is_content(dc.kind)) continue;
      const std::string_view text = content_text(g, row, day, dc);
      if (text.empty() || is_used(ctx_, row, dc.column) ||
          is_typed_value(grid_cell(grid_, row, dc.column)))
        continue;
      const CellRef cell = cell_ref(grid_, row, dc.column);
      std::optional<PartOfDay> part = column_part(dc.kind);
      if (!part && g.part_column)
        part = part_of_day_word(fold_text(cell_text(grid_, row, *g.part_column)));
      if (!jobs_) {
        read_person_cell(g, row, label, day, dc, text, extras, part, cell);
      } else if (!off) {
        const CellParse& parse = parse_day_cell(row, dc, text, false);
        const CellDefaults defaults{extras.note, extras.time, part};
        if (names_booked_person(parse.asides)) {
          push_cell(
              reading_, ctx_.crews, label, day.date,
              parse_cell_naming(
                  text, [&](std::string_view f) { return booked_->contains(f); }, memo_.evidence()),
              defaults, cell, &names_);
        } else {
          push_cell(reading_, ctx_.crews, label, day.date, parse, defaults, cell, &names_);
        }
      } else {
        const CellParse& parse = parse_day_cell(row, dc, text, false);
        for (const CellEntry& e : parse.entries) {
          push_absence(reading_.assignments, ctx_.crews, e.text, day.date, *off,
                       e.part_of_day ? e.part_of_day : part, e.note, cell);
        }
        ++(parse.entries.empty() ? reading_.unread : reading_.read);
      }
    }
  }

  // The one job a people row names on its days, when it names exactly one.
  const std::optional<std::string>& row_job(const GridBlock& g, std::size_t row) {
    if (row_job_of_ && row_job_of_->first == &g && row_job_of_->second == row) return row_job_;
    row_job_of_.emplace(&g, row);
    row_job_.reset();
    std::string only;  // folded
    for (const DayColumns& day : g.days) {
      for (const DayColumn& dc : day.columns) {
        if (!is_content(dc.kind) || is_used(ctx_, row, dc.column)) continue;
        const std::string_view text = content_text(g, row, day, dc);
        if (text.empty() || is_typed_value(grid_cell(grid_, row, dc.column))) continue;
        for (const CellEntry& e : parse_day_cell(row, dc, text, true).entries) {
          std::string folded = fold_text(e.text);
          if (!row_job_) {
            row_job_ = e.text;
            only = std::move(folded);
          } else if (folded != only) {
            row_job_.reset();
            return row_job_;
          }
        }
      }
    }
    return row_job_;
  }

  // Whether a bracketed line read as a note names a person the grid's cells
  // name elsewhere ("Omar" then "(Lena)", with Lena on Elm St that day): then
  // it is that person, or her double booking would go unseen. The people are
  // gathered from every day cell the first time a cell has such a line.
  bool names_booked_person(std::span<const std::string> asides) {
    if (asides.empty()) return false;
    if (!booked_) {
      booked_.emplace();
      for (const GridBlock& g : grids_) {
        for (const DayColumns& day : g.days) {
          for (const DayColumn& dc : day.columns) {
            if (!is_content(dc.kind)) continue;
            for (std::size_t r = g.first_row; r < g.end_row; ++r) {
              const std::string_view text = cell_text(grid_, r, dc.column);
              if (text.empty()) continue;
              for (const CellEntry& e : parse_day_cell(r, dc, text, false).entries)
                booked_->insert(fold_text(e.text));
            }
          }
        }
      }
    }
    return std::ranges::any_of(
        asides, [&](const std::string& a) { return booked_->contains(fold_text(a)); });
  }

  // A whole-crew row ("ALL", "Everyone") whose job column says the day is off.
  bool whole_crew_off_row(const GridBlock& g, std::size_t row, std::string_view folded) const {
    if (!g.job_column || folded.size() > kLongestWholeCrew || !is_whole_crew(folded)) return false;
    return closes_whole_crew_day(fold_text(cell_text(grid_, row, *g.job_column)));
  }

  // A people row's cell names jobs, perhaps with a day off.
  void read_person_cell(const GridBlock& g, std::size_t row, const std::string& person,
                        const DayColumns& day, const DayColumn& dc, std::string_view text,
                        const DayExtras& extras, std::optional<PartOfDay> part, CellRef cell) {
    if (read_mark(row, person, day, text, extras, part, cell)) return;
    const CellParse& read = parse_day_cell(row, dc, text, true);
    const std::optional<CellParse> looked = smart_look(row, day, text, read);
    const CellParse& parse = looked ? *looked : read;
    const CellDefaults defaults{merge_notes(parse.note, extras.note),
                                parse.time ? parse.time : extras.time,
                                parse.part_of_day ? parse.part_of_day : part};
    if (parse.time && parse.entries.empty() && !parse.status && !parse.unassigned &&
        !parse.job_status) {
      // Hours alone ("7-3"): the person works then, at the job of the banner
      // over the row, else at the row's job when the row names one job
      // only, else at no job.
      if (const std::string* banner = banner_of(row)) {
        CellEntry entry;
        entry.text = *banner;
        push_work(reading_, ctx_.crews, person, *banner, day.date, entry, defaults, cell, &names_);
      } else if (const std::optional<std::string>& job = row_job(g, row)) {
        CellEntry entry;
        entry.text = *job;
        push_work(reading_, ctx_.crews, person, *job, day.date, entry, defaults, cell, &names_);
      } else {
        // The parse may be gone with row_job's look-ups: its time is the defaults'.
        push_shift(reading_, ctx_.crews, person, day.date, *defaults.time, defaults, cell, &names_);
      }
      ++reading_.read;
      return;
    }
    for (const CellEntry& e : parse.entries) {
      const std::string* numbered = numbered_job(e.text);
      push_work(reading_, ctx_.crews, person, numbered ? std::string_view(*numbered) : e.text,
                day.date, e, defaults, cell, &names_);
    }
    const bool worked = !parse.entries.empty();
    if (parse.status) {
      const std::optional<PartOfDay> off_part = parse.status->part ? parse.status->part
                                                : worked           ? std::nullopt
                                                                   : defaults.part_of_day;
      push_absence(reading_.assignments, ctx_.crews, person, day.date, parse.status->kind, off_part,
                   worked ? std::nullopt : defaults.note, cell);
      ++reading_.read;
    } else if (worked || parse.unassigned) {
      ++reading_.read;
    } else if (parse.time || parse.job_status) {
      ++reading_.unread;
    }
  }

  // The job a people grid's cells write with a number ("3105 - Westgate
  // Clinic", "Westgate Clinic (3105)"), for a cell that writes that number
  // alone ("3105"): null for any other text, and where the grid writes no
  // job, or two, with that number. The jobs are gathered from every day cell
  // the first time a cell holds a number alone.
  const std::string* numbered_job(std::string_view text) {
    constexpr std::size_t kShortest = 3;
    constexpr std::size_t kLongest = 8;
    if (jobs_ || text.size() < kShortest || text.size() > kLongest ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
      return nullptr;
    if (!numbered_jobs_) {
      numbered_jobs_.emplace();
      for (const GridBlock& g : grids_) {
        for (const DayColumns& day : g.days) {
          for (const DayColumn& dc : day.columns) {
            if (!is_content(dc.kind)) continue;
            for (std::size_t r = g.first_row; r < g.end_row; ++r) {
              const std::string_view cell = cell_text(grid_, r, dc.column);
              if (cell.empty()) continue;
              for (const CellEntry& e : parse_day_cell(r, dc, cell, true).entries) {
                const std::optional<std::string> number = job_number_of(e.text);
                if (!number) continue;
                const auto [it, fresh] = numbered_jobs_->try_emplace(*number, e.text);
                if (!fresh && it->second && fold_text(*it->second) != fold_text(e.text))
                  it->second.reset();
              }
            }
          }
        }
      }
    }
    const auto found = numbered_jobs_->find(text);
    return found != numbered_jobs_->end() && found->second ? &*found->second : nullptr;
  }

  // The job a people row is on by the sheet's layout: its cell in the
  // block's job column, else the banner over it.
  const std::string* banner_of(std::size_t row) const {
    if (const auto found = row_jobs_.find(row); found != row_jobs_.end()) return &found->second;
    const auto found = banners_.find(row);
    return found == banners_.end() ? nullptr : &found->second;
  }

  // A cell that is one of the sheet's marks: what the key says it means, else
  // work when a banner over the row names the job or the mark fills the
  // grid. Whether the cell was read so.
  bool read_mark(std::size_t row, const std::string& person, const DayColumns& day,
                 std::string_view text, const DayExtras& extras, std::optional<PartOfDay> part,
                 CellRef cell) {
    const std::string_view trimmed = trim_white_space(text);
    if (!may_be_mark(trimmed)) return false;
    const std::string folded = fold_text(trimmed);
    std::optional<MarkMeaning> meaning;
    if (const auto keyed = ctx_.marks.find(folded); keyed != ctx_.marks.end()) {
      meaning = keyed->second;
    } else if (is_work_mark(folded) && (banner_of(row) != nullptr || work_mark_ == folded)) {
      meaning = MarkMeaning{};
    }
    if (!meaning) return false;
    const CellDefaults defaults{extras.note, extras.time, part};
    if (meaning->off) {
      push_absence(reading_.assignments, ctx_.crews, person, day.date, *meaning->off, part,
                   extras.note, cell);
    } else if (const std::string* banner = banner_of(row)) {
      CellEntry entry;
      entry.text = *banner;
      push_work(reading_, ctx_.crews, person, *banner, day.date, entry, defaults, cell, &names_);
    } else {
      push_shift(reading_, ctx_.crews, person, day.date, extras.time, defaults, cell, &names_);
    }
    ++reading_.read;
    return true;
  }

  // With a model, a single entry that reads as neither a job nor a person is
  // asked about: it may be a note, nothing, or a day off. The cell's parse as
  // the answer changes it, or none.
  std::optional<CellParse> smart_look(std::size_t row, const DayColumns& day, std::string_view text,
                                      const CellParse& read) const {
    if (!ctx_.matcher.is_available() || read.entries.size() != 1 || read.status) return {};
    const std::string& entry = read.entries.front().text;
    if (memo_.site(entry) >= kSmartSiteBelow || memo_.person(entry) >= kSmartPersonBelow) return {};
    std::vector<std::string> neighbours;
    for (std::size_t c = 0; c < col_count(grid_) && neighbours.size() < kSmartNeighbours; ++c) {
      const bool in_day = std::any_of(day.columns.begin(), day.columns.end(),
                                      [&](const DayColumn& dc) { return dc.column == c; });
      const std::string_view t = cell_text(grid_, row, c);
      if (!in_day && !t.empty()) neighbours.emplace_back(t);
    }
    const std::optional<CellGuess> meaning =
        ctx_.matcher.guess_cell_meaning(text, "day", neighbours);
    if (!meaning) return {};
    CellParse parse = read;
    if (*meaning == CellGuess::Status) {
      parse.status = DayOffStatus{OffKind::Out, std::nullopt};
    } else {
      parse.note = entry;
    }
    parse.entries.clear();
    return parse;
  }

  const SheetContext& ctx_;
  const Grid& grid_;
  std::span<const GridBlock> grids_;
  // By number, the one job the grid's day cells write with it, once asked.
  std::optional<std::map<std::string, std::optional<std::string>, std::less<>>> numbered_jobs_;
  // The folded names of the people the grid's day cells name, once asked.
  std::optional<std::unordered_set<std::string, TextHash, std::equal_to<>>> booked_;
  bool jobs_;
  SheetReading& reading_;
  GridMemo& memo_;
  RefusedNames names_;
  std::unordered_set<std::string> job_keys_;  // folded, as the jobs were added
  // row_job's last answer, and the block and row it was for.
  std::optional<std::pair<const GridBlock*, std::size_t>> row_job_of_;
  std::optional<std::string> row_job_;
  // The job each people row is under, by grid row, when a banner names one;
  // the job of its cell in a job column.
  std::unordered_map<std::size_t, std::string> banners_;
  std::unordered_map<std::size_t, std::string> row_jobs_;
  // The days a holiday row of the block being read marks, with its cell.
  std::vector<std::pair<Date, CellRef>> closed_days_;
  // The mark that says a person works, when it fills a grid without a key.
  std::optional<std::string> work_mark_;
};

// The reading's columns: the first block's name column and day columns.
std::vector<Column> reading_columns(const Grid& grid, const GridBlock& g, bool jobs,
                                    Orientation orientation) {
  const auto column_at = [&](std::size_t col, std::string role, bool day) {
    const SheetPosition at = source_position(grid, g.date_row, col);
    return Column{collapse_spaces(cell_text(grid, g.date_row, col)), std::move(role),
                  orientation == Orientation::AsRead ? at.col : at.row, day};
  };
  std::vector<Column> columns;
  if (g.name_column) columns.push_back(column_at(*g.name_column, jobs ? "Job" : "Person", false));
  for (const DayColumns& day : g.days) {
    if (day.columns.empty()) continue;
    columns.push_back(column_at(day.columns.front().column, "Day " + date_label(day.date), true));
  }
  return columns;
}

BlockArrangement arrangement_of(const Grid& grid, std::span<const HeaderBlock> headers) {
  std::size_t header_rows = 0;
  for (std::size_t k = 0; k < headers.size(); ++k) {
    if (k == 0 || headers[k].date_row != headers[k - 1].date_row) ++header_rows;
  }
  if (headers.size() > header_rows) return BlockArrangement::SideBySide;
  // A header that jumps over a column from one week into the next holds two
  // blocks side by side. In a transposed grid the header cells share one sheet
  // column, so this never holds there.
  for (const HeaderBlock& block : headers) {
    for (std::size_t i = 0; i + 1 < block.columns.size(); ++i) {
      const std::uint32_t a = source_position(grid, block.date_row, block.columns[i]).col;
      const std::uint32_t b = source_position(grid, block.date_row, block.columns[i + 1]).col;
      if (b > a + 1 && week_start_of(block.dates[i]) != week_start_of(block.dates[i + 1]))
        return BlockArrangement::SideBySide;
    }
  }
  return header_rows >= 2 ? BlockArrangement::Stacked : BlockArrangement::Single;
}

}  // namespace

SheetReading cells_reading(const SheetContext& context, std::span<const HeaderBlock> headers,
                           std::span<const GridBlock> grids, bool jobs, Orientation orientation,
                           GridMemo& memo) {
  if (headers.size() != grids.size()) throw InternalError("grid blocks without their headers");
  SheetReading reading;
  // About one assignment per day cell with text.
  std::size_t cells = 0;
  for (const GridBlock& g : grids) {
    for (const DayColumns& day : g.days) {
      for (const DayColumn& dc : day.columns) {
        for (std::size_t r = g.first_row; r < g.end_row; ++r)
          cells += cell_text(context.grid, r, dc.column).empty() ? 0 : 1;
      }
    }
  }
  reading.assignments.reserve(assignment_room(cells));
  CellReader reader(context, grids, jobs, reading, memo);
  reader.weekday_questions(headers);
  for (const GridBlock& g : grids) reader.block(g);
  if (!grids.empty())
    reading.columns = reading_columns(context.grid, grids.front(), jobs, orientation);
  reading.arrangement = arrangement_of(context.grid, headers);
  reading.layout = grid_layout(jobs, orientation);
  return reading;
}

SheetReading read_grid_cells(const SheetContext& context, std::span<const HeaderBlock> headers,
                             std::span<const GridBlock> grids, bool jobs, Orientation orientation) {
  GridMemo memo(context);
  return cells_reading(context, headers, grids, jobs, orientation, memo);
}

}  // namespace kestrova
