/*
 * Plays scripted user input through the envelope and pore radius dialogs and checks what ends up
 * in the settings. A test queues showings with script_set, each holding the edits made and the
 * closing button (1 for OK, 2 for Cancel), with an ok_reply where a message box must be dismissed,
 * and then calls the dialog, which works through the script in order. The outcome is read from
 * app_settings, envelope_quality_lines and pore_radius, which outlive a single dialog call, and
 * from boxes() and showings(), which tell what messages came up and how often a dialog appeared.
 * Pressures are stored in atm whatever p_unit is, so the expected values are converted by hand.
 */
#include "ui/envelope_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "core/text_buffers.h"
#include "tests/ui/settings_fixture.h"

namespace varnok::testing {
namespace {

using test::chosen;
using test::ok_reply;
using test::pressed;
using test::showing;
using test::toggled;
using test::typed;

using Steps = std::vector<DialogStep>;

class EnvelopeSettings : public SettingsDialogTest {
 protected:
  // The base set-up runs first and the envelope state is reset on top of it. The tests also count
  // on starting with pressures of 1 and 1000 atm.
  void SetUp() override {
    SettingsDialogTest::SetUp();
    app_settings.env_from_bubble = false;
    envelope_quality_lines = envelope_quality_lines_record{};
  }
  // The quality lines and the bubble flag are globals, so they are put back before the base
  // tear-down to keep one test's values out of the next.
  void TearDown() override {
    envelope_quality_lines = envelope_quality_lines_record{};
    app_settings.env_from_bubble = false;
    SettingsDialogTest::TearDown();
  }
};

TEST_F(EnvelopeSettings, NewProjectDefaultsShowAndReadBackInDisplayUnits) {
  EXPECT_DOUBLE_EQ(app_settings.env_p_start, 1.0);
  EXPECT_DOUBLE_EQ(app_settings.env_p_max, 1000.0);
  app_settings.p_unit = 2;
  EXPECT_EQ(trim(envelope_pressure_text(1000.0)), "14695.95");
  EXPECT_EQ(trim(envelope_pressure_text(1.0)), "14.70");
  app_settings.p_unit = 4;
  EXPECT_EQ(trim(envelope_pressure_text(1000.0)), "101.33");

  // OK on the texts shown stores what they say, back in atm.
  app_settings.p_unit = 2;
  script_set({showing(kEnvelopeDialogId, {}, 1)});
  envelope_dialog();
  EXPECT_NEAR(app_settings.env_p_max, 1000.0, 1e-3);
  // The start pressure is read back from its rounded text: 1 atm shows as 14.70, which returns as
  // 14.70 / 14.69595 = 1.000276 atm. Pressing OK without an edit can therefore shift a stored
  // value slightly.
  EXPECT_NEAR(app_settings.env_p_start, 14.70 / 14.69595, 1e-9);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(EnvelopeSettings, DefaultButtonFollowsTheUnitAndMaxAbove2000OnlyWarns) {
  app_settings.p_unit = 2;
  script_set({showing(kEnvelopeDialogId, {pressed(kEnvDefaultButton)}, 1)});
  envelope_dialog();
  // The defaults are round numbers in the display unit, not in atm: 50 / 14.69595 = 3.4023 and
  // 22000 / 14.69595 = 1497.0.
  EXPECT_NEAR(app_settings.env_p_start, 3.4023, 5e-5);
  EXPECT_NEAR(app_settings.env_p_max, 1497.0, 0.05);
  EXPECT_TRUE(boxes().empty());

  app_settings.p_unit = 1;
  script_set({showing(kEnvelopeDialogId, {typed(kEnvMaxEdit, "2500")}, 1), ok_reply()});
  envelope_dialog();
  EXPECT_DOUBLE_EQ(app_settings.env_p_max, 2500.0);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error | Max P exceeds recomended values"});
  // A single showing proves that the message is only a warning: the dialog does not come back and
  // 2500 is stored.
  EXPECT_EQ(showings(kEnvelopeDialogId), 1);

  // Bar and MPa defaults.
  app_settings.p_unit = 4;
  script_set({showing(kEnvelopeDialogId, {pressed(kEnvDefaultButton)}, 1)});
  envelope_dialog();
  // One display unit is 9.86923 atm here, so the defaults 0.50 and 150 become about 4.93 and
  // 1480.4 atm.
  EXPECT_NEAR(app_settings.env_p_start, 0.50 * 9.86923, 1e-6);
  EXPECT_NEAR(app_settings.env_p_max, 150 * 9.86923, 1e-4);
}

TEST_F(EnvelopeSettings, RefusedPressuresShowTheDialogAgainAndCancelKeepsTheRest) {
  struct refusal {
    const char* start;
    const char* max;
    const char* box;
  };
  // The cases cover a start below the 0.001 limit, text that is no number in either field, and a
  // maximum below or equal to the start. Equality is refused too, as the pair 10 and 10 shows.
  const refusal cases[] = {
      {"0.0005", "1000", "Error | Invalid initial pressure value"},
      {"abc", "1000", "Error | Somethings wrong!"},
      {"10", "x1", "Error | Somethings wrong!"},
      {"10", "-100",
       "Error | Invalid maximum pressure|The maximum pressure must be above the initial pressure"},
      {"10", "10",
       "Error | Invalid maximum pressure|The maximum pressure must be above the initial pressure"},
  };
  for (const refusal& c : cases) {
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
    script_clear();
    // The refused OK brings up the box and then the dialog again; Cancel on that second showing is
    // what ends the call.
    script_set({showing(kEnvelopeDialogId,
                        {toggled(kEnvFromBubble, true), typed(kEnvStartEdit, c.start),
                         typed(kEnvMaxEdit, c.max)},
                        1),
                ok_reply(), showing(kEnvelopeDialogId, {}, 2)});
    envelope_dialog();
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box}) << c.start;
    EXPECT_EQ(showings(kEnvelopeDialogId), 2);
    EXPECT_DOUBLE_EQ(app_settings.env_p_start, 1.0);
    EXPECT_DOUBLE_EQ(app_settings.env_p_max, 1000.0);
    // Nothing is stored before every check passed, the check box neither:
    // Cancel leaves the settings as they were.
    EXPECT_FALSE(app_settings.env_from_bubble);
  }
  // The limit itself is accepted; an empty text keeps the value shown.
  script_clear();
  // 0.001 passes where 0.0005 was refused, so the lower limit is inclusive.
  script_set(
      {showing(kEnvelopeDialogId, {typed(kEnvStartEdit, "0.001"), typed(kEnvMaxEdit, "")}, 1)});
  envelope_dialog();
  EXPECT_DOUBLE_EQ(app_settings.env_p_start, 0.001);
  EXPECT_DOUBLE_EQ(app_settings.env_p_max, 1000.0);
}

TEST_F(EnvelopeSettings, QualityLinesAreReadUpToTheSliderAndCheckedInOrder) {
  // Line 2 empty, then line 3 out of range, then all good.
  script_set({showing(kEnvelopeDialogId,
                      {chosen(kEnvQualitySlider, 3), typed(kEnvQualityEdits[0], "0.2"),
                       typed(kEnvStartEdit, "2")},
                      1),
              ok_reply(),
              showing(kEnvelopeDialogId,
                      {chosen(kEnvQualitySlider, 3), typed(kEnvQualityEdits[0], "0"),
                       typed(kEnvQualityEdits[1], "0.5"), typed(kEnvQualityEdits[2], "1.2")},
                      1),
              ok_reply(),
              showing(kEnvelopeDialogId,
                      {chosen(kEnvQualitySlider, 3), typed(kEnvQualityEdits[0], "0"),
                       typed(kEnvQualityEdits[1], "0.5"), typed(kEnvQualityEdits[2], "1")},
                      1)});
  envelope_dialog();
  const std::vector<std::string> expected = {"Error | Check your input!",
                                             "Input error | Quality lines must be between 0 and 1"};
  EXPECT_EQ(boxes(), expected);
  EXPECT_EQ(showings(kEnvelopeDialogId), 3);
  // The pressures passed before the first refusal and stayed stored.
  EXPECT_DOUBLE_EQ(app_settings.env_p_start, 2.0);
  // The count is asserted first because the values below mean nothing with fewer lines. Stored
  // values are numbered from 1, while the edit fields are indexed from 0. Both ends of the range,
  // 0 and 1, are accepted.
  ASSERT_EQ(envelope_quality_lines.n_quality_lines, 3);
  EXPECT_DOUBLE_EQ(envelope_quality_lines.quality_values(1), 0.0);
  EXPECT_DOUBLE_EQ(envelope_quality_lines.quality_values(2), 0.5);
  EXPECT_DOUBLE_EQ(envelope_quality_lines.quality_values(3), 1.0);

  // Slider at 0: nothing is read, the count becomes 0 (the old texts are shown).
  script_clear();
  script_set({showing(kEnvelopeDialogId, {chosen(kEnvQualitySlider, 0)}, 1)});
  envelope_dialog();
  EXPECT_EQ(envelope_quality_lines.n_quality_lines, 0);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(EnvelopeSettings, RefusedQualityLineComesBackWithTheSliderAndTheTypedValues) {
  // The second showing only mends the refused line: the slider and the first
  // line are what the user left.
  script_set({showing(kEnvelopeDialogId,
                      {chosen(kEnvQualitySlider, 2), typed(kEnvQualityEdits[0], "0.3"),
                       typed(kEnvQualityEdits[1], "1.5"), typed(kEnvMaxEdit, "800")},
                      1),
              ok_reply(), showing(kEnvelopeDialogId, {typed(kEnvQualityEdits[1], "0.7")}, 1)});
  envelope_dialog();
  EXPECT_EQ(boxes(),
            std::vector<std::string>{"Input error | Quality lines must be between 0 and 1"});
  EXPECT_EQ(showings(kEnvelopeDialogId), 2);
  ASSERT_EQ(envelope_quality_lines.n_quality_lines, 2);
  // 0.3 was typed only in the refused showing, so it can get here only if the dialog came back
  // with the user's entries.
  EXPECT_DOUBLE_EQ(envelope_quality_lines.quality_values(1), 0.3);
  EXPECT_DOUBLE_EQ(envelope_quality_lines.quality_values(2), 0.7);
  EXPECT_DOUBLE_EQ(app_settings.env_p_max, 800.0);
}

TEST_F(EnvelopeSettings, CancelChangesNothing) {
  // Starts from one stored line, so that the slider at 0 would show up as a changed count if
  // Cancel stored anything.
  envelope_quality_lines.n_quality_lines = 1;
  envelope_quality_lines.quality_values(1) = 0.25;
  script_set({showing(
      kEnvelopeDialogId,
      {toggled(kEnvFromBubble, true), typed(kEnvStartEdit, "7"), chosen(kEnvQualitySlider, 0)}, 2)});
  envelope_dialog();
  EXPECT_FALSE(app_settings.env_from_bubble);
  EXPECT_DOUBLE_EQ(app_settings.env_p_start, 1.0);
  EXPECT_EQ(envelope_quality_lines.n_quality_lines, 1);
  EXPECT_DOUBLE_EQ(envelope_quality_lines.quality_values(1), 0.25);
}

TEST_F(EnvelopeSettings, NothingWithoutAProject) {
  app_settings.project_open = 0;
  script_set({});
  envelope_dialog();
  pore_radius_dialog();
  // Both counts must be zero for the sum to be zero, so neither dialog may open while project_open
  // is 0.
  EXPECT_EQ(showings(kEnvelopeDialogId) + showings(kPoreRadiusDialogId), 0);
}

TEST_F(EnvelopeSettings, PoreRadiusFormatLimitAndRefusals) {
  // The text is 12 characters wide with a mantissa below 1, so 1.0 is written as 0.1000 times ten
  // to the power 1.
  EXPECT_EQ(pore_radius_text(1.0), "  0.1000E+01");
  EXPECT_EQ(pore_radius_text(5e-9), "  0.5000E-08");

  // Exactly 5e-9 is accepted, while 4.9e-9 is refused below.
  script_set({showing(kPoreRadiusDialogId, {typed(kPoreRadiusEdit, "5e-9")}, 1)});
  pore_radius_dialog();
  EXPECT_DOUBLE_EQ(pore_radius, 5e-9);

  // Replaces the 5e-9 just stored, so the final check can tell an untouched value from a stored
  // one.
  pore_radius = 1.0;
  script_clear();
  // Each refusal reopens the dialog. An empty text is an error here, unlike in the pressure
  // fields, where it keeps the value shown. The last entry, 1e-6, is valid but cancelled, so the
  // radius stays 1.0.
  script_set({showing(kPoreRadiusDialogId, {typed(kPoreRadiusEdit, "4.9e-9")}, 1), ok_reply(),
              showing(kPoreRadiusDialogId, {typed(kPoreRadiusEdit, "radius")}, 1), ok_reply(),
              showing(kPoreRadiusDialogId, {typed(kPoreRadiusEdit, "")}, 1), ok_reply(),
              showing(kPoreRadiusDialogId, {typed(kPoreRadiusEdit, "1e-6")}, 2)});
  pore_radius_dialog();
  const std::vector<std::string> expected = {
      "Error | rpore must be greater than 5nm (Software not tested below 5nm)",
      "Error | Invalid pore radius format", "Error | Invalid pore radius format"};
  EXPECT_EQ(boxes(), expected);
  EXPECT_DOUBLE_EQ(pore_radius, 1.0);

  script_clear();
  // Typed in the form pore_radius_text produces, which must also be readable as input: 0.2500E-05
  // is 2.5e-6.
  script_set({showing(kPoreRadiusDialogId, {typed(kPoreRadiusEdit, "0.2500E-05")}, 1)});
  pore_radius_dialog();
  EXPECT_DOUBLE_EQ(pore_radius, 2.5e-6);
  // The panel follows the setting.
  ASSERT_NE(main_widgets.pore_entry, 0);
  // Starts at a value other than the expected one, so a query that returned nothing would fail the
  // check.
  double shown = 0.0;
  GMENQVALUESETTING(main_widgets.pore_entry, shown);
  EXPECT_DOUBLE_EQ(shown, 2.5e-6);
}

}  // namespace
}  // namespace varnok::testing
