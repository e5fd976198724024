// The swelling task's table of the sample fluids: every row, interpolated
// or computed, is its mixture's saturation pressure, the highest pressure at
// which the stability criterion finds the mixture unstable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "experiments/exp_store.h"
#include "miscibility/swelling_curve.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

class SampleSwellingRows : public testing::UiTest {
 protected:
  void load(int entry) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(entry));
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    ASSERT_FALSE(capillary_switch) << "the sample's pore radius of 1 m";
  }
  static int nc() { return app_settings.ncomp; }
  // Normalised column col of a composition table.
  static CompVec column(const decltype(feed_tables.oil_compositions)& table, int col) {
    CompVec z;
    double s = 0.0;
    for (int i = 1; i <= nc(); ++i) s += table(i, col);
    for (int i = 1; i <= nc(); ++i) z(i) = table(i, col) / s;
    return z;
  }
};

// The table of the task at the experiment's temperature with its gas, as
// the task runs it (oil and gas normalised, the fluid set up at T); rows
// from first_row on against the reference boundary of their mixture (the
// oil as the curve takes it, with 1e-15 of every component).
TEST_F(SampleSwellingRows, EveryRowIsItsMixturesSaturationPressure) {
  struct Case {
    int fluid, experiment, first_row;  // first_row < 0: the last -first_row rows
  };
  const Case cases[] = {{13, 3, 1}, {4, 2, -3}, {9, 7, -3}, {5, 5, -3}, {12, 6, -3}, {3, 3, -3}};
  for (const Case& c : cases) {
    load(c.fluid);
    ASSERT_GE(exp_count, c.experiment);
    const exp_record rec = exp_records(c.experiment);
    ASSERT_EQ(rec.type, 4) << "fluid " << c.fluid << " experiment " << c.experiment;
    const double t = rec.t;
    const CompVec oil = column(feed_tables.oil_compositions, 1);
    const CompVec gas = column(feed_tables.gas_compositions, rec.gas);
    eos_setup(nc(), app_settings.eos_code, t);
    DynVec<double> psat(2000), vsat(2000), frac(2000);
    DynVec<std::string> labels(2000);
    int n = 0, fcmp_found = 0, crit = 0, status = -1;
    double fcmp = 0.0;
    swelling_psat_curve(nc(), t, oil, gas, n, psat.view(), vsat.view(), frac.view(), labels.view(),
                        fcmp_found, fcmp, crit, status);
    ASSERT_EQ(status, 0) << "fluid " << c.fluid;
    ASSERT_GE(n, 51);
    CompVec base;
    double sum = 0.0;
    for (int i = 1; i <= nc(); ++i) sum += oil(i) + 1e-15;
    for (int i = 1; i <= nc(); ++i) base(i) = (oil(i) + 1e-15) / sum;
    const int first = c.first_row > 0 ? c.first_row : n + c.first_row + 1;
    for (int r = first; r <= n; ++r) {
      SCOPED_TRACE(::testing::Message()
                   << "fluid " << c.fluid << " experiment " << c.experiment << " at " << t
                   << " K, row " << r << " gas fraction " << frac(r) << " " << labels(r));
      CompVec z;
      for (int i = 1; i <= nc(); ++i) z(i) = frac(r) * gas(i) + (1.0 - frac(r)) * base(i);
      eos_setup(nc(), app_settings.eos_code, t);
      eos_temp_matrix(t);
      const test::reference_boundary ref = test::reference_saturation(
          nc(), z, t, std::max(app_settings.env_p_max, 1.2 * psat(r)), 1.0, 1e-7);
      ASSERT_EQ(ref.kind, 0) << "row " << psat(r) << " atm";
      EXPECT_NEAR(psat(r) / ref.p, 1.0, 1e-3) << "row " << psat(r) << " reference " << ref.p;
    }
  }
}

}  // namespace
}  // namespace varnok
