// Name and site matching on a large schedule: 2,000 distinct person names and
// 500 distinct job texts, with the nickname, initial, surname-only, reordered
// and address spellings a real schedule mixes in. Every pair of names and of
// sites is compared, so this is the quadratic part of a check.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bench_util.h"
#include "embedded_data.h"
#include "matching.h"
#include "names.h"

namespace kestrova {
namespace {

constexpr std::size_t kPeople = 2000;
constexpr std::size_t kSites = 500;

// The entries of an embedded word list, in file order.
std::vector<std::string> list_entries(const unsigned char* data, std::size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < doc.size()) {
    std::size_t end = doc.find('\n', start);
    if (end == std::string_view::npos) end = doc.size();
    std::string_view line = doc.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && line.front() != '#') out.emplace_back(line);
    start = end + 1;
  }
  return out;
}

std::string capitalised(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
  return word;
}

// A fixed pseudo-random sequence, so every run matches the same names.
struct Lcg {
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::size_t below(std::size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % n);
  }
};

Reading large_reading() {
  const auto first = list_entries(embedded::first_names_txt, embedded::first_names_txt_size);
  const auto last = list_entries(embedded::surnames_txt, embedded::surnames_txt_size);
  Lcg rng;

  std::vector<std::string> people;
  std::unordered_set<std::string> keys;
  while (people.size() < kPeople) {
    const std::string f = capitalised(first[rng.below(600)]);
    const std::string l = capitalised(last[rng.below(900)]);
    std::string name;
    switch (rng.below(10)) {
      case 0:
        name = f.substr(0, 1) + ". " + l;  // an initial
        break;
      case 1:
        name = f + " " + l.substr(0, 1);  // a surname initial
        break;
      case 2:
        name = l + ", " + f;  // surname first
        break;
      case 3:
        name = f + " " + l + " Jr";
        break;
      default:
        name = f + " " + l;
    }
    if (keys.insert(person_key(name)).second) people.push_back(std::move(name));
  }

  constexpr std::string_view kStreet[] = {"St", "Street", "Ave", "Avenue", "Rd", "Road", "Dr"};
  constexpr std::string_view kJob[] = {"remodel", "kitchen", "addition", "roof", "deck"};
  std::vector<std::string> sites;
  std::unordered_set<std::string> site_texts;
  while (sites.size() < kSites) {
    const std::string l = capitalised(last[rng.below(400)]);
    std::string site;
    switch (rng.below(3)) {
      case 0:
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
    if (site_texts.insert(site).second) sites.push_back(std::move(site));
  }

  Reading reading;
  for (std::size_t i = 0; i < kPeople; ++i) {
    Assignment a;
    a.person = people[i];
    a.job = sites[i % kSites];
    a.cell = {static_cast<std::uint32_t>(i), 1, 0};
    reading.assignments.push_back(std::move(a));
  }
  return reading;
}

void BM_MatchNames(benchmark::State& state) {
  const Reading reading = large_reading();
  const NoModel matcher;
  // Build the word sets and the nickname map before timing.
  benchmark::DoNotOptimize(match_names(Reading{}, {}, matcher));
  std::size_t chips = 0;
  std::size_t questions = 0;
  for (auto _ : state) {
    const MatchResult result = match_names(reading, {}, matcher);
    chips = result.chips.size();
    questions = result.questions.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["people"] = static_cast<double>(kPeople);
  state.counters["sites"] = static_cast<double>(kSites);
  state.counters["chips"] = static_cast<double>(chips);
  state.counters["questions"] = static_cast<double>(questions);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_MatchNames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
