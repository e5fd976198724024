// "Match Psat" from the main window: its command row, the links to the
// grids that start-up binds, and an accepted match that every grid shows.
#include <algorithm>
#include <cmath>
#include <string>

#include "characterization/char_input.h"
#include "characterization/characterize.h"
#include "core/app_settings.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/work_progress.h"
#include "tests/script_items.h"
#include "tests/tuning/char_oil_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"
#include "tuning/psat_match.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "sampledb/sample_chooser.h"

namespace varnok {
namespace {

class PsatMatchCommand : public testing::UiTest {
 protected:
  // A characterized 15-component oil on the grids, with its measured
  // saturation pressure 8 atm above its own at 350 K.
  void open_characterized_oil() {
    open_window();
    app_settings.project_open = 1;
    app_settings.t_unit = app_settings.p_unit = 1;
    app_settings.eos_code = 1;
    app_settings.task_t = 350.0;
    feed_tables.n_oil = 1;
    test::set_char_oil_input();
    int status = 0;
    characterize_fluid(status);
    ASSERT_EQ(status, 0);
    int mode = 2;
    disp_crit_prop(mode);
    mode = 2;
    disp_kij(mode);
    mode = 2;
    disp_fluid_grids(mode);
    res_specs = res_specs_record{};
    res_specs.has_t_psat = true;
    res_specs.t_res = 350.0;
    res_specs.tune_param = 2;
    psat_objective(1.0);
    fluid = fluid_saved;
    res_specs.obj_calls = 0;
    res_specs.psat_exp = res_specs.psat_calc + 8.0;
  }
};

TEST_F(PsatMatchCommand, StartUpBindsTheGridsAndTheCommand) {
  open_window();
  EXPECT_EQ(fluid_grid_hooks.get_crit_grid, &get_crit_grid);
  EXPECT_EQ(fluid_grid_hooks.get_kij_grid, &get_kij_grid);
  EXPECT_EQ(fluid_grid_hooks.get_fluid_grids, &get_fluid_grids);
  EXPECT_EQ(fluid_grid_hooks.disp_crit_prop, &disp_crit_prop);
  EXPECT_EQ(fluid_grid_hooks.disp_kij, &disp_kij);
  EXPECT_EQ(fluid_grid_hooks.disp_fluid_grids, &disp_fluid_grids);
  const command_row* row = find_command(25000);
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->run, nullptr);
}

// After Accept the grids hold the tuned fluid: reading them back keeps it.
TEST_F(PsatMatchCommand, AcceptedMatchSurvivesTheNextReadBack) {
  open_characterized_oil();
  const double tc_before = fluid.tc(12);
  script_set({test::showing(kPsatMethodDialog, {test::toggled(kTuneTcRadio, true)}, 1),
              testing::action(kPsatAccept)});
  regress_psat();
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const double d = res_specs.psat_calc - res_specs.psat_exp;
  ASSERT_LE(d * d, kPsatMatchLimit);
  const fluid_record tuned = fluid;
  EXPECT_NE(tuned.tc(12), tc_before);

  int status = 0;
  get_crit_grid(status);
  ASSERT_EQ(status, 0);
  get_kij_grid(status);
  get_fluid_grids(status);
  for (int i = 1; i <= 15; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_NEAR(fluid.tc(i), tuned.tc(i), 1e-5);
    EXPECT_NEAR(feed_tables.oil_compositions(i, 1), tuned.char_z(i), 1e-9);
  }
}


// Reject after a match from a freshly loaded sample gives back every store as
// loaded: the loaded fluid's char_z is not the oil's, so nothing may be
// copied from it into the oil columns.
TEST_F(PsatMatchCommand, RejectAfterASampleLoadLeavesTheOilsAsLoaded) {
  open_window();
  script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 7)}, 1)});
  newproject();
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.project_open, 1);
  ASSERT_TRUE(res_specs.has_t_psat);
  const fluid_record fluid_before = fluid;
  const auto oils_before = feed_tables.oil_compositions;
  const int n = app_settings.ncomp;

  script_set({test::showing(kPsatMethodDialog, {test::toggled(kTuneTcRadio, true)}, 1),
              testing::action(kPsatReject)});
  regress_psat();
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.ncomp, n);
  for (int j = 1; j <= kFeedCols; ++j)
    for (int i = 1; i <= n; ++i) {
      SCOPED_TRACE("oil " + std::to_string(j) + ", component " + std::to_string(i));
      EXPECT_EQ(feed_tables.oil_compositions(i, j), oils_before(i, j));
    }
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_EQ(fluid.tc(i), fluid_before.tc(i));
    EXPECT_EQ(fluid.pc(i), fluid_before.pc(i));
    EXPECT_EQ(fluid.char_z(i), fluid_before.char_z(i));
    for (int j = 1; j <= n; ++j) EXPECT_EQ(fluid.kij(i, j), fluid_before.kij(i, j));
  }
  // The Oils page shows the loaded oil: reading it back changes nothing.
  int status = 0;
  get_fluid_grids(status);
  ASSERT_EQ(status, 0);
  for (int i = 1; i <= n; ++i)
    EXPECT_NEAR(feed_tables.oil_compositions(i, 1), oils_before(i, 1), 1e-9) << i;
}

