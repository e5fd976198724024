// The pore stability test and the pore saturation point it serves, against
// an independent criterion: plain successive substitution with the trial
// phase at the feed pressure plus or minus 2 sigma / r, proving instability
// only at a stationary point.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/app_settings.h"
#include "equilibrium/capillary_saturation.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/stability_test.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/phase_properties.h"

namespace varnok {
namespace {

// C1, C3 and nC10 under SRK with estimated parachors.
void load_ternary() {
  test::load_standard_fluid({4, 8, 15}, 1);
  eos_setup(fluid.nc, 1, 300.0);
  app_settings.ncomp = fluid.nc;
  estimate_parachors();
}

CompVec feed(double c1, double c3, double c10) {
  CompVec z;
  z(1) = c1, z(2) = c3, z(3) = c10;
  return z;
}

struct pore_case {
  const char* name;
  CompVec z;
  double t;   // K
  double r;   // m
  double lo;  // atm, a pressure below the boundary where the feed is unstable
  double hi;  // atm, above it, stable
};

const pore_case kCases[] = {
    {"oil at 350 K, 10 nm", feed(0.5, 0.2, 0.3), 350.0, 1e-8, 60.0, 200.0},
    {"oil at 300 K, 20 nm", feed(0.5, 0.2, 0.3), 300.0, 2e-8, 60.0, 200.0},
    {"gas at 300 K, 20 nm", feed(0.92, 0.06, 0.02), 300.0, 2e-8, 150.0, 400.0},
};

// The feeds at each radius, and with a component absent.
const pore_case kRadiusCases[] = {
    {"oil at 350 K, 1 m", feed(0.5, 0.2, 0.3), 350.0, 1.0, 60.0, 200.0},
    {"oil at 350 K, 100 nm", feed(0.5, 0.2, 0.3), 350.0, 1e-7, 60.0, 200.0},
    {"oil at 350 K, 10 nm", feed(0.5, 0.2, 0.3), 350.0, 1e-8, 60.0, 200.0},
    {"gas at 300 K, 1 m", feed(0.92, 0.06, 0.02), 300.0, 1.0, 150.0, 400.0},
    {"gas at 300 K, 100 nm", feed(0.92, 0.06, 0.02), 300.0, 1e-7, 150.0, 400.0},
    {"gas at 300 K, 10 nm", feed(0.92, 0.06, 0.02), 300.0, 1e-8, 150.0, 400.0},
    {"C1 and nC10 at 350 K, 10 nm", feed(0.6, 0.0, 0.4), 350.0, 1e-8, 60.0, 300.0},
};

// The highest pressure at which the reference finds the feed unstable in
// the pore, by bisection to 1e-9 of itself.
double reference_boundary(const pore_case& c) {
  double lo = c.lo, hi = c.hi;
  EXPECT_TRUE(test::reference_pore_unstable(fluid.nc, c.z, c.t, lo, c.r));
  EXPECT_FALSE(test::reference_pore_unstable(fluid.nc, c.z, c.t, hi, c.r));
  while (hi / lo - 1.0 > 1e-9) {
    const double mid = std::sqrt(hi * lo);
    (test::reference_pore_unstable(fluid.nc, c.z, c.t, mid, c.r) ? lo : hi) = mid;
  }
  return std::sqrt(hi * lo);
}

// Next to the boundary the trials of the shared test reach their stationary
// points at their own pressures and tell the same as the reference; an
// unstable trial stands at P + 2 sigma / r (or below by it) with equal
// fugacities there.
TEST(PoreStability, TheVerdictNextToTheBoundaryIsTheReferenceOne) {
  load_ternary();
  for (const pore_case& c : kCases) {
    SCOPED_TRACE(c.name);
    eos_temp_matrix(c.t);
    const double pb = reference_boundary(c);
    for (const double rel : {1e-2, 1e-4}) {
      SCOPED_TRACE(rel);
      const double below = pb * (1.0 - rel), above = pb * (1.0 + rel);
      CompVec w;
      double p_w = 0.0;
      EXPECT_TRUE(pore_feed_unstable(fluid.nc, c.z, c.t, below, c.r, nullptr, &w, &p_w));
      // Above it every trial is stationary at tm >= 0: stability proved,
      // which lets the saturation point's check skip its pore flash.
      bool proved = false;
      EXPECT_FALSE(
          pore_feed_unstable(fluid.nc, c.z, c.t, above, c.r, nullptr, nullptr, nullptr, &proved));
      EXPECT_TRUE(proved);
      // The trial that proved it: equal fugacities with the feed at its
      // own pressure, which stands 2 sigma / r from the feed's.
      CompVec lnf_z, lnf_w;
      double rho_z = 0.0, rho_w = 0.0;
      test::pore_fugacities(fluid.nc, c.z, c.t, below, lnf_z, rho_z);
      test::pore_fugacities(fluid.nc, w, c.t, p_w, lnf_w, rho_w);
      // At the stationary point ln W_i + ln phi_i(W, Pw) + ln Pw = d_i, so
      // the normalised phase's ln f_i differ from the feed's by ln sum W,
      // the same for every component.
      const double shift = lnf_w(1) - lnf_z(1);
      for (int i = 1; i <= fluid.nc; ++i) EXPECT_NEAR(lnf_w(i) - lnf_z(i), shift, 1e-7) << i;
      const double pcap = test::pore_capillary_atm(fluid.nc, c.z, rho_z, w, rho_w, c.r);
      EXPECT_NEAR(std::fabs(p_w - below), pcap, 1e-9 * below);
    }
  }
}

// The pressures at which a verdict is checked: the case's ends, and either
// side of the reference boundary pb, near it and farther.
std::array<double, 6> around_boundary(const pore_case& c, double pb) {
  return {c.lo, pb * (1.0 - 1e-2), pb * (1.0 - 1e-4), pb * (1.0 + 1e-4), pb * (1.0 + 1e-2), c.hi};
}

// The pore flash's two-trial test ends stable trials early (a trial falling
// onto the feed, a tm clear of what the pressure still to go can move, a
// trial nearing a feed that is a local minimum of tm): its verdict next to
// the boundary, and far from it, is still the reference one, at each
// radius.
TEST(PoreStability, TheFlashTestsVerdictIsTheReferenceOne) {
  load_ternary();
  std::vector<pore_case> cases(std::begin(kCases), std::end(kCases));
  cases.insert(cases.end(), std::begin(kRadiusCases), std::end(kRadiusCases));
  for (const pore_case& c : cases) {
    SCOPED_TRACE(c.name);
    eos_temp_matrix(c.t);
    const double pb = reference_boundary(c);
    for (const double p : around_boundary(c, pb)) {
      SCOPED_TRACE(p);
      CompVec ln_k;
      double px = 0.0, py = 0.0;
      int unstable = -1;
      pore_stability(fluid.nc, c.z, c.t, p, c.r, ln_k, px, py, unstable);
      EXPECT_EQ(unstable, p < pb ? 1 : 0);
    }
  }
}

// The scan of the pore test finds the point at the reference boundary,
// with equal fugacities and the phases 2 sigma / r apart.
TEST(PoreStability, TheScanFindsTheSaturationPointAtTheBoundary) {
  load_ternary();
  for (const pore_case& c : kCases) {
    SCOPED_TRACE(c.name);
    eos_temp_matrix(c.t);
    const double pb = reference_boundary(c);
    double p_feed = 0.0, p_inc = 0.0;
    CompVec w;
    int status = -1;
    capillary_saturation_scan(fluid.nc, c.z, c.t, c.r, 1.0, 1000.0, p_feed, p_inc, w, status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(p_feed / pb, 1.0, 1e-6) << "scan " << p_feed << " reference " << pb;
    CompVec lnf_z, lnf_w;
    double rho_z = 0.0, rho_w = 0.0;
    test::pore_fugacities(fluid.nc, c.z, c.t, p_feed, lnf_z, rho_z);
    test::pore_fugacities(fluid.nc, w, c.t, p_inc, lnf_w, rho_w);
    for (int i = 1; i <= fluid.nc; ++i) EXPECT_NEAR(lnf_w(i), lnf_z(i), 1e-8) << i;
    const double pcap = test::pore_capillary_atm(fluid.nc, c.z, rho_z, w, rho_w, c.r);
    EXPECT_NEAR(std::fabs(p_inc - p_feed), pcap, 1e-7 * p_feed);
  }
}

// The test that seeks only the verdict (each trial ended once its stable
// end is sure, or once it stands in the quadratic neighbourhood of a feed
// that is a local minimum of tm) tells the reference's verdict on either
// side of the boundary, near it and far from it, at each radius, with a
// component absent from the feed too.
TEST(PoreStability, TheVerdictOnlyTestIsTheReferenceOne) {
  load_ternary();
  for (const pore_case& c : kRadiusCases) {
    SCOPED_TRACE(c.name);
    eos_temp_matrix(c.t);
    const double pb = reference_boundary(c);
    for (const double p : around_boundary(c, pb)) {
      SCOPED_TRACE(p);
      EXPECT_EQ(pore_feed_unstable_verdict(fluid.nc, c.z, c.t, p, c.r, nullptr), p < pb);
    }
  }
}

// The liquid-like trial stands below the feed, where a composition's tm is
// lower than at the feed's pressure: a trial whose first stationary point,
// at P, has tm below 0 proves the feed unstable (proof_below) and tells the
// verdict of the trial followed to its own pressure, which is the
// reference's.
TEST(PoreStability, TheLiquidLikeTrialsProofAtTheFeedPressureIsTheWholeTrials) {
  load_ternary();
  const pore_case cases[] = {
      {"gas at 300 K, 1 m", feed(0.92, 0.06, 0.02), 300.0, 1.0, 150.0, 400.0},
      {"gas at 300 K, 100 nm", feed(0.92, 0.06, 0.02), 300.0, 1e-7, 150.0, 400.0},
      {"gas at 300 K, 10 nm", feed(0.92, 0.06, 0.02), 300.0, 1e-8, 150.0, 400.0},
      {"oil at 350 K, 10 nm", feed(0.5, 0.2, 0.3), 350.0, 1e-8, 60.0, 200.0},
      {"C1 and nC10 at 350 K, 10 nm", feed(0.6, 0.0, 0.4), 350.0, 1e-8, 60.0, 300.0},
  };
  int proved = 0;
  for (const pore_case& c : cases) {
    SCOPED_TRACE(c.name);
    eos_temp_matrix(c.t);
    const double pb = reference_boundary(c);
    for (const double p : {c.lo, pb * (1.0 - 1e-2), pb * (1.0 - 1e-4), pb * (1.0 + 1e-4),
                           pb * (1.0 + 1e-2), c.hi}) {
      SCOPED_TRACE(p);
      pore_feed vapour_feed;
      ASSERT_TRUE(pore_feed_reference(fluid.nc, c.z, c.t, p, 2, vapour_feed));
      CompVec ln_k, w_whole, w_proof;
      wilson_ln_k(fluid.nc, c.t, p, 5.37, ln_k);
      for (int i = 1; i <= fluid.nc; ++i) w_whole(i) = w_proof(i) = c.z(i) / std::exp(ln_k(i));
      double pw_whole = 0.0, pw_proof = 0.0, tm_whole = 0.0, tm_proof = 0.0;
      const pore_trial_end whole =
          pore_stability_test(fluid.nc, c.z, vapour_feed, c.t, p, c.r, -1, 0.01, w_whole,
                              pw_whole, tm_whole, nullptr, true);
      const pore_trial_end proof =
          pore_stability_test(fluid.nc, c.z, vapour_feed, c.t, p, c.r, -1, 0.01, w_proof,
                              pw_proof, tm_proof, nullptr, true, nullptr, 0.0, 0.0, true);
      EXPECT_EQ(proof == pore_trial_end::unstable, whole == pore_trial_end::unstable);
      if (proof == pore_trial_end::unstable) {
        EXPECT_LT(p, pb);
        EXPECT_LE(tm_whole, tm_proof);
        if (pw_proof == p && pw_whole != p) ++proved;
      }
    }
  }
  EXPECT_GT(proved, 3);
}

// A feed that is no local minimum of tm on its liquid root (inside that
// root's spinodal) splits in any pore: next to it tm falls with the square
// of the distance, the capillary pressure's part only with the fourth
// power. The reference finds it unstable at each radius, and the pore
// flash, which takes that for its verdict, splits it.
TEST(PoreStability, AFeedThatIsNoLocalMinimumSplitsInEveryPore) {
  load_ternary();
  int inside = 0;
  for (const double r : {1.0, 1e-7, 1e-8}) {
    for (const CompVec& z : {feed(0.5, 0.2, 0.3), feed(0.92, 0.06, 0.02), feed(0.6, 0.0, 0.4)}) {
      for (const double t : {300.0, 350.0}) {
        eos_temp_matrix(t);
        for (double p = 10.0; p <= 200.0; p += 10.0) {
          if (feed_locally_stable(fluid.nc, z, t, p, 1)) continue;
          SCOPED_TRACE(testing::Message() << "r " << r << " T " << t << " P " << p << " z1 " << z(1));
          ++inside;
          EXPECT_TRUE(test::reference_pore_unstable(fluid.nc, z, t, p, r, nullptr, false, nullptr,
                                                    nullptr, 4000, 1));
          CompVec zc = z, x, y;
          double zx = 0.0, zy = 0.0, px = 0.0, py = 0.0, beta = 0.0;
          int flag = 0, status = 0;
          pore_flash(fluid.nc, t, p, zc, r, x, y, zx, zy, px, py, beta, flag, status);
          EXPECT_EQ(flag, 1);
        }
      }
    }
  }
  EXPECT_GT(inside, 5);
}

}  // namespace
}  // namespace varnok
