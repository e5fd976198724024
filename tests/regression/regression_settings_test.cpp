#include "regression/regression_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "regression/regr_residual.h"

namespace varnok {
namespace {

class RegressionSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    regression_setup = regression_setup_record{};
    fluid = fluid_record{};
    for (int i = 1; i <= 10; ++i) {
      fluid.tc(i) = 150.0 + 40.0 * i;
      fluid.pc(i) = 50.0 - 2.0 * i;
      fluid.omega(i) = 0.01 * i;
      fluid.mw(i) = 16.0 + 14.0 * i;
      fluid.zcrit(i) = 0.29 - 0.002 * i;
      fluid.vshift(i) = 0.01 * i;
    }
    fluid.kij(5, 2) = fluid.kij(2, 5) = 0.02;
    fluid_saved = fluid;
  }
  void TearDown() override { regression_setup = regression_setup_record{}; }
  static void apply(std::vector<double> x, bool expect_rejected = false) {
    bool rejected = true;
    apply_regr_parameters(10, VecView<const double>(x.data(), std::ssize(x)), rejected);
    EXPECT_EQ(rejected, expect_rejected);
  }
};

TEST_F(RegressionSettings, FreshDefaultsWithoutAnyDialog) {
  const regression_setup_record s;
  EXPECT_EQ(s.reg_strategy, 1);
  const double weights[] = {0.1, 1, 1, 10, 10, 300, 100, 1000};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(s.reg_weights(k), weights[k - 1]) << k;
  EXPECT_EQ(s.reg_obj_calls, 0);
  EXPECT_FALSE(regression_active);
}

TEST_F(RegressionSettings, VectorLayoutUnderBothStrategies) {
  regression_setup_record& s = regression_setup;
  s.reg_param_sel(3, kRegrTc) = 1;
  s.reg_param_sel(1, kRegrTc) = 1;
  s.reg_param_sel(2, kRegrSi) = 1;
  s.reg_param_sel(12, kRegrMw) = 1;  // beyond ncomp: ignored
  s.reg_kij_sel(5, 2) = 1;
  s.reg_kij_sel(3, 1) = 1;
  struct Case {
    int strategy;
    std::vector<regr_parameter> want;
  } cases[] = {
      {0, {{1, 1, 0}, {1, 3, 0}, {6, 2, 0}, {0, 1, 3}, {0, 2, 5}}},
      {1, {{1, 0, 0}, {6, 0, 0}, {0, 1, 3}, {0, 2, 5}}},
      {7, {{0, 1, 3}, {0, 2, 5}}},
  };
  for (const Case& c : cases) {
    s.reg_strategy = c.strategy;
    const std::vector<regr_parameter> got = regr_parameter_layout(10);
    ASSERT_EQ(got.size(), c.want.size()) << "strategy " << c.strategy;
    for (std::size_t e = 0; e < got.size(); ++e) {
      EXPECT_EQ(got[e].kind, c.want[e].kind) << "strategy " << c.strategy << " element " << e;
      EXPECT_EQ(got[e].comp, c.want[e].comp) << "strategy " << c.strategy << " element " << e;
      EXPECT_EQ(got[e].comp_j, c.want[e].comp_j) << "strategy " << c.strategy << " element " << e;
    }
  }
  s.reg_strategy = 1;
  regr_parameter_layout(10);
  EXPECT_EQ(s.lump_sel(kRegrTc), 1);
  EXPECT_EQ(s.lump_sel(kRegrMw), 0);
  EXPECT_EQ(s.lump_sel(kRegrSi), 1);
}

TEST_F(RegressionSettings, MultiplierLimits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int kind;
    double x, want;
  } cases[] = {{kRegrTc, 1.25, 1.1}, {kRegrTc, 0.5, 0.9},  {kRegrZc, 1.05, 1.05},
               {kRegrSi, 1.25, 1.25}, {0, 12.0, 10.0},      {0, -12.0, -10.0}};
  for (const Case& c : cases) EXPECT_EQ(regr_multiplier(c.kind, c.x), c.want) << c.kind << " " << c.x;
  EXPECT_TRUE(std::isnan(regr_multiplier(kRegrTc, nan)));
  EXPECT_TRUE(std::isnan(regr_multiplier(0, nan)));
}

