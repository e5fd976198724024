// "PVT-Simulation" on sample fluid 4's oil, as the task leaves the feed
// selection (greyed on "Oil"): a depletion or expansion for a gas
// condensate says in its report that the feed has a bubble point; an
// experiment for an oil says nothing of the kind. The bubble point is the
// stability criterion's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "experiments/pvt_input_dialog.h"
#include "experiments/pvt_results.h"
#include "page_lines.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "pvt_dialog_steps.h"
#include "sampledb/sample_chooser.h"
#include "stores/main_widgets.h"
#include "tasks/results_log.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/script_items.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::action;
// A cell of the dialog's pressure grid.
WidgetChange cell_edit(int column, int row, std::string text) {
  return test::cell_edit(pvt_dialog.grid, column, row, std::move(text));
}
using test::click;
using test::typed_into;

constexpr char kBubbleNote[] = " The saturation point is a bubble point: at this temperature the";

class PvtFeedKind : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reset_log();
    script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 4)}, 1)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
    ASSERT_EQ(app_settings.p_unit, 3);  // bar
    script_clear();
    GMSETVALUESETTING(main_widgets.t_entry, 300.0);  // K
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
  }
  void TearDown() override {
    if (pvt_dialog.window != 0) pvt_dialog_close();
    UiTest::TearDown();
  }
  // The items through GMACTION and the dialogue; true when the last closed it.
  static bool act_on(std::vector<ScriptItem> items) {
    return test::pvt_dialog_steps(std::move(items));
  }
  // The task selected as a click on its toggle does it (the feed selection
  // greyed), then the experiment chosen in "PVT- Simulation" with three
  // pressures, OK, and "Process task".
  static void run_experiment(int code) {
    for (int k = 1; k <= kTaskCount; ++k) GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == 11);
    run_command(8011);
    ASSERT_EQ(state(main_widgets.oil_toggle), 0);
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    // Each step is built when the dialogue stands as the one before left it
    // (a count makes the grid anew).
    ASSERT_FALSE(act_on({action(code, click(pvt_dialog.toggles(code)))}));
    ASSERT_FALSE(
        act_on({action(kPvtDlgPressureCount, typed_into(pvt_dialog.pressure_count, "3"))}));
    ASSERT_TRUE(act_on({action(0, cell_edit(1, 1, "400")), action(0, cell_edit(1, 2, "200")),
                        action(0, cell_edit(1, 3, "100")), action(kPvtDlgOk)}));
    ASSERT_TRUE(pvt_exp.defined);
    ASSERT_EQ(pvt_exp.code, code);
    script_set({});
    run_command(7001);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
  }
};

TEST_F(PvtFeedKind, AnExperimentForAGasConditionOnAnOilSaysSo) {
  for (const int code : {kPvtCvd, kPvtCmeGas}) {
    SCOPED_TRACE(code);
    run_experiment(code);
    const std::string shown = page();
    ASSERT_NE(shown.find(" PVT-Simulation: "), std::string::npos) << shown;
    const std::size_t note = shown.find(kBubbleNote);
    EXPECT_NE(note, std::string::npos) << shown;
    // The note as one text, its line breaks read as blanks.
    std::string words = shown.substr(note == std::string::npos ? 0 : note, 200);
    for (std::size_t at = words.find("\n "); at != std::string::npos; at = words.find("\n "))
      words.replace(at, 2, " ");
    EXPECT_NE(words.find("the feed (\"Oil\" in the Feed selection) is an oil, while this "
                         "experiment is for a gas condensate."),
              std::string::npos)
        << words;
    EXPECT_LT(note, shown.find("  Pres     N")) << "the note stands above the tables";
    // The note's lines show whole on the page of a window of the first size.
    int note_lines = 0;
    bool in_note = false;
    for (const page_view::PageLine& line : page_view::page_lines_as_shown()) {
      if (line.text.rfind(" The saturation point is a", 0) == 0) in_note = true;
      if (!in_note) continue;
      if (line.text.empty()) break;
      ++note_lines;
      EXPECT_TRUE(line.whole) << "\"" << line.text << "\" ends at " << line.right << " px";
    }
    EXPECT_GE(note_lines, 2);
  }
  // The oil's saturation point at 300 K is a bubble point by the stability
  // criterion alone: the incipient phase is the lighter, at the pressure
  // the depletion reports.
  const int nc = app_settings.ncomp;
  CompVec z;
  for (int i = 1; i <= nc; ++i) z(i) = pvt_results.cme.feed(i);
  eos_setup(nc, app_settings.eos_code, 300.0);
  eos_temp_matrix(300.0);
  const test::reference_boundary r = test::reference_saturation(nc, z, 300.0, 1000.0, 1.0, 1e-7);
  ASSERT_EQ(r.kind, 0);
  EXPECT_NEAR(pvt_results.cvd.p_sat / r.p, 1.0, 1e-5);
  CompVec lnphi;
  double z_w = 0.0, z_z = 0.0, mw_w = 0.0, mw_z = 0.0;
  test::reference_lnphi(nc, r.w, 300.0, r.p, lnphi, z_w);
  test::reference_lnphi(nc, z, 300.0, r.p, lnphi, z_z);
  for (int i = 1; i <= nc; ++i) {
    mw_w += r.w(i) * fluid.mw(i);
    mw_z += z(i) * fluid.mw(i);
  }
  EXPECT_LT(mw_w / z_w, mw_z / z_z) << "a bubble point's incipient phase is the lighter";
}

TEST_F(PvtFeedKind, AnExperimentForAnOilOnTheOilSaysNothingOfTheKind) {
  for (const int code : {kPvtCmeOil, kPvtDde}) {
    SCOPED_TRACE(code);
    run_experiment(code);
    const std::string shown = page();
    ASSERT_NE(shown.find(" PVT-Simulation: "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("The saturation point is a"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace varnok
