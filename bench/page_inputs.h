#pragma once
// The large schedules the page benchmarks open: a working week of 2,000
// distinct people (about 1,300 findings and 2,100 questions), the same week
// with few problems and names written plainly (about 100 findings and 400
// questions, a check of less work for the same drawing), and a flood of
// 10,000 distinct names over the same week, each as the grid a foreman would
// save as CSV. The same files every run.
#include <cstddef>
#include <filesystem>
#include <fstream>

#include "schedule_gen.h"

namespace kestrova::bench {

struct PageInput {
  const char* name;  // the file's name
  std::size_t people;
  GridMix mix = {};
  std::size_t varied_one_in = 10;  // as varied_people takes it
};

inline constexpr PageInput kPageInputs[] = {{"week-2000.csv", 2'000},
                                            {"flood-10000.csv", 10'000},
                                            {"week-2000-quiet.csv", 2'000, kQuietGrid, 50}};

// Writes the input into `folder` (which must exist) and returns its path.
inline std::filesystem::path write_page_input(const std::filesystem::path& folder,
                                              const PageInput& input) {
  const Date monday = *Date::from_ymd(2026, 10, 12);
  Lcg rng;
  const auto people = varied_people(input.people, rng, input.varied_one_in);
  const std::filesystem::path path = folder / input.name;
  std::ofstream(path, std::ios::binary) << grid_csv(gen_grid(people, monday, 5, input.mix));
  return path;
}

}  // namespace kestrova::bench
