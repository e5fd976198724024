// Capillary phase envelope: one dew-point line of a 4-component gas in a
// pore of 1e-8 m (radius continuation included).
#include <benchmark/benchmark.h>

#include <string>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "thermo/phase_properties.h"

namespace {

using namespace varnok;

void BM_CapillaryEnvelopeGas4(benchmark::State& state) {
  const CompVec z = envelope_test::load(envelope_test::gas4(), 1);
  app_settings.ncomp = fluid.nc;
  estimate_parachors();
  DynVec<double> t(1001), p(2002);
  DynVec<std::string> labels(1001);
  DynMat<double> k(MAXNC, 1001);
  Vec<double, 1> t_list, p_list;
  t_list(1) = 250.0;
  int n = 0, status = 0;
  for (auto _ : state) {
    double r = 1e-8;
    phase_envelope_capillary(fluid.nc, r, z.view(), 1.0, t_list.view(), n, t.view(), p.view(),
                             k.view(), status);
    benchmark::DoNotOptimize(n);
  }
  state.counters["points"] = n;
  if (status != 0 || n < 10) state.SkipWithError("line not traced");
}

BENCHMARK(BM_CapillaryEnvelopeGas4)->Unit(benchmark::kMillisecond);

}  // namespace
