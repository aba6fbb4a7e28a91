// Name and site matching on a large schedule: 2,000 (and 16,000, for how it
// grows) distinct person names and 500 distinct job texts, with the nickname,
// initial, surname-only, reordered and address spellings a real schedule
// mixes in.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench_util.h"
#include "core/match/matching.h"
#include "core/match/names.h"
#include "embedded/surnames_txt.h"
#include "schedule_gen.h"

namespace kestrova {
namespace {

// The number of distinct job texts large_reading draws; the site loop keeps drawing until it has
// this many, and assignment i takes site i % kSites, so each site gets people_count / kSites
// people (2,000 / 500 = 4).
constexpr std::size_t kSites = 500;

// Builds a Reading with one assignment per generated person, each on one of the kSites job texts,
// so the matcher sees many person spellings and a mix of street, job and numbered-job site texts.
Reading large_reading(std::size_t people_count) {
  const auto last = bench::list_entries(embedded::surnames_txt, embedded::surnames_txt_size);
  bench::Lcg rng;
  const std::vector<std::string> people = bench::varied_people(people_count, rng);

  constexpr std::string_view kStreet[] = {"St", "Street", "Ave", "Avenue", "Rd", "Road", "Dr"};
  constexpr std::string_view kJob[] = {"remodel", "kitchen", "addition", "roof", "deck"};
  std::vector<std::string> sites;
  std::unordered_set<std::string> site_texts;
  while (sites.size() < kSites) {
    const std::string l = bench::capitalised(last[rng.below(400)]);
    std::string site;
    // Three site shapes: a house number, surname and street word; a surname and job word; or a
    // surname, job word and a "job" number.
    switch (rng.below(3)) {
      case 0:
        // Doubling the drawn value and adding 100 makes every house number even and at least 100.
        site = std::to_string(100 + rng.below(80) * 2) + " " + l + " " +
               std::string(kStreet[rng.below(std::size(kStreet))]);
        break;
      case 1:
        site = l + " " + std::string(kJob[rng.below(std::size(kJob))]);
        break;
      default:
        site = l + " " + std::string(kJob[rng.below(std::size(kJob))]) + " job " +
               std::to_string(4000 + rng.below(900));
    }
    // A repeated text is dropped rather than pushed, so sites ends up with kSites distinct entries
    // in the order they were first drawn.
    if (site_texts.insert(site).second) sites.push_back(std::move(site));
  }

  Reading reading;
  for (std::size_t i = 0; i < people_count; ++i) {
    Assignment a;
    a.person = people[i];
    a.job = sites[i % kSites];
    a.cell = {static_cast<std::uint32_t>(i), 1, 0};
    reading.assignments.push_back(std::move(a));
  }
  return reading;
}

void BM_MatchNames(benchmark::State& state) {
  const auto people = static_cast<std::size_t>(state.range(0));
  const Reading reading = large_reading(people);
  const NoModel matcher;
  // Build the word sets and the nickname map before timing.
  benchmark::DoNotOptimize(match_names(Reading{}, {}, matcher));
  // Kept from the last iteration and reported as counters once timing ends.
  std::size_t chips = 0;
  std::size_t questions = 0;
  for (auto _ : state) {
    const MatchResult result = match_names(reading, {}, matcher);
    chips = result.chips.size();
    questions = result.questions.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["people"] = static_cast<double>(people);
  state.counters["sites"] = static_cast<double>(kSites);
  state.counters["chips"] = static_cast<double>(chips);
  state.counters["questions"] = static_cast<double>(questions);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_MatchNames)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
