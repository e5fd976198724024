/*
 * Checks the conversions between internal and display units, the unit names, and the routines that
 * re-express the panel temperature and the PVT lists after a change of unit. Pressures are held in
 * atm and temperatures in K, and a unit code picks the display unit. Most tests walk a table of
 * codes that includes some outside the valid range, since those have a defined result as well.
 * Several routines read their codes from app_settings or write to other globals, so the tests that
 * change app_settings save it first and restore it at the end.
 */
#include "project/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "project/pvt_sim_input.h"

namespace varnok {
namespace {

// Relative closeness for the rounded values quoted with the unit tables.
void expect_near_rel(double got, double want, double rel, const std::string& what) {
  // The scale never drops below 1, so for small values rel acts as an absolute tolerance. A rel of
  // 0.0 demands exact equality.
  EXPECT_NEAR(got, want, rel * std::max(1.0, std::fabs(want))) << what;
}

TEST(UnitConversions, PressureBothWays) {
  struct Case {
    int code;
    double shown;  // 100 atm in the unit
    double rel;
  };
  // 100 atm is 100 * 14.69595 = 1469.595 psi and 100 / 0.986923 = 101.325027 bar, with a tenth of
  // that in MPa. The last two are rounded here, hence the looser 1e-8. Codes 0, 7 and -1 name no
  // unit and leave the value as it is.
  const Case cases[] = {{1, 100.0, 0.0},       {2, 1469.595, 1e-12}, {3, 101.325027, 1e-8},
                        {4, 10.1325027, 1e-8}, {0, 100.0, 0.0},      {7, 100.0, 0.0},
                        {-1, 100.0, 0.0}};
  for (const Case& c : cases) {
    const std::string what = "pressure code " + std::to_string(c.code);
    double shown = 0.0, back = 0.0;
    p_to_disp(c.code, 100.0, shown);
    expect_near_rel(shown, c.shown, c.rel, what);
    p_from_disp(c.code, shown, back);
    EXPECT_NEAR(back, 100.0, 1e-12) << what;
    // The display value read back in as typed.
    p_from_disp(c.code, c.shown, back);
    expect_near_rel(back, 100.0, 1e-8, what);
    // Output into the input variable.
    double x = 100.0;
    // Input and output are the same variable, so the function must not write its output before it
    // has read its input.
    p_to_disp(c.code, x, x);
    EXPECT_EQ(x, shown) << what;
  }
}

TEST(UnitConversions, TemperatureBothWays) {
  struct Case {
    int code;
    double shown;  // 375 K in the unit
  };
  // 375 K is 101.85 C, then 101.85 * 1.8 + 32 = 215.33 F, and 375 * 1.8 = 675 R. Unknown codes
  // keep the K value.
  const Case cases[] = {{1, 375.0}, {2, 215.33}, {3, 101.85}, {4, 675.0},
                        {0, 375.0}, {7, 375.0},  {-2, 375.0}};
  for (const Case& c : cases) {
    const std::string what = "temperature code " + std::to_string(c.code);
    double shown = 0.0, back = 0.0;
    temp_to_disp(c.code, 375.0, shown);
    EXPECT_NEAR(shown, c.shown, 1e-9) << what;
    // Starts from the table's value and not from the computed one, so an error made alike in both
    // directions still shows.
    temp_from_disp(c.code, c.shown, back);
    EXPECT_NEAR(back, 375.0, 1e-9) << what;
    double x = c.shown;
    temp_from_disp(c.code, x, x);
    EXPECT_EQ(x, back) << what;
  }
  // Standard conditions as the dialogs show them.
  double f = 0.0;
  temp_to_disp(2, 288.15, f);
  EXPECT_NEAR(f, 59.0, 1e-12);
}

// These functions take no code argument but read bg_unit and rs_unit from app_settings. The rows
// with codes 2, 1 and 1, 2 would fail if one ratio used the other's code. Codes 0 and 3 give a
// factor of 1.
TEST(UnitConversions, VolumeRatiosFollowTheirOwnCode) {
  struct Case {
    int bg_unit, rs_unit;
    double bg_factor, rs_factor;
  };
  const Case cases[] = {{1, 1, 1.0, 1.0},
                        {2, 1, 5.614326, 1.0},
                        {1, 2, 1.0, 5.614326},
                        {2, 2, 5.614326, 5.614326},
                        {0, 3, 1.0, 1.0}};
  const app_settings_record saved = app_settings;
  for (const Case& c : cases) {
    const std::string what =
        "bg_unit " + std::to_string(c.bg_unit) + ", rs_unit " + std::to_string(c.rs_unit);
    app_settings.bg_unit = c.bg_unit;
    app_settings.rs_unit = c.rs_unit;
    double bg = 0.0, rs = 0.0, back = 0.0;
    bg_to_disp(0.005, bg);
    EXPECT_DOUBLE_EQ(bg, 0.005 * c.bg_factor) << what;
    bg_from_disp(bg, back);
    EXPECT_DOUBLE_EQ(back, 0.005) << what;
    rs_to_disp(150.0, rs);
    EXPECT_DOUBLE_EQ(rs, 150.0 * c.rs_factor) << what;
    rs_from_disp(rs, rs);
    EXPECT_DOUBLE_EQ(rs, 150.0) << what;
  }
  // A failed EXPECT does not leave the function, so the settings are restored in that case too.
  app_settings = saved;
}

// The internal unit is cm3 per mole, so codes 2, 2 keep 100. For codes 1, 1 it becomes 100 * 1e-6
// * 1000 = 0.1 m3 per kmole. An unknown code contributes a factor of 1 and no text to the label;
// the slash belongs to the volume part, which is why the labels "mole" and "ccm/" appear.
TEST(UnitConversions, MolarVolumeValuesAndLabels) {
  struct Case {
    int n_code, v_code;
    double shown;
    const char* label;
  };
  const Case cases[] = {
      {1, 1, 0.1, "m3/kmole"},
      {2, 2, 100.0, "ccm/mole"},
      {3, 3, 100.0 / 28316.846592 * 453.59237, "cft/lb-mole"},
      {2, 1, 1e-4, "m3/mole"},
      {1, 3, 100.0 / 28316.846592 * 1000.0, "cft/kmole"},
      {2, 0, 100.0, "mole"},
      {0, 2, 100.0, "ccm/"},
      {0, 0, 100.0, ""},
      {7, 9, 100.0, ""},
  };
  for (const Case& c : cases) {
    const std::string what = "codes " + std::to_string(c.n_code) + ", " + std::to_string(c.v_code);
    double v = 100.0;
    // A label that is not overwritten would still read "stale", which matters most where an empty
    // one is expected.
    std::string label = "stale";
    molvol_to_disp(c.n_code, c.v_code, v, v, label);
    EXPECT_NEAR(v, c.shown, 1e-12 * c.shown) << what;
    EXPECT_EQ(label, c.label) << what;
  }
  double v = 0.0;
  std::string label;
  molvol_to_disp(3, 3, 100.0, v, label);
  // The tolerance is half a unit in the last digit of the expected value.
  EXPECT_NEAR(v, 1.601846, 5e-7);
}

// The internal unit is kg/m3: 800 becomes 800 * 1000 / 1e6 = 0.8 g/ccm. Unknown codes fall back to
// kg/m3 with its label, whereas the molar volume leaves its label empty.
TEST(UnitConversions, DensityValuesAndLabels) {
  struct Case {
    int m_code, v_code;
    double shown;
    const char* label;
  };
  const Case cases[] = {
      {1, 1, 800.0, "kg/m3"},
      {2, 2, 0.8, "g/ccm"},
      {3, 3, 800.0 / 0.45359237 * 0.02832, "lb/cft"},
      {2, 1, 800000.0, "g/m3"},
      {1, 2, 8e-4, "kg/ccm"},
      {3, 1, 800.0 / 0.45359237, "lb/m3"},
      {0, 0, 800.0, "kg/m3"},
      {7, 9, 800.0, "kg/m3"},
  };
  for (const Case& c : cases) {
    const std::string what = "codes " + std::to_string(c.m_code) + ", " + std::to_string(c.v_code);
    double rho = 0.0;
    std::string label;
    density_to_disp(c.m_code, c.v_code, 800.0, rho, label);
    EXPECT_NEAR(rho, c.shown, 1e-12 * c.shown) << what;
    EXPECT_EQ(label, c.label) << what;
  }
  double rho = 0.0;
  std::string label;
  density_to_disp(3, 3, 800.0, rho, label);
  // Density uses 0.02832 m3 for the cubic foot, not the 28316.846592 cm3 of the molar volume. The
  // longer figure would give about 49.94237 here and fail.
  EXPECT_NEAR(rho, 49.94793, 5e-6);
}

// Codes count from 1, so name k sits at index k - 1. Codes 0, n + 1 and -1 must give an empty name
// and not read outside the table.
TEST(UnitNames, EveryCodeOfEveryKind) {
  struct Case {
    unit_kind kind;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {unit_kind::temperature, {"K", "F", "C", "R"}},
      {unit_kind::pressure, {"atm", "psi", "bar", "MPa"}},
      {unit_kind::volume, {"m^3", "cm^3", "ft^3"}},
      {unit_kind::mass, {"kg", "g", "lb"}},
      {unit_kind::moles, {"kmole", "g-mole", "lb-mole"}},
      {unit_kind::bo, {"Rm3/Sm3", "Rbl/Stb"}},
      {unit_kind::bg, {"Rm3/Sm3", "Rcf/Stb"}},
      {unit_kind::rs, {"Sm3/Sm3", "Scf/Stb"}},
  };
  for (const Case& c : cases) {
    const int n = int(c.names.size());
    EXPECT_EQ(unit_count(c.kind), n);
    for (int k = 1; k <= n; ++k) EXPECT_EQ(unit_name(c.kind, k), c.names[std::size_t(k - 1)]);
    EXPECT_EQ(unit_name(c.kind, 0), "");
    EXPECT_EQ(unit_name(c.kind, n + 1), "");
    EXPECT_EQ(unit_name(c.kind, -1), "");
  }
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(t_unit_letters(k), unit_name(unit_kind::temperature, k));
    EXPECT_EQ(p_unit_names(k), unit_name(unit_kind::pressure, k));
  }
  EXPECT_EQ(t_unit_letters(5), "");
  EXPECT_EQ(p_unit_names(5), "");
  EXPECT_EQ(bo_unit_names(2), "Rbl/Stb");
  EXPECT_EQ(bg_unit_names(2), "Rcf/Stb");
  EXPECT_EQ(rs_unit_names(2), "Scf/Stb");
}

// The conversion goes from prev_unit to t_unit, so both have to be set before the call. With a
// panel, the entry and task_t both change.
TEST(PanelTemperature, ReexpressedFromPreviousUnit) {
  const app_settings_record saved = app_settings;
  GMINITIALIZEMENU();
  const int master = GMCREATEMASTERWINDOW(0, 0, 400, 200, "Panel");
  panel_t_entry = GMCREATEVALUEENTRY(master, 10, 10, 80, 24, 375.0, 10, 2);
  app_settings.prev_unit = 1;
  app_settings.t_unit = 3;
  app_settings.task_t = 375.0;
  convert_panel_temperature();
  double shown = 0.0;
  GMENQVALUESETTING(panel_t_entry, shown);
  EXPECT_NEAR(shown, 101.85, 1e-9);
  EXPECT_NEAR(app_settings.task_t, 101.85, 1e-9);
  GMCLOSEMENU();

  // Without a panel the stored value itself is re-expressed.
  panel_t_entry = 0;
  // Carries on from the 101.85 C left by the first part: 101.85 * 1.8 + 32 = 215.33 F.
  app_settings.prev_unit = 3;
  app_settings.t_unit = 2;
  convert_panel_temperature();
  EXPECT_NEAR(app_settings.task_t, 215.33, 1e-9);
  app_settings = saved;
}

// Fills the pressure lists with 100 * i and the temperature list with 300 + i, so every entry has
// its own value and a shifted or skipped one is noticed.
class PvtSimUnits : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = app_settings;
    pvt_exp = pvt_exp_record{};
    for (int i = 1; i <= kPvtListLen; ++i) {
      pvt_exp.sep_p(i) = pvt_exp.cme_oil_p(i) = pvt_exp.dde_p(i) = pvt_exp.cvd_p(i) =
          pvt_exp.cme_gas_p(i) = 100.0 * i;
      pvt_exp.sep_t(i) = 300.0 + i;
    }
  }
  void TearDown() override {
    app_settings = saved_;
    pvt_exp = pvt_exp_record{};
  }
  // Compares exactly, with the expressions used to fill the lists, and samples two of the five
  // pressure lists plus the temperatures.
  static bool lists_unchanged() {
    for (int i = 1; i <= kPvtListLen; ++i)
      if (pvt_exp.sep_p(i) != 100.0 * i || pvt_exp.cvd_p(i) != 100.0 * i ||
          pvt_exp.sep_t(i) != 300.0 + i)
        return false;
    return true;
  }
  app_settings_record saved_;
};

