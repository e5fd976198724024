// Slimtube runs of a 15-component oil displaced by a rich hydrocarbon gas:
// 100 cells, 1.2 pore volumes injected; one run at 120 atm, and the eleven
// runs of a sweep from 80 to 280 atm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_cases.h"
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

void setup() { bench_cases::setup_slimtube(kT, kP); }

void BM_SlimtubeRun(benchmark::State& state) {
  setup();
  int status = 0;
  for (auto _ : state) {
    run_slimtube(0, 0, 0, bench_cases::kOil15Nc, 1.2, status, false);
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
      run_slimtube(0, 0, 0, bench_cases::kOil15Nc, 1.2, status, false);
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
