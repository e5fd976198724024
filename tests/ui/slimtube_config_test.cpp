#include "ui/slimtube_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "stores/main_widgets.h"
#include "tests/ui/settings_fixture.h"

namespace varnok::testing {
namespace {

using test::ok_reply;
using test::pressed;
using test::showing;
using test::toggled;
using test::typed;

class SlimtubeConfig : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    slimtube_p_range = slimtube_p_range_record{};
    stored_ = app_settings.slimtube_cfg;
  }
  void TearDown() override {
    slimtube_p_range = slimtube_p_range_record{};
    SettingsDialogTest::TearDown();
  }
  void expect_unchanged() const {
    const slimtube_config& c = app_settings.slimtube_cfg;
    EXPECT_EQ(c.cells, stored_.cells);
    EXPECT_DOUBLE_EQ(c.pvi, stored_.pvi);
    EXPECT_DOUBLE_EQ(c.vmax, stored_.vmax);
    EXPECT_DOUBLE_EQ(c.sor, stored_.sor);
    EXPECT_DOUBLE_EQ(c.krge, stored_.krge);
    EXPECT_DOUBLE_EQ(c.kroe, stored_.kroe);
    EXPECT_EQ(slimtube_p_range.p_sweep, 0);
  }
  slimtube_config stored_;
};

constexpr const char* kPviBox = "Invalid value of PVI";

TEST_F(SlimtubeConfig, EachFieldIsCheckedInOrderAndRefusalsStoreNothing) {
  struct field_case {
    int control;
    const char* text;
    const char* box;  // nullptr: accepted
  };
  const field_case cases[] = {
      {kSlimCellsEdit, "1", nullptr},
      {kSlimCellsEdit, "10000", nullptr},
      {kSlimCellsEdit, "0", "Invalid number of cells"},
      {kSlimCellsEdit, "10001", "Invalid number of cells"},
      {kSlimCellsEdit, "", "Invalid number of cells"},
      {kSlimPviEdit, "0.001", nullptr},
      {kSlimPviEdit, "10", nullptr},
      {kSlimPviEdit, "25", nullptr},  // only a PVI below 0.001 is refused
      {kSlimPviEdit, "0.0009", kPviBox},
      {kSlimPviEdit, "-1", kPviBox},
      {kSlimVmaxEdit, "10", nullptr},
      {kSlimVmaxEdit, "0", "Invalid value of vmax ]0:10]"},
      {kSlimVmaxEdit, "10.5", "Invalid value of vmax ]0:10]"},
      {kSlimSorEdit, "0", nullptr},
      {kSlimSorEdit, "1", nullptr},
      {kSlimSorEdit, "1.01", "Invalid residual oil saturation"},
      {kSlimKroeEdit, "0", nullptr},
      {kSlimKroeEdit, "1.01", "Invalid oil end-point perm."},
      {kSlimKrgeEdit, "1", nullptr},
      {kSlimKrgeEdit, "1.01", "Invalid gas end-point perm."},
  };
  for (const field_case& c : cases) {
    app_settings.slimtube_cfg = stored_;
    script_clear();
    std::vector<ScriptItem> items = {showing(kSlimtubeDialogId, {typed(c.control, c.text)}, 1)};
    if (c.box) {
      items.push_back(ok_reply());
      items.push_back(showing(kSlimtubeDialogId, {}, 2));
    }
    script_set(items);
    slimtube_config_dialog();
    const std::string what = std::to_string(c.control) + " \"" + c.text + "\"";
    if (c.box) {
      EXPECT_EQ(boxes(), std::vector<std::string>{std::string("Error | ") + c.box}) << what;
      EXPECT_EQ(showings(kSlimtubeDialogId), 2) << what;
      expect_unchanged();
    } else {
      EXPECT_TRUE(boxes().empty()) << what;
    }
  }
  // An empty PVI keeps the stored one; accepted values arrive.
  app_settings.slimtube_cfg = stored_;
  script_clear();
  script_set({showing(
      kSlimtubeDialogId,
      {typed(kSlimPviEdit, ""), typed(kSlimCellsEdit, "250"), typed(kSlimSorEdit, "0.35")}, 1)});
  slimtube_config_dialog();
  EXPECT_DOUBLE_EQ(app_settings.slimtube_cfg.pvi, stored_.pvi);
  EXPECT_EQ(app_settings.slimtube_cfg.cells, 250);
  EXPECT_DOUBLE_EQ(app_settings.slimtube_cfg.sor, 0.35);
}

