// Capillary phase envelope: one dew-point line of a 4-component gas in a
// pore of 1e-8 m (radius continuation included), and the bubble-start line
// of a 15-component oil at 100 nm and 10 nm.
#include <benchmark/benchmark.h>

#include <string>

#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "thermo/phase_properties.h"

namespace {

using namespace varnok;

void capillary_line(benchmark::State& state, const envelope_test::reservoir_fluid& rf, double beta,
                    double t_listed, double radius) {
  const CompVec z = envelope_test::load(rf, 1);
  app_settings.ncomp = fluid.nc;
  estimate_parachors();
  DynVec<double> t(1001), p(2002);
  DynVec<std::string> labels(1001);
  DynMat<double> k(MAXNC, 1001);
  Vec<double, 1> t_list, p_list;
  t_list(1) = t_listed;
  int n = 0, status = 0;
  envelope_outcome e;
  for (auto _ : state) {
    double r = radius;
    e = phase_envelope_capillary(fluid.nc, r, z.view(), beta, t_list.view(), n, t.view(), p.view(),
                                 k.view(), status);
    benchmark::DoNotOptimize(n);
  }
  int marked = 0;
  for (int j = 1; j <= n; ++j) marked += e.split_at(j) ? 1 : 0;
  state.counters["points"] = n;
  state.counters["marked"] = marked;
  if (status != 0 || n < 10) state.SkipWithError("line not traced");
}

void BM_CapillaryEnvelopeGas4(benchmark::State& s) {
  capillary_line(s, envelope_test::gas4(), 1.0, 250.0, 1e-8);
}
// The argument is the pore radius in nm.
void BM_CapillaryEnvelopeOil15Bubble(benchmark::State& s) {
  capillary_line(s, envelope_test::oil15(), 0.0, 350.0, double(s.range(0)) * 1e-9);
}

BENCHMARK(BM_CapillaryEnvelopeGas4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapillaryEnvelopeOil15Bubble)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
