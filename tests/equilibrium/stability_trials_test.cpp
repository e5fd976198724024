// The trial set started from what the caller already has: the incipient
// phase of a saturation point decides the feed on either side of the point
// as the trial set from scratch does.
#include "equilibrium/stability_trials.h"

#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/saturation_pressure.h"
#include "tests/equilibrium/envelope_fluids.h"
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
      ASSERT_TRUE(feed_stability_from(nc, z, c.t, p, {}, known, 0, 3, from));
      ASSERT_TRUE(feed_stability(nc, z, c.t, p, 0, 3, fresh));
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

}  // namespace
}  // namespace varnok
