// The key tie-line MMP of a 15-component oil with a rich hydrocarbon gas
// and with CO2, and one MME series (C1 enriched with the rich gas).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/bench_cases.h"
#include "miscibility/mme_calculation.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "platform/script.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace {

using namespace varnok;

constexpr double kT = 360.0;  // K
constexpr int kNc = bench_cases::kOil15Nc;

CompVec setup() {
  test::load_standard_fluid(bench_cases::kOil15Codes, 3);
  eos_setup(kNc, 3, kT);
  CompVec oil;
  for (int i = 1; i <= kNc; ++i) oil(i) = bench_cases::kOil15[std::size_t(i - 1)];
  return oil;
}

CompVec rich_gas() {
  CompVec g;
  g(3) = 0.65, g(4) = 0.15, g(5) = 0.12, g(7) = 0.08;
  return g;
}

void run_mmp(benchmark::State& state, const CompVec& gas) {
  const CompVec oil = setup();
  double p = 0.0;
  int status = 0;
  for (auto _ : state) {
    double d = 0.0;
    int gw = 0, ow = 0, k = 0;
    status = 0;
    allocate_mmp(kNc);
    mmp_key_tielines(kNc, kT, oil, gas, p, status, gw, ow, d, k);
    deallocate_mmp();
    benchmark::DoNotOptimize(p);
  }
  state.counters["mmp_atm"] = p;
  state.counters["status"] = status;
}

void BM_MmpRichGas(benchmark::State& state) { run_mmp(state, rich_gas()); }
BENCHMARK(BM_MmpRichGas)->Unit(benchmark::kMillisecond);

void BM_MmpCo2(benchmark::State& state) {
  CompVec co2;
  co2(2) = 1.0;
  run_mmp(state, co2);
}
BENCHMARK(BM_MmpCo2)->Unit(benchmark::kMillisecond);

void BM_MmeSeries(benchmark::State& state) {
  const CompVec oil = setup();
  script_set({});  // a notice fails the script instead of waiting for a person
  CompVec c1;
  c1(3) = 1.0;
  const CompVec rich = rich_gas();
  DynVec<double> enrichment(2000), mmp(2000), mass(2000);
  int count = 0, status = 0;
  for (auto _ : state) {
    double t = kT;
    status = 0;
    mme_calculation(kNc, t, oil, c1, rich, enrichment, mmp, mass, count, status);
    benchmark::DoNotOptimize(mmp(1));
  }
  state.counters["levels"] = count;
  state.counters["status"] = status;
  script_clear();
}
BENCHMARK(BM_MmeSeries)->Unit(benchmark::kMillisecond);

}  // namespace
