#pragma once
// What the benchmarks share for measuring memory: the process's peak resident
// size, read from and reset through /proc (Linux only; elsewhere the peak
// reads as 0). Whole-process figures: run one benchmark at a time to read them.
#include <fstream>
#include <string>

namespace kestrova::bench {

// Peak resident set size of this process in MiB (VmHWM), or 0 when unknown.
inline double peak_rss_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Resets the process's peak resident size to what it holds now, so that the
// peak reported next covers what follows (building inputs comes before).
inline void reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace kestrova::bench
