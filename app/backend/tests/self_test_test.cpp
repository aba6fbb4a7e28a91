// The self-test's verdict: its failures and their texts, the full and the
// short verdict as printed, who of the evaluation, a duplicate and the
// watchdog gives it, and the file it is written to.
#include "backend/self_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Reads the whole file in binary mode, so the text compares byte for byte with captured standard
// output; a missing file yields an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A run whose page drew exactly what the backend found, well within limits.
SelfTestFigures clean() {
  // The three counts are, in order, findings, questions and people (as the verdict keys and
  // failure texts below show), and core equals rendered so no comparison fails.
  SelfTestFigures f;
  f.core = {5, 1, 7};
  f.rendered = {5, 1, 7};
  f.peak_mb = 120;
  f.page_ready_ms = 800;
  f.total_ms = 950;
  return f;
}

// Each case starts from clean() and changes only what it names; the limits are inclusive, so
// exactly 300 MB and exactly 15000 ms pass.
TEST(SelfTestFailures, EachLimitAndComparisonWithItsText) {
  struct Case {
    const char* name;
    void (*change)(SelfTestFigures&);
    std::vector<std::string> failures;
  };
  const std::vector<Case> cases = {
      {"clean", [](SelfTestFigures&) {}, {}},
      {"memory exactly at the limit", [](SelfTestFigures& f) { f.peak_mb = 300; }, {}},
      {"memory one byte over",
       [](SelfTestFigures& f) { f.peak_mb = (300.0 * 1048576 + 1) / 1048576; },
       {"peak RSS 300 MB > 300 MB with model off"}},
      {"memory well over",
       [](SelfTestFigures& f) { f.peak_mb = 412.6; },
       {"peak RSS 413 MB > 300 MB with model off"}},
      {"page never asked",
       [](SelfTestFigures& f) { f.page_ready_ms.reset(); },
       {"page never asked for its mode"}},
      {"page ready exactly at the limit", [](SelfTestFigures& f) { f.page_ready_ms = 15000; }, {}},
      {"page ready late",
       [](SelfTestFigures& f) { f.page_ready_ms = 15001; },
       {"page ready after 15001 ms > 15000 ms"}},
      {"example without questions",
       [](SelfTestFigures& f) { f.core.questions = f.rendered.questions = 0; },
       {"the example shows no findings or no questions"}},
      {"one flag fewer drawn",
       [](SelfTestFigures& f) { f.rendered.flags = 4; },
       {"page shows 4 findings, core found 5"}},
      {"every failure, in order",
       [](SelfTestFigures& f) {
         // Hits every check at once to pin the order: memory, page readiness, the example, then
         // one comparison each for findings, questions and people. Core flags of 0 also set off
         // the example check.
         f.peak_mb = 301;
         f.page_ready_ms.reset();
         f.core.flags = 0;
         f.rendered = {2, 3, 6};
       },
       {"peak RSS 301 MB > 300 MB with model off", "page never asked for its mode",
        "the example shows no findings or no questions", "page shows 2 findings, core found 0",
        "page shows 3 questions, core found 1", "page shows 6 week-grid rows, core found 7"}},
  };
  // A fresh clean() per case keeps one case's change out of the next; streaming the name labels
  // whichever case fails.
  for (const Case& c : cases) {
    SelfTestFigures f = clean();
    c.change(f);
    EXPECT_EQ(self_test_failures(f), c.failures) << c.name;
  }
}

