// Injection-gas continuation: the gas of the key tie-line system moves from
// the pure light component to the injection gas in steps ds of the whole
// difference, sized by the rates of the last step, until the gap is closed.
#include <algorithm>
#include <cmath>

#include "miscibility/fluid_checks.h"
#include "miscibility/gas_continuation.h"
#include "miscibility/mmp_work.h"
#include "miscibility/tieline_solver.h"
#include "miscibility/tieline_system.h"

namespace varnok {

namespace {

constexpr double kDsMin = 0.001, kDsMax = 0.1;
constexpr int kMaxSteps = 2000;      // ds at its floor closes the gap in 1,000
constexpr double kNoGap = 1e-8;      // a gas this close to the light gas is set at once
constexpr int kMaxMoves = 10000;     // moves away from the critical point within one step

void keep_accepted(const mmp_work_record& w) {
  mmp_work_record& m = mmp_work;
  for (int j = 1; j <= w.mmp_nunk; ++j) m.tl_unknowns_saved(j) = m.tl_unknowns(j);
  for (int t = 1; t <= w.mmp_ntl; ++t) m.tl_alpha_saved(t) = m.tl_alpha(t);
}

}  // namespace

int mmp_gas_continuation(int nc, double t, double& p, double& p_prev, int& k, double& length,
                         int& i, double& lnk) {
  constexpr int kFailed = -4;
  mmp_work_record& w = mmp_work;
  const int nb = w.mmp_nb, nunk = w.mmp_nunk, ntl = w.mmp_ntl;

  keep_accepted(w);
  bool done = false;
  double p_c = p, ds = kDsMin;
  tieline_scan c;
  scan_tielines(nc, t, p, c);
  const CompVec g_start = mmp_light_gas;
  CompVec d, a;
  for (int j = 1; j <= nc; ++j) d(j) = mmp_gas_z(j) - g_start(j);
  double lambda = 0.0;  // the part of the gap closed by the accepted tie-lines
  double gap2 = 0.0;
  for (int j = 1; j <= nc; ++j) gap2 += d(j) * d(j);
  const bool no_gap = std::sqrt(gap2) <= kNoGap;
  int n = 0, iterations = 0, st = 0;

  for (;;) {
    if (n >= kMaxSteps) return kFailed;
    int k_prev = c.k;
    scan_tielines(nc, t, p, c);

    // Keep the shortest tie-line off its critical point.
    double p_new = p;
    for (int moves = 0; std::fabs(c.lnk) < 3.0; ++moves) {
      if (moves >= kMaxMoves) return kFailed;
      p_c = p;
      const double target = 1.05 * c.lnk;
      mmp_solve_tielines(nc, p, t, mmp_oil_z, mmp_light_gas, target, c.k, c.i, c.lnk, iterations,
                         st);
      if (st != 0) {
        p = p_c;
        p_new = p_c;
        break;
      }
      if (!mmp_pressure_usable(p)) return kFailed;
      if (c.k == k_prev) {
        // Another 5 % in ln K from the step's start.
        k_prev = c.k;
        scan_tielines(nc, t, p, c);
        p_new = p;
        continue;
      }
      // The shortest tie-line changed: back off in pressure instead.
      for (int drops = 0;; ++drops) {
        if (drops >= kMaxMoves) return kFailed;
        p -= 1.0;
        if (!(p > 0.0)) return kFailed;
        mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
        scan_tielines(nc, t, p, c);
        if (st != 0 || std::fabs(c.lnk) >= 5.0) break;
      }
      p_new = p;
      break;
    }
    p = p_new;
    ++n;

    // Step fraction from the secant rates of the last step.
    if (n == 1) {
      ds *= 1.5;
    } else {
      double m = 0.0;
      for (int j = 1; j <= nunk; ++j) {
        w.tl_secant(j) = (w.tl_unknowns(j) - w.tl_unknowns_saved(j)) / ds;
        m = std::max(m, std::fabs(w.tl_secant(j)));
      }
      for (int tl = 1; tl <= ntl; ++tl) {
        a(tl) = std::fabs(w.tl_alpha(tl) - w.tl_alpha_saved(tl)) / ds;
        m = std::max(m, a(tl));
      }
      ds = 0.05 / m * (iterations > 3 ? 0.5 : 1.5);
    }
    // A rate of zero takes the longest step, one that is not a number the shortest.
    if (std::isnan(ds)) ds = kDsMin;
    ds = std::max(kDsMin, std::min(kDsMax, ds));
    ds = std::min(ds, 1.0 - lambda);

    keep_accepted(w);
    p_c = p;

    // The last step lands on the injection gas itself.
    const double lambda_new = no_gap ? 1.0 : lambda + ds;
    double lowest = 1.0;
    for (int j = 1; j <= nc; ++j) {
      mmp_light_gas(j) = g_start(j) + lambda_new * d(j);
      lowest = std::min(lowest, mmp_light_gas(j));
    }
    if (lowest < 0.0 || !(lambda_new < 1.0)) {
      mmp_light_gas = mmp_gas_z;
      done = true;
    }

    if (n >= 2) {
      for (int j = 1; j <= nunk; ++j) {
        const double v = w.tl_unknowns_saved(j) + ds * w.tl_secant(j);
        if (v >= 0.0 || j == nb) w.tl_unknowns(j) = v;
      }
      for (int tl = 1; tl <= ntl; ++tl) {
        const double v = w.tl_alpha_saved(tl) + ds * a(tl);
        if (v >= -2.0 && v <= 2.0) w.tl_alpha(tl) = v;
      }
    }

    // Corrector, with two fallbacks.
    bool solved = false;
    if (c.length < 0.2 && c.k == k_prev) {
      mmp_solve_tielines(nc, p, t, mmp_oil_z, mmp_light_gas, 0.99 * c.lnk, c.k, c.i, c.lnk,
                         iterations, st);
      solved = st == 0;
    } else {
      mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
      solved = st == 0;
    }
    if (!solved) {
      mmp_solve_tielines(nc, p, t, mmp_oil_z, mmp_light_gas, c.lnk + 0.1, c.k, c.i, c.lnk,
                         iterations, st);
      solved = st == 0;
    }
    if (!solved) {
      mmp_tieline_update(nc, p, t, mmp_oil_z, mmp_light_gas, iterations, st);
      if (st != 0) return kFailed;
    }
    if (!mmp_pressure_usable(p)) return kFailed;
    if (c.lnk > -1.0) return kFailed;

    lambda = lambda_new;
    p_c = p;
    scan_tielines(nc, t, p, c);
    if (done) break;
  }

  tieline_scan out;
  scan_tielines(nc, t, p, out);
  k = out.k, length = out.length, i = out.i, lnk = out.lnk;
  mmp_save_state(p, p_prev);
  return 0;
}

}  // namespace varnok
