// Saturation point: one envelope trace per call (two when the dew line does
// not reach the temperature), for a lean gas (dew point) and a 15-component
// oil (bubble point), and the bubble point of the three-component worked
// example.
#include <benchmark/benchmark.h>

#include "core/app_settings.h"
#include "experiments/saturation_point.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/thermo/thermo_fixtures.h"

namespace {

using namespace varnok;

void run_saturation(benchmark::State& state, int nc, const CompVec& z0, double t) {
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  capillary_switch = false;
  double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
  CompVec x, y;
  int kind = 0, status = 0;
  for (auto _ : state) {
    CompVec z = z0;
    saturation_point(nc, z, t, p_sat, p_other, v, v_feed, x, y, kind, status);
    benchmark::DoNotOptimize(p_sat);
  }
  state.counters["psat"] = p_sat;
  state.counters["kind"] = kind;
  if (status != 0) state.SkipWithError("no saturation point");
}

void saturation(benchmark::State& state, const envelope_test::reservoir_fluid& rf, double t) {
  const CompVec z0 = envelope_test::load(rf, 1);
  run_saturation(state, rf.nc(), z0, t);
}

// SRK, (0.5, 0.3, 0.2) at 350 K: a bubble point found on the far side of the
// critical point of the line traced from the dew side.
void BM_SaturationTernary(benchmark::State& state) {
  test::load_worked_example();
  const double mw[3] = {16.043, 58.123, 142.285};
  for (int i = 1; i <= 3; ++i) fluid.mw(i) = mw[i - 1];
  eos_setup(3, 1, 300.0);
  CompVec z0;
  z0(1) = 0.5, z0(2) = 0.3, z0(3) = 0.2;
  run_saturation(state, 3, z0, 350.0);
  if (state.counters["kind"] != 0.0) state.SkipWithError("not a bubble point");
}

void BM_SaturationGas4(benchmark::State& s) { saturation(s, envelope_test::gas4(), 250.0); }
void BM_SaturationOil15(benchmark::State& s) { saturation(s, envelope_test::oil15(), 370.0); }

BENCHMARK(BM_SaturationTernary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationGas4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationOil15)->Unit(benchmark::kMicrosecond);

}  // namespace