TEST(SelfTestVerdict, FullVerdictIsOneLineWithSortedKeys) {
  // Only the rendered questions go to 0 here, and only the comparison fails, not the "no findings
  // or no questions" check, which shows that check reads the core counts. The keys come out sorted
  // and the peak is rounded to one decimal: 12.25 becomes 12.3.
  SelfTestFigures f = clean();
  f.peak_mb = 12.25;  // halves round away from zero
  f.rendered.questions = 0;
  EXPECT_EQ(full_verdict(f).dump(),
            R"({"arch":"x86_64","failures":["page shows 0 questions, core found 1"],)"
            R"("flags_core":5,"flags_rendered":5,"model":"off","os":"linux",)"
            R"("page_ready_ms":800,"peak_rss_mb":12.3,"people_core":7,"people_rendered":7,)"
            R"("questions_core":1,"questions_rendered":0,"self_test":"fail","total_ms":950,)"
            R"("version":"0.1.0"})");

  // A page that never asked and a peak that is NaN both come out as JSON null rather than a
  // number.
  f = clean();
  f.page_ready_ms.reset();
  f.peak_mb = std::numeric_limits<double>::quiet_NaN();
  const nlohmann::json verdict = full_verdict(f);
  EXPECT_TRUE(verdict["page_ready_ms"].is_null());
  EXPECT_TRUE(verdict["peak_rss_mb"].is_null());

  // A passing run still carries the failures key, as an empty array.
  EXPECT_EQ(full_verdict(clean())["self_test"], "pass");
  EXPECT_EQ(full_verdict(clean())["failures"], nlohmann::json::array());
}

TEST(SelfTestVerdict, WrittenToStandardOutputAndTheFile) {
  TempDir temp;
  const fs::path out = temp.path() / "verdict.json";
  // The file starts longer than the new verdict, so equality below proves it is truncated, not
  // overwritten in place.
  std::ofstream(out) << "an older verdict that is longer than the new one\n";
  ::testing::internal::CaptureStdout();
  print_self_test_result(short_verdict("page error: x"), out);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "{\"failures\":[\"page error: x\"],\"self_test\":\"fail\"}\n");
  EXPECT_EQ(read_text(out), printed);
}

TEST(SelfTestVerdict, AnUnwritableFileIsReportedAndTheVerdictStillPrinted) {
  TempDir temp;
  // The parent folder does not exist, so the write must fail; the error goes to standard error and
  // the verdict is still printed.
  const fs::path out = temp.path() / "no such folder" / "verdict.json";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  print_self_test_result(short_verdict("x"), out);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "could not write " + out.string() + ": No such file or directory (os error 2)\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "{\"failures\":[\"x\"],\"self_test\":\"fail\"}\n");
}

TEST(SelfTestVerdict, TheBuiltInExampleHasFindingsAndQuestions) {
  // The built-in example must never set off the "no findings or no questions" failure on its own.
  const CoreCounts core = example_core_counts();
  EXPECT_GT(core.flags, 0u);
  EXPECT_GT(core.questions, 0u);
  EXPECT_GT(core.people, 0u);
}

// The evaluation with measurements the test chooses, its exits recorded.
class Evaluation : public ::testing::Test {
 protected:
  // Puts the state in self-test mode with the page already ready at 700 ms; the hooks fix the core
  // counts and the memory figure and record the exit codes in place of ending the test process.
  Evaluation() {
    state.self_test.emplace();
    state.self_test->json_out = out;
    *Guard(state.self_test->page_ready_ms) = 700;
    hooks.check_example = [] { return CoreCounts{5, 1, 7}; };
    hooks.peak_memory_mb = [] { return 100.0; };
    hooks.exit = [this](int code) { exits.push_back(code); };
  }

  nlohmann::json verdict() { return nlohmann::json::parse(read_text(out)); }

  TempDir temp;
  fs::path out = temp.path() / "verdict.json";
  AppState state;
  SelfTestHooks hooks;
  std::vector<int> exits;
};

// The first call passes and writes the same text it prints; a second call prints and writes
// nothing but still exits, with kSelfTestNoVerdict.
TEST_F(Evaluation, MatchingCountsPassAndALateDuplicateEndsWithThreeSilently) {
  ::testing::internal::CaptureStdout();
  evaluate_self_test(state, {5, 1, 7}, hooks);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), read_text(out));
  EXPECT_EQ(verdict()["self_test"], "pass");
  EXPECT_EQ(verdict()["peak_rss_mb"], 100.0);
  EXPECT_EQ(verdict()["page_ready_ms"], 700);
  EXPECT_EQ(exits, std::vector<int>{kSelfTestPassed});
  EXPECT_EQ(state.self_test->done->load(), VerdictState::Given);

  // Removing the file lets fs::exists show whether the duplicate wrote anything.
  fs::remove(out);
  ::testing::internal::CaptureStdout();
  evaluate_self_test(state, {5, 1, 7}, hooks);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(exits, (std::vector<int>{kSelfTestPassed, kSelfTestNoVerdict}));
}

