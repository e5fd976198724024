/*
 * Checks the sCPA parameter box, the rows behind it and the dialog that picks the combining rule.
 * The rows are read straight from cpa_parameter_rows for a fluid loaded by component code, while
 * the dialogs run on queued answers. Both the fluid and the rule are global, so they are put back
 * after each test.
 */
#include "ui/cpa_dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "tests/thermo/thermo_fixtures.h"
#include "tests/ui/settings_fixture.h"

namespace varnok::testing {
namespace {

using test::ok_reply;
using test::showing;
using test::toggled;

class CpaDialogs : public SettingsDialogTest {
 protected:
  void TearDown() override {
    cpa_combining_rule = true;
    fluid = fluid_record{};
    SettingsDialogTest::TearDown();
  }
  // Loads the components under model code 4, sCPA, and sets ncomp to match, since the count is
  // kept apart from the fluid.
  static void use_fluid(std::initializer_list<int> codes) {
    test::load_standard_fluid(codes, 4);
    app_settings.ncomp = int(codes.size());
  }
};

TEST_F(CpaDialogs, FluidWithoutAssociatingComponentsGetsOnlyTheMessage) {
  use_fluid({1, 4});
  script_set({ok_reply()});
  cpa_parameters_dialog();
  EXPECT_EQ(boxes(), std::vector<std::string>{
                         "sCPA parameters | This fluid description does not contain any "
                         "associating components"});
  EXPECT_EQ(test::box_icons("sCPA parameters"), std::vector<int>{3});
  // Only the row of units is left when no component associates.
  EXPECT_EQ(cpa_parameter_rows().size(), 1u);
}

TEST_F(CpaDialogs, WaterAndMegRowsHoldTheLibraryValues) {
  use_fluid({1, 36, 4, 38});
  const auto rows = cpa_parameter_rows();
  // Four components give three rows: the units, Water and MEG. The other two do not associate and
  // are left out.
  ASSERT_EQ(rows.size(), 3u);
  const std::array<std::string, 6> units = {"-", "[bar L^2/mol^2]", "[L/mole]",
                                            "-", "[bar L/mole]",    "-"};
  EXPECT_EQ(rows[0], units);
  // Numbers are text with six decimals, right-aligned in 12 characters.
  const std::array<std::string, 6> water = {"Water",        "    1.227700", "    0.014515",
                                            "    0.673590", "  166.550000", "    0.069200"};
  EXPECT_EQ(rows[1], water);
  EXPECT_EQ(rows[2][0], "MEG");
  EXPECT_NE(rows[2][1], "    0.000000");

  // IPA and IC8 are listed, with the zeros the library holds for them.
  use_fluid({39, 40});
  const auto more = cpa_parameter_rows();
  ASSERT_EQ(more.size(), 3u);
  EXPECT_EQ(more[1][0], "IPA");
  EXPECT_EQ(more[2][0], "IC8");
  EXPECT_EQ(more[2][4], "    0.000000");
}

TEST_F(CpaDialogs, ParametersBoxIgnoresOtherActionsUntilClosed) {
  use_fluid({36, 38});
  script_set({action(7), action(1234), action(-2)});
  cpa_parameters_dialog();
  // This fluid has associating components, so the message of the first test must not appear.
  EXPECT_TRUE(boxes().empty());
  script_clear();
  script_set({action(-1)});
  cpa_parameters_dialog();
}

TEST_F(CpaDialogs, CombiningRuleIsKeptUntilChangedWithOk) {
  EXPECT_TRUE(cpa_combining_rule);
  // One showing for each of the three calls below; the last ticks the other rule but is cancelled,
  // so it must not count.
  script_set({showing(kCpaRulesDialogId, {toggled(kCpaCr1Radio, true)}, 1),
              // Shown again with CR1 on: OK keeps it.
              showing(kCpaRulesDialogId, {}, 1),
              showing(kCpaRulesDialogId, {toggled(kCpaElliotRadio, true)}, 2)});
  cpa_combining_rules_dialog();
  EXPECT_FALSE(cpa_combining_rule);
  cpa_combining_rules_dialog();
  EXPECT_FALSE(cpa_combining_rule);
  cpa_combining_rules_dialog();
  EXPECT_FALSE(cpa_combining_rule);
}

}  // namespace
}  // namespace varnok::testing
