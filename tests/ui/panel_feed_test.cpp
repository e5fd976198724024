/*
 * Checks get_feed_psat, which works out the saturation pressure of the feed set on the task panel,
 * by comparing it with saturation_point called directly on the same column. The fixture writes the
 * fluid, temperature, feed tables and gas list into the program's global stores, and each feed
 * test changes one or two of these before the call. The results must agree to rounding, so both
 * paths need the same composition and kelvin temperature.
 */
#include "ui/panel_feed.h"

#include <gtest/gtest.h>

#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/saturation_point.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "tests/thermo/thermo_fixtures.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "viscosity/viscosity_dialog.h"

namespace varnok::testing {
namespace {

// Methane, n-butane and n-decane under SRK; oil 1 a live oil, gas 1 a lean
// gas, gas 2 a richer one.
class PanelFeed : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    test::load_standard_fluid({4, 8, 15}, 1);
    app_settings_record& s = app_settings;
    s.ncomp = 3;
    s.eos_code = 1;
    s.t_unit = 1;
    s.task_t = 300.0;
    s.feed_type = 1;
    capillary_switch = false;
    feed_tables_record& f = feed_tables;
    f.oil_compositions.fill(0.0);
    f.gas_compositions.fill(0.0);
    f.n_oil = f.sel_oil = 1;
    f.n_gas = 2;
    f.sel_gas = 1;
    // Each column sums to 1, as direct() passes it on without normalising.
    set_column(f.oil_compositions, 1, {0.4, 0.0, 0.6});
    set_column(f.gas_compositions, 1, {0.92, 0.06, 0.02});
    set_column(f.gas_compositions, 2, {0.85, 0.10, 0.05});
    for (int g = 1; g <= 2; ++g)
      GMSETLISTENTRY(main_widgets.gas_a_list, 0, 0, "Gas " + std::to_string(g));
    GMSETLISTENTRY(main_widgets.gas_a_list, 2, 1);
  }
  void TearDown() override {
    // The fluid store is global and would otherwise carry these components into later tests.
    fluid = fluid_record{};
    UiTest::TearDown();
  }
  static void set_column(Mat<double, 40, kFeedCols>& m, int c, std::initializer_list<double> v) {
    int i = 0;
    // Rows count from 1; those past the list keep their old values, hence the fill(0.0) in SetUp.
    for (double x : v) m(++i, c) = x;
  }
  // The saturation point of a column at t (K), called directly.
  static double direct(const Mat<double, 40, kFeedCols>& m, int c, double t) {
    CompVec z{};
    for (int i = 1; i <= 3; ++i) z(i) = m(i, c);
    // The 3 and 1 repeat SetUp's ncomp and eos_code and must change with them.
    eos_setup(3, 1, t);
    double p = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
    CompVec x{}, y{};
    int incipient = 0, status = 0;
    saturation_point(3, z, t, p, p_other, v, v_feed, x, y, incipient, status);
    EXPECT_EQ(status, 0);
    return p;
  }
};

TEST_F(PanelFeed, EmptyGasColumnFailsEvenForAnOilFeed) {
  // The oil column stays valid and feed_type stays 1, so the gas column alone causes status 1.
  feed_tables.gas_compositions.fill(0.0);
  double psat = -1.0;
  int kind = -1, status = -9;
  get_feed_psat(psat, kind, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(message_buffer, " Please check your input composition ");
  EXPECT_EQ(psat, 0.0);
}

TEST_F(PanelFeed, OilFeedGivesTheBubblePointAtThePanelTemperatureInCelsius) {
  app_settings.t_unit = 3;
  app_settings.task_t = 100.0;
  double psat = 0.0;
  int kind = -1, status = -9;
  get_feed_psat(psat, kind, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(kind, 1);
  // Keeps two failed results of 0 from passing as equal.
  EXPECT_GT(psat, 50.0);
  // 100 degC + 273.15 = 373.15 K.
  EXPECT_DOUBLE_EQ(psat, direct(feed_tables.oil_compositions, 1, 373.15));
}

TEST_F(PanelFeed, GasFeedTakesTheGasChosenInTheGasAList) {
  app_settings.feed_type = 2;
  double psat = 0.0;
  int kind = -1, status = -9;
  get_feed_psat(psat, kind, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(kind, 0);
  EXPECT_DOUBLE_EQ(psat, direct(feed_tables.gas_compositions, 1, 300.0));

  // Only the list changes; sel_gas is still 1 until the call sets it to 2.
  GMSETLISTENTRY(main_widgets.gas_a_list, 2, 2);
  get_feed_psat(psat, kind, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(feed_tables.sel_gas, 2);
  EXPECT_DOUBLE_EQ(psat, direct(feed_tables.gas_compositions, 2, 300.0));
}

TEST_F(PanelFeed, NoSaturationPointAtThisTemperature) {
  app_settings.feed_type = 2;
  app_settings.task_t = 600.0;  // far above the gas's cricondentherm
  double psat = -1.0;
  int kind = -1, status = -9;
  get_feed_psat(psat, kind, status);
  // Distinct from the 1 given for a bad composition.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(psat, 0.0);
}

TEST_F(PanelFeed, TheViscosityDialogIsGivenTheRoutine) {
  EXPECT_EQ(viscosity_dialog_hooks.get_feed_psat, &get_feed_psat);
}

}  // namespace
}  // namespace varnok::testing
