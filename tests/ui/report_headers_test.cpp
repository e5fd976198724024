// Reports of sample 1 as the tasks write them: with a pore radius typed in
// its dialog, each report of a depletion, expansion, comparison and slimtube
// says the radius and whose pressure its pressures are; values that grow
// past their columns print as numbers, and a component absent from a phase
// has a dash for its ln K; an MMP found at the retry temperature names it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "experiments/comparison/simulate_exp_dialog.h"
#include "experiments/pvt_input_dialog.h"
#include "experiments/pvt_results.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/pvt_sim_input.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/report_writer.h"
#include "tests/script_items.h"
#include "tests/ui/pvt_dialog_steps.h"
#include "tests/ui/sample_project.h"
#include "thermo/eos_setup.h"
#include "ui/composition_grids.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok::testing {
namespace {

constexpr char kLiquidLine[] = "  P = Pressure (liq), gas at P + Pcap";

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// The report's lines that hold `what`.
std::vector<std::string> holding(const std::string& text, const std::string& what) {
  std::vector<std::string> out;
  for (const std::string& line : lines_of(text))
    if (line.find(what) != std::string::npos) out.push_back(line);
  return out;
}

class ReportHeaders : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    ASSERT_NO_FATAL_FAILURE(open_sample_project(1));
    script_clear();
  }
  // Task t selected as its toggle selects it, then "Process task".
  static void run_task(int t) {
    for (int k = 1; k <= kTaskCount; ++k) GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == t);
    script_set({});
    run_command(7001);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
  }
  static void use_feed(bool gas) {
    GMSETTOGGLESWITCH(main_widgets.oil_toggle, gas ? 0 : 1);
    GMSETTOGGLESWITCH(main_widgets.gas_toggle, gas ? 1 : 0);
  }
  // Experiment `code` chosen in "PVT- Simulation" with these pressures, OK,
  // then "Process task".
  static void run_in_dialog(int code, const std::vector<std::string>& p) {
    for (int k = 1; k <= kTaskCount; ++k) GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == 11);
    run_command(8011);
    ASSERT_TRUE(pvt_dialog_open(main_widgets.master));
    const auto act_on = test::pvt_dialog_steps;
    ASSERT_FALSE(act_on({action(code, test::click(pvt_dialog.toggles(code)))}));
    ASSERT_FALSE(
        act_on({action(kPvtDlgPressureCount,
                       test::typed_into(pvt_dialog.pressure_count, std::to_string(p.size())))}));
    std::vector<ScriptItem> cells;
    for (std::size_t i = 0; i < p.size(); ++i)
      cells.push_back(action(0, test::cell_edit(pvt_dialog.grid, 1, int(i) + 1, p[i])));
    cells.push_back(action(kPvtDlgOk));
    ASSERT_TRUE(act_on(cells));
    script_set({});
    run_command(7001);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
  }
  // The stored PVT input made experiment `code` over these pressures (bar).
  static void pvt_input(int code, const std::vector<double>& p) {
    pvt_exp.code = code;
    PvtList& list = code == kPvtCmeOil ? pvt_exp.cme_oil_p
                    : code == kPvtDde  ? pvt_exp.dde_p
                    : code == kPvtCvd  ? pvt_exp.cvd_p
                                       : pvt_exp.cme_gas_p;
    pvt_exp.pvt_counts(code) = int(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) list(int(i) + 1) = p[i];
    pvt_exp.list_p_unit = 3;
    pvt_exp.defined = true;
  }
};

// The differential depletion at each radius the program takes: in a pore
// (100 nm, 10 nm) one line under the title names the radius and the liquid
// as the phase whose pressure the column is; at 1 m, none.
TEST_F(ReportHeaders, PoreReportsNameTheRadiusAndThePhasesPressure) {
  GMSETVALUESETTING(main_widgets.t_entry, 374.85);
  for (const auto& [typed, line] :
       {std::pair<std::string, std::string>{"1e-8", " Pore radius (m) = 0.100E-07"},
        {"1e-7", " Pore radius (m) = 0.100E-06"},
        {"1", ""}}) {
    SCOPED_TRACE("r = " + typed + " m");
    type_pore_radius(typed);
    run_task(kTaskPvt);
    const std::string shown = page();
    ASSERT_NE(shown.find("Differential Depletion"), std::string::npos) << shown;
    const std::vector<std::string> pore = holding(shown, "Pore radius");
    if (line.empty()) {
      EXPECT_TRUE(pore.empty()) << pore.front();
      continue;
    }
    ASSERT_EQ(pore.size(), 1u) << shown;
    EXPECT_EQ(pore[0], line + kLiquidLine);
    EXPECT_LE(pore[0].size(), kPageLineChars + 1) << "shows whole on the page";
    EXPECT_LT(shown.find(pore[0]), shown.find("Saturation pressure")) << "a header line";
  }
  // The expansion, the slimtube (whose cells take no capillary pressure)
  // and the comparison of the sample's experiments, at 10 nm.
  type_pore_radius("1e-8");
  pvt_input(kPvtCmeOil, {300.0, 150.0, 60.0});
  run_task(kTaskPvt);
  EXPECT_EQ(holding(page(), "Pore radius"),
            std::vector<std::string>{std::string(" Pore radius (m) = 0.100E-07") + kLiquidLine});
  app_settings.slimtube_cfg.cells = 10;
  app_settings.slimtube_cfg.pvi = 0.3;
  slimtube_p_range.p_sweep = 0;
  GMSETVALUESETTING(main_widgets.p_entry, 300.0);
  run_task(kTaskSlimtube);
  ASSERT_NE(page().find("Recovery of OOIP"), std::string::npos) << page();
  EXPECT_EQ(
      holding(page(), "Pore radius"),
      std::vector<std::string>{" Pore radius (m) = 0.100E-07  not applied: bulk phases, no Pcap"});
  script_set({test::showing(kSimulateExpDialogId, {}, kSimulateAllButton)});
  run_command(7002);
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  const std::string compared = page();
  const std::vector<std::string> pore = holding(compared, "Pore radius");
  ASSERT_EQ(pore.size(), 2u) << compared;
  EXPECT_EQ(pore[0], std::string(" Pore radius (m) = 0.100E-07") + kLiquidLine);
  EXPECT_LT(compared.find(pore[0]), compared.find("Experiment # 1"));
  // The slimtube MMP experiment flashes bulk phases.
  EXPECT_EQ(pore[1], " Pore radius (m) = 0.100E-07  not applied: bulk phases, no Pcap");
  EXPECT_GT(compared.find(pore[1]), compared.find("Minimum Miscibility Pressure"));
}

