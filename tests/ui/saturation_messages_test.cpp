// "Bubble point P" and "Dew point P" run from the panel on sample fluids
// where the feed has no point of the asked kind (a point of the other kind,
// or a feed still two-phase at the envelope settings' maximum pressure,
// checked against the boundary that the stability criterion alone gives):
// the page shows the refusal and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "core/app_settings.h"
#include "experiments/exp_store.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "sampledb/sample_chooser.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/results_log.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/script_items.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/composition_grids.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

class SaturationMessages : public testing::UiTest {
 protected:
  void load(int entry) {
    open_window();
    reset_log();
    script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
    script_clear();
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
  }
  static int nc() { return app_settings.ncomp; }
  static CompVec column(const Mat<double, 40, kFeedCols>& m, int col) {
    CompVec z;
    double s = 0.0;
    for (int i = 1; i <= nc(); ++i) s += m(i, col);
    for (int i = 1; i <= nc(); ++i) z(i) = m(i, col) / s;
    return z;
  }
  // Oil 1 as the user types it: (1 - f) of the oil and f of gas g.
  static void mix_into_oil(int g, double f) {
    const CompVec zo = column(feed_tables.oil_compositions, 1);
    const CompVec zg = column(feed_tables.gas_compositions, g);
    for (int i = 1; i <= nc(); ++i)
      feed_tables.oil_compositions(i, 1) = (1.0 - f) * zo(i) + f * zg(i);
    int mode = 2;
    disp_fluid_grids(mode);
  }
  // "Process task" for the task at t (K), the oil the feed.
  static void run_task(int task, double t_k) {
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, 1);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, 0);
    double t_shown = 0.0;
    temp_to_disp(app_settings.t_unit, t_k, t_shown);
    GMSETVALUESETTING(main_widgets.t_entry, t_shown);
    for (int k = 1; k <= kTaskCount; ++k)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == task);
    run_command(7001);
  }
  // The feed as the run took it: the Oils grid read back.
  static CompVec run_feed() { return column(feed_tables.oil_compositions, 1); }
  static test::reference_boundary reference(const CompVec& z, double t) {
    eos_setup(nc(), app_settings.eos_code, t);
    eos_temp_matrix(t);
    return test::reference_saturation(nc(), z, t, app_settings.env_p_max, 1.0, 1e-7);
  }
  // True when the trial phase w is denser than z (mass per volume, Mw / Z
  // at one T and P: a molar volume alone would rank a light gas under
  // pressure as the denser).
  static bool denser(const CompVec& w, const CompVec& z, double t, double p) {
    CompVec lnphi;
    double zw = 0.0, zz = 0.0, mw_w = 0.0, mw_z = 0.0;
    test::reference_lnphi(nc(), w, t, p, lnphi, zw);
    test::reference_lnphi(nc(), z, t, p, lnphi, zz);
    for (int i = 1; i <= nc(); ++i) {
      mw_w += w(i) * fluid.mw(i);
      mw_z += z(i) * fluid.mw(i);
    }
    return mw_w / zw > mw_z / zz;
  }
};

std::string refusal(int task) {
  return task == 4 ? " No bubble point found\n\n Please check phase envelope"
                   : " No dew point found\n\n Please check phase envelope";
}

// Fluid 4's oil with 41 % of its gas is past its critical point at 300 K:
// its saturation point is a dew point, which "Bubble point P" refuses; the
// oil alone, the converse.
TEST_F(SaturationMessages, APointOfTheOtherKindIsRefused) {
  struct Case {
    const char* name;
    double gas_fraction;
    int asked;  // task 4 or 5
  };
  const Case cases[] = {
      {"fluid 4 oil + 41 % Gas 1", 0.41, 4},
      {"fluid 4 oil", 0.0, 5},
  };
  const double t = 300.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(4);
    ASSERT_EQ(app_settings.p_unit, 3);  // bar
    if (c.gas_fraction > 0.0) mix_into_oil(1, c.gas_fraction);
    run_task(c.asked, t);
    EXPECT_EQ(page(), refusal(c.asked));
    EXPECT_EQ(log_entry_total(), 0);

    // The highest unstable pressure of the stability criterion alone, and
    // the kind of its incipient phase.
    const CompVec z = run_feed();
    const test::reference_boundary r = reference(z, t);
    ASSERT_EQ(r.kind, 0);
    EXPECT_EQ(denser(r.w, z, t, r.p), c.asked == 4) << "a dew point's incipient phase is denser";

    // The other task reports that point.
    run_task(c.asked == 4 ? 5 : 4, t);
    const double reported = c.asked == 4 ? dew_result.dew_p : bubble_result.bub_p;  // bar
    EXPECT_NEAR(reported, r.p * 1.01325, 0.0051 + 1e-6 * r.p) << page();
    EXPECT_EQ(log_entry_total(), 1);
  }
}

// Fluid 9's oil with its Gas 1 half and half at 175 K is still two-phase at
// the envelope settings' maximum pressure: both tasks refuse.
TEST_F(SaturationMessages, TwoPhaseAtTheMaximumPressureIsRefused) {
  load(9);
  mix_into_oil(1, 0.5);
  const double t = 175.0;
  for (const int task : {4, 5}) {
    SCOPED_TRACE(task);
    run_task(task, t);
    EXPECT_EQ(page(), refusal(task));
  }
  EXPECT_EQ(log_entry_total(), 0);
  // The stability criterion agrees: a trial phase lowers the Gibbs energy
  // of the feed at the maximum pressure.
  const CompVec z = run_feed();
  eos_setup(nc(), app_settings.eos_code, t);
  eos_temp_matrix(t);
  EXPECT_TRUE(test::reference_stability(nc(), z, t, app_settings.env_p_max).unstable);
}

// The same mixture flashed 10 % below its dew point at 300 K: a gas and a
// liquid near their critical point, both liquid-like. The report gives
// their (small) parachor tension and no note that it does not apply.
TEST_F(SaturationMessages, ANearCriticalFlashShowsItsTensionAlone) {
  load(4);
  mix_into_oil(1, 0.41);
  run_task(5, 300.0);
  const double p_dew = dew_result.dew_p;  // bar
  ASSERT_GT(p_dew, 300.0) << page();
  GMSETVALUESETTING(main_widgets.p_entry, 0.9 * p_dew);
  run_task(2, 300.0);
  const std::string shown = page();
  const flash_result_record& f = flash_result;
  ASSERT_EQ(f.flash_phase_flag, 1) << shown;
  EXPECT_NE(shown.find(" IFT [mN/m] "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Both phases are liquids"), std::string::npos) << shown;
  EXPECT_GT(f.flash_ift, 0.0);
  EXPECT_LT(f.flash_ift, 0.1) << "near the critical point the tension nearly vanishes";
}

}  // namespace
}  // namespace varnok
