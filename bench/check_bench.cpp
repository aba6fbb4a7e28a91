// The whole check (read, lay out, match, find, week view) with no model, each
// beside the read of the same file (read_source alone), which is what the
// check's time is measured against: a generated 200-person by 31-day crew
// grid, a 20,000-row list, and lists of 2,000 and of 16,000 distinct,
// variously written person names (eight times the names and rows: a check that
// grows no faster than its input takes about eight times as long).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "bench_util.h"
#include "core/check/pipeline.h"
#include "core/read/read_source.h"
#include "schedule_gen.h"

namespace kestrova {
namespace {

void check(benchmark::State& state, const std::string& name, const std::string& text) {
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

void read(benchmark::State& state, const std::string& name, const std::string& text) {
  const SourceFile input{name, Bytes(text.begin(), text.end())};
  for (auto _ : state) {
    ReadResult result = read_source(input);
    benchmark::DoNotOptimize(result);
  }
}

const std::string& grid_text() {
  static const std::string text = bench::grid_csv(bench::gen_grid(200, 31));
  return text;
}

const std::string& list_text() {
  static const std::string text = bench::list_csv(bench::gen_list(20'000, 700));
  return text;
}

// Each name on four rows.
const std::string& names_text(std::size_t names) {
  static std::map<std::size_t, std::string> texts;
  auto [it, inserted] = texts.try_emplace(names);
  if (inserted) it->second = bench::list_csv(bench::gen_named_list(names, 4));
  return it->second;
}

void BM_CheckGrid200x31(benchmark::State& state) {
  check(state, "grid.csv", grid_text());
}
BENCHMARK(BM_CheckGrid200x31)->Unit(benchmark::kMillisecond);

void BM_ReadGrid200x31(benchmark::State& state) {
  read(state, "grid.csv", grid_text());
}
BENCHMARK(BM_ReadGrid200x31)->Unit(benchmark::kMillisecond);

void BM_CheckList20000(benchmark::State& state) {
  check(state, "list.csv", list_text());
}
BENCHMARK(BM_CheckList20000)->Unit(benchmark::kMillisecond);

void BM_ReadList20000(benchmark::State& state) {
  read(state, "list.csv", list_text());
}
BENCHMARK(BM_ReadList20000)->Unit(benchmark::kMillisecond);

void BM_CheckNames(benchmark::State& state) {
  check(state, "names.csv", names_text(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_CheckNames)->Arg(2'000)->Arg(16'000)->Unit(benchmark::kMillisecond);

void BM_ReadNames(benchmark::State& state) {
  read(state, "names.csv", names_text(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_ReadNames)->Arg(2'000)->Arg(16'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
