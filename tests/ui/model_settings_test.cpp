/*
 * Plays the viscosity-model, advanced viscosity, hydrate-type and volume-translation dialogs from
 * scripts and checks which settings change on OK, on Cancel and after bad input. Each showing item
 * stands for one appearance of a dialog: its changes are applied, then it closes with 1 for OK, 2
 * for Cancel or the code of another button. Items are used in order, so a script must list message
 * replies and repeated dialogs exactly where they occur. The dialogs write to shared globals,
 * which the fixture sets before each test and puts back after it.
 */
#include "ui/model_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "tests/ui/settings_fixture.h"
#include "thermo/lbc_coefficients.h"
#include "thermo/phase_properties.h"
#include "viscosity/viscosity_task.h"

namespace varnok::testing {
namespace {

using test::ok_reply;
using test::pressed;
using test::showing;
using test::toggled;
using test::typed;

// Gives each test known model settings on top of the base dialog fixture: Kc at its reset value,
// LBC coefficients 0.1 to 0.5 and volume translation on. The coefficients all differ, so one
// stored in the wrong place is noticed.
class ModelSettings : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    reset_viscosity_input();
    for (int k = 1; k <= 5; ++k) lbc_coefficients(k) = 0.1 * k;
    use_volume_translation = true;
  }
  // The settings are globals that outlive a test, so they are restored here, before the base class
  // takes down its own part.
  void TearDown() override {
    reset_viscosity_input();
    lbc_coefficients = LbcCoefficients{};
    use_volume_translation = true;
    hydrate_type = 1;
    SettingsDialogTest::TearDown();
  }
  // Fits only a test that started from the fixture's values: 7.9483 is the Kc that
  // reset_viscosity_input leaves, and 0.1 * k is what SetUp stored.
  static void expect_coefficients_untouched() {
    EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, 7.9483);
    for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(lbc_coefficients(k), 0.1 * k);
  }
};

TEST_F(ModelSettings, ViscosityModelRadioFollowsAndSetsTheModel) {
  viscosity_input.model = 2;
  // OK as shown keeps LBC (its radio was on).
  script_set({showing(kViscModelDialogId, {}, 1)});
  visc_model_dialog();
  EXPECT_EQ(viscosity_input.model, 2);
  script_clear();
  // Model 1 belongs to the FT radio and model 2 to the LBC radio. The last script below switches
  // to LBC but closes with Cancel, so the model stays 1.
  script_set({showing(kViscModelDialogId, {toggled(kViscFtRadio, true)}, 1)});
  visc_model_dialog();
  EXPECT_EQ(viscosity_input.model, 1);
  script_clear();
  script_set({showing(kViscModelDialogId, {toggled(kViscLbcRadio, true)}, 2)});
  visc_model_dialog();
  EXPECT_EQ(viscosity_input.model, 1);
}

// "Advanced" returns to the model dialog with the choice as left there; the
// model changes only by that dialog's OK.
TEST_F(ModelSettings, AdvancedReturnsToTheModelDialogWithTheChoiceKept) {
  // The two dialogs store independently. In the last case the advanced dialog is accepted and the
  // model dialog cancelled, so Kc becomes 12.5 while the model stays 1.
  const struct {
    int advanced_close, model_close, model;
    double kc;
  } cases[] = {{2, 1, 2, 7.9483}, {2, 2, 1, 7.9483}, {1, 1, 2, 12.5}, {1, 2, 1, 12.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "advanced " << c.advanced_close << " model " << c.model_close);
    reset_viscosity_input();
    script_clear();
    viscosity_input.model = 1;
    // LBC is switched on only in the first showing; the second showing has no changes, so a stored
    // model of 2 proves that the choice was carried over.
    script_set({showing(kViscModelDialogId, {toggled(kViscLbcRadio, true)}, kViscAdvancedButton),
                showing(kViscAdvancedDialogId, {typed(kKcEdit, "12.5")}, c.advanced_close),
                showing(kViscModelDialogId, {}, c.model_close)});
    visc_model_dialog();
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    // A script used to its end shows that the model dialog really came back after the advanced
    // one.
    EXPECT_TRUE(script_exhausted());
    EXPECT_EQ(showings(kViscModelDialogId), 2);
    EXPECT_EQ(viscosity_input.model, c.model);
    EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, c.kc);
  }
}