// After a refusal the dialog comes back with everything typed in that pass,
// so only the refused field needs typing again.
TEST_F(SlimtubeConfig, ARefusedOkKeepsWhatWasTyped) {
  script_set(
      {showing(kSlimtubeDialogId,
               {typed(kSlimCellsEdit, "0"), typed(kSlimPviEdit, "2.5"), typed(kSlimSorEdit, "0.35"),
                typed(kSlimKrgeEdit, "0.8"), toggled(kSlimSweepRadio, true),
                typed(kSlimPLowEdit, "150"), typed(kSlimPHighEdit, "350")},
               1),
       ok_reply(), showing(kSlimtubeDialogId, {typed(kSlimCellsEdit, "250")}, 1)});
  slimtube_config_dialog();
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error | Invalid number of cells"});
  const slimtube_config& c = app_settings.slimtube_cfg;
  EXPECT_EQ(c.cells, 250);
  EXPECT_DOUBLE_EQ(c.pvi, 2.5);
  EXPECT_DOUBLE_EQ(c.sor, 0.35);
  EXPECT_DOUBLE_EQ(c.krge, 0.8);
  EXPECT_DOUBLE_EQ(c.vmax, stored_.vmax);
  EXPECT_EQ(slimtube_p_range.p_sweep, 1);
  EXPECT_DOUBLE_EQ(slimtube_p_range.p_low, 150.0);
  EXPECT_DOUBLE_EQ(slimtube_p_range.p_high, 350.0);
}

TEST_F(SlimtubeConfig, PressureSweepBoundsInTheDisplayUnit) {
  app_settings.p_unit = 2;
  EXPECT_EQ(trim(slimtube_pressure_text(400.0)), "5878.380");
  // Lower above upper is refused; cancel afterwards keeps the single pressure.
  script_set({showing(kSlimtubeDialogId,
                      {toggled(kSlimSweepRadio, true), typed(kSlimPLowEdit, "300"),
                       typed(kSlimPHighEdit, "200")},
                      1),
              ok_reply(),
              showing(kSlimtubeDialogId,
                      {toggled(kSlimSweepRadio, true), typed(kSlimPLowEdit, ""),
                       typed(kSlimPHighEdit, "200")},
                      1),
              ok_reply(),
              showing(kSlimtubeDialogId,
                      {toggled(kSlimSweepRadio, true), typed(kSlimPLowEdit, "200"),
                       typed(kSlimPHighEdit, "")},
                      1),
              ok_reply(), showing(kSlimtubeDialogId, {}, 2)});
  slimtube_config_dialog();
  const std::vector<std::string> expected = {"Error | Illegal upper bound on pressure",
                                             "Error | Illegal lower bound on pressure",
                                             "Error | Illegal upper bound on pressure"};
  EXPECT_EQ(boxes(), expected);
  expect_unchanged();

  // Equal bounds are accepted, stored in atm and shown again in psi.
  script_clear();
  script_set({showing(kSlimtubeDialogId,
                      {toggled(kSlimSweepRadio, true), typed(kSlimPLowEdit, "5878.380"),
                       typed(kSlimPHighEdit, "5878.380")},
                      1)});
  slimtube_config_dialog();
  EXPECT_EQ(slimtube_p_range.p_sweep, 1);
  EXPECT_NEAR(slimtube_p_range.p_high, 400.0, 1e-4);
  EXPECT_DOUBLE_EQ(slimtube_p_range.p_low, slimtube_p_range.p_high);

  // Back to a single pressure: the sweep bounds are kept but switched off.
  script_clear();
  script_set({showing(kSlimtubeDialogId, {toggled(kSlimSingleRadio, true)}, 1)});
  slimtube_config_dialog();
  EXPECT_EQ(slimtube_p_range.p_sweep, 0);
}

