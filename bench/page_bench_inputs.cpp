// Writes the schedules the page benchmark (page_bench.js) opens, as
// page_inputs.h describes them.
// Usage: page_bench_inputs FOLDER
#include <cstdio>
#include <filesystem>

#include "page_inputs.h"

int main(int argc, char** argv) {
  using namespace kestrova;
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_bench_inputs FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const auto& input : bench::kPageInputs) bench::write_page_input(folder, input);
  return 0;
}
