#pragma once
// What the command line asks of the process: the clean-up helper, or the
// desktop application with its options. Arguments are bytes as the system
// passes them; an argument that is not valid UTF-8 simply matches no option.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kestrova {

// The longest "--linger" honoured. A count of seconds from the command line is
// clamped before any clock arithmetic, so no value overflows a duration or
// keeps a finished self-test open for good.
inline constexpr std::chrono::seconds kMaxLinger{3600};

// The helper's exact form: program, "--remove-scratch", folder, owner id.
struct HelperRequest {
  std::string folder;
  std::uint32_t owner = 0;  // 0 when the id text is not a number
  bool operator==(const HelperRequest&) const = default;
};

// The desktop application's options; later occurrences replace earlier ones.
struct DesktopOptions {
  bool self_test = false;
  std::optional<std::string> json_out;
  std::chrono::seconds linger{0};  // clamped to kMaxLinger
  // Present when "--install-model" was given with a value; the process then
  // ends at once.
  std::optional<std::string> install_model;
  bool operator==(const DesktopOptions&) const = default;
};

using Invocation = std::variant<HelperRequest, DesktopOptions>;

// Reads the arguments, program path first. Never fails: unknown, misspelt and
// stray arguments are ignored.
Invocation read_command_line(std::span<const std::string> args);

// A decimal count: digits only, one optional leading "+". Anything else,
// including an empty text and a value that does not fit, gives 0.
std::uint32_t read_count_u32(std::string_view text);
std::uint64_t read_count_u64(std::string_view text);

}  // namespace kestrova