// Sample 1's Gas 1 at 320 K: the depletion's gas volume passes 1000
// ccm/mole and the volume depleted 100 at the last stage, and the heavy ends
// are absent from the gas. Every value prints as a number that agrees with
// the row it stands in; an absent component's ln K is a dash.
TEST_F(ReportHeaders, WideValuesPrintAndAbsentComponentsHaveNoKValue) {
  GMSETVALUESETTING(main_widgets.t_entry, 320.0);
  use_feed(true);
  GMSETLISTENTRY(main_widgets.gas_a_list, 2, 1);
  ASSERT_NO_FATAL_FAILURE(run_in_dialog(kPvtCvd, {"200", "100", "50", "15"}));
  const std::string cvd = page();
  ASSERT_NE(cvd.find("Constant Vol. Depletion"), std::string::npos) << cvd;
  EXPECT_EQ(cvd.find('*'), std::string::npos) << cvd;
  // The 15 bar rows of the phase table and of the depletion table.
  std::vector<std::vector<double>> rows;
  for (const std::string& line : lines_of(cvd)) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    if (!v.empty() && v[0] == 15.0 && in.eof()) rows.push_back(v);
  }
  ASSERT_GE(rows.size(), 2u) << cvd;
  const std::vector<double>& phases = rows[0];    // P N Z Z Dens(l) Dens(g) Vol(l) Vol(g)
  const std::vector<double>& depleted = rows[1];  // P Mw(g) Mw(l) mole mass Volume drop
  ASSERT_EQ(phases.size(), 8u);
  ASSERT_EQ(depleted.size(), 7u);
  // Vol(g) is Mw(g) over Dens(g), within the rounding of the density.
  EXPECT_GT(phases[7], 1000.0);
  EXPECT_NEAR(phases[7] / (1000.0 * depleted[1] / phases[5]), 1.0, 0.01);
  EXPECT_GT(depleted[5], 0.0);

  GMSETLISTENTRY(main_widgets.gas_a_list, 2, 1);
  run_task(kTaskDewPoint);
  const std::string dew = page();
  ASSERT_NE(dew.find("Dew P Calculation"), std::string::npos) << dew;
  EXPECT_EQ(dew.find('*'), std::string::npos) << dew;
  for (const char* name : {"C13-19", "C20-39", "C40-58", "C59-80"}) {
    const std::vector<std::string> row = holding(dew, std::string(" ") + name + " ");
    ASSERT_EQ(row.size(), 1u) << name << "\n" << dew;
    EXPECT_EQ(row[0].substr(row[0].size() - 2), " -") << row[0];
  }
  const std::vector<std::string> ch4 = holding(dew, " CH4 ");
  ASSERT_EQ(ch4.size(), 1u);
  EXPECT_NE(ch4[0].find("E"), std::string::npos) << "present components keep their ln K";
}

