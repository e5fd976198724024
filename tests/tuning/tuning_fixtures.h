// A store of our own for the regression tests: the comparison's C1/nC4/nC10
// oil and C1-rich gas, one experiment of each type measured by our own
// simulation of the base fluid, and a helper that plants measured values
// off the simulated ones by a known relative deviation per residual place.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "experiments/comparison/compare_values.h"
#include "platform/gui_kit.h"
#include "regression/regression_driver.h"
#include "regression/regression_settings.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "tests/comparison/comparison_fixtures.h"
#include "tuning/regr_objective.h"
#include "tuning/regress_selected.h"

namespace varnok::test {

class TuningTest : public ComparisonTest {
 protected:
  void SetUp() override {
    ComparisonTest::SetUp();
    viscosity_input.model = 1;
    regression_setup = regression_setup_record{};
    regression_active = false;
    fluid_saved = fluid;
    base = fluid;
    app_settings.project_open = 1;
    fluid_grid_hooks = {};
  }
  void TearDown() override {
    regression_setup = regression_setup_record{};
    regression_active = false;
    res_specs = res_specs_record{};
    app_settings.project_open = 0;
    ComparisonTest::TearDown();
  }

  static CompVec oil() {
    CompVec z;
    double sum = 0.0;
    comparison_oil(z, sum);
    return z;
  }

  static double base_psat() {
    double p = 0.0;
    int status = 0;
    compare_psat_value(oil(), kOil.t, p, status);
    EXPECT_EQ(status, 0);
    return p;
  }

  // One record of each type, all selected, and the reservoir saturation
  // pressure. Residual places in the objective's order:
  //   1 Psat; 2-10 CME (3 columns x 3 rows); 11-31 DDE (7 x 3); 32-40 CVD
  //   (3 x 3); 41-44 swelling (2 rows x 2 columns, row by row); 45 MMP;
  //   46-47 separator Bo, Rs; 48-51 viscosity. m = 61.
  void build_store() {
    const double ps = base_psat();
    res_specs.has_t_psat = true;
    res_specs.t_res = kOil.t;
    const double t = kOil.t;
    add_record(1, t, {1, 4, 5, 14}, {{ps + 40, 0, 0, 0}, {0.8 * ps, 0, 0, 0}, {0.5 * ps, 0, 0, 0}});
    add_record(2, t, {1, 3, 5, 8, 9, 10, 14, 15},
               {{0.8 * ps, 0, 0, 0, 0, 0, 0, 0},
                {0.6 * ps, 0, 0, 0, 0, 0, 0, 0},
                {0.4 * ps, 0, 0, 0, 0, 0, 0, 0}});
    add_record(3, t, {1, 4, 10, 14}, {{ps, 0, 0, 0}, {0.8 * ps, 0, 0, 0}, {0.6 * ps, 0, 0, 0}});
    add_record(4, t, {7, 2, 4}, {{0.0, 0, 0}, {0.2, 0, 0}});
    add_record(5, t, {6}, {{0.0}});
    const int sep = add_record(
        6, t, {1, 16, 8, 9},
        {{300.0, t, 0, 0}, {200.0, t, 0, 0}, {20.0, 310.0, 0, 0}, {1.0, 288.15, 1.0, 1.0}});
    exp_records(sep).p = 300.0;
    add_record(7, t, {1, 17}, {{400.0, 1}, {300.0, 1}, {200.0, 1}, {100.0, 1}});
    viscosity_input.npts = 2;
    for (int r = 1; r <= exp_count; ++r) exp_records(r).in_regression = true;
  }

  // measured := simulated / (1 + e(k)) at every residual place k of the
  // base fluid, so that the objective's residual k is e(k) times its weight.
  static void plant_measured(const std::function<double(int)>& e) {
    const CompVec z = oil();
    int k = 0;
    if (res_specs.has_t_psat) {
      double p = 0.0;
      int status = 0;
      compare_psat_value(z, res_specs.t_res, p, status);
      res_specs.psat_exp = p / (1.0 + e(++k));
    }
    compare_options options;
    options.cme_kind = 2;
    for (int r = 1; r <= exp_count; ++r) {
      exp_record& rec = exp_records(r);
      if (!rec.in_use || !rec.in_regression) continue;
      compare_record_result out;
      compare_record_values(r, z, out, options);
      auto plant = [&](int row, int column, double calc) {
        rec.table(row, column) = calc / (1.0 + e(++k));
      };
      if (rec.type == 4) {
        for (int j = 1; j <= out.blocks(1).rows; ++j)
          for (int b = 1; b <= out.n_blocks; ++b)
            plant(j, out.blocks(b).column, out.blocks(b).calc(j));
      } else if (rec.type == 6) {
        for (int b = 1; b <= out.n_blocks; ++b)
          plant(rec.rows, out.blocks(b).column, out.blocks(b).calc(1));
      } else if (rec.type == 7) {
        for (int j = 1; j <= rec.rows; ++j) plant(j, 2, out.blocks(1).calc(j));
      } else {
        for (int b = 1; b <= out.n_blocks; ++b)
          for (int j = 1; j <= out.blocks(b).rows; ++j)
            plant(j, out.blocks(b).column, out.blocks(b).calc(j));
      }
    }
  }

  fluid_record base;
};

}  // namespace varnok::test