TEST_F(Evaluation, DifferingCountsFail) {
  ::testing::internal::CaptureStdout();
  // The page's counts come from the argument and the core's from the hook, so 4 against 5 findings
  // fails.
  evaluate_self_test(state, {4, 1, 7}, hooks);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(verdict()["failures"], nlohmann::json::array({"page shows 4 findings, core found 5"}));
  EXPECT_EQ(exits, std::vector<int>{kSelfTestFailed});
}

TEST_F(Evaluation, ADuplicateWhileTheFirstEvaluatesIsIgnored) {
  // An evaluation already marked as running makes this call return with no output, no exit and no
  // change of state.
  state.self_test->done->store(VerdictState::Evaluating);
  ::testing::internal::CaptureStdout();
  evaluate_self_test(state, {5, 1, 7}, hooks);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(exits.empty());
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(state.self_test->done->load(), VerdictState::Evaluating);
}

TEST_F(Evaluation, AnErrorInsideBecomesAFailingVerdict) {
  // The exception is caught and becomes a short failing verdict carrying its message.
  hooks.check_example = []() -> CoreCounts { throw std::runtime_error("example broke"); };
  ::testing::internal::CaptureStdout();
  evaluate_self_test(state, {5, 1, 7}, hooks);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_text(out),
            "{\"failures\":[\"evaluation failed: example broke\"],\"self_test\":\"fail\"}\n");
  EXPECT_EQ(exits, std::vector<int>{kSelfTestFailed});
}

TEST_F(Evaluation, NothingOutsideSelfTestMode) {
  // With no self-test state, the evaluation neither runs nor exits.
  state.self_test.reset();
  evaluate_self_test(state, {5, 1, 7}, hooks);
  EXPECT_TRUE(exits.empty());
}

using SelfTestWatchdog = Evaluation;

TEST_F(SelfTestWatchdog, GivesTheVerdictWhenNoneWasPrinted) {
  // Open: nothing came; Evaluating: the evaluation hangs.
  for (const VerdictState state_before : {VerdictState::Open, VerdictState::Evaluating}) {
    fs::remove(out);
    // Both a verdict never started and one still evaluating count as missing. EXPECT_EXIT runs the
    // watchdog in a child process, which writes the file that is read here afterwards.
    auto done = std::make_shared<std::atomic<VerdictState>>(state_before);
    EXPECT_EXIT(self_test_watchdog(out, std::chrono::milliseconds(20), done),
                ::testing::ExitedWithCode(kSelfTestNoVerdict), "");
    EXPECT_EQ(read_text(out),
              "{\"failures\":[\"no result within 20 ms\"],\"self_test\":\"fail\"}\n");
  }
}

TEST(SelfTestWatchdogLimit, WholeSecondsOrMilliseconds) {
  // Whole seconds print as seconds; anything else, 1500 ms included, prints as milliseconds.
  EXPECT_EQ(time_limit_text(kVerdictTimeLimit), "90 s");
  EXPECT_EQ(time_limit_text(std::chrono::seconds(1)), "1 s");
  EXPECT_EQ(time_limit_text(std::chrono::milliseconds(20)), "20 ms");
  EXPECT_EQ(time_limit_text(std::chrono::milliseconds(1500)), "1500 ms");
}

TEST_F(SelfTestWatchdog, StandsDownOnceTheVerdictIsGiven) {
  auto done = std::make_shared<std::atomic<VerdictState>>(VerdictState::Given);
  // With the verdict already given, the watchdog returns normally and writes no file.
  self_test_watchdog(out, std::chrono::milliseconds(1), done);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace kestrova
