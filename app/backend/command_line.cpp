/*
 * Turns the process arguments into either the scratch-removal helper request or the desktop
 * options. The helper form is matched only with exactly four arguments and "--remove-scratch"
 * second; every other list is scanned as options from index 1, skipping the program path.
 */
#include "backend/command_line.h"

#include <algorithm>
#include <limits>

#include "base/number_text.h"

namespace kestrova {
namespace {

template <class UInt>
UInt read_count(std::string_view text) {
  // One leading '+' is dropped, so "+30" reads as 30; a u32 read of "4294967296" exceeds the
  // maximum and gives 0.
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto value = parse_decimal_digits(text);
  return value && *value <= std::numeric_limits<UInt>::max() ? static_cast<UInt>(*value) : 0;
}

DesktopOptions read_options(std::span<const std::string> args) {
  DesktopOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An option needing a value that comes last takes none: "--linger" then gives 0 seconds and
    // "--json-out" resets to nullopt.
    const bool has_value = i + 1 < args.size();
    if (arg == "--linger") {
      const std::uint64_t seconds = has_value ? read_count_u64(args[++i]) : 0;
      // Clamped before the duration is built, so "--linger 99999" gives 3600 seconds.
      options.linger = std::chrono::seconds(
          std::min<std::uint64_t>(seconds, static_cast<std::uint64_t>(kMaxLinger.count())));
    } else if (arg == "--json-out") {
      options.json_out = has_value ? std::optional(args[++i]) : std::nullopt;
    } else if (arg == "--self-test") {
      options.self_test = true;
    } else if (arg == "--install-model") {
      options.install_model = has_value ? std::optional(args[++i]) : std::nullopt;
    }
  }
  return options;
}

}  // namespace

std::uint32_t read_count_u32(std::string_view text) {
  return read_count<std::uint32_t>(text);
}

std::uint64_t read_count_u64(std::string_view text) {
  return read_count<std::uint64_t>(text);
}

Invocation read_command_line(std::span<const std::string> args) {
  if (args.size() == 4 && args[1] == "--remove-scratch") {
    return HelperRequest{args[2], read_count_u32(args[3])};
  }
  return read_options(args);
}

}  // namespace kestrova
