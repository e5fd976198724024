// The pore's equations for the tests, built on
// the fugacity, density and interfacial-tension routines alone: equal
// fugacities of the two phases, each at its own pressure (the liquid on its
// liquid root, the vapour on its vapour root: in the pore the liquid below
// the vapour's pressure may stand on a root that is not its stable one in
// bulk), with the vapour above the liquid by 2 sigma / r (sigma from the
// parachor rule).
#pragma once

#include <algorithm>
#include <cmath>

#include "core/arrays.h"
#include "tests/sampledb/stability_reference.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok::test {

// ln f_i of x at (t, p) on root selector sel (0 its root of lowest Gibbs
// energy, 1 the liquid root, -1 the vapour root), and its molar density
// (mol/cm3).
inline void pore_fugacities(int nc, const CompVec& x, double t, double p, CompVec& lnf,
                            double& rho, int sel = 0) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 1, sel, flag, t, p, z, x.head(nc), lnphi, dt, dp, dn, aux);
  for (int i = 1; i <= nc; ++i) lnf(i) = std::log(x(i)) + lnphi(i) + std::log(p);
  double zs = z, density = 0.0, mm = 0.0, volume = 0.0;
  volume_translated_density(nc, x.view(), zs, t, p, density, mm, volume);
  rho = 1.0 / volume;
}

// 2 sigma / r in atm between x and y (molar densities rho, mol/cm3), r in m.
inline double pore_capillary_atm(int nc, const CompVec& x, double rho_x, const CompVec& y,
                                 double rho_y, double r) {
  double sigma = 0.0;  // mN/m
  ift_macleod_sugden(nc, x.view(), rho_x, y.view(), rho_y, sigma);
  return 2.0 * std::fabs(sigma) * 1e-3 / r / 101325.0;
}

// How far a point of a pore line (liquid at p_liq, vapour at p_vap, K-values
// k, phase fraction beta of the phase k multiplies) misses the pore's
// equations: the largest ln f difference, or the miss of the capillary
// pressure relative to the higher pressure; either phase may be the vapour.
inline double pore_point_miss(int nc, const CompVec& z, double beta, double t, double p_liq,
                              double p_vap, const CompVec& k, double r) {
  CompVec x, y;
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= nc; ++i) {
    x(i) = z(i) / (1.0 - beta + beta * k(i));
    y(i) = k(i) * x(i);
    sx += x(i);
    sy += y(i);
  }
  for (int i = 1; i <= nc; ++i) {
    x(i) /= sx;
    y(i) /= sy;
  }
  double best = 1e300;
  for (int roles = 0; roles <= 1; ++roles) {  // 0: x the liquid
    const double p_x = roles == 0 ? p_liq : p_vap, p_y = roles == 0 ? p_vap : p_liq;
    CompVec lnf_x, lnf_y;
    double rho_x = 0.0, rho_y = 0.0;
    pore_fugacities(nc, x, t, p_x, lnf_x, rho_x, roles == 0 ? 1 : -1);
    pore_fugacities(nc, y, t, p_y, lnf_y, rho_y, roles == 0 ? -1 : 1);
    double miss = std::max(std::fabs(sx - 1.0), std::fabs(sy - 1.0));
    for (int i = 1; i <= nc; ++i) miss = std::max(miss, std::fabs(lnf_x(i) - lnf_y(i)));
    const double pcap = pore_capillary_atm(nc, x, rho_x, y, rho_y, r);
    miss = std::max(miss, std::fabs(p_vap - p_liq - pcap) / std::max(p_liq, p_vap));
    best = std::min(best, miss);
  }
  return best;
}

}  // namespace varnok::test
