// Slimtube runs of a 15-component oil displaced by a rich hydrocarbon gas:
// 100 cells, 1.2 pore volumes injected; one run at 120 atm, and the eleven
// runs of a sweep from 80 to 280 atm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/app_settings.h"
#include "miscibility/slimtube_relperm.h"
#include "miscibility/slimtube_run.h"
#include "stores/main_widgets.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace {

using namespace varnok;

constexpr double kT = 360.0;  // K
constexpr double kP = 120.0;  // atm, below the MMP: a two-phase zone forms
constexpr int kNc = 15;

// N2, CO2, C1, C2, C3, iC4, nC4, nC5, nC6, nC7, nC8, nC10, nC12, nC16, nC20 under PR78.
const std::vector<int> kCodes = {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 17, 21, 25};
const std::vector<double> kOil = {0.005, 0.01, 0.35, 0.07, 0.06, 0.02, 0.04, 0.04,
                                  0.05,  0.07, 0.07, 0.07, 0.05, 0.06, 0.045};

void setup() {
  test::load_standard_fluid(kCodes, 3);
  eos_setup(kNc, 3, kT);
  app_settings.t_std = 288.71;
  app_settings.p_std = 1.0;
  slimtube_p_range = slimtube_p_range_record{};
  slimtube_p_range.p_sweep = 1;  // no chart redraw memory
  slimtube_oil.fill(0.0);
  slimtube_gas.fill(0.0);
  CompVec gas;
  gas(3) = 0.65, gas(4) = 0.15, gas(5) = 0.12, gas(7) = 0.08;
  for (int i = 1; i <= kNc; ++i) {
    slimtube_oil(i) = kOil[std::size_t(i - 1)] + 1e-15;
    slimtube_gas(i) = gas(i) + 1e-15;
  }
  slimtube_ncells = 100;
  slimtube_run_t = kT;
  slimtube_run_p = kP;
  slimtube_cfl = 0.9;
  slimtube_vmax = 3.0;
  relperm_params = relperm_params_record{0.2, 1.0, 1.0, 2, 2};
}

void BM_SlimtubeRun(benchmark::State& state) {
  setup();
  int status = 0;
  for (auto _ : state) {
    run_slimtube(0, 0, 0, kNc, 1.2, status, false);
    benchmark::DoNotOptimize(sto_produced);
  }
  state.counters["recovery"] = sto_produced / sto_initial;
  state.counters["steps"] = slimtube_steps;
  state.counters["flashes"] = fluid.flash_calls;
  state.counters["warm"] = fluid.flash_warm_tries;
}
BENCHMARK(BM_SlimtubeRun)->Unit(benchmark::kMillisecond);

void BM_SlimtubeSweep11(benchmark::State& state) {
  setup();
  int status = 0;
  double first = 0.0, last = 0.0;
  for (auto _ : state) {
    for (int k = 0; k <= 10; ++k) {
      slimtube_run_p = 80.0 + 20.0 * k;
      run_slimtube(0, 0, 0, kNc, 1.2, status, false);
      if (k == 0) first = sto_produced / sto_initial;
    }
    last = sto_produced / sto_initial;
  }
  slimtube_run_p = kP;
  state.counters["recovery_80"] = first;
  state.counters["recovery_280"] = last;
}
BENCHMARK(BM_SlimtubeSweep11)->Unit(benchmark::kMillisecond);

}  // namespace
