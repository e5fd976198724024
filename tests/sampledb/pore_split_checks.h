// Checks of a pore flash's split against the pore's own equations, computed
// with the independent reference routines: the material balance, equal
// fugacities of every component the feed holds, the vapour 2 sigma / r
// above the liquid, and a phase of its own.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/arrays.h"
#include "tests/sampledb/pore_reference.h"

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

}  // namespace varnok::test
