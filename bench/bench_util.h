#pragma once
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

}  // namespace kestrova::bench
