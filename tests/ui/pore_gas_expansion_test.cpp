// A gas condensate's constant mass expansion and constant volume depletion
// in a pore, run as a user runs them ("PVT-Simulation" on the Gas feed,
// the pore radius typed in its dialog, the pressures typed in the
// experiment's grid) next to the Dew P task: the saturation pressure is the
// gas's own, the one the Dew P task reports; the rows above it are one
// phase, the relative volume and the dropout go on smoothly through it, and
// each two-phase row holds the pore's equations with the gas at the row
// pressure and its liquid 2 sigma / r below, computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "experiments/pvt_input_dialog.h"
#include "experiments/pvt_results.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "pvt_dialog_steps.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::action;

std::string typed_number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// A gas of a sample, or a gas-rich mixture of its oil and that gas typed
// into the gas's column (fraction f of the gas; 1 the gas itself).
struct gas_case {
  int sample;
  int gas;
  double f;
  double t;  // K
};

class PoreGasExpansion : public testing::UiTest {
 protected:
  void TearDown() override {
    if (pvt_dialog.window != 0) pvt_dialog_close();
    UiTest::TearDown();
  }

  // The sample opened, the mixture typed into the gas's column, the Gas
  // feed chosen, the temperature typed and the radius typed in its dialog.
  void prepare(const gas_case& c, const std::string& radius, bool oil = false) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(c.sample));
    if (c.f < 1.0) {
      const CompVec z = testing::typed_mixture(c.gas, c.f);
      for (int i = 1; i <= app_settings.ncomp; ++i)
        GMSETCELLSETTING(main_widgets.tabs.gas_grid, c.gas, i, z(i));
    }
    GMSETLISTENTRY(main_widgets.gas_a_list, 2, c.gas);
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, oil ? 1 : 0);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, oil ? 0 : 1);
    double shown_t = 0.0;
    temp_to_disp(app_settings.t_unit, c.t, shown_t);
    GMSETVALUESETTING(main_widgets.t_entry, shown_t);
    testing::type_pore_radius(radius);
    ASSERT_EQ(pore_radius, std::stod(radius));
  }

  static void choose_task(int task) {
    for (int k = 1; k <= kTaskCount; ++k)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == task);
  }

  // "Dew P" processed: the gas's dew pressure (atm), 0 when it found none.
  // Without a pore the report turns its store into display units.
  static double dew_task_pressure() {
    dew_result = dew_result_record{};
    choose_task(kTaskDewPoint);
    script_set({});
    run_command(kCmdProcessTask);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    double p = dew_result.dew_p;
    if (!capillary_switch) p_from_disp(app_settings.p_unit, dew_result.dew_p, p);
    return p;
  }

  // "Bubble P" processed: the oil's bubble pressure (atm), 0 when none.
  static double bubble_task_pressure() {
    bubble_result = bubble_result_record{};
    choose_task(kTaskBubblePoint);
    script_set({});
    run_command(kCmdProcessTask);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    double p = bubble_result.bub_p;
    if (!capillary_switch) p_from_disp(app_settings.p_unit, bubble_result.bub_p, p);
    return p;
  }

  // "PVT-Simulation" of experiment code at the pressures (atm) typed in
  // the experiment's grid, then "Process task".
  static void run_experiment(int code, const std::vector<double>& p_atm, bool oil = false) {
    choose_task(kTaskPvt);
    run_command(8011);
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, oil ? 1 : 0);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, oil ? 0 : 1);
    ASSERT_FALSE(test::pvt_dialog_steps({action(code, test::click(pvt_dialog.toggles(code)))}));
    ASSERT_FALSE(test::pvt_dialog_steps(
        {action(kPvtDlgPressureCount,
                test::typed_into(pvt_dialog.pressure_count, std::to_string(p_atm.size())))}));
    std::vector<ScriptItem> cells;
    for (std::size_t i = 0; i < p_atm.size(); ++i) {
      double shown = 0.0;
      p_to_disp(app_settings.p_unit, p_atm[i], shown);
      cells.push_back(action(
          0, test::cell_edit(pvt_dialog.grid, 1, static_cast<int>(i) + 1, typed_number(shown))));
    }
    cells.push_back(action(kPvtDlgOk));
    ASSERT_TRUE(test::pvt_dialog_steps(std::move(cells)));
    ASSERT_TRUE(pvt_exp.defined);
    script_set({});
    run_command(kCmdProcessTask);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.feed_type, oil ? 1 : 2) << "the feed chosen";
  }
};

