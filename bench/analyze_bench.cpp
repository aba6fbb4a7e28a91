// The find and the week step alone, on readings made by hand: what
// find_problems and build_week_view cost on a month-long crew grid and on a
// long list, names shown as written.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "core/check/analyze.h"
#include "core/check/view.h"
#include "schedule_gen.h"

namespace kestrova {
namespace {

// Maps each person and job to its text as written, keyed by its canonical form, so find_problems
// runs without a model; try_emplace keeps the first spelling when two names share a canonical
// form.
MatchResult names_as_written(const Reading& reading) {
  MatchResult m;
  for (const Assignment& a : reading.assignments) {
    if (a.person) m.person_names.try_emplace(canonical_person(m, *a.person), *a.person);
    if (a.job) m.site_names.try_emplace(canonical_site(m, *a.job), *a.job);
  }
  return m;
}

void run(benchmark::State& state, const Reading& reading) {
  Settings settings;
  // Five workdays followed by two days off.
  settings.workdays = {true, true, true, true, true, false, false};
  const MatchResult matches = names_as_written(reading);
  std::size_t findings = 0;
  // Only find_problems is timed; the settings and matches are built once, before the loop.
  for (auto _ : state) {
    Problems p = find_problems(reading, settings, matches);
    findings = p.findings.size();
    benchmark::DoNotOptimize(p);
  }
  // findings holds the count from the last iteration, which is the same every time since the input
  // is fixed.
  state.counters["assignments"] = static_cast<double>(reading.assignments.size());
  state.counters["findings"] = static_cast<double>(findings);
  // The peak is whole-process, so it includes the static reading built for this benchmark.
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

void BM_FindProblemsGrid200x31(benchmark::State& state) {
  // Static, so the grid is generated once and reused across repetitions of this benchmark.
  static const Reading reading = bench::reading_of(bench::gen_grid(200, 31));
  run(state, reading);
}
BENCHMARK(BM_FindProblemsGrid200x31)->Unit(benchmark::kMillisecond);

void BM_FindProblemsList20000(benchmark::State& state) {
  static const Reading reading = bench::reading_of(bench::gen_list(20'000, 700));
  run(state, reading);
}
BENCHMARK(BM_FindProblemsList20000)->Unit(benchmark::kMillisecond);

// The week of a reading with its findings marked.
void run_week(benchmark::State& state, const Reading& reading) {
  Settings settings;
  settings.workdays = {true, true, true, true, true, false, false};
  const MatchResult matches = names_as_written(reading);
  // The findings are computed once outside the loop, so only build_week_view is timed.
  const Problems problems = find_problems(reading, settings, matches);
  for (auto _ : state) {
    WeekView view = build_week_view(reading, settings, matches, problems.findings);
    benchmark::DoNotOptimize(view);
  }
  state.counters["assignments"] = static_cast<double>(reading.assignments.size());
  state.counters["findings"] = static_cast<double>(problems.findings.size());
}

void BM_WeekViewGrid200x31(benchmark::State& state) {
  static const Reading reading = bench::reading_of(bench::gen_grid(200, 31));
  run_week(state, reading);
}
BENCHMARK(BM_WeekViewGrid200x31)->Unit(benchmark::kMillisecond);

void BM_WeekViewList20000(benchmark::State& state) {
  static const Reading reading = bench::reading_of(bench::gen_list(20'000, 700));
  run_week(state, reading);
}
BENCHMARK(BM_WeekViewList20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
