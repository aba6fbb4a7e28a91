#pragma once
// The layouts a schedule can be read in and how week blocks lie on a sheet,
// with the words for them: the sentence the user sees, the names the
// diagnostics write, and the families the layout question keeps apart. Pure
// functions over the codes; every view returned is a constant.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The seven ways a schedule can be laid out.
enum class LayoutKind : std::uint8_t {
  LongList = 0,
  PersonByDay = 1,
  DayByPerson = 2,
  JobByDay = 3,
  DayByJob = 4,
  CrewBased = 5,
  CalendarMonth = 6,
};

// How week blocks lie on a sheet.
enum class BlockArrangement : std::uint8_t { Single = 0, Stacked = 1, SideBySide = 2 };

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

}  // namespace kestrova
