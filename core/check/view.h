#pragma once
// The week view: a column per date, a row per person with what they do that day
// and a red or amber mark, a row per job with who is on it.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/date.h"
#include "base/text_hash.h"
#include "core/check/analyze.h"
#include "core/check/name_index.h"
#include "core/check/text_list.h"
#include "core/match/matching.h"
#include "core/model/reading.h"
#include "core/model/session.h"
#include "core/text/classify.h"

namespace kestrova {

// Red: double-booked or assigned while off that day. Amber: not booked.
enum class CellMark : std::uint8_t { Red = 0, Amber = 1 };

struct PersonCell {
  TextList items;  // labels in the order first met, no two equal
  std::optional<CellMark> mark;
  bool operator==(const PersonCell&) const = default;
};

struct PersonRow {
  std::string name;
  PersonKind kind = PersonKind::Employee;
  std::vector<PersonCell> cells;  // one per date
  bool operator==(const PersonRow&) const = default;
};

struct JobCell {
  TextList people;  // display names, in the order first met, no two equal
  bool unstaffed = false;
  bool operator==(const JobCell&) const = default;
};

struct JobRow {
  std::string name;
  std::vector<JobCell> cells;  // one per date
  bool operator==(const JobRow&) const = default;
};

// The display names of one assignment's person and job.
struct EntryNames {
  std::optional<std::string> person;
  std::optional<std::string> job;
  bool operator==(const EntryNames&) const = default;
};

// The EntryNames of every assignment, in order, each distinct name kept once:
// a long schedule's millions of entries name the same few thousand people and
// jobs. Read back by value; equal when every entry's names are.
class EntryNameList {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  EntryNameList() = default;
  EntryNameList(std::initializer_list<EntryNames> entries);

  std::size_t size() const { return person_.size(); }
  bool empty() const { return person_.empty(); }
  void reserve(std::size_t n);
  void clear();
  void push_back(const EntryNames& entry);
  // The number of a name, the same for every entry that names it: given it
  // once, the name need not be looked up for each entry.
  std::uint32_t number(std::string_view name);
  // An entry of the names numbered so (kNone: no name).
  void push_back_numbered(std::uint32_t person, std::uint32_t job);

  EntryNames operator[](std::size_t i) const;
  bool operator==(const EntryNameList& other) const;
  bool operator==(const std::vector<EntryNames>& other) const;

 private:
  std::optional<std::string> name(std::uint32_t number) const;

  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> numbers_;
  std::vector<std::uint32_t> person_;  // by entry
  std::vector<std::uint32_t> job_;     // by entry
};

struct WeekView {
  std::vector<Date> dates;
  std::vector<bool> working;  // one per date
  std::vector<PersonRow> people;
  std::vector<JobRow> jobs;
  EntryNameList entry_names;  // one per assignment of the reading
  bool operator==(const WeekView&) const = default;
};

// "red", "amber".
std::string_view cell_mark_name(CellMark mark);

WeekView build_week_view(const Reading& reading, const Settings& settings,
                         const MatchResult& matches, const std::vector<Finding>& findings);
// The same with the index of the reading's names that find_problems used, and
// the days someone is not booked that its findings do not list, marked as
// theirs are.
WeekView build_week_view(const Reading& reading, const Settings& settings,
                         const std::vector<Finding>& findings, NameIndex& names,
                         const UnlistedDays& not_booked_more = {});
// The text of one person-cell item.
std::string cell_item_label(const Assignment& assignment, const std::optional<std::string>& job);
// Appends the text to order when it is not yet in seen.
void push_unique(std::set<std::string>& seen, std::string_view text,
                 std::vector<std::string>& order);

}  // namespace kestrova
