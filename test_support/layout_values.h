#pragma once
// Readable one-line forms of the layout readers' records, for test comparisons.
#include <string>

#include "core/model/reading.h"
#include "test_values.h"

namespace kestrova::testing {

// One assignment in a line: "person @ job note=... 07:00-15:30 part=... off=...";
// an open slot shows "open" for its person and ends "unstaffed". A time with
// only one end shows "HALF-TIME", which no assignment may have. The date and the
// cell are left out.
inline std::string show_assignment(const Assignment& a) {
  std::string s = a.person.value_or("open");
  if (a.job) s += " @ " + *a.job;
  if (a.note) s += " note=" + *a.note;
  if (a.start && a.end) s += " " + hhmm(*a.start) + "-" + hhmm(*a.end);
  if (a.start.has_value() != a.end.has_value()) s += " HALF-TIME";
  if (a.part_of_day) s += " part=" + part_name(*a.part_of_day);
  if (a.status) s += " off=" + std::string(off_kind_label(*a.status));
  if (a.unstaffed) s += " unstaffed";
  return s;
}

}  // namespace kestrova::testing
