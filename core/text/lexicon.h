#pragma once
// The built-in word lists and patterns (first names, street and job words, role
// and crew forms, day-off words), loaded once on first use and shared read-only
// by every thread for the whole run. Labels returned as views are static.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.h"
#include "base/text_hash.h"
#include "core/text/word_set.h"

namespace kestrova {

// ---------------------------------------------------------------------------
// Word sets

// A process-wide word set, built once on first use (thread-safe) and read-only
// afterwards. Use it like a set: kFirstNames.contains(word).
struct SharedWordSet {
  const WordSet& (*build)();
  const WordSet& get() const { return build(); }
  const WordSet& operator*() const { return build(); }
  const WordSet* operator->() const { return &build(); }
  bool contains(std::string_view word) const { return build().contains(word); }
  std::size_t size() const { return build().size(); }
};

namespace detail {
const WordSet& first_names_set();
const WordSet& surnames_set();
const WordSet& street_words_set();
const WordSet& job_words_set();
const WordSet& unassigned_words_set();
const Regex& open_slot_regex();
const Regex& role_regex();
const Regex& crew_regex();
// is_role_word by the pattern alone, with no test of the opening first.
bool is_role_word_by_pattern(std::string_view text);
}  // namespace detail

// Common first names and nicknames (folded; English and Spanish, Vietnamese,
// West African names).
inline constexpr SharedWordSet kFirstNames{&detail::first_names_set};
// The 5,000 most common US surnames.
inline constexpr SharedWordSet kSurnames{&detail::surnames_set};
// Street-type words ("st", "ave", "calle", "suite", ...).
inline constexpr SharedWordSet kStreetWords{&detail::street_words_set};
// Words that mark a job or site ("remodel", "kitchen", "lot", "obra", ...).
inline constexpr SharedWordSet kJobWords{&detail::job_words_set};
// Whole folded cell texts that mark an open slot ("tbd", "no one", "???", ...).
inline constexpr SharedWordSet kUnassignedWords{&detail::unassigned_words_set};

bool is_first_name(std::string_view word);
bool is_surname(std::string_view word);

// ---------------------------------------------------------------------------
// Built-in patterns, compiled once on first use (thread-safe), read-only after.

struct SharedPattern {
  const Regex& (*build)();
  const Regex& get() const { return build(); }
  const Regex& operator*() const { return build(); }
  const Regex* operator->() const { return &build(); }
  bool is_match(std::string_view text) const { return build().is_match(text); }
  std::optional<Span> find(std::string_view text) const { return build().find(text); }
};

// "need 2 guys", "needs help", "need one more", ...
inline constexpr SharedPattern kOpenSlotPattern{&detail::open_slot_regex};
// A role word alone or with a number: "helper", "helper #2", "lead carpenter 3".
inline constexpr SharedPattern kRolePattern{&detail::role_regex};
// A crew label: "crew 2", "cuadrilla b", "framing crew", "blue team".
inline constexpr SharedPattern kCrewPattern{&detail::crew_regex};

// ---------------------------------------------------------------------------
// Word tests. Every test takes a `fold_text` form and compares exactly after
// its own stated trimming.

// What a column or row header names.
enum class HeaderRole : std::uint8_t {
  Person = 0,
  Job = 1,
  Date = 2,
  Day = 3,
  Time = 4,
  Start = 5,
  End = 6,
  Status = 7,
  Note = 8,
  Crew = 9,
  Hours = 10,
  JobNumber = 11,
};

// The kind of a day off.
enum class OffKind : std::uint8_t {
  Off = 0,
  PTO = 1,
  Vacation = 2,
  Sick = 3,
  Holiday = 4,
  Out = 5,
};

// A half-day marker.
enum class PartOfDay : std::uint8_t {
  Morning = 0,
  Afternoon = 1,
  HalfDay = 2,
};

// The label shown for a day-off kind: "Off", "PTO", "Vacation", "Sick",
// "Holiday", "Out".
std::string_view off_kind_label(OffKind kind);
// The words the week view shows for a part of day: "AM", "PM", "half day".
std::string_view part_of_day_label(PartOfDay part);

std::optional<HeaderRole> header_role(std::string_view text);
namespace detail {
// header_role by a scan of the word table in its order, without the index.
std::optional<HeaderRole> header_role_by_table(std::string_view text);
}  // namespace detail
std::optional<OffKind> off_kind(std::string_view text);
// 1 to 12.
std::optional<int> month_number(std::string_view text);
// Whether a heading word belongs to a language that writes the day before
// the month: true for a word only Spanish schedules use ("fecha", "nombre",
// "obra", "lunes", "jue", "octubre"), false for one only English schedules use
// ("date", "name", "job", "monday", "thu", "october"), none for any other word
// (a name, a job, a word both share, and "mar" and "dom", which are names too).
// Takes a folded text.
std::optional<bool> day_first_language(std::string_view folded);
std::optional<PartOfDay> part_of_day_word(std::string_view text);
bool is_job_status_word(std::string_view text);
bool is_unassigned(std::string_view text);
bool is_totals_label(std::string_view text);
bool is_roster_title(std::string_view text);
// A roster title as a row's label: "All employees" alone or over headings
// titles a list of names, but beside a day's entry it labels the whole crew's
// row. row_has_data: whether the row holds anything besides its label and
// headings.
bool is_roster_heading(std::string_view text, bool row_has_data);
bool is_crew_header(std::string_view text);

// ---------------------------------------------------------------------------
// Place, role, crew and company words. All but looks_like_company take a
// `fold_text` form and compare it exactly, with no trimming.

bool is_shop(std::string_view text);
bool is_travel(std::string_view text);
bool is_role_word(std::string_view text);
bool is_crew_name(std::string_view text);
// A person cell that stands for every person of the schedule ("all",
// "everyone", "all crews"); no such text is longer than kLongestWholeCrew.
bool is_whole_crew(std::string_view text);
inline constexpr std::size_t kLongestWholeCrew = 16;
// What a whole-crew row's job or day cell says when the day is off for
// everyone: a day-off word ("holiday", "off", "labor day") or the business
// closed ("closed", "cerrado").
bool closes_whole_crew_day(std::string_view text);
// "closed", "cerrado" or "cerrada".
bool is_closed_word(std::string_view word);
bool is_trade_word(std::string_view word);
bool is_company_suffix(std::string_view word);
// The generational word after a name: jr, sr, ii, iii or iv.
bool is_generational_word(std::string_view word);
bool is_company_word(std::string_view word);
// Takes the text as written and splits it into folded words itself.
bool looks_like_company(std::string_view text);
// The same test over words already split by `text_words`.
bool looks_like_company_words(const std::vector<std::string>& words);

}  // namespace kestrova
