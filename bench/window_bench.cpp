// The window's path against kestrova-check's on one file of 2,000 distinct
// person names: opening the file in the program (read, check, report) and
// sending the report's JSON text as the window does, in pieces as it is
// written, beside reading the file, checking it and printing the analysis as
// the tool does. The window's extra work is the
// report; it should cost little next to the check both share. Both run with
// the desktop program's heap set-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "backend/app_state.h"
#include "backend/file_commands.h"
#include "backend/report.h"
#include "bench_util.h"
#include "check_tool.h"
#include "core/check/pipeline.h"
#include "input_file.h"
#include "platform/memory.h"
#include "schedule_gen.h"

namespace kestrova {
namespace {

// As the program does first in main, before any thread starts.
[[maybe_unused]] const bool heap_set_up = (keep_freed_memory(), true);

// The list file, written once into the temporary folder.
const std::filesystem::path& list_file() {
  static const std::filesystem::path path = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "kestrova-window-bench.csv";
    std::ofstream(p, std::ios::binary) << bench::list_csv(bench::gen_named_list(2'000, 4));
    return p;
  }();
  return path;
}
// Written before a benchmark runs, not in it: a count of the instructions
// of one benchmark's function then compares the paths alone.
void write_list(const benchmark::State&) {
  list_file();
}

// Sends the report as the window does: each piece as it is written, copied
// once on its way to the page. Returns the bytes sent.
std::size_t send_report(Report report) {
  std::size_t bytes = 0;
  report_json_text(std::move(report)).writer()([&bytes](std::string_view piece) {
    std::string sent(piece);
    bytes += sent.size();
    benchmark::DoNotOptimize(sent.data());
  });
  return bytes;
}

void BM_WindowOpensAndSendsReport(benchmark::State& state) {
  const std::filesystem::path& path = list_file();
  std::size_t bytes = 0;
  for (auto _ : state) {
    AppState app;
    CommandResult report = open_path(app, nullptr, path);
    if (!report) {
      state.SkipWithError("the file did not open");
      return;
    }
    bytes = send_report(std::move(*report));
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_WindowOpensAndSendsReport)->Setup(write_list)->Unit(benchmark::kMillisecond);

void BM_CheckToolPrintsAnalysis(benchmark::State& state) {
  const std::string path = list_file().string();
  const std::vector<std::string> words = {path};
  const CheckArgs args = *parse_check_args(words);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto input = read_input(path);
    const Analysis analysis =
        run_check(SourceFile{list_file().filename().string(), Bytes(input->begin(), input->end())},
                  args.settings, Answers{}, NoModel{});
    // Printed as the tool prints it: in pieces, none held whole.
    bytes = 0;
    write_check_json(analysis, [&bytes](std::string_view piece) {
      bytes += piece.size();
      benchmark::DoNotOptimize(piece.data());
    });
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_CheckToolPrintsAnalysis)->Setup(write_list)->Unit(benchmark::kMillisecond);

// The two paths' own parts, each on one checked file: what the window adds
// to the check (the report and its JSON text, sent), and what the tool adds (its
// printed analysis). Their difference is what the pair above measures,
// without the check's own noise.
void BM_WindowReportAlone(benchmark::State& state) {
  AppState app;
  if (!open_path(app, nullptr, list_file())) {
    state.SkipWithError("the file did not open");
    return;
  }
  const Session session = **Guard(app.session);
  const std::shared_ptr<const Analysis> analysis = Guard(app.analysis)->analysis;
  for (auto _ : state) {
    benchmark::DoNotOptimize(send_report(render_report(session, *analysis, 1, SmartState::Off)));
  }
}
BENCHMARK(BM_WindowReportAlone)->Unit(benchmark::kMillisecond);

void BM_CheckToolPrintAlone(benchmark::State& state) {
  const std::string path = list_file().string();
  const std::vector<std::string> words = {path};
  const CheckArgs args = *parse_check_args(words);
  const auto input = read_input(path);
  const Analysis analysis =
      run_check(SourceFile{list_file().filename().string(), Bytes(input->begin(), input->end())},
                args.settings, Answers{}, NoModel{});
  for (auto _ : state) {
    write_check_json(analysis,
                     [](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); });
  }
}
BENCHMARK(BM_CheckToolPrintAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
