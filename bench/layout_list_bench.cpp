#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "core/layout/grid.h"
#include "core/layout/layout_list.h"
#include "core/read/read_delimited.h"
#include "schedule_gen.h"

namespace kestrova {
namespace {

// A generated list of 20,000 lines ("Date,Name,Job,Start,End" over four weeks,
// some lines a day off) as the text a user would open.
constexpr std::size_t kLines = 20'000;
constexpr std::size_t kPeople = 200;

const std::string& list_text() {
  static const std::string text = bench::list_csv(bench::gen_list(kLines, kPeople));
  return text;
}

// The whole read of the sheet: text to sheet, grid, sheet context and list
// reading.
void BM_ReadList(benchmark::State& state) {
  const Answers answers;
  const NoModel matcher;
  const Date today = *Date::from_ymd(2026, 10, 10);
  std::size_t assignments = 0;
  for (auto _ : state) {
    std::vector<std::string> notes;
    const Sheet sheet = read_delimited(list_text(), "List", notes);
    const Grid grid = build_grid(sheet, 0);
    const SheetContext context = find_crews(grid, today, answers, matcher);
    const auto reading = read_list(context);
    assignments = reading ? reading->assignments.size() : 0;
    benchmark::DoNotOptimize(assignments);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kLines),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.counters["assignments"] = static_cast<double>(assignments);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_ReadList)->Unit(benchmark::kMillisecond);

// The list reader alone, on a grid and context built once.
void BM_ListReader(benchmark::State& state) {
  const Answers answers;
  const NoModel matcher;
  const Date today = *Date::from_ymd(2026, 10, 10);
  std::vector<std::string> notes;
  const Grid grid = build_grid(read_delimited(list_text(), "List", notes), 0);
  const SheetContext context = find_crews(grid, today, answers, matcher);
  for (auto _ : state) {
    const auto reading = read_list(context);
    benchmark::DoNotOptimize(reading);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kLines),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ListReader)->Unit(benchmark::kMillisecond);

// The stages before the reader, for the split of the whole read: the text into
// a grid, and the grid's sheet context.
void BM_ListGrid(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> notes;
    const Grid grid = build_grid(read_delimited(list_text(), "List", notes), 0);
    benchmark::DoNotOptimize(grid);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ListGrid)->Unit(benchmark::kMillisecond);

void BM_ListContext(benchmark::State& state) {
  const Answers answers;
  const NoModel matcher;
  const Date today = *Date::from_ymd(2026, 10, 10);
  std::vector<std::string> notes;
  const Grid grid = build_grid(read_delimited(list_text(), "List", notes), 0);
  for (auto _ : state) {
    const SheetContext context = find_crews(grid, today, answers, matcher);
    benchmark::DoNotOptimize(context);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ListContext)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
