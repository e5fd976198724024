// Saturation points of sample mixtures in small pores against the bulk point
// of the same mixture: the fluid loaded from the built-in database as a new
// project loads it, each oil with a fraction of the gas of its first swelling
// experiment, the radius set through its one writer as the pore-radius
// dialog sets it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "bench/sample_start.h"
#include "bench/saturation_calls.h"
#include "core/app_settings.h"
#include "experiments/exp_store.h"
#include "experiments/saturation_point.h"
#include "platform/gui_kit.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "sampledb/sample_db.h"
#include "stores/main_widgets.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

// The argument is the pore radius in nm, 0 the bulk (the default 1 m).
void run(benchmark::State& state, int entry, double fraction, double t, int gas = 0) {
  CompVec z0;
  if (!bench::load_sample(entry) || !bench::oil_with_gas(app_settings.ncomp, fraction, z0, gas)) {
    state.SkipWithError("sample not loaded");
    return;
  }
  const int nc = app_settings.ncomp;
  set_pore_radius(state.range(0) > 0 ? double(state.range(0)) * 1e-9 : 1.0);
  eos_setup(nc, app_settings.eos_code, t);
  bench::time_saturation_point(state, nc, z0, t);
  set_pore_radius(1.0);
}

void BM_PoreSaturationSample1Oil280(benchmark::State& s) { run(s, 1, 0.0, 280.0); }
void BM_PoreSaturationSample9Gas40(benchmark::State& s) { run(s, 9, 0.4, 300.0); }
void BM_PoreSaturationSample9Gas40At400(benchmark::State& s) { run(s, 9, 0.4, 400.0); }
void BM_PoreSaturationSample9Gas60(benchmark::State& s) { run(s, 9, 0.6, 300.0); }
void BM_PoreSaturationSample10Gas95(benchmark::State& s) { run(s, 10, 0.95, 450.0); }
void BM_PoreSaturationSample8Gas60(benchmark::State& s) { run(s, 8, 0.6, 620.0); }
// The sweep's worst against the bulk call at 10 nm, and one whose trial
// stopped without a verdict ran a pore flash.
void BM_PoreSaturationSample8Gas15At453(benchmark::State& s) { run(s, 8, 0.15, 453.15); }
void BM_PoreSaturationSample6Gas2At443(benchmark::State& s) { run(s, 6, 0.15, 443.15, 2); }
void BM_PoreSaturationSample8Gas95At403(benchmark::State& s) { run(s, 8, 0.95, 403.15); }
void BM_PoreSaturationSample8Gas50At353(benchmark::State& s) { run(s, 8, 0.50, 353.15); }
// The sweep's worst once the capillary pressure is solved with the point.
void BM_PoreSaturationSample6Gas55At403(benchmark::State& s) { run(s, 6, 0.55, 403.15); }

#define RADII ->Arg(0)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_PoreSaturationSample1Oil280) RADII;
BENCHMARK(BM_PoreSaturationSample9Gas40) RADII;
BENCHMARK(BM_PoreSaturationSample9Gas40At400) RADII;
BENCHMARK(BM_PoreSaturationSample9Gas60) RADII;
BENCHMARK(BM_PoreSaturationSample10Gas95) RADII;
BENCHMARK(BM_PoreSaturationSample8Gas60) RADII;
BENCHMARK(BM_PoreSaturationSample8Gas15At453) RADII;
BENCHMARK(BM_PoreSaturationSample6Gas2At443) RADII;
BENCHMARK(BM_PoreSaturationSample8Gas95At403) RADII;
BENCHMARK(BM_PoreSaturationSample8Gas50At353) RADII;
BENCHMARK(BM_PoreSaturationSample6Gas55At403) RADII;

}  // namespace
}  // namespace varnok
