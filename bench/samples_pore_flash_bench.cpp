// The pore flash of sample mixtures at the states of the sweep over 0.3 to
// 1.1 times their bulk saturation pressure where it cost most against the
// plain flash: each oil with a fraction of the gas of its first swelling
// experiment, loaded as a new project loads it, the radius set through its
// one writer as the pore-radius dialog sets it. Argument: the radius in nm,
// 0 the plain flash at the same state.
#include <benchmark/benchmark.h>

#include "bench/sample_start.h"
#include "core/app_settings.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/pt_flash.h"
#include "experiments/exp_store.h"
#include "experiments/saturation_point.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

// One flash of the timed loop, apart so that callgrind can count it
// (--toggle-collect='*flash_once*'): the pore flash at r, or the plain flash
// where r is 0.
[[gnu::noinline]] void flash_once(int nc, double t, double p, double r, const CompVec& z0,
                                  double& beta, int& flag) {
  CompVec z = z0, x, y;
  double z_x = 0.0, z_y = 0.0, p_x = 0.0, p_y = 0.0;
  int status = 0;
  if (r > 0.0) {
    pore_flash(nc, t, p, z, r, x, y, z_x, z_y, p_x, p_y, beta, flag, status);
  } else {
    int start = 0;
    pt_flash(t, p, z, x, y, beta, z_x, z_y, flag, start);
  }
}

// The mixture at the swelling temperature + dt and `ratio` times its bulk
// saturation pressure.
void run(benchmark::State& state, int entry, double fraction, double dt, double ratio) {
  CompVec z0;
  double t = 0.0;
  if (!bench::load_sample(entry) || !bench::oil_with_gas(app_settings.ncomp, fraction, z0, 0, &t)) {
    state.SkipWithError("sample not loaded");
    return;
  }
  t += dt;
  const int nc = app_settings.ncomp;
  set_pore_radius(1.0);
  eos_setup(nc, app_settings.eos_code, t);
  CompVec zs = z0, xd, yl;
  double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
  int kind = 0, status = 0;
  saturation_point(nc, zs, t, p_sat, p_other, v, v_feed, xd, yl, kind, status);
  if (status != 0) {
    state.SkipWithError("no saturation point");
    return;
  }
  const double p = ratio * p_sat;
  const double r = state.range(0) > 0 ? double(state.range(0)) * 1e-9 : 1.0;
  set_pore_radius(r);
  eos_setup(nc, app_settings.eos_code, t);
  double beta = 0.0;
  int flag = 0;
  for (auto _ : state) {
    flash_once(nc, t, p, state.range(0) > 0 ? r : 0.0, z0, beta, flag);
    benchmark::DoNotOptimize(beta);
  }
  state.counters["p"] = p;
  state.counters["flag"] = flag;
  state.counters["beta"] = beta;
  set_pore_radius(1.0);
}

// Swelling temperature + 100 K at 1.1 times the saturation pressure
// (sample 13, 75 % gas), and so on.
void BM_PoreFlashSample13Gas75Plus100At1_1(benchmark::State& s) { run(s, 13, 0.75, 100, 1.1); }
void BM_PoreFlashSample9Gas95Plus100At0_9(benchmark::State& s) { run(s, 9, 0.95, 100, 0.9); }
void BM_PoreFlashSample9Gas85Plus100At0_9(benchmark::State& s) { run(s, 9, 0.85, 100, 0.9); }
void BM_PoreFlashSample9Gas75Plus100At0_9(benchmark::State& s) { run(s, 9, 0.75, 100, 0.9); }
void BM_PoreFlashSample10Gas55Plus100At0_9(benchmark::State& s) { run(s, 10, 0.55, 100, 0.9); }
void BM_PoreFlashSample10Gas65Plus100At1_1(benchmark::State& s) { run(s, 10, 0.65, 100, 1.1); }
void BM_PoreFlashSample12Gas85Plus50At0_9(benchmark::State& s) { run(s, 12, 0.85, 50, 0.9); }
void BM_PoreFlashSample12Gas65Plus50At0_9(benchmark::State& s) { run(s, 12, 0.65, 50, 0.9); }
void BM_PoreFlashSample12Gas85Plus50At1_1(benchmark::State& s) { run(s, 12, 0.85, 50, 1.1); }
void BM_PoreFlashSample5Gas5Plus50At0_9(benchmark::State& s) { run(s, 5, 0.05, 50, 0.9); }
void BM_PoreFlashSample3Gas75Plus50At0_9(benchmark::State& s) { run(s, 3, 0.75, 50, 0.9); }
// One phase in the pore where the stability test is all the cost, and a
// split whose first Newton attempt ends with its vapour vanishing.
void BM_PoreFlashSample9Gas95Plus0At1_1(benchmark::State& s) { run(s, 9, 0.95, 0, 1.1); }
void BM_PoreFlashSample5Gas95Plus50At1_1(benchmark::State& s) { run(s, 5, 0.95, 50, 1.1); }
void BM_PoreFlashSample4Gas75Plus0At0_9(benchmark::State& s) { run(s, 4, 0.75, 0, 0.9); }
// At the bulk saturation pressure, split in the pore, where the sweep's
// pore flash cost most (its Newton).
void BM_PoreFlashSample8Gas55Plus100At1_0(benchmark::State& s) { run(s, 8, 0.55, 100, 1.0); }
void BM_PoreFlashSample5Gas75Plus0At1_0(benchmark::State& s) { run(s, 5, 0.75, 0, 1.0); }
// Where a damped step of the first Newton is found only after the damping
// was raised several times although its large-damping limit is uphill.
void BM_PoreFlashSample3Gas65Plus150At0_99(benchmark::State& s) { run(s, 3, 0.65, 150, 0.99); }
void BM_PoreFlashSample6Gas75Plus100At1_0(benchmark::State& s) { run(s, 6, 0.75, 100, 1.0); }

#define RADII ->Arg(0)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_PoreFlashSample13Gas75Plus100At1_1) RADII;
BENCHMARK(BM_PoreFlashSample9Gas95Plus100At0_9) RADII;
BENCHMARK(BM_PoreFlashSample9Gas85Plus100At0_9) RADII;
BENCHMARK(BM_PoreFlashSample9Gas75Plus100At0_9) RADII;
BENCHMARK(BM_PoreFlashSample10Gas55Plus100At0_9) RADII;
BENCHMARK(BM_PoreFlashSample10Gas65Plus100At1_1) RADII;
BENCHMARK(BM_PoreFlashSample12Gas85Plus50At0_9) RADII;
BENCHMARK(BM_PoreFlashSample12Gas65Plus50At0_9) RADII;
BENCHMARK(BM_PoreFlashSample12Gas85Plus50At1_1) RADII;
BENCHMARK(BM_PoreFlashSample5Gas5Plus50At0_9) RADII;
BENCHMARK(BM_PoreFlashSample3Gas75Plus50At0_9) RADII;
BENCHMARK(BM_PoreFlashSample9Gas95Plus0At1_1) RADII;
BENCHMARK(BM_PoreFlashSample5Gas95Plus50At1_1) RADII;
BENCHMARK(BM_PoreFlashSample4Gas75Plus0At0_9) RADII;
BENCHMARK(BM_PoreFlashSample8Gas55Plus100At1_0) RADII;
BENCHMARK(BM_PoreFlashSample5Gas75Plus0At1_0) RADII;
BENCHMARK(BM_PoreFlashSample3Gas65Plus150At0_99) RADII;
BENCHMARK(BM_PoreFlashSample6Gas75Plus100At1_0) RADII;

}  // namespace
}  // namespace varnok
