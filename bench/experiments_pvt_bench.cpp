// Simulated laboratory experiments of a 15-component oil at 370 K: a
// constant mass expansion at 15 pressures and a differential depletion in
// 10 stages, each with its saturation point; argument: the viscosity model
// (1 friction theory, the default; 0 none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "bench/bench_cases.h"
#include "core/app_settings.h"
#include "experiments/cme.h"
#include "experiments/cooling_cycles.h"
#include "experiments/depletion.h"
#include "experiments/saturation_point.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "viscosity/viscosity_task.h"

namespace {

using namespace varnok;

constexpr double kT = 370.0;  // K

// Loads the oil, applies the shared settings and solves the saturation point that both experiments
// build their pressure steps on. Returns the feed; p_sat comes back as 0 when the solve fails,
// which callers must test before using it.
CompVec setup_oil(double& p_sat, int viscosity_model) {
  const envelope_test::reservoir_fluid rf = envelope_test::oil15();
  const CompVec z0 = envelope_test::load(rf, 1);
  bench_cases::setup_pvt_settings(viscosity_model);
  // The solver takes its feed by non-const reference, so it gets a copy and z0 is returned as
  // loaded.
  CompVec z = z0, x, y;
  double p_other = 0.0, v = 0.0, v_feed = 0.0;
  int kind = 0, status = 0;
  saturation_point(rf.nc(), z, kT, p_sat, p_other, v, v_feed, x, y, kind, status);
  if (status != 0) p_sat = 0.0;
  return z0;
}

void BM_CmeOil15(benchmark::State& state) {
  double p_sat = 0.0;
  const CompVec z0 = setup_oil(p_sat, static_cast<int>(state.range(0)));
  if (p_sat <= 0.0) return state.SkipWithError("no saturation point");
  ExpVec p, p_phase, beta;
  // Fifteen evenly spaced pressures from p_sat + 100 down to 10, whatever p_sat is: with p_sat =
  // 200 they run from 300 to 10 in steps of 290 / 14, about 20.7, and so cross the saturation
  // point.
  for (int i = 1; i <= 15; ++i) p(i) = p_sat + 100.0 - (i - 1) * (p_sat + 90.0) / 14.0;
  ExpIntVec phases;
  ExpTable x, y, table;
  CompVec x_sat, y_sat;
  double ps = 0.0, v_ref = 0.0;
  int status = 0;
  for (auto _ : state) {
    // Feed and flag are set anew in each pass, so no run can start from what the one before left
    // in them.
    CompVec z = z0;
    int gas_flag = 0;
    simulate_cme(fluid.nc, z, kT, 15, p, p_phase, phases, x, y, beta, table, ps, v_ref, x_sat,
                 y_sat, gas_flag, status);
    benchmark::DoNotOptimize(table);
  }
  state.counters["psat"] = ps;
  state.counters["relvol_last"] = table(15, 11);
  if (status != 0) state.SkipWithError("expansion failed");
}

void BM_DdeOil15(benchmark::State& state) {
  double p_sat = 0.0;
  const CompVec z0 = setup_oil(p_sat, static_cast<int>(state.range(0)));
  if (p_sat <= 0.0) return state.SkipWithError("no saturation point");
  ExpVec p, p_phase, released;
  // Ten pressures in geometric steps from p_sat down to 5: with p_sat = 320, stage 1 is at 320,
  // stage 4 at 80, stage 7 at 20 and stage 10 at 5. The series falls only while p_sat is above 5.
  for (int i = 1; i <= 10; ++i) p(i) = p_sat * std::pow(5.0 / p_sat, (i - 1) / 9.0);
  ExpIntVec phases;
  ExpCompMat x, y;
  ExpTable table;
  double ps = 0.0, v_sat = 0.0;
  int status = 0;
  for (auto _ : state) {
    CompVec z = z0;
    simulate_dde(fluid.nc, z, kT, 10, p, p_phase, phases, x, y, released, table, ps, v_sat, status);
    benchmark::DoNotOptimize(table);
  }
  state.counters["bo_first"] = table(1, 10);
  state.counters["rs_first"] = table(1, 12);
  if (status != 0) state.SkipWithError("depletion failed");
}

// One full run of the iso-baric cooling cycles (the fixed settings) on a
// lean condensate with a methane-rich injection gas, in a scratch folder.
void BM_CoolingCyclesFull(benchmark::State& state) {
  const envelope_test::reservoir_fluid rf = envelope_test::lean_condensate();
  const CompVec z = envelope_test::load(rf, 1, 338.71);
  app_settings.eos_code = 1;
  app_settings.t_std = 288.15;
  app_settings.p_std = 1.0;
  // The switch is global, so it is cleared here rather than relying on what ran before.
  capillary_switch = false;
  CompVec gas;
  // Slot 3 is methane; the five fractions add up to 1.
  gas(1) = 0.01, gas(2) = 0.01, gas(3) = 0.9, gas(4) = 0.06, gas(5) = 0.02;
  // The working directory belongs to the whole process, so it is saved here and put back after the
  // run for the benchmarks that follow.
  const std::filesystem::path old = std::filesystem::current_path();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "varnok_ibc_bench";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  int status = 0;
  for (auto _ : state) run_injection_cycles(rf.nc(), z, gas, status);
  // Leave the scratch folder before deleting it, as Windows does not remove a directory that is
  // some process's current one.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  if (status != 0) state.SkipWithError("cooling cycles failed");
}

// One iteration is fixed, as the library would otherwise choose the count itself and could repeat
// this long run.
BENCHMARK(BM_CoolingCyclesFull)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CmeOil15)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DdeOil15)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
