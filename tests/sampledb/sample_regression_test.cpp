// "Regress selected data" on the sample fluids: lumped multipliers of Tc
// and the acentric factor of the five pseudo-components, every experiment
// the fluid marks for regression selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/comparison/compare_values.h"
#include "experiments/exp_store.h"
#include "project/project_sections.h"
#include "regression/lm_solver.h"
#include "regression/regr_residual.h"
#include "regression/regression_driver.h"
#include "regression/regression_settings.h"
#include "sampledb/sample_chooser.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/report_modifiers.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"
#include "tuning/regr_objective.h"
#include "tuning/regress_selected.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

constexpr int kSampleChoice = 1051;

class SampleRegression : public testing::UiTest {
 protected:
  void TearDown() override {
    regression_setup = regression_setup_record{};
    regression_active = false;
    UiTest::TearDown();
  }

  // Sample fluid `entry` opened through "Create a new project", with `first`
  // (Tc unless told) and Omega of components 11 to 15 selected under the
  // lumped strategy, as the selection dialog stores its ticks.
  void load(int entry, int first = kRegrTc) {
    open_window();
    script_set({test::showing(kNewProjectDialog, {test::toggled(kSampleChoice, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, entry)}, 1)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
    ASSERT_EQ(app_settings.ncomp, 15);
    regression_setup = regression_setup_record{};
    regression_setup.reg_strategy = 1;
    for (int i = 11; i <= 15; ++i) {
      regression_setup.reg_param_sel(i, first) = 1;
      regression_setup.reg_param_sel(i, kRegrOmega) = 1;
    }
  }

  // The objective as the command starts it: the grids read back, the
  // parameter layout made, the counter reset (the first call keeps the base).
  static void prepare_objective(int& m, int& n) {
    int status = 0;
    read_fluid_grids(false, status);
    m = regr_data_points();
    n = static_cast<int>(regr_parameter_layout(app_settings.ncomp).size());
    seed_regr_kij(app_settings.ncomp);
    regression_setup.reg_obj_calls = 0;
  }

  // Residuals of the objective at multipliers x; the first call after
  // prepare_objective keeps the fluid as the base of the multipliers.
  static DynVec<double> residuals_at(int m, const DynVec<double>& x) {
    DynVec<double> fvec(m);
    int iflag = 1;
    regr_objective(m, x.size(), x.view(), fvec.view(), iflag);
    EXPECT_EQ(iflag, 1);
    return fvec;
  }

  static double sum_of_squares(const DynVec<double>& f) {
    double s = 0.0;
    for (int i = 1; i <= f.size(); ++i) s += f(i) * f(i);
    return s;
  }
};

// The sum of squares of the first or the last iteration report in the log.
double reported_ssq(const std::string& log, bool last) {
  const std::string key = "Sum of squares   = ";
  const std::size_t at = last ? log.rfind(key) : log.find(key);
  if (at == std::string::npos) return -1.0;
  return std::strtod(log.c_str() + at + key.size(), nullptr);
}

struct fit_case {
  int fluid;
  double fraction_max;  // of the start, just above the minimum the fit reaches
};

void PrintTo(const fit_case& c, std::ostream* os) { *os << "fluid " << c.fluid; }

class SampleFit : public SampleRegression, public ::testing::WithParamInterface<fit_case> {};

// With an MMP point selected the fit reaches its minimum instead of stopping
// on its first rejected steps. The objective is evaluated here, apart from
// the command: the log's first sum of squares is that of the fluid as
// loaded, the accepted fluid reproduces the selected data better, and the
// forward quotient at the regression's step (1e-4 of each multiplier) agrees
// with a central difference, so the fit's Jacobian points where the
// objective goes.
TEST_P(SampleFit, WithAnMmpPointReachesTheMinimum) {
  const fit_case c = GetParam();
  load(c.fluid);
  int m = 0, n = 0;
  prepare_objective(m, n);
  ASSERT_EQ(n, 2);
  const fluid_record loaded = fluid;
  DynVec<double> x(n);
  x.fill(1.0);
  const DynVec<double> f0 = residuals_at(m, x);
  const double ssq_loaded = sum_of_squares(f0);
  for (int j = 1; j <= n; ++j) {
    SCOPED_TRACE(::testing::Message() << "multiplier " << j);
    DynVec<double> up = x, down = x, step = x;
    up(j) += 1e-3;
    down(j) -= 1e-3;
    step(j) += 1e-4;
    const DynVec<double> fu = residuals_at(m, up), fd = residuals_at(m, down);
    const DynVec<double> fs = residuals_at(m, step);
    double diff = 0.0, norm = 0.0;
    for (int i = 1; i <= m; ++i) {
      const double central = (fu(i) - fd(i)) / 2e-3, forward = (fs(i) - f0(i)) / 1e-4;
      diff += (forward - central) * (forward - central);
      norm += central * central;
    }
    EXPECT_GT(norm, 0.0);
    EXPECT_LT(std::sqrt(diff), 0.01 * std::sqrt(norm));
  }
  fluid = loaded;
  fluid_saved = loaded;

  script_set({test::showing(kRegressionDoneDialogId, {}, 1)});  // Accept
  int status = 0;
  regress_selected_data(status);
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_GT(status, 0);
  EXPECT_NE(text_buffer.find("Regression completed"), std::string::npos);
  const double start = reported_ssq(text_buffer, false), end = reported_ssq(text_buffer, true);
  EXPECT_NEAR(start, ssq_loaded, std::max(1e-6, 1e-10 * ssq_loaded));
  EXPECT_LT(end / start, c.fraction_max) << text_buffer;

  // The accepted fluid, read back from the grids as the next command would.
  prepare_objective(m, n);
  const double ssq_fitted = sum_of_squares(residuals_at(m, x));
  EXPECT_LT(ssq_fitted, c.fraction_max * ssq_loaded);
  EXPECT_NEAR(ssq_fitted, end, std::max(1e-6, 1e-10 * end));
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleFit,
                         ::testing::Values(fit_case{3, 0.57}, fit_case{13, 0.73},
                                           fit_case{7, 1e-4}),
                         [](const auto& info) {
                           return "Fluid" + std::to_string(info.param.fluid);
                         });

// Fluid 2 keeps its MMP record out of the regression: the command's step and
// the finest one reach the same minimum.
TEST_F(SampleRegression, WithoutAnMmpPointTheMinimumIsTheFinestStepsOne) {
  load(2);
  for (int r = 1; r <= exp_count; ++r)
    ASSERT_FALSE(exp_records(r).type == 5 && regr_record_selected(exp_records(r)));
  const fluid_record loaded = fluid;
  int m = 0, n = 0;
  prepare_objective(m, n);
  ASSERT_EQ(n, 2);
  DynVec<double> x(n), fvec(m);
  x.fill(1.0);
  DynMat<double> fjac(m, n);
  DynVec<int> ipvt(n);
  int info = 0, nfev = 0, njev = 0;
  lm_minimize(regr_objective, m, n, x, fvec, 1e-4, 1e-4, 0.0, 200 * (n + 1), 0.0, 1, 100.0, 0, info,
              nfev, njev, fjac, ipvt);
  ASSERT_GT(info, 0);
  double finest = 0.0;
  for (int i = 1; i <= m; ++i) finest += fvec(i) * fvec(i);
  fluid = loaded;
  fluid_saved = loaded;

  script_set({test::showing(kRegressionDoneDialogId, {}, 2)});
  int status = 0;
  regress_selected_data(status);
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_GT(status, 0);
  const double start = reported_ssq(text_buffer, false), end = reported_ssq(text_buffer, true);
  EXPECT_LT(end / start, 0.05);
  EXPECT_NEAR(end, finest, 1e-3 * finest);
}

// The MMP residual of fluid 3 in the Tc multiplier: the forward quotient at
// the regression's step agrees with central differences over two decades of
// step: the step sits where the residual is smooth.
TEST_F(SampleRegression, MmpResidualIsSmoothAtTheRegressionStep) {
  load(3);
  int m = 0, n = 0;
  prepare_objective(m, n);
  ASSERT_EQ(n, 2);
  int mmp = 0;
  for (int r = 1; r <= exp_count; ++r)
    if (exp_records(r).type == 5 && regr_record_selected(exp_records(r))) mmp = r;
  ASSERT_GT(mmp, 0);
  fluid_saved = fluid;
  compare_options options;
  options.cme_kind = 2;
  // The residual the objective forms for the MMP point at multipliers (t, 1).
  auto residual = [&](double t) {
    DynVec<double> x(n);
    x(1) = t;
    x(2) = 1.0;
    bool rejected = false;
    apply_regr_parameters(app_settings.ncomp, x.view(), rejected);
    CompVec oil;
    double sum = 0.0;
    comparison_oil(oil, sum);
    compare_record_result out;
    compare_record_values(mmp, oil, out, options);
    EXPECT_EQ(out.status, 0);
    double r = 0.0, d = 0.0;
    regr_residual(out.blocks(1).meas(1), out.blocks(1).calc(1), regression_setup.reg_weights(8), r,
                  d);
    return r;
  };
  const double r0 = residual(1.0);
  const double step = 1e-4;
  const double forward = (residual(1.0 + step) - r0) / step;
  for (const double h : {1e-3, 1e-4, 1e-5}) {
    const double central = (residual(1.0 + h) - residual(1.0 - h)) / (2.0 * h);
    EXPECT_NEAR(forward, central, 0.01 * std::fabs(central)) << "h " << h;
  }
  fluid = fluid_saved;
}

// The lowest sum of squares of the objective over the multipliers' box
// 0.9 .. 1.1 of two parameters: a 9 x 9 grid, then a pattern search in eight
// directions from each of its three best nodes, halving the step down to
// 1e-4.
struct box_minimum {
  double ssq = 0.0;
  double x1 = 1.0, x2 = 1.0;
};

using testing::last_modifiers;

box_minimum search_box(const std::function<double(const DynVec<double>&)>& ssq_at) {
  DynVec<double> x(2);
  auto at = [&](double x1, double x2) {
    x(1) = std::clamp(x1, 0.9, 1.1);
    x(2) = std::clamp(x2, 0.9, 1.1);
    return box_minimum{ssq_at(x), x(1), x(2)};
  };
  std::vector<box_minimum> nodes;
  for (int a = 0; a <= 8; ++a)
    for (int b = 0; b <= 8; ++b) nodes.push_back(at(0.9 + 0.025 * a, 0.9 + 0.025 * b));
  std::sort(nodes.begin(), nodes.end(),
            [](const box_minimum& l, const box_minimum& r) { return l.ssq < r.ssq; });
  box_minimum best = nodes.front();
  for (std::size_t k = 0; k < 3; ++k) {
    box_minimum here = nodes[k];
    for (double h = 0.0125; h >= 1e-4;) {
      bool moved = false;
      for (const auto& [d1, d2] :
           {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
        const double x1 = std::clamp(here.x1 + d1 * h, 0.9, 1.1);
        const double x2 = std::clamp(here.x2 + d2 * h, 0.9, 1.1);
        if (x1 == here.x1 && x2 == here.x2) continue;
        const box_minimum trial = at(x1, x2);
        if (trial.ssq < here.ssq) {
          here = trial;
          moved = true;
        }
      }
      if (!moved) h *= 0.5;
    }
    if (here.ssq < best.ssq) best = here;
  }
  return best;
}

struct box_case {
  int fluid;
  int first;           // the kind selected beside Omega
  const char* radius;  // typed in the pore-radius dialog, m
};

void PrintTo(const box_case& c, std::ostream* os) {
  *os << "fluid " << c.fluid << (c.first == kRegrPc ? " Pc" : " Tc") << " and Omega, pore "
      << c.radius << " m";
}

class SampleBoxFit : public SampleRegression, public ::testing::WithParamInterface<box_case> {};

// In a 10 nm pore typed in its dialog the first Gauss-Newton steps of these
// fits leave the multipliers' box 0.9 .. 1.1. The fit keeps inside it and
// ends within 5 % of the lowest sum of squares a search over the box finds;
// the log's last modifiers are the multipliers the accepted fluid holds.
TEST_P(SampleBoxFit, EndsNearTheLowestSumOfSquaresInsideTheLimits) {
  const box_case c = GetParam();
  load(c.fluid, c.first);
  testing::type_pore_radius(c.radius);
  ASSERT_DOUBLE_EQ(pore_radius, std::strtod(c.radius, nullptr));
  int m = 0, n = 0;
  prepare_objective(m, n);
  ASSERT_EQ(n, 2);
  const fluid_record loaded = fluid;
  const box_minimum ref =
      search_box([&](const DynVec<double>& x) { return sum_of_squares(residuals_at(m, x)); });
  fluid = loaded;
  fluid_saved = loaded;

  script_set({test::showing(kRegressionDoneDialogId, {}, 1)});  // Accept
  int status = 0;
  regress_selected_data(status);
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_GT(status, 0);
  const double end = reported_ssq(text_buffer, true);
  EXPECT_LE(end, 1.05 * ref.ssq) << "box minimum at " << ref.x1 << ", " << ref.x2 << "\n"
                                 << text_buffer;
  const std::vector<double> x = last_modifiers(text_buffer, 2);
  ASSERT_EQ(x.size(), 2u) << text_buffer;
  // F12.6 in the report; the accepted fluid is the one the grids show.
  const double first =
      c.first == kRegrPc ? fluid.pc(11) / loaded.pc(11) : fluid.tc(11) / loaded.tc(11);
  EXPECT_NEAR(x[0], first, 5.1e-7) << text_buffer;
  EXPECT_NEAR(x[1], fluid.omega(11) / loaded.omega(11), 5.1e-7) << text_buffer;
  for (const double v : x) {
    EXPECT_GE(v, 0.9);
    EXPECT_LE(v, 1.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Pore10nm, SampleBoxFit,
                         ::testing::Values(box_case{1, kRegrPc, "1e-8"},
                                           box_case{3, kRegrPc, "1e-8"},
                                           box_case{3, kRegrTc, "1e-8"}),
                         [](const auto& info) {
                           return "Fluid" + std::to_string(info.param.fluid) +
                                  (info.param.first == kRegrPc ? "PcOmega" : "TcOmega");
                         });

// The same fit of fluid 3 in the bulk and in a 100 nm pore, where it also
// ends with the acentric factor on its limit.
INSTANTIATE_TEST_SUITE_P(OtherPores, SampleBoxFit,
                         ::testing::Values(box_case{3, kRegrPc, "1"}, box_case{3, kRegrPc, "1e-7"}),
                         [](const auto& info) {
                           return std::string("Fluid3PcOmega") +
                                  (std::string(info.param.radius) == "1" ? "Bulk" : "100nm");
                         });

}  // namespace
}  // namespace varnok
