// The row labels of the grid reader: a row's columns and label, the rows that
// are no people or jobs, and whether the labels are column headings.
#include <algorithm>
#include <array>

#include "core/layout/layout_grid.h"
#include "core/layout/layout_grid_internal.h"
#include "core/text/text.h"

namespace kestrova {

// The columns of a block's rows: from its name column or first day column to
// its last day column, inclusive, as [row_start, row_end).
std::size_t row_start(const GridBlock& g) {
  std::size_t first = g.name_column.value_or(SIZE_MAX);
  for (const DayColumns& day : g.days) {
    if (!day.columns.empty()) first = std::min(first, day.columns.front().column);
  }
  return first == SIZE_MAX ? 0 : first;
}
std::size_t row_end(const GridBlock& g) {
  std::size_t end = g.name_column ? *g.name_column + 1 : 0;
  for (const DayColumns& day : g.days) {
    if (!day.columns.empty()) end = std::max(end, day.columns.back().column + 1);
  }
  return end;
}

// A row's label: the name-column cell, or the first and last name cells
// joined.
std::string row_label(const Grid& grid, const GridBlock& g, std::size_t row) {
  if (!g.name_column) return {};
  const std::string_view own = cell_text(grid, row, *g.name_column);
  if (!g.name_partner) return std::string(own);
  const std::string_view partner = cell_text(grid, row, *g.name_partner);
  return g.partner_first ? join_name_parts(partner, own) : join_name_parts(own, partner);
}

// Only words that cannot be a person's or a job's name: "Reg" and "OT" are
// hours columns in a list but may be a person down the side.
std::optional<ExtraRow> extra_row(std::string_view folded) {
  static constexpr std::array<std::string_view, 10> kNotes = {
      "note",     "notes",      "nota",        "notas",   "comment",
      "comments", "comentario", "comentarios", "remarks", "instructions"};
  static constexpr std::array<std::string_view, 7> kHours = {
      "hours", "hrs", "horas", "total hours", "total hrs", "hours worked", "total horas"};
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":.", TextEnds::Back));
  if (std::find(kNotes.begin(), kNotes.end(), key) != kNotes.end()) return ExtraRow::Notes;
  if (std::find(kHours.begin(), kHours.end(), key) != kHours.end()) return ExtraRow::Hours;
  return std::nullopt;
}

namespace {

// A heading word that may as well be the person of the row: a first name
// ("Guy", "Memo"), or an abbreviation of at most three letters for a column of
// hours or job numbers ("Reg", "OT", "PO"), which is also how a short name or a
// person's initials are written.
bool name_like_heading(std::string_view folded, HeaderRole role) {
  const std::string_view key =
      trim_white_space(trim_ascii(trim_white_space(folded), ":.", TextEnds::Back));
  if (key.empty()) return false;
  if (is_first_name(key)) return true;
  const bool letters =
      std::all_of(key.begin(), key.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return letters && key.size() <= 3 && (role == HeaderRole::Hours || role == HeaderRole::JobNumber);
}

}  // namespace

// Some cell of the row in the block's day columns is filled and not used.
bool block_row_has_data(const SheetContext& ctx, const GridBlock& g, std::size_t row) {
  for (const DayColumns& day : g.days) {
    for (const DayColumn& dc : day.columns) {
      if (is_filled(ctx.grid, row, dc.column) && !is_used(ctx, row, dc.column)) return true;
    }
  }
  return false;
}

std::vector<std::string> name_column_texts(const SheetContext& context,
                                           std::span<const GridBlock> grids) {
  std::vector<std::string> texts;
  for (const GridBlock& g : grids) {
    if (!g.name_column) continue;
    for (std::size_t r = g.first_row; r < g.end_row; ++r) {
      const std::string_view text = cell_text(context.grid, r, *g.name_column);
      if (!text.empty()) texts.emplace_back(text);
    }
  }
  return texts;
}

bool names_look_like_headers(const SheetContext& context, std::span<const GridBlock> grids) {
  std::size_t texts = 0;
  std::size_t headings = 0;
  std::size_t name_like = 0;
  for (const GridBlock& g : grids) {
    if (!g.name_column) continue;
    for (std::size_t r = g.first_row; r < g.end_row; ++r) {
      const std::string_view text = cell_text(context.grid, r, *g.name_column);
      if (text.empty()) continue;
      const std::string folded = fold_text(text);
      // Notes and hours rows belong under a grid of people or jobs.
      if (extra_row(folded)) continue;
      ++texts;
      const auto role = header_role(folded);
      if (!role || is_crew_label(folded)) continue;
      if (!name_like_heading(folded, *role) ||
          is_heading_row(context.grid, r, row_start(g), row_end(g))) {
        ++headings;
      } else {
        ++name_like;
      }
    }
  }
  // "Reg" or "OT" is a heading only among other headings.
  if (headings > 0) headings += name_like;
  return texts >= 1 && 2 * headings >= texts;
}

namespace {

// A row label's day-off kind. A holiday's own name ("Christmas", "Easter")
// names a day, not a group of people off: as a row label it is a job ("Easter"
// for Easter Rd). "Holiday" and its like still head a row of people off.
std::optional<OffKind> row_off_kind(std::string_view folded) {
  const auto kind = off_kind(folded);
  if (kind != OffKind::Holiday) return kind;
  for (const std::string& word : folded_words(folded)) {
    if (word == "holiday" || word == "hol" || word == "feriado" || word == "festivo") return kind;
  }
  return std::nullopt;
}

}  // namespace

std::optional<OffKind> label_off_kind(std::string_view label) {
  const std::string folded = fold_text(label);
  if (const auto kind = row_off_kind(folded)) return kind;
  const std::size_t cut = folded.find_first_of("&,/");
  if (cut == std::string::npos) return std::nullopt;
  return row_off_kind(trim_white_space(std::string_view(folded).substr(0, cut)));
}

bool row_has_data_cell(const Grid& grid, std::size_t row, std::span<const DayColumn> columns,
                       Date today) {
  return std::any_of(columns.begin(), columns.end(), [&](const DayColumn& dc) {
    const std::string_view text = cell_text(grid, row, dc.column);
    return !text.empty() && !grid_date(grid, row, dc.column) && !is_title_line(text, today) &&
           !header_role(fold_text(text));
  });
}

}  // namespace kestrova