TEST_F(RegressionSettings, FreeStrategyOrderingRulesAndRejection) {
  regression_setup_record& s = regression_setup;
  s.reg_strategy = 0;
  s.reg_param_sel(3, kRegrTc) = s.reg_param_sel(4, kRegrTc) = 1;
  // Tc(3) = 270 raised to 297, Tc(4) = 310 lowered to 279: component 4 gets 297 + 5.
  apply({1.1, 0.9});
  EXPECT_DOUBLE_EQ(fluid.tc(3), 270.0 * 1.1);
  EXPECT_DOUBLE_EQ(fluid.tc(4), 270.0 * 1.1 + 5.0);

  s.reg_param_sel(3, kRegrTc) = s.reg_param_sel(4, kRegrTc) = 0;
  s.reg_param_sel(3, kRegrPc) = s.reg_param_sel(4, kRegrPc) = 1;
  // Pc(3) = 44 lowered to 39.6, Pc(4) = 42 raised to 46.2: component 4 gets 39.6 - 1.
  apply({0.9, 1.1});
  EXPECT_DOUBLE_EQ(fluid.pc(3), 44.0 * 0.9);
  EXPECT_DOUBLE_EQ(fluid.pc(4), 44.0 * 0.9 - 1.0);

  // A negative Tc or an acentric factor below zero rejects; the walk stops there.
  s.reg_param_sel(3, kRegrPc) = s.reg_param_sel(4, kRegrPc) = 0;
  s.reg_param_sel(2, kRegrTc) = 1;
  s.reg_param_sel(5, kRegrMw) = 1;
  fluid_saved.tc(2) = -10.0;
  apply({1.0, 1.05}, true);
  EXPECT_EQ(fluid.tc(2), -10.0);
  EXPECT_EQ(fluid.mw(5), fluid_saved.mw(5));
  fluid_saved.tc(2) = 230.0;
  s.reg_param_sel(2, kRegrTc) = 0;
  s.reg_param_sel(6, kRegrOmega) = 1;
  fluid_saved.omega(6) = -0.05;
  apply({1.0, 1.0}, true);
}

TEST_F(RegressionSettings, LumpedMultiplierScalesExactlyTheSelectedComponents) {
  regression_setup_record& s = regression_setup;
  s.reg_strategy = 1;
  for (int i = 5; i <= 9; ++i) s.reg_param_sel(i, kRegrTc) = 1;
  s.reg_kij_sel(5, 2) = 1;
  apply({1.2, 12.0});
  for (int i = 1; i <= 10; ++i) {
    const double want = fluid_saved.tc(i) * (i >= 5 && i <= 9 ? 1.1 : 1.0);
    EXPECT_DOUBLE_EQ(fluid.tc(i), want) << i;
  }
  EXPECT_DOUBLE_EQ(fluid.kij(5, 2), 0.2);
  EXPECT_DOUBLE_EQ(fluid.kij(2, 5), 0.2);
  // The same x from the same base gives the same fluid.
  const fluid_record first = fluid;
  apply({1.2, 12.0});
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(fluid.tc(i), first.tc(i)) << i;
  EXPECT_EQ(fluid.kij(5, 2), first.kij(5, 2));
}

TEST_F(RegressionSettings, ZeroInteractionParametersAreSeeded) {
  regression_setup.reg_kij_sel(5, 2) = 1;  // 0.02: kept
  regression_setup.reg_kij_sel(7, 3) = 1;  // 0: seeded
  seed_regr_kij(10);
  EXPECT_EQ(fluid.kij(5, 2), 0.02);
  EXPECT_EQ(fluid.kij(7, 3), 0.001);
  EXPECT_EQ(fluid.kij(3, 7), 0.001);
  EXPECT_EQ(fluid.kij(8, 3), 0.0);
}

TEST(RegrResidual, DeviationAndWeightedResidual) {
  struct Case {
    double measured, simulated, weight, residual, deviation;
  } cases[] = {
      {10.0, 11.0, 1000.0, 100.0, 0.1},     {10.0, 30.0, 1000.0, 2000.0, 2.0},
      {10.0, 200.0, 1000.0, 100.0, 19.0},   {0.0, 3.0, 2.0, 600.0, 300.0},
      {0.0, 200.0, 1.0, 100.0, 20000.0},    {5e-7, -200.0, 1.0, 100.0, -20000.0},
  };
  for (const Case& c : cases) {
    double w = 0.0, r = 0.0;
    regr_residual(c.measured, c.simulated, c.weight, w, r);
    EXPECT_NEAR(w, c.residual, 1e-9) << c.measured << " " << c.simulated;
    EXPECT_NEAR(r, c.deviation, 1e-9) << c.measured << " " << c.simulated;
    double w2 = 0.0, r2 = 0.0;
    regr_residual_entry(c.measured, c.simulated, c.weight, w2, r2);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(r2, r);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double w = 0.0, r = 0.0;
  regr_residual(10.0, nan, 1.0, w, r);
  EXPECT_EQ(w, 100.0);
  EXPECT_TRUE(std::isnan(r));
}

}  // namespace
}  // namespace varnok
