#include "miscibility/critical_pressure.h"

#include <cmath>
#include <limits>
#include <vector>

#include "miscibility/fluid_checks.h"
#include "miscibility/mmp_work.h"
#include "miscibility/tieline_solver.h"
#include "miscibility/tieline_system.h"

namespace varnok {

namespace {

constexpr int kMaxHalvings = 30;
constexpr double kRelTol = 1e-9;       // successive estimates of Pc
constexpr double kSmallestLnK = 1e-7;  // below this the system is too near singular to help

// Pc of P = Pc + a2 h^2 + a3 h^3 through three points (h, P): a tie-line
// closes at a critical point with dP/d(ln K) = 0 there, so there is no
// linear term.
double extrapolate(const double h[3], const double p[3]) {
  // Differences remove Pc: (p_i - p_0) = a2 (h_i^2 - h_0^2) + a3 (h_i^3 - h_0^3)
  const double a11 = h[1] * h[1] - h[0] * h[0], a12 = h[1] * h[1] * h[1] - h[0] * h[0] * h[0];
  const double a21 = h[2] * h[2] - h[0] * h[0], a22 = h[2] * h[2] * h[2] - h[0] * h[0] * h[0];
  const double b1 = p[1] - p[0], b2 = p[2] - p[0];
  const double det = a11 * a22 - a12 * a21;
  const double a2 = (b1 * a22 - b2 * a12) / det;
  const double a3 = (a11 * b2 - a21 * b1) / det;
  return p[2] - a2 * h[2] * h[2] - a3 * h[2] * h[2] * h[2];
}

}  // namespace

bool mmp_critical_pressure(int nc, double t, double p_state, double& p_crit, bool& from_below) {
  from_below = false;
  if (nc < 2 || !mmp_pressure_usable(p_state)) return false;
  mmp_work_record& w = mmp_work;
  const std::vector<double> u_start(w.tl_unknowns.data(), w.tl_unknowns.data() + w.mmp_nunk);
  const std::vector<double> a_start(w.tl_alpha.data(), w.tl_alpha.data() + w.mmp_ntl);
  std::vector<double> u_last = u_start, a_last = a_start;  // the shortest converged tie-lines
  tieline_scan s;
  scan_tielines(nc, t, p_state, s);
  double h[3] = {0.0, 0.0, 0.0}, pts[3] = {0.0, 0.0, 0.0};
  int count = 0;
  double p = p_state, estimate = 0.0, best = 0.0, p_first = 0.0;
  double best_change = std::numeric_limits<double>::infinity();
  bool have_estimate = false;
  double target = s.lnk;
  for (int n = 0; n < kMaxHalvings; ++n) {
    target *= 0.5;
    if (!(std::fabs(target) >= kSmallestLnK)) break;
    double p_try = p, lnk = 0.0;
    int k = s.k, i = s.i, iterations = 0, st = 0;
    mmp_solve_tielines(nc, p_try, t, mmp_oil_z, mmp_light_gas, target, k, i, lnk, iterations, st);
    if (st != 0 || !mmp_pressure_usable(p_try)) break;
    p = p_try;
    u_last.assign(w.tl_unknowns.data(), w.tl_unknowns.data() + w.mmp_nunk);
    a_last.assign(w.tl_alpha.data(), w.tl_alpha.data() + w.mmp_ntl);
    const int k_before = s.k, i_before = s.i;
    scan_tielines(nc, t, p, s);
    if (s.k != k_before || s.i != i_before) {
      // Another tie-line or component holds the smallest K: start the fit anew.
      count = 0;
      have_estimate = false;
      best_change = std::numeric_limits<double>::infinity();
      target = s.lnk;
      continue;
    }
    h[0] = h[1], h[1] = h[2], h[2] = s.lnk;
    pts[0] = pts[1], pts[1] = pts[2], pts[2] = p;
    if (count == 0) p_first = p;
    from_below = p > p_first;
    if (++count < 3) continue;
    const double pc = extrapolate(h, pts);
    if (!mmp_pressure_usable(pc)) break;
    if (have_estimate) {
      const double change = std::fabs(pc - estimate);
      if (change <= kRelTol * pc) {
        best = pc;
        best_change = change;
        break;
      }
      // Close to the critical point the near-singular system takes over and
      // the estimates scatter again: stop at the one that moved least.
      if (change < best_change) {
        best_change = change;
        best = pc;
      } else if (std::isfinite(best_change)) {
        break;
      }
    }
    estimate = pc;
    have_estimate = true;
  }
  // The results read the shortest converged tie-lines: the critical
  // composition they name is the one that closes. Without an estimate, the
  // state as it came in.
  const std::vector<double>& u_end = have_estimate ? u_last : u_start;
  const std::vector<double>& a_end = have_estimate ? a_last : a_start;
  for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) = u_end[std::size_t(j - 1)];
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) w.tl_alpha(tl) = a_end[std::size_t(tl - 1)];
  if (!have_estimate) return false;
  p_crit = std::isfinite(best_change) ? best : estimate;
  return true;
}

}  // namespace varnok
