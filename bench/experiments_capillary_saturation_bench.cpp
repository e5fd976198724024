// Saturation point with the capillary switch on, against the same point
// without it: at 1 m (the capillary pressure some 1e-7 atm, the point the
// bulk one) and at 100 nm and 10 nm (continued into the pore and checked there), for
// the lean gas (dew point), the 15-component oil (bubble point) and the
// three-component worked example.
#include <benchmark/benchmark.h>

#include "bench/saturation_calls.h"
#include "core/app_settings.h"
#include "experiments/saturation_point.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/phase_properties.h"

namespace {

using namespace varnok;

// r: pore radius, m; 0: the switch off.
void run_saturation(benchmark::State& state, int nc, const CompVec& z0, double t, double r) {
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  capillary_switch = r > 0.0;
  pore_radius = r > 0.0 ? r : 1.0;
  app_settings.ncomp = nc;
  estimate_parachors();  // the capillary pressure needs them
  bench::time_saturation_point(state, nc, z0, t);
  capillary_switch = false;
}

void saturation(benchmark::State& state, const envelope_test::reservoir_fluid& rf, double t) {
  const CompVec z0 = envelope_test::load(rf, 1);
  run_saturation(state, rf.nc(), z0, t, double(state.range(0)) * 1e-9);
}

void BM_CapillarySaturationTernary(benchmark::State& state) {
  test::load_worked_example();
  const double mw[3] = {16.043, 58.123, 142.285};
  for (int i = 1; i <= 3; ++i) fluid.mw(i) = mw[i - 1];
  eos_setup(3, 1, 300.0);
  CompVec z0;
  z0(1) = 0.5, z0(2) = 0.3, z0(3) = 0.2;
  run_saturation(state, 3, z0, 350.0, double(state.range(0)) * 1e-9);
}
void BM_CapillarySaturationGas4(benchmark::State& s) {
  saturation(s, envelope_test::gas4(), 250.0);
}
void BM_CapillarySaturationOil15(benchmark::State& s) {
  saturation(s, envelope_test::oil15(), 370.0);
}

// The argument is the pore radius in nm: 0 the switch off, 1e9 one metre.
#define RADII ->Arg(0)->Arg(1000000000)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_CapillarySaturationTernary) RADII;
BENCHMARK(BM_CapillarySaturationGas4) RADII;
BENCHMARK(BM_CapillarySaturationOil15) RADII;

}  // namespace
