#include "tuning/regr_objective.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text_buffers.h"
#include "experiments/cme.h"
#include "experiments/experiment_sim.h"
#include "thermo/eos_setup.h"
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
  // Without a pressure column its one row stands at 0 atm: the simulation
  // refuses it and the evaluation stops with the message.
  message_buffer.clear();
  const evaluation e = evaluate(regr_data_points(), {1.0});
  EXPECT_EQ(e.iflag, -1);
  EXPECT_EQ(message_buffer, "Check input to the PVT simulation");
  EXPECT_EQ(e.f[2], -777.0);
  // With its stage conditions as well it forms the two residuals.
  exp_record& rec = exp_records(a);
  rec.cols = 4;
  rec.col_code(3) = 1;
  rec.col_code(4) = 16;
  rec.table(1, 3) = 1.0;
  rec.table(1, 4) = 288.15;
  const evaluation both = evaluate(2, {1.0});
  EXPECT_NE(both.f[0], 0.0);
  EXPECT_NE(both.f[1], 0.0);
  EXPECT_EQ(both.f[2], -777.0);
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

// Every CVD code of the objective's table forms its residual from a value
// that the stage's own phases give: the cell density is mass over volume,
// the dropout of the total volume the liquid's share of it. The "Bo"
// column forms none and the regression log says so.
TEST_F(RegrObjective, EveryCvdCodeFormsItsResidual) {
  const double ps = base_psat();
  const double t = test::kOil.t;
  const std::vector<int> codes = {1, 3, 5, 9, 11, 4, 10, 12, 13, 14, 8};
  std::vector<std::vector<double>> rows;
  for (double p : {ps, 0.8 * ps, 0.6 * ps, 0.4 * ps}) {
    std::vector<double> row(codes.size(), 0.0);
    row[0] = p;
    rows.push_back(row);
  }
  const int a = add_record(3, t, {}, rows);
  exp_record& rec = exp_records(a);
  rec.cols = static_cast<int>(codes.size());
  for (int c = 1; c <= rec.cols; ++c) rec.col_code(c) = codes[std::size_t(c - 1)];
  rec.in_regression = true;

  compare_options options;
  options.cme_kind = 2;
  options.forms = regr_depletion_code_formed;
  compare_record_result out;
  compare_record_values(a, oil(), out, options);
  ASSERT_EQ(out.n_blocks, 9) << "every code but the pressures and Bo";

  // The stage tables of the same simulation, run here.
  eos_setup(fluid.nc, app_settings.eos_code, t);
  ExpVec p, p_phase, t_rows, p_rows, produced, vapour;
  for (int i = 1; i <= 4; ++i) p(i) = rows[std::size_t(i - 1)][0];
  ExpIntVec phases;
  ExpTable x, y, table;
  double v_sat = 0.0, v_cell = 0.0;
  CompVec z = oil(), x_sat, y_sat;
  int gas_flag = 0, status = 0;
  simulate_experiment(fluid.nc, z, t, 3, 4, p, p_phase, 0, t_rows, p_rows, phases, x, y, produced,
                      table, v_sat, v_cell, x_sat, y_sat, gas_flag, status, vapour);
  ASSERT_EQ(status, 0);
  for (int b = 1; b <= out.n_blocks; ++b) {
    const compare_block& block = out.blocks(b);
    for (int i = 1; i <= 4; ++i) {
      SCOPED_TRACE("code " + std::to_string(block.code) + ", stage " + std::to_string(i));
      const double beta = vapour(i);
      const double v_liq = (1.0 - beta) * table(i, 5), v_vap = beta * table(i, 6);
      const double mass = (1.0 - beta) * table(i, 7) + beta * table(i, 8);
      ASSERT_EQ(block.found(i), 1);
      if (block.code == 3) {
        EXPECT_NEAR(block.calc(i), 1000.0 * mass / (v_liq + v_vap), 1e-9 * block.calc(i));
      }
      // One phase keeps the depletion's own rule: 100 when liquid-like.
      if (block.code == 11) {
        EXPECT_NEAR(block.calc(i), phases(i) == 1 ? 100.0 * v_liq / (v_liq + v_vap) : table(i, 10),
                    1e-9);
      }
      if (block.code == 9) {
        EXPECT_EQ(block.calc(i), table(i, 12));
      }
      if (block.code == 5) {
        EXPECT_NEAR(block.calc(i), v_liq / out.v_feed, 1e-12);
      }
    }
  }
  EXPECT_GT(out.v_feed, 0.0);

  // Measured values off the simulated ones by 1 % per place (the first
  // stage removes nothing: its Rs is 0 and scores its simulated value).
  const Vec<double, kRegrWeights>& w = regression_setup.reg_weights;
  const double weight[] = {w(7), w(3), w(2), w(6), w(7), w(6), w(5), w(5), w(5)};
  std::vector<double> expected;
  for (int b = 1; b <= out.n_blocks; ++b)
    for (int i = 1; i <= 4; ++i) {
      const double calc = out.blocks(b).calc(i);
      rec.table(i, out.blocks(b).column) = calc / 1.01;
      expected.push_back(std::fabs(calc) < 1e-12 ? 0.0 : 0.01 * weight[b - 1]);
    }
  regression_setup.reg_param_sel(1, kRegrTc) = 1;
  const int m = regr_data_points();
  EXPECT_EQ(m, 40) << "rows times the columns after the first";
  EXPECT_EQ(regr_record_residuals(rec), 36);
  const evaluation e = evaluate(m, {1.0});
  for (int k = 1; k <= 36; ++k)
    EXPECT_NEAR(e.f[k - 1], expected[std::size_t(k - 1)], 1e-7 * weight[(k - 1) / 4]) << k;
  for (int k = 37; k <= m; ++k) EXPECT_EQ(e.f[k - 1], 0.0) << k;
  const std::vector<std::string> log = regr_unformed_columns();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Not regressed: CVD " + rec.name + ", column \"Bo\"|  ");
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
  // Its total density, relative volume, Rs and L-drop(Vt) do.
  const int cvd = add_record(3, 360.0, {1, 3, 5, 9, 11}, {{100, 1, 1, 1, 1}, {90, 1, 1, 1, 1}});
  EXPECT_EQ(regr_record_residuals(exp_records(cvd)), 8);
}

}  // namespace
}  // namespace varnok
