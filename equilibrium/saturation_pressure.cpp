#include "equilibrium/saturation_pressure.h"

#include <cmath>

#include "equilibrium/flash_kernel.h"
#include "equilibrium/saturation_search.h"
#include "equilibrium/stability_test.h"
#include "equilibrium/stability_trials.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

// Just below the cricondentherm the feed is unstable only in a narrow
// pressure window that the coarse scan can step over: where it finds no
// unstable pressure, a scan at this ratio looks again.
constexpr double kFineScanRatio = 0.97;
constexpr int kSolveRounds = 8;
constexpr double kPolishWindow = 1e-3;  // how far above it a root may lie
constexpr double kTmProof = 1e-12;      // tm below which a trial point proves instability
// How test_at runs the near-pure trials: not at all (kNoNearPure), as
// screens, or each followed to its end.
constexpr stability_mode kScreen = stability_mode::screen;
constexpr stability_mode kToProof = stability_mode::stop_at_proof;
constexpr double kMaxLnpStep = 0.3;
constexpr double kMaxLnkStep = 2.0;

SatMat jac;  // kept off the stack: 41 x 41 doubles

// What the stability test says at one pressure.
struct scan_point {
  double p = 0.0;  // atm
  bool unstable = false;
  CompVec trial;         // the trial that proved it unstable
  bool vapour = false;   // that trial is the vapour-like Wilson one or lighter than the feed
};

// Stability of the feed at p: the trial warm first where one is given (the
// unstable trial of a nearby pressure, which near the boundary stays on
// its stationary point where a far start may run to the feed), then the
// shared trial set. close: the warm trial is followed to its stationary
// point even next to the feed, and any point of it below -kTmProof proves
// instability (next to the critical point tm stays small); so do the
// Wilson trials and every component nearly pure, each followed to its end. False when the
// feed cannot be evaluated.
bool test_at(int nc, const CompVec& z, double t, double p, const CompVec* warm, scan_point& s,
             bool close = false, std::optional<stability_mode> near_pure = kScreen) {
  s.p = p;
  s.unstable = false;
  if (warm != nullptr) {
    CompVec d;
    double z_feed = 0.0;
    if (!feed_reference(nc, z, t, p, d, z_feed)) return false;
    CompVec w = *warm;
    int stage = 0, unstable = 0;
    double tm = 0.0;
    stability_test(close ? stability_mode::followed : kToProof, stage, unstable, t, p, w, z, d, tm);
    if (unstable == 1 || (close && tm < -kTmProof)) {
      s.unstable = true;
      s.trial = w;
      return true;
    }
  }
  stability_verdict v;
  if (!feed_stability(nc, z, t, p, close ? stability_mode::followed : kToProof,
                      close ? kToProof : near_pure, v, close, close ? kTmProof : 0.0))
    return false;
  s.unstable = v.unstable;
  s.vapour = v.vapour;
  if (v.unstable) s.trial = v.trial;
  return true;
}

// Whether the feed is stable just above a root p whose incipient phase is
// inc: the incipient phase itself first (the root is the highest boundary
// of that phase only where the phase stays stable above it), then both
// Wilson trials, each followed to its end, and the near-pure screens; a
// trial that falls into the incipient phase ends there. Next to the
// critical point, where inc is close to the feed, the trials alone decide.
// False also when the feed cannot be evaluated.
bool stable_above(int nc, const CompVec& z, double t, double p, const CompVec& inc) {
  stability_verdict v;
  const CompVec known[1] = {inc};
  return feed_stability_from(nc, z, t, p, {}, known, kToProof, kScreen, v) && !v.unstable;
}

// The trial w at p followed to its stationary point, as the start of the
// incipient phase; false when it shows no instability there.
// The feed's reference d at p, where the caller has it.
bool converge_trial(const CompVec& z, double t, double p, const CompVec& d, CompVec& w) {
  int stage = 0, unstable = 0;
  double tm = 0.0;
  stability_test(stability_mode::to_end, stage, unstable, t, p, w, z, d, tm);
  return unstable == 1;
}

bool converge_trial(int nc, const CompVec& z, double t, double p, CompVec& w) {
  CompVec d;
  double z_feed = 0.0;
  if (!feed_reference(nc, z, t, p, d, z_feed)) return false;
  return converge_trial(z, t, p, d, w);
}

