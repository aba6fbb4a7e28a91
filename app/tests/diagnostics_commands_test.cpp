// The diagnostics command's own lines and the text it builds around them.
#include "diagnostics_commands.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app_test_support.h"

namespace kestrova {
namespace {

// A default status reads Loading. A load time of 2.36 s is shown rounded as "2.4 s". A variant
// name appears in parentheses, and with no time the "loaded in" part is left out.
TEST(DiagnosticsCommand, ModelLine) {
  const struct {
    ModelStatus status;
    const char* line;
  } cases[] = {
      {{}, "Model: variant off, Loading"},
      {no_model_status(), "Model: variant off, Off (this build has no model)"},
      {{ModelState::Ready, "", 2.36, "cpu"}, "Model: variant off, Ready, loaded in 2.4 s on cpu"},
      {{ModelState::Ready, "small", std::nullopt, "gpu"},
       "Model: variant off, Ready (small) on gpu"},
  };
  for (const auto& c : cases) EXPECT_EQ(model_line(c.status), c.line);
}

TEST(DiagnosticsCommand, AppLinesEndWithTheLog) {
  AppState state;
  const std::vector<std::string> empty = {"Version 0.1.0",
                                          "System: linux x86_64",
                                          "Model: variant off, Off (this build has no model)",
                                          "Peak memory: 12 MB",
                                          "",
                                          "Log:"};
  // 12.4 MB is shown as a whole 12. The lines end with an empty line and "Log:" even when the log
  // is empty.
  EXPECT_EQ(diagnostics_app_lines(state, no_model_status(), 12.4), empty);
  EXPECT_EQ(diagnostics_app_lines(state, no_model_status(), 0)[3], "Peak memory: 0 MB");

  log_line(state, "opened the example");
  log_line(state, "pasted 3 lines");
  state.log.broken = true;  // a log that stopped taking lines is still copied
  log_line(state, "dropped");
  const auto lines = diagnostics_app_lines(state, no_model_status(), 12.4);
  // The six fixed lines plus the two lines logged before the log broke. "dropped" is not among
  // them.
  ASSERT_EQ(lines.size(), 8u);
  // Each copied log line keeps its time prefix: a bracketed, padded number of seconds with one
  // decimal.
  EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(\[ +\d+\.\d s\] opened the example)")));
  EXPECT_TRUE(lines[7].ends_with("] pasted 3 lines"));
}

TEST(DiagnosticsCommand, WithNoSessionDescribesTheExampleWeek) {
  AppState state;
  const std::string text = diagnostics(state);
  EXPECT_TRUE(text.starts_with("Kestrova diagnostics\n\nVersion 0.1.0\nSystem: linux "));
  // With no session, the example week's table follows the log.
  EXPECT_NE(text.find("\nLog:\n\nSource: table in the app (9 rows)\n"), std::string::npos);
  EXPECT_NE(text.find("Working days: Mon Tue Wed Thu Fri Sat Sun; days off for everyone: 0"),
            std::string::npos);
  // Nothing logged or changed; a second call says the same, memory aside.
  EXPECT_TRUE(logged_messages(state).empty());
  EXPECT_FALSE(Guard(state.session)->has_value());
  const std::regex memory(R"(Peak memory: \d+ MB)");
  // Peak memory may grow between the calls, so its line is blanked out before the two texts are
  // compared.
  EXPECT_EQ(std::regex_replace(diagnostics(state), memory, ""),
            std::regex_replace(text, memory, ""));
}

}  // namespace
}  // namespace kestrova
