/*
 * Opens sample fluids by answering the new-project dialogs from a script, then compares the
 * project state with a table of expected values. The load helper returns nothing: the tests read
 * the outcome from shared globals such as app_settings, fluid, feed_tables and exp_records. Each
 * test calls open_window() before its first load. The remaining tests cover one fluid's component
 * data in shown and internal units, the filling of the list, and the cancelled or empty choice.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "platform/resource_dialog.h"
#include "platform/script.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "project/registry_settings.h"
#include "project/units.h"
#include "sampledb/sample_chooser.h"
#include "sampledb/sample_db.h"
#include "tasks/results_log.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"
#include "ui/new_project.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

constexpr int kSampleChoice = 1051;

// The three strings run in parallel, one character per experiment, so they must have equal length;
// the length of kinds is also the expected experiment count. For fluid 3, "124mmmmm5" means nine
// experiments: types 1, 2 and 4, five mixtures of type 1, then type 5.
struct LoadCase {
  int fluid;
  int n_gas;
  int pvt_code;  // 0: no PVT-simulation input
  int pvt_points;
  bool viscosity;
  const char* kinds;       // per experiment: the kind digit, m a CME of a mixture
  const char* regression;  // per experiment: 1 used in regressions
  const char* gases;       // per experiment: the injection-gas index
  double t_res, psat;      // K, atm
  // Only the row of fluid 11 overrides this, with 1.
  int p_unit = 3;          // bar
};

// The first column serves both as the list entry to choose and as the sample_selector expected
// afterwards.
const LoadCase kLoads[] = {
    {1, 2, 3, 9, false, "15", "11", "11", 374.85, 95.633},
    {2, 2, 2, 10, false, "15", "10", "11", 372.05, 116.161},
    {3, 2, 2, 11, false, "124mmmmm5", "111111111", "111111111", 387.35, 252.258},
    {4, 2, 2, 10, false, "14mmmmmm5", "111111110", "111111111", 388.15, 316.013},
    {5, 4, 3, 15, false, "551244mmmmmmmmmmm", "00111111111111111", "12111311111111111", 394.25,
     143.893},
    {6, 3, 2, 10, false, "14mmmmm55", "111111100", "121111112", 383.15, 170.639},
    {7, 2, 2, 10, true, "15", "11", "11", 393.15, 151.887},
    {8, 1, 0, 0, false, "54", "10", "11", 393.15, 150.999},
    {9, 2, 2, 11, false, "1111254444", "1111111111", "1111111111", 394.25, 269.035},
    {10, 2, 2, 11, true, "154", "100", "111", 394.25, 242.487},
    {11, 2, 3, 10, false, "125", "110", "111", 373.75, 245.7, 1},
    {12, 2, 3, 10, true, "111124mmm5444", "1111111110000", "1111111111111", 376.45, 266.469},
    {13, 1, 2, 13, false, "124mmmmm5", "111111111", "111111111", 377.55, 168.764},
};

class SampleLoad : public testing::UiTest {
 protected:
  // "Create a new project", the database choice, then entry `entry` of the
  // fluid list (0: none) closed with `button`.
  void load(int entry, int button) {
    // Left empty for entry 0, so the dialog closes with no selection made.
    std::vector<DialogStep> steps;
    if (entry > 0) steps.push_back(test::chosen(kSampleListControl, entry));
    // The answers must be queued before newproject() runs, in the order in which the dialogs
    // appear.
    script_set({test::showing(kNewProjectDialog, {test::toggled(kSampleChoice, true)}, 1),
                test::showing(kFluidDatabaseDialog, steps, button)});
    newproject();
  }
};

// All the fluids are loaded in turn in one window without a reset, so a value left over from the
// previous fluid shows up as a mismatch.
TEST_F(SampleLoad, EachFluidOpensAsACharacterizedProjectWithItsExperiments) {
  open_window();
  for (const LoadCase& c : kLoads) {
    SCOPED_TRACE(c.fluid);
    // Neither 7 nor the pressure unit 2 is an expected result, so the checks below pass only if
    // the load overwrites both.
    app_settings.task_index = 7;
    app_settings.p_unit = 2;
    load(c.fluid, 1);
    ASSERT_FALSE(script_failed()) << script_diagnostic() << ::testing::PrintToString(transcript_lines());
    EXPECT_EQ(sample_selector, c.fluid);
    EXPECT_EQ(app_settings.project_open, 1);
    EXPECT_EQ(project_name, "Tevrand fluid " + std::to_string(c.fluid) + " (TV" +
                                std::to_string(c.fluid) + ").vnk");
    EXPECT_EQ(app_settings.ncomp, 15);
    EXPECT_EQ(app_settings.task_index, 1);
    EXPECT_EQ(app_settings.eos_code, 1);
    EXPECT_EQ(app_settings.t_unit, 1);
    EXPECT_EQ(app_settings.p_unit, c.p_unit);
    int logged = 0;
    for (int k = 1; k <= kLogCategories; ++k) logged += results_log.log_counts(k);
    EXPECT_EQ(logged, 0);
    EXPECT_EQ(char_input.characterized, 1);
    EXPECT_EQ(char_input.char_method, 1);
    EXPECT_TRUE(char_input.split_equal_mass);
    EXPECT_EQ(feed_tables.n_gas, c.n_gas);
    EXPECT_EQ(pvt_exp.defined, c.pvt_code != 0);
    EXPECT_EQ(pvt_exp.code, c.pvt_code);
    EXPECT_EQ(pvt_exp.npts, c.pvt_points);
    EXPECT_EQ(viscosity_input.defined, c.viscosity);
    EXPECT_TRUE(res_specs.has_t_psat);
    EXPECT_NEAR(res_specs.t_res, c.t_res, 1e-9);
    EXPECT_NEAR(res_specs.psat_exp, c.psat, 1e-9);
    EXPECT_GT(fluid.parachor(1), 1e-6);
    const std::string kinds = c.kinds;
    // Stops the test on a wrong count, since the loop below indexes the strings by experiment
    // number.
    ASSERT_EQ(exp_count, int(kinds.size()));
    for (int e = 1; e <= exp_count; ++e) {
      SCOPED_TRACE(e);
      const exp_record& x = exp_records(e);
      const char k = kinds[std::size_t(e - 1)];
      EXPECT_TRUE(x.in_use);
      // An m stands for type 1 with is_mixture set; a digit is the type itself.
      EXPECT_EQ(x.type, k == 'm' ? 1 : k - '0');
      EXPECT_EQ(x.is_mixture, k == 'm');
      EXPECT_EQ(x.in_regression, c.regression[e - 1] == '1');
      EXPECT_EQ(x.gas, c.gases[e - 1] - '0');
      EXPECT_DOUBLE_EQ(x.p, 100.0);  // the texts give no experiment pressure
    }
    // The unit codes became the user's settings.
    app_settings.p_unit = 2;
    // The unit was just set to 2, which no row expects, so the match below shows that the stored
    // setting was read back.
    int status = -9;
    read_units_reg(status);
    EXPECT_EQ(app_settings.p_unit, c.p_unit);
  }
}

TEST_F(SampleLoad, TabRecordOfFluid2GivesItsPseudoComponent) {
  open_window();
  load(2, 1);
  ASSERT_EQ(app_settings.project_open, 1);
  // Component 11 is index 10 here because the names count from 0, while tc and pc count from 1.
  EXPECT_EQ(fluid.comp_names[10], "C7-C12");
  EXPECT_DOUBLE_EQ(fluid_shown.tc(11), 633.49858);
  EXPECT_DOUBLE_EQ(fluid_shown.pc(11), 28.17160);
  // The shown record holds 28.17160 bar and the internal one atm, about 27.80, so the expected
  // value is converted first.
  double pc_atm = 0.0;
  p_from_disp(3, 28.17160, pc_atm);
  EXPECT_DOUBLE_EQ(fluid.pc(11), pc_atm);
}

// The fluid is the entry whose name the selection reads.
TEST_F(SampleLoad, SelectionIsMatchedByItsName) {
  open_window();
  DialogRecord d;
  ASSERT_TRUE(dialog_init(kFluidDatabaseDialog, d));
  int entries = -1;
  // Starts at -1 so that the 0 expected below must come from the call.
  dialog_get_int(d, kSampleListControl, entries, DIALOG_ENTRY_COUNT);
  EXPECT_EQ(entries, 0);  // the chooser fills the list
  dialog_uninit(d);
  // Entry 4, whose row in the table lists nine experiments.
  load(10 - 6, 1);
  EXPECT_EQ(sample_selector, 4);
  EXPECT_EQ(exp_count, 9);
}

TEST_F(SampleLoad, CancelOrNoSelectionLoadsNothing) {
  open_window();
  load(3, 2);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 0);
  EXPECT_EQ(sample_selector, 1);
  EXPECT_EQ(project_name, "New.vnk");
  // OK without a choice: no name matches, the reader finds an empty text.
  script_set({test::showing(kNewProjectDialog, {test::toggled(kSampleChoice, true)}, 1),
              test::showing(kFluidDatabaseDialog, {}, 1), test::ok_reply()});
  newproject();
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  // One past the thirteen fluids in the table, so it stands for none of them.
  EXPECT_EQ(sample_selector, 14);
  EXPECT_EQ(app_settings.project_open, 0);
  int boxes = 0;
  for (const TranscriptEntry& e : transcript()) {
    if (e.kind != "message") continue;
    ++boxes;
    EXPECT_EQ(e.title, "Error while loading file");
    // A search from the end limited to position 0 tests for a prefix, so the rest of the message
    // may vary.
    EXPECT_EQ(e.text.rfind("Invalid input format", 0), 0u) << e.text;
  }
  EXPECT_EQ(boxes, 1);
  // Nothing of the channel stays open.
  int status = -9;
  choose_sample_fluid(status);  // no script item: the dialog cannot be shown
  EXPECT_EQ(status, -1);
  close_sample_unit();
}

}  // namespace
}  // namespace varnok
