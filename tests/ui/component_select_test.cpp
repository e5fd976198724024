/*
 * Checks how chosen components become the current fluid, with its model code, feed tables, grids
 * and task titles. Most tests queue a filled-in dialog, run the command and then read the global
 * stores fluid, fluid_shown and app_settings. A status of 1 means that components were taken and 0
 * that the dialog was cancelled, in which case the stores must be as before. The list buttons are
 * tested apart from this, by calling the dialog's callback on a record that is never shown.
 */
#include "ui/component_select.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/resource_dialog.h"
#include "project_session.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::joined;
using testing::kPr76;
using testing::kPr78;
using testing::kScpa;
using testing::kSrk;
using testing::standard_components;

class ComponentSelect : public testing::UiTest {
 protected:
  // The window has to be open before a selection, because taking components also builds the grids
  // on its pages.
  void SetUp() override {
    UiTest::SetUp();
    open_window();
  }
  // Runs one selection ended with OK and returns its status. The status starts at -5, so a call
  // that never sets it cannot be mistaken for 1 or 0.
  int select(const std::vector<int>& codes, int radio) {
    script_set({standard_components(codes, radio)});
    int status = -5;
    select_components(status);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    return status;
  }
};

TEST_F(ComponentSelect, MethaneEthaneHeptaneUnderPr78) {
  ASSERT_EQ(select({4, 5, 12}, kPr78), 1);
  EXPECT_EQ(app_settings.ncomp, 3);
  EXPECT_EQ(app_settings.eos_code, 3);
  const int codes[] = {4, 5, 12};
  const char* names[] = {"Methane", "Ethane", "nC7"};
  // These are the shifts for the Peng-Robinson models; SRK has its own, as the nitrogen case below
  // shows.
  const double pr_shift[] = {-0.1595, -0.1134, 0.0033};
  // Parachors within 10 % of the tabulated 77, 108 and 312 of these alkanes.
  const double parachor[] = {77.0, 108.0, 312.0};
  // The fluid's accessors count from 1, while comp_names and the arrays here count from 0, hence k
  // - 1.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(fluid.cid(k), codes[k - 1]) << k;
    EXPECT_EQ(fluid.comp_names[k - 1], names[k - 1]);
    EXPECT_EQ(fluid.vshift(k), pr_shift[k - 1]) << k;
    // The tolerance is relative: for methane 10 % of 77 allows 69.3 to 84.7.
    EXPECT_NEAR(fluid.parachor(k), parachor[k - 1], 0.1 * parachor[k - 1]) << k;
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(fluid.kij(k, j), 0.0) << k << "," << j;
  }
  EXPECT_EQ(fluid.tc(3), 540.2);
  EXPECT_EQ(fluid.crit_visc(1), 152.93);
  // fluid_shown is a separate record that has to follow the new fluid; index 2 is the third
  // component.
  EXPECT_EQ(fluid_shown.comp_names[2], "nC7");
  // The grids are built from the new fluid.
  EXPECT_NE(main_widgets.tabs.crit_grid, 0);
  double value = 0.0;
  std::string text;
  // Column 1, row 2 of the grid: the name of the second component.
  GMENQCELLSETTING(main_widgets.tabs.crit_grid, 1, 2, value, text);
  EXPECT_EQ(text, "Ethane");
}

TEST_F(ComponentSelect, NitrogenMethanePairByModel) {
  // One pair under four models: the interaction coefficient must come from the chosen model's own
  // values, and the radio button must lead to the matching code.
  const struct {
    int radio, eos;
    double kij;
  } cases[] = {{kSrk, 1, 0.02}, {kPr76, 2, 0.025}, {kPr78, 3, 0.025}, {kScpa, 4, 0.0}};
  // Each pass selects over the fluid of the pass before, so a coefficient left from the last model
  // fails: sCPA must bring 0.025 back to 0.
  for (const auto& c : cases) {
    ASSERT_EQ(select({1, 4}, c.radio), 1);
    EXPECT_EQ(app_settings.eos_code, c.eos);
    EXPECT_EQ(fluid.kij(1, 2), c.kij) << c.eos;
    // The matrix is stored in full, so both halves have to be written.
    EXPECT_EQ(fluid.kij(2, 1), c.kij) << c.eos;
    EXPECT_EQ(fluid.kij(1, 1), 0.0);
    // Only SRK has a different shift for nitrogen; the other three cases share one value.
    EXPECT_EQ(fluid.vshift(1), c.eos == 1 ? -0.0079 : -0.1927) << c.eos;
  }
}