// Sample 1's oil against 40 % of its Gas 1 and 60 % of the oil's C2 to C4
// (typed into the gas's column): the MMP fails at 374.85 K and at 373.85 K
// (where the key tie-lines reach no closing, only an estimate far from it)
// and the second retry finds it at 375.85 K, which the report names under
// the task temperature.
TEST_F(ReportHeaders, AnMmpFromTheRetryNamesItsTemperature) {
  const int nc = app_settings.ncomp;
  const CompVec oil = normalised_oil();
  CompVec gas;
  double light = 0.0;
  for (int i = 4; i <= 7; ++i) light += oil(i);
  for (int i = 1; i <= nc; ++i) {
    gas(i) = 0.4 * feed_tables.gas_compositions(i, 1);
    if (i >= 4 && i <= 7) gas(i) += 0.6 * oil(i) / light;
  }
  for (int i = 1; i <= nc; ++i) feed_tables.gas_compositions(i, 1) = gas(i);
  int mode = 2;
  disp_fluid_grids(mode);
  use_feed(false);
  GMSETLISTENTRY(main_widgets.gas_a_list, 2, 1);
  GMSETVALUESETTING(main_widgets.t_entry, 374.85);
  run_task(kTaskMmp);
  const std::string shown = page();
  ASSERT_NE(shown.find("P(MMP)"), std::string::npos) << shown;
  EXPECT_NEAR(mmp_result.mmp_t, 375.85, 1e-9);
  const std::vector<std::string> named =
      holding(shown, "Temperature used after a failed calculation");
  ASSERT_EQ(named.size(), 1u) << shown;
  EXPECT_EQ(named[0], " Temperature used after a failed calculation =   375.85   K");
  EXPECT_LT(shown.find(" Temperature  =   374.85"), shown.find(named[0]));
  // The calculation itself fails at the task temperature and 1 K below it,
  // and gives the stored MMP (atm) 1 K above it.
  const CompVec z_gas = normalised(gas);
  for (const double t : {374.85, 373.85, 375.85}) {
    eos_setup(nc, app_settings.eos_code, t);
    mmp_outputs out;
    int status = 0;
    allocate_mmp(nc);
    mmp_key_tielines(nc, t, oil, z_gas, out.p_mmp, status, out.below_gas_psat, out.below_oil_psat,
                     out.disp_distance, out.crit_tieline);
    deallocate_mmp();
    if (t < 375.0) {
      EXPECT_NE(status, 0) << t;
    } else {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(out.p_mmp, mmp_result.mmp_p);
    }
  }
}

// Sample 9's oil with the gas of its swelling experiment, at its
// temperature: the swelling, MMP and MME tasks work on bulk phases, which
// each report says in one line at every pore radius below 1 m; the
// comparison's swelling block, whose saturation points are the pore's at
// the liquid's pressure, says that in its own block.
class ReportPoreLines : public UiTest {};

TEST_F(ReportPoreLines, SwellingMmpAndMmeTasksAndTheComparedSwellingSayBulkOrPore) {
  open_window();
  int gas = 0;
  double t_swell = 0.0;
  ASSERT_NO_FATAL_FAILURE(open_sample_with_swelling_gas(9, gas, t_swell));
  script_clear();
  GMSETTOGGLESWITCH(main_widgets.oil_toggle, 1);
  GMSETTOGGLESWITCH(main_widgets.gas_toggle, 0);
  GMSETLISTENTRY(main_widgets.gas_a_list, 2, gas);
  GMSETLISTENTRY(main_widgets.gas_b_list, 2, gas == 1 ? 2 : 1);
  GMSETVALUESETTING(main_widgets.t_entry, t_swell);
  const std::string bulk = "  not applied: bulk phases, no Pcap";
  for (const auto& [typed, radius] :
       {std::pair<std::string, std::string>{"1e-8", " Pore radius (m) = 0.100E-07"},
        {"1e-7", " Pore radius (m) = 0.100E-06"},
        {"1", ""}}) {
    SCOPED_TRACE("r = " + typed + " m");
    type_pore_radius(typed);
    for (const auto& [task, title] : {std::pair<int, std::string>{kTaskSwelling, " Swelling test"},
                                      {kTaskMmp, " MMP Calculation"},
                                      {kTaskMme, " MME calculation"}}) {
      SCOPED_TRACE(title);
      for (int k = 1; k <= kTaskCount; ++k)
        GMSETTOGGLESWITCH(main_widgets.task_toggles(k), k == task);
      script_set({});
      run_command(7001);
      const std::string shown = page();
      ASSERT_EQ(shown.rfind(title, 0), 0u) << shown.substr(0, 600);
      const std::vector<std::string> pore = holding(shown, "Pore radius");
      if (radius.empty()) {
        EXPECT_TRUE(pore.empty()) << pore.front();
        continue;
      }
      ASSERT_EQ(pore.size(), 1u) << shown.substr(0, 600);
      EXPECT_EQ(pore[0], radius + bulk);
      EXPECT_LT(shown.find(pore[0]), shown.find("Temperature")) << "a header line";
    }
    script_set({test::showing(kSimulateExpDialogId, {}, kSimulateAllButton)});
    run_command(7002);
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    const std::string compared = page();
    const std::size_t block = compared.find(": Swelling test");
    ASSERT_NE(block, std::string::npos) << compared.substr(0, 600);
    const std::size_t end = compared.find("Experiment #", block);
    const std::vector<std::string> pore =
        holding(compared.substr(block, end == std::string::npos ? end : end - block), "Pore radius");
    if (radius.empty()) {
      EXPECT_TRUE(pore.empty()) << pore.front();
    } else {
      ASSERT_EQ(pore.size(), 1u) << compared.substr(block, 1500);
      EXPECT_EQ(pore[0], radius + kLiquidLine);
    }
  }
}

}  // namespace
}  // namespace varnok::testing
