#include "experiments/depletion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/flash_with_props.h"
#include "experiments/experiment_sim.h"
#include "tests/experiments/experiment_fixtures.h"
#include "thermo/fugacity.h"

namespace varnok {
namespace {

struct dde_run {
  ExpVec p, p_phase, released;
  ExpIntVec phases;
  ExpCompMat x, y;
  ExpTable table;
  double p_sat = -1.0, v_sat = -1.0;
  int status = -1, n = 0;
  CompVec z;  // the feed as the run left it
};

dde_run run_dde(CompVec z, double t, const std::vector<double>& p) {
  dde_run r;
  for (double v : p) r.p(++r.n) = v;
  simulate_dde(fluid.nc, z, t, r.n, r.p, r.p_phase, r.phases, r.x, r.y, r.released, r.table,
               r.p_sat, r.v_sat, r.status);
  r.z = z;
  return r;
}

// Stage pressures from p_first down to 10 atm in n steps.
std::vector<double> falling(double p_first, int n) {
  std::vector<double> p;
  for (int i = 0; i < n; ++i) p.push_back(p_first * std::pow(10.0 / p_first, i / (n - 1.0)));
  return p;
}

using Dde = test::ExperimentTest;

TEST_F(Dde, OilFromItsBubblePoint) {
  const test::exp_fluid& f = test::kOil;
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  ASSERT_EQ(s.status, 0);
  const dde_run r = run_dde(z, f.t, falling(s.p_sat, 30));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.p_sat, s.p_sat);
  EXPECT_EQ(r.v_sat, s.v_feed);

  // Mass: the gas of every stage plus the residual liquid is the feed.
  double mass = 0.0, released_before = 0.0;
  for (int i = 1; i <= r.n; ++i) {
    mass += (r.released(i) - released_before) * r.table(i, 8);
    EXPECT_GE(r.released(i), released_before) << "stage " << i;
    released_before = r.released(i);
  }
  mass += (1.0 - r.released(r.n)) * r.table(r.n, 7);
  EXPECT_NEAR(mass, feed_mw(z), 1e-10 * feed_mw(z));

  for (int i = 2; i <= r.n; ++i) {
    EXPECT_LE(r.table(i, 12), r.table(i - 1, 12)) << "Rs, stage " << i;
    // The liquid shrinks by less than the gas it gives off takes up.
    EXPECT_LT(r.table(i - 1, 10) - r.table(i, 10),
              r.table(i, 11) * (r.table(i - 1, 12) - r.table(i, 12)))
        << "stage " << i;
  }
  // The last Rs is the stock-tank gas over the stock-tank oil.
  CompVec last;
  for (int k = 1; k <= fluid.nc; ++k) last(k) = r.x(k, r.n);
  CompVec x, y;
  phase_props props;
  double p2 = 0.0, beta = 0.0;
  int mode = 0, flag = 0;
  flash_with_props(fluid.nc, mode, 288.15, 1.0, p2, last, x, y, beta, flag, 0, props);
  ASSERT_EQ(flag, 1);
  EXPECT_NEAR(r.table(r.n, 12), props(6) * beta / (props(5) * (1.0 - beta)),
              1e-10 * r.table(r.n, 12));
  EXPECT_NEAR(r.table(3, 20), props(3), 1e-9 * props(3));
  EXPECT_GT(r.table(1, 20), 0.0);  // the oil is compressible
  EXPECT_LT(r.table(1, 20), 1e-2);
  EXPECT_GT(r.table(4, 20), 0.5);    // kg/m3 of standard gas
  EXPECT_GT(r.table(r.n, 10), 1.0);  // Bo of the last stage: residual oil above stock tank
  for (int k = 1; k <= fluid.nc; ++k) EXPECT_EQ(r.z(k), r.x(k, r.n));

