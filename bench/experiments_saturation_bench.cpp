// Saturation point, solved at the temperature, for a lean gas (dew point),
// oils of 10 and 15 components (bubble point), the bubble point of the
// three-component worked example and oils of 20 to 40 components; the
// *Traced forms take the point from the traced envelope (one trace per call,
// two when the dew line does not reach the temperature), as before.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/app_settings.h"
#include "experiments/saturation_point.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/thermo/thermo_fixtures.h"

namespace {

using namespace varnok;

using sat_call = void (*)(int, CompVec&, double, double&, double&, double&, double&, CompVec&,
                         CompVec&, int&, int&);

void run_saturation(benchmark::State& state, int nc, const CompVec& z0, double t,
                    sat_call call = saturation_point) {
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  capillary_switch = false;
  double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
  CompVec x, y;
  int kind = 0, status = 0;
  for (auto _ : state) {
    CompVec z = z0;
    call(nc, z, t, p_sat, p_other, v, v_feed, x, y, kind, status);
    benchmark::DoNotOptimize(p_sat);
  }
  state.counters["psat"] = p_sat;
  state.counters["kind"] = kind;
  if (status != 0) state.SkipWithError("no saturation point");
}

void saturation(benchmark::State& state, const envelope_test::reservoir_fluid& rf, double t,
                sat_call call = saturation_point) {
  const CompVec z0 = envelope_test::load(rf, 1);
  run_saturation(state, rf.nc(), z0, t, call);
}

// An oil of n components (20 to 40): N2, CO2, C1 .. nC6 and n - 11
// pseudo-components from 110 to 450 g/mol, the heavier ones less abundant.
CompVec load_oil(int n) {
  const envelope_test::reservoir_fluid rf = envelope_test::oil15();
  envelope_test::load(rf, 1);
  const int light = 11;
  CompVec z;
  for (int i = 1; i <= light; ++i) z(i) = rf.z[std::size_t(i - 1)];
  const int heavy = n - light;
  double rest = 0.0;
  for (int i = 1; i <= light; ++i) rest += z(i);
  rest = 1.0 - rest;
  double wsum = 0.0;
  for (int j = 1; j <= heavy; ++j) wsum += std::exp(-1.5 * (j - 1) / heavy);
  for (int j = 1; j <= heavy; ++j) {
    const int i = light + j;
    const double f = heavy > 1 ? double(j - 1) / (heavy - 1) : 0.0;
    fluid.tc(i) = 560.0 + 390.0 * f;
    fluid.pc(i) = 25.0 - 15.5 * f;
    fluid.omega(i) = 0.35 + 0.9 * f;
    fluid.mw(i) = 110.0 + 340.0 * f;
    fluid.zcrit(i) = 0.25;
    z(i) = rest * std::exp(-1.5 * (j - 1) / heavy) / wsum;
    for (int k = 1; k <= n; ++k) fluid.kij(i, k) = fluid.kij(k, i) = 0.0;
    fluid.kij(i, 3) = fluid.kij(3, i) = 0.05;
    fluid.kij(i, 1) = fluid.kij(1, i) = fluid.kij(i, 2) = fluid.kij(2, i) = 0.10;
  }
  fluid.nc = n;
  app_settings.ncomp = n;
  eos_setup(n, 1, 300.0);
  return z;
}

// 10-component oils under PR76 with the C20+ of oil15: C1, C2, C3, nC4,
// nC5, nC6, nC7, nC8, nC10 (two near-pure screens), and with N2 and CO2 in
// place of nC7 and nC8 (four).
envelope_test::reservoir_fluid oil10(bool inerts) {
  envelope_test::reservoir_fluid rf = envelope_test::oil15();
  rf.name = "oil10";
  if (inerts) {
    rf.codes = {1, 2, 4, 5, 6, 8, 10, 11, 15, 0};
    rf.z = {0.005, 0.02, 0.40, 0.08, 0.06, 0.05, 0.04, 0.04, 0.15, 0.155};
  } else {
    rf.codes = {4, 5, 6, 8, 10, 11, 12, 13, 15, 0};
    rf.z = {0.42, 0.08, 0.06, 0.05, 0.04, 0.04, 0.04, 0.04, 0.09, 0.14};
  }
  return rf;
}

// SRK, (0.5, 0.3, 0.2) at 350 K: a bubble point found on the far side of the
// critical point of the line traced from the dew side.
void ternary(benchmark::State& state, sat_call call) {
  test::load_worked_example();
  const double mw[3] = {16.043, 58.123, 142.285};
  for (int i = 1; i <= 3; ++i) fluid.mw(i) = mw[i - 1];
  eos_setup(3, 1, 300.0);
  CompVec z0;
  z0(1) = 0.5, z0(2) = 0.3, z0(3) = 0.2;
  run_saturation(state, 3, z0, 350.0, call);
  if (state.counters["kind"] != 0.0) state.SkipWithError("not a bubble point");
}

void BM_SaturationTernary(benchmark::State& s) { ternary(s, saturation_point); }
void BM_SaturationTernaryTraced(benchmark::State& s) { ternary(s, saturation_point_traced); }

void BM_SaturationGas4(benchmark::State& s) { saturation(s, envelope_test::gas4(), 250.0); }
void BM_SaturationOil10(benchmark::State& s) {
  const envelope_test::reservoir_fluid rf = oil10(s.range(0) != 0);
  const CompVec z0 = envelope_test::load(rf, 2);
  run_saturation(s, rf.nc(), z0, 350.0);
}
void BM_SaturationOil15(benchmark::State& s) { saturation(s, envelope_test::oil15(), 370.0); }
void BM_SaturationGas4Traced(benchmark::State& s) {
  saturation(s, envelope_test::gas4(), 250.0, saturation_point_traced);
}
void BM_SaturationOil15Traced(benchmark::State& s) {
  saturation(s, envelope_test::oil15(), 370.0, saturation_point_traced);
}
void BM_SaturationOilN(benchmark::State& s) {
  const int n = int(s.range(0));
  run_saturation(s, n, load_oil(n), 370.0);
}
void BM_SaturationOilNTraced(benchmark::State& s) {
  const int n = int(s.range(0));
  run_saturation(s, n, load_oil(n), 370.0, saturation_point_traced);
}

BENCHMARK(BM_SaturationTernary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationGas4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationOil10)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationOil15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationOilN)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationTernaryTraced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationGas4Traced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationOil15Traced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaturationOilNTraced)->Arg(20)->Arg(30)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
