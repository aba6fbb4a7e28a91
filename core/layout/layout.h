#pragma once
// What the layout readers hand to one another: one reader's reading of one
// sheet. The records they hand to the rest of the check are in reading.h, the
// layouts' names and sentences in layout_kind.h.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/model/layout_kind.h"
#include "core/model/reading.h"
#include "core/model/session.h"

namespace kestrova {

// What one layout reader makes of one sheet in one orientation.
struct SheetReading {
  std::vector<Assignment> assignments;
  std::vector<std::string> jobs;
  std::vector<JobDay> job_status_days;
  std::vector<JobNumberPair> job_numbers;
  std::vector<Question> questions;
  std::vector<std::string> notes;
  std::vector<Column> columns;
  std::vector<std::string> layout_options;         // set only on the kept reading
  std::optional<std::vector<std::string>> roster;  // set only on the kept reading
  std::set<Date> dates;
  std::uint64_t read = 0;    // units the reader used
  std::uint64_t unread = 0;  // units it met but did not use
  bool crew_used = false;    // a crew name was expanded into an emitted assignment
  BlockArrangement arrangement = BlockArrangement::Single;
  LayoutKind layout = LayoutKind::LongList;
  bool operator==(const SheetReading&) const = default;
};

}  // namespace kestrova