  // A repeated run gives the same numbers.
  const dde_run again = run_dde(z, f.t, falling(s.p_sat, 30));
  EXPECT_EQ(again.table, r.table);
  EXPECT_EQ(again.released, r.released);
}

// d ln(rho) / dP of the one-phase feed by a central difference of its
// flash densities 1 atm either side of p, 1/atm.
double density_slope(const CompVec& z, double t, double p) {
  double rho[2] = {0.0, 0.0};
  for (int side = 0; side < 2; ++side) {
    CompVec x, y;
    phase_props props;
    double p2 = 0.0, beta = 0.0;
    int mode = 0, flag = 0;
    flash_with_props(fluid.nc, mode, t, p + (side == 0 ? -1.0 : 1.0), p2, z, x, y, beta, flag, 0,
                     props);
    EXPECT_EQ(flag, 0);
    rho[side] = props(2);  // one-phase record: density in field 2
  }
  return std::log(rho[1] / rho[0]) / 2.0;
}

TEST_F(Dde, OilCompressibilityIsTheSlopeOfItsDensity) {
  const test::exp_fluid& f = test::kOil;
  const CompVec z = load(f);
  const dde_run r = run_dde(z, f.t, {300.0, 200.0, 100.0});
  ASSERT_GT(r.p_sat, 0.0);
  CompVec feed = z;
  double sum = 0.0;
  for (int k = 1; k <= fluid.nc; ++k) sum += feed(k);
  for (int k = 1; k <= fluid.nc; ++k) feed(k) /= sum;
  // Well above the bubble point the two-sided difference stays one phase.
  const double expected = density_slope(feed, f.t, r.p_sat + 1.1);
  EXPECT_GT(expected, 1e-5);
  EXPECT_NEAR(r.table(1, 20) / expected, 1.0, 0.01)
      << "compressibility " << r.table(1, 20) << " 1/atm, densities give " << expected;
}

TEST_F(Dde, FirstStageAtTheSaturationPressureHoldsTheTotalGas) {
  const test::exp_fluid& f = test::kOil;
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  std::vector<double> p = falling(s.p_sat, 10);
  p.insert(p.begin(), {s.p_sat + 80.0, s.p_sat + 40.0});
  const dde_run r = run_dde(z, f.t, p);
  ASSERT_EQ(r.status, 0);
  // Nothing leaves above p_sat, so Rs there is the total solution GOR.
  EXPECT_EQ(r.phases(1), 0);
  EXPECT_EQ(r.released(2), 0.0);
  EXPECT_EQ(r.table(1, 12), r.table(2, 12));
  EXPECT_NEAR(r.table(3, 12), r.table(1, 12), 1e-6 * r.table(1, 12));
  // Bo above p_sat follows the constant mass expansion.
  const test::cme_run c = test::run_cme(z, f.t, 0, {s.p_sat + 80.0, s.p_sat + 40.0});
  EXPECT_NEAR(r.table(1, 10) / r.table(2, 10), c.table(1, 11) / c.table(2, 11), 1e-8);
}

// The smallest tangent-plane distance sum w (ln w + ln phi(w) - ln z -
// ln phi(z)) that plain successive substitution reaches from the trial
// start at (t, p), the trial normalised at each step.
double tangent_plane_minimum(const CompVec& z, CompVec w, double t, double p) {
  const int nc = fluid.nc;
  CompVec lnphi, dt, dp, aux, d;
  CompMat dn;
  double zf = 0.0;
  int flag = 0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, zf, z, lnphi, dt, dp, dn, aux);
  for (int i = 1; i <= nc; ++i) d(i) = std::log(z(i)) + lnphi(i);
  double tm = 0.0;
  for (int it = 0; it < 200; ++it) {
    double sw = 0.0;
    for (int i = 1; i <= nc; ++i) sw += w(i);
    for (int i = 1; i <= nc; ++i) w(i) /= sw;
    fugacity_dispatch(nc, 1, 0, flag, t, p, zf, w, lnphi, dt, dp, dn, aux);
    tm = 0.0;
    for (int i = 1; i <= nc; ++i) tm += w(i) * (std::log(w(i)) + lnphi(i) - d(i));
    for (int i = 1; i <= nc; ++i) w(i) = std::exp(d(i) - lnphi(i));
  }
  return tm;
}