// As many pressures as the grid takes (20): three above p_dew, then from
// just below it down to a third of it.
std::vector<double> expansion_pressures(double p_dew) {
  std::vector<double> p = {1.05 * p_dew, 1.02 * p_dew, 1.002 * p_dew};
  for (int i = 0; i < kPvtDlgRows - 3; ++i)
    p.push_back(p_dew * (0.998 - 0.665 * i / (kPvtDlgRows - 4.0)));
  return p;
}

// The liquid x's pressure (atm) 2 sigma / r below the vapour y at p_vap,
// sigma from the two phases at their own pressures.
double liquid_pressure(int nc, const CompVec& x, const CompVec& y, double t, double p_vap,
                       double r) {
  CompVec lnf;
  double rho_x = 0.0, rho_y = 0.0;
  test::pore_fugacities(nc, y, t, p_vap, lnf, rho_y, -1);
  double p_liq = p_vap;
  for (int it = 0; it < 200; ++it) {
    test::pore_fugacities(nc, x, t, p_liq, lnf, rho_x, 1);
    const double next = p_vap - test::pore_capillary_atm(nc, x, rho_x, y, rho_y, r);
    if (std::fabs(next - p_liq) < 1e-13 * p_vap) return next;
    p_liq = next;
  }
  return p_liq;
}

// The largest ln f difference of a split with the vapour y at p_vap and the
// liquid x 2 sigma / r below it.
double pore_equation_miss(int nc, const CompVec& x, const CompVec& y, double t, double p_vap,
                          double r) {
  const double p_liq = liquid_pressure(nc, x, y, t, p_vap, r);
  CompVec lnf_x, lnf_y;
  double rho = 0.0, miss = 0.0;
  test::pore_fugacities(nc, x, t, p_liq, lnf_x, rho, 1);
  test::pore_fugacities(nc, y, t, p_vap, lnf_y, rho, -1);
  for (int i = 1; i <= nc; ++i) miss = std::fmax(miss, std::fabs(lnf_x(i) - lnf_y(i)));
  return miss;
}

