// Phase envelope: the main line as the envelope task traces it (from 1 atm
// to 1000 atm, step 1.75, one listed temperature, no listed pressures) for a
// 4-component gas, a 5-component gas condensate and a 15-component oil with
// a heavy pseudo-component.
#include <benchmark/benchmark.h>

#include <string>

#include "equilibrium/phase_envelope.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/sampledb/task_line.h"

namespace {

using namespace varnok;

void full_line(benchmark::State& state, const envelope_test::reservoir_fluid& rf, double beta) {
  const CompVec z = envelope_test::load(rf, 1);
  test::task_line line;
  for (auto _ : state) {
    test::trace_line_into(line, rf.nc(), z, beta, 1.0, 1000.0, 350.0, -1);
    benchmark::DoNotOptimize(line.n);
  }
  int marked = 0;
  for (int j = 1; j <= line.n; ++j) marked += line.end.split_at(j) ? 1 : 0;
  state.counters["points"] = line.n;
  state.counters["marked"] = marked;
  if (line.n < 10) state.SkipWithError("line not traced");
}

// Methane to n-decane in five standard components (our own mixture).
envelope_test::reservoir_fluid five_components() {
  return {"five components", {4, 5, 6, 8, 15}, {0.7, 0.1, 0.08, 0.07, 0.05}, {}};
}

void BM_EnvelopeGas4Dew(benchmark::State& s) { full_line(s, envelope_test::gas4(), 1.0); }
void BM_EnvelopeFiveComponentsDew(benchmark::State& s) { full_line(s, five_components(), 1.0); }
void BM_EnvelopeOil15Bubble(benchmark::State& s) { full_line(s, envelope_test::oil15(), 0.0); }
void BM_EnvelopeOil15Dew(benchmark::State& s) { full_line(s, envelope_test::oil15(), 1.0); }

BENCHMARK(BM_EnvelopeGas4Dew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeFiveComponentsDew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeOil15Bubble)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeOil15Dew)->Unit(benchmark::kMicrosecond);

}  // namespace
