// Phase envelope: the main line as the envelope task traces it (from 1 atm
// to 1000 atm, step 1.75, one listed temperature, no listed pressures) for a
// 4-component gas and a 15-component oil with a heavy pseudo-component.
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
  state.counters["points"] = line.n;
  if (line.n < 10) state.SkipWithError("line not traced");
}

void BM_EnvelopeGas4Dew(benchmark::State& s) { full_line(s, envelope_test::gas4(), 1.0); }
void BM_EnvelopeOil15Bubble(benchmark::State& s) { full_line(s, envelope_test::oil15(), 0.0); }
void BM_EnvelopeOil15Dew(benchmark::State& s) { full_line(s, envelope_test::oil15(), 1.0); }

BENCHMARK(BM_EnvelopeGas4Dew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeOil15Bubble)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeOil15Dew)->Unit(benchmark::kMicrosecond);

}  // namespace