TEST_F(ModelSettings, KcRangeAndLbcTextsAreCheckedAllOrNothing) {
  // Six decimals in a field nine wide: "7.948300" has eight characters, so one blank leads.
  EXPECT_EQ(kc_text(7.9483), " 7.948300");
  struct kc_case {
    const char* text;
    bool accepted;
  };
  // Both ends of the range, 0 and 1000, are accepted; the refused texts lie just outside it, are
  // empty or are not a number.
  for (const kc_case& c : {kc_case{"0", true}, kc_case{"1000", true}, kc_case{"-0.1", false},
                           kc_case{"1000.5", false}, kc_case{"", false}, kc_case{"kc", false}}) {
    reset_viscosity_input();
    script_clear();
    std::vector<ScriptItem> items = {showing(kViscAdvancedDialogId, {typed(kKcEdit, c.text)}, 1)};
    // A refused text needs two more items: a reply that closes the message, and the dialog shown
    // again, which is cancelled to end the loop.
    if (!c.accepted) {
      items.push_back(ok_reply());
      items.push_back(showing(kViscAdvancedDialogId, {}, 2));
    }
    script_set(items);
    visc_advanced_dialog();
    if (c.accepted) {
      EXPECT_TRUE(boxes().empty()) << c.text;
      EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, std::stod(c.text));
    } else {
      // A text that is not one number is named by the kit's rule.
      const std::string box = std::string(c.text) == "kc"
                                  ? "Input error | " +
                                        bad_number_message("(Current value of Kc)", c.text)
                                  : "Error | Invalid Kc";
      // The empty text gets the same "Invalid Kc" box as a number out of range; only "kc" gets the
      // message for a bad number.
      EXPECT_EQ(boxes(), std::vector<std::string>{box}) << c.text;
      EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, 7.9483) << c.text;
    }
  }
  // A bad coefficient: message, the dialog again with the texts as left
  // (the good Kc still typed), Cancel keeps all six values.
  reset_viscosity_input();
  script_clear();
  // The LBC fields have consecutive numbers, so kLbcEdits + 2 is the third one, which the message
  // calls parameter 3.
  script_set({showing(kViscAdvancedDialogId, {typed(kKcEdit, "3"), typed(kLbcEdits + 2, "x")}, 1),
              ok_reply(), showing(kViscAdvancedDialogId, {}, 2)});
  visc_advanced_dialog();
  EXPECT_EQ(boxes(), std::vector<std::string>{"Input error | " +
                                              bad_number_message("(LBC parameter 3)", "x")});
  expect_coefficients_untouched();

  // Fixed from the re-shown dialog: a negative coefficient has no range check.
  script_clear();
  // Kc is typed only in the first showing. That 3.0 is stored at the end shows that the dialog
  // came back with the text still in it.
  script_set({showing(kViscAdvancedDialogId, {typed(kKcEdit, "3"), typed(kLbcEdits + 2, "x")}, 1),
              ok_reply(), showing(kViscAdvancedDialogId, {typed(kLbcEdits + 2, "-5")}, 1)});
  visc_advanced_dialog();
  EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, 3.0);
  EXPECT_DOUBLE_EQ(lbc_coefficients(3), -5.0);
  EXPECT_DOUBLE_EQ(lbc_coefficients(1), 0.1);
}

