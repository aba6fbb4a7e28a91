// The headless host reading command lines, run as the page tests run it:
// a line of N keys answered in time that grows with N (a key looked up among
// all the keys before it would make it grow with N²), and a paste far over
// the line limit refused as it streams in, the host's peak memory printed
// beside it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "piped_process.h"

namespace {

// One running host with pipes on its standard input and output.
class Host {
 public:
  Host() {
    const kestrova::testing::PipedProcess host = kestrova::testing::start_piped(KESTROVA_HEADLESS);
    if (host.pid < 0) throw std::runtime_error("pipe");
    pid_ = host.pid;
    to_ = host.to;
    from_ = host.from;
    line();  // the model event
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  ~Host() {
    close(to_);
    close(from_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(to_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("the host stopped reading");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // The next line out.
  std::string line() {
    for (;;) {
      if (const auto lf = buffer_.find('\n'); lf != std::string::npos) {
        std::string out = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        return out;
      }
      char chunk[4096];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) throw std::runtime_error("the host ended");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The host's peak resident size in MiB.
  double peak_mib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string text; std::getline(in, text);) {
      if (text.rfind("VmHWM:", 0) == 0) return std::stod(text.substr(6)) / 1024.0;
    }
    return 0;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

void BM_KeysInALine(benchmark::State& state) {
  const auto keys = static_cast<int>(state.range(0));
  std::string text = R"({"id":1,"cmd":"app_mode","args":{)";
  for (int i = 0; i < keys; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  text += "}}\n";
  Host host;
  for (auto _ : state) {
    host.send(text);
    benchmark::DoNotOptimize(host.line());
  }
  state.SetComplexityN(keys);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_KeysInALine)
    ->RangeMultiplier(2)
    ->Range(10'000, 160'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity();

// 200 MB of text in one paste: refused with the paste's sentence once the
// line has ended, having held no more than the line limit.
void BM_PasteFarOverTheLimit(benchmark::State& state) {
  const std::string mb(std::size_t{1} << 20, 'x');
  Host host;
  for (auto _ : state) {
    host.send(R"({"id":1,"cmd":"paste","args":{"text":")");
    for (int i = 0; i < 200; ++i) host.send(mb);
    host.send("\"}}\n");
    benchmark::DoNotOptimize(host.line());
  }
  state.counters["host_peak_MiB"] = host.peak_mib();
}
BENCHMARK(BM_PasteFarOverTheLimit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
