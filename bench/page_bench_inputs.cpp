// Writes the schedules the page benchmark (page_bench.js) opens: a working
// week of 2,000 distinct people, and a flood of 10,000 distinct names over
// the same week, each as the grid a foreman would save as CSV.
// Usage: page_bench_inputs FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "schedule_gen.h"

int main(int argc, char** argv) {
  using namespace kestrova;
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_bench_inputs FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const Date monday = *Date::from_ymd(2026, 10, 12);
  const struct {
    const char* name;
    std::size_t people;
  } inputs[] = {{"week-2000.csv", 2'000}, {"flood-10000.csv", 10'000}};
  for (const auto& input : inputs) {
    bench::Lcg rng;
    const auto people = bench::varied_people(input.people, rng);
    std::ofstream(folder / input.name, std::ios::binary)
        << bench::grid_csv(bench::gen_grid(people, monday, 5));
  }
  return 0;
}
