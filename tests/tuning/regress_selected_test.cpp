#include "tuning/regress_selected.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "platform/script.h"
#include "stores/work_progress.h"
#include "tests/report_modifiers.h"
#include "tests/script_items.h"
#include "tests/tuning/tuning_fixtures.h"

namespace varnok {
namespace {

class RegressSelected : public test::TuningTest {
 protected:
  void SetUp() override {
    TuningTest::SetUp();
    GMINITIALIZEMENU();
    main_widgets = main_widgets_record{};
    main_widgets.master = GMCREATEMASTERWINDOW(1, 1, 1024, 768, "Varnok", "AAA", 1200);
  }
  void TearDown() override {
    main_widgets = main_widgets_record{};
    GMCLOSEMENU();
    TuningTest::TearDown();
  }

  // Reservoir Psat, a CME with liquid densities and relative volumes and a
  // DDE with Bo and Rs, measured on the fluid as it stands.
  void measured_store() {
    const double ps = base_psat();
    res_specs.has_t_psat = true;
    res_specs.t_res = test::kOil.t;
    const double t = test::kOil.t;
    add_record(1, t, {1, 4, 5}, {{ps + 40, 0, 0}, {0.8 * ps, 0, 0}, {0.5 * ps, 0, 0}});
    add_record(2, t, {1, 8, 9}, {{0.8 * ps, 0, 0}, {0.5 * ps, 0, 0}, {0.3 * ps, 0, 0}});
    for (int r = 1; r <= exp_count; ++r) exp_records(r).in_regression = true;
    plant_measured([](int) { return 0.0; });
  }

  static int run(std::vector<ScriptItem> items) {
    script_set(std::move(items));
    int status = 77;
    regress_selected_data(status);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_TRUE(script_exhausted());
    // The progress window closes on every way out.
    EXPECT_FALSE(work_progress_open());
    return status;
  }