TEST_F(SlimtubeConfig, DefaultThenOkStoresTheDefaultsAndSinglePressure) {
  app_settings.slimtube_cfg = slimtube_config{7, 2.5, 9.0, 0.5, 0.3, 0.4};
  slimtube_p_range = {1, 300.0, 100.0};
  script_set({showing(kSlimtubeDialogId, {pressed(kSlimDefaultButton)}, 1)});
  slimtube_config_dialog();
  const slimtube_config& c = app_settings.slimtube_cfg;
  EXPECT_EQ(c.cells, 100);
  EXPECT_DOUBLE_EQ(c.pvi, 1.2);
  EXPECT_DOUBLE_EQ(c.vmax, 3.0);
  EXPECT_DOUBLE_EQ(c.sor, 0.2);
  EXPECT_DOUBLE_EQ(c.krge, 1.0);
  EXPECT_DOUBLE_EQ(c.kroe, 1.0);
  EXPECT_EQ(slimtube_p_range.p_sweep, 0);
}

TEST_F(SlimtubeConfig, TheLargestValuesShownReadBackOnOk) {
  // 10000 cells do not fit four characters; OK on what is shown keeps them.
  app_settings.slimtube_cfg = slimtube_config{10000, 2.5, 9.0, 0.5, 0.3, 0.4};
  script_set({showing(kSlimtubeDialogId, {}, 1)});
  slimtube_config_dialog();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(app_settings.slimtube_cfg.cells, 10000);
  EXPECT_DOUBLE_EQ(app_settings.slimtube_cfg.pvi, 2.5);
}

TEST_F(SlimtubeConfig, CancelAndNoProjectChangeNothing) {
  script_set({showing(kSlimtubeDialogId,
                      {typed(kSlimCellsEdit, "5"), toggled(kSlimSweepRadio, true),
                       typed(kSlimPLowEdit, "1"), typed(kSlimPHighEdit, "2")},
                      2)});
  slimtube_config_dialog();
  expect_unchanged();
  app_settings.project_open = 0;
  script_clear();
  script_set({});
  slimtube_config_dialog();
  EXPECT_EQ(showings(kSlimtubeDialogId), 0);
}

// After a refusal the cursor is in the field refused, also when another
// field was typed into last.
TEST_F(SlimtubeConfig, ARefusalPutsTheCursorIntoTheFieldRefused) {
  const struct {
    int control;
    const char* text;
  } cases[] = {
      {kSlimCellsEdit, "0"},       {kSlimPviEdit, "0.0009"}, {kSlimVmaxEdit, "10.5"},
      {kSlimSorEdit, "1.01"},      {kSlimKroeEdit, "1.01"},  {kSlimKrgeEdit, "1.01"},
      {kSlimPviEdit, "1,5"},       {kSlimCellsEdit, "2.5"},  {kSlimPHighEdit, "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + " \"" + c.text + "\"");
    script_clear();
    std::vector<DialogStep> steps = {toggled(kSlimSweepRadio, true), typed(kSlimPLowEdit, "200"),
                                     typed(kSlimPHighEdit, "300"), typed(c.control, c.text)};
    // Typed last in a field that passes.
    steps.push_back(typed(c.control == kSlimKrgeEdit ? kSlimKroeEdit : kSlimKrgeEdit, "0.5"));
    script_set({showing(kSlimtubeDialogId, steps, 1), ok_reply(),
                showing(kSlimtubeDialogId, {}, 2)});
    slimtube_config_dialog();
    std::vector<std::string> focus;
    for (const TranscriptEntry& e : transcript())
      if (e.kind == "focus") focus.push_back(e.text);
    EXPECT_EQ(focus, std::vector<std::string>{std::to_string(c.control)});
    EXPECT_EQ(boxes().size(), 1u);
    expect_unchanged();
  }
}

}  // namespace
}  // namespace varnok::testing
