// Checks of a pore flash's split against the pore's own equations, computed
// with the independent reference routines: the material balance, equal
// fugacities of every component the feed holds, the vapour 2 sigma / r
// above the liquid, and a phase of its own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/arrays.h"
#include "tests/sampledb/pore_reference.h"
#include "tests/sampledb/sample_saturation.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"

namespace varnok::test {

// x the liquid at px, y the vapour at py, beta the vapour's fraction;
// distinct: the least difference of a mole fraction between the phases and
// the least amount of either phase (smaller next to a critical point).
inline void expect_pore_split(int nc, const CompVec& z, double t, double r, const CompVec& x,
                              const CompVec& y, double beta, double px, double py,
                              double distinct = 1e-3) {
  CompVec lnf_x, lnf_y;
  double rho_x = 0.0, rho_y = 0.0;
  pore_fugacities(nc, x, t, px, lnf_x, rho_x, 1);
  pore_fugacities(nc, y, t, py, lnf_y, rho_y, -1);
  double apart = 0.0;
  for (int i = 1; i <= nc; ++i) {
    EXPECT_NEAR((1.0 - beta) * x(i) + beta * y(i), z(i), 1e-12) << "component " << i;
    if (z(i) > 0.0) {
      EXPECT_NEAR(lnf_x(i), lnf_y(i), 1e-8) << "component " << i;
    }
    apart = std::fmax(apart, std::fabs(x(i) - y(i)));
  }
  EXPECT_GT(apart, distinct) << "a phase of its own";
  EXPECT_GT(std::fmin(beta, 1.0 - beta), distinct) << "beta " << beta;
  EXPECT_NEAR(py - px, pore_capillary_atm(nc, x, rho_x, y, rho_y, r), 1e-8 * py);
}

// Gibbs energy per mole over RT, less the pure-component terms, of x at its
// own pressure (sel: the root as pore_fugacities takes it).
inline double phase_gibbs(int nc, const CompVec& x, double t, double p, int sel) {
  CompVec lnf;
  double rho = 0.0;
  pore_fugacities(nc, x, t, p, lnf, rho, sel);
  double g = 0.0;
  for (int i = 1; i <= nc; ++i)
    if (x(i) > 0.0) g += x(i) * lnf(i);
  return g;
}

// The split's Gibbs energy per mole of feed over RT, on the scale of
// phase_gibbs, x the liquid at px and y the vapour at py: the vapour's excess
// pressure over the liquid's is held by the interface, so against the feed
// at P it counts as A_y + P V_y, that is G_y - (Py - Px) V_y (V by the
// volume-shifted density, R in cm3 atm).
inline double pore_split_gibbs(int nc, const CompVec& x, const CompVec& y, double beta, double t,
                               double px, double py) {
  CompVec lnf_y;
  double rho_y = 0.0;
  pore_fugacities(nc, y, t, py, lnf_y, rho_y, -1);
  return (1.0 - beta) * phase_gibbs(nc, x, t, px, 1) +
         beta * (phase_gibbs(nc, y, t, py, -1) - (py - px) / (rho_y * 82.057366 * t));
}

// A test that sets the pore radius and leaves it at 1 m.
class PoreRadiusTest : public testing::UiTest {
 protected:
  void TearDown() override {
    set_pore_radius(1.0);
    UiTest::TearDown();
  }
};

// A sample's oil with a fraction of its first swelling gas, dt above that
// experiment's temperature, and its bulk saturation pressure there: the
// sample opened as a user opens it. Call inside ASSERT_NO_FATAL_FAILURE.
struct sample_mixture {
  double t = 0.0, p_sat = 0.0;
  CompVec z;
};
inline void open_sample_mixture(int sample, double fraction, double dt, sample_mixture& m) {
  int gas = 0;
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(sample, gas, m.t));
  m.t += dt;
  m.z = testing::normalised_mixture(gas, fraction);
  set_pore_radius(1.0);
  const sat_out sat = program_saturation(m.z, m.t);
  ASSERT_EQ(sat.status, 0) << "sample " << sample;
  m.p_sat = sat.p_sat;
}

}  // namespace varnok::test