TEST_F(ModelSettings, LargeKcAndCoefficientsShownReadBackOnOk) {
  // Kc up to 1000 is accepted, but from 100 on it does not fit F9.6.
  viscosity_input.ft_kc = 1000.0;
  // Like the large Kc, a value far too wide for a short fixed format; it must survive being
  // written to its field and read again.
  lbc_coefficients(2) = -12345.5;
  // OK with no edits stores what the fields show, so any digit lost in showing a value would
  // change the setting.
  script_set({showing(kViscAdvancedDialogId, {}, 1)});
  visc_advanced_dialog();
  EXPECT_TRUE(boxes().empty());
  EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, 1000.0);
  EXPECT_DOUBLE_EQ(lbc_coefficients(2), -12345.5);
  EXPECT_DOUBLE_EQ(lbc_coefficients(1), 0.1);
}

TEST_F(ModelSettings, UseDefaultButtonsFillTheTextsForOk) {
  viscosity_input.ft_kc = 2.0;
  // The buttons only fill the text fields; the values reach the settings through OK, as the
  // cancelled run further down confirms.
  script_set(
      {showing(kViscAdvancedDialogId, {pressed(kKcDefaultButton), pressed(kLbcDefaultButton)}, 1)});
  visc_advanced_dialog();
  EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, 7.9483);
  for (int k = 1; k <= 5; ++k) EXPECT_DOUBLE_EQ(lbc_coefficients(k), lbc_default_coefficients(k));

  // Pressed but cancelled: nothing stored.
  viscosity_input.ft_kc = 2.0;
  for (int k = 1; k <= 5; ++k) lbc_coefficients(k) = 0.1 * k;
  script_clear();
  script_set(
      {showing(kViscAdvancedDialogId, {pressed(kKcDefaultButton), pressed(kLbcDefaultButton)}, 2)});
  visc_advanced_dialog();
  EXPECT_DOUBLE_EQ(viscosity_input.ft_kc, 2.0);
  EXPECT_DOUBLE_EQ(lbc_coefficients(2), 0.2);
}

TEST_F(ModelSettings, HydrateTypeAndVolumeTranslation) {
  hydrate_type = 1;
  // Four calls below use these four items in order. The hydrate type is first accepted and then
  // cancelled, volume translation first cancelled and then accepted, so both outcomes are seen for
  // each dialog.
  script_set({showing(kHydrateTypeDialogId, {toggled(kHydrateType2Radio, true)}, 1),
              showing(kHydrateTypeDialogId, {toggled(kHydrateType1Radio, true)}, 2),
              showing(kVolumeTranslationDialogId, {toggled(kVolumeTranslationCheck, false)}, 2),
              showing(kVolumeTranslationDialogId, {toggled(kVolumeTranslationCheck, false)}, 1)});
  hydrate_type_dialog();
  EXPECT_EQ(hydrate_type, 2);
  hydrate_type_dialog();
  EXPECT_EQ(hydrate_type, 2);
  volume_translation_dialog();
  EXPECT_TRUE(use_volume_translation);
  volume_translation_dialog();
  EXPECT_FALSE(use_volume_translation);

  // Type II shown on and OK keeps 2.
  script_clear();
  script_set({showing(kHydrateTypeDialogId, {}, 1)});
  hydrate_type_dialog();
  EXPECT_EQ(hydrate_type, 2);
}

TEST_F(ModelSettings, NothingWithoutAProject) {
  app_settings.project_open = 0;
  // With an empty script, a dialog that opened anyway would find no item to play.
  script_set({});
  visc_model_dialog();
  visc_advanced_dialog();
  hydrate_type_dialog();
  volume_translation_dialog();
  // Counts cannot be negative, so a sum of 0 means that none of the four dialogs was shown.
  EXPECT_EQ(showings(kViscModelDialogId) + showings(kViscAdvancedDialogId) +
                showings(kHydrateTypeDialogId) + showings(kVolumeTranslationDialogId),
            0);
}

}  // namespace
}  // namespace varnok::testing
