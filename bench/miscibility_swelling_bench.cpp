// Swelling test: one saturation curve of the 15-component black oil with
// pure CO2 at 370 K (envelope search of the oil, continuation along the
// mixing line, resampling).
#include <benchmark/benchmark.h>

#include <string>

#include "core/arrays.h"
#include "miscibility/swelling_curve.h"
#include "tests/equilibrium/envelope_fluids.h"

namespace {

using namespace varnok;

void BM_SwellingCurveOil15Co2(benchmark::State& state) {
  constexpr double t = 370.0;  // K
  const CompVec oil = envelope_test::load(envelope_test::oil15(), 3, t);
  CompVec gas;
  gas(2) = 1.0;  // CO2
  DynVec<double> psat(2000), vsat(2000), frac(2000);
  DynVec<std::string> labels(2000);
  int n = 0, found = 0, crit = 0, status = 0;
  double fcmp = 0.0;
  for (auto _ : state) {
    swelling_psat_curve(15, t, oil, gas, n, psat.view(), vsat.view(), frac.view(), labels.view(),
                        found, fcmp, crit, status);
    benchmark::DoNotOptimize(psat.data());
  }
  state.counters["rows"] = n;
  state.counters["p_last"] = psat(n > 0 ? n : 1);
  if (status != 0) state.SkipWithError("swelling curve failed");
}

BENCHMARK(BM_SwellingCurveOil15Co2)->Unit(benchmark::kMillisecond);

}  // namespace
