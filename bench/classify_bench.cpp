/*
 * Times person_score and site_score together over a fixed list of crew-schedule cell texts.
 * Separately, it times building the first-name and surname word sets from their embedded
 * documents. The scoring runs once before timing, so the one-time set building stays out of the
 * measured loop.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "core/text/classify.h"
#include "embedded/first_names_txt.h"
#include "embedded/surnames_txt.h"

namespace kestrova {
namespace {

// Cell texts as they turn up in crew schedules: people, jobs, addresses, job
// numbers, day-off words, open slots, roles, crews and firms.
const std::vector<std::string>& cell_texts() {
  // Static, so the list is built once and shared by every run.
  static const std::vector<std::string> texts = {
      "Richard Keller",
      "Rick K",
      "Mart\u00edn Ch\u00e1vez",
      "Carlos Navarro",
      "Dan Lee",
      "Elena Flores",
      "Tom Shah",
      "Helper 1",
      "J. R. Smith",
      "Maria Lopez",
      "Tom O'Neil",
      "In\u00e9s Pe\u00f1a",
      "1420 Johnson St",
      "1420 Johnson St / Smith remodel",
      "Smith remodel",
      "Parker kitchen",
      "Oak Ridge Apts",
      "Johnson job",
      "Shop",
      "PTO",
      "Sick - PM",
      "J-2041 Kitchen",
      "Job #4512",
      "Lot 7",
      "Phase 2b",
      "Bldg3",
      "TBD",
      "need 2 guys",
      "Crew B",
      "framing crew",
      "ABC Supply",
      "Acme Inc",
      "Smith Plumbing",
      "Smith's",
      "Main St",
      "the yard",
      "travel to shop",
      "half day",
      "Vacation",
      "Elm Court phase 2",
      "7-3:30 Lot 7",
      "Walgreens remodel",
      "Nguyen",
      "Kwame Mensah",
      "Lead Carpenter",
      "Pool Service",
  };
  return texts;
}

void BM_PersonAndSiteScore(benchmark::State& state) {
  const auto& texts = cell_texts();
  // Build the word sets and patterns before timing.
  benchmark::DoNotOptimize(person_score("warm up") + site_score("warm up"));
  // Counts two calls per text on each pass, one per scorer, for the rate below.
  std::size_t calls = 0;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      benchmark::DoNotOptimize(person_score(t));
      benchmark::DoNotOptimize(site_score(t));
    }
    calls += 2 * texts.size();
  }
  // kIsRate divides the call count by elapsed time, giving calls per second.
  state.counters["calls_per_s"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_PersonAndSiteScore);

void BM_BuildNameSets(benchmark::State& state) {
  // Parsing the embedded name documents: what the first name lookup costs, once.
  const std::string_view first(reinterpret_cast<const char*>(embedded::first_names_txt),
                               embedded::first_names_txt_size);
  const std::string_view last(reinterpret_cast<const char*>(embedded::surnames_txt),
                              embedded::surnames_txt_size);
  for (auto _ : state) {
    // Both sets are rebuilt on every iteration, so the time covers parsing both documents.
    WordSet a = word_set_from_text(first);
    WordSet b = word_set_from_text(last);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_BuildNameSets)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