// 2 % water in n-pentane and n-decane (PR78): dissolved at 400 K, where the
// oil has a bubble point near 3 atm, but a liquid of its own at standard
// conditions, which only a trial of nearly pure water finds. The first
// stage lies above the saturation pressure, so the stage is the feed as one
// phase; the standard-condition flash of that stage's gas (the feed) must
// still find the water, as a plain flash of the feed does.
TEST_F(Dde, StandardConditionFlashAfterAStageAboveTheSaturationPressure) {
  test::load_standard_fluid({36, 10, 15}, 3);
  const double t = 400.0;
  eos_setup(3, 3, t);
  CompVec z;
  z(1) = 0.02, z(2) = 0.3, z(3) = 0.68;
  CompVec water;
  water(1) = 0.998, water(2) = 0.001, water(3) = 0.001;
  ASSERT_LT(tangent_plane_minimum(z, water, 288.15, 1.0), -1e-3);  // two liquids there

  const dde_run r = run_dde(z, t, {10.0, 5.0, 2.0});
  ASSERT_EQ(r.status, 0);
  ASSERT_LT(r.p_sat, 10.0);
  ASSERT_EQ(r.phases(1), 0);

  CompVec x, y;
  phase_props props;
  double p2 = 0.0, beta = 0.0;
  int mode = 0, flag = 0;
  flash_with_props(fluid.nc, mode, 288.15, 1.0, p2, z, x, y, beta, flag, 0, props);
  ASSERT_EQ(flag, 1);
  // Bg of the first stage: its molar volume over that of its gas at
  // standard conditions, the lighter phase of the split.
  EXPECT_NEAR(r.table(1, 11), r.table(1, 6) / props(6), 1e-12 * r.table(1, 11));
}

TEST_F(Dde, StatusPaths) {
  // No saturation point: status 10, no compressibility or viscosity slope.
  {
    const CompVec z = load(test::kOil);
    dde_run r = run_dde(z, 1500.0, {300.0, 200.0});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.p_sat, 0.0);
    EXPECT_EQ(r.v_sat, 0.0);
    EXPECT_EQ(r.table(1, 20), 0.0);
    EXPECT_EQ(r.table(2, 20), 0.0);
  }
  // A dry gas above its dew point: the "liquid" is the gas, and the
  // stock-tank flash leaves no oil; Bo and Rs are not written.
  {
    const test::exp_fluid f{"dry gas C1/C3/nC4 SRK", {4, 6, 8}, {0.9, 0.07, 0.03}, 1, 240.0, 1};
    const CompVec z = load(f);
    const sat_result s = saturation(z, f.t);
    ASSERT_EQ(s.status, 0);
    viscosity_input.model = 1;
    dde_run r = run_dde(z, f.t, {s.p_sat + 50.0, s.p_sat + 20.0});
    EXPECT_EQ(r.status, 1);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(r.table(i, 10), 0.0);
      EXPECT_EQ(r.table(i, 12), 0.0);
      EXPECT_EQ(r.table(i, 16), 0.0);  // no viscosities
      EXPECT_TRUE(std::isfinite(r.table(i, 11)));
    }
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(r.table(row, 20), 0.0);
  }
}

// Constant volume depletion through simulate_experiment, for the vapour
// fractions.
struct cvd_run {
  ExpVec p, p_phase, produced, beta, t_rows, p_rows;
  ExpIntVec phases;
  ExpTable x, y, table;
  double v_sat = -1.0, v_cell = -1.0;
  CompVec x_sat, y_sat, z;
  int gas_flag = 0, status = -7, n = 0;
};

