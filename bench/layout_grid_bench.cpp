#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "core/layout/grid.h"
#include "core/layout/layout_grid.h"
#include "core/read/read_delimited.h"
#include "schedule_gen.h"

namespace kestrova {
namespace {

const Date kToday = *Date::from_ymd(2026, 10, 10);

// The generated crew grid (people down the side, a month of days across the
// top) as a pasted sheet's grid.
Grid crew_grid(std::size_t people, std::size_t days) {
  std::vector<std::string> notes;
  return build_grid(read_delimited(bench::grid_csv(bench::gen_grid(people, days)), "Pasted", notes),
                    0);
}

std::size_t cell_count(const Grid& grid) {
  std::size_t cells = 0;
  for (const auto& row : grid.cells) cells += row.size();
  return cells;
}

// The grid reader alone, over a sheet context built once.
void BM_ReadGrid(benchmark::State& state) {
  const Grid grid =
      crew_grid(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  const Answers answers;
  const NoModel matcher;
  const SheetContext ctx = find_crews(grid, kToday, answers, matcher);
  std::size_t assignments = 0;
  for (auto _ : state) {
    std::vector<SheetReading> readings = read_grid(ctx, Orientation::AsRead);
    assignments = readings.empty() ? 0 : readings.front().assignments.size();
    benchmark::DoNotOptimize(readings);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cell_count(grid)));
  state.counters["assignments"] = static_cast<double>(assignments);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_ReadGrid)->Args({200, 31})->Args({50, 7})->Unit(benchmark::kMillisecond);

// Both orientations with their sheet contexts, as the layout choice runs them.
void BM_ReadGridBothWays(benchmark::State& state) {
  const Grid grid =
      crew_grid(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  const Answers answers;
  const NoModel matcher;
  for (auto _ : state) {
    const SheetContext ctx = find_crews(grid, kToday, answers, matcher);
    const Grid turned = transpose(grid);
    const SheetContext turned_ctx = find_crews(turned, kToday, answers, matcher);
    std::vector<SheetReading> a = read_grid(ctx, Orientation::AsRead);
    std::vector<SheetReading> b = read_grid(turned_ctx, Orientation::Transposed);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cell_count(grid)));
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_ReadGridBothWays)->Args({200, 31})->Unit(benchmark::kMillisecond);

// One row of n weekday headers ("Mon" ... "Sun" over and over): the run grows
// to n cells before it is refused, and each cell must cost the same.
void BM_LongWeekdayRun(benchmark::State& state) {
  static constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  Sheet sheet;
  Row header = {Cell::from_text("Name")};
  for (std::int64_t i = 0; i < state.range(0); ++i) header.push_back(Cell::from_text(kDays[i % 7]));
  sheet.rows.push_back(std::move(header));
  const Grid grid = build_grid(sheet, 0);
  const Answers answers;
  const NoModel matcher;
  const SheetContext ctx = find_crews(grid, kToday, answers, matcher);
  for (auto _ : state) benchmark::DoNotOptimize(find_header_blocks(ctx));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongWeekdayRun)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace
}  // namespace kestrova