TEST_F(ComponentSelect, CancelChangesNothing) {
  ASSERT_EQ(select({4, 5}, kSrk), 1);
  // The window's close box: nothing changes.
  script_set({test::showing(kStandardComponentsDialog,
                            {test::chosen(1010, 6), test::pressed(1013)}, 2)});
  int status = -5;
  // The script moves a third component over before closing, so this shows that moves inside the
  // dialog do not reach the fluid without OK.
  select_components(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(app_settings.ncomp, 2);
  EXPECT_EQ(fluid.comp_names[1], "Ethane");
}

// OK with nothing selected is refused in the dialog, which comes back as it
// was left; only a selection or Cancel ends it.
TEST_F(ComponentSelect, AnEmptySelectionIsRefused) {
  ASSERT_EQ(select({4, 5}, kSrk), 1);
  // Counts the refusal boxes by title and the start of their text; each match adds 1.
  const auto refusals = [] {
    int n = 0;
    for (const TranscriptEntry& e : transcript())
      n += e.title == "Standard and/or user defined components" &&
           e.text.starts_with("No component is selected.");
    return n;
  };
  // Refused twice, then cancelled: the fluid is as it was.
  script_set({test::showing(kStandardComponentsDialog, {}, 1), testing::reply(4),
              test::showing(kStandardComponentsDialog, {test::toggled(kPr78, true)}, 1),
              testing::reply(4), test::showing(kStandardComponentsDialog, {}, 2)});
  int status = -5;
  select_components(status);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  // All five queued items must be used up, which proves that the dialog was shown three times.
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(refusals(), 2) << joined(transcript_lines());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(app_settings.ncomp, 2);
  // PR78 was ticked in the second showing, but the dialog ended in Cancel, so the code stays at 1
  // for SRK.
  EXPECT_EQ(app_settings.eos_code, 1);
  EXPECT_EQ(fluid.comp_names[0], "Methane");
  EXPECT_EQ(fluid.comp_names[1], "Ethane");

  // Refused, then a component moved over in the dialog shown again.
  script_clear();
  script_set(
      {test::showing(kStandardComponentsDialog, {}, 1), testing::reply(4),
       test::showing(kStandardComponentsDialog, {test::chosen(1010, 6), test::pressed(1013)}, 1)});
  select_components(status);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  // Counting starts afresh after script_clear, so this is the refusal of the second run alone.
  EXPECT_EQ(refusals(), 1) << joined(transcript_lines());
  EXPECT_EQ(status, 1);
  // A new selection replaces the old fluid and is not added to it: two components become one.
  EXPECT_EQ(app_settings.ncomp, 1);
  EXPECT_EQ(fluid.comp_names[0], "Propane");
}

TEST_F(ComponentSelect, MoveButtonsKeepTheSelectedListUniqueAndCounted) {
  DialogRecord d;
  ASSERT_TRUE(dialog_init(kStandardComponentsDialog, d));
  for (const char* name : {"Nitrogen", "CO2", "H2S", "Methane"})
    dialog_set_text(d, 1010, name, DIALOG_ADD_ENTRY);
  dialog_set_int(d, 1010, 1, DIALOG_STATE);
  // Together with the line above this highlights entries 1 and 3, Nitrogen and H2S.
  dialog_set_int(d, 1010, 3, 2);  // a second highlighted entry
  // Setting states by hand does not stand in for a user's click, so the test calls the callback
  // for the change itself.
  select_components_cb(d, 1010, DIALOG_EVENT_CHANGED);
  select_components_cb(d, 1013, DIALOG_EVENT_CLICKED);
  // The second press with the same highlight must add nothing, which is what keeps the list free
  // of duplicates.
  select_components_cb(d, 1013, DIALOG_EVENT_CLICKED);
  // Reads the selected list back by its entry count; entries are numbered from 1.
  auto entries = [&] {
    std::vector<std::string> texts;
    int n = 0;
    dialog_get_int(d, 1011, n, DIALOG_ENTRY_COUNT);
    for (int k = 1; k <= n; ++k) {
      std::string t;
      dialog_get_text(d, 1011, t, k);
      texts.push_back(t);
    }
    return texts;
  };
  std::string count;
  EXPECT_EQ(entries(), (std::vector<std::string>{"Nitrogen", "H2S"}));
  dialog_get_text(d, 1014, count);
  // The count is padded to two characters, hence the leading blank.
  EXPECT_EQ(count, " 2");
  // Adding an overlapping highlight appends only the new name.
  dialog_set_int(d, 1010, 3, DIALOG_STATE);
  // Entries 3 and 4 are now highlighted: H2S is already selected, so only Methane may be appended.
  dialog_set_int(d, 1010, 4, 2);
  select_components_cb(d, 1010, DIALOG_EVENT_CHANGED);
  select_components_cb(d, 1013, DIALOG_EVENT_CLICKED);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Nitrogen", "H2S", "Methane"}));
  dialog_get_text(d, 1014, count);
  EXPECT_EQ(count, " 3");
  // "<" removes the highlighted ones and keeps the order of the rest.
  dialog_set_int(d, 1011, 2, DIALOG_STATE);
  select_components_cb(d, 1012, DIALOG_EVENT_CLICKED);
  EXPECT_EQ(entries(), (std::vector<std::string>{"Nitrogen", "Methane"}));
  dialog_get_text(d, 1014, count);
  EXPECT_EQ(count, " 2");
  // The record was set up by hand, without a dialog run, so it has to be released by hand too.
  dialog_uninit(d);
}

TEST_F(ComponentSelect, HydrateProjectFromTheNewProjectDialog) {
  // Water, Methane, Propane with SRK checked: sCPA all the same.
  script_set({testing::new_project_choice(1053), standard_components({36, 4, 6}, kSrk)});
  // Asks for the kind of project first and for the components second, so the script must hold the
  // answers in that order.
  newproject();
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_TRUE(hydrate_option);
  EXPECT_EQ(app_settings.eos_code, 4);
  const feed_tables_record& ft = feed_tables;
  // Water was picked first and is component 1, so the first aqueous feed is pure water while the
  // oil and gas feeds hold none.
  EXPECT_EQ(ft.aqueous_compositions(1, 1), 1.0);
  EXPECT_EQ(ft.oil_compositions(1, 1), 0.0);
  EXPECT_EQ(ft.gas_compositions(1, 1), 0.0);
  EXPECT_EQ(ft.aqueous_compositions(2, 1), 0.0);
  EXPECT_EQ(ft.aqueous_compositions(3, 1), 0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(fluid.kij(i, j), 0.0);
  WidgetProp toggle;
  GMENQWIDGETPROP(main_widgets.task_toggles(1), toggle);
  // The first task's title has to mention the hydrate curve once the project is a hydrate project.
  EXPECT_EQ(toggle.title, "PT envelope and Hydrate curve");
  // The longest task title shows whole in the task panel.
  EXPECT_LE(gui::find(main_widgets.task_toggles(1))->w->sizeHint().width(), toggle.width);
  int state = 0;
  GMENQWIDGETSTATUS(main_widgets.tabs.water_page, state);
  EXPECT_GE(state, 1);
}

// Fills the stores directly, as if a project had been opened, so that values the standard table
// would not give can be told from those the command sets.
class PolarComponents : public ComponentSelect {
 protected:
  // An opened fluid of n components (from the standard table), under PR78.
  void opened_fluid(int n) {
    // Nothing of a project an earlier test left open stands beside it.
    fluid.vshift.fill(0.0);
    for (int k = 1; k <= n; ++k) {
      // The table counts from 0, the fluid from 1.
      const standard_component& c = standard_component_table[std::size_t(k - 1)];
      fluid.comp_names[std::size_t(k - 1)] = std::string(c.name);
      fluid.tc(k) = c.tc;
      fluid.pc(k) = c.pc;
      fluid.omega(k) = c.omega;
      fluid.mw(k) = c.mw;
      fluid.zcrit(k) = c.zcrit;
      // Values above 1000 lie outside the range accepted below for an estimated parachor, so an
      // overwritten one is noticed.
      fluid.parachor(k) = 1000.0 + k;  // the file's own values
    }
    app_settings.ncomp = n;
    app_settings.eos_code = 3;
    app_settings.project_open = 1;
  }
};

TEST_F(PolarComponents, WaterIsAppendedUnderScpa) {
  opened_fluid(10);
  // The list offers Water, MeOH and MEG; the third is chosen.
  script_set({test::showing(kPolarComponentsDialog, {test::chosen(1134, 3)}, 1)});
  add_polar_components();
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.ncomp, 11);
  // Adding a polar component moves the fluid from PR78 (3) to sCPA (4).
  EXPECT_EQ(app_settings.eos_code, 4);
  EXPECT_EQ(fluid.comp_names[10], "MEG");
  EXPECT_EQ(fluid.cid(11), 38);
  EXPECT_EQ(fluid.tc(11), 719.7);
  EXPECT_EQ(fluid.vshift(11), 0.0);
  // The parachors already in the fluid must survive; only the appended component gets a new one.
  EXPECT_EQ(fluid.parachor(10), 1010.0);
  EXPECT_GT(fluid.parachor(11), 50.0);
  EXPECT_LT(fluid.parachor(11), 1000.0);
  EXPECT_EQ(fluid_shown.comp_names[10], "MEG");
}

TEST_F(PolarComponents, CancelAndTheFortyComponentLimitChangeNothing) {
  opened_fluid(10);
  script_set({test::showing(kPolarComponentsDialog, {test::chosen(1134, 1)}, 2)});
  add_polar_components();
  EXPECT_EQ(app_settings.ncomp, 10);
  EXPECT_EQ(app_settings.eos_code, 3);

  // At 40 components there is no room for another: OK brings a message, and neither the count nor
  // the model may change.
  opened_fluid(40);
  script_set(
      {test::showing(kPolarComponentsDialog, {test::chosen(1134, 1)}, 1), testing::reply(4)});
  add_polar_components();
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.ncomp, 40);
  EXPECT_EQ(app_settings.eos_code, 3);
  EXPECT_EQ(testing::count_prefix(transcript_lines(), "message: Project limitation"), 1)
      << joined(transcript_lines());
}

}  // namespace
}  // namespace varnok
