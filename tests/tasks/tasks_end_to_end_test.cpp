// Tasks 6 to 11 through "Process task" on a fifteen-component oil and two
// injection gases: each run puts its report on the "Text output" page and
// adds a results-log entry under its task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "project/pvt_sim_input.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/results_log.h"
#include "tests/thermo/thermo_fixtures.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/phase_properties.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

using testing::reply;

// N2, CO2, C1 to nC8, nC10, nC14 and nC20: a volatile oil, a lean separator
// gas and a rich enrichment gas, mole fractions.
constexpr int kCodes[15] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 19, 25};
constexpr double kOil[15] = {0.004, 0.015, 0.42, 0.075, 0.055, 0.012, 0.028, 0.013,
                             0.016, 0.03,  0.06, 0.07,  0.08,  0.062, 0.06};
constexpr double kLean[15] = {0.01, 0.02, 0.86, 0.07, 0.03, 0.005, 0.005, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr double kRich[15] = {0, 0.01, 0.2, 0.4, 0.3, 0.04, 0.05, 0, 0, 0, 0, 0, 0, 0, 0};

class TasksEndToEnd : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    reset_log();
    test::load_standard_fluid(
        {kCodes[0], kCodes[1], kCodes[2], kCodes[3], kCodes[4], kCodes[5], kCodes[6], kCodes[7],
         kCodes[8], kCodes[9], kCodes[10], kCodes[11], kCodes[12], kCodes[13], kCodes[14]},
        2);
    estimate_parachors();
    app_settings_record& s = app_settings;
    s.t_unit = s.p_unit = 1;
    s.v_unit = s.n_unit = 2;
    s.m_unit = 1;
    s.project_open = 1;
    s.env_p_start = 1.0;
    s.env_p_max = 1000.0;
    s.slimtube_cfg = slimtube_config{20, 1.2, 4.0, 0.2, 1.0, 1.0};
    pore_radius = 1.0;  // no capillary pressure
    feed_tables_record& f = feed_tables;
    f.n_oil = 1;
    f.n_gas = 2;
    f.sel_oil = f.sel_gas = 1;
    f.sel_gas_b = 2;
    for (int i = 1; i <= 15; ++i) {
      f.oil_compositions(i, 1) = kOil[i - 1];
      f.gas_compositions(i, 1) = kLean[i - 1];
      f.gas_compositions(i, 2) = kRich[i - 1];
    }
    int mode = 2;
    disp_crit_prop(mode);
    disp_kij(mode);
    disp_fluid_grids(mode);
    main_widgets_record& mw = main_widgets;
    GMSETLISTENTRY(mw.eos_list, 2, 2);
    GMSETLISTENTRY(mw.ncomp_list, 2, 15);
    for (int list : {mw.oil_list, mw.gas_a_list, mw.gas_b_list}) GMSETLISTENTRY(list, -2);
    GMSETLISTENTRY(mw.oil_list, 0, 0, "Oil 1");
    for (int list : {mw.gas_a_list, mw.gas_b_list}) {
      GMSETLISTENTRY(list, 0, 0, "Gas 1");
      GMSETLISTENTRY(list, 0, 0, "Gas 2");
    }
    GMSETLISTENTRY(mw.oil_list, 2, 1);
    GMSETLISTENTRY(mw.gas_a_list, 2, 1);
    GMSETLISTENTRY(mw.gas_b_list, 2, 2);
    GMSETTOGGLESWITCH(mw.oil_toggle, 1);
    GMSETTOGGLESWITCH(mw.gas_toggle, 0);
    GMSETVALUESETTING(mw.t_entry, 370.0);
    GMSETVALUESETTING(mw.p_entry, 250.0);
  }
  void TearDown() override {
    pvt_exp = pvt_exp_record{};
    slimtube_p_range = slimtube_p_range_record{};
    UiTest::TearDown();
  }
  void run_task(int task, std::vector<ScriptItem> replies = {}) {
    for (int t = 1; t <= kTaskCount; ++t)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == task);
    script_set(std::move(replies));
    run_command(7001);
  }
  // The task's report is on the page, its log entry carries its title.
  void expect_reported(int task, const std::string& heading, const std::string& title) {
    const std::string shown = page();
    EXPECT_EQ(shown.rfind(heading, 0), 0u) << "task " << task << ":\n" << shown.substr(0, 400);
    ASSERT_EQ(results_log.log_counts(task), 1) << "task " << task << ": " << shown.substr(0, 400);
    EXPECT_EQ(results_log.log_titles(task, 1), title);
    EXPECT_EQ(results_log.log_codes(task, 1),
              10000 + log_entry_total());  // entries numbered in order
    EXPECT_EQ(results_log.log_texts(task, 1).rfind(shown.substr(0, 40), 0), 0u);
    EXPECT_EQ(state(main_widgets.process_button), 1);
  }
};

TEST_F(TasksEndToEnd, TasksSixToElevenReportAndLog) {
  run_task(6);
  expect_reported(6, " Swelling test\n\n", "Swelling test 1");
  EXPECT_NE(page().find("Psat [atm]"), std::string::npos);
  EXPECT_GT(swelling_result.swell_n, 10);

  run_task(7);
  expect_reported(7, " MMP Calculation\n\n", "MMP calculation 1");
  EXPECT_NE(page().find(" P(MMP)       = "), std::string::npos);
  EXPECT_NE(page().find("controls development of miscibility"), std::string::npos);

  run_task(8);
  expect_reported(8, " MME calculation\n\n", "MME calculation 1");
  EXPECT_NE(page().find(" MMP (atm)"), std::string::npos);
  // Every level at the task's temperature: the series needed no retry.
  EXPECT_EQ(page().find("Temperature used after a failed level"), std::string::npos) << page();
  EXPECT_EQ(mme_result.mme_t, 370.0);

  run_task(9);
  expect_reported(9, " Dispersive Distance\n\n", "Dispersive Distance 1");
  EXPECT_NE(page().find(" Dispersive distance  =  "), std::string::npos);

  run_task(10);
  expect_reported(10, " Slimtube simulation\n\n", "Slimtube simulation 1");
  EXPECT_NE(page().find(" Recovery of OOIP       = "), std::string::npos);
  EXPECT_GT(slimtube_result.slim_recovery(1), 0.0);

  pvt_exp = pvt_exp_record{};
  pvt_exp.defined = true;
  pvt_exp.code = kPvtCmeOil;
  pvt_exp.list_p_unit = pvt_exp.list_t_unit = 1;
  for (int i = 1; i <= 7; ++i) pvt_exp.cme_oil_p(i) = 400.0 - 50.0 * (i - 1);
  pvt_exp.npts = pvt_exp.pvt_counts(kPvtCmeOil) = 7;
  run_task(11);
  expect_reported(11, " PVT-Simulation: Constant Mass Expansion \n\n", "PVT-Simulation 1");
  EXPECT_NE(page().find(" Liquid composition per pressure stage:"), std::string::npos);
}

}  // namespace
}  // namespace varnok
