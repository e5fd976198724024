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

void BM_RegressionSampleFluid1(benchmark::State& state) {
  int info = 0, evaluations = 0, m = 0, n = 0, experiments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool loaded = bench::load_sample(1);
    experiments = exp_count;
    select_parameters(int(state.range(0)));
    // Argument 2: 1 the capillary switch as a processed task sets it from
    // the pore radius (off at the default 1 m); 0 as the start-up leaves it
    // (on), for a regression run before any task.
    capillary_switch = state.range(1) == 1 ? pore_radius <= 0.1 : true;
    fluid_saved = fluid;
    regression_setup.reg_obj_calls = 0;
    const int nc = app_settings.ncomp;
    m = regr_data_points();
    n = int(regr_parameter_layout(nc).size());
    seed_regr_kij(nc);
    DynVec<double> x(n);
    x.fill(1.0);
    open_scratch(kRegressionLogChannel);
    regression_residuals.objective = regr_objective;
    message_buffer.clear();
    regression_active = true;
    state.ResumeTiming();
    if (loaded) regression_driver(m, n, x.view(), info);
    state.PauseTiming();
    evaluations = regression_setup.reg_obj_calls;
    close_scratch(kRegressionLogChannel);
    state.ResumeTiming();
  }
  state.counters["evaluations"] = evaluations;
  state.counters["info"] = info;
  state.counters["m"] = m;
  state.counters["n"] = n;
  state.counters["experiments"] = experiments;
  state.counters["avg_error_pct"] = regression_setup.regr_average_error;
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
  int info = 0, evaluations = 0, m = 0, n = 0, experiments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool loaded = bench::load_sample(int(state.range(0)));
    experiments = 0;
    for (int a = 1; a <= exp_count; ++a) {
      exp_records(a).in_regression = exp_records(a).type == 1 || exp_records(a).type == 2;
      if (exp_records(a).in_regression) ++experiments;
    }
    const int nc = app_settings.ncomp;
    regression_setup = regression_setup_record{};
    regression_setup.reg_strategy = 1;
    for (int c = std::max(1, nc - 4); c <= nc; ++c) {
      regression_setup.reg_param_sel(c, kRegrTc) = 1;
      regression_setup.reg_param_sel(c, kRegrPc) = 1;
    }
    set_pore_radius(state.range(1) > 0 ? double(state.range(1)) * 1e-9 : 1.0);
    fluid_saved = fluid;
    m = regr_data_points();
    n = int(regr_parameter_layout(nc).size());
    seed_regr_kij(nc);
    DynVec<double> x(n);
    x.fill(1.0);
    open_scratch(kRegressionLogChannel);
    regression_residuals.objective = regr_objective;
    message_buffer.clear();
    set_text_window("", 0, 0);  // the log's field made before the clock runs
    regression_active = true;
    state.ResumeTiming();
    if (loaded && experiments > 0) regression_driver(m, n, x.view(), info);
    state.PauseTiming();
    evaluations = regression_setup.reg_obj_calls;
    close_scratch(kRegressionLogChannel);
    regression_active = false;
    set_pore_radius(1.0);
    state.ResumeTiming();
  }
  state.counters["evaluations"] = evaluations;
  state.counters["info"] = info;
  state.counters["m"] = m;
  state.counters["n"] = n;
  state.counters["experiments"] = experiments;
  state.counters["avg_error_pct"] = regression_setup.regr_average_error;
}
BENCHMARK(BM_RegressionCmeDde)
    ->ArgsProduct({{3, 4, 11, 13}, {0, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace varnok
