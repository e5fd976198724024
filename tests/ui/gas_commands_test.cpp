/*
 * Drives the commands that add and remove injection gases, with scripted dialog answers in place
 * of a user. A case fills feed_tables, the gas grid and the two gas lists through set_gases, sets
 * its script, runs one command and compares the table, the grid cells, the lists and the boxes
 * shown. These stores are shared globals, so set_gases has to come before the command. Within one
 * test a further script is set only after script_clear.
 */
#include "ui/gas_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "tests/ui/settings_fixture.h"
#include "ui/composition_grids.h"

namespace varnok::testing {
namespace {

using test::ok_reply;
using test::showing;
using test::toggled;
using test::typed;

// Two components; gas g holds 1 - g/100 of the first and g/100 of the
// second, so that moved columns can be told apart.
class GasCommands : public SettingsDialogTest {
 protected:
  // The component count is set after the base set-up, so nothing done there can replace it. Two
  // matches the two rows set_gases fills.
  void SetUp() override {
    SettingsDialogTest::SetUp();
    app_settings.ncomp = 2;
  }
  // Puts table, lists and grid in step for n gases. The whole table is zeroed first, so a column
  // beyond n cannot keep a gas from an earlier case. With n = 4, gas 4 gets 0.96 and 0.04.
  void set_gases(int n) {
    feed_tables_record& f = feed_tables;
    f.n_gas = n;
    f.gas_compositions.fill(0.0);
    for (int g = 1; g <= n; ++g) {
      f.gas_compositions(1, g) = 1.0 - g / 100.0;
      f.gas_compositions(2, g) = g / 100.0;
    }
    // Both lists are refilled from the start: the tests compare their whole contents, and
    // set_gases may run several times in one test.
    for (int list : {main_widgets.gas_a_list, main_widgets.gas_b_list}) {
      GMSETLISTENTRY(list, -2);
      for (int g = 1; g <= n; ++g) GMSETLISTENTRY(list, 0, 0, "Gas " + std::to_string(g));
    }
    // The grid is built last, from the table just filled. A test that writes feed_tables
    // afterwards must build it again, since the commands read the grid back.
    int mode = 2;
    disp_fluid_grids(mode);
  }
  // Entries count from 1, and only a return of -1 ends the loop; an empty list gives an empty
  // vector.
  static std::vector<std::string> list_texts(int list) {
    std::vector<std::string> out;
    std::string text;
    for (int n = 1; GMENQLISTENTRY(list, n, text) != -1; ++n) out.push_back(text);
    return out;
  }
  // Column is the gas and row the component, both from 1. The start value of -1 is no fraction, so
  // a result never written cannot match an expected one.
  static double gas_cell(int column, int row) {
    double v = -1.0;
    std::string text;
    GMENQCELLSETTING(main_widgets.tabs.gas_grid, column, row, v, text);
    return v;
  }
  // The fraction is passed as text so that malformed input can be typed too. The closing 1 is the
  // OK button; 2 is Cancel.
  static ScriptItem mix(const char* fraction) {
    return showing(kAddGasDialogId,
                   {toggled(kAddGasMixRadio, true), typed(kAddGasAList, "Gas 1"),
                    typed(kAddGasBList, "Gas 2"), typed(kAddGasFraction, fraction)},
                   1);
  }
};

TEST_F(GasCommands, MixingTwoGasesMakesGas3InTheGridAndPanelLists) {
  set_gases(2);
  feed_tables.gas_compositions(1, 1) = 1.0;  // methane
  feed_tables.gas_compositions(2, 1) = 0.0;
  feed_tables.gas_compositions(1, 2) = 0.0;  // CO2
  feed_tables.gas_compositions(2, 2) = 1.0;
  int mode = 2;
  disp_fluid_grids(mode);
  // An edit of the grid not yet read back is taken before the mixing.
  GMSETCELLSETTING(main_widgets.tabs.gas_grid, 2, 1, 0.1);
  GMSETCELLSETTING(main_widgets.tabs.gas_grid, 2, 2, 0.9);
  script_set({mix("0.3")});
  add_injection_gas(0);
  const feed_tables_record& f = feed_tables;
  // Asserted, because the checks below read column 3.
  ASSERT_EQ(f.n_gas, 3);
  // Fraction 0.3 belongs to gas A: 0.3 * 1 + 0.7 * 0.1 = 0.37 of the first component, and 0.7 *
  // 0.9 = 0.63 of the second.
  EXPECT_NEAR(f.gas_compositions(1, 3), 0.3 + 0.7 * 0.1, 1e-15);
  EXPECT_NEAR(f.gas_compositions(2, 3), 0.7 * 0.9, 1e-15);
  // The stored name ends in a blank; the list entries checked below do not.
  EXPECT_EQ(f.gas_names[3], "Gas 3 ");
  // The new column is in the rebuilt grid, not wiped by a second read-back.
  EXPECT_NEAR(gas_cell(3, 1), 0.37, 1e-15);
  EXPECT_NEAR(gas_cell(3, 2), 0.63, 1e-15);

  // Pure methane and pure CO2 mixed 0.3 to 0.7.
  set_gases(2);
  feed_tables.gas_compositions(1, 1) = 1.0;
  feed_tables.gas_compositions(2, 1) = 0.0;
  feed_tables.gas_compositions(1, 2) = 0.0;
  feed_tables.gas_compositions(2, 2) = 1.0;
  // Without this rebuild the read-back would put the 0.99 and 0.01 shown by set_gases over the
  // pure gases.
  disp_fluid_grids(mode);
  script_clear();
  script_set({mix("0.3")});
  add_injection_gas(0);
  EXPECT_NEAR(f.gas_compositions(1, 3), 0.3, 1e-15);
  EXPECT_NEAR(f.gas_compositions(2, 3), 0.7, 1e-15);
  const std::vector<std::string> names = {"Gas 1", "Gas 2", "Gas 3"};
  EXPECT_EQ(list_texts(main_widgets.gas_a_list), names);
  EXPECT_EQ(list_texts(main_widgets.gas_b_list), names);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(GasCommands, NewGasIsPureFirstComponentAndFromTheFlashNeedsNoDialog) {
  set_gases(1);
  // No steps: the dialog is accepted just as it opens.
  script_set({showing(kAddGasDialogId, {}, 1)});
  add_injection_gas(0);
  ASSERT_EQ(feed_tables.n_gas, 2);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(1, 2), 1.0);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(2, 2), 0.0);