cvd_run run_cvd(CompVec z, double t, const std::vector<double>& p) {
  cvd_run r;
  for (double v : p) r.p(++r.n) = v;
  simulate_experiment(fluid.nc, z, t, 3, r.n, r.p, r.p_phase, 0, r.t_rows, r.p_rows, r.phases, r.x,
                      r.y, r.produced, r.table, r.v_sat, r.v_cell, r.x_sat, r.y_sat, r.gas_flag,
                      r.status, r.beta);
  r.z = z;
  return r;
}

using Cvd = test::ExperimentTest;

TEST_F(Cvd, CondensateFromItsDewPoint) {
  const test::exp_fluid& f = test::kCondensate;
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  ASSERT_EQ(s.status, 0);
  ASSERT_EQ(s.incipient, 1);
  std::vector<double> p;
  for (int i = 0; i < 8; ++i) p.push_back(s.p_sat * (1.0 - 0.11 * i));
  const cvd_run r = run_cvd(z, f.t, p);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.v_sat, s.v_feed);  // the gas, not its first drop
  EXPECT_EQ(pvt_results.cvd.v_sat, s.v_feed);
  EXPECT_EQ(pvt_results.cvd.p_sat, s.p_sat);
  EXPECT_NEAR(r.table(1, 10), 0.0, 1e-6);
  EXPECT_NEAR(r.v_cell, s.v_feed, 1e-6 * s.v_feed);

  CompVec balance;
  double n_cell = 1.0;
  for (int i = 2; i <= r.n; ++i) {
    EXPECT_GE(r.produced(i), r.produced(i - 1)) << "stage " << i;
    EXPECT_GT(r.table(i, 10), 0.0) << "stage " << i;
    EXPECT_EQ(r.phases(i), 1);
    // The cell after the removal holds its volume again.
    const double b = r.beta(i);
    const double n_rem = r.produced(i) - r.produced(i - 1);
    const double volume = r.table(i, 5) * (1.0 - b) * n_cell + r.table(i, 6) * (b * n_cell - n_rem);
    EXPECT_NEAR(volume, r.v_cell, 1e-10 * r.v_cell) << "stage " << i;
    EXPECT_NEAR(r.table(i, 12), n_rem / n_cell, 1e-12);
    for (int k = 1; k <= fluid.nc; ++k) balance(k) += n_rem * r.y(k, i);
    n_cell -= n_rem;
  }
  CompVec z0 = z;
  double sum = 0.0;
  for (int k = 1; k <= fluid.nc; ++k) sum += z0(k);
  for (int k = 1; k <= fluid.nc; ++k)
    EXPECT_NEAR(z0(k) / sum, n_cell * r.z(k) + balance(k), 1e-12) << "component " << k;
  // Without a viscosity model column 15 keeps the flash's vapour fraction.
  for (int i = 1; i <= r.n; ++i)
    if (r.phases(i) == 1) {
      EXPECT_EQ(r.beta(i), r.table(i, 15));
    }
}

TEST_F(Cvd, ShortfallTakesVapourInAndNoSaturationPointGivesNoDropout) {
  const test::exp_fluid& f = test::kCondensate;
  const CompVec z = load(f);
  const sat_result s = saturation(z, f.t);
  // The second stage stands above the first: the fluid shrinks below the cell.
  const cvd_run r = run_cvd(z, f.t, {0.6 * s.p_sat, 0.7 * s.p_sat});
  ASSERT_EQ(r.status, 0);
  EXPECT_LT(r.table(2, 11), 0.0);
  EXPECT_LT(r.produced(2), 0.0);

  const cvd_run none = run_cvd(z, 1500.0, {200.0, 100.0});
  EXPECT_EQ(none.status, 10);
  EXPECT_EQ(none.v_sat, 0.0);
  EXPECT_EQ(pvt_results.cvd.p_sat, 0.0);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(none.table(i, 10), 0.0);
    EXPECT_GT(none.table(i, 5), 0.0);  // the stages still run
  }
  EXPECT_EQ(none.beta(1), 1.0);  // one phase counts as all vapour
}

}  // namespace
}  // namespace varnok
