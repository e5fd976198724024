#include "characterization/char_wizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characterization/char_input.h"
#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "project/characterization_section.h"
#include "project/project_sections.h"
#include "sampledb/sample_db.h"
#include "stores/main_widgets.h"
#include "tests/ui/project_session.h"
#include "tests/ui/settings_fixture.h"
#include "thermo/fluid_record.h"
#include "ui/crit_grid.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"

namespace varnok::testing {
namespace {

namespace cc = char_code;

// The wizard's widgets are made in one fixed order, so the handles of one
// showing follow from those of a first, cancelled one.
class CharWizardView : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    app_settings.eos_code = 3;
    const int first = probe();
    script_set({action(cc::cancel)});
    int status = -9;
    characterization_wizard(status, 0);
    EXPECT_EQ(status, 0);
    first_ = char_wizard_widgets;
    first_handle_ = first;
    script_clear();
  }
  static int probe() {
    const int h = GMCREATEPUSHBUTTON(main_widgets.master, 0, 0, 1, 1, "probe");
    GMERASEWIDGET(h);
    return h;
  }
  int shift() { return probe() - first_handle_; }
  static ScriptItem typed(int widget, const std::string& text, int code) {
    WidgetChange c;
    c.kind = WidgetChange::Kind::type_text;
    c.widget = widget;
    c.text = text;
    return action(code, c);
  }
  static ScriptItem cell(int grid, int column, int row, double value) {
    WidgetChange c;
    c.kind = WidgetChange::Kind::edit_cell;
    c.widget = grid;
    c.column = column;
    c.row = row;
    c.text = std::to_string(value);
    return action(cc::grid_other, c);
  }
  // A fresh wizard run to Finish: nplus, the light end (N2 .. C6), the
  // fractions `heavy` from the plus fraction's carbon number on, and the
  // rest of the amount as the plus fraction with its molar mass and density.
  std::vector<ScriptItem> run_to_finish(const std::string& nplus, const std::vector<double>& heavy,
                                        double plus_mw, double plus_density) {
    const int s = shift();
    const int grid = first_.grid + s;
    std::vector<ScriptItem> items = {typed(first_.nplus_entry + s, nplus, cc::nplus),
                                     action(cc::next1)};
    const double light[11] = {0.005, 0.02, 0.001, 0.40, 0.06, 0.05, 0.01, 0.02, 0.01, 0.012, 0.02};
    double sum = 0.0;
    for (int r = 1; r <= 11; ++r) {
      items.push_back(cell(grid, 2, r, light[r - 1]));
      sum += light[r - 1];
    }
    const int n_heavy = static_cast<int>(heavy.size());
    for (int r = 1; r <= n_heavy; ++r) {
      items.push_back(cell(grid, 4, r, heavy[static_cast<std::size_t>(r - 1)]));
      sum += heavy[static_cast<std::size_t>(r - 1)];
    }
    items.push_back(cell(grid, 4, n_heavy + 1, 1.0 - sum));
    items.push_back(cell(grid, 5, n_heavy + 1, plus_mw));
    items.push_back(cell(grid, 6, n_heavy + 1, plus_density));
    items.push_back(action(cc::next2));
    items.push_back(action(cc::finish));
    return items;
  }
  char_wizard_handles first_;
  int first_handle_ = 0;
};

