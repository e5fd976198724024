#include "miscibility/initial_tielines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/miscibility/mmp_fixtures.h"
#include "thermo/fugacity.h"

namespace varnok {
namespace {

using namespace mmp_test;

// The Newton's Jacobian against central differences of its residuals.
TEST(TielineNewton, JacobianEqualsCentralDifferences) {
  const double t = 344.26, p = 80.0;
  CompVec feed = load({kC1, kNC4, kNC10}, {0.2, 0.4, 0.4}, 3, t);
  CompVec x, y;
  const double xs[3] = {0.3, 0.35, 0.35}, ys[3] = {0.9, 0.09, 0.01};
  for (int i = 1; i <= 3; ++i) {
    x(i) = xs[i - 1];
    y(i) = ys[i - 1];
  }
  const double beta = -0.2;
  Vec<double, 81> r, rp, rm;
  Mat<double, 81, 81> jac, scratch;
  mmp_tieline_newton_equations(3, feed, t, p, beta, x, y, r, jac);
  const int n = 7;
  double worst = 0.0;
  for (int j = 1; j <= n; ++j) {
    CompVec xp = x, yp = y, xm = x, ym = y;
    double bp = beta, bm = beta;
    const double h = 1e-6;
    if (j <= 3) {
      xp(j) += h;
      xm(j) -= h;
    } else if (j <= 6) {
      yp(j - 3) += h;
      ym(j - 3) -= h;
    } else {
      bp += h;
      bm -= h;
    }
    mmp_tieline_newton_equations(3, feed, t, p, bp, xp, yp, rp, scratch);
    mmp_tieline_newton_equations(3, feed, t, p, bm, xm, ym, rm, scratch);
    for (int row = 1; row <= n; ++row) {
      const double fd = (rp(row) - rm(row)) / (2 * h);
      worst = std::max(worst, std::fabs(fd - jac(row, j)) / std::max(std::fabs(jac(row, j)), 1.0));
    }
  }
  EXPECT_LT(worst, 1e-6);
}

// Started with the phases exchanged, the result comes back with x the phase
// richer in the last component and beta replaced, the feed still on the line.
TEST(TielineNewton, ExchangesPhasesSoThatXHoldsTheLastComponent) {
  const double t = 344.26, p = 80.0;
  CompVec feed = load({kC1, kNC4, kNC10}, {0.2, 0.4, 0.4}, 3, t);
  CompVec x, y;
  double beta = 0.0;
  int st = -1;
  mmp_tieline_newton_a(3, feed, t, p, beta, x, y, 0, st);
  ASSERT_EQ(st, 0);
  EXPECT_GT(x(3), y(3));
  CompVec xs = y, ys = x;
  double b = 1.0 - beta;
  mmp_tieline_newton_a(3, feed, t, p, b, xs, ys, 1, st);
  ASSERT_EQ(st, 0);
  EXPECT_GT(xs(3), ys(3));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(xs(i), x(i), 1e-8);
    EXPECT_NEAR((1 - b) * xs(i) + b * ys(i), feed(i), 1e-10);
  }
  EXPECT_NEAR(b, beta, 1e-8);
}

// A largest Wilson K of exactly one gives no start: status 1 at once, the
// phases untouched.
TEST(TielineNewton, WilsonKOfOneGivesNoStart) {
  const double t = 344.26;
  CompVec feed = load({kC1, kNC4, kNC10}, {0.2, 0.4, 0.4}, 3, t);
  const double p = fluid.pc(1) * std::exp(5.371 * (1 + fluid.omega(1)) * (1 - fluid.tc(1) / t));
  CompVec x, y;
  x(1) = 0.7;
  y(1) = 0.3;
  double beta = 0.25;
  int st = 0;
  mmp_tieline_newton_a(3, feed, t, p, beta, x, y, 0, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(beta, 0.25);
  EXPECT_EQ(x(1), 0.7);
  EXPECT_EQ(y(1), 0.3);
}

struct start_case {
  const char* name;
  std::vector<int> codes;
  std::vector<double> oil;
  double t, p;
};

// Each elimination tie-line has lost one more component, the light one
// never, and the phases lie on a tie-line through the previous point.
TEST(InitialTielines, EliminateOneComponentPerTieline) {
  const start_case cases[] = {
      {"C1-nC4-nC10", {kC1, kNC4, kNC10}, {0.2, 0.4, 0.4}, 344.26, 80.0},
      {"six-component oil", {kC1, kC3, kNC4, kNC6, kNC10, kNC16},
       {0.3, 0.1, 0.1, 0.1, 0.2, 0.2}, 350.0, 100.0},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    load_case({c.name, c.codes, c.oil, c.t, c.p});
    const int nc = fluid.nc;
    mmp_work_record& w = mmp_work;
    double p = c.p;
    int st = -1;
    mmp_initial_tielines(nc, c.t, p, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                         w.tl_start_y.view(), w.tl_start_beta, st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(p, c.p);
    // Tie-line 1 passes through the oil.
    for (int i = 1; i <= nc; ++i)
      EXPECT_NEAR((1 - w.tl_start_beta(1)) * w.tl_start_x(i, 1) +
                      w.tl_start_beta(1) * w.tl_start_y(i, 1), mmp_oil_z(i), 1e-6);
    for (int j = 2; j <= nc - 1; ++j) {
      int gone = 0;
      for (int i = 1; i <= nc; ++i) {
        if (w.tl_start_x(i, j) < 1e-20 && w.tl_start_y(i, j) < 1e-20) ++gone;
      }
      EXPECT_EQ(gone, j - 1) << "tie-line " << j;
      EXPECT_GT(w.tl_start_x(mmp_light_comp, j), 1e-3);
      EXPECT_GT(w.tl_start_y(mmp_light_comp, j), 1e-3);
    }
    EXPECT_TRUE(std::isfinite(w.tl_start_beta(nc)));
    EXPECT_GT(w.tl_start_beta(nc), 0.5);  // the light gas lies near the y end
    deallocate_mmp();
  }
}

// A supercritical gas has only trivial tie-lines: every K is one, the
// elimination point is not formed, and the ladder lowers the pressure by
// whole atmospheres down to the first pressure below 2 atm.
TEST(InitialTielines, RetryLadderStopsBelowTwoAtmospheres) {
  struct ladder {
    double p_in, p_out;
  };
  for (const ladder& l : {ladder{2.5, 1.5}, ladder{1.5, 1.5}, ladder{6.2, 1.2}}) {
    SCOPED_TRACE(l.p_in);
    load_case({"hot gas", {kC1, kC2, kC3}, {0.8, 0.15, 0.05}, 600.0, l.p_in});
    mmp_work_record& w = mmp_work;
    double p = l.p_in;
    int st = 0;
    mmp_initial_tielines(3, 600.0, p, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                         w.tl_start_y.view(), w.tl_start_beta, st);
    EXPECT_EQ(st, 1);
    EXPECT_DOUBLE_EQ(p, l.p_out);
    deallocate_mmp();
  }
}

// A C1-free oil: its own flash gives the tie-line along the nC4/nC10 edge,
// whose vapour holds C1 only as the oil's trace. Started from the split of
// the oil and C1 half and half, tie-line 1 is the one through the oil from
// the gas's side (the oil beyond its liquid end), with a C1-rich vapour and
// equal fugacities; the chain is built at that pressure.
TEST(InitialTielines, StartFromTheMixtureLeavesTheOilsFace) {
  const double t = 344.0;
  load_case({"dead oil", {kC1, kNC4, kNC10}, {0.0, 0.37, 0.63}, t, 2.0});
  mmp_work_record& w = mmp_work;
  double p = 2.0;
  int st = -1;
  mmp_initial_tielines(3, t, p, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                       w.tl_start_y.view(), w.tl_start_beta, st);
  ASSERT_EQ(st, 0);
  EXPECT_LT(w.tl_start_y(1, 1), 1e-3);
  for (const double p_mix : {10.0, 40.0}) {
    SCOPED_TRACE(p_mix);
    mmp_initial_tielines_from_mix(3, t, p_mix, mmp_oil_z, mmp_light_gas, w.tl_start_x.view(),
                                  w.tl_start_y.view(), w.tl_start_beta, st);
    ASSERT_EQ(st, 0);
    EXPECT_GT(w.tl_start_y(1, 1), 0.5);
    const double beta = w.tl_start_beta(1);
    EXPECT_LT(beta, 0.0);
    CompVec x, y, lnphi_x, lnphi_y, d_t, d_p, aux;
    CompMat d_n;
    for (int i = 1; i <= 3; ++i) {
      x(i) = w.tl_start_x(i, 1);
      y(i) = w.tl_start_y(i, 1);
      EXPECT_NEAR((1 - beta) * x(i) + beta * y(i), mmp_oil_z(i), 1e-8) << i;
    }
    double z = 0.0;
    int flag = 0;
    eos_fugacity(1, 1, flag, t, p_mix, z, x, lnphi_x, d_t, d_p, d_n, aux);
    eos_fugacity(1, -1, flag, t, p_mix, z, y, lnphi_y, d_t, d_p, d_n, aux);
    for (int i = 1; i <= 3; ++i)
      EXPECT_NEAR(std::log(x(i)) + lnphi_x(i), std::log(y(i)) + lnphi_y(i), 1e-6) << i;
  }
  deallocate_mmp();
}

}  // namespace
}  // namespace varnok
