// The whole check (read, lay out, match, find, week view) with no model, on a
// generated 200-person by 31-day crew grid and on a 20,000-row list, each
// opened as a CSV file.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "pipeline.h"
#include "schedule_gen.h"

namespace kestrova {
namespace {

void run(benchmark::State& state, const std::string& name, const std::string& text) {
  const SourceFile input{name, Bytes(text.begin(), text.end())};
  Settings settings;
  settings.workdays = {true, true, true, true, true, false, false};
  settings.today = *Date::from_ymd(2026, 10, 10);
  const NoModel matcher;
  Analysis analysis;
  for (auto _ : state) {
    analysis = run_check(input, settings, Answers{}, matcher);
    benchmark::DoNotOptimize(analysis);
  }
  if (analysis.error) state.SkipWithError("the generated schedule did not read");
  state.counters["assignments"] = static_cast<double>(analysis.reading.assignments.size());
  state.counters["findings"] = static_cast<double>(analysis.findings.size());
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

void BM_CheckGrid200x31(benchmark::State& state) {
  static const std::string text = bench::grid_csv(bench::gen_grid(200, 31));
  run(state, "grid.csv", text);
}
BENCHMARK(BM_CheckGrid200x31)->Unit(benchmark::kMillisecond);

void BM_CheckList20000(benchmark::State& state) {
  static const std::string text = bench::list_csv(bench::gen_list(20'000, 700));
  run(state, "list.csv", text);
}
BENCHMARK(BM_CheckList20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
