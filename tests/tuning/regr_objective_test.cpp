#include "tuning/regr_objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text_buffers.h"
#include "experiments/cme.h"
#include "regression/regr_residual.h"
#include "tests/tuning/tuning_fixtures.h"

namespace varnok {
namespace {

using RegrObjective = test::TuningTest;

constexpr int kFormed = 51;  // residuals of the fixture store
constexpr int kPlaces = 61;  // its data-point count

// Weight of each formed place of the fixture store, in order.
std::vector<double> fixture_weights() {
  std::vector<double> w = {1000};                               // Psat
  for (double c : {100.0, 1.0, 10.0}) w.insert(w.end(), 3, c);  // CME 4, 5, 14
  for (double c : {100.0, 1.0, 10.0, 1.0, 300.0, 10.0, 0.1}) w.insert(w.end(), 3, c);  // DDE
  for (double c : {100.0, 300.0, 10.0}) w.insert(w.end(), 3, c);         // CVD 4, 10, 14
  for (int row = 0; row < 2; ++row) w.insert(w.end(), {1000.0, 100.0});  // swelling
  w.insert(w.end(), {1000.0, 10.0, 1.0, 1.0, 1.0, 1.0, 1.0});            // MMP, Bo, Rs, viscosity
  return w;
}

// One evaluation at x with a vector of m places and guard places after it.
struct evaluation {
  std::vector<double> f;
  int iflag = 0;
};
evaluation evaluate(int m, const std::vector<double>& x, int guard = 5) {
  evaluation e;
  e.f.assign(m + guard, -777.0);
  std::vector<double> xv = x;
  regr_objective(m, static_cast<int>(xv.size()), VecView<const double>(xv.data(), xv.size()),
                 VecView<double>(e.f.data(), m + guard), e.iflag);
  return e;
}

TEST_F(RegrObjective, ResidualsFollowTheRecordsColumnsAndRowsWithTheirWeights) {
  build_store();
  plant_measured([](int k) { return 0.001 * k; });
  ASSERT_EQ(regr_data_points(), kPlaces);
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  const evaluation e = evaluate(kPlaces, {1.0});
  EXPECT_FALSE(sim_quiet);
  const std::vector<double> w = fixture_weights();
  ASSERT_EQ(static_cast<int>(w.size()), kFormed);
  for (int k = 1; k <= kFormed; ++k)
    EXPECT_NEAR(e.f[k - 1] / w[k - 1], 0.001 * k, 1e-9) << "place " << k;
  for (int k = kFormed + 1; k <= kPlaces; ++k) EXPECT_EQ(e.f[k - 1], 0.0) << "place " << k;
  for (int k = kPlaces + 1; k <= kPlaces + 5; ++k) EXPECT_EQ(e.f[k - 1], -777.0) << "guard " << k;
  double mean = 0.0;
  for (int k = 1; k <= kFormed; ++k) mean += 0.001 * k;
  EXPECT_NEAR(regression_setup.regr_average_error, 100.0 * mean / kFormed, 1e-7);
  EXPECT_EQ(regression_setup.reg_obj_calls, 1);
}

TEST_F(RegrObjective, OwnSimulationOfTheBaseFluidGivesZeroResiduals) {
  build_store();
  plant_measured([](int) { return 0.0; });
  regression_setup.reg_param_sel(2, kRegrPc) = 1;
  regression_setup.regr_average_error = 5.0;
  const evaluation e = evaluate(kPlaces, {1.0});
  for (int k = 1; k <= kPlaces; ++k) EXPECT_NEAR(e.f[k - 1], 0.0, 1e-9) << "place " << k;
  EXPECT_NEAR(regression_setup.regr_average_error, 0.0, 1e-10);
  EXPECT_EQ(viscosity_input.npts, 2) << "the viscosity task's count is restored";
  EXPECT_FALSE(viscosity_input.regress_exp);
}

TEST_F(RegrObjective, OneRowSeparatorWithBoAndRsWritesNothingPastM) {
  const int a = add_record(6, test::kOil.t, {8, 9}, {{1.2, 80.0}});
  exp_records(a).in_regression = true;
  EXPECT_EQ(regr_data_points(), 2) << "rows x (cols - 1) would count one";
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  const evaluation e = evaluate(regr_data_points(), {1.0});
  EXPECT_NE(e.f[0], 0.0);
  EXPECT_NE(e.f[1], 0.0);
  EXPECT_EQ(e.f[2], -777.0);
  // A vector shorter than m is written only as far as it goes.
  const evaluation short_f = evaluate(1, {1.0}, 0);
  EXPECT_EQ(short_f.f.size(), 1u);
}

TEST_F(RegrObjective, RepeatedEvaluationsStartFromTheBaseFluid) {
  build_store();
  plant_measured([](int) { return 0.01; });
  regression_setup.reg_strategy = 0;
  regression_setup.reg_param_sel(3, kRegrTc) = 1;
  regression_setup.reg_kij_sel(3, 1) = 1;
  fluid.kij(3, 1) = fluid.kij(1, 3) = 0.02;
  const fluid_record start = fluid;
  const evaluation first = evaluate(kPlaces, {1.02, 0.5});
  const fluid_record after_first = fluid;
  const evaluation second = evaluate(kPlaces, {1.02, 0.5});
  EXPECT_EQ(first.f, second.f);
  EXPECT_EQ(fluid.tc(3), after_first.tc(3));
  EXPECT_DOUBLE_EQ(fluid.tc(3), 1.02 * start.tc(3));
  EXPECT_DOUBLE_EQ(fluid.kij(3, 1), 0.01);
  EXPECT_EQ(fluid_saved.tc(3), start.tc(3)) << "the base copy of the first evaluation";
  EXPECT_EQ(regression_setup.reg_obj_calls, 2);
  EXPECT_FALSE(sim_quiet);
}

TEST_F(RegrObjective, RejectedEvaluationFillsOnes) {
  build_store();
  regression_setup.reg_strategy = 0;
  regression_setup.reg_param_sel(2, kRegrOmega) = 1;
  fluid.omega(2) = -0.05;
  regression_setup.regr_average_error = 3.5;
  const evaluation e = evaluate(kPlaces, {1.0});
  EXPECT_EQ(e.iflag, 1);
  for (int k = 1; k <= kPlaces; ++k) EXPECT_EQ(e.f[k - 1], 1.0) << k;
  EXPECT_EQ(e.f[kPlaces], -777.0);
  EXPECT_EQ(regression_setup.regr_average_error, 3.5);
  EXPECT_FALSE(sim_quiet);
}

TEST_F(RegrObjective, OilOfZerosStopsTheRun) {
  build_store();
  for (int i = 1; i <= 3; ++i) feed_tables.oil_compositions(i, 1) = 0.0;
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  const evaluation e = evaluate(kPlaces, {1.0});
  EXPECT_EQ(e.iflag, -1);
  EXPECT_EQ(message_buffer, " Please check your input composition");
  EXPECT_FALSE(sim_quiet);
}

TEST_F(RegrObjective, MmpRefusalStopsAtTheBaseFluidAndScoresLaterTrials) {
  build_store();
  plant_measured([](int) { return 0.0; });
  // Injecting the oil itself, a bubble-point system: the MMP is refused.
  for (int i = 1; i <= 3; ++i)
    feed_tables.gas_compositions(i, 2) = feed_tables.oil_compositions(i, 1);
  exp_records(5).gas = 2;
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  message_buffer.clear();
  const evaluation first = evaluate(kPlaces, {1.0});
  EXPECT_EQ(first.iflag, -1);
  EXPECT_FALSE(message_buffer.empty());
  // A later evaluation: the residuals up to the MMP stand, the rest score 100.
  const evaluation later = evaluate(kPlaces, {1.0});
  EXPECT_EQ(later.iflag, 0);
  for (int k = 1; k <= 44; ++k) EXPECT_NEAR(later.f[k - 1], 0.0, 1e-9) << k;
  for (int k = 45; k <= kPlaces; ++k) EXPECT_EQ(later.f[k - 1], 100.0) << k;
  EXPECT_EQ(later.f[kPlaces], -777.0);
  EXPECT_FALSE(sim_quiet);
}

TEST_F(RegrObjective, SaturationPointNotFoundScoresTheVolumesItFeeds) {
  // Far above the cricondentherm neither line passes: no saturation point.
  const double t = 900.0;
  const int swell = add_record(4, t, {7, 2, 4}, {{0.1, 200.0, 600.0}});
  const int dde = add_record(2, t, {1, 5}, {{100.0, 1.0}});
  exp_records(swell).in_regression = exp_records(dde).in_regression = true;
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  const evaluation e = evaluate(regr_data_points(), {1.0});
  ASSERT_EQ(regr_data_points(), 3);
  double r = 0.0, d = 0.0;
  regr_residual(200.0, 1000.0, 1000.0, r, d);
  EXPECT_EQ(e.f[0], r) << "the 1000 atm preset is compared";
  EXPECT_EQ(e.f[1], 100.0);
  EXPECT_EQ(e.f[2], 100.0);
}

TEST_F(RegrObjective, CountsAndFormedResiduals) {
  struct count_case {
    const char* name;
    int type, rows;
    std::vector<int> codes;
    bool in_use;
    int expected;
  };
  const std::vector<count_case> cases = {
      {"CME 8 x 3", 1, 8, {1, 4, 5}, true, 16},
      {"5 rows, one column", 1, 5, {1}, true, 5},
      {"not in use", 1, 8, {1, 4, 5}, false, 0},
      {"CVD Bo column counted", 3, 4, {1, 8, 4}, true, 8},
      {"MMP", 5, 1, {6}, true, 1},
      {"one-row separator Bo and Rs", 6, 1, {8, 9}, true, 2},
  };
  for (const count_case& c : cases) {
    clear_experiments();
    std::vector<std::vector<double>> rows(c.rows, std::vector<double>(c.codes.size(), 1.0));
    const int a = add_record(c.type, 360.0, {}, rows);
    exp_record& rec = exp_records(a);
    rec.cols = static_cast<int>(c.codes.size());
    for (int i = 1; i <= rec.cols; ++i) rec.col_code(i) = c.codes[i - 1];
    rec.in_use = c.in_use;
    rec.in_regression = true;
    EXPECT_EQ(regr_data_points(), c.expected) << c.name;
  }
  // A CVD forms no residual for Bo: its place stays counted but empty.
  clear_experiments();
  const int a = add_record(3, 360.0, {1, 8, 4}, {{100, 1, 1}, {90, 1, 1}});
  EXPECT_EQ(regr_record_residuals(exp_records(a)), 2);
  res_specs.has_t_psat = true;
  exp_records(a).in_regression = true;
  EXPECT_EQ(regr_data_points(), 5);
}

}  // namespace
}  // namespace varnok
