/*
 * Runs the self-test's judgement: the counts of findings, questions and week-grid rows passed in
 * as rendered are compared with those from checking the example session without a model, alongside
 * peak memory and the time until the page asked for its mode, and a JSON verdict goes to stdout
 * and, if asked, a file before the process exits with a code. A watchdog thread sleeping for the
 * time limit races the evaluation through one shared atomic state that moves Open, Evaluating,
 * Given. Whichever side moves it to Given prints the verdict and ends the run, and the other
 * prints nothing.
 */
#include "backend/self_test.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <thread>
#include <utility>

#include "core/check/example.h"
#include "core/check/pipeline.h"
#include "core/model/matcher.h"
#include "platform/save.h"
#include "product.h"

namespace kestrova {

namespace {

// For example rendered 3, "findings" and core 5 give "page shows 3 findings, core found 5".
std::string page_shows(std::uint64_t rendered, std::string_view what, std::uint64_t core) {
  return "page shows " + std::to_string(rendered) + " " + std::string(what) + ", core found " +
         std::to_string(core);
}

// The figures of one evaluation; the backend's check runs here.
SelfTestFigures measure(SelfTest& test, std::chrono::steady_clock::time_point start,
                        const Rendered& rendered, const SelfTestHooks& hooks) {
  SelfTestFigures figures;
  figures.rendered = rendered;
  figures.core = hooks.check_example();
  figures.peak_mb = hooks.peak_memory_mb();
  figures.page_ready_ms = *Guard(test.page_ready_ms);
  figures.total_ms = elapsed_ms(start);
  return figures;
}

// The text a programming error in the evaluation leaves in the verdict.
std::string current_error_text() {
  // Rethrows the exception being handled, so it must only be called inside a catch block, as
  // evaluate_self_test does; anything not derived from std::exception becomes "unknown error".
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

std::vector<std::string> self_test_failures(const SelfTestFigures& f) {
  std::vector<std::string> failures;
  if (f.peak_mb > kPeakMemoryLimitMb) {
    // 96 bytes holds the message for any ordinary figure; snprintf cuts a longer text short rather
    // than overrunning.
    char text[96];
    std::snprintf(text, sizeof text, "peak RSS %.0f MB > %.0f MB with model off", f.peak_mb,
                  kPeakMemoryLimitMb);
    failures.emplace_back(text);
  }
  if (!f.page_ready_ms) {
    failures.emplace_back("page never asked for its mode");
  } else if (*f.page_ready_ms > kPageReadyLimitMs) {
    failures.push_back("page ready after " + std::to_string(*f.page_ready_ms) + " ms > " +
                       std::to_string(kPageReadyLimitMs) + " ms");
  }
  // Without this, an example that yields no findings or questions would pass the equality checks
  // below with zeros on both sides.
  if (f.core.flags == 0 || f.core.questions == 0) {
    failures.emplace_back("the example shows no findings or no questions");
  }
  if (f.rendered.flags != f.core.flags) {
    failures.push_back(page_shows(f.rendered.flags, "findings", f.core.flags));
  }
  if (f.rendered.questions != f.core.questions) {
    failures.push_back(page_shows(f.rendered.questions, "questions", f.core.questions));
  }
  if (f.rendered.people != f.core.people) {
    failures.push_back(page_shows(f.rendered.people, "week-grid rows", f.core.people));
  }
  return failures;
}

nlohmann::json full_verdict(const SelfTestFigures& f) {
  const std::vector<std::string> failures = self_test_failures(f);
  // One decimal, halves away from zero.
  const double peak = std::round(f.peak_mb * 10) / 10;
  nlohmann::json verdict = nlohmann::json::object();
  verdict["arch"] = kArchitecture;
  verdict["failures"] = failures;
  verdict["flags_core"] = f.core.flags;
  verdict["flags_rendered"] = f.rendered.flags;
  verdict["model"] = "off";
  verdict["os"] = kSystemFamily;
  verdict["page_ready_ms"] =
      f.page_ready_ms ? nlohmann::json(*f.page_ready_ms) : nlohmann::json(nullptr);
  verdict["peak_rss_mb"] = std::isfinite(peak) ? nlohmann::json(peak) : nlohmann::json(nullptr);
  verdict["people_core"] = f.core.people;
  verdict["people_rendered"] = f.rendered.people;
  verdict["questions_core"] = f.core.questions;
  verdict["questions_rendered"] = f.rendered.questions;
  verdict["self_test"] = failures.empty() ? "pass" : "fail";
  verdict["total_ms"] = f.total_ms;
  verdict["version"] = kVersion;
  return verdict;
}

nlohmann::json short_verdict(std::string failure) {
  nlohmann::json verdict = nlohmann::json::object();
  verdict["failures"] = nlohmann::json::array({std::move(failure)});
  verdict["self_test"] = "fail";
  return verdict;
}

void print_self_test_result(const nlohmann::json& verdict,
                            const std::optional<std::filesystem::path>& json_out) {
  const std::string text =
      verdict.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (!json_out) return;
  // Cleared so that a stream failure which sets no errno is reported with write_zero_error's text
  // rather than a stale code.
  errno = 0;
  std::ofstream file(*json_out, std::ios::binary | std::ios::trunc);
  // Each step runs only while the stream is still good, so a failed open or write skips the rest,
  // and a failed close is caught by the same test below.
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (file) file.close();
  if (!file) {
    const int code = errno;
    const std::string reason = (code != 0 ? os_error(code) : write_zero_error()).detail;
    std::fprintf(stderr, "could not write %s: %s\n", json_out->c_str(), reason.c_str());
    std::fflush(stderr);
  }
}

CoreCounts example_core_counts() {
  const Analysis analysis = check_session(example_session(default_settings()), NoModel());
  return {analysis.findings.size(), analysis.questions.size(), analysis.week.people.size()};
}

void evaluate_self_test(AppState& state, const Rendered& rendered, const SelfTestHooks& hooks) {
  if (!state.self_test) return;
  SelfTest& test = *state.self_test;
  // Waits test.linger before ending; with no exit hook it returns and evaluate_self_test simply
  // returns too.
  const auto exit = [&](int code) {
    std::this_thread::sleep_for(test.linger);
    if (hooks.exit) hooks.exit(code);
  };

  VerdictState was = VerdictState::Open;
  // Only the call that finds Open evaluates; a second arrival sees Evaluating or Given.
  if (!test.done->compare_exchange_strong(was, VerdictState::Evaluating)) {
    // A duplicate while the first is still evaluating is ignored; one after
    // the verdict ends the run with "no verdict", printing nothing.
    if (was == VerdictState::Given) exit(kSelfTestNoVerdict);
    return;
  }

  nlohmann::json verdict;
  try {
    verdict = full_verdict(measure(test, state.start, rendered, hooks));
  } catch (...) {
    // A programming error still gives a verdict, rather than leaving the
    // watchdog to report a silence.
    verdict = short_verdict("evaluation failed: " + current_error_text());
  }

  was = VerdictState::Evaluating;
  // Fails if the watchdog's exchange set Given while measuring ran; the watchdog then prints its
  // own verdict.
  if (!test.done->compare_exchange_strong(was, VerdictState::Given)) {
    return;  // the watchdog gave its verdict and is ending the process
  }
  print_self_test_result(verdict, test.json_out);
  // Passes only when full_verdict found no failures; a short verdict is always "fail".
  exit(verdict["self_test"] == "pass" ? kSelfTestPassed : kSelfTestFailed);
}

std::string time_limit_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  // For example 2000 ms gives "2 s" and 1500 ms gives "1500 ms".
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

void self_test_watchdog(std::optional<std::filesystem::path> json_out,
                        std::chrono::milliseconds limit,
                        std::shared_ptr<std::atomic<VerdictState>> done) {
  std::this_thread::sleep_for(limit);
  // Sets Given whatever the state was, so an evaluation still running loses its second
  // compare-exchange and stays silent.
  if (done->exchange(VerdictState::Given) == VerdictState::Given) return;
  give_verdict_and_end(short_verdict("no result within " + time_limit_text(limit)), json_out,
                       kSelfTestNoVerdict);
}

void give_verdict_and_end(const nlohmann::json& verdict,
                          const std::optional<std::filesystem::path>& json_out, int code) {
  print_self_test_result(verdict, json_out);
  // std::_Exit runs no destructors and flushes no streams, so every C stream is flushed first.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace kestrova