  static bool same_definition(const fluid_record& a, const fluid_record& b, int nc) {
    for (int i = 1; i <= nc; ++i) {
      if (a.tc(i) != b.tc(i) || a.pc(i) != b.pc(i) || a.omega(i) != b.omega(i) ||
          a.mw(i) != b.mw(i) || a.zcrit(i) != b.zcrit(i) || a.vshift(i) != b.vshift(i))
        return false;
      for (int j = 1; j <= nc; ++j)
        if (a.kij(i, j) != b.kij(i, j)) return false;
    }
    return true;
  }
};

TEST_F(RegressSelected, LumpedFitRecoversTheCriticalTemperatureOfThePseudoComponents) {
  // Measurements of a fluid whose heavy components have Tc x 1.03.
  fluid.tc(2) *= 1.03;
  fluid.tc(3) *= 1.03;
  measured_store();
  fluid = base;
  regression_setup.reg_strategy = 1;
  regression_setup.reg_param_sel(2, kRegrTc) = 1;
  regression_setup.reg_param_sel(3, kRegrTc) = 1;
  const int status = run({test::showing(kRegressionDoneDialogId, {}, 1)});
  EXPECT_GT(status, 0);
  EXPECT_NEAR(fluid.tc(2) / base.tc(2), 1.03, 1e-3);
  EXPECT_NEAR(fluid.tc(3) / base.tc(3), 1.03, 1e-3);
  EXPECT_EQ(fluid.tc(1), base.tc(1));
  EXPECT_EQ(fluid_saved.tc(2), fluid.tc(2)) << "Accept keeps the fitted fluid";
  EXPECT_NE(text_buffer.find("Iteration #      =    1"), std::string::npos);
  EXPECT_NE(text_buffer.find("Regression completed"), std::string::npos);
  EXPECT_EQ(text_buffer.find(kOnLimitsLine), std::string::npos) << "ended inside the limits";
  EXPECT_FALSE(regression_active);
  // The progress window showed while the fit ran, before the verdict.
  const std::vector<std::string> seen = transcript_lines();
  const auto progress = std::find(seen.begin(), seen.end(), "dialog: Calculation in progress | 237");
  const auto verdict = std::find_if(seen.begin(), seen.end(), [](const std::string& l) {
    return l.starts_with("dialog: Regression completed");
  });
  EXPECT_LT(progress, verdict);
  EXPECT_NE(verdict, seen.end());

  // A second run starts from the accepted fluid: rejecting it keeps that.
  const fluid_record accepted = fluid;
  run({test::showing(kRegressionDoneDialogId, {}, 2)});
  EXPECT_TRUE(same_definition(fluid, accepted, 3));
}

using testing::last_modifiers;

// Accept keeps the fluid of the solution that the report ends with; a dialog
// closed by other means than its buttons rejects.
TEST_F(RegressSelected, AcceptedFluidIsTheReportedSolution) {
  fluid.tc(2) *= 1.03;
  fluid.pc(3) *= 0.98;
  measured_store();
  fluid = base;
  regression_setup.reg_strategy = 0;
  regression_setup.reg_param_sel(2, kRegrTc) = 1;
  regression_setup.reg_param_sel(3, kRegrPc) = 1;
  EXPECT_GT(run({test::showing(kRegressionDoneDialogId, {}, 1)}), 0);
  const std::vector<double> x = last_modifiers(text_buffer, 2);
  ASSERT_EQ(x.size(), 2u) << text_buffer;
  // F12.6 in the report.
  EXPECT_NEAR(fluid.tc(2) / base.tc(2), x[0], 5.1e-7) << text_buffer;
  EXPECT_NEAR(fluid.pc(3) / base.pc(3), x[1], 5.1e-7) << text_buffer;
  EXPECT_LT(text_buffer.rfind("Modifiers"), text_buffer.rfind("Regression completed"));

  const fluid_record accepted = fluid;
  fluid.tc(2) = accepted.tc(2) * 1.01;  // a different start, so the fit moves
  fluid_saved = fluid;
  const fluid_record start = fluid;
  run({test::showing(kRegressionDoneDialogId, {}, 3)});
  EXPECT_TRUE(same_definition(fluid, start, 3)) << "closed without Accept: rejected";
  EXPECT_TRUE(same_definition(fluid_saved, start, 3));
}

// The shown dialog of that title, as a person sees it.
QDialog* shown_dialog(const char* title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == title)
      return d;
  return nullptr;
}

// Measurements of a fluid whose heavy components have Tc x 1.3, past the
// limit 1.1 of the multiplier: the fit ends with it on the limit, and the
// log and the completion box say so; the log's modifier is the one the fluid
// holds. Run as a person runs it, the box read and Accept clicked.
TEST_F(RegressSelected, FitEndingWithEveryModifierOnItsLimitSaysSo) {
  fluid.tc(2) *= 1.3;
  fluid.tc(3) *= 1.3;
  measured_store();
  fluid = base;
  regression_setup.reg_strategy = 1;
  regression_setup.reg_param_sel(2, kRegrTc) = 1;
  regression_setup.reg_param_sel(3, kRegrTc) = 1;
  script_clear();
  std::vector<std::string> notes;
  bool answered = false;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QDialog* d = shown_dialog("Regression completed");
    if (!d || answered) return;
    for (QLabel* l : d->findChildren<QLabel*>())
      if (!l->text().isEmpty()) notes.push_back(l->text().toStdString());
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "Accept") {
        answered = true;
        b->click();
      }
    if (!answered) d->reject();  // never left waiting for a person
  });
  poll.start();
  int status = 77;
  regress_selected_data(status);
  poll.stop();
  EXPECT_TRUE(answered);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(notes, std::vector<std::string>{kOnLimitsLine});
  const std::size_t note = text_buffer.rfind(kOnLimitsLine);
  ASSERT_NE(note, std::string::npos) << text_buffer;
  EXPECT_LT(note, text_buffer.rfind("Regression completed"));
  EXPECT_LT(text_buffer.rfind("Modifiers"), note);
  const std::vector<double> x = last_modifiers(text_buffer, 1);
  ASSERT_EQ(x.size(), 1u) << text_buffer;
  EXPECT_EQ(x[0], 1.1) << text_buffer;
  EXPECT_EQ(fluid.tc(2), base.tc(2) * 1.1);
  EXPECT_EQ(fluid_saved.tc(3), base.tc(3) * 1.1) << "Accept keeps the fitted fluid";
}

// Calls of the grid links: read-backs and rebuilds (with their mode).
int grid_reads = 0, grid_rebuilds = 0;
void count_read(int& status) {
  ++grid_reads;
  status = 0;
}
void count_rebuild(int& mode) { grid_rebuilds += mode == 2 ? 1 : 100; }