// Newton on u = (ln K, ln P) from u; true when converged to a finite,
// non-trivial point.
bool newton(int nc, const CompVec& z, double t, SatVec& u) {
  const int n1 = nc + 1;
  CompVec w, lnphi_w, dt_w, dp_w, aux_w, lnphi_z, dt_z, dp_z, aux_z;
  CompMat& dn_w = fluid.eos_out1.dlnphi_dn;
  CompMat& dn_z = fluid.eos_out2.dlnphi_dn;
  SatVec f;
  double last_norm = HUGE_VAL;
  bool last_full = false;  // the last step was not capped
  for (int it = 1; it <= kSaturationNewtonIterations; ++it) {
    const double p = std::exp(u(n1));
    double sw = 0.0;
    for (int i = 1; i <= nc; ++i) {
      w(i) = z(i) * std::exp(u(i));
      sw += w(i);
    }
    if (!std::isfinite(p) || !std::isfinite(sw) || !(sw > 0.0)) return false;
    double zw = 0.0, zz = 0.0;
    int flag = 0;
    // Neither phase's temperature derivatives nor the feed's composition
    // derivatives enter the Jacobian.
    fugacity_dispatch_dp(nc, 0, flag, t, p, zw, w.head(nc), true, lnphi_w, dt_w, dp_w, dn_w,
                         aux_w);
    fugacity_dispatch_dp(nc, 0, flag, t, p, zz, z.head(nc), false, lnphi_z, dt_z, dp_z, dn_z,
                         aux_z);
    if (!(zw > 0.0) || !(zz > 0.0) || !std::isfinite(zw) || !std::isfinite(zz)) return false;

    saturation_system(nc, u, w, sw, p, p, {lnphi_w, dp_w, &dn_w}, {lnphi_z, dp_z}, jac, f);
    double norm = 0.0, scale = 1.0;
    if (!saturation_newton_update(nc, z, jac, f, u, norm, scale)) return false;
    if (scale == 1.0 && norm < kSaturationStepConverged) return true;
    if (scale == 1.0 && norm < kRoundingFloor && norm > 0.5 * last_norm) return true;
    // Away from the critical point Newton converges quadratically: after a
    // full step the next would be about norm^3 / last_norm^2, and below
    // kSaturationStepConverged this point is as good.
    if (scale == 1.0 && last_full && last_norm < kQuadraticStart && norm < kQuadraticWindow &&
        norm * norm * norm < kSaturationStepConverged * last_norm * last_norm &&
        far_from_critical(nc, z, u))
      return true;
    last_full = scale == 1.0;
    last_norm = norm;
  }
  return false;
}

// Newton from one start; true with the saturation pressure in ps and the
// incipient phase in w.
bool newton_from(int nc, const CompVec& z, double t, double p, CompVec start, double& ps,
                 CompVec& w) {
  double sum = 0.0;
  normalize_comp(nc, start.view(), sum);
  if (!(sum > 0.0) || !std::isfinite(sum)) return false;
  SatVec u;
  for (int i = 1; i <= nc; ++i) u(i) = z(i) > 0.0 ? std::log(start(i) / z(i)) : 0.0;
  u(nc + 1) = std::log(p);
  if (!newton(nc, z, t, u)) return false;
  ps = std::exp(u(nc + 1));
  for (int i = 1; i <= nc; ++i) w(i) = z(i) * std::exp(u(i));
  normalize_comp(nc, w.view(), sum);
  return std::isfinite(ps);
}

// Newton at the unstable end s of a bracket from the trial that proved the
// feed unstable, as it stopped, then from the Wilson trial of the other
// kind and from that trial, each followed to its stationary point (near the
// critical point the first may run to the trivial solution); a root is
// taken only between s.p and p_top (another boundary than the one sought
// otherwise).
bool solve_from(int nc, const CompVec& z, double t, const scan_point& s, double p_top,
                double p_low, double& ps, CompVec& w) {
  auto inside = [&] { return ps >= s.p * (1.0 - 1e-9) && ps <= p_top && ps > p_low; };
  if (newton_from(nc, z, t, s.p, s.trial, ps, w) && inside()) return true;
  CompVec d, lnk, vapour, liquid;
  double z_feed = 0.0;
  if (!feed_reference(nc, z, t, s.p, d, z_feed)) return false;
  wilson_lnk(nc, t, s.p, lnk);
  wilson_trials(nc, d, lnk, vapour, liquid);
  CompVec starts[2] = {s.vapour ? liquid : vapour, s.trial};
  for (CompVec& start : starts)
    if (converge_trial(z, t, s.p, d, start) && newton_from(nc, z, t, s.p, start, ps, w) &&
        inside())
      return true;
  return false;
}

}  // namespace

