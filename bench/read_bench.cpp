/*
 * Times read_delimited over one generated CSV text of about 50 MB, reporting bytes read per second
 * and the process's peak resident memory. The text is built once, on first use, and shared by
 * every iteration.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench_util.h"
#include "core/read/read_delimited.h"

namespace kestrova {
namespace {

// About 50 MB of a schedule-like CSV: a header of dates, then people with jobs,
// some quoted cells with commas and line breaks, some blanks.
const std::string& generated_csv() {
  static const std::string text = [] {
    const char* people[] = {"Ray Alvarez", "Tom O'Neil", "Inés Peña", "J. R. Smith", "Maria Lopez"};
    const char* jobs[] = {
        "Oak Ridge Apts", "\"1200 Main St, Unit 4\"", "Shop",      "PTO",         "",
        "J-2041 Kitchen", "\"Elm Court\nphase 2\"",   "Sick - PM", "7-3:30 Lot 7"};
    // A fixed seed gives the same text, and so comparable timings, on every run.
    std::mt19937 rng(42);
    std::string s = "Name,Mon 10/12,Tue 10/13,Wed 10/14,Thu 10/15,Fri 10/16,Sat 10/17\r\n";
    // The loop stops only once the text passes 50,000,000 bytes, and a row is short, so 52 MB
    // holds the last row without a reallocation.
    s.reserve(52'000'000);
    while (s.size() < 50'000'000) {
      s += people[rng() % 5];
      for (int d = 0; d < 6; ++d) {
        s += ',';
        s += jobs[rng() % 9];
      }
      s += "\r\n";
    }
    return s;
  }();
  return text;
}

void BM_ReadDelimited(benchmark::State& state) {
  const std::string& text = generated_csv();
  for (auto _ : state) {
    std::vector<std::string> notes;
    Sheet sheet = read_delimited(text, "bench", notes);
    benchmark::DoNotOptimize(sheet);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  state.counters["peak_rss_MiB"] = bench::peak_rss_mib();
}
// A minimum of two seconds gives more than one pass over the 50 MB text.
BENCHMARK(BM_ReadDelimited)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace kestrova
