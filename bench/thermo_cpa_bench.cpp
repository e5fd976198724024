// sCPA fugacity evaluation through the dispatcher at the full derivative level.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>

#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "thermo/standard_components.h"

namespace {

using namespace varnok;

// Fluid of standard components by code (the code is also the library cid).
int load_fluid(std::initializer_list<int> codes) {
  fluid = fluid_record{};
  int k = 0;
  for (int code : codes) {
    const standard_component& s = standard_component_table[static_cast<std::size_t>(code - 1)];
    ++k;
    fluid.cid(k) = code;
    fluid.tc(k) = s.tc;
    fluid.pc(k) = s.pc;
    fluid.omega(k) = s.omega;
    fluid.mw(k) = s.mw;
    fluid.zcrit(k) = s.zcrit;
  }
  return k;
}

void run(benchmark::State& state, std::initializer_list<int> codes, std::initializer_list<double> z,
         int sel) {
  const int nc = load_fluid(codes);
  const double t = 350.0, p = 100.0;
  eos_setup(nc, 4, t);
  CompVec x, lnphi, dt, dp, aux;
  CompMat dn;
  int i = 0;
  for (double v : z) x(++i) = v;
  int flag = 0;
  double zf = 0.0;
  for (auto _ : state) {
    fugacity_dispatch(nc, 4, sel, flag, t, p, zf, x, lnphi, dt, dp, dn, aux);
    benchmark::DoNotOptimize(lnphi);
  }
}

void BM_CpaWaterMethaneDecaneLiquid(benchmark::State& state) {
  run(state, {36, 4, 15}, {0.6, 0.3, 0.1}, 1);
}
void BM_CpaWaterMethaneDecaneMinG(benchmark::State& state) {
  run(state, {36, 4, 15}, {0.6, 0.3, 0.1}, 0);
}
void BM_CpaTwelveWithWaterAndMeg(benchmark::State& state) {
  run(state, {1, 2, 4, 5, 6, 8, 10, 12, 15, 20, 36, 38},
      {0.01, 0.02, 0.3, 0.05, 0.03, 0.02, 0.02, 0.03, 0.04, 0.03, 0.35, 0.1}, 0);
}

}  // namespace

BENCHMARK(BM_CpaWaterMethaneDecaneLiquid);
BENCHMARK(BM_CpaWaterMethaneDecaneMinG);
BENCHMARK(BM_CpaTwelveWithWaterAndMeg);
