// Phase envelope: the main line as the envelope task traces it (from 1 atm
// to 1000 atm, step 1.75, one listed temperature, no listed pressures) for a
// 4-component gas and a 15-component oil with a heavy pseudo-component.
#include <benchmark/benchmark.h>

#include <string>

#include "equilibrium/phase_envelope.h"
#include "tests/equilibrium/envelope_fluids.h"

namespace {

using namespace varnok;

void full_line(benchmark::State& state, const envelope_test::reservoir_fluid& rf, double beta) {
  const CompVec z = envelope_test::load(rf, 1);
  DynVec<double> t(kEnvelopeMaxPoints), p(kEnvelopeMaxPoints);
  DynVec<std::string> labels(kEnvelopeMaxPoints);
  DynMat<double> k(MAXNC, kEnvelopeMaxPoints);
  Vec<double, 20> t_list, p_list;
  t_list(1) = 350.0;
  int n = 0;
  for (auto _ : state) {
    phase_envelope(rf.nc(), z.view(), beta, 1.0, 1000.0, 1.75, 1, t_list.view(), -1, p_list.view(),
                   n, t.view(), p.view(), labels.view(), k.view());
    benchmark::DoNotOptimize(n);
  }
  state.counters["points"] = n;
  if (n < 10) state.SkipWithError("line not traced");
}

void BM_EnvelopeGas4Dew(benchmark::State& s) { full_line(s, envelope_test::gas4(), 1.0); }
void BM_EnvelopeOil15Bubble(benchmark::State& s) { full_line(s, envelope_test::oil15(), 0.0); }
void BM_EnvelopeOil15Dew(benchmark::State& s) { full_line(s, envelope_test::oil15(), 1.0); }

BENCHMARK(BM_EnvelopeGas4Dew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeOil15Bubble)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeOil15Dew)->Unit(benchmark::kMicrosecond);

}  // namespace
