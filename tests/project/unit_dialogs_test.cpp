/*
 * Drives the units dialog and the standard conditions dialog with scripted answers, then checks
 * what they leave in app_settings, in the settings store and on a small panel. The answers must be
 * queued with script_set before the dialog is called, since the dialog takes them while it runs.
 * The panel hooks are replaced by recorders that append to one shared list, so a test can check
 * both which hooks ran and which unit codes were in force at that moment. The settings record, the
 * panel handles and the hooks are globals, so the fixture sets them before each test and puts them
 * back or clears them afterwards.
 */
#include "project/unit_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "platform/settings_store.h"
#include "project/registry_settings.h"
#include "project/units.h"
#include "tests/script_items.h"

namespace varnok {
namespace {

using test::ok_reply;
using test::pressed;
using test::showing;
using test::typed;

constexpr const char* kUnits = "Varnok/units";

// Starts from -99, a value no test expects, so a read that leaves v untouched fails the comparison
// instead of passing as a unit code.
int stored(const char* name) {
  int v = -99;
  settings_get_int(kUnits, name, v);
  return v;
}

// What the panel hooks saw, in call order.
std::vector<std::string> calls;

// Notes the codes in force at the time of the call, which shows whether the grid was read before
// or after a code changed. Status 0 tells the dialog that the grid was read; a negative status, as
// in UnreadableGridEndsTheRequest, makes it give up.
void read_grid(int& status) {
  status = 0;
  calls.push_back("read grid t" + std::to_string(app_settings.t_unit) + " p" +
                  std::to_string(app_settings.p_unit));
}
void show_grid() {
  calls.push_back("show grid t" + std::to_string(app_settings.t_unit) + " p" +
                  std::to_string(app_settings.p_unit));
}
// Records prev_unit as well, because the conversion needs the old code next to the new one: "1->3"
// means from atm to bar.
void panel_pressure() {
  calls.push_back("panel pressure " + std::to_string(app_settings.prev_unit) + "->" +
                  std::to_string(app_settings.p_unit));
}

// Every test starts with an open project, all unit codes at 1, a panel showing 375 K and an empty
// call list.
class UnitDialogs : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = app_settings;
    use_memory_settings();
    int status = 0;
    // Puts the defaults into the store. CancelWritesNothing depends on them: it reads volume 1
    // from the store while the settings in memory hold 2.
    create_registry_defaults(status);
    app_settings.project_open = 1;
    app_settings.eos_code = 1;
    // Pointers to members let one loop reset the eight unit codes of the record.
    for (int app_settings_record::*code :
         {&app_settings_record::t_unit, &app_settings_record::p_unit, &app_settings_record::v_unit,
          &app_settings_record::m_unit, &app_settings_record::n_unit, &app_settings_record::bo_unit,
          &app_settings_record::bg_unit, &app_settings_record::rs_unit})
      app_settings.*code = 1;
    // 288.15 K is 15 C or 59 F; the Fahrenheit test relies on this value.
    app_settings.t_std = 288.15;
    app_settings.p_std = 1.0;
    app_settings.task_t = 375.0;

    GMINITIALIZEMENU();
    const int master = GMCREATEMASTERWINDOW(0, 0, 500, 300, "Panel");
    // Holds the same 375.0 as task_t, so a conversion has to show in both the entry and the
    // setting.
    panel_t_entry = GMCREATEVALUEENTRY(master, 10, 10, 80, 24, 375.0, 10, 2);
    panel_t_unit_list = GMCREATECOMBOBOX(master, 100, 10, 60, 100);
    panel_p_unit_list = GMCREATECOMBOBOX(master, 170, 10, 60, 100);
    // Entries are added in code order, so the position of a name in the list follows its unit
    // code.
    for (int k = 1; k <= 4; ++k) {
      GMSETLISTENTRY(panel_t_unit_list, 0, 0, t_unit_letters(k));
      GMSETLISTENTRY(panel_p_unit_list, 0, 0, p_unit_names(k));
    }
    GMSETLISTENTRY(panel_t_unit_list, 2, 1);
    GMSETLISTENTRY(panel_p_unit_list, 2, 1);
    read_crit_grid_hook = &read_grid;
    redisplay_crit_grid = &show_grid;
    convert_panel_pressure_hook = &panel_pressure;
    // Comes last, so that only calls made by the test itself are counted.
    calls.clear();
  }
  void TearDown() override {
    // Asked before script_clear, while the state of the script is still there to report.
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    script_clear();
    GMCLOSEMENU();
    // The menu is closed by now, so the old handles must not be used again;
    // convert_panel_temperature takes a zero entry handle to mean that there is no panel.
    panel_t_entry = panel_t_unit_list = panel_p_unit_list = 0;
    read_crit_grid_hook = nullptr;
    redisplay_crit_grid = convert_panel_pressure_hook = nullptr;
    app_settings = saved_;
    use_memory_settings();
  }
  app_settings_record saved_;
};

// Temperature is dealt with completely before pressure: the grid is read at t1 p1, shown at t3 p1,
// read again and shown at t3 p3. The panel pressure follows last. The panel temperature goes from
// 375 K to 375 - 273.15 = 101.85 C.
TEST_F(UnitDialogs, CelsiusAndBarConvertPanelAndGridAndAreStored) {
  script_set(
      {showing(kUnitsDialogId, {typed(kTempUnitList, "C"), typed(kPressureUnitList, "bar")}, 1)});
  units_dialog();
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(app_settings.t_unit, 3);
  EXPECT_EQ(app_settings.p_unit, 3);
  double shown = 0.0;
  GMENQVALUESETTING(panel_t_entry, shown);
  EXPECT_NEAR(shown, 101.85, 1e-9);
  EXPECT_NEAR(app_settings.task_t, 101.85, 1e-9);
  std::string text;
  // The inquiry is expected to give 2 for unit code 3, one less than the code.
  EXPECT_EQ(GMENQLISTENTRY(panel_t_unit_list, 3, text), 2);
  EXPECT_EQ(GMENQLISTENTRY(panel_p_unit_list, 3, text), 2);
  // The grid is read in the old unit and shown in the new one, each time.
  const std::vector<std::string> expected = {"read grid t1 p1", "show grid t3 p1",
                                             "read grid t3 p1", "show grid t3 p3",
                                             "panel pressure 1->3"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(stored("temperature"), 3);
  EXPECT_EQ(stored("pressure"), 3);
  // The volume list was not touched, so its stored code is still 1.
  EXPECT_EQ(stored("volume"), 1);
}

// All eight codes start away from 1, so a list that the default button forgets would keep its old
// code and fail.
TEST_F(UnitDialogs, DefaultThenOkSetsEveryCodeTo1) {
  app_settings.t_unit = 2;
  app_settings.p_unit = 4;
  app_settings.v_unit = 3;
  app_settings.m_unit = 3;
  app_settings.n_unit = 2;
  app_settings.bo_unit = app_settings.bg_unit = app_settings.rs_unit = 2;
  script_set({showing(kUnitsDialogId, {pressed(kUnitsDefaultButton)}, 1)});
  units_dialog();
  const app_settings_record& s = app_settings;
  for (int code :
       {s.t_unit, s.p_unit, s.v_unit, s.m_unit, s.n_unit, s.bo_unit, s.bg_unit, s.rs_unit})
    EXPECT_EQ(code, 1);
  for (const char* name : {"temperature", "pressure", "volume", "mass", "moles", "Bo", "Bg", "Rs"})
    EXPECT_EQ(stored(name), 1) << name;
}

// kmole is code 1, so n_unit starts at 2 to make the choice a real change. Picking Rcf/Stb sets
// bg_unit to 2 and must leave rs_unit at 1.
TEST_F(UnitDialogs, SingleListsApplyOnOk) {
  app_settings.n_unit = 2;
  script_set({showing(
      kUnitsDialogId,
      {typed(kMoleUnitList, "kmole"), typed(kMassUnitList, "lb"), typed(kBgUnitList, "Rcf/Stb")},
      1)});
  units_dialog();
  EXPECT_EQ(app_settings.n_unit, 1);
  EXPECT_EQ(app_settings.m_unit, 3);
  EXPECT_EQ(app_settings.bg_unit, 2);
  EXPECT_EQ(app_settings.rs_unit, 1);
  EXPECT_TRUE(calls.empty());  // temperature and pressure unchanged: nothing rebuilt
  EXPECT_EQ(stored("mass"), 3);
}

// The store still has volume 1 from SetUp, so reading back 2 proves that OK writes the settings
// even when no list was changed.
TEST_F(UnitDialogs, OkWithoutChangeStillWritesTheStore) {
  app_settings.v_unit = 2;  // in memory only so far
  script_set({showing(kUnitsDialogId, {}, 1)});
  units_dialog();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(stored("volume"), 2);
}

// The exhausted script shows that the dialog did open. Volume 2 exists in memory only, so finding
// 1 in the store rules out any write of the current settings, not just of the typed unit.
TEST_F(UnitDialogs, CancelWritesNothing) {
  app_settings.v_unit = 2;
  script_set({showing(kUnitsDialogId, {typed(kTempUnitList, "C")}, 2)});
  units_dialog();
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(app_settings.t_unit, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(stored("volume"), 1);
  EXPECT_EQ(stored("temperature"), 1);
}

// A failed grid read stops the whole request: the temperature code stays 1, and the pressure
// change that was also asked for is not made. The call list stays empty because this hook records
// nothing and the grid is never shown.
TEST_F(UnitDialogs, UnreadableGridEndsTheRequest) {
  read_crit_grid_hook = [](int& status) { status = -1; };
  script_set({showing(kUnitsDialogId, {typed(kTempUnitList, "C"), typed(kPressureUnitList, "bar")},
                      1)});
  units_dialog();
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(app_settings.t_unit, 1);
  EXPECT_EQ(app_settings.p_unit, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(stored("temperature"), 1);
}

TEST_F(UnitDialogs, UnitsDialogNeedsAnOpenProject) {
  app_settings.project_open = 0;
  script_set({showing(kUnitsDialogId, {typed(kTempUnitList, "C")}, 1)});
  units_dialog();
  // The answer is still queued, which is the proof that no dialog took it.
  EXPECT_FALSE(script_exhausted());
  EXPECT_EQ(app_settings.t_unit, 1);
  // Drops the unused answer before TearDown asks whether the script failed.
  script_clear();
}

TEST_F(UnitDialogs, StandardConditionsShownInFahrenheitAndPsi) {
  app_settings.t_unit = 2;
  app_settings.p_unit = 2;
  // OK without typing: the shown texts are read back as the new values.
  script_set({showing(kStdConditionsDialogId, {}, 1)});
  std_conditions_dialog();
  EXPECT_TRUE(script_exhausted());
  EXPECT_DOUBLE_EQ(app_settings.t_std, (59.0 - 32.0) * 0.5555555555555556 + 273.15);
  // One atm is 14.69595 psi but the text shown is 14.6959, so OK alone moves p_std from 1.0 to
  // about 0.9999966.
  EXPECT_DOUBLE_EQ(app_settings.p_std, 14.6959 / 14.69595);
  EXPECT_EQ(stored("temperature"), 2);
  EXPECT_EQ(stored("pressure"), 2);
}

TEST_F(UnitDialogs, StandardConditionsTypedInDisplayUnits) {
  app_settings.t_unit = 3;
  app_settings.p_unit = 3;
  script_set({showing(kStdConditionsDialogId,
                      {typed(kStdTempEdit, " 20.0"), typed(kStdPressureEdit, "1.01325 ")}, 1)});
  std_conditions_dialog();
  EXPECT_NEAR(app_settings.t_std, 293.15, 1e-12);
  EXPECT_NEAR(app_settings.p_std, 1.01325 * 0.986923, 1e-12);
  std::string t;
  settings_get_text(kUnits, "Tstd", t);
  // The store holds the temperature in K whatever the display unit, right-aligned in ten
  // characters.
  EXPECT_EQ(t, "    293.15");
}

TEST_F(UnitDialogs, InvalidPressureKeepsTheStandardPressure) {
  // Three answers in turn: OK with the bad text, OK on the message box, Cancel on the dialog that
  // comes back.
  script_set({showing(kStdConditionsDialogId, {typed(kStdPressureEdit, "abc")}, 1), ok_reply(),
              showing(kStdConditionsDialogId, {}, 2)});
  std_conditions_dialog();
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(app_settings.p_std, 1.0);
  EXPECT_EQ(app_settings.t_std, 288.15);
  const std::vector<std::string> seen = transcript_lines();
  // A text that is not one number is named by the kit's rule and takes the cursor.
  const std::vector<std::string> expected = {
      "dialog: Standard Conditions | 247",
      "message: Input error | " + bad_number_message("(Pressure)", "abc"),
      "dialog: Standard Conditions | 247", "focus: Standard Conditions | 1144"};
  EXPECT_EQ(seen, expected);
}

// Both conditions are stored only once both pass: a valid pressure typed
// with an invalid temperature stays unstored, and Cancel then keeps both.
TEST_F(UnitDialogs, AnInvalidTemperatureLeavesBothConditions) {
  // An empty text gets the dialog's own error box; a text that is not a number gets the kit's
  // message.
  const struct {
    const char* bad;
    std::string box;
  } cases[] = {
      {"", "info: Error | Invalid temperature"},
      {",", "message: Input error | " + bad_number_message("(Temperature)", ",")},
      {"x12", "message: Input error | " + bad_number_message("(Temperature)", "x12")},
  };
  for (const auto& c : cases) {
    app_settings.p_std = 1.0;
    script_set({showing(kStdConditionsDialogId,
                        {typed(kStdPressureEdit, "2.0"), typed(kStdTempEdit, c.bad)}, 1),
                ok_reply(), showing(kStdConditionsDialogId, {}, 2)});
    std_conditions_dialog();
    EXPECT_TRUE(script_exhausted()) << '"' << c.bad << '"';
    EXPECT_EQ(app_settings.p_std, 1.0) << '"' << c.bad << '"';
    EXPECT_EQ(app_settings.t_std, 288.15) << '"' << c.bad << '"';
    EXPECT_EQ(transcript_lines().at(1), c.box);
    script_clear();
  }
}

// Conditions at or below absolute zero are refused in the dialog, which
// comes back; nothing refused reaches the settings.
TEST_F(UnitDialogs, StandardConditionsBelowZeroAreRefused) {
  app_settings.t_unit = 2;
  app_settings.p_unit = 2;
  struct refusal {
    const char *t, *p, *box;
    double p_std;
  };
  // Each row breaks one limit and keeps the other value valid. -500 F is about -22.4 K, and
  // -459.67 F is 0 K, so the limit itself is refused too, just like a pressure of 0.
  const refusal cases[] = {
      {"60", "-14.7", "info: Error | Invalid pressure|The standard pressure must be above 0", 1.0},
      {"60", "0", "info: Error | Invalid pressure|The standard pressure must be above 0", 1.0},
      {"-500", "14.69595",
       "info: Error | Invalid temperature|The standard temperature must be above absolute zero",
       1.0},
      {"-459.67", "14.69595",
       "info: Error | Invalid temperature|The standard temperature must be above absolute zero",
       1.0},
  };
  for (const refusal& c : cases) {
    app_settings.p_std = 1.0;
    app_settings.t_std = 288.15;
    script_set({showing(kStdConditionsDialogId,
                        {typed(kStdTempEdit, c.t), typed(kStdPressureEdit, c.p)}, 1),
                ok_reply(), showing(kStdConditionsDialogId, {}, 2)});
    std_conditions_dialog();
    EXPECT_TRUE(script_exhausted()) << c.t << ", " << c.p;
    EXPECT_EQ(transcript_lines().at(1), c.box);
    EXPECT_NEAR(app_settings.p_std, c.p_std, 1e-12);
    EXPECT_EQ(app_settings.t_std, 288.15);
    std::string t;
    settings_get_text(kUnits, "Tstd", t);
    // Cancel still writes the settings, so an accepted -500 F would turn up here with a minus
    // sign.
    EXPECT_EQ(t.find('-'), std::string::npos) << t;
    script_clear();
  }
}

// The dialog must not load the store over the open project, which would undo the codes 4 and 3 set
// here. Unlike the units dialog, it writes the settings even on Cancel.
TEST_F(UnitDialogs, StandardConditionsKeepTheProjectsModel) {
  // The store holds the user's defaults; the open project uses sCPA in bar.
  app_settings.eos_code = 4;
  app_settings.p_unit = 3;
  script_set({showing(kStdConditionsDialogId, {}, 2)});
  std_conditions_dialog();
  EXPECT_EQ(app_settings.eos_code, 4);
  EXPECT_EQ(app_settings.p_unit, 3);
  EXPECT_EQ(app_settings.p_std, 1.0);  // Cancel keeps the values
  EXPECT_EQ(stored("eos"), 4);         // but the settings are written
  EXPECT_EQ(stored("pressure"), 3);
}

// Without a project no dialog appears and the transcript stays empty, yet the current settings are
// still written: mass is stored as 2.
TEST_F(UnitDialogs, StandardConditionsWithoutProjectShowNothing) {
  app_settings.project_open = 0;
  app_settings.m_unit = 2;
  script_set({showing(kStdConditionsDialogId, {}, 1)});
  std_conditions_dialog();
  EXPECT_FALSE(script_exhausted());
  EXPECT_TRUE(transcript().empty());
  EXPECT_EQ(stored("mass"), 2);
  script_clear();
}

}  // namespace
}  // namespace varnok
