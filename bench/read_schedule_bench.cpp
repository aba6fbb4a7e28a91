// read_schedule on whole workbooks: a generated 200-person by 31-day crew grid
// and a 20,000-row list, each as one sheet of an xlsx workbook that also holds
// a notes sheet, a price list and a crew list, so every sheet is read, ranked
// and passed over as a real file's would be. The reference is read_source
// alone on the same bytes: what opening the workbook costs before any layout
// reader looks at it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "core/layout/read_schedule.h"
#include "core/model/reading.h"
#include "core/read/read_source.h"
#include "schedule_gen.h"
#include "test_values.h"
#include "zip_packages.h"

namespace kestrova {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The schedule sheet between a notes sheet and a price list, with a crew list last.
Bytes workbook_around(const std::string& name, const Rows& schedule) {
  const Rows notes = {{"Crew schedule notes"},
                      {"Call the office before 6 with changes."},
                      {"Trucks are fuelled on Fridays."}};
  Rows prices = {{"Item", "Qty", "Unit Price"}};
  for (int i = 1; i <= 40; ++i) {
    prices.push_back(
        {"Part " + std::to_string(i), std::to_string(i % 7 + 1), std::to_string(i * 3) + ".50"});
  }
  Rows crew = {{"Crew list"}};
  for (const std::string& person : bench::gen_people(30)) crew.push_back({person});
  using testing::sheet_xml;
  using testing::text_rows_xml;
  return testing::make_xlsx({{"Notes", "", sheet_xml(text_rows_xml(notes))},
                             {name, "", sheet_xml(text_rows_xml(schedule))},
                             {"Prices", "", sheet_xml(text_rows_xml(prices))},
                             {"Crew", "", sheet_xml(text_rows_xml(crew))}});
}

const Bytes& grid_book() {
  static const Bytes book = workbook_around(
      "October", testing::split_rows(bench::grid_csv(bench::gen_grid(200, 31)), ','));
  return book;
}

const Bytes& list_book() {
  static const Bytes book = workbook_around(
      "Shifts", testing::split_rows(bench::list_csv(bench::gen_list(20'000, 700)), ','));
  return book;
}

void read_whole(benchmark::State& state, const Bytes& book) {
  const SourceFile input{"schedule.xlsx", book};
  Settings settings;
  settings.today = *Date::from_ymd(2026, 10, 10);
  const NoModel matcher;
  std::expected<Reading, ReadFailure> reading;
  for (auto _ : state) {
    reading = read_schedule(input, settings, Answers{}, matcher);
    benchmark::DoNotOptimize(reading);
  }
  if (!reading) {
    state.SkipWithError("the generated workbook did not read");
    return;
  }
  state.counters["assignments"] = static_cast<double>(reading->assignments.size());
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}

void open_only(benchmark::State& state, const Bytes& book) {
  const SourceFile input{"schedule.xlsx", book};
  for (auto _ : state) {
    ReadResult workbook = read_source(input);
    benchmark::DoNotOptimize(workbook);
  }
}

void BM_ReadScheduleGrid200x31(benchmark::State& state) {
  read_whole(state, grid_book());
}
BENCHMARK(BM_ReadScheduleGrid200x31)->Unit(benchmark::kMillisecond);

void BM_ReadSourceGrid200x31(benchmark::State& state) {
  open_only(state, grid_book());
}
BENCHMARK(BM_ReadSourceGrid200x31)->Unit(benchmark::kMillisecond);

void BM_ReadScheduleList20000(benchmark::State& state) {
  read_whole(state, list_book());
}
BENCHMARK(BM_ReadScheduleList20000)->Unit(benchmark::kMillisecond);

void BM_ReadSourceList20000(benchmark::State& state) {
  open_only(state, list_book());
}
BENCHMARK(BM_ReadSourceList20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
