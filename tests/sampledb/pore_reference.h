// An independent criterion for a feed in a pore, built on the fugacity,
// density and interfacial-tension routines alone: the trial phase stands
// above the feed by 2 sigma / r when it is the lighter and below it when it
// is the denser, and only a stationary point of plain successive
// substitution at that pressure (equal fugacities there) with tm < -1e-12
// proves the feed unstable.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/arrays.h"
#include "tests/sampledb/stability_reference.h"
#include "thermo/fluid_record.h"
#include "thermo/phase_properties.h"

namespace varnok::test {

// ln f_i of x at (t, p), and the molar density (mol/cm3) for sigma. sel 0:
// the root of lowest Gibbs energy by the reference's own root choice; 1 the
// liquid root, -1 the vapour root (in the pore the liquid below the vapour's
// pressure may stand on a root that is not its stable one in bulk).
inline void pore_fugacities(int nc, const CompVec& x, double t, double p, CompVec& lnf, double& rho,
                            int sel = 0) {
  CompVec lnphi;
  double z = 0.0;
  if (sel == 0) {
    reference_lnphi(nc, x, t, p, lnphi, z);
  } else {
    CompVec dt, dp, aux;
    static CompMat dn;
    int flag = 0;
    fugacity_dispatch(nc, 1, sel, flag, t, p, z, x.head(nc), lnphi, dt, dp, dn, aux);
  }
  for (int i = 1; i <= nc; ++i) lnf(i) = std::log(x(i)) + lnphi(i) + std::log(p);
  double zs = z, density = 0.0, mm = 0.0, volume = 0.0;
  volume_translated_density(nc, x.view(), zs, t, p, density, mm, volume);
  rho = 1.0 / volume;
}

// 2 sigma / r in atm between x and y (molar densities, mol/cm3).
inline double pore_capillary_atm(int nc, const CompVec& x, double rho_x, const CompVec& y,
                                 double rho_y, double r) {
  double sigma = 0.0;
  ift_macleod_sugden(nc, x.view(), rho_x, y.view(), rho_y, sigma);
  return 2.0 * std::fabs(sigma) * 1e-3 / r / 101325.0;
}

// Whether z at p stands unstable in a pore of radius r (m); trials from
// warm (where given), the Wilson estimates and each component nearly pure,
// or from warm alone with warm_only. reached, where given, takes the
// composition a trial ended at (the feed or a stationary point), and
// reached_p its pressure; both are left as they were where none converged.
// passes: substitution steps per trial; next to a critical point, where the
// incipient phase is close to the feed, plain substitution needs many more.
// feed_sel: the feed's root as pore_fugacities takes it (1 a liquid held
// below its incipient vapour on its liquid root).
inline bool reference_pore_unstable(int nc, const CompVec& z, double t, double p, double r,
                                    const CompVec* warm = nullptr, bool warm_only = false,
                                    CompVec* reached = nullptr, double* reached_p = nullptr,
                                    int passes = 4000, int feed_sel = 0) {
  CompVec lnf_z;
  double rho_z = 0.0;
  pore_fugacities(nc, z, t, p, lnf_z, rho_z, feed_sel);
  double mz = 0.0;
  for (int i = 1; i <= nc; ++i) mz += z(i) * fluid.mw(i);
  std::vector<CompVec> starts;
  if (warm_only) {
    if (warm != nullptr) starts.push_back(*warm);
  } else {
    starts = reference_trial_starts(nc, z, t, p, warm);
  }
  for (CompVec big_w : starts) {
    double p_w = p;
    for (int it = 0; it < passes; ++it) {
      double s = 0.0;
      for (int i = 1; i <= nc; ++i) s += big_w(i);
      CompVec w;
      for (int i = 1; i <= nc; ++i) w(i) = big_w(i) / s;
      CompVec lnf_w;
      double rho_w = 0.0;
      // The trial's pressure is p +- 2 sigma / r with sigma at that pressure.
      // In a tight pore the plain fixed point can swing between two
      // pressures without settling: each swing halves the move, and a
      // trial whose pressure never settles proves nothing.
      bool settled = false;
      double relax = 1.0, last_move = 0.0;
      for (int pass = 0; pass < 400 && !settled; ++pass) {
        pore_fugacities(nc, w, t, p_w, lnf_w, rho_w);
        double mw = 0.0;
        for (int i = 1; i <= nc; ++i) mw += w(i) * fluid.mw(i);
        const bool lighter = mw * rho_w < mz * rho_z;
        const double next_p =
            p + (lighter ? 1.0 : -1.0) * pore_capillary_atm(nc, z, rho_z, w, rho_w, r);
        const double move = next_p - p_w;
        settled = std::fabs(move) < 1e-13 * p;
        if (move * last_move < 0.0) relax *= 0.5;
        last_move = move;
        p_w = settled ? next_p : p_w + relax * move;
        if (!(p_w > 0.0)) break;
      }
      if (!settled || !(p_w > 0.0)) break;
      pore_fugacities(nc, w, t, p_w, lnf_w, rho_w);
      double tm = 1.0, change = 0.0, trivial = 0.0;
      CompVec next;
      for (int i = 1; i <= nc; ++i) {
        if (!(z(i) > 0.0)) continue;
        const double lnphi_p = lnf_w(i) - std::log(w(i));  // ln phi + ln p
        tm += big_w(i) * (std::log(big_w(i)) + lnphi_p - lnf_z(i) - 1.0);
        next(i) = std::exp(lnf_z(i) - lnphi_p);
        change = std::fmax(change, std::fabs(std::log(next(i) / big_w(i))));
        trivial += (w(i) - z(i)) * (w(i) - z(i));
      }
      // Where the trial ends: at the feed, or at a stationary point.
      if (trivial < 1e-14 || change < 1e-11) {
        if (reached != nullptr) *reached = w;
        if (reached_p != nullptr) *reached_p = p_w;
      }
      if (trivial < 1e-14) break;
      if (change < 1e-11) {
        if (tm < -1e-12) return true;
        break;
      }
      big_w = next;
    }
  }
  return false;
}

// The two phases of a line point from its K-values, x = z / (1 - beta +
// beta k) and y = k x, as amounts (not normalised), with their sums.
inline void phases_from_k(int nc, const CompVec& z, double beta, const CompVec& k, CompVec& x,
                          CompVec& y, double& sx, double& sy) {
  sx = 0.0;
  sy = 0.0;
  for (int i = 1; i <= nc; ++i) {
    x(i) = z(i) / (1.0 - beta + beta * k(i));
    y(i) = k(i) * x(i);
    sx += x(i);
    sy += y(i);
  }
}

// How far a point of a pore line (liquid at p_liq, vapour at p_vap, K-values
// k, phase fraction beta of the phase k multiplies) misses the pore's
// equations with x = z / (1 - beta + beta k) the liquid (roles 0) or the
// vapour (roles 1): the largest ln f difference, or the miss of the
// capillary pressure relative to the higher pressure. The liquid is on its
// liquid root; the vapour on its vapour root or on its root of lowest Gibbs
// energy (a liquid-like phase in the vapour's role, where the line bounds
// two liquids, stays on its stable liquid root where a vapour root appears).
inline double pore_point_roles_miss(int nc, const CompVec& z, double beta, double t, double p_liq,
                                    double p_vap, const CompVec& k, double r, int roles) {
  CompVec x, y;
  double sx = 0.0, sy = 0.0;
  phases_from_k(nc, z, beta, k, x, y, sx, sy);
  for (int i = 1; i <= nc; ++i) {
    x(i) /= sx;
    y(i) /= sy;
  }
  const double p_x = roles == 0 ? p_liq : p_vap, p_y = roles == 0 ? p_vap : p_liq;
  double best = HUGE_VAL;
  for (const int vapour_sel : {-1, 0}) {
    CompVec lnf_x, lnf_y;
    double rho_x = 0.0, rho_y = 0.0;
    pore_fugacities(nc, x, t, p_x, lnf_x, rho_x, roles == 0 ? 1 : vapour_sel);
    pore_fugacities(nc, y, t, p_y, lnf_y, rho_y, roles == 0 ? vapour_sel : 1);
    double miss = std::max(std::fabs(sx - 1.0), std::fabs(sy - 1.0));
    for (int i = 1; i <= nc; ++i) miss = std::max(miss, std::fabs(lnf_x(i) - lnf_y(i)));
    const double pcap = pore_capillary_atm(nc, x, rho_x, y, rho_y, r);
    best = std::min(best,
                    std::max(miss, std::fabs(p_vap - p_liq - pcap) / std::max(p_liq, p_vap)));
  }
  return best;
}

// The same in whichever roles fit.
inline double pore_point_miss(int nc, const CompVec& z, double beta, double t, double p_liq,
                              double p_vap, const CompVec& k, double r) {
  return std::min(pore_point_roles_miss(nc, z, beta, t, p_liq, p_vap, k, r, 0),
                  pore_point_roles_miss(nc, z, beta, t, p_liq, p_vap, k, r, 1));
}

// The pressure the feed of such a point stands at: the feed is x on a
// bubble-side line (beta 0) and y on a dew-side one (beta 1), and takes the
// liquid's or the vapour's pressure by the roles that fit. The incipient
// phase stands 2 sigma / r above or below it, so a check of the feed on
// either side of the point moves the feed's own pressure.
inline double pore_feed_pressure(int nc, const CompVec& z, double beta, double t, double p_liq,
                                 double p_vap, const CompVec& k, double r) {
  const bool x_liquid = pore_point_roles_miss(nc, z, beta, t, p_liq, p_vap, k, r, 0) <=
                        pore_point_roles_miss(nc, z, beta, t, p_liq, p_vap, k, r, 1);
  const bool feed_is_x = beta < 0.5;
  return feed_is_x == x_liquid ? p_liq : p_vap;
}

}  // namespace varnok::test
