#pragma once
// The people and jobs of one check, numbered: each written name is turned into
// its group's key and display name once, and the find and week steps then work
// with small numbers instead of looking names up again on every row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_hash.h"
#include "core/check/whole_crew.h"
#include "core/match/matching.h"
#include "core/model/reading.h"
#include "core/text/classify.h"
#include "core/text/times.h"

namespace kestrova {

// Numbers by text, probed in one array of slots with the texts kept in one
// buffer. Every assignment looks its names up, and the library's node map
// (whose hash for texts is not cached) spends a node walk and a re-hash of
// neighbours on each look-up.
class TextIds {
 public:
  using Id = std::uint32_t;
  static constexpr Id kNone = static_cast<Id>(-1);

  TextIds();
  // The number of the text, kNone when it has none; hash is the text's
  // TextHash.
  Id find(std::string_view text, std::uint64_t hash) const;
  Id find(std::string_view text) const { return find(text, TextHash{}(text)); }
  // Gives the text, which has no number yet, the number (not kNone).
  void add(std::string_view text, std::uint64_t hash, Id id);

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;  // of the text in bytes_
    std::uint32_t size = 0;
    Id id = kNone;  // kNone: a free slot
  };
  void grow();
  std::vector<Slot> slots_;  // a power of two in size, at most half full
  std::size_t used_ = 0;
  std::string bytes_;
};

// Inline: it runs for the person and the job of every assignment, where a call
// cost about as much as the probe.
inline TextIds::Id TextIds::find(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == kNone) return kNone;
    if (slot.hash == hash && slot.size == text.size() &&
        same_text_bytes(bytes_.data() + slot.offset, text.data(), text.size()))
      return slot.id;
  }
}

// Numbers for the people and jobs of one check of a reading, one per group key
// (every spelling of a person has the same number). The find and the week
// step of one check share one index. Not thread-safe: one index belongs to one
// check.
class NameIndex {
 public:
  using Id = std::uint32_t;
  static constexpr Id kNone = static_cast<Id>(-1);

  // Numbers the person and job of every assignment of the reading. The matches
  // are the reading's (their text numbers, where given, are its assignments');
  // both must outlive the index.
  NameIndex(const Reading& reading, const MatchResult& matches);
  // The same of the check's entries: the reading's assignments, each of the
  // whole-crew rows standing for one entry per person of the crew.
  NameIndex(const Reading& reading, const MatchResult& matches, const CrewRows& crew);

  // The number of a written person's or job's group. Every assignment asks
  // both, nearly always of a text numbered before: that look-up is inline.
  Id person(std::string_view written) {
    const std::uint64_t hash = TextHash{}(written);
    const Id found = written_people_.find(written, hash);
    return found != kNone ? found : new_person(written, hash);
  }
  Id job(std::string_view written) {
    const std::uint64_t hash = TextHash{}(written);
    const Id found = written_jobs_.find(written, hash);
    return found != kNone ? found : new_job(written, hash);
  }
  // The number of a shift the schedule names no job for ("7-3" alone in a
  // person's day): a job of its own for each start and end, shown by its
  // hours ("a 7a–3p shift"), under a key no written job has, so that no
  // written job joins it.
  Id unnamed_shift(Minutes start, Minutes end);
  // The number of a day's work the schedule names no job or hours for (a
  // mark such as "X" that says the person works), shown as "a day's work".
  Id unnamed_day();
  bool job_unnamed_day(Id id) const { return id == unnamed_day_; }
  // Whether the job is such a shift or day.
  bool job_unnamed(Id id) const { return jobs_[id].key.starts_with(kUnnamedShiftKey); }
  // The numbers of the person and the job of the check's entry i, or kNone
  // where it has none.
  Id entry_person(std::size_t i) const { return entry_people_[i]; }
  Id entry_job(std::size_t i) const { return entry_jobs_[i]; }
  // How many entries the check has, and the place among the reading's
  // assignments of the one entry i is of.
  std::size_t entries() const { return entry_people_.size(); }
  std::size_t entry_assignment(std::size_t i) const {
    return entry_assignments_.empty() ? i : entry_assignments_[i];
  }

  std::size_t people() const { return people_.size(); }
  std::size_t jobs() const { return jobs_.size(); }

  const std::string& person_key(Id id) const { return people_[id].key; }
  const std::string& person_name(Id id) const { return people_[id].name; }
  PersonKind person_kind(Id id);
  const std::string& job_key(Id id) const { return jobs_[id].key; }
  const std::string& job_name(Id id) const { return jobs_[id].name; }
  // Whether the job's display name is a place of the company's own.
  bool job_internal(Id id);

  // Each number's place when the keys are ordered byte by byte (no two keys
  // are equal), for the people and jobs numbered so far.
  std::vector<std::uint32_t> person_key_ranks() const;
  std::vector<std::uint32_t> job_key_ranks() const;
  // Each number's place when the display names are ordered byte by byte;
  // numbers with equal names share a place.
  std::vector<std::uint32_t> person_name_ranks() const;
  std::vector<std::uint32_t> job_name_ranks() const;

 private:
  // Written keys are folded texts, none of which holds this byte.
  static constexpr std::string_view kUnnamedShiftKey = "\x01";
  struct Entry {
    std::string key;
    std::string name;
    // Worked out when first asked: a person's kind, or whether a job is a
    // place of the company's own.
    std::optional<PersonKind> kind;
    std::optional<bool> internal;
  };
  // Numbers a written text not seen before; hash is its TextHash.
  Id new_person(std::string_view written, std::uint64_t hash);
  Id new_job(std::string_view written, std::uint64_t hash);
  static Id number(std::vector<Entry>& entries, TextIds& by_key, std::string key,
                   const TextMap& names);

  const MatchResult& matches_;
  std::vector<Id> entry_people_;
  std::vector<Id> entry_jobs_;
  std::vector<std::uint32_t> entry_assignments_;  // by entry; empty: each its own
  Id unnamed_day_ = kNone;
  std::vector<Entry> people_;
  std::vector<Entry> jobs_;
  TextIds written_people_;
  TextIds written_jobs_;
  TextIds person_keys_;
  TextIds job_keys_;
};

}  // namespace kestrova
