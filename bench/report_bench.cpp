// The report of the example week: what every refresh adds to its check before
// the page can redraw (render_report and its JSON text), and the whole refresh. A refresh after an
// answer should feel instant; the budget for the report is 50 ms.
#include <benchmark/benchmark.h>

#include "backend/app_state.h"
#include "backend/refresh.h"
#include "backend/report.h"
#include "backend/report_json.h"
#include "check_samples.h"
#include "core/check/example.h"
#include "core/check/pipeline.h"

namespace kestrova {
namespace {

void render(benchmark::State& state, const Session& session, const Analysis& analysis) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = report_text(render_report(session, analysis, 1, SmartState::Off));
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.counters["findings"] = static_cast<double>(analysis.findings.size());
}

// A checked week built by hand in the example's shape, with an answer of every
// kind: runs without the read step.
void BM_ReportOfACheckedWeek(benchmark::State& state) {
  render(state, samples::answered_session(), samples::week_analysis());
}
BENCHMARK(BM_ReportOfACheckedWeek)->Unit(benchmark::kMicrosecond);

void BM_ReportOfTheExampleWeek(benchmark::State& state) {
  const Session session = example_session(default_settings());
  render(state, session, check_session(session, NoModel{}));
}
BENCHMARK(BM_ReportOfTheExampleWeek)->Unit(benchmark::kMicrosecond);

void BM_RefreshOfTheExampleWeek(benchmark::State& state) {
  AppState app;
  *Guard(app.session) = example_session(default_settings());
  for (auto _ : state) {
    Report report = refresh_report(app, nullptr);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_RefreshOfTheExampleWeek)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrova
