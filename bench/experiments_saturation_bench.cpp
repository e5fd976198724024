// Saturation point: one envelope trace per call (two when the dew line does
// not reach the temperature), for a lean gas (dew point) and a 15-component
// oil (bubble point).
#include <benchmark/benchmark.h>

#include "core/app_settings.h"
#include "experiments/saturation_point.h"
#include "tests/equilibrium/envelope_fluids.h"

namespace {

using namespace varnok;

void saturation(benchmark::State& state, const envelope_test::reservoir_fluid& rf, double t) {
  const CompVec z0 = envelope_test::load(rf, 1);
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  capillary_switch = false;
  double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
  CompVec x, y;
  int kind = 0, status = 0;
  for (auto _ : state) {
    CompVec z = z0;
    saturation_point(rf.nc(), z, t, p_sat, p_other, v, v_feed, x, y, kind, status);
    benchmark::DoNotOptimize(p_sat);
  }
  state.counters["psat"] = p_sat;
  if (status != 0) state.SkipWithError("no saturation point");
}

void BM_SaturationGas4(benchmark::State& s) { saturation(s, envelope_test::gas4(), 250.0); }
void BM_SaturationOil15(benchmark::State& s) { saturation(s, envelope_test::oil15(), 370.0); }

BENCHMARK(BM_SaturationGas4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationOil15)->Unit(benchmark::kMicrosecond);

}  // namespace
