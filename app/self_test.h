#pragma once
// What the commands need of the self-test: the counts the page drew, and the
// printing of a verdict. The evaluation itself is started through the hook in
// Commands (commands.h).
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kestrova {

// What the page drew of the example week in self-test mode.
struct Rendered {
  std::uint64_t flags = 0;
  std::uint64_t questions = 0;
  std::uint64_t people = 0;
  bool operator==(const Rendered&) const = default;
};

// {"failures": [failure], "self_test": "fail"}: the verdict of a page error or
// of the watchdog.
nlohmann::json short_verdict(std::string failure);

// Writes the verdict as compact JSON with its keys in ascending order and a
// line feed, to standard output and, when given, to json_out (written
// directly, replacing it). A json_out that cannot be written gets "could not
// write {path}: {reason}" on standard error; nothing else changes.
void print_self_test_result(const nlohmann::json& verdict,
                            const std::optional<std::filesystem::path>& json_out);

}  // namespace kestrova