  // With argument 1 the new gas is copied from this vapour instead, so the script stays empty.
  kept_vapour_composition(1) = 0.85;
  kept_vapour_composition(2) = 0.15;
  script_clear();
  script_set({});
  add_injection_gas(1);
  ASSERT_EQ(feed_tables.n_gas, 3);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(1, 3), 0.85);
  EXPECT_DOUBLE_EQ(feed_tables.gas_compositions(2, 3), 0.15);
  EXPECT_EQ(showings(kAddGasDialogId), 0);
  EXPECT_NEAR(gas_cell(3, 2), 0.15, 1e-15);
}

TEST_F(GasCommands, FractionOutsideZeroToOneIsRefusedAndTheDialogComesBack) {
  // Both ends of the interval are accepted, and so is a number with an exponent.
  for (const char* good : {"1", "0", "1.0E0"}) {
    set_gases(2);
    script_clear();
    script_set({mix(good)});
    add_injection_gas(0);
    EXPECT_EQ(feed_tables.n_gas, 3) << good;
    EXPECT_TRUE(boxes().empty()) << good;
  }
  for (const char* bad : {"-0.1", "1.01", "abc", ""}) {
    set_gases(2);
    script_clear();
    // The refusal takes two more answers: OK for the box, then Cancel for the dialog shown again,
    // which leaves two gases.
    script_set({mix(bad), ok_reply(), showing(kAddGasDialogId, {}, 2)});
    add_injection_gas(0);
    EXPECT_EQ(feed_tables.n_gas, 2) << bad;
    // A text that is not one number is named by the kit's rule.
    const std::string box =
        std::string(bad) == "abc"
            ? "Input error | " + bad_number_message("(Fraction of gas A)", bad)
            : "Invalid number | The fraction of gas A must|be in the interval [0:1]";
    EXPECT_EQ(boxes(), std::vector<std::string>{box}) << bad;
    if (std::string(bad) != "abc") {
      EXPECT_EQ(test::box_icons("Invalid number"), std::vector<int>{3}) << bad;
    }
    EXPECT_EQ(showings(kAddGasDialogId), 2) << bad;
  }
  // The dialog comes back as the user left it: OK then mixes with the fraction fixed.
  set_gases(2);
  script_clear();
  // Only the fraction is typed again, so the mix choice and both gases must have survived the
  // refusal.
  script_set({mix("2"), ok_reply(), showing(kAddGasDialogId, {typed(kAddGasFraction, "0.5")}, 1)});
  add_injection_gas(0);
  ASSERT_EQ(feed_tables.n_gas, 3);
  // 0.5 * 0.01 + 0.5 * 0.02 = 0.015; a dialog reset to a pure first component would give 0 here.
  EXPECT_NEAR(feed_tables.gas_compositions(2, 3), 0.5 * 0.01 + 0.5 * 0.02, 1e-15);
}

