// Saturation points of sample mixtures in small pores, with the radius set
// in its dialog as a user sets it, each checked against the pore's own
// equations (equal fugacities with the phases 2 sigma / r apart) and an
// independent pore stability criterion just above and below the point; and
// the bulk point of a mixture whose boundary lies just above a scan
// pressure of the search.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "equilibrium/capillary_saturation.h"
#include "experiments/exp_store.h"
#include "experiments/saturation_point.h"
#include "project/project_sections.h"
#include "stores/fluid_grid_hooks.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "ui/envelope_settings.h"
#include "ui/project_commands.h"

namespace varnok {
namespace {

struct pore_case {
  const char* name;
  int fluid;
  double fraction;  // of the first swelling gas
  double t;         // K
  // The reference's substitution steps per trial (more next to a critical
  // point, where it converges slowly).
  int passes = 4000;
};

class PoreSaturation : public testing::UiTest {
 protected:
  void start_with(int entry) {
    open_window();
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(entry));
  }
  static int nc() { return app_settings.ncomp; }
  // The oil with a fraction f of the gas of its first swelling experiment.
  static bool oil_with_gas(double f, CompVec& z) {
    int gas = 0;
    for (int a = 1; a <= exp_count && gas == 0; ++a)
      if (exp_records(a).type == 4 && !exp_records(a).is_mixture) gas = exp_records(a).gas;
    if (gas == 0 && f > 0.0) return false;
    z = gas > 0 ? testing::normalised_mixture(gas, f) : testing::normalised_oil();
    return true;
  }
  void expect_point_at_each_radius(const pore_case& c);
};

// Mixtures the pore search answered "no saturation point" for at 10 nm,
// though the feed is unstable in the pore at a positive pressure below the
// maximum; a dew point and a bubble point next to the critical point, whose
// capillary pressure the point's Newton solves with the point.
const pore_case kPoreCases[] = {
    {"sample 1 oil at 280 K", 1, 0.0, 280.0},
    {"sample 10 + 95 % gas at 450 K", 10, 0.95, 450.0},
    {"sample 8 + 60 % gas at 620 K", 8, 0.60, 620.0},
    {"sample 8 + 95 % gas at 403.15 K", 8, 0.95, 403.15},
    {"sample 6 + 55 % gas at 403.15 K", 6, 0.55, 403.15},
};

// The point o of the feed z at t in a pore of radius r (m) against the
// pore's own equations (equal fugacities with the phases 2 sigma / r apart,
// the two phases apart) and the independent pore test: stable just above
// the feed's pressure, unstable just below.
void expect_pore_boundary(const test::sat_out& o, const CompVec& z, double t, double r,
                          int passes = 4000) {
  const int nc = app_settings.ncomp;
  ASSERT_EQ(o.status, 0);
  ASSERT_GT(o.p_sat, 0.0);
  ASSERT_GT(o.p_other, o.p_sat) << "the lighter phase stands above the denser";
  eos_temp_matrix(t);
  CompVec lnf_x, lnf_y;
  double rho_x = 0.0, rho_y = 0.0, apart = 0.0;
  test::pore_fugacities(nc, o.x, t, o.p_sat, lnf_x, rho_x);
  test::pore_fugacities(nc, o.y, t, o.p_other, lnf_y, rho_y);
  for (int i = 1; i <= nc; ++i) {
    EXPECT_NEAR(lnf_x(i), lnf_y(i), 1e-7) << "component " << i;
    apart = std::fmax(apart, std::fabs(o.x(i) - o.y(i)));
  }
  EXPECT_GT(apart, 1e-3) << "the incipient phase is the feed";
  const double pcap = test::pore_capillary_atm(nc, o.x, rho_x, o.y, rho_y, r);
  EXPECT_NEAR(o.p_other - o.p_sat, pcap, 1e-6 * o.p_other) << "Pcap " << pcap;
  const CompVec zn = testing::normalised(z);
  const CompVec& incipient = o.kind == 1 ? o.x : o.y;
  const double p_feed = o.kind == 1 ? o.p_other : o.p_sat;
  EXPECT_FALSE(test::reference_pore_unstable(nc, zn, t, p_feed * (1.0 + 1e-5), r, &incipient,
                                              false, nullptr, nullptr, passes))
      << "feed at " << p_feed << " atm";
  EXPECT_TRUE(test::reference_pore_unstable(nc, zn, t, p_feed * (1.0 - 1e-5), r, &incipient,
                                             false, nullptr, nullptr, passes))
      << "feed at " << p_feed << " atm";
}

TEST_F(PoreSaturation, InTightRockThePointIsAtThePoreBoundary) {
  for (const char* radius : {"1e-8", "1e-7"}) {
    const double r = std::stod(radius);
    for (const pore_case& c : kPoreCases) {
      SCOPED_TRACE(std::string(c.name) + " at r = " + radius + " m");
      start_with(c.fluid);
      CompVec z;
      ASSERT_TRUE(oil_with_gas(c.fraction, z));
      testing::type_pore_radius(radius);
      ASSERT_EQ(pore_radius, r);
      ASSERT_TRUE(capillary_switch);
      expect_pore_boundary(test::program_saturation(z, c.t), z, c.t, r);
    }
  }
}

// Mixtures whose continuation from the bulk point ended on the feed itself
// (both phases at one pressure, the incipient phase the feed), and mixtures
// past the bulk cricondentherm whose pore window of instability lies
// between two steps of a coarse scan.
const pore_case kTrivialOrMissedCases[] = {
    {"sample 6 oil at 640 K", 6, 0.0, 640.0},
    {"sample 7 oil at 630 K", 7, 0.0, 630.0},
    {"sample 4 + 20 % gas at 650 K", 4, 0.20, 650.0},
    {"sample 4 + 40 % gas at 640 K", 4, 0.40, 640.0},
    {"sample 9 + 95 % gas at 560 K", 9, 0.95, 560.0},
};

// The point of c at 10 nm, 100 nm and 1 m typed in the dialog: on the pore
// boundary, or none only where the feed is stable in the pore at every
// pressure of a fine scan; at 1 m the bulk point.
void PoreSaturation::expect_point_at_each_radius(const pore_case& c) {
  SCOPED_TRACE(c.name);
  start_with(c.fluid);
  CompVec z;
  ASSERT_TRUE(oil_with_gas(c.fraction, z));
  const test::sat_out bulk = test::program_saturation(z, c.t);
  for (const char* radius : {"1e-8", "1e-7", "1"}) {
    SCOPED_TRACE(std::string("r = ") + radius + " m");
    const double r = std::stod(radius);
    testing::type_pore_radius(radius);
    ASSERT_EQ(pore_radius, r);
    const test::sat_out o = test::program_saturation(z, c.t);
    if (!capillary_switch) {
      // One metre is the bulk.
      EXPECT_EQ(o.status, bulk.status);
      EXPECT_EQ(o.p_sat, bulk.p_sat);
      continue;
    }
    if (o.status == 0) {
      expect_pore_boundary(o, z, c.t, r, c.passes);
      continue;
    }
    EXPECT_EQ(o.status, 10);
    const CompVec zn = testing::normalised(z);
    eos_temp_matrix(c.t);
    for (double p = app_settings.env_p_max; p > app_settings.env_p_start; p *= 0.97)
      EXPECT_FALSE(test::reference_pore_unstable(nc(), zn, c.t, p, r)) << "at " << p << " atm";
  }
}

TEST_F(PoreSaturation, NoPointIsTheFeedAndNoneIsMissedPastTheBulkCricondentherm) {
  for (const pore_case& c : kTrivialOrMissedCases)
    ASSERT_NO_FATAL_FAILURE(expect_point_at_each_radius(c));
}

// Mixtures whose bulk point, continued into a 10 nm pore, falls below a
// window where the feed splits off a phase close to it (whose capillary
// pressure is small): the highest pressure at which the feed splits is that
// window's top. Sample 9's oil at 250 K: the incipient phase there is
// within a few hundredths of the feed in every mole fraction.
const pore_case kLowerBranchCases[] = {
    {"sample 12 + 40 % gas at 193.5 K", 12, 0.40, 193.5},
    {"sample 12 + 40 % gas at 193 K", 12, 0.40, 193.0},
    {"sample 12 + 40 % gas at 192 K", 12, 0.40, 192.0},
    {"sample 9 oil at 250 K", 9, 0.0, 250.0, 100000},
};

// The feed z at t stable in a pore of radius r at every pressure of a fine
// scan from the maximum down to just above p.
void expect_stable_above(const CompVec& z, double t, double p, double r) {
  eos_temp_matrix(t);
  for (double q = app_settings.env_p_max; q > p * (1.0 + 1e-3); q *= 0.97)
    EXPECT_FALSE(test::reference_pore_unstable(app_settings.ncomp, z, t, q, r))
        << "at " << q << " atm, above the point at " << p;
}

TEST_F(PoreSaturation, ThePointIsTheTopOfTheHighestWindowOfInstability) {
  for (const pore_case& c : kLowerBranchCases) {
    ASSERT_NO_FATAL_FAILURE(expect_point_at_each_radius(c));
    SCOPED_TRACE(c.name);
    CompVec z;
    ASSERT_TRUE(oil_with_gas(c.fraction, z));
    testing::type_pore_radius("1e-8");
    const test::sat_out o = test::program_saturation(z, c.t);
    ASSERT_EQ(o.status, 0);
    expect_stable_above(testing::normalised(z), c.t, o.kind == 1 ? o.p_other : o.p_sat, 1e-8);
  }
}

// Sample 8 + 50 % gas at 300 K, 10 nm: the continued bulk point (250.17
// atm) lies where the liquid feed is no longer a local minimum of tm, so
// the feed splits just above it into a phase next to it, up to the feed's
// own limit of stability near 250.5 atm. The point is found there (not
// "no saturation point"): stable at every pressure above it, unstable 1 %
// below (where the reference's substitution converges).
TEST_F(PoreSaturation, AtTheFeedsOwnLimitOfStabilityThePointIsStillFound) {
  start_with(8);
  CompVec z;
  ASSERT_TRUE(oil_with_gas(0.5, z));
  testing::type_pore_radius("1e-8");
  ASSERT_TRUE(capillary_switch);
  const double t = 300.0;
  const test::sat_out o = test::program_saturation(z, t);
  ASSERT_EQ(o.status, 0);
  const double p_feed = o.kind == 1 ? o.p_other : o.p_sat;
  const CompVec zn = testing::normalised(z);
  expect_stable_above(zn, t, p_feed, 1e-8);
  EXPECT_TRUE(test::reference_pore_unstable(nc(), zn, t, p_feed * 0.99, 1e-8));
}

// The scan of the pore test, which the point falls back to, on the same
// mixtures at 10 nm: the window's top, not the top of a lower window its
// coarse steps came upon first (sample 12 + 40 % at 193.5 K: the liquid's
// own limit of stability near 10.6 atm, below the window that ends near
// 26 atm).
TEST_F(PoreSaturation, ThePoreScanFindsTheHighestWindowOfInstability) {
  for (const pore_case& c : kLowerBranchCases) {
    SCOPED_TRACE(c.name);
    start_with(c.fluid);
    CompVec z;
    ASSERT_TRUE(oil_with_gas(c.fraction, z));
    testing::type_pore_radius("1e-8");
    ASSERT_TRUE(capillary_switch);
    const CompVec zn = testing::normalised(z);
    eos_setup(nc(), app_settings.eos_code, c.t);
    eos_temp_matrix(c.t);
    double p_feed = 0.0, p_inc = 0.0;
    CompVec w;
    int status = -1;
    capillary_saturation_scan(nc(), zn, c.t, pore_radius, app_settings.env_p_start,
                              app_settings.env_p_max, p_feed, p_inc, w, status);
    ASSERT_EQ(status, 0);
    // The two phases by density, as the point reports them.
    test::sat_out o;
    o.status = 0;
    o.kind = p_inc < p_feed ? 1 : 0;
    o.x = o.kind == 1 ? w : zn;
    o.y = o.kind == 1 ? zn : w;
    o.p_sat = std::fmin(p_feed, p_inc);
    o.p_other = std::fmax(p_feed, p_inc);
    expect_pore_boundary(o, z, c.t, pore_radius, c.passes);
    expect_stable_above(zn, c.t, p_feed, pore_radius);
  }
}

// Sample 9 + 20 % gas: at 249 and 250 K the boundary lies just above the
// scan pressure of 250 atm, where the ordinary test misses the weak
// instability.
TEST_F(PoreSaturation, TheBulkPointJustAboveAScanPressureIsAtTheBoundary) {
  for (const double t : {249.0, 250.0}) {
    SCOPED_TRACE(t);
    start_with(9);
    ASSERT_FALSE(capillary_switch);
    CompVec z;
    ASSERT_TRUE(oil_with_gas(0.2, z));
    const test::sat_out o = test::program_saturation(z, t);
    const test::reference_boundary r = test::reference_at(testing::normalised(z), t);
    ASSERT_EQ(r.kind, 0);
    ASSERT_EQ(o.status, 0) << "reference " << r.p;
    EXPECT_NEAR(o.p_sat / r.p, 1.0, 2e-5) << "program " << o.p_sat << " reference " << r.p;
  }
}

}  // namespace
}  // namespace varnok
