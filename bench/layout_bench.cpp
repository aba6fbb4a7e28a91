#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "core/layout/grid.h"
#include "core/layout/layout_sheet.h"

namespace kestrova {
namespace {

// A people-by-day week of the given number of people, under a title and a week
// heading, with a crew block and a staff list below it: every search of the
// sheet context has something to look at.
Grid week_grid(std::size_t people) {
  const std::vector<std::string> jobs = {
      "Oak St remodel", "Smith kitchen", "Off", "Shop", "1420 Johnson St", "TBD", "Parker job 7-3"};
  Sheet sheet;
  sheet.name = "Week";
  const auto row = [&](std::vector<std::string> texts) {
    Row r;
    for (auto& t : texts) r.push_back(Cell::from_text(std::move(t)));
    sheet.rows.push_back(std::move(r));
  };
  row({"Crew schedule"});
  row({"Week of 10/12"});
  row({"Name", "Mon 10/12", "Tue 10/13", "Wed 10/14", "Thu 10/15", "Fri 10/16", "Sat 10/17"});
  for (std::size_t p = 0; p < people; ++p) {
    std::vector<std::string> texts = {"Worker " + std::to_string(p) + " Lee"};
    for (std::size_t d = 0; d < 6; ++d) texts.push_back(jobs[(p + d) % jobs.size()]);
    row(texts);
  }
  row({"Crews"});
  row({"Crew 1", "Rosa Vidal", "Omar Quinn"});
  row({"Crew 2: Dan Lee, Lena Park"});
  row({"Staff:"});
  for (std::size_t p = 0; p < 20; ++p) row({"Staff " + std::to_string(p) + " Ortiz"});
  return build_grid(std::move(sheet), 0);
}

void BM_FindCrews(benchmark::State& state) {
  const Grid grid = week_grid(static_cast<std::size_t>(state.range(0)));
  const Answers answers;
  const NoModel matcher;
  const Date today = *Date::from_ymd(2026, 10, 10);
  std::size_t cells = 0;
  for (const auto& r : grid.cells) cells += r.size();
  for (auto _ : state) {
    SheetContext ctx = find_crews(grid, today, answers, matcher);
    benchmark::DoNotOptimize(ctx.crews);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cells));
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_FindCrews)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