bool far_from_critical(int nc, const CompVec& z, const SatVec& u) {
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0 && std::fabs(u(i)) >= kClearOfCritical) return true;
  return false;
}

void saturation_pressure_direct(int nc, const CompVec& z, double t, double p_low, double p_high,
                                double& p, CompVec& w, int& status) {
  // Scan: the first unstable pressure from the top, the last stable above it.
  scan_point upper, lower;
  if (!test_at(nc, z, t, p_high, nullptr, upper)) {
    status = 3;
    return;
  }
  if (upper.unstable) {
    status = 1;
    return;
  }
  scan_point verified = upper;  // stable to the scan's trials, screens included
  bool found = false;
  for (double pk = p_high * kScanRatio; pk > p_low; pk *= kScanRatio) {
    if (!test_at(nc, z, t, pk, nullptr, lower)) {
      status = 3;
      return;
    }
    if (lower.unstable) {
      found = true;
      break;
    }
    upper = verified = lower;
  }
  if (!found) {
    // The Wilson trials at the finer ratio, which find such a window.
    upper = verified;
    for (double pk = p_high * kFineScanRatio; pk > p_low && !found; pk *= kFineScanRatio) {
      if (!test_at(nc, z, t, pk, nullptr, lower, false, kNoNearPure)) {
        status = 3;
        return;
      }
      if (lower.unstable)
        found = true;
      else
        upper = lower;
    }
    if (!found) {
      status = 2;
      return;
    }
    // The lowest coarse point above it was screened as well.
    while (verified.p * kScanRatio > upper.p) verified.p *= kScanRatio;
  }

  // Narrow the bracket by bisection in ln P, then Newton from the unstable
  // end. A root in the bracket is the highest boundary only when the feed
  // is stable just above it (a second boundary close above, of a phase
  // that Newton's start did not follow, moves the bracket up instead). The
  // bracket is narrowed with the Wilson trials first; where Newton then
  // fails, the stable end is tested again with the whole set, as a second
  // liquid may make the feed unstable there, and the narrowing repeats
  // with the whole set.
  {
    // Newton straight from the scan's bracket first, which mostly lands on
    // the root; the narrowing costs a stability test per halving.
    double ps = 0.0;
    CompVec inc;
    if (solve_from(nc, z, t, lower, upper.p * (1.0 + 1e-9), p_low, ps, inc) &&
        stable_above(nc, z, t, ps * (1.0 + kAboveRoot), inc)) {
      p = ps;
      w = inc;
      status = 0;
      return;
    }
  }
  bool whole_set = false;
  for (int round = 0; round < kSolveRounds; ++round) {
    while (upper.p / lower.p > kBracketRatio) {
      scan_point mid;
      if (!test_at(nc, z, t, std::sqrt(upper.p * lower.p), nullptr, mid, false,
                   whole_set ? std::optional(kToProof) : kNoNearPure))
        break;
      (mid.unstable ? lower : upper) = mid;
    }
    double ps = 0.0;
    CompVec inc;
    const bool solved = solve_from(nc, z, t, lower, upper.p * (1.0 + 1e-9), p_low, ps, inc);
    if (solved && stable_above(nc, z, t, ps * (1.0 + kAboveRoot), inc)) {
      p = ps;
      w = inc;
      status = 0;
      return;
    }
    scan_point above;
    if (solved) {
      if (!test_at(nc, z, t, ps * (1.0 + kAboveRoot), nullptr, above, false, kToProof) ||
          !above.unstable)
        break;
      if (!(above.p < upper.p)) break;
      lower = above;
      continue;
    }
    if (whole_set) break;
    whole_set = true;
    if (upper.p < verified.p) {
      if (!test_at(nc, z, t, upper.p, nullptr, above, false, kToProof)) break;
      if (above.unstable) {
        lower = above;
        upper = verified;
        continue;
      }
    }
    // Where a Wilson trial proved the unstable end unstable, a second liquid
    // may be what makes it unstable up to the boundary: Newton again from
    // the near-pure trial that finds it, followed to its end.
    CompVec d;
    double z_feed = 0.0;
    stability_verdict v;
    if (!feed_reference(nc, z, t, lower.p, d, z_feed)) break;
    near_pure_trials(nc, z, d, z_feed, t, lower.p, kToProof, v, true);
    if (!v.unstable) break;
    lower.trial = v.trial;
    lower.vapour = v.vapour;
  }

  // Newton cannot decide (near the critical point it converges to the
  // feed or not at all): the boundary by bisection on the stability verdict,
  // the incipient phase from the last unstable trial.
  // The stable end may have been judged by the ordinary test, which misses
  // the weak instability next to the critical point: while the close test
  // finds it unstable, the bracket moves up (up to the screened scan point).
  while (true) {
    while (upper.p < verified.p) {
      scan_point again;
      if (!test_at(nc, z, t, upper.p, &lower.trial, again, true, kToProof) || !again.unstable)
        break;
      lower = again;
      upper.p = std::fmin(verified.p, upper.p * kBracketRatio);
    }
    // The screened scan point itself may be unstable to the close test (a
    // boundary just above a scan pressure): the bracket then moves on
    // towards the scan point above it.
    if (upper.p < verified.p || !(verified.p < p_high)) break;
    scan_point again;
    if (!test_at(nc, z, t, verified.p, &lower.trial, again, true, kToProof) || !again.unstable)
      break;
    lower = again;
    verified.p = std::fmin(p_high, verified.p / kScanRatio);
    upper.p = std::fmin(verified.p, lower.p * kBracketRatio);
  }
  while (upper.p / lower.p - 1.0 > kBoundaryTolerance) {
    scan_point mid;
    if (!test_at(nc, z, t, std::sqrt(upper.p * lower.p), &lower.trial, mid, true, kToProof)) break;
    (mid.unstable ? lower : upper) = mid;
  }
  // Newton once more from next to the boundary, where its start is close:
  // the verdict itself sees a weak instability only from tm < -kUnstableTm on, so
  // the root may lie a little above the bisected boundary.
  double ps = 0.0;
  CompVec inc;
  if (solve_from(nc, z, t, lower, upper.p * (1.0 + kPolishWindow), p_low, ps, inc)) {
    if (stable_above(nc, z, t, ps * (1.0 + kAboveRoot), inc)) {
      p = ps;
      w = inc;
      status = 0;
      return;
    }
  }
  inc = lower.trial;
  if (!converge_trial(nc, z, t, lower.p, inc)) inc = lower.trial;
  double sum = 0.0;
  normalize_comp(nc, inc.view(), sum);
  p = lower.p;
  w = inc;
  status = 0;
}

bool saturation_newton_update(int nc, const CompVec& z, SatMat& jac, SatVec& f, SatVec& u,
                              double& norm, double& scale) {
  static Vec<int, kSatDim> ipvt;
  const int n1 = nc + 1;
  int status = 0;
  lu_factor(kSatDim, n1, ipvt.view(), jac.view(), status);
  if (status != 0) return false;
  lu_solve(kSatDim, n1, ipvt.view(), jac.view(), f.head(n1));

  scale = 1.0;
  norm = 0.0;
  double umax = 0.0;
  for (int i = 1; i <= n1; ++i) {
    if (!std::isfinite(f(i))) return false;
    const double cap = i == n1 ? kMaxLnpStep : kMaxLnkStep;
    if (std::fabs(f(i)) * scale > cap) scale = cap / std::fabs(f(i));
  }
  for (int i = 1; i <= n1; ++i) {
    u(i) += scale * f(i);
    norm += f(i) * f(i);
  }
  norm = std::sqrt(norm);
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0) umax = std::fmax(umax, std::fabs(u(i)));
  return umax >= kSaturationTrivialLnK;
}

}  // namespace varnok