// Sample fluid 13 matched by the Mw of its plus fraction ends "Regression
// out of bounds": the fluid in memory is then the loaded one, the grids show
// it (reading them back changes nothing), and the continuity warning that
// the evaluations repeat is shown once.
TEST_F(PsatMatchCommand, MwMatchOfSample13OutOfBoundsKeepsTheLoadedFluidOnTheGrids) {
  open_window();
  script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 13)}, 1)});
  newproject();
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.project_open, 1);
  ASSERT_TRUE(res_specs.has_t_psat);
  const int n = app_settings.ncomp;
  const fluid_record loaded = fluid;
  const auto oils = feed_tables.oil_compositions;

  script_set({test::showing(kPsatMethodDialog, {test::toggled(kTuneMwRadio, true)}, 1),
              test::ok_reply(), test::ok_reply()});
  regress_psat();
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  int warnings = 0, out_of_bounds = 0;
  for (const std::string& l : transcript_lines()) {
    warnings += l.starts_with("message: Continuity problem in characterization");
    out_of_bounds += l.starts_with("message: Regression out of bounds");
  }
  EXPECT_EQ(warnings, 1);
  ASSERT_EQ(out_of_bounds, 1);
  // The search showed the progress window and closed it.
  const std::vector<std::string> seen = transcript_lines();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "dialog: Calculation in progress | 237"),
            seen.end());
  EXPECT_FALSE(work_progress_open());

  ASSERT_EQ(app_settings.ncomp, n);
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_EQ(fluid.tc(i), loaded.tc(i));
    EXPECT_EQ(fluid.pc(i), loaded.pc(i));
    EXPECT_EQ(fluid.mw(i), loaded.mw(i));
    EXPECT_EQ(fluid.omega(i), loaded.omega(i));
    EXPECT_EQ(fluid_saved.mw(i), loaded.mw(i));
    EXPECT_EQ(feed_tables.oil_compositions(i, 1), oils(i, 1));
  }
  int status = 0;
  get_crit_grid(status);
  ASSERT_EQ(status, 0);
  get_kij_grid(status);
  get_fluid_grids(status);
  ASSERT_EQ(app_settings.ncomp, n);
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("read back, component " + std::to_string(i));
    EXPECT_NEAR(fluid.tc(i), loaded.tc(i), 1e-4 * loaded.tc(i));
    EXPECT_NEAR(fluid.pc(i), loaded.pc(i), 1e-4 * loaded.pc(i));
    EXPECT_NEAR(fluid.mw(i), loaded.mw(i), 1e-4 * loaded.mw(i));
    EXPECT_NEAR(fluid.omega(i), loaded.omega(i), 1e-4);
    EXPECT_NEAR(feed_tables.oil_compositions(i, 1), oils(i, 1), 1e-9);
  }
}

}  // namespace
}  // namespace varnok