TEST_F(RegressSelected, RejectRestoresTheStartingFluidWithItsSeededKij) {
  measured_store();
  grid_reads = grid_rebuilds = 0;
  fluid_grid_hooks = {count_read, count_read, nullptr, count_rebuild, count_rebuild, nullptr};
  fluid.kij(3, 2) = fluid.kij(2, 3) = 0.0;
  const fluid_record start_unseeded = fluid;
  regression_setup.reg_strategy = 0;
  regression_setup.reg_param_sel(3, kRegrPc) = 1;
  regression_setup.reg_kij_sel(3, 2) = 1;
  run({test::showing(kRegressionDoneDialogId, {}, 2)});
  fluid_record expected = start_unseeded;
  expected.kij(3, 2) = expected.kij(2, 3) = 0.001;
  EXPECT_TRUE(same_definition(fluid, expected, 3));
  EXPECT_TRUE(same_definition(fluid_saved, expected, 3));
  EXPECT_EQ(grid_reads, 2);
  EXPECT_EQ(grid_rebuilds, 2) << "both grids rebuilt without a read-back";
}

// A parameter that moves no residual: the run accepts no step, and the log
// and a message say so in place of "Regression completed" and its question.
TEST_F(RegressSelected, RunWithoutAnAcceptedStepSaysSoAndKeepsTheFluid) {
  fluid.vshift(1) = 0.0;
  base = fluid;
  measured_store();
  plant_measured([](int k) { return 0.01 * (k % 3 - 1); });
  fluid_saved = fluid;
  grid_reads = grid_rebuilds = 0;
  fluid_grid_hooks = {count_read, count_read, nullptr, count_rebuild, count_rebuild, nullptr};
  regression_setup.reg_strategy = 0;
  regression_setup.reg_param_sel(1, kRegrSi) = 1;
  EXPECT_GT(run({test::ok_reply()}), 0);
  EXPECT_EQ(text_buffer.find("Regression completed"), std::string::npos);
  EXPECT_NE(text_buffer.find(kNoStepLine), std::string::npos) << text_buffer;
  EXPECT_GT(text_buffer.rfind(kNoStepLine), text_buffer.rfind("Modifiers"));
  bool told = false, asked = false;
  for (const std::string& l : transcript_lines()) {
    told = told || l.find(std::string("Regression | ") + kNoStepBoxText) != std::string::npos;
    asked = asked || l.starts_with("dialog: Regression completed");
  }
  EXPECT_TRUE(told);
  EXPECT_FALSE(asked);
  EXPECT_TRUE(same_definition(fluid, base, 3));
  EXPECT_TRUE(same_definition(fluid_saved, base, 3));
  EXPECT_EQ(grid_rebuilds, 2);
  EXPECT_FALSE(regression_active);
}

TEST_F(RegressSelected, RefusalsBeforeAnyFit) {
  // Nothing selected: the selection dialogue opens (here cancelled).
  measured_store();
  ScriptItem cancel;
  cancel.kind = ScriptItem::Kind::action;
  cancel.code = -1;
  EXPECT_EQ(run({cancel}), 0);
  EXPECT_EQ(regression_setup.reg_obj_calls, 0);

  // 3 data points, 4 parameters: refused, the kij seeds stay.
  clear_experiments();
  res_specs.has_t_psat = false;
  add_record(1, test::kOil.t, {1, 4}, {{100, 700}, {90, 700}, {80, 700}});
  exp_records(1).in_regression = true;
  ASSERT_EQ(regr_data_points(), 3);
  regression_setup.reg_strategy = 0;
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  regression_setup.reg_param_sel(2, kRegrTc) = 1;
  regression_setup.reg_param_sel(3, kRegrTc) = 1;
  regression_setup.reg_kij_sel(3, 2) = 1;
  fluid.kij(3, 2) = fluid.kij(2, 3) = 0.0;
  EXPECT_EQ(run({test::ok_reply()}), 0);
  const std::vector<std::string> lines = transcript_lines();
  bool shown = false;
  for (const std::string& l : lines)
    shown = shown || l.find("Data error | Use of more variables than data points is not allowed") !=
                         std::string::npos;
  EXPECT_TRUE(shown);
  for (const TranscriptEntry& e : transcript())
    if (e.title == "Data error") {
      EXPECT_EQ(e.icon, 3);
    }
  EXPECT_EQ(fluid.kij(3, 2), 0.001);
  EXPECT_EQ(fluid.kij(2, 3), 0.001);

  // Lumped: Tc on three components and Pc on two are two parameters.
  regression_setup.reg_strategy = 1;
  regression_setup.reg_param_sel(1, kRegrPc) = 1;
  regression_setup.reg_param_sel(2, kRegrPc) = 1;
  regression_setup.reg_kij_sel.fill(0);
  EXPECT_EQ(regr_parameter_layout(3).size(), 2u);

  // No open project: nothing happens.
  app_settings.project_open = 0;
  script_set({});
  int status = 77;
  regress_selected_data(status);
  EXPECT_EQ(status, 77);
}

