#pragma once
// What the layout readers hand to one another: the sentence and names of a
// layout, and one reader's reading of one sheet. The records they hand to the
// rest of the check are in reading.h.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "core/records/reading.h"
#include "core/session/session.h"

namespace kestrova {

// The sentence shown for a layout ("one row per assignment", ...).
std::string_view layout_sentence(LayoutKind kind);
// Layouts of one family never raise the layout question between them: the two
// people grids share a family, as do the two job grids.
enum class LayoutFamily : std::uint8_t { List, PeopleGrid, JobGrid, Crews, Calendar };
// The layout's family; none for a value that is no layout.
std::optional<LayoutFamily> layout_family(LayoutKind kind);
// The layout whose sentence is exactly `sentence`, if any.
std::optional<LayoutKind> layout_of_sentence(std::string_view sentence);
// The enumerators' names ("LongList", "Stacked", ...).
std::string_view layout_kind_name(LayoutKind kind);
std::string_view block_arrangement_name(BlockArrangement arrangement);
// The diagnostics form of a reading's layout and arrangement: "None" when
// absent, else "Some(" + the enumerator's name + ")".
std::string debug_form(std::optional<LayoutKind> kind);
std::string debug_form(std::optional<BlockArrangement> arrangement);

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
