// Stands in for the layout module's sentences until it is built.
#include "layout.h"

namespace kestrova {

// Maps each layout kind to a short English phrase saying how that layout places a schedule on the
// page; the views point at string literals, so they stay valid for the life of the program.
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
  // Reached only by a value outside the listed kinds, such as an integer cast to LayoutKind.
  return "";
}

}  // namespace kestrova
