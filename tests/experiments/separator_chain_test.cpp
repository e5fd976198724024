#include "experiments/separator_test.h"

#include <gtest/gtest.h>

#include "equilibrium/flash_with_props.h"
#include "tests/experiments/experiment_fixtures.h"

namespace varnok {
namespace {

struct sep_run {
  ExpVec t_rows, p_rows, beta;
  ExpIntVec phases;
  ExpCompMat x, y;
  ExpTable table;
  int status = -7, m = 0;
};

// Reservoir row, saturation row, two stages at their own temperatures and
// the stock tank.
sep_run run_separator(const CompVec& z, double t, double p_res) {
  sep_run r;
  const double rows[5][2] = {{t, p_res}, {t, 150.0}, {320.0, 30.0}, {300.0, 5.0}, {288.15, 1.0}};
  r.m = 5;
  for (int i = 1; i <= r.m; ++i) {
    r.t_rows(i) = rows[i - 1][0];
    r.p_rows(i) = rows[i - 1][1];
  }
  simulate_separator(fluid.nc, z, t, r.m, r.t_rows, r.p_rows, r.phases, r.x, r.y, r.beta, r.table,
                     r.status);
  return r;
}

using Separator = test::ExperimentTest;

TEST_F(Separator, ChainOfAnUndersaturatedOil) {
  const test::exp_fluid& f = test::kOil;
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  ASSERT_EQ(s.status, 0);
  const sep_run r = run_separator(z, f.t, s.p_sat + 100.0);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.p_rows(2), s.p_sat);
  // The undersaturated reservoir row passes everything on.
  EXPECT_EQ(r.phases(1), 1);
  EXPECT_EQ(r.table(1, 11), 0.0);
  EXPECT_EQ(r.table(1, 14), r.table(2, 14));
  EXPECT_GT(r.table(1, 13), r.table(2, 13) * 0.9);
  EXPECT_LT(r.table(1, 13), r.table(2, 13));  // compressed oil takes less room
  for (int row = 3; row <= 4; ++row) EXPECT_EQ(r.phases(row), 2) << "row " << row;
  // Stock tank.
  EXPECT_EQ(r.table(5, 13), 1.0);
  EXPECT_EQ(r.table(5, 14), 0.0);
  EXPECT_EQ(r.table(6, 1), r.table(1, 13));
  EXPECT_EQ(r.table(6, 2), r.table(1, 14));

  // Rs of row 1 from the rows' gas, measured again at standard conditions.
  double n_liq = 1.0, gas = 0.0, v_stock = 0.0;
  for (int row = 1; row <= r.m; ++row) {
    const double b = r.table(row, 11);
    const double n_gas = b * n_liq;
    n_liq *= 1.0 - b;
    v_stock = r.table(row, 5) * n_liq;
    if (n_gas == 0.0) continue;
    CompVec gas_comp, x, y;
    for (int k = 1; k <= fluid.nc; ++k) gas_comp(k) = r.y(k, row);
    phase_props props;
    double p2 = 0.0, beta = 0.0;
    int mode = 0, flag = 0;
    flash_with_props(fluid.nc, mode, 288.15, 1.0, p2, gas_comp, x, y, beta, flag, 0, props);
    gas += (flag == 0 ? props(3) : props(6)) * n_gas;
  }
  EXPECT_NEAR(r.table(1, 14), gas / v_stock, 1e-10 * r.table(1, 14));

  // Each row is flashed at its own temperature: the 320 K row as a fresh
  // set-up there sees it.
  CompVec feed, x, y;
  for (int k = 1; k <= fluid.nc; ++k) feed(k) = r.x(k, 2);
  eos_setup(fluid.nc, f.eos_code, 320.0);
  phase_props props;
  double p2 = 0.0, beta = 0.0;
  int mode = 0, flag = 0;
  flash_with_props(fluid.nc, mode, 320.0, 30.0, p2, feed, x, y, beta, flag, 0, props);
  for (int c = 1; c <= 8; ++c)
    EXPECT_NEAR(r.table(3, c), props(c), 1e-9 * std::abs(props(c))) << "column " << c;
}

TEST_F(Separator, WithoutSaturationPointNoChain) {
  const CompVec z = load(test::kOil);
  const sep_run r = run_separator(z, 1500.0, 300.0);
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.p_rows(2), 150.0);
  EXPECT_EQ(r.phases(1), 0);
  EXPECT_EQ(r.table(1, 13), 0.0);
}

}  // namespace
}  // namespace varnok
