// Two-phase PT flash: fresh flashes (start mode 0) of a 4-component gas and
// a 15-component oil at two-phase states, and warm starts (start mode 3)
// from the split of a state 1 atm lower; fresh flashes of both at
// single-phase states, where every stability trial runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "equilibrium/pt_flash.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace {

using namespace varnok;

struct BenchFluid {
  std::vector<double> tc, pc, omega, z;  // K, atm, -, mole fractions
  double t, p;                           // two-phase state, K and atm
};

BenchFluid gas4() {
  return {{190.56, 305.32, 369.83, 425.12},
          {45.39, 48.08, 41.92, 37.46},
          {0.0115, 0.0995, 0.1523, 0.2002},
          {0.8, 0.1, 0.05, 0.05},
          250.0,
          30.0};
}

BenchFluid oil15() {
  return {{126.2, 304.2, 190.6, 305.4, 369.8, 408.1, 425.2, 460.4, 469.6, 507.4, 570.0, 650.0,
           730.0, 820.0, 950.0},
          {33.5, 72.8, 45.4, 48.2, 41.9, 36.0, 37.5, 33.4, 33.3, 29.3, 25.5, 19.5, 15.0, 11.5, 8.5},
          {0.040, 0.225, 0.008, 0.098, 0.152, 0.176, 0.193, 0.227, 0.251, 0.296, 0.40, 0.55, 0.75,
           1.00, 1.30},
          {0.004, 0.012, 0.40, 0.07, 0.055, 0.012, 0.03, 0.012, 0.016, 0.025, 0.10, 0.09, 0.07,
           0.06, 0.044},
          350.0,
          60.0};
}

CompVec load(const BenchFluid& bf, int code) {
  fluid = fluid_record{};
  const int n = static_cast<int>(bf.tc.size());
  fluid.nc = n;
  CompVec z;
  for (int i = 1; i <= n; ++i) {
    fluid.tc(i) = bf.tc[i - 1];
    fluid.pc(i) = bf.pc[i - 1];
    fluid.omega(i) = bf.omega[i - 1];
    fluid.zcrit(i) = 0.28;
    fluid.mw(i) = 16.0;
    z(i) = bf.z[i - 1];
  }
  // Methane with the heavy ends and the non-hydrocarbons, as in the tests.
  if (n == 15) {
    for (int j = 3; j <= n; ++j) {
      fluid.kij(1, j) = fluid.kij(j, 1) = 0.08;
      fluid.kij(2, j) = fluid.kij(j, 2) = 0.12;
    }
    for (int j = 11; j <= n; ++j) fluid.kij(3, j) = fluid.kij(j, 3) = 0.02 + 0.01 * (j - 11);
  }
  eos_setup(n, code, bf.t);
  return z;
}

// A fresh flash at (t, p), K and atm, where the feed splits in two phases
// (flag 1) or stays one (flag 0).
void fresh_at(benchmark::State& state, const BenchFluid& bf, double t, double p,
              int expected_flag) {
  const CompVec z = load(bf, 1);
  CompVec x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = 0;
  for (auto _ : state) {
    int mode = 0;
    pt_flash(t, p, z, x, y, beta, zx, zy, flag, mode);
    benchmark::DoNotOptimize(beta);
  }
  if (flag != expected_flag)
    state.SkipWithError(expected_flag == 1 ? "state is not two-phase"
                                           : "state is not single-phase");
}

void fresh(benchmark::State& state, const BenchFluid& bf) { fresh_at(state, bf, bf.t, bf.p, 1); }

void one_phase(benchmark::State& state, const BenchFluid& bf, double t, double p) {
  fresh_at(state, bf, t, p, 0);
}

void warm(benchmark::State& state, const BenchFluid& bf) {
  const CompVec z = load(bf, 1);
  CompVec x0, y0, x, y;
  double beta0 = 0.0, zx = 0.0, zy = 0.0, beta = 0.0;
  int flag = 0, mode = 0;
  pt_flash(bf.t, bf.p - 1.0, z, x0, y0, beta0, zx, zy, flag, mode);
  if (flag != 1) state.SkipWithError("start state is not two-phase");
  for (auto _ : state) {
    x = x0;
    y = y0;
    beta = beta0;
    mode = 3;
    pt_flash(bf.t, bf.p, z, x, y, beta, zx, zy, flag, mode);
    benchmark::DoNotOptimize(beta);
  }
  if (mode != 3) state.SkipWithError("warm start fell back");
}

void BM_FreshGas4(benchmark::State& s) { fresh(s, gas4()); }
void BM_FreshOil15(benchmark::State& s) { fresh(s, oil15()); }
void BM_WarmGas4(benchmark::State& s) { warm(s, gas4()); }
void BM_WarmOil15(benchmark::State& s) { warm(s, oil15()); }
void BM_OnePhaseGas4(benchmark::State& s) { one_phase(s, gas4(), 250.0, 5.0); }
void BM_OnePhaseOil15(benchmark::State& s) { one_phase(s, oil15(), 350.0, 400.0); }

BENCHMARK(BM_FreshGas4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreshOil15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmGas4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmOil15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnePhaseGas4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnePhaseOil15)->Unit(benchmark::kMicrosecond);

}  // namespace
