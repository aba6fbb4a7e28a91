/*
 * Times diagnostics_text on a synthetic check whose number of assignments is the benchmark
 * argument. It reports the size of the text produced, assignments handled per second and the
 * process's peak memory. The check is built once, outside the timed loop, for each argument.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_util.h"
#include "core/save/diagnostics.h"

namespace kestrova {
namespace {

// A large check: state.range(0) assignments over four weeks, a person for
// every 20 and a job for every 40, a note on every tenth, a finding for every
// tenth, and reader notes that mention names. Every assignment gives redaction
// pairs, most of them repeats.
struct Large {
  Session session;
  Analysis analysis;
};

Large large_check(std::int64_t assignments) {
  Large out;
  // The file is 500,000 zero bytes under a spreadsheet-like name.
  out.session.source = FileSource{"Crew schedule 2026.xlsx", Bytes(500000)};
  out.session.settings.workdays.fill(true);
  const Date first = *Date::from_ymd(2026, 10, 5);
  out.session.settings.today = first;
  Analysis& a = out.analysis;
  a.reading.sheet = "Crew schedule";
  a.reading.columns = {{"Name", "Person", 0}, {"Job", "Job", 1}, {"Date", "Date", 2}};
  a.reading.layout = LayoutKind::LongList;
  a.reading.arrangement = BlockArrangement::Single;
  // max keeps at least one person and one job below 20 or 40 assignments, which also keeps the
  // modulo below from dividing by zero; 1,000 assignments give 50 people and 25 jobs.
  const std::int64_t people = std::max<std::int64_t>(1, assignments / 20);
  const std::int64_t jobs = std::max<std::int64_t>(1, assignments / 40);
  // 28 consecutive days starting from the first date.
  for (std::int64_t d = 0; d < 28; ++d) a.reading.dates.push_back(*first.add_days(d));
  for (std::int64_t i = 0; i < assignments; ++i) {
    Assignment entry;
    // Names cycle with i % people, so each person recurs about 20 times.
    entry.person = "Worker " + std::to_string(i % people) + " Lastname";
    entry.job = std::to_string(100 + i % jobs) + " Johnson St";
    if (i % 10 == 0) entry.note = "bring ladder " + std::to_string(i);
    // Assignments are spread evenly over the 28 dates by i % 28.
    entry.date = a.reading.dates[static_cast<std::size_t>(i % 28)];
    a.reading.assignments.push_back(entry);
    // Every tenth assignment gets a double-booking finding naming its own job and 100 Johnson St,
    // which are the same text when the job is 100.
    if (i % 10 == 0) {
      Finding f;
      f.kind = FindingKind::DoubleBooked;
      f.date = entry.date;
      f.person = entry.person;
      f.sites = {*entry.job, "100 Johnson St"};
      a.findings.push_back(f);
    }
  }
  for (std::int64_t p = 0; p < people; ++p) {
    PersonRow row;
    row.name = "Worker " + std::to_string(p) + " Lastname";
    a.week.people.push_back(row);
  }
  for (std::int64_t j = 0; j < jobs; ++j) {
    JobRow row;
    row.name = std::to_string(100 + j) + " Johnson St";
    a.week.jobs.push_back(row);
  }
  // There are always 200 reader notes, whatever the size, and each names a generated person and
  // job.
  for (std::int64_t n = 0; n < 200; ++n) {
    a.reading.notes.push_back("Row " + std::to_string(n) + ": Worker " +
                              std::to_string(n % people) + " Lastname at " +
                              std::to_string(100 + n % jobs) + " Johnson St was read twice.");
  }
  return out;
}

void BM_DiagnosticsText(benchmark::State& state) {
  const Large check = large_check(state.range(0));
  const std::vector<std::string> app_lines = {"Version 0.1.0", "Log:"};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = diagnostics_text(check.session, check.analysis, app_lines);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  // The size comes from the last iteration; the input is fixed, so every iteration gives the same
  // length.
  state.counters["text_kib"] = static_cast<double>(bytes) / 1024.0;
  state.counters["assignments_per_s"] = benchmark::Counter(
      static_cast<double>(state.range(0) * state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_rss_mib"] = bench::peak_rss_mib();
}
BENCHMARK(BM_DiagnosticsText)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrova
