#include "regression/regression_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "regression/regression_settings.h"
#include "regression/strategy_dialog.h"
#include "stores/scratch_text.h"
#include "tests/script_items.h"
#include "tests/ui/ui_fixture.h"

namespace varnok::testing {
namespace {

// Rosenbrock residuals: minimum 0 at (1, 1).
void rosenbrock(int, int, VecView<const double> x, VecView<double> f, int&) {
  f(1) = 10.0 * (x(2) - x(1) * x(1));
  f(2) = 1.0 - x(1);
}

// A straight-line fit to three points with a non-zero minimum.
void line_fit(int, int, VecView<const double> x, VecView<double> f, int&) {
  const double t[] = {0.0, 1.0, 2.0}, y[] = {1.0, 2.9, 5.2};
  for (int i = 1; i <= 3; ++i) f(i) = x(1) + x(2) * t[i - 1] - y[i - 1];
}

class RegressionDriver : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    regression_setup = regression_setup_record{};
    regression_active = false;
    evaluated.clear();
  }
  void TearDown() override {
    regression_residuals = regression_residuals_record{};
    regression_active = false;
    close_scratch(kRegressionLogChannel);
    UiTest::TearDown();
  }
  // Binds fn as the function of the kind and records every point evaluated.
  lm_residual recording(void (*fn)(int, int, VecView<const double>, VecView<double>, int&)) {
    return [this, fn](int m, int n, VecView<const double> x, VecView<double> f, int& flag) {
      evaluated.emplace_back(x.data(), x.data() + n);
      fn(m, n, x, f, flag);
    };
  }
  std::vector<std::vector<double>> evaluated;
};

TEST_F(RegressionDriver, LastEvaluationIsAtTheSolutionAndXStaysTheCallers) {
  for (auto fn : {rosenbrock, line_fit}) {
    const int m = fn == rosenbrock ? 2 : 3;
    // The solver's own answer with the driver's settings.
    DynVec<double> xs(2), fvec(m);
    DynMat<double> fjac(m, 2);
    DynVec<int> ipvt(2);
    xs(1) = -1.2, xs(2) = 1.0;
    int solver_info = 0, nfev = 0, njev = 0;
    lm_minimize(fn, m, 2, xs, fvec, 1e-4, 1e-4, 0.0, 600, 0.0, 1, 100.0, 0, solver_info, nfev,
                njev, fjac, ipvt);
    ASSERT_GT(solver_info, 0);

    evaluated.clear();
    regression_residuals.gamma_fit = recording(fn);
    const double x[] = {-1.2, 1.0};
    int info = -99;
    regression_driver(m, 2, VecView<const double>(x, 2), info);
    EXPECT_EQ(info, solver_info == 8 ? 4 : solver_info);
    EXPECT_EQ(x[0], -1.2);
    EXPECT_EQ(x[1], 1.0);
    ASSERT_EQ(evaluated.size(), std::size_t(nfev + 1));
    EXPECT_EQ(evaluated.back()[0], xs(1));
    EXPECT_EQ(evaluated.back()[1], xs(2));
    EXPECT_FALSE(regression_active);
  }
  EXPECT_TRUE(scratch_records(kRegressionLogChannel) == nullptr);
}

TEST_F(RegressionDriver, ChoosesTheResidualFunctionAndRefusesImproperInput) {
  int objective_calls = 0, gamma_calls = 0;
  regression_residuals.objective = [&](int m, int n, VecView<const double> x, VecView<double> f,
                                       int& flag) {
    ++objective_calls;
    line_fit(m, n, x, f, flag);
  };
  regression_residuals.gamma_fit = [&](int m, int n, VecView<const double> x, VecView<double> f,
                                       int& flag) {
    ++gamma_calls;
    line_fit(m, n, x, f, flag);
  };
  const double x[] = {0.0, 0.0, 0.0, 0.0};
  int info = -1;
  for (int n : {0, 4}) {
    regression_active = true;
    regression_driver(3, n, VecView<const double>(x, 4), info);
    EXPECT_EQ(info, 0) << n;
    EXPECT_FALSE(regression_active) << n;
  }
  EXPECT_EQ(objective_calls + gamma_calls, 0);

  open_scratch(kRegressionLogChannel);
  regression_active = true;
  regression_driver(3, 2, VecView<const double>(x, 2), info);
  EXPECT_GT(info, 0);
  EXPECT_GT(objective_calls, 0);
  EXPECT_EQ(gamma_calls, 0);
  EXPECT_FALSE(regression_active);
  objective_calls = 0;
  regression_driver(3, 2, VecView<const double>(x, 2), info);
  EXPECT_EQ(objective_calls, 0);
  EXPECT_GT(gamma_calls, 0);
}

TEST_F(RegressionDriver, StopAndFailedFinalEvaluationGiveNoSolution) {
  const double x[] = {0.0, 0.0};
  int info = 0, calls = 0;
  regression_residuals.gamma_fit = [&](int m, int n, VecView<const double> p, VecView<double> f,
                                       int& flag) {
    line_fit(m, n, p, f, flag);
    if (++calls == 3) flag = -7;
  };
  regression_driver(3, 2, VecView<const double>(x, 2), info);
  EXPECT_EQ(info, -7);
  EXPECT_EQ(calls, 3);

  // A simulation that fails at the solution (status 10 left in the flag).
  regression_residuals.gamma_fit = [&](int m, int n, VecView<const double> p, VecView<double> f,
                                       int& flag) {
    const bool last = flag == 0;  // the driver's own evaluation passes 0
    line_fit(m, n, p, f, flag);
    if (last) flag = 10;
  };
  regression_driver(3, 2, VecView<const double>(x, 2), info);
  EXPECT_EQ(info, 0);
}

// The regression of selected data differences its simulated residuals with a
// step of 1e-4 of each parameter; the gamma fit keeps the finest step.
TEST_F(RegressionDriver, DifferenceStepOfEachFit) {
  open_scratch(kRegressionLogChannel);
  const double x[] = {2.0, -0.5};
  for (const bool selected_data : {true, false}) {
    SCOPED_TRACE(selected_data ? "regression of selected data" : "gamma fit");
    evaluated.clear();
    regression_residuals.objective = recording(line_fit);
    regression_residuals.gamma_fit = recording(line_fit);
    regression_active = selected_data;
    int info = 0;
    regression_driver(3, 2, VecView<const double>(x, 2), info);
    ASSERT_GT(info, 0);
    ASSERT_GE(evaluated.size(), 3u);
    // The start, then one column per parameter.
    const double eps = selected_data ? 1e-4 : std::sqrt(2.220446049250313e-16);
    // x + h holds h to the rounding of x.
    EXPECT_NEAR(evaluated[1][0] - x[0], eps * 2.0, 1e-15);
    EXPECT_EQ(evaluated[1][1], x[1]);
    EXPECT_EQ(evaluated[2][0], x[0]);
    EXPECT_NEAR(evaluated[2][1] - x[1], eps * 0.5, 1e-15);
    EXPECT_TRUE(regression_moved());
  }
}

// A kink at the start: every step the difference quotient points to raises
// the sum of squares, so the run ends where it started and says so.
TEST_F(RegressionDriver, RunWithoutAnAcceptedStepIsToldApart) {
  int calls = 0;
  regression_residuals.gamma_fit = [&](int, int, VecView<const double> p, VecView<double> f,
                                       int&) {
    ++calls;
    f(1) = 1.0 + 1000.0 * std::fabs(p(1) - 1.0);
  };
  const double x[] = {1.0};
  int info = 0;
  regression_driver(1, 1, VecView<const double>(x, 1), info);
  EXPECT_GT(info, 0);
  EXPECT_GT(calls, 3) << "trial points were tried and rejected";
  EXPECT_FALSE(regression_moved());

  regression_residuals.gamma_fit = line_fit;
  const double y[] = {0.0, 0.0};
  regression_driver(3, 2, VecView<const double>(y, 2), info);
  EXPECT_TRUE(regression_moved());
  regression_driver(3, 0, VecView<const double>(y, 2), info);
  EXPECT_FALSE(regression_moved()) << "a refused run moved nothing";
}

TEST_F(RegressionDriver, IterationReportOnTheLogAndThePage) {
  regression_setup.regr_average_error = 0.5;
  const double p[] = {4.0, -1.25};
  const std::vector<std::string> lines = regression_report_lines(1, 2.0, VecView<const double>(p, 2));
  const std::vector<std::string> want = {
      "Iteration #      =    1|  ", "Sum of squares   =     4.000000|  ",
      "Average error(%) =     0.500000|  ", "Modifiers        =  |  ",
      "    4.000000|  ", "   -1.250000|  ", "|  "};
  EXPECT_EQ(lines, want);
  const double big[] = {1.0};
  EXPECT_EQ(regression_report_lines(12, std::sqrt(123456.7), VecView<const double>(big, 1))[1],
            "Sum of squares   = ************|  ");

  // A run while a regression of selected data is active writes one report
  // per outer iteration, numbered from 1, and the page shows the whole log.
  open_scratch(kRegressionLogChannel);
  regression_residuals.objective = recording(rosenbrock);
  regression_active = true;
  const double x[] = {-1.2, 1.0};
  int info = 0;
  regression_driver(2, 2, VecView<const double>(x, 2), info);
  ASSERT_GT(info, 0);
  const std::vector<std::string>& log = *scratch_records(kRegressionLogChannel);
  ASSERT_EQ(log.size() % 7, 0u);
  const int reports = int(log.size() / 7);
  ASSERT_GE(reports, 2);
  for (int k = 1; k <= reports; ++k)
    EXPECT_EQ(log[7 * (k - 1)], "Iteration #      = " + std::string(k < 10 ? "   " : "  ") +
                                    std::to_string(k) + "|  ");
  EXPECT_EQ(log[1], "Sum of squares   =    24.200000|  ");  // at (-1.2, 1)
  std::string shown;
  for (const std::string& line : log) shown += std::string(trim_blanks(line));
  EXPECT_EQ(page(), [&] {
    std::string s = shown;
    for (char& c : s)
      if (c == '|') c = '\n';
    return s;
  }());

  // A later least-squares run outside the regression writes nothing.
  DynVec<double> xs(2), fvec(2);
  DynVec<int> ipvt(2);
  xs(1) = -1.2, xs(2) = 1.0;
  lm_minimize_simple(rosenbrock, 2, 2, xs, fvec, 1e-10, info, ipvt);
  EXPECT_EQ(int(scratch_records(kRegressionLogChannel)->size()), 7 * reports);
}

TEST_F(RegressionDriver, StrategyDialog) {
  using test::showing;
  using test::toggled;
  // No project: nothing is shown.
  app_settings.project_open = 0;
  script_set({});
  regr_strategy_dialog();
  EXPECT_TRUE(transcript().empty());

  app_settings.project_open = 1;
  struct Case {
    int stored;
    std::vector<DialogStep> steps;
    int close;
    int want;
  } cases[] = {
      {1, {toggled(kStrategyFreeRadio, true)}, 1, 0},
      {0, {toggled(kStrategyLumpedRadio, true)}, 1, 1},
      {1, {toggled(kStrategyFreeRadio, true)}, 2, 1},
      {7, {}, 1, 1},  // any other value opens with the lumped choice on
  };
  for (const Case& c : cases) {
    regression_setup.reg_strategy = c.stored;
    script_set({showing(kStrategyDialogId, c.steps, c.close)});
    regr_strategy_dialog();
    EXPECT_EQ(regression_setup.reg_strategy, c.want) << c.stored << " close " << c.close;
  }
}

}  // namespace
}  // namespace varnok::testing