// Sample 3's Gas 1 at 350 K first; then each sample gas with a dew point at
// 300, 350 or 400 K, and gas-rich mixtures of each sample's oil with its
// gases.
const gas_case kCases[] = {
    {3, 1, 1.0, 350.0},  {1, 1, 1.0, 300.0},  {2, 1, 1.0, 300.0},  {3, 1, 1.0, 300.0},
    {4, 1, 1.0, 300.0},  {5, 2, 1.0, 350.0},  {5, 3, 1.0, 350.0},  {6, 2, 1.0, 300.0},
    {9, 1, 1.0, 300.0},  {9, 1, 1.0, 350.0},  {9, 1, 1.0, 400.0},  {10, 1, 1.0, 300.0},
    {12, 1, 1.0, 300.0}, {1, 1, 0.9, 350.0},  {2, 1, 0.9, 350.0},  {3, 1, 0.9, 350.0},
    {4, 1, 0.9, 350.0},  {5, 2, 0.9, 350.0},  {5, 1, 0.8, 350.0},  {6, 1, 0.9, 350.0},
    {7, 1, 0.9, 350.0},  {8, 1, 0.9, 350.0},  {9, 1, 0.9, 350.0},  {9, 2, 0.9, 400.0},
    {10, 1, 0.9, 350.0}, {10, 2, 0.9, 400.0}, {11, 1, 0.9, 350.0}, {12, 1, 0.9, 350.0},
    {12, 2, 0.8, 400.0}, {13, 1, 0.8, 400.0},
};
TEST_F(PoreGasExpansion, AGasCondensateHoldsItsGasAtTheCellPressureThroughTheExpansion) {
  for (const gas_case& c : kCases) {
    for (const char* radius : {"1e-8", "1e-7", "1"}) {
      SCOPED_TRACE("sample " + std::to_string(c.sample) + " gas " + std::to_string(c.gas) + " f " +
                   typed_number(c.f) + " at " + typed_number(c.t) + " K, r = " + radius);
      ASSERT_NO_FATAL_FAILURE(prepare(c, radius));
      const double r = std::stod(radius);
      const double p_dew = dew_task_pressure();
      ASSERT_GT(p_dew, 0.0) << page();
      const std::vector<double> p = expansion_pressures(p_dew);
      ASSERT_NO_FATAL_FAILURE(run_experiment(kPvtCmeGas, p));
      const cme_result_record& cme = pvt_results.cme;
      const int nc = app_settings.ncomp;
      eos_setup(nc, app_settings.eos_code, c.t);
      eos_temp_matrix(c.t);
      ASSERT_EQ(cme.count, kPvtDlgRows);
      EXPECT_NEAR(cme.p_sat / p_dew, 1.0, 1e-9) << "CME p_sat " << cme.p_sat;
      int steps_back = 0, split_above = 0;
      bool past_peak = false;
      double miss_most = 0.0, dv_least = HUGE_VAL;
      for (int i = 1; i <= cme.count; ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " at " + typed_number(cme.p(i)) + " atm");
        const double rel = cme.table(i, 11), drop = cme.table(i, 10);
        if (cme.p(i) > cme.p_sat) {
          split_above += cme.phases(i);
          EXPECT_EQ(cme.phases(i), 0) << "above p_sat";
          EXPECT_LT(rel, 1.0);
          EXPECT_EQ(drop, 0.0);
        }
        if (i > 1) {
          steps_back += rel <= cme.table(i - 1, 11);
          EXPECT_GT(rel, cme.table(i - 1, 11)) << "the relative volume steps back";
          // The dropout rises from p_sat to its peak and falls after it.
          if (drop < cme.table(i - 1, 10)) past_peak = true;
          if (past_peak) {
            EXPECT_LE(drop, cme.table(i - 1, 10)) << "the dropout rises again";
          }
        }
        if (i == 4) {
          // 0.2 % below p_sat: liquid, and the cell still nearly all its gas.
          EXPECT_EQ(cme.phases(i), 1);
          EXPECT_GT(drop, 0.0);
          EXPECT_NEAR(rel, 1.0, 0.01);
        }
        if (cme.phases(i) != 1) continue;
        CompVec x, y;
        const double beta = cme.row_values(i);
        for (int k = 1; k <= nc; ++k) {
          x(k) = cme.x(k, i);
          y(k) = cme.y(k, i);
          EXPECT_NEAR((1.0 - beta) * x(k) + beta * y(k), cme.feed(k), 1e-10) << "component " << k;
        }
        const double miss = pore_equation_miss(nc, x, y, c.t, cme.p(i), r);
        miss_most = std::fmax(miss_most, miss);
        EXPECT_LT(miss, 1e-6);
      }

      ASSERT_NO_FATAL_FAILURE(run_experiment(kPvtCvd, p));
      const cvd_result_record& cvd = pvt_results.cvd;
      eos_setup(nc, app_settings.eos_code, c.t);
      eos_temp_matrix(c.t);
      EXPECT_NEAR(cvd.p_sat / p_dew, 1.0, 1e-9) << "CVD p_sat " << cvd.p_sat;
      for (int i = 1; i <= cvd.count; ++i) {
        SCOPED_TRACE("stage " + std::to_string(i) + " at " + typed_number(cvd.p(i)) + " atm");
        if (cvd.p(i) > cvd.p_sat) {
          EXPECT_EQ(cvd.phases(i), 0) << "above p_sat";
        }
        if (i > 1) {
          dv_least = std::fmin(dv_least, cvd.table(i, 11));
          EXPECT_GE(cvd.table(i, 11), 0.0) << "gas taken back into the cell";
        }
        if (cvd.phases(i) != 1) continue;
        CompVec x, y;
        for (int k = 1; k <= nc; ++k) {
          x(k) = cvd.x(k, i);
          y(k) = cvd.y(k, i);
        }
        const double miss = pore_equation_miss(nc, x, y, c.t, cvd.p(i), r);
        miss_most = std::fmax(miss_most, miss);
        EXPECT_LT(miss, 1e-6);
      }
      std::printf(
          "sample %2d gas %d f %.2f %3.0f K r %s: Dew P %9.4f, CME p_sat %9.4f, CVD %9.4f; "
          "steps back %d, split above p_sat %d, CVD least dV %8.4f, ln f miss %.1e\n",
          c.sample, c.gas, c.f, c.t, radius, p_dew, cme.p_sat, cvd.p_sat, steps_back, split_above,
          dv_least, miss_most);
    }
  }
}

