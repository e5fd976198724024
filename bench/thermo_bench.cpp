#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"
#include "thermo/standard_components.h"

// Every allocation of the process is counted, so a benchmark can show that
// its loop allocates nothing.
// (GCC warns about free() in a replaced operator delete; the pair is consistent.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocations{0};
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace varnok;

// A PR78 fluid of the first nc standard components (with their interaction
// coefficients), set up at 350 K; returns a decaying composition.
CompVec make_fluid(int nc) {
  fluid = fluid_record{};
  for (int k = 1; k <= nc; ++k) {
    const standard_component& s = standard_component_table[static_cast<std::size_t>(k - 1)];
    fluid.tc(k) = s.tc;
    fluid.pc(k) = s.pc;
    fluid.omega(k) = s.omega;
    fluid.mw(k) = s.mw;
    fluid.zcrit(k) = s.zcrit;
  }
  for (int a = 1; a <= nc; ++a)
    for (int b = 1; b <= nc; ++b)
      fluid.kij(a, b) = standard_kij_pr(a > b ? a : b, a < b ? a : b);
  eos_setup(nc, 3, 350.0);
  CompVec x;
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += (x(i) = 1.0 / (1.0 + 0.15 * i));
  for (int i = 1; i <= nc; ++i) x(i) /= s;
  return x;
}

void BM_FugacityDispatch(benchmark::State& state) {
  const int nc = static_cast<int>(state.range(0));
  const int level = static_cast<int>(state.range(1));
  const CompVec x = make_fluid(nc);
  eos_output_block& out = fluid.eos_out1;
  int flag = 0;
  double z = 0.0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    fugacity_dispatch(nc, level, 0, flag, 350.0, 100.0, z, x, out.lnphi, out.dlnphi_dt,
                      out.dlnphi_dp, out.dlnphi_dn, out.aux);
    benchmark::DoNotOptimize(z);
    benchmark::DoNotOptimize(out.lnphi.data());
  }
  state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
}
BENCHMARK(BM_FugacityDispatch)
    ->ArgNames({"nc", "level"})
    ->Args({4, 1})->Args({15, 1})->Args({40, 1})
    ->Args({4, 3})->Args({15, 3})->Args({40, 3});

void BM_EosPhaseLevel0(benchmark::State& state) {
  const int nc = static_cast<int>(state.range(0));
  const CompVec x = make_fluid(nc);
  double z = 0.0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    eos_phase(0, 0, 0, 350.0, 100.0, z, x, fluid.eos_out2.lnphi, fluid.eos_out2.dlnphi_dn);
    benchmark::DoNotOptimize(z);
  }
  state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
}
BENCHMARK(BM_EosPhaseLevel0)->ArgName("nc")->Arg(4)->Arg(15)->Arg(40);

}  // namespace
