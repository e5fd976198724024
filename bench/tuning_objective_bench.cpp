// One evaluation of the regression objective over a store of one
// experiment of each type (CME, DDE, CVD, swelling, MMP, separator test,
// viscosity) and the reservoir saturation pressure: the C1/nC4/nC10 oil of
// the tests under PR78 at 360 K, the C1-rich gas, viscosity model 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/app_settings.h"
#include "experiments/cme.h"
#include "experiments/exp_store.h"
#include "project/project_sections.h"
#include "regression/regression_settings.h"
#include "regression/tuning/regr_objective.h"
#include "regression/tuning/regress_selected.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"
#include "thermo/viscosity/viscosity_task.h"

namespace {

using namespace varnok;

constexpr double kT = 360.0;  // K
const std::vector<int> kCodes = {4, 8, 15};

void add(int type, std::initializer_list<int> codes, std::vector<std::vector<double>> rows) {
  exp_record& r = exp_records(++exp_count);
  r = exp_record{};
  r.in_use = r.in_regression = true;
  r.type = type;
  r.t = kT;
  r.gas = r.mix_gas = 1;
  r.p = 300.0;
  for (int c : codes) r.col_code(++r.cols) = c;
  r.rows = static_cast<int>(rows.size());
  for (int i = 1; i <= r.rows; ++i)
    for (int j = 1; j <= r.cols; ++j) r.table(i, j) = rows[std::size_t(i - 1)][std::size_t(j - 1)];
}

void setup() {
  test::load_standard_fluid(kCodes, 3);
  const int nc = static_cast<int>(kCodes.size());
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  app_settings.t_std = 288.15;
  app_settings.p_std = 1.0;
  app_settings.t_unit = app_settings.p_unit = 1;
  app_settings.bo_unit = app_settings.bg_unit = app_settings.rs_unit = 1;
  capillary_switch = false;
  eos_setup(nc, 3, kT);
  feed_tables = feed_tables_record{};
  feed_tables.n_oil = feed_tables.sel_oil = feed_tables.n_gas = 1;
  const double oil[] = {0.45, 0.20, 0.35};
  for (int i = 1; i <= nc; ++i) feed_tables.oil_compositions(i, 1) = oil[i - 1];
  feed_tables.gas_compositions(1, 1) = 0.90;
  feed_tables.gas_compositions(2, 1) = 0.10;
  viscosity_input = viscosity_input_record{};
  viscosity_input.model = 1;
  viscosity_input.npts = 2;
  res_specs = res_specs_record{true, false, kT, 150.0, 0.0};
  clear_experiments();
  const double ps = 150.0;
  add(1, {1, 4, 5, 14}, {{ps + 40, 700, 1, 0.8}, {0.8 * ps, 700, 1, 0.8}, {0.5 * ps, 700, 1, 0.8}});
  add(2, {1, 3, 5, 8, 9, 10, 14, 15},
      {{0.8 * ps, 700, 1, 1.3, 80, 90, 0.8, 0.01},
       {0.6 * ps, 700, 1, 1.3, 80, 90, 0.8, 0.01},
       {0.4 * ps, 700, 1, 1.3, 80, 90, 0.8, 0.01}});
  add(3, {1, 4, 10, 14}, {{ps, 700, 90, 0.8}, {0.8 * ps, 700, 90, 0.8}, {0.6 * ps, 700, 90, 0.8}});
  add(4, {7, 2, 4}, {{0.0, 150, 700}, {0.2, 200, 680}});
  add(5, {6}, {{250.0}});
  add(6, {1, 16, 8, 9},
      {{300.0, kT, 0, 0}, {200.0, kT, 0, 0}, {20.0, 310.0, 0, 0}, {1.0, 288.15, 1.3, 90}});
  add(7, {1, 17}, {{400.0, 0.5}, {300.0, 0.45}, {200.0, 0.4}, {100.0, 0.6}});
  regression_setup = regression_setup_record{};
  regression_setup.reg_param_sel(3, kRegrTc) = 1;
  fluid_saved = fluid;
}

void BM_RegrObjectiveFixtureStore(benchmark::State& state) {
  setup();
  const int m = regr_data_points();
  std::vector<double> f(std::size_t(m), 0.0);
  const double x[] = {1.01};
  for (auto _ : state) {
    regression_setup.reg_obj_calls = 1;  // a later evaluation: restore the base, apply x
    int iflag = 0;
    regr_objective(m, 1, VecView<const double>(x, 1), VecView<double>(f.data(), m), iflag);
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["m"] = m;
}
BENCHMARK(BM_RegrObjectiveFixtureStore)->Unit(benchmark::kMillisecond);

}  // namespace
