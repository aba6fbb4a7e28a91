/*
 * Times parse_cell over a fixed mix of body cells in both modes and over one very long line of
 * time ranges, and times find_time_range over six short texts. Throughput is reported as items or
 * bytes per second, with parses per second and the process's peak memory for the mix.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "core/layout/cells.h"
#include "core/text/times.h"

namespace kestrova {
namespace {

// Body cells as schedules hold them: names, jobs, times, notes, day-off and
// open-slot words, in both modes.
struct BenchCell {
  const char* text;
  // Passed as parse_cell's second argument, choosing which of the two modes parses the text.
  bool jobs;
};

const std::vector<BenchCell>& cell_mix() {
  // Static, so the mix is built once; it holds 30 cells.
  static const std::vector<BenchCell> cells = {
      {"Ray, Tom 7am-3pm", false},
      {"Ray 7am-3pm, Tom 8am-4pm", false},
      {"Ray (lead), Tom (shop)", false},
      {"Smith, John", false},
      {"Smith, John (shop)", false},
      {"Maria Lopez", false},
      {"Inés Peña - late start", false},
      {"J. R. Smith & Ken", false},
      {"Off", false},
      {"PTO AM", false},
      {"Sick - PM", false},
      {"Ray - sick", false},
      {"Juan mañana", false},
      {"Ray 1/2 day", false},
      {"TBD", false},
      {"", false},
      {"Ray\nTom\nKen", false},
      {"7-3", false},
      {"Main St (roof)", true},
      {"Main St / Oak Ave (roof)", true},
      {"Oak Ridge Apts", true},
      {"123 Main St, Springfield, IL 62704", true},
      {"123 Main St, Suite 5", true},
      {"Lee & Sons Construction", true},
      {"J-2041 Kitchen 0700-1530", true},
      {"Kitchen Remodel, TBD", true},
      {"Rain day", true},
      {"Done", true},
      {"Shop", true},
      {"Elm Court\nphase 2", true},
  };
  return cells;
}

void BM_ParseCellMix(benchmark::State& state) {
  const auto& cells = cell_mix();
  for (auto _ : state) {
    for (const auto& c : cells) {
      CellParse parse = parse_cell(c.text, c.jobs);
      benchmark::DoNotOptimize(parse);
    }
  }
  // Items equal iterations times the cell count, so 100 iterations over the 30 cells count 3,000
  // parses.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(cells.size()));
  // kIsRate divides the count by elapsed time, giving parses per second.
  state.counters["parse_cell_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(cells.size()),
      benchmark::Counter::kIsRate);
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
BENCHMARK(BM_ParseCellMix)->MinTime(1.0);

// A long hostile cell: thousands of 24-hour ranges on one line.
void BM_ParseCellManyRanges(benchmark::State& state) {
  std::string text;
  // 2,000 copies of a 10-character range make a 20,000-byte line.
  for (int i = 0; i < 2000; ++i) text += "0700-1530 ";
  for (auto _ : state) {
    // Arg(0) and Arg(1) run the same text through both modes.
    CellParse parse = parse_cell(text, state.range(0) != 0);
    benchmark::DoNotOptimize(parse);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseCellManyRanges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindTimeRange(benchmark::State& state) {
  const char* texts[] = {"7-3", "Ray 7am-3pm", "0700-1530", "8 to 4:30", "Main St", "3/4-5"};
  for (auto _ : state) {
    for (const char* t : texts) {
      auto r = find_time_range(t);
      benchmark::DoNotOptimize(r);
    }
  }
  // The 6 must match the length of texts above.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 6);
}
BENCHMARK(BM_FindTimeRange);

}  // namespace
}  // namespace kestrova
