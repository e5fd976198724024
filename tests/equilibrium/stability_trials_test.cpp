// The trial set started from what the caller already has: the incipient
// phase of a saturation point decides the feed on either side of the point
// as the trial set from scratch does.
#include "equilibrium/stability_trials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "equilibrium/saturation_pressure.h"
#include "equilibrium/stability_test.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/sampledb/stability_reference.h"
#include "thermo/fugacity.h"

namespace varnok {
namespace {

// sum w (ln w + ln phi(w) - ln z - ln phi(z)) of the normalised w at (t, p).
double tangent_plane_distance(const CompVec& z, const CompVec& w, double t, double p) {
  const int nc = fluid.nc;
  CompVec lnphi_z, lnphi_w, dt, dp, aux;
  CompMat dn;
  double zz = 0.0, zw = 0.0;
  int flag = 0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, zz, z, lnphi_z, dt, dp, dn, aux);
  fugacity_dispatch(nc, 1, 0, flag, t, p, zw, w, lnphi_w, dt, dp, dn, aux);
  double tm = 0.0;
  for (int i = 1; i <= nc; ++i)
    tm += w(i) * (std::log(w(i)) + lnphi_w(i) - std::log(z(i)) - lnphi_z(i));
  return tm;
}

TEST(FeedStabilityFrom, TheIncipientPhaseDecidesBothSidesOfTheSaturationPoint) {
  struct point_case {
    envelope_test::reservoir_fluid (*fluid)();
    int eos_code;
    double t;  // K
  };
  for (const point_case& c : {point_case{envelope_test::oil15, 3, 370.0},  // bubble point
                              point_case{envelope_test::gas4, 1, 250.0},   // dew point
                              point_case{envelope_test::oil15, 1, 300.0}}) {
    const envelope_test::reservoir_fluid rf = c.fluid();
    const CompVec z = envelope_test::load(rf, c.eos_code, c.t);
    const int nc = fluid.nc;
    double ps = 0.0;
    CompVec w;
    int status = -1;
    saturation_pressure_direct(nc, z, c.t, 1.0, 1000.0, ps, w, status);
    ASSERT_EQ(status, 0) << rf.name;
    const CompVec known[1] = {w};
    for (double side : {-1.0, 1.0}) {
      const double p = ps * (1.0 + side * 1e-3);
      stability_verdict from, fresh;
      ASSERT_TRUE(feed_stability_from(nc, z, c.t, p, {}, known, stability_mode::stop_at_proof,
                                      stability_mode::screen, from));
      ASSERT_TRUE(feed_stability(nc, z, c.t, p, stability_mode::stop_at_proof,
                                 stability_mode::screen, fresh));
      EXPECT_EQ(from.unstable, fresh.unstable) << rf.name << " at " << p << " atm";
      EXPECT_EQ(from.unstable, side < 0.0) << rf.name << " at " << p << " atm";
      // Below the point the incipient phase itself is the proof, where it
      // stands clear of the feed.
      const double tm = tangent_plane_distance(z, w, c.t, p);
      EXPECT_EQ(tm < 0.0, side < 0.0) << rf.name << ": tm " << tm;
      double dist = 0.0;
      for (int i = 1; i <= nc; ++i) dist += std::pow(std::sqrt(w(i)) - std::sqrt(z(i)), 2);
      if (side < 0.0 && std::sqrt(dist) >= 2.0 * kKnownReach) {
        EXPECT_FALSE(from.wilson);
        EXPECT_NEAR(from.tm, tm, 1e-12);
      }
    }
  }
}

// A methane-propane feed, and the same feed carrying a heavy component at
// the envelope tracer's 1e-50: the same verdict as the independent
// criterion's (which takes ln 1e-50 for it), and the same stationary points
// from the Wilson trials. With its ln z floored at -30 the heavy component
// looked present in earnest, and its near-pure trial ran to tm -> -inf
// where the binary is vapour.
TEST(FeedStability, AComponentCarriedAtATraceChangesNoVerdict) {
  const envelope_test::pseudo_component heavy{"C20+", 890.0, 9.5, 1.25, 450.0, 0.05, 0.10};
  const envelope_test::reservoir_fluid binary{"binary", {4, 6}, {0.9, 0.1}, heavy};
  const envelope_test::reservoir_fluid carried{"carried", {4, 6, 0}, {0.9, 0.1, 1e-50}, heavy};
  struct State {
    double t, p;  // K, atm
    bool unstable;
  };
  for (const State s : {State{250.0, 5.0, false}, State{300.0, 1.0, false},
                        State{200.0, 30.0, true}, State{220.0, 40.0, true}}) {
    stability_verdict verdict[2];
    double tm[2][2] = {};
    bool stationary[2][2] = {};
    CompVec trial[2][2];
    for (int f = 0; f < 2; ++f) {
      const CompVec z = envelope_test::load(f == 0 ? binary : carried, 1, s.t);
      const int nc = fluid.nc;
      ASSERT_TRUE(feed_stability(nc, z, s.t, s.p, stability_mode::stop_at_proof,
                                 stability_mode::stop_at_proof, verdict[f], true));
      const test::reference_verdict ref = test::reference_stability(nc, z, s.t, s.p);
      EXPECT_EQ(verdict[f].unstable, ref.unstable) << nc << " components at " << s.t << " K";
      CompVec d, lnk, w[2];
      double z_feed = 0.0;
      ASSERT_TRUE(feed_reference(nc, z, s.t, s.p, d, z_feed));
      wilson_lnk(nc, s.t, s.p, lnk);
      wilson_trials(nc, d, lnk, w[0], w[1]);
      for (int k = 0; k < 2; ++k) {
        int stage = 0, unstable = 0;
        double z_w = 0.0;
        stability_test({stability_mode::followed}, stage, unstable, s.t, s.p, w[k], z, d, tm[f][k],
                       stationary[f][k], z_w);
        trial[f][k] = w[k];
      }
      if (f == 1) {
        EXPECT_LT(trial[1][0](3), 1e-20);
        EXPECT_LT(trial[1][1](3), 1e-20);
      }
    }
    EXPECT_EQ(verdict[0].unstable, s.unstable) << s.t << " K, " << s.p << " atm";
    EXPECT_EQ(verdict[1].unstable, s.unstable) << s.t << " K, " << s.p << " atm: tm "
                                               << verdict[1].tm;
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(stationary[0][k], stationary[1][k]) << s.t << " K, trial " << k;
      EXPECT_NEAR(tm[1][k], tm[0][k], 1e-10) << s.t << " K, trial " << k;
      for (int i = 1; i <= 2; ++i)
        EXPECT_NEAR(trial[1][k](i), trial[0][k](i), 1e-6 * trial[0][k](i)) << s.t << " K";
    }
  }
}