// First the record is not marked as defined: neither the values nor the list's unit code may
// change, although the codes differ. Then it is defined but already in the current units, so there
// is nothing to convert.
TEST_F(PvtSimUnits, UndefinedOrCurrentInputIsLeftAlone) {
  app_settings.p_unit = 3;
  app_settings.t_unit = 3;
  pvt_exp.list_p_unit = 1;
  pvt_exp.list_t_unit = 1;
  convert_pvt_sim_units();
  EXPECT_TRUE(lists_unchanged());
  EXPECT_EQ(pvt_exp.list_p_unit, 1);

  pvt_exp.defined = true;
  pvt_exp.list_p_unit = 3;
  pvt_exp.list_t_unit = 3;
  convert_pvt_sim_units();
  EXPECT_TRUE(lists_unchanged());
}

TEST_F(PvtSimUnits, ConvertsEntries1To21ThroughInternalUnits) {
  pvt_exp.defined = true;
  pvt_exp.list_p_unit = 2;  // psi
  pvt_exp.list_t_unit = 1;  // K
  app_settings.p_unit = 3;  // bar
  app_settings.t_unit = 3;  // degC
  convert_pvt_sim_units();
  for (int i = 1; i <= 21; ++i) {
    // From psi to atm and on to bar: 100 psi is 6.8046 atm or about 6.895 bar.
    const double bar = 100.0 * i / 14.69595 / 0.986923;
    for (double p : {pvt_exp.sep_p(i), pvt_exp.cme_oil_p(i), pvt_exp.dde_p(i), pvt_exp.cvd_p(i),
                     pvt_exp.cme_gas_p(i)})
      EXPECT_NEAR(p, bar, 1e-12 * bar) << "entry " << i;
    EXPECT_NEAR(pvt_exp.sep_t(i), 300.0 + i - 273.15, 1e-12) << "entry " << i;
  }
  // Entries from 22 up keep their values; the conversion stops at 21.
  for (int i = 22; i <= kPvtListLen; ++i) {
    EXPECT_EQ(pvt_exp.sep_p(i), 100.0 * i);
    EXPECT_EQ(pvt_exp.cme_gas_p(i), 100.0 * i);
    EXPECT_EQ(pvt_exp.sep_t(i), 300.0 + i);
  }
  EXPECT_EQ(pvt_exp.list_p_unit, 3);
  EXPECT_EQ(pvt_exp.list_t_unit, 3);
}

