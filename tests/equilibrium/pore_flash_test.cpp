// Pore flash and flash with phase properties.
#include "equilibrium/pore_flash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/app_settings.h"
#include "envelope_fluids.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/flash_with_props.h"
#include "equilibrium/pt_flash.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

CompVec load_gas4(double t) {
  const CompVec z = envelope_test::load(envelope_test::gas4(), 1, t);
  app_settings.ncomp = fluid.nc;
  estimate_parachors();
  return z;
}

double ln_f(int sel, double t, double p, const CompVec& x, int i, CompVec& lnphi) {
  CompVec dt, dp, aux;
  CompMat dn;
  double z = 0.0;
  int flag = 0;
  fugacity_dispatch(fluid.nc, 1, sel, flag, t, p, z, x, lnphi, dt, dp, dn, aux);
  return std::log(x(i)) + std::log(p) + lnphi(i);
}

double sum_squared_difference(const CompVec& a, const CompVec& b) {
  double s = 0.0;
  for (int i = 1; i <= fluid.nc; ++i) s += (a(i) - b(i)) * (a(i) - b(i));
  return s;
}

struct pore_result {
  CompVec z, x, y;
  double zx = 0, zy = 0, px = 0, py = 0, beta = 0;
  int flag = -9, status = -9;
};

pore_result run_pore(double t, double p, double r) {
  pore_result res;
  res.z = load_gas4(t);
  pore_flash(fluid.nc, t, p, res.z, r, res.x, res.y, res.zx, res.zy, res.px, res.py, res.beta,
             res.flag, res.status);
  return res;
}

TEST(PoreFlash, StableFeedIsOnePhaseAtTheFeedPressure) {
  const pore_result res = run_pore(350.0, 50.0, 1e-8);
  EXPECT_EQ(res.flag, 0);
  EXPECT_EQ(res.status, 0);
  EXPECT_EQ(res.beta, 0.0);
  EXPECT_EQ(res.px, 50.0);
  EXPECT_EQ(res.py, 50.0);
  for (int i = 1; i <= fluid.nc; ++i) {
    EXPECT_EQ(res.x(i), res.z(i));
    EXPECT_EQ(res.y(i), res.z(i));
  }
}

TEST(PoreFlash, FeedIsNormalisedInPlace) {
  CompVec z = load_gas4(350.0);
  for (int i = 1; i <= fluid.nc; ++i) z(i) *= 3.0;
  CompVec x, y;
  double zx, zy, px, py, beta = 0.3;
  int flag, status;
  pore_flash(fluid.nc, 350.0, 50.0, z, 1e-8, x, y, zx, zy, px, py, beta, flag, status);
  double s = 0.0;
  for (int i = 1; i <= fluid.nc; ++i) s += z(i);
  EXPECT_NEAR(s, 1.0, 1e-14);
}

// Two-phase states: the phases differ in pressure by their own capillary
// pressure and have equal fugacities, each at its own pressure.
TEST(PoreFlash, TwoPhaseSatisfiesCapillaryAndFugacityEquations) {
  struct state {
    double t, p, r;
  };
  for (const state& s : {state{230.0, 30.0, 1e-8}, state{230.0, 30.0, 1e-7},
                         state{250.0, 50.0, 2e-8}, state{220.0, 10.0, 1e-6}}) {
    SCOPED_TRACE(testing::Message() << "T " << s.t << " P " << s.p << " r " << s.r);
    const pore_result res = run_pore(s.t, s.p, s.r);
    ASSERT_EQ(res.flag, 1);
    EXPECT_EQ(res.status, 0);
    ASSERT_GT(res.beta, 0.0);
    ASSERT_LT(res.beta, 1.0);
    const double pcap =
        pore_capillary_pressure(fluid.nc, s.t, s.r, res.x, res.zx, res.px, res.y, res.zy, res.py);
    EXPECT_GT(pcap, 0.0);
    // The Newton split is converged to rounding, not to its acceptance norm.
    EXPECT_NEAR(res.py - res.px, pcap, 1e-10);
    CompVec lx, ly;
    for (int i = 1; i <= fluid.nc; ++i) {
      const double fx = ln_f(1, s.t, res.px, res.x, i, lx);
      const double fy = ln_f(2, s.t, res.py, res.y, i, ly);
      EXPECT_NEAR(fx, fy, 1e-10) << "component " << i;
      EXPECT_NEAR(res.z(i), (1.0 - res.beta) * res.x(i) + res.beta * res.y(i), 1e-12);
    }
  }
}

TEST(PoreFlash, LargeRadiusMatchesPlainFlash) {
  const double t = 230.0, p = 30.0;
  const pore_result res = run_pore(t, p, 0.1);
  CompVec z = load_gas4(t), x, y;
  double beta = 0.0, zx, zy;
  int flag = 0, mode = 0;
  pt_flash(t, p, z, x, y, beta, zx, zy, flag, mode);
  ASSERT_EQ(flag, 1);
  ASSERT_EQ(res.flag, 1);
  EXPECT_NEAR(res.beta, beta, 1e-5);
  EXPECT_NEAR(res.px, p, 1e-12);
  EXPECT_NEAR(res.py, p, 1e-5);
  for (int i = 1; i <= fluid.nc; ++i) {
    EXPECT_NEAR(res.x(i), x(i), 1e-5);
    EXPECT_NEAR(res.y(i), y(i), 1e-5);
  }
}

