// The regression of sample fluid 1 from the built-in database (15
// components, SRK, a CME and a slimtube MMP with the reservoir saturation
// pressure): the fluid and its experiments loaded as the database loads
// them, then the least-squares fit of lumped multipliers of its five
// pseudo-components (Tc and Pc; Tc, Pc and omega), each evaluation simulating
// every selected experiment. Beside it, the same fit on CME and DDE data of
// other sample fluids, in the bulk and in a 10 nm pore.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/sample_start.h"
#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "platform/gui_kit.h"
#include "project/project_file.h"
#include "project/project_sections.h"
#include "regression/regression_driver.h"
#include "regression/regression_settings.h"
#include "sampledb/sample_db.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/text_page.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"
#include "tuning/regr_objective.h"
#include "tuning/regress_selected.h"

namespace varnok {
namespace {

// Lumped multipliers of the plus fraction's pseudo-components: Tc and Pc,
// and the acentric factor when kinds is 3.
void select_parameters(int kinds) {
  regression_setup = regression_setup_record{};
  regression_setup.reg_strategy = 1;
  for (int c = 11; c <= 15; ++c) {
    regression_setup.reg_param_sel(c, kRegrTc) = 1;
    regression_setup.reg_param_sel(c, kRegrPc) = 1;
    if (kinds >= 3) regression_setup.reg_param_sel(c, kRegrOmega) = 1;
  }
}

struct fit_run {
  int info = 0, evaluations = 0, m = 0, n = 0, experiments = 0;
};

// One fit of the loaded fluid's selected data from unit multipliers inside
// the multipliers' limits, as the command runs it, the clock running from the
// solver's start to its end.
void timed_fit(benchmark::State& state, bool run, fit_run& out) {
  fluid_saved = fluid;
  regression_setup.reg_obj_calls = 0;
  const int nc = app_settings.ncomp;
  out.m = regr_data_points();
  const std::vector<regr_parameter> layout = regr_parameter_layout(nc);
  out.n = int(layout.size());
  const lm_bounds bounds = regr_parameter_bounds(layout);
  seed_regr_kij(nc);
  DynVec<double> x(out.n);
  x.fill(1.0);
  open_scratch(kRegressionLogChannel);
  regression_residuals.objective = regr_objective;
  message_buffer.clear();
  set_text_window("", 0, 0);  // the log's field made before the clock runs
  regression_active = true;
  state.ResumeTiming();
  if (run) regression_driver(out.m, out.n, x.view(), out.info, &bounds);
  state.PauseTiming();
  out.evaluations = regression_setup.reg_obj_calls;
  close_scratch(kRegressionLogChannel);
  regression_active = false;
}

void report_fit(benchmark::State& state, const fit_run& r) {
  state.counters["evaluations"] = r.evaluations;
  state.counters["info"] = r.info;
  state.counters["m"] = r.m;
  state.counters["n"] = r.n;
  state.counters["experiments"] = r.experiments;
  state.counters["avg_error_pct"] = regression_setup.regr_average_error;
}

void BM_RegressionSampleFluid1(benchmark::State& state) {
  fit_run r;
  for (auto _ : state) {
    state.PauseTiming();
    const bool loaded = bench::load_sample(1);
    r.experiments = exp_count;
    select_parameters(int(state.range(0)));
    // Argument 2: 1 the capillary switch as a processed task sets it from
    // the pore radius (off at the default 1 m); 0 as the start-up leaves it
    // (on), for a regression run before any task.
    capillary_switch = state.range(1) == 1 ? pore_radius <= 0.1 : true;
    timed_fit(state, loaded, r);
    state.ResumeTiming();
  }
  report_fit(state, r);
}
BENCHMARK(BM_RegressionSampleFluid1)
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// "Regress selected data" on a sample fluid with its CME and DDE experiments
// selected (the others left out) and Tc and Pc of its last five components,
// at the default radius of 1 m or in a pore typed into the pore-radius
// dialog. Arguments: the database entry; the radius in nm, 0 for 1 m.
void BM_RegressionCmeDde(benchmark::State& state) {
  fit_run r;
  for (auto _ : state) {
    state.PauseTiming();
    const bool loaded = bench::load_sample(int(state.range(0)));
    r.experiments = 0;
    for (int a = 1; a <= exp_count; ++a) {
      exp_records(a).in_regression = exp_records(a).type == 1 || exp_records(a).type == 2;
      if (exp_records(a).in_regression) ++r.experiments;
    }
    const int nc = app_settings.ncomp;
    regression_setup = regression_setup_record{};
    regression_setup.reg_strategy = 1;
    for (int c = std::max(1, nc - 4); c <= nc; ++c) {
      regression_setup.reg_param_sel(c, kRegrTc) = 1;
      regression_setup.reg_param_sel(c, kRegrPc) = 1;
    }
    set_pore_radius(state.range(1) > 0 ? double(state.range(1)) * 1e-9 : 1.0);
    timed_fit(state, loaded && r.experiments > 0, r);
    set_pore_radius(1.0);
    state.ResumeTiming();
  }
  report_fit(state, r);
}
BENCHMARK(BM_RegressionCmeDde)
    ->ArgsProduct({{3, 4, 11, 13}, {0, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace varnok