// A list code of 0 means that no unit was recorded, so the temperatures cannot be converted and
// only the code is set. The pressures have a known unit and still go from atm to psi.
TEST_F(PvtSimUnits, UnsetTemperatureCodeTakesTheCurrentOne) {
  pvt_exp.defined = true;
  pvt_exp.list_p_unit = 1;
  pvt_exp.list_t_unit = 0;
  app_settings.p_unit = 2;
  app_settings.t_unit = 4;
  convert_pvt_sim_units();
  EXPECT_EQ(pvt_exp.list_t_unit, 4);
  EXPECT_EQ(pvt_exp.sep_t(1), 301.0);  // no temperature converted
  EXPECT_NEAR(pvt_exp.dde_p(1), 100.0 * 14.69595, 1e-9);
  EXPECT_EQ(pvt_exp.list_p_unit, 2);
}

// The first index runs fastest with 40 entries to a column, so 40 doubles past the start is the
// first entry of column 2.
TEST(FeedTables, OilTableAddressIsTheFirstOilComponent) {
  double* address = nullptr;
  oil_table_address(address);
  EXPECT_EQ(address, &feed_tables.oil_compositions(1, 1));
  EXPECT_EQ(address + 40, &feed_tables.oil_compositions(1, 2));
}

}  // namespace
}  // namespace varnok
