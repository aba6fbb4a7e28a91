#pragma once
// The match chips: how a written name or job was grouped under another, with
// the reason. Chips are plain values owning their text.
#include <cstdint>
#include <string>

namespace kestrova {

// Why a written name or job was grouped under another one.
enum class MatchReason : std::uint8_t {
  Spelling = 0,
  Nickname = 1,
  OnlyMatch = 2,
  Address = 3,
  JobNumber = 4,
  Model = 5,
  Answered = 6,
  MiddleInitial = 7,
};

// Whether a chip groups a person's or a job's spellings.
enum class ChipKind : std::uint8_t { Person = 0, Job = 1 };

// One sure or decided match of name and site matching, shown to the user as a
// chip: the name or job as written, the name it is treated as, and whether it
// is a person or a job.
struct Chip {
  std::string written;
  std::string treated;
  ChipKind kind = ChipKind::Person;
  MatchReason reason = MatchReason::Spelling;

  bool operator==(const Chip&) const = default;
};

}  // namespace kestrova
