// Key tie-line numerics: one Newton iteration of the fixed-pressure solver
// (system, block elimination, pressure derivative) and the starting
// tie-lines, at 15 and 40 components.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "miscibility/initial_tielines.h"
#include "miscibility/mmp_work.h"
#include "miscibility/tieline_solver.h"
#include "miscibility/tieline_system.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace {

using namespace varnok;

constexpr double kT = 360.0;   // K
constexpr double kP = 100.0;   // atm

// A live oil of nc standard components (methane first, then the heavier
// table entries, then pseudo-components), PR78 with the table's kij.
void load_oil(int nc) {
  std::vector<int> codes = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 21, 25};
  if (nc == 40) {
    codes = {4, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
             22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 40};
  }
  fluid = fluid_record{};
  for (int i = 1; i <= nc; ++i) {
    if (i <= int(codes.size())) {
      const standard_component& s = standard_component_table[std::size_t(codes[i - 1] - 1)];
      fluid.tc(i) = s.tc;
      fluid.pc(i) = s.pc;
      fluid.omega(i) = s.omega;
      fluid.mw(i) = s.mw;
      for (int j = 1; j <= std::min(nc, int(codes.size())); ++j) {
        const int a = codes[i - 1], b = codes[j - 1];
        fluid.kij(i, j) = standard_kij_pr(std::max(a, b), std::min(a, b));
      }
    } else {  // heavy pseudo-components
      const int k = i - int(codes.size());
      fluid.tc(i) = 880.0 + 15.0 * k;
      fluid.pc(i) = 6.5 - 0.4 * k;
      fluid.omega(i) = 1.55 + 0.08 * k;
      fluid.mw(i) = 520.0 + 40.0 * k;
    }
  }
  fluid.nc = nc;
  eos_setup(nc, 3, kT);
  mmp_oil_z.fill(0.0);
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) {
    mmp_oil_z(i) = (i == 1 ? 0.35 * nc : 1.0 / i + 0.2);
    s += mmp_oil_z(i);
  }
  for (int i = 1; i <= nc; ++i) mmp_oil_z(i) /= s;
  mmp_light_comp = 1;
  mmp_light_gas.fill(0.0);
  for (int i = 1; i <= nc; ++i) mmp_light_gas(i) = 1e-20;
  mmp_light_gas(1) = 1.0;
}

// Working state spread between the oil and the light gas.
void spread_state(int nc) {
  mmp_work_record& w = mmp_work;
  for (int tl = 1; tl <= nc - 1; ++tl) {
    VecView<double> u = w.block(w.tl_unknowns_work, tl);
    const double f = double(tl) / nc;
    double sx = 0.0, sy = 0.0;
    for (int i = 1; i <= nc; ++i) {
      const double light = i == 1 ? 1.0 : 0.0;
      u(i) = (1 - 0.4 * f) * mmp_oil_z(i) + 0.4 * f * light + 1e-3;
      u(nc + i) = 0.2 * mmp_oil_z(i) / i + 0.8 * light + 1e-4;
      sx += u(i);
      sy += u(nc + i);
    }
    for (int i = 1; i <= nc; ++i) {
      u(i) /= sx;
      u(nc + i) /= sy;
    }
    u(w.mmp_nb) = 0.4;
    w.tl_alpha_work(tl) = 0.5;
  }
}

// One iteration of mmp_tieline_update: residuals and Jacobian blocks, the
// block-eliminated Newton step and the pressure derivative.
void BM_TielineUpdateIteration(benchmark::State& state) {
  const int nc = int(state.range(0));
  load_oil(nc);
  allocate_mmp(nc);
  spread_state(nc);
  mmp_work_record& w = mmp_work;
  int st = 0;
  for (auto _ : state) {
    mmp_tieline_system(nc, kP, kT, mmp_oil_z, mmp_light_gas, w.tl_resid.view(), st);
    mmp_block_factor_solve(nc, w.tl_pivots.view(), w.tl_resid.view(), w.tl_step.view());
    mmp_block_resolve(nc, w.tl_pivots.view());
    benchmark::DoNotOptimize(w.tl_step.data());
  }
  state.counters["system_status"] = st;
  deallocate_mmp();
}
BENCHMARK(BM_TielineUpdateIteration)->Arg(15)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_InitialTielines(benchmark::State& state) {
  const int nc = int(state.range(0));
  load_oil(nc);
  allocate_mmp(nc);
  mmp_work_record& w = mmp_work;
  int st = 0;
  double p = kP;
  for (auto _ : state) {
    p = kP;
    mmp_initial_tielines(nc, kT, p, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                         w.tl_start_y.view(), w.tl_start_beta, st);
    benchmark::DoNotOptimize(w.tl_start_beta.data());
  }
  state.counters["status"] = st;
  state.counters["p_atm"] = p;
  deallocate_mmp();
}
BENCHMARK(BM_InitialTielines)->Arg(15)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
