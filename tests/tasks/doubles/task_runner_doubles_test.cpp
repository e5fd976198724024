// The task runner with stand-ins for the computations it dispatches to:
// the retries of the MMP tasks, and failures that the real routines give
// only for unusual fluids or machines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/report_writer.h"
#include "tasks/task_runner.h"
#include "tests/tasks/doubles/computation_doubles.h"
#include "tests/thermo/thermo_fixtures.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

// C1, nC4, nC10 under SRK at 350 K and 50 atm; oil 1, gas 1.
class RunnerWithDoubles : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    test::load_standard_fluid({4, 8, 15}, 1);
    feed_tables_record& f = feed_tables;
    f.oil_compositions.fill(0.0);
    f.gas_compositions.fill(0.0);
    const double oil[3] = {0.5, 0.2, 0.3}, gas[3] = {0.92, 0.06, 0.02};
    for (int i = 1; i <= 3; ++i) {
      f.oil_compositions(i, 1) = oil[i - 1];
      f.gas_compositions(i, 1) = gas[i - 1];
    }
    f.n_oil = f.sel_oil = 1;
    f.n_gas = f.sel_gas = 1;
    f.sel_gas_b = 0;
    app_settings.feed_type = 1;
    app_settings.t_unit = app_settings.p_unit = 1;
    app_settings.task_t = 350.0;
    app_settings.task_p = 50.0;
    GMSETVALUESETTING(main_widgets.p_entry, 50.0);
    capillary_switch = false;
    test::mmp_double = test::mmp_double_record{};
    test::slimtube_double = test::slimtube_double_record{};
  }
  void TearDown() override {
    test::mmp_double = test::mmp_double_record{};
    test::slimtube_double = test::slimtube_double_record{};
    UiTest::TearDown();
  }
  static int run(int task) {
    app_settings.task_index = task;
    allocate_task(task);
    int status = -99;
    process_task(status);
    return status;
  }
};

// Status 1 (and -10) stop at once; any other failure tries 1 K below and
// then 1 K above the task temperature, on every run.
TEST_F(RunnerWithDoubles, MmpRetriesAroundTheTaskTemperature) {
  struct retry_case {
    std::vector<int> statuses;
    int status;
    std::vector<double> temperatures;
  };
  const retry_case cases[] = {
      {{1}, 1, {350.0}},
      {{-10}, -10, {350.0}},
      {{0}, 0, {350.0}},
      {{-1, 0}, 0, {350.0, 349.0}},
      {{-4, -1, 0}, 0, {350.0, 349.0, 351.0}},
      {{-1, -4, -1}, -1, {350.0, 349.0, 351.0}},
  };
  for (int task : {7, 9}) {
    for (const retry_case& c : cases) {
      SCOPED_TRACE("task " + std::to_string(task) + ", first status " +
                   std::to_string(c.statuses.front()));
      test::mmp_double = test::mmp_double_record{};
      test::mmp_double.statuses = c.statuses;
      mmp_result = mmp_result_record{};
      dispersion_result = dispersion_result_record{};
      EXPECT_EQ(run(task), c.status);
      EXPECT_EQ(test::mmp_double.temperatures, c.temperatures);
      const bool stored = c.status != 1 && c.status != -10;
      if (task == 7) {
        EXPECT_EQ(mmp_result.mmp_p, stored && c.status == 0 ? 250.0 : 0.0);
        EXPECT_EQ(mmp_result.mmp_oil(1), stored ? 0.5 : 0.0);
        EXPECT_EQ(dispersion_result.disp_oil(1), 0.0);
      } else {
        EXPECT_EQ(dispersion_result.disp_distance, stored && c.status == 0 ? 0.0125 : 0.0);
        EXPECT_EQ(dispersion_result.disp_oil(1), stored ? 0.5 : 0.0);
        EXPECT_EQ(mmp_result.mmp_oil(1), 0.0);
      }
      deallocate_task(task);
    }
  }
}

// After a retry at T0 - 1 K the stored results and the report belong to the
// task temperature.
TEST_F(RunnerWithDoubles, ReportAfterARetryShowsTheTaskTemperature) {
  test::mmp_double.statuses = {-1, 0};
  test::mmp_double.key_index = 2;
  int status = run(7);
  ASSERT_EQ(status, 0);
  write_task_report(status);
  deallocate_task(7);
  const std::string text = page();
  EXPECT_NE(text.find(" Temperature  =   350.00   K\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" P(MMP)       =   250.00   atm\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Pure condensing drive:"), std::string::npos) << text;
  EXPECT_NE(text.find("WARNING: MMP below Psat of gas"), std::string::npos) << text;
}

// The slimtube run sees its controls shown and active; they are hidden
// again after an abort as after a success.
TEST_F(RunnerWithDoubles, SlimtubeHidesItsControlsWhateverTheOutcome) {
  const main_widgets_record& w = main_widgets;
  for (int outcome : {-1, 0}) {
    SCOPED_TRACE(outcome);
    test::slimtube_double = test::slimtube_double_record{};
    test::slimtube_double.status = outcome;
    test::slimtube_double.message = "Simulation aborted by user";
    test::slimtube_double.recovery = 0.875;
    EXPECT_EQ(run(10), outcome);
    const test::slimtube_double_record& d = test::slimtube_double;
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(d.nc, 3);
    EXPECT_EQ(d.t, 350.0);
    EXPECT_EQ(d.p1, 50.0);
    EXPECT_EQ(d.bar, w.progress_bar);
    EXPECT_EQ(d.pause, w.panel.pause);
    EXPECT_EQ(d.abort, w.panel.abort);
    EXPECT_EQ(d.bar_state, 1);
    EXPECT_EQ(d.pause_state, 1);
    EXPECT_EQ(d.abort_state, 1);
    for (int widget : {w.progress_bar, w.panel.pause, w.panel.abort}) EXPECT_EQ(state(widget), -1);
    EXPECT_GE(state(w.tabs.graphics_page_1), 1);  // active, and shown
    if (outcome != 0) EXPECT_EQ(message_buffer, "Simulation aborted by user");
    EXPECT_EQ(slimtube_result.slim_t, 350.0);
    EXPECT_EQ(slimtube_result.slim_recovery(1), 0.875);
    EXPECT_EQ(slimtube_result.slim_oil(1), 0.5);
    deallocate_task(10);
  }
}

// Memory that runs out inside a computation ends the task with its message.
TEST_F(RunnerWithDoubles, ExhaustedMemoryEndsTheTask) {
  test::mmp_double.out_of_memory = true;
  for (int task : {7, 9}) {
    EXPECT_EQ(run(task), -1);
    EXPECT_EQ(message_buffer, "Not enough memory for the calculation");
    deallocate_task(task);
  }
}

// The association model flags a failed evaluation instead of a status; the
// flag of an earlier run does not carry over.
TEST_F(RunnerWithDoubles, FailedAssociationModelEndsTheTask) {
  test::load_standard_fluid({4, 8, 15}, 4);
  test::mmp_double.fails_model = true;
  EXPECT_EQ(run(7), -1);
  EXPECT_EQ(message_buffer,
            " An error occured during the calculation!|| if the problem persists, please "
            "contact the vendor");
  deallocate_task(7);
  test::mmp_double.fails_model = false;
  EXPECT_EQ(run(7), 0);
  deallocate_task(7);
}

}  // namespace
}  // namespace varnok
