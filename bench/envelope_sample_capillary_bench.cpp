// Capillary envelope lines of a sample mixture where the split watch marks
// nothing: sample 9's oil with 50 % of its Gas 1, the dew-start line at the
// temperature of the sample's first swelling experiment, at a pore radius of
// 1 m (the plain line's course), 100 nm and 10 nm; and the plain line the
// envelope task traces for it at a radius above the capillary one. The fluid
// is loaded from the built-in database as a new project loads it.
#include <benchmark/benchmark.h>

#include "bench/sample_start.h"
#include "core/app_settings.h"
#include "equilibrium/capillary_envelope.h"
#include "experiments/exp_store.h"
#include "tests/sampledb/task_line.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

// (1 - f) of oil column 1 and f of gas column g, each normalised first.
CompVec mixture(int nc, int g, double f) {
  double so = 0.0, sg = 0.0;
  for (int i = 1; i <= nc; ++i) {
    so += feed_tables.oil_compositions(i, 1);
    sg += feed_tables.gas_compositions(i, g);
  }
  CompVec z;
  for (int i = 1; i <= nc; ++i)
    z(i) = (1.0 - f) * feed_tables.oil_compositions(i, 1) / so +
           f * feed_tables.gas_compositions(i, g) / sg;
  return z;
}

// The sample's swelling temperature (K), 0 where it has none.
double swelling_temperature() {
  for (int e = 1; e <= exp_count; ++e)
    if (exp_records(e).type == 4) return exp_records(e).t;
  return 0.0;
}

// The argument is the pore radius in nm.
void run(benchmark::State& state, int entry, int gas, double fraction, double beta) {
  if (!bench::load_sample(entry)) {
    state.SkipWithError("sample not loaded");
    return;
  }
  const double t_swell = swelling_temperature();
  if (!(t_swell > 0.0)) {
    state.SkipWithError("no swelling experiment");
    return;
  }
  estimate_parachors();
  const int nc = app_settings.ncomp;
  const CompVec z = mixture(nc, gas, fraction);
  DynVec<double> t(1001), p(2002);
  DynMat<double> k(MAXNC, 1001);
  Vec<double, 1> t_list;
  t_list(1) = t_swell;
  int n = 0, status = 0, marked = 0;
  for (auto _ : state) {
    eos_setup(nc, app_settings.eos_code, t_swell);
    double r = double(state.range(0)) * 1e-9;
    const envelope_outcome e = phase_envelope_capillary(nc, r, z.head(nc), beta, t_list.view(), n,
                                                        t.view(), p.view(), k.view(), status);
    marked = 0;
    for (int j = 1; j <= n; ++j) marked += e.split_at(j) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
  state.counters["points"] = n;
  state.counters["marked"] = marked;
  if (status != 0 || n < 10) state.SkipWithError("line not traced");
}

void BM_CapillaryEnvelopeSample9Gas50Dew(benchmark::State& s) { run(s, 9, 1, 0.5, 1.0); }

// The same mixture's plain dew line, as the envelope task traces it.
void BM_EnvelopeSample9Gas50Dew(benchmark::State& state) {
  if (!bench::load_sample(9)) {
    state.SkipWithError("sample not loaded");
    return;
  }
  const double t_swell = swelling_temperature();
  const CompVec z = mixture(app_settings.ncomp, 1, 0.5);
  test::task_line line;
  for (auto _ : state) {
    line = test::trace_task_line(app_settings.ncomp, z, 1.0, t_swell);
    benchmark::DoNotOptimize(line.n);
  }
  int marked = 0;
  for (int j = 1; j <= line.n; ++j) marked += line.end.split_at(j) ? 1 : 0;
  state.counters["points"] = line.n;
  state.counters["marked"] = marked;
  if (!(t_swell > 0.0) || line.n < 10) state.SkipWithError("line not traced");
}

BENCHMARK(BM_CapillaryEnvelopeSample9Gas50Dew)
    ->Arg(1000000000)
    ->Arg(100)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeSample9Gas50Dew)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnok
