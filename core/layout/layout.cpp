/*
 * Maps each layout kind and block arrangement to fixed text: a plain-language sentence per layout,
 * a debug name per value, and a small family number that puts each layout with its mirror (people
 * against days, jobs against days). The two debug_form overloads share one helper that writes an
 * optional's name as "Some(...)" or "None".
 */
#include "core/layout/layout.h"

namespace kestrova {

namespace {

// Calls the given name function on the held value, so a held DayByJob gives "Some(DayByJob)" and
// an empty optional gives "None".
template <typename T>
std::string optional_name(std::optional<T> value, std::string_view (*name)(T)) {
  if (!value) return "None";
  std::string out = "Some(";
  out += name(*value);
  out += ')';
  return out;
}

}  // namespace

std::string_view layout_sentence(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::LongList:
      return "one row per assignment";
    case LayoutKind::PersonByDay:
      return "people down the side, days across the top";
    case LayoutKind::DayByPerson:
      return "days down the side, people across the top";
    case LayoutKind::JobByDay:
      return "jobs down the side, days across the top";
    case LayoutKind::DayByJob:
      return "days down the side, jobs across the top";
    case LayoutKind::CrewBased:
      return "crews with a crew list";
    case LayoutKind::CalendarMonth:
      return "a month calendar";
  }
  // Reached only for a value outside the listed enumerators, which gets an empty sentence.
  return "";
}

std::uint8_t layout_family(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::LongList:
      return 0;
    case LayoutKind::PersonByDay:
    case LayoutKind::DayByPerson:
      return 1;
    case LayoutKind::JobByDay:
    case LayoutKind::DayByJob:
      return 2;
    case LayoutKind::CrewBased:
      return 3;
    case LayoutKind::CalendarMonth:
      return 4;
  }
  // A value outside the listed enumerators lands in family 0, the same as LongList.
  return 0;
}

std::string_view layout_kind_name(LayoutKind kind) {
  switch (kind) {
    case LayoutKind::LongList:
      return "LongList";
    case LayoutKind::PersonByDay:
      return "PersonByDay";
    case LayoutKind::DayByPerson:
      return "DayByPerson";
    case LayoutKind::JobByDay:
      return "JobByDay";
    case LayoutKind::DayByJob:
      return "DayByJob";
    case LayoutKind::CrewBased:
      return "CrewBased";
    case LayoutKind::CalendarMonth:
      return "CalendarMonth";
  }
  return "";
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
  return "";
}

std::string debug_form(std::optional<LayoutKind> kind) {
  return optional_name(kind, &layout_kind_name);
}

std::string debug_form(std::optional<BlockArrangement> arrangement) {
  return optional_name(arrangement, &block_arrangement_name);
}

}  // namespace kestrova
