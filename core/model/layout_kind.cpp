/*
 * Turns layout and block-arrangement codes into words. One constant table, kept in code order,
 * gives each layout its enumerator name, user sentence and family, so each lookup indexes the
 * table by code and answers empty or none for a value outside it. Sentence lookup scans the table
 * the other way, and the debug forms wrap a name as "None" or "Some(name)".
 */
#include "core/model/layout_kind.h"

#include <cstddef>
#include <iterator>

namespace kestrova {

namespace {

// Shared by both debug_form overloads; `name` is the matching name lookup, passed as a function
// pointer.
template <typename T>
std::string optional_name(std::optional<T> value, std::string_view (*name)(T)) {
  if (!value) return "None";
  std::string out = "Some(";
  out += name(*value);
  out += ')';
  return out;
}

// Each layout's name, the sentence the user sees, and its family, in the
// order of the codes.
struct LayoutRow {
  LayoutKind kind;
  std::string_view name;
  std::string_view sentence;
  LayoutFamily family;
};
constexpr LayoutRow kLayouts[] = {
    {LayoutKind::LongList, "LongList", "one row per assignment", LayoutFamily::List},
    {LayoutKind::PersonByDay, "PersonByDay", "people down the side, days across the top",
     LayoutFamily::PeopleGrid},
    {LayoutKind::DayByPerson, "DayByPerson", "days down the side, people across the top",
     LayoutFamily::PeopleGrid},
    {LayoutKind::JobByDay, "JobByDay", "jobs down the side, days across the top",
     LayoutFamily::JobGrid},
    {LayoutKind::DayByJob, "DayByJob", "days down the side, jobs across the top",
     LayoutFamily::JobGrid},
    {LayoutKind::CrewBased, "CrewBased", "crews with a crew list", LayoutFamily::Crews},
    {LayoutKind::CalendarMonth, "CalendarMonth", "a month calendar", LayoutFamily::Calendar},
};

// Runs at compile time, so a row added or moved out of code order fails the build instead of
// making layout_row return the wrong row.
constexpr bool layouts_in_code_order() {
  for (std::size_t i = 0; i < std::size(kLayouts); ++i) {
    if (static_cast<std::size_t>(kLayouts[i].kind) != i) return false;
  }
  return true;
}
static_assert(layouts_in_code_order(), "a layout's row is at its code");

// The layout's row; none for a value that is no layout.
const LayoutRow* layout_row(LayoutKind kind) {
  // A value cast from outside the seven enumerators, such as code 9, is past the last row and gets
  // nullptr instead of a read past the table.
  const auto code = static_cast<std::size_t>(kind);
  return code < std::size(kLayouts) ? &kLayouts[code] : nullptr;
}

}  // namespace

std::string_view layout_sentence(LayoutKind kind) {
  const LayoutRow* row = layout_row(kind);
  return row == nullptr ? "" : row->sentence;
}

std::optional<LayoutFamily> layout_family(LayoutKind kind) {
  const LayoutRow* row = layout_row(kind);
  if (row == nullptr) return std::nullopt;
  return row->family;
}

std::string_view layout_kind_name(LayoutKind kind) {
  const LayoutRow* row = layout_row(kind);
  return row == nullptr ? "" : row->name;
}

std::optional<LayoutKind> layout_of_sentence(std::string_view sentence) {
  // Exact comparison: "One row per assignment" with a capital O gives none.
  for (const LayoutRow& row : kLayouts) {
    if (row.sentence == sentence) return row.kind;
  }
  return std::nullopt;
}

std::string_view block_arrangement_name(BlockArrangement arrangement) {
  switch (arrangement) {
    case BlockArrangement::Single:
      return "Single";
    case BlockArrangement::Stacked:
      return "Stacked";
    case BlockArrangement::SideBySide:
      return "SideBySide";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

std::string debug_form(std::optional<LayoutKind> kind) {
  return optional_name(kind, &layout_kind_name);
}

std::string debug_form(std::optional<BlockArrangement> arrangement) {
  return optional_name(arrangement, &block_arrangement_name);
}

}  // namespace kestrova