TEST_F(CharWizardView, ThreeStepsCharacterizeAC20PlusOil) {
  std::vector<double> heavy;
  for (int r = 1; r <= 13; ++r) heavy.push_back(0.03 - 0.0015 * (r - 1));
  const std::vector<ScriptItem> items = run_to_finish("20", heavy, 450.0, 0.92);
  script_set(items);
  int status = -9;
  characterization_wizard(status, 0);
  EXPECT_EQ(status, 0);
  // As the new-project choice and "Characterize fluid" go on.
  disp_new_proj(status);

  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_EQ(char_input.nplus, 20);
  EXPECT_NEAR(char_input.cmw(25), 450.0, 1e-9);
  EXPECT_EQ(app_settings.eos_code, char_input.char_eos);
  EXPECT_EQ(app_settings.ncomp, 15);
  EXPECT_EQ(feed_tables.sel_oil, 1);
  double oil = 0.0;
  for (int i = 1; i <= 15; ++i) oil += feed_tables.oil_compositions(i, 1);
  EXPECT_NEAR(oil, 1.0, 1e-4);
  EXPECT_GT(fluid.tc(15), fluid.tc(12));
  EXPECT_EQ(crit_grid_text(15, 1), fluid.comp_names[14]);
  double value = 0.0;
  std::string text;
  GMENQCELLSETTING(main_widgets.tabs.oil_grid, 1, 4, value, text);
  EXPECT_NEAR(value, feed_tables.oil_compositions(4, 1), 1e-6) << text;
  int state = 0;
  GMENQWIDGETSTATUS(menu_entry(51), state);
  EXPECT_EQ(state, 1);
}

// "Characterize fluid" run through to Finish on a characterized project
// installs the characterization's fluid again: a Tc tuned since then returns
// to the characterization's value, in the fluid and in the grid on show.
TEST_F(CharWizardView, FinishAgainReinstallsTheCharacterizedFluid) {
  const std::vector<ScriptItem> items =
      run_to_finish("12", std::vector<double>(5, 0.04), 300.0, 0.88);
  script_set(items);
  int status = -9;
  characterization_wizard(status, 0);
  disp_new_proj(status);
  ASSERT_EQ(char_input.characterized, 1);
  const int n = app_settings.ncomp;
  const double tc_char = fluid.tc(n);
  const auto shown_tc = [n] {
    double value = 0.0;
    std::string text;
    GMENQCELLSETTING(main_widgets.tabs.crit_grid, 2, n, value, text);
    return text;
  };
  const std::string shown_char = shown_tc();

  // Tuned, as a regression leaves it: in the fluid and on show.
  fluid.tc(n) = tc_char + 37.5;
  int mode = 2;
  disp_crit_prop(mode);
  ASSERT_NE(shown_tc(), shown_char);

  res_specs.has_t_psat = true;
  script_set({action(cc::next1), action(cc::next2), action(cc::finish)});
  run_command(51);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(app_settings.ncomp, n);
  EXPECT_DOUBLE_EQ(fluid.tc(n), tc_char);
  EXPECT_EQ(shown_tc(), shown_char);
  res_specs.has_t_psat = false;
  char_input.characterized = 0;
}

