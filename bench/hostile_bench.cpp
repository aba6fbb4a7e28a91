// Reading each crafted file (test_support/hostile_files.h) at full size, and
// checking it whole (read, layout, matching, findings, the week) as
// kestrova-check does: the time one read or check takes and the process's peak
// memory while it runs, to check that no input makes either cost more than a
// few seconds or a few hundred MiB. The files include one very wide row in
// each workbook format. Each file is built before its benchmark and is read
// once per iteration.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "core/check/pipeline.h"
#include "core/read/read_source.h"
#include "hostile_files.h"

namespace kestrova {
namespace {

void read_hostile(benchmark::State& state, const testing::HostileFile& file) {
  const Bytes bytes = file.build();
  bench::reset_peak_rss();
  std::string outcome;
  for (auto _ : state) {
    const auto result = read_source(SourceFile{file.name, bytes});
    outcome = result ? std::to_string(result->sheets.size()) + " sheets" : result.error().detail;
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(outcome);
  state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

void check_hostile(benchmark::State& state, const testing::HostileFile& file) {
  const Bytes bytes = file.build();
  Settings settings;
  settings.workdays.fill(true);
  settings.today = *Date::from_ymd(2026, 10, 10);
  const NoModel matcher;
  bench::reset_peak_rss();
  std::string outcome;
  for (auto _ : state) {
    const Analysis analysis = run_check(SourceFile{file.name, bytes}, settings, {}, matcher);
    outcome = analysis.error ? std::string(read_error_name(analysis.error->error)) + " " +
                                   analysis.error->detail
                             : std::to_string(analysis.findings.size()) + " findings";
    benchmark::DoNotOptimize(analysis);
  }
  state.SetLabel(outcome);
  state.counters["file_MiB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

const int kRegistered = [] {
  static const auto files = testing::hostile_files(true);
  for (const auto& file : files) {
    benchmark::RegisterBenchmark(("BM_ReadHostile/" + file.name).c_str(), read_hostile, file)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  for (const auto& file : files) {
    benchmark::RegisterBenchmark(("BM_CheckHostile/" + file.name).c_str(), check_hostile, file)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return 0;
}();

}  // namespace
}  // namespace kestrova