// The limit is checked before the dialog opens: the box is the only thing shown.
TEST_F(GasCommands, TenGasesAreTheLimit) {
  set_gases(10);
  script_set({ok_reply()});
  add_injection_gas(0);
  EXPECT_EQ(feed_tables.n_gas, 10);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Project limitation | Current version of Varnokis "
                                              "limited|to a total of 10 injection gases"});
  EXPECT_EQ(test::box_icons("Project limitation"), std::vector<int>{3});
  EXPECT_EQ(showings(kAddGasDialogId), 0);
}

TEST_F(GasCommands, RemovingGases2And3Of4) {
  set_gases(4);
  // The numbers are given in descending order, and both mean gases as numbered before the call.
  remove_gases({3, 2});
  const feed_tables_record& f = feed_tables;
  ASSERT_EQ(f.n_gas, 2);
  EXPECT_DOUBLE_EQ(f.gas_compositions(2, 1), 0.01);
  EXPECT_DOUBLE_EQ(f.gas_compositions(2, 2), 0.04);  // the old gas 4
  for (int g : {3, 4})
    for (int i : {1, 2}) EXPECT_DOUBLE_EQ(f.gas_compositions(i, g), 0.0);
  // Names follow the new position, not the gas that moved there.
  EXPECT_EQ(f.gas_names[2], "Gas 2 ");
  // Every gas highlighted: the project keeps one.
  remove_gases({1, 2});
  EXPECT_EQ(f.n_gas, 1);
}

TEST_F(GasCommands, RemoveGasDialogDeletesTheHighlightedGas) {
  set_gases(3);
  DialogStep choose;
  choose.kind = DialogStep::Kind::set_int;
  choose.control = kRemoveGasList;
  choose.value = 2;
  script_set({showing(kRemoveGasDialogId, {choose}, 1)});
  int status = 0;
  remove_gas(status);
  const feed_tables_record& f = feed_tables;
  ASSERT_EQ(f.n_gas, 2);
  EXPECT_DOUBLE_EQ(f.gas_compositions(2, 2), 0.03);
  EXPECT_NEAR(gas_cell(2, 2), 0.03, 1e-15);
  // Names are renumbered too, so it is the last one that goes, although gas 2 was deleted.
  const std::vector<std::string> names = {"Gas 1", "Gas 2"};
  EXPECT_EQ(list_texts(main_widgets.gas_a_list), names);
  EXPECT_EQ(list_texts(main_widgets.gas_b_list), names);
  std::string text;
  EXPECT_EQ(GMENQLISTENTRY(main_widgets.gas_a_list, 1, text), 2);

  // Delete with nothing highlighted removes nothing: no gas starts highlighted.
  set_gases(3);
  script_clear();
  script_set({showing(kRemoveGasDialogId, {}, 1)});
  remove_gas(status);
  EXPECT_EQ(f.n_gas, 3);
  EXPECT_DOUBLE_EQ(f.gas_compositions(2, 1), 0.01);
  EXPECT_EQ(list_texts(main_widgets.gas_a_list),
            (std::vector<std::string>{"Gas 1", "Gas 2", "Gas 3"}));

  // Cancel changes nothing; one gas is never removed and nothing is shown.
  script_clear();
  // The same gas is highlighted as before, but button 2 closes the dialog.
  script_set({showing(kRemoveGasDialogId, {choose}, 2)});
  remove_gas(status);
  EXPECT_EQ(f.n_gas, 3);
  set_gases(1);
  script_clear();
  script_set({});
  remove_gas(status);
  EXPECT_EQ(f.n_gas, 1);
  EXPECT_EQ(showings(kRemoveGasDialogId), 0);
}

}  // namespace
}  // namespace varnok::testing