// An oil's expansion keeps its liquid, the feed, at the row pressure and
// its bubble point as the Bubble P task reports it: the vapour of each
// two-phase row stands 2 sigma / r above the liquid at the row pressure.
TEST_F(PoreGasExpansion, AnOilHoldsItsLiquidAtTheCellPressure) {
  for (const int sample : {4, 9}) {
    for (const char* radius : {"1e-8", "1e-7"}) {
      SCOPED_TRACE("sample " + std::to_string(sample) + " oil at 350 K, r = " + radius);
      ASSERT_NO_FATAL_FAILURE(prepare({sample, 1, 1.0, 350.0}, radius, true));
      const double r = std::stod(radius);
      const double p_bub = bubble_task_pressure();
      ASSERT_GT(p_bub, 0.0) << page();
      ASSERT_NO_FATAL_FAILURE(run_experiment(kPvtCmeOil, expansion_pressures(p_bub), true));
      const cme_result_record& cme = pvt_results.cme;
      const int nc = app_settings.ncomp;
      eos_setup(nc, app_settings.eos_code, 350.0);
      eos_temp_matrix(350.0);
      ASSERT_EQ(cme.count, kPvtDlgRows);
      EXPECT_NEAR(cme.p_sat / p_bub, 1.0, 1e-9) << "CME p_sat " << cme.p_sat;
      int splits = 0;
      for (int i = 1; i <= cme.count; ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + " at " + typed_number(cme.p(i)) + " atm");
        EXPECT_EQ(cme.phases(i), cme.p(i) < cme.p_sat ? 1 : 0);
        if (cme.phases(i) != 1) continue;
        ++splits;
        CompVec x, y, lnf_x, lnf_y;
        for (int k = 1; k <= nc; ++k) {
          x(k) = cme.x(k, i);
          y(k) = cme.y(k, i);
        }
        double rho_x = 0.0, rho_y = 0.0, p_vap = cme.p(i);
        test::pore_fugacities(nc, x, 350.0, cme.p(i), lnf_x, rho_x, 1);
        for (int it = 0; it < 200; ++it) {
          test::pore_fugacities(nc, y, 350.0, p_vap, lnf_y, rho_y, -1);
          p_vap = cme.p(i) + test::pore_capillary_atm(nc, x, rho_x, y, rho_y, r);
        }
        test::pore_fugacities(nc, y, 350.0, p_vap, lnf_y, rho_y, -1);
        for (int k = 1; k <= nc; ++k) EXPECT_NEAR(lnf_x(k), lnf_y(k), 1e-6) << "component " << k;
      }
      EXPECT_EQ(splits, kPvtDlgRows - 3);
    }
  }
}

}  // namespace
}  // namespace varnok