TEST(PoreFlash, UnusableRadiusFallsBackToPlainFlash) {
  for (double r : {0.0, -1e-8, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(r);
    const pore_result res = run_pore(230.0, 30.0, r);
    EXPECT_EQ(res.status, 1);
    EXPECT_EQ(res.flag, 1);
    EXPECT_EQ(res.px, 30.0);
    EXPECT_EQ(res.py, 30.0);
    EXPECT_TRUE(std::isfinite(res.beta));
  }
}

TEST(PoreFlash, StabilityTestFindsTheTwoPhaseFeed) {
  struct state {
    double t, p;
    int unstable;
  };
  for (const state& s : {state{230.0, 30.0, 1}, state{350.0, 50.0, 0}}) {
    SCOPED_TRACE(s.t);
    const CompVec z = load_gas4(s.t);
    CompVec ln_k;
    ln_k(1) = 9.0;
    double px = -1.0, py = -1.0;
    int flag = -1;
    pore_stability(fluid.nc, z, s.t, s.p, 1e-8, ln_k, px, py, flag);
    EXPECT_EQ(flag, s.unstable);
    if (flag == 1) {
      // Either trial: one phase at the feed pressure, the other off it.
      EXPECT_TRUE((px == s.p && py > s.p) || (py == s.p && px < s.p));
      EXPECT_GE(std::min(px, py), 0.01);
    } else {
      for (int i = 1; i <= fluid.nc; ++i) EXPECT_EQ(ln_k(i), 0.0);
      EXPECT_EQ(px, -1.0);  // untouched when stable
    }
  }
}

TEST(PoreFlash, NewtonReportsIdenticalPhasesAtTheStart) {
  const CompVec z = load_gas4(230.0);
  CompVec x = z, y = z;
  double zx = 0, zy = 0, px = 30.0, py = 30.0, beta = 0.5;
  int flag = -1, status = -1;
  pore_flash_newton(fluid.nc, 230.0, 30.0, z, 1e-8, x, y, zx, zy, px, py, beta, 1, flag, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(flag, 0);
}

// C1 0.5, C3 0.2, nC10 0.3 under SRK, with estimated parachors: a bubble-
// point oil whose critical point lies near 532 K.
CompVec load_ternary_oil() {
  test::load_standard_fluid({4, 8, 15}, 1);
  eos_setup(fluid.nc, 1, 300.0);
  app_settings.ncomp = fluid.nc;
  estimate_parachors();
  CompVec z;
  z(1) = 0.5, z(2) = 0.2, z(3) = 0.3;
  return z;
}

pore_result pore_at(const CompVec& feed, double t, double p, double r) {
  pore_result res;
  res.z = feed;
  pore_flash(fluid.nc, t, p, res.z, r, res.x, res.y, res.zx, res.zy, res.px, res.py, res.beta,
             res.flag, res.status);
  return res;
}

// The phase pressures (atm) of the capillary saturation point, solved at
// fixed T from the K-values of a pore split near it: vapour_fraction 0 puts
// the feed as the liquid under an incipient vapour (bubble point), 1 the feed
// as the vapour over an incipient liquid (dew point).
struct capillary_point {
  double p_liq = 0.0, p_vap = 0.0;
};
capillary_point capillary_point_at(const CompVec& z, double t, double r, const pore_result& near,
                                   double vapour_fraction) {
  const int nc = fluid.nc;
  Vec<double, MAXNC + 3> u, out, tangent;
  for (int i = 1; i <= nc; ++i) u(i) = std::log(near.y(i) / near.x(i));
  u(nc + 1) = std::log(t);
  u(nc + 2) = std::log(near.px);
  u(nc + 3) = std::log(near.py);
  double err = 0.0;
  int status = 0;
  capillary_envelope_newton(nc, 0, u.view(), r, nc + 1, u(nc + 1), z.view(), vapour_fraction,
                            out.view(), tangent.view(), err, status, 0);
  EXPECT_GT(status, 0) << "the point equations at " << t << " K";
  return {std::exp(out(nc + 2)), std::exp(out(nc + 3))};
}

double capillary_point_pressure(const CompVec& z, double t, double r, const pore_result& near,
                                double vapour_fraction) {
  return capillary_point_at(z, t, r, near, vapour_fraction).p_liq;
}

// Where the pore flash's phase count changes, by bisection between lo (two
// phases) and hi (one phase), in either order.
double pore_boundary(const CompVec& z, double t, double r, double lo, double hi) {
  EXPECT_EQ(pore_at(z, t, hi, r).flag, 0);
  while (std::abs(hi - lo) > 1e-12 * hi) {
    const double mid = 0.5 * (lo + hi);
    (pore_at(z, t, mid, r).flag == 1 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// A converged split in the pore: distinct phases, Py - Px the capillary
// pressure and equal fugacities, each phase at its own pressure.
void expect_capillary_split(const pore_result& split, double t, double r) {
  EXPECT_GT(sum_squared_difference(split.x, split.y), 1e-4) << "distinct phases";
  const double pcap = pore_capillary_pressure(fluid.nc, t, r, split.x, split.zx, split.px,
                                              split.y, split.zy, split.py);
  EXPECT_NEAR(split.py - split.px, pcap, 1e-9);
  CompVec lx, ly;
  for (int i = 1; i <= fluid.nc; ++i)
    EXPECT_NEAR(ln_f(1, t, split.px, split.x, i, lx), ln_f(2, t, split.py, split.y, i, ly), 1e-9);
}

// The pore flash's phase count changes where the point equations put the
// capillary bubble point, to 1e-7, also 0.1 % below the critical
// temperature; on either side of it the result is a one-phase feed or a
// converged, distinct split. Before, loose stops (a Newton norm of 1e-8, a
// stability error of 1e-6, a 0.01 atm substitution step) held a small beta
// past the boundary and accepted near-trivial splits up to 2 % above it.
TEST(PoreFlash, PhaseCountChangesAtTheCapillaryBubblePoint) {
  const CompVec z = load_ternary_oil();
  const double r = 2e-8;
  struct state {
    double t, p_two;  // K; atm, a pressure with two phases below the boundary
  };
  for (const state& s : {state{280.0, 99.0}, state{350.0, 147.0}, state{532.25, 122.8}}) {
    SCOPED_TRACE(testing::Message() << "T " << s.t);
    eos_temp_matrix(s.t);
    const pore_result near = pore_at(z, s.t, s.p_two, r);
    ASSERT_EQ(near.flag, 1);
    const double pb = capillary_point_pressure(z, s.t, r, near, 0.0);
    ASSERT_GT(pb, s.p_two);
    EXPECT_NEAR(pore_boundary(z, s.t, r, s.p_two, 1.05 * pb) / pb, 1.0, 1e-7) << "boundary " << pb;
    // Beside the boundary: one phase above; below, a split whose beta goes
    // to 0 with the distance, with equal fugacities and Py - Px = Pcap.
    for (double rel : {1e-6, 1e-4, 2e-3, 2e-2}) {
      SCOPED_TRACE(rel);
      const pore_result above = pore_at(z, s.t, pb * (1.0 + rel), r);
      EXPECT_EQ(above.flag, 0);
      EXPECT_EQ(above.beta, 0.0);
      const pore_result below = pore_at(z, s.t, pb * (1.0 - rel), r);
      ASSERT_EQ(below.flag, 1);
      EXPECT_GT(below.beta, 0.0);
      EXPECT_LT(below.beta, 500.0 * rel);
      expect_capillary_split(below, s.t, r);
    }
  }
}

// The dew side of the boundary: a gas just inside its capillary dew point
// splits off a drop of liquid with beta just below 1, and the phase count
// changes where the point equations put the dew point's vapour pressure:
// between the dew point's liquid and vapour pressures the feed is unstable
// against a liquid at P - Pcap and splits with the pressure the stability
// test returned held. Before, the Newton's damping found no downhill step
// there and the stability path held the vapour at P, losing the split 4e-4
// to 5e-4 below the dew point; later the band between the two pressures
// still ended on one phase.
TEST(PoreFlash, PhaseCountChangesAtTheCapillaryDewPoint) {
  load_ternary_oil();
  CompVec gas;
  gas(1) = 0.92, gas(2) = 0.06, gas(3) = 0.02;
  const double r = 2e-8;
  struct state {
    double t, p_two;  // K; atm, a pressure with two phases below the boundary
  };
  for (const state& s : {state{300.0, 220.0}, state{350.0, 225.0}}) {
    SCOPED_TRACE(testing::Message() << "T " << s.t);
    eos_temp_matrix(s.t);
    const pore_result near = pore_at(gas, s.t, s.p_two, r);
    ASSERT_EQ(near.flag, 1);
    const capillary_point dew = capillary_point_at(gas, s.t, r, near, 1.0);
    const double pd = dew.p_vap;
    ASSERT_GT(dew.p_liq, s.p_two);
    ASSERT_GT(pd, dew.p_liq);
    EXPECT_NEAR(pore_boundary(gas, s.t, r, s.p_two, 1.05 * pd) / pd, 1.0, 1e-7)
        << "boundary " << pd;
    for (double rel : {1e-6, 1e-4, 4e-4, 2e-3, 2e-2}) {
      SCOPED_TRACE(rel);
      const pore_result above = pore_at(gas, s.t, pd * (1.0 + rel), r);
      EXPECT_EQ(above.flag, 0);
      const pore_result below = pore_at(gas, s.t, pd * (1.0 - rel), r);
      ASSERT_EQ(below.flag, 1);
      EXPECT_LT(below.beta, 1.0);
      EXPECT_GT(below.beta, 1.0 - 500.0 * rel);
      expect_capillary_split(below, s.t, r);
    }
  }
}

// A gas 0.1 % below its capillary dew point splits off a drop of liquid:
// with beta near 1 the Newton's differences in ln(beta y) move x strongly,
// and the split still converges to rounding rather than being lost.
TEST(PoreFlash, SplitWithBetaNearOneConverges) {
  load_ternary_oil();
  CompVec gas;
  gas(1) = 0.92, gas(2) = 0.06, gas(3) = 0.02;
  const double t = 350.0, p = 232.4428, r = 2e-8;
  eos_temp_matrix(t);
  const pore_result res = pore_at(gas, t, p, r);
  ASSERT_EQ(res.flag, 1);
  EXPECT_GT(res.beta, 0.999);
  EXPECT_LT(res.beta, 1.0);
  EXPECT_NEAR(res.px, p, 1e-12 * p);  // the liquid held at P
  const double pcap =
      pore_capillary_pressure(fluid.nc, t, r, res.x, res.zx, res.px, res.y, res.zy, res.py);
  EXPECT_NEAR(res.py - res.px, pcap, 1e-9);
  CompVec lx, ly;
  for (int i = 1; i <= fluid.nc; ++i) {
    EXPECT_NEAR(ln_f(1, t, res.px, res.x, i, lx), ln_f(2, t, res.py, res.y, i, ly), 1e-9);
    EXPECT_NEAR(res.z(i), (1.0 - res.beta) * res.x(i) + res.beta * res.y(i), 1e-12);
  }
}

// Where the damped Newton fails with beta near 1, the retried split is
// converged, not merely stalled on the short steps of its line search.
TEST(PoreFlash, RetriedSplitHasEqualFugacities) {
  load_ternary_oil();
  CompVec gas;
  gas(1) = 0.92, gas(2) = 0.06, gas(3) = 0.02;
  const double t = 250.0, r = 2e-8;
  eos_temp_matrix(t);
  for (double p : {185.5, 190.25}) {
    SCOPED_TRACE(p);
    const pore_result res = pore_at(gas, t, p, r);
    ASSERT_EQ(res.flag, 1);
    const double pcap =
        pore_capillary_pressure(fluid.nc, t, r, res.x, res.zx, res.px, res.y, res.zy, res.py);
    EXPECT_NEAR(res.py - res.px, pcap, 1e-9);
    CompVec lx, ly;
    for (int i = 1; i <= fluid.nc; ++i)
      EXPECT_NEAR(ln_f(1, t, res.px, res.x, i, lx), ln_f(2, t, res.py, res.y, i, ly), 1e-9);
  }
}

// A gas at 250 K whose first split is trivial and whose vapour trial finds
// it unstable: across the band the split of the plain flash (beta near
// 0.85) stands, with Py - Px = Pcap and equal fugacities, up to the
// capillary dew point above it. Before, the Newton from the Wilson
// K-values and the substitution fell onto one phase from 160 to 184.4 atm.
TEST(PoreFlash, GasSplitsBelowItsCapillaryDewPointAfterTheVapourTrial) {
  load_ternary_oil();
  CompVec gas;
  gas(1) = 0.92, gas(2) = 0.06, gas(3) = 0.02;
  const double t = 250.0, r = 2e-8;
  eos_temp_matrix(t);
  const double pd = capillary_point_pressure(gas, t, r, pore_at(gas, t, 190.25, r), 1.0);
  EXPECT_GT(pd, 184.5);
  for (double p : {151.0, 155.0, 160.0, 165.0, 170.0, 175.0, 180.0, 182.5, 184.0, 184.25, 184.5}) {
    SCOPED_TRACE(p);
    const pore_result res = pore_at(gas, t, p, r);
    CompVec z = gas, xp, yp;
    double bp = 0.0, zxp = 0.0, zyp = 0.0;
    int fp = 0, start = 0;
    pt_flash(t, p, z, xp, yp, bp, zxp, zyp, fp, start);
    ASSERT_EQ(fp, 1);
    ASSERT_EQ(res.flag, 1);
    EXPECT_EQ(res.status, 0);
    EXPECT_NEAR(res.beta, bp, 0.01);
    EXPECT_GT(sum_squared_difference(res.x, res.y), 1e-2) << "a distinct liquid";
    EXPECT_NEAR(std::min(res.px, res.py), p, 0.1) << "one phase near P";
    const double pcap =
        pore_capillary_pressure(fluid.nc, t, r, res.x, res.zx, res.px, res.y, res.zy, res.py);
    EXPECT_GT(pcap, 0.0);
    EXPECT_NEAR(res.py - res.px, pcap, 1e-9);
    CompVec lx, ly;
    for (int i = 1; i <= fluid.nc; ++i) {
      EXPECT_NEAR(ln_f(1, t, res.px, res.x, i, lx), ln_f(2, t, res.py, res.y, i, ly), 1e-9);
      EXPECT_NEAR(res.z(i), (1.0 - res.beta) * res.x(i) + res.beta * res.y(i), 1e-12);
    }
  }
}

// The oil at 200 K and 2 atm is unstable against a liquid trial that the
// floor of 0.01 atm keeps from standing at P - Pcap, and no split with the
// vapour held at P exists: one phase, with the failure status rather than
// the status of a result found.
TEST(PoreFlash, UnstableFeedWithoutASplitReportsFailure) {
  const CompVec oil = load_ternary_oil();
  const double t = 200.0, p = 2.0, r = 1e-8;
  eos_temp_matrix(t);
  CompVec ln_k;
  double px = 0.0, py = 0.0;
  int unstable = 0;
  pore_stability(fluid.nc, oil, t, p, r, ln_k, px, py, unstable);
  ASSERT_EQ(unstable, 1);
  const pore_result res = pore_at(oil, t, p, r);
  EXPECT_EQ(res.flag, 0);
  EXPECT_EQ(res.status, -1);
  EXPECT_EQ(res.px, p);
  EXPECT_EQ(res.py, p);
}

// Gas condensate C1 0.74, C2 0.08, C3 0.05, nC4 0.04, nC7 0.05, nC10 0.04
// under PR76 with the library's kij and volume shifts, at 440 K in a pore of
// 1e-8 m: its plain lower dew point is near 25.9 atm and its capillary one,
// with the vapour at P, near 21.3 atm.
class PoreCondensate : public testing::Test {
 protected:
  static constexpr double kT = 440.0, kR = 1e-8;
  void SetUp() override {
    saved_translation_ = use_volume_translation;
    use_volume_translation = true;
    test::load_standard_fluid({4, 5, 6, 8, 12, 15}, 2);
    eos_setup(fluid.nc, 2, kT);
    estimate_parachors();
    const double zz[] = {0.74, 0.08, 0.05, 0.04, 0.05, 0.04};
    for (int i = 1; i <= fluid.nc; ++i) z_(i) = zz[i - 1];
  }
  void TearDown() override { use_volume_translation = saved_translation_; }

  // Capillary pressure (atm) of the phases, from the thermo layer's own
  // roots, volume-shifted densities and Macleod-Sugden tension.
  static double capillary_pressure(const pore_result& s) {
    const int nc = fluid.nc;
    double rho[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
      const CompVec& w = k == 0 ? s.x : s.y;
      const double p = k == 0 ? s.px : s.py;
      CompVec lnphi, dt, dp, aux;
      CompMat dn;
      double zf = 0.0, density = 0.0, mm = 0.0, volume = 0.0;
      int type = 0, st = 0;
      fugacity_dispatch(nc, 1, k == 0 ? 1 : 2, type, kT, p, zf, w, lnphi, dt, dp, dn, aux);
      volume_translated_density(nc, w.view(), zf, kT, p, density, mm, volume, st);
      EXPECT_EQ(st, 0);
      rho[k] = 1.0 / volume;
    }
    double sigma = 0.0;
    ift_macleod_sugden(nc, s.x.view(), rho[0], s.y.view(), rho[1], sigma);
    return 2.0 * sigma * 0.001 / kR / 101325.0;
  }

  CompVec z_;
  bool saved_translation_ = true;
};

// Between the capillary and the plain lower dew point the feed is unstable
// against a liquid at P - Pcap, and the flash splits it with the vapour
// held at P. Before, the stages ended on the feed itself from 21.5 to
// 22.5 atm and from 23.5 to 24.75 atm and the flash answered one phase with
// status 0.
TEST_F(PoreCondensate, SplitsBetweenTheCapillaryAndThePlainDewPoint) {
  for (double p : {21.5, 22.0, 22.5, 23.0, 23.5, 24.0, 24.5, 24.75, 25.0}) {
    SCOPED_TRACE(p);
    const pore_result res = pore_at(z_, kT, p, kR);
    ASSERT_EQ(res.flag, 1);
    EXPECT_EQ(res.status, 0);
    ASSERT_GT(res.beta, 0.99);
    ASSERT_LT(res.beta, 1.0);
    EXPECT_NEAR(res.py, p, 1e-12 * p);
    EXPECT_GT(sum_squared_difference(res.x, res.y), 1e-2) << "a distinct liquid";
    EXPECT_NEAR(res.py - res.px, capillary_pressure(res), 1e-9);
    CompVec lx, ly;
    for (int i = 1; i <= fluid.nc; ++i) {
      EXPECT_NEAR(ln_f(1, kT, res.px, res.x, i, lx), ln_f(2, kT, res.py, res.y, i, ly), 1e-9);
      EXPECT_NEAR(res.z(i), (1.0 - res.beta) * res.x(i) + res.beta * res.y(i), 1e-12);
    }
    if (p == 22.0) {
      // An independent solution of the same equations.
      EXPECT_NEAR(res.beta, 0.998461, 1e-6);
      EXPECT_NEAR(res.px, 5.84767, 1e-5);
    }
  }
}

// The flash's phase count changes at the vapour pressure of the capillary
// dew point that the envelope traces at 440 K.
TEST_F(PoreCondensate, PhaseCountChangesAtTheEnvelopesDewPoint) {
  const int nc = fluid.nc;
  double r = kR;
  int count = 0, status = -9;
  DynVec<double> t_out(1001), p_out(2002);
  DynMat<double> k_out(40, 1001);
  DynVec<std::string> labels(1001);
  Vec<double, 1> t_list, p_list;
  phase_envelope_capillary(nc, r, z_.view(), 1.0, t_list.view(), count, t_out.view(), p_out.view(),
                           k_out.view(), status);
  ASSERT_EQ(status, 0);
  // The first crossing of 440 K along the line is the lower dew point.
  int j = 1;
  while (j < count && (t_out(j) - kT) * (t_out(j + 1) - kT) > 0.0) ++j;
  ASSERT_LT(j, count);
  Vec<double, MAXNC + 3> u, dew, tangent;
  for (int i = 1; i <= nc; ++i) u(i) = std::log(k_out(i, j));
  u(nc + 1) = std::log(t_out(j));
  u(nc + 2) = std::log(p_out(j));
  u(nc + 3) = std::log(p_out(count + j));
  double err = 0.0;
  int st = 0;
  capillary_envelope_newton(nc, 0, u.view(), kR, nc + 1, std::log(kT), z_.view(), 1.0, dew.view(),
                            tangent.view(), err, st, 0);
  ASSERT_GT(st, 0);
  const double p_liq = std::exp(dew(nc + 2)), p_vap = std::exp(dew(nc + 3));
  EXPECT_NEAR(std::exp(dew(nc + 1)), kT, 1e-9 * kT);
  // The point is a capillary dew point: the feed at p_vap and the incipient
  // liquid z / K at p_liq have equal fugacities, the liquid's fractions sum
  // to one, and the pressures differ by the phases' capillary pressure.
  pore_result point;
  point.y = z_;
  point.px = p_liq;
  point.py = p_vap;
  double x_sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    point.x(i) = z_(i) / std::exp(dew(i));
    x_sum += point.x(i);
  }
  EXPECT_NEAR(x_sum, 1.0, 1e-8);
  CompVec lx, ly;
  for (int i = 1; i <= nc; ++i)
    EXPECT_NEAR(ln_f(1, kT, p_liq, point.x, i, lx), ln_f(2, kT, p_vap, z_, i, ly), 1e-8) << i;
  EXPECT_NEAR(p_vap - p_liq, capillary_pressure(point), 1e-8 * p_vap);
  // The flash's phase count changes there.
  EXPECT_NEAR(pore_boundary(z_, kT, kR, 21.5, 20.0) / p_vap, 1.0, 1e-7);
}

// Splits in the pore for the Newton's tests: a fluid, its equation set up
// at T, and a two-phase state with its pressure and radius.
struct newton_state {
  const char* name;
  int fluid;       // 0 the C1/C3/nC10 oil under SRK, 1 under PR78, 2 the condensate under PR76
  double t, p, r;  // K, atm, m
  bool shifts;     // volume translation on
};

CompVec load_newton_fluid(const newton_state& s) {
  use_volume_translation = s.shifts;
  CompVec z;
  if (s.fluid == 2) {
    test::load_standard_fluid({4, 5, 6, 8, 12, 15}, 2);
    const double zz[] = {0.74, 0.08, 0.05, 0.04, 0.05, 0.04};
    for (int i = 1; i <= fluid.nc; ++i) z(i) = zz[i - 1];
  } else {
    test::load_standard_fluid({4, 8, 15}, s.fluid == 0 ? 1 : 3);
    z(1) = 0.5, z(2) = 0.2, z(3) = 0.3;
  }
  eos_setup(fluid.nc, app_settings.eos_code, s.t);
  estimate_parachors();
  return z;
}

const newton_state kNewtonStates[] = {
    {"SRK oil 10 nm", 0, 350.0, 140.0, 1e-8, true},
    {"SRK oil 100 nm", 0, 350.0, 140.0, 1e-7, true},
    {"SRK oil 100 nm, no shifts", 0, 280.0, 60.0, 1e-7, false},
    {"SRK oil near critical", 0, 532.25, 122.8, 2e-8, true},
    {"PR78 oil 10 nm", 1, 300.0, 80.0, 1e-8, true},
    {"PR76 condensate 10 nm", 2, 440.0, 22.0, 1e-8, true},
    {"PR76 condensate 100 nm", 2, 400.0, 60.0, 1e-7, true},
};

// The fluid of s set up, and the pore flash's split of its feed at s (the
// normalised feed in z).
pore_result newton_split(const newton_state& s) {
  const pore_result split = pore_at(load_newton_fluid(s), s.t, s.p, s.r);
  EXPECT_EQ(split.flag, 1) << "no split at the state";
  return split;
}

class PoreNewton : public testing::Test {
 protected:
  void SetUp() override { saved_translation_ = use_volume_translation; }
  void TearDown() override { use_volume_translation = saved_translation_; }
  bool saved_translation_ = true;
};

// u of the Newton at a split: ln of the vapour mole numbers (or, with
// liquid_vars, of the liquid ones), ln of the solved and of the held pressure.
DynVec<double> newton_unknowns(int nc, const CompVec& x, const CompVec& y, double beta, double px,
                               double py, int mode, bool liquid_vars) {
  DynVec<double> u(nc + 2);
  for (int i = 1; i <= nc; ++i)
    u(i) = liquid_vars ? std::log((1.0 - beta) * x(i)) : std::log(beta * y(i));
  u(nc + 1) = std::log(mode == 1 ? py : px);
  u(nc + 2) = std::log(mode == 1 ? px : py);
  return u;
}

// The Newton's residuals at u, and whether they could be formed (distinct
// phases with positive amounts of every component).
bool newton_residuals(const CompVec& z, double t, double r, int mode, bool liquid_vars,
                      const DynVec<double>& u, DynVec<double>& f, DynMat<double>* jac = nullptr) {
  const int nc = fluid.nc;
  CompVec x, y;
  double beta = 0.0, norm = 0.0;
  pore_point point;
  int report = 0;
  DynMat<double> scratch(nc + 1, nc + 1);
  EXPECT_TRUE(pore_flash_step_jacobian(nc, mode, liquid_vars, t, r, z, u.view(), x, y, beta,
                                       f.view(), jac ? *jac : scratch, norm, point, report));
  bool ok = report == 0 && std::isfinite(norm) && beta > 0.0 && beta < 1.0;
  for (int i = 1; i <= nc; ++i) ok = ok && x(i) > 0.0 && y(i) > 0.0;
  return ok;
}

// The analytic Jacobian at u against central differences of the residuals.
// The step is small because the small phase's mole numbers are differences
// z - n of the unknown ones: near beta = 0 or 1 a change of h in u moves
// them by 1e3 h.
void expect_jacobian_matches_differences(const CompVec& z, double t, double r, int mode,
                                         bool liquid_vars, const DynVec<double>& u) {
  const int n = fluid.nc + 1;
  DynVec<double> f(n), fp(n), fm(n);
  DynMat<double> jac(n, n);
  ASSERT_TRUE(newton_residuals(z, t, r, mode, liquid_vars, u, f, &jac));
  const double h = 1e-7;
  for (int j = 1; j <= n; ++j) {
    DynVec<double> up = u, um = u;
    up(j) += h;
    um(j) -= h;
    ASSERT_TRUE(newton_residuals(z, t, r, mode, liquid_vars, up, fp));
    ASSERT_TRUE(newton_residuals(z, t, r, mode, liquid_vars, um, fm));
    for (int i = 1; i <= n; ++i) {
      const double cd = (fp(i) - fm(i)) / (2.0 * h);
      EXPECT_NEAR(jac(i, j), cd, 1e-6 * (1.0 + std::abs(cd))) << "dF" << i << "/du" << j;
    }
  }
}

// The analytic Jacobian of the Newton's residuals against central
// differences of the same residuals, at each converged split and off it, with
// the phases in their roots and with the roles swapped (the vapour's
// composition in the liquid root), in both pressure modes and with either
// phase's mole numbers as unknowns.
TEST_F(PoreNewton, AnalyticJacobianMatchesCentralDifferences) {
  for (const newton_state& s : kNewtonStates) {
    SCOPED_TRACE(s.name);
    const pore_result split = newton_split(s);
    const CompVec& z = split.z;
    const int nc = fluid.nc;
    if (split.flag != 1) continue;
    for (bool swapped : {false, true}) {
      const CompVec& x = swapped ? split.y : split.x;
      const CompVec& y = swapped ? split.x : split.y;
      const double beta = swapped ? 1.0 - split.beta : split.beta;
      const double px = swapped ? split.py : split.px, py = swapped ? split.px : split.py;
      for (int mode : {1, 0})
        for (bool liquid_vars : {false, true})
          for (bool off : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "swapped " << swapped << " mode " << mode << " liquid unknowns "
                         << liquid_vars << " off " << off);
            DynVec<double> u = newton_unknowns(nc, x, y, beta, px, py, mode, liquid_vars);
            // Off the split: each counted mole number n_i moved by up to 1 %
            // of the smaller of n_i and z_i - n_i, the solved pressure by 1 %.
            if (off) {
              for (int i = 1; i <= nc; ++i) {
                const double counted = std::exp(u(i));
                u(i) += 0.01 * std::cos(2.1 * i) * std::min(1.0, (z(i) - counted) / counted);
              }
              u(nc + 1) += 0.01;
            }
            expect_jacobian_matches_differences(z, s.t, s.r, mode, liquid_vars, u);
          }
    }
  }
}

// The Newton converges onto the same split from the first stage's start and
// from its own split, in either pressure mode, and hands back that split's
// own pressures and Z factors: each Z the phase's root at its own pressure,
// Py - Px the phases' capillary pressure, equal fugacities and the feed's
// material balance.
TEST_F(PoreNewton, ConvergedSplitIsTheCapillaryEquilibrium) {
  for (const newton_state& s : kNewtonStates) {
    SCOPED_TRACE(s.name);
    const pore_result split = newton_split(s);
    if (split.flag != 1) continue;
    const int nc = fluid.nc;
    for (int mode : {1, 0})
      for (double start : {0.0, 0.1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " start off " << start);
        // Off the split: beta moved towards 1/2 by start times the smaller
        // phase's amount, the solved pressure up by start %.
        CompVec x = split.x, y = split.y;
        const double small = std::min(split.beta, 1.0 - split.beta);
        double beta = split.beta + (split.beta < 0.5 ? start : -start) * small;
        double px = split.px, py = split.py, zx = 0.0, zy = 0.0;
        (mode == 1 ? py : px) *= 1.0 + 0.01 * start;
        int flag = -1, status = -1;
        pore_flash_newton(nc, s.t, s.p, split.z, s.r, x, y, zx, zy, px, py, beta, mode, flag,
                          status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(flag, 1);
        EXPECT_NEAR(beta, split.beta, 1e-8);
        EXPECT_NEAR(mode == 1 ? py : px, mode == 1 ? split.py : split.px, 1e-9 * s.p);
        EXPECT_GT(sum_squared_difference(x, y), 1e-4) << "distinct phases";
        CompVec lx, ly, dt, dp, aux;
        CompMat dn;
        double zx_eos = 0.0, zy_eos = 0.0;
        int type = 0;
        fugacity_dispatch(nc, 1, 1, type, s.t, px, zx_eos, x, lx, dt, dp, dn, aux);
        fugacity_dispatch(nc, 1, 2, type, s.t, py, zy_eos, y, ly, dt, dp, dn, aux);
        EXPECT_NEAR(zx, zx_eos, 1e-13);
        EXPECT_NEAR(zy, zy_eos, 1e-13);
        double rho[2];
        for (int k = 0; k < 2; ++k) {
          double zf = k == 0 ? zx_eos : zy_eos, density = 0.0, mm = 0.0, volume = 0.0;
          int st = 0;
          volume_translated_density(nc, (k == 0 ? x : y).view(), zf, s.t, k == 0 ? px : py, density,
                                    mm, volume, st);
          ASSERT_EQ(st, 0);
          rho[k] = 1.0 / volume;
        }
        double sigma = 0.0;
        ift_macleod_sugden(nc, x.view(), rho[0], y.view(), rho[1], sigma);
        EXPECT_NEAR(py - px, 2.0 * sigma * 0.001 / s.r / 101325.0, 1e-10 * py);
        for (int i = 1; i <= nc; ++i) {
          EXPECT_NEAR(std::log(x(i)) + std::log(px) + lx(i), std::log(y(i)) + std::log(py) + ly(i),
                      1e-10)
              << "component " << i;
          EXPECT_NEAR(split.z(i), (1.0 - beta) * x(i) + beta * y(i), 1e-12);
        }
      }
  }
}

class FlashWithProps : public testing::Test {
 protected:
  void SetUp() override {
    saved_switch_ = capillary_switch;
    saved_radius_ = pore_radius;
  }
  void TearDown() override {
    capillary_switch = saved_switch_;
    pore_radius = saved_radius_;
  }
  bool saved_switch_ = false;
  double saved_radius_ = 0.0;
};

TEST_F(FlashWithProps, TwoPhasesDenserFirstAndPoreFlashAboveThreshold) {
  capillary_switch = true;
  pore_radius = 1e-8;
  const double t = 230.0;
  // At 1.1 atm the plain flash: p_second is P even inside the pore.
  {
    CompVec z = load_gas4(t), x, y;
    double beta = 0.0, p2 = 0.0;
    int mode = 0, flag = 0;
    phase_props props;
    flash_with_props(fluid.nc, mode, t, 1.1, p2, z, x, y, beta, flag, 0, props);
    EXPECT_EQ(p2, 1.1);
  }
  for (double p : {30.0, 31.0}) {
    SCOPED_TRACE(p);
    CompVec z = load_gas4(t), x, y;
    double beta = 0.0, p2 = 0.0;
    int mode = 0, flag = 0;
    phase_props props;
    props(10) = 7.0;
    for (int i = 1; i <= fluid.nc; ++i) z(i) *= 2.0;
    const CompVec z_given = z;
    flash_with_props(fluid.nc, mode, t, p, p2, z, x, y, beta, flag, 0, props);
    for (int i = 1; i <= fluid.nc; ++i) EXPECT_EQ(z(i), z_given(i));  // the caller's feed is kept
    ASSERT_EQ(flag, 1);
    EXPECT_GT(beta, 0.5);           // mostly gas: y, the lighter phase, is the gas
    EXPECT_GE(props(3), props(4));  // x denser
    EXPECT_EQ(props(10), 0.0);
    const double m1 = props(7), m2 = props(8);
    EXPECT_NEAR(props(9), m2 * beta / (m1 * (1.0 - beta) + m2 * beta), 1e-14);
    EXPECT_GT(p2, p);  // vapour pressure of the pore flash
  }
}

TEST_F(FlashWithProps, OnePhaseClassifiedByDensity) {
  capillary_switch = false;
  struct state {
    double t, p;
    bool vapour;
  };
  for (const state& s : {state{350.0, 50.0, true}, state{300.0, 600.0, false}}) {
    CompVec z = s.vapour ? load_gas4(s.t) : envelope_test::load(envelope_test::oil15(), 1, s.t);
    CompVec x, y;
    double beta = 0.5, p2 = 0.0;
    int mode = 0, flag = 0;
    phase_props props;
    flash_with_props(fluid.nc, mode, s.t, s.p, p2, z, x, y, beta, flag, 0, props);
    ASSERT_EQ(flag, 0) << s.t;
    EXPECT_EQ(props(5), s.vapour ? 1.0 : 0.0);
    EXPECT_EQ(props(6), s.vapour ? 2.0 : -2.0);
    EXPECT_EQ(beta, s.vapour ? 1.0 : 0.0);
    EXPECT_EQ(props(2) <= 500.0, s.vapour);
    for (int i = 7; i <= 10; ++i) EXPECT_EQ(props(i), 0.0);
  }
}

}  // namespace
}  // namespace varnok
