// The saturation point of every sample oil solved at the temperature against
// the one taken from its traced envelope, at the reservoir temperature and
// 40 K either side.
#include <gtest/gtest.h>

#include <cmath>

#include "core/app_settings.h"
#include "equilibrium/saturation_pressure.h"
#include "experiments/saturation_point.h"
#include "project/project_sections.h"
#include "sampledb/sample_chooser.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

// Runs two saturation solvers on the first oil composition of sample fluids 1 to 13, opening each
// through scripted new-project dialogs. Each solver gets its own copy of the feed and its own
// result record, and the records are then compared field by field. A further call reaches the
// direct solver alone, because agreement by itself does not show that the direct route succeeded.
class SampleSaturation : public testing::UiTest {
 protected:
  void load(int entry) {
    // The answers are queued before newproject() runs, in the order its two dialogs appear.
    script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
    newproject();
  }
};

struct sat_out {
  double p_sat = 0.0, p_other = 0.0, v_dense = 0.0, v_feed = 0.0;
  CompVec x, y;
  // Starting at -1 makes a status the solver never sets fail the check for 0.
  int kind = -1, status = -1;
};

TEST_F(SampleSaturation, DirectSolveAgreesWithTheTrace) {
  open_window();
  for (int fluid_no = 1; fluid_no <= 13; ++fluid_no) {
    load(fluid_no);
    ASSERT_EQ(app_settings.project_open, 1);
    const int nc = app_settings.ncomp;
    CompVec z0;
    for (int i = 1; i <= nc; ++i) z0(i) = feed_tables.oil_compositions(i, 1);
    capillary_switch = false;
    for (const double dt : {-40.0, 0.0, 40.0}) {
      const double t = res_specs.t_res + dt;
      SCOPED_TRACE(::testing::Message() << "fluid " << fluid_no << " at " << t << " K");
      eos_setup(nc, app_settings.eos_code, t);
      CompVec zt = z0, zd = z0;
      sat_out tr, d;
      saturation_point_traced(nc, zt, t, tr.p_sat, tr.p_other, tr.v_dense, tr.v_feed, tr.x, tr.y,
                              tr.kind, tr.status);
      saturation_point(nc, zd, t, d.p_sat, d.p_other, d.v_dense, d.v_feed, d.x, d.y, d.kind,
                       d.status);
      // A failure here ends the whole test, so the ratios below never divide by an unsolved
      // result.
      ASSERT_EQ(tr.status, 0);
      ASSERT_EQ(d.status, 0);
      EXPECT_EQ(d.kind, tr.kind);
      EXPECT_NEAR(d.p_sat / tr.p_sat, 1.0, 1e-9) << d.p_sat << " " << tr.p_sat;
      EXPECT_NEAR(d.v_dense / tr.v_dense, 1.0, 1e-7);
      for (int i = 1; i <= nc; ++i) {
        // The tolerance is nearly absolute, so absent components cause no division by zero: 1e-7
        // at x = 0, 1.5e-7 at x = 0.5.
        EXPECT_NEAR(d.x(i), tr.x(i), 1e-7 * (1.0 + tr.x(i))) << "x " << i;
        EXPECT_NEAR(d.y(i), tr.y(i), 1e-7 * (1.0 + tr.y(i))) << "y " << i;
      }
      double p = 0.0;
      CompVec w;
      int status = -1;
      eos_temp_matrix(t);
      // Only the status matters here; p and w are not compared.
      saturation_pressure_direct(nc, zd, t, app_settings.env_p_start, app_settings.env_p_max, p,
                                 w, status);
      EXPECT_EQ(status, 0) << "the direct solve fell back";
    }
  }
}

}  // namespace
}  // namespace varnok
