/*
 * Tests that read_command_line turns an argument list into either a HelperRequest, for removing a
 * scratch folder, or DesktopOptions, and that the count readers accept only plain decimal digits
 * within range. The read helper puts a program name in front, so each case lists only the
 * arguments after it. The options helper unwraps the desktop branch. Most tests are tables walked
 * under SCOPED_TRACE, so a failing row names itself.
 */
#include "backend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

// read_command_line is given the whole list with the program name as element zero, so the name is
// inserted before the case's arguments.
Invocation read(std::vector<std::string> args) {
  args.insert(args.begin(), "kestrova");
  return read_command_line(args);
}

// When the helper branch comes back, the non-fatal expectation records the failure and default
// options are returned, so std::get never throws bad_variant_access and the test goes on.
DesktopOptions options(std::vector<std::string> args) {
  const Invocation invocation = read(std::move(args));
  EXPECT_TRUE(std::holds_alternative<DesktopOptions>(invocation));
  return std::holds_alternative<DesktopOptions>(invocation) ? std::get<DesktopOptions>(invocation)
                                                            : DesktopOptions{};
}

// The helper form is exactly three arguments with --remove-scratch first, matched byte for byte.
// An id that does not read still yields a request, with id 0. For example, "4294967296" is one
// past the largest 32-bit value and gives 0, while "4294967295" is kept.
TEST(CommandLine, HelperOnlyInItsExactForm) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::optional<HelperRequest> helper;
  } cases[] = {
      {"exact form",
       {"--remove-scratch", "/scratch/kestrova-session-9", "4172"},
       HelperRequest{"/scratch/kestrova-session-9", 4172}},
      {"id with a plus", {"--remove-scratch", "F", "+12"}, HelperRequest{"F", 12}},
      {"id not a number", {"--remove-scratch", "F", "12x"}, HelperRequest{"F", 0}},
      {"id empty", {"--remove-scratch", "F", ""}, HelperRequest{"F", 0}},
      {"id negative", {"--remove-scratch", "F", "-1"}, HelperRequest{"F", 0}},
      {"id too big", {"--remove-scratch", "F", "4294967296"}, HelperRequest{"F", 0}},
      {"largest id", {"--remove-scratch", "F", "4294967295"}, HelperRequest{"F", 4294967295u}},
      {"one argument", {"--remove-scratch"}, std::nullopt},
      {"two arguments", {"--remove-scratch", "F"}, std::nullopt},
      {"four arguments", {"--remove-scratch", "F", "1", "x"}, std::nullopt},
      {"not first", {"F", "--remove-scratch", "1"}, std::nullopt},
      {"other case", {"--Remove-Scratch", "F", "1"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Invocation invocation = read(c.args);
    if (c.helper) {
      // ASSERT_TRUE leaves the whole test on failure, so the std::get below is reached only for
      // the helper alternative.
      ASSERT_TRUE(std::holds_alternative<HelperRequest>(invocation));
      EXPECT_EQ(std::get<HelperRequest>(invocation), *c.helper);
    } else {
      EXPECT_TRUE(std::holds_alternative<DesktopOptions>(invocation));
    }
  }
}

// A list not in the helper form is read as desktop options. There --remove-scratch and its
// would-be operands are unknown words that are skipped, while --self-test still counts.
TEST(CommandLine, RemoveScratchOutsideItsFormIsIgnored) {
  DesktopOptions expected;
  expected.self_test = true;
  EXPECT_EQ(options({"--remove-scratch", "--self-test"}), expected);
  EXPECT_EQ(options({"--remove-scratch", "F", "1", "--self-test"}), expected);
}

// The value is the next argument. A single leading plus sign is allowed. Any other text, a missing
// value or a number past 64 bits gives 0. The last --linger wins. Because 3601 clamps to
// kMaxLinger and 3600 stays 3600, the limit is 3600 seconds.
TEST(CommandLine, Linger) {
  const struct {
    std::vector<std::string> args;
    long long seconds;
  } cases[] = {
      {{"--linger", "7"}, 7},
      {{"--linger", "+7"}, 7},
      {{"--linger", "-7"}, 0},
      {{"--linger", "7s"}, 0},
      {{"--linger", ""}, 0},
      {{"--linger", "+"}, 0},
      {{"--linger", "-"}, 0},
      {{"--linger", "++7"}, 0},
      {{"--linger", " 7"}, 0},
      {{"--linger"}, 0},
      {{"--linger", "18446744073709551616"}, 0},  // 20 digits, one past 64 bits
      // Fits in 64 bits but is clamped before any arithmetic.
      {{"--linger", "18446744073709551615"}, kMaxLinger.count()},
      {{"--linger", "3601"}, kMaxLinger.count()},
      {{"--linger", "3600"}, 3600},
      {{"--linger", "5", "--linger", "9"}, 9},
      // The value is taken whatever it is, and not read as an option.
      {{"--linger", "--self-test"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(options(c.args).linger.count(), c.seconds);
  }
  // The argument taken as the linger value is used up, so it is not also read as --self-test.
  EXPECT_FALSE(options({"--linger", "--self-test"}).self_test);
}

// --json-out and --install-model take the next argument, whatever it is. One given last with no
// value leaves the option empty, even if an earlier one had a value. Option names match only
// exactly: no other case, no "=value" and no trailing blank. Unknown words are skipped.
TEST(CommandLine, Options) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool self_test;
    std::optional<std::string> json_out;
    std::optional<std::string> install_model;
  } cases[] = {
      {"nothing", {}, false, std::nullopt, std::nullopt},
      {"self-test", {"--self-test"}, true, std::nullopt, std::nullopt},
      {"json-out", {"--self-test", "--json-out", "v.json"}, true, "v.json", std::nullopt},
      {"json-out takes the next argument",
       {"--json-out", "--self-test"},
       false,
       "--self-test",
       std::nullopt},
      {"json-out last forgets the earlier one",
       {"--json-out", "a.json", "--json-out"},
       false,
       std::nullopt,
       std::nullopt},
      {"later json-out wins", {"--json-out", "a", "--json-out", "b"}, false, "b", std::nullopt},
      {"install-model", {"--install-model", "m.gguf", "--self-test"}, true, std::nullopt, "m.gguf"},
      {"install-model last", {"--install-model"}, false, std::nullopt, std::nullopt},
      {"other case", {"--Self-Test"}, false, std::nullopt, std::nullopt},
      {"appended", {"--self-test=1"}, false, std::nullopt, std::nullopt},
      {"trailing blank", {"--self-test "}, false, std::nullopt, std::nullopt},
      {"files and stray words", {"week.xlsx", "-v", "--help"}, false, std::nullopt, std::nullopt},
      // Arguments are bytes; one that is not UTF-8 matches nothing and fails nothing.
      {"not UTF-8",
       {"\xff\xfe", "--self-test", "--json-out", "out-\xc3(.json"},
       true,
       "out-\xc3(.json",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DesktopOptions o = options(c.args);
    EXPECT_EQ(o.self_test, c.self_test);
    EXPECT_EQ(o.json_out, c.json_out);
    EXPECT_EQ(o.install_model, c.install_model);
  }
}

// Leading zeros are accepted, but blanks and hex prefixes are not. An overflowing value gives 0,
// the same as unreadable text, so a result of 0 does not show which of the two happened.
TEST(CommandLine, Counts) {
  EXPECT_EQ(read_count_u32("0"), 0u);
  EXPECT_EQ(read_count_u32("007"), 7u);
  EXPECT_EQ(read_count_u32("4294967295"), 4294967295u);
  EXPECT_EQ(read_count_u32("4294967296"), 0u);
  EXPECT_EQ(read_count_u64("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(read_count_u64("99999999999999999999"), 0u);
  EXPECT_EQ(read_count_u64("1 "), 0u);
  EXPECT_EQ(read_count_u64("0x10"), 0u);
}

}  // namespace
}  // namespace kestrova