// A grid cell holding a text that is no number has been named by the grids'
// read-back: the fit does not run on the value that text hides.
TEST_F(RegressSelected, AGridCellThatIsNoNumberStopsTheRun) {
  measured_store();
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  fluid_grid_hooks.get_kij_grid = [](int& s) { s = -1; };
  const fluid_record before = fluid;
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(regression_setup.reg_obj_calls, 0);
  EXPECT_TRUE(same_definition(fluid, before, app_settings.ncomp));
}

TEST_F(RegressSelected, CountOfTheReservoirPointAndAConstantMassExpansion) {
  res_specs.has_t_psat = true;
  std::vector<std::vector<double>> rows(8, std::vector<double>(3, 1.0));
  add_record(1, test::kOil.t, {1, 4, 5}, rows);
  exp_records(1).in_regression = true;
  EXPECT_EQ(regr_data_points(), 17);
}

TEST_F(RegressSelected, OilOfZerosEndsWithTheMessageAndTheStartingFluid) {
  measured_store();
  for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = 0.0;
  regression_setup.reg_param_sel(2, kRegrTc) = 1;
  EXPECT_EQ(run({}), -1);
  EXPECT_EQ(message_buffer, " Please check your input composition");
  EXPECT_TRUE(same_definition(fluid, base, 3));
  EXPECT_FALSE(regression_active);
  EXPECT_FALSE(sim_quiet);
}

// A selected experiment that cannot be simulated, or an oil of nothing: the
// regression ends as a failure with its message, the fluid as it was, no
// "Regression completed" and no accept question.
TEST_F(RegressSelected, ExperimentsThatCannotBeEvaluatedEndAsFailures) {
  struct bad_case {
    const char* name;
    double t;        // K
    double p_scale;  // of the record's pressures
    bool empty_oil;
    const char* message;
  };
  const bad_case cases[] = {
      {"0 K", 0.0, 1.0, false, "Invalid temperature"},
      {"5000 K", 5000.0, 1.0, false,
       " A simulation failed at the solution of the regression (status 10)|| Please check the "
       "selected experiments"},
      {"all pressures 0 atm", test::kOil.t, 0.0, false, "Check input to the PVT simulation"},
      {"all-zero oil", test::kOil.t, 1.0, true, " Please check your input composition"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_experiments();
    res_specs.has_t_psat = false;
    fluid = base;
    fluid_saved = base;
    const double ps = 200.0;
    add_record(1, c.t, {1, 4, 5},
               {{c.p_scale * (ps + 40), 600.0, 0.95}, {c.p_scale * 0.8 * ps, 610.0, 1.1},
                {c.p_scale * 0.5 * ps, 620.0, 1.5}});
    exp_records(1).in_regression = true;
    const feed_tables_record feed_before = feed_tables;
    if (c.empty_oil)
      for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = 0.0;
    regression_setup = regression_setup_record{};
    regression_setup.reg_param_sel(2, kRegrTc) = 1;
    message_buffer = "left over";
    EXPECT_EQ(run({}), -1);
    EXPECT_EQ(message_buffer, c.message);
    EXPECT_TRUE(same_definition(fluid, base, 3));
    EXPECT_EQ(text_buffer.find("Regression completed"), std::string::npos);
    EXPECT_FALSE(regression_active);
    EXPECT_FALSE(sim_quiet);
    feed_tables = feed_before;
  }
}

}  // namespace
}  // namespace varnok