// The screen with trials that learn where the trials before them settled
// stable (the envelope's colder-end test) against the same screen without:
// the same verdict at every state of a grid over the cold, low-pressure
// corner where lines end and above, stable and unstable, with the same
// proving trial; and every split it finds the full set finds too.
TEST(FeedStability, TrialsThatLearnFromEachOtherKeepTheScreensVerdict) {
  envelope_test::reservoir_fluid swollen = envelope_test::oil15();
  swollen.name = "oil15 + CO2";
  swollen.z[1] = 1.0;  // about half CO2
  int counted[2] = {0, 0};
  for (const envelope_test::reservoir_fluid& rf :
       {envelope_test::oil15(), swollen, envelope_test::lean_condensate(), envelope_test::gas4()}) {
    for (double t = 70.0; t <= 330.0; t += 10.0) {
      CompVec z = envelope_test::load(rf, 1, t);
      const int nc = fluid.nc;
      double sum = 0.0;
      for (int i = 1; i <= nc; ++i) sum += z(i);
      for (int i = 1; i <= nc; ++i) z(i) /= sum;
      for (double p : {0.03, 0.1, 0.3, 1.0, 3.0, 10.0, 30.0, 100.0, 300.0}) {
        stability_verdict alone, learning, full;
        ASSERT_TRUE(feed_stability(nc, z, t, p, stability_mode::screen, stability_mode::screen,
                                   alone, true));
        ASSERT_TRUE(feed_stability(nc, z, t, p, stability_mode::screen, stability_mode::screen,
                                   learning, true, 0.0, true));
        ++counted[alone.unstable ? 1 : 0];
        const std::string at = rf.name + " at " + std::to_string(t) + " K, " + std::to_string(p);
        ASSERT_EQ(learning.unstable, alone.unstable) << at;
        if (!learning.unstable) continue;
        EXPECT_EQ(learning.tm, alone.tm) << at;
        for (int i = 1; i <= nc; ++i) EXPECT_EQ(learning.trial(i), alone.trial(i)) << at;
        ASSERT_TRUE(feed_stability(nc, z, t, p, stability_mode::stop_at_proof,
                                   stability_mode::stop_at_proof, full, true));
        EXPECT_TRUE(full.unstable) << at;
      }
    }
  }
  EXPECT_GT(counted[0], 100);
  EXPECT_GT(counted[1], 100);
}

}  // namespace
}  // namespace varnok