// A text that is no number leaves the old value and stays in its cell to be
// corrected, and a box names it.
TEST_F(CharWizardView, UnreadableMwKeepsItsTextWithAMessage) {
  const int s = shift();
  const int grid = first_.grid + s;
  WidgetChange bad;
  bad.kind = WidgetChange::Kind::edit_cell;
  bad.widget = grid;
  bad.column = 5;
  bad.row = 14;
  bad.text = "abc";
  script_set({typed(first_.nplus_entry + s, "20", cc::nplus), action(cc::next1),
              cell(grid, 5, 14, 450.0), action(cc::grid_other, bad), reply(4),
              action(cc::cancel)});
  int status = -9;
  characterization_wizard(status, 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_DOUBLE_EQ(char_wizard.cell(5, 14), 450.0);
  // Once, when typed: Cancel reads nothing more.
  EXPECT_EQ(boxes(),
            std::vector<std::string>{
                "Input error | Error in input data (Mw) for C20+|Please correct and retry"});
}

// A group number beyond its entry's range is refused with the range named,
// not cut to it: Finish stays on step 3 with the text kept, and goes on once
// the number is corrected.
TEST_F(CharWizardView, AGroupNumberOutsideItsRangeIsRefusedNotCut) {
  // Each probe moves the handles on by one, and run_to_finish probes once more.
  const int entry = first_.first_group_entry + shift() + 1;
  std::vector<ScriptItem> items = run_to_finish("20", std::vector<double>(13, 0.02), 450.0, 0.92);
  WidgetChange wide;
  wide.kind = WidgetChange::Kind::type_text;
  wide.widget = entry;
  wide.text = "40";
  // Typed without its action (as the timer reads it), then Finish.
  items.insert(items.end() - 1, action(cc::page, wide));
  items.push_back(reply(4));
  items.push_back(typed(entry, "1", cc::finish));
  script_set(items);
  int status = -9;
  characterization_wizard(status, 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_TRUE(script_exhausted());
  const std::string row1 = std::string(char_row_names[0]);
  const std::vector<std::string> shown = boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Input error | Error in input data (Group number) for " +
                          row1.substr(0, row1.find_last_not_of(' ') + 1) +
                          "|\"40\" is outside the range 0 to 30|Please correct and retry");
  EXPECT_EQ(char_input.group_of(1), 1);
}

// The wizard of a new project starts from a fresh input: the project open
// before is closed first.
TEST_F(CharWizardView, NewProjectChoiceOpensTheWizardOnAFreshInput) {
  char_input.nplus = 12;
  script_set({new_project_choice(1049), action(cc::cancel)});
  newproject();
  EXPECT_EQ(char_wizard.nplus_entry, 7);
  EXPECT_EQ(char_input.nplus, 7);
  EXPECT_EQ(char_input.char_eos, app_settings.eos_code);
  EXPECT_EQ(char_input.characterized, 0);
  EXPECT_EQ(app_settings.project_open, 1);
}

TEST_F(CharWizardView, CharacterizeFluidOnlyOnACharacterizedProject) {
  char_input.characterized = 0;
  script_set({});
  run_command(51);  // no wizard, nothing asked
  char_input.characterized = 1;
  char_input.nplus = 12;
  char_input.nchrom = 11;
  res_specs.has_t_psat = true;  // no reservoir conditions to ask for
  script_set({action(cc::cancel)});
  run_command(51);
  EXPECT_EQ(char_input.nplus, 12);  // the stored input, not a fresh one
  EXPECT_EQ(char_wizard.nplus_entry, 12);
  res_specs.has_t_psat = false;
  char_input.characterized = 0;
}

// Fluid 7 is characterized. "Characterize fluid", the plus fraction raised
// to C46 (rows that never get a molar mass), Cancel: the input is as it was
// and the project saves.
TEST_F(CharWizardView, CancelGivesBackTheInputAndTheProjectSaves) {
  int status = 0;
  load_project_text(sample_text(7), status);
  ASSERT_EQ(status, 0);
  int mode = 0;
  disp_new_proj(mode);
  file_path = (dir_ / "fluid7.vnk").string();
  ASSERT_EQ(char_input.characterized, 1);
  const char_input_record before = char_input;
  const int s = shift();
  script_set(
      {typed(first_.nplus_entry + s, std::to_string(kCharMaxPlus), cc::nplus), action(cc::cancel)});
  characterization_wizard(status, char_input.characterized);
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(char_wizard.nplus_entry, kCharMaxPlus) << "the entry was typed in";
  EXPECT_EQ(char_input.characterized, 1);
  EXPECT_EQ(char_input.nplus, before.nplus);
  EXPECT_EQ(char_input.nchrom, before.nchrom);
  EXPECT_EQ(char_input.char_eos, before.char_eos);
  EXPECT_EQ(char_input.char_method, before.char_method);
  for (int k = 1; k <= kCharEntries; ++k) {
    EXPECT_EQ(char_input.cz(k), before.cz(k)) << k;
    EXPECT_EQ(char_input.cmw(k), before.cmw(k)) << k;
  }
  script_set({});
  save_project(status);
  EXPECT_EQ(status, 0) << joined(transcript_lines());
  script_clear();
  close_project();
}

}  // namespace
}  // namespace varnok::testing
