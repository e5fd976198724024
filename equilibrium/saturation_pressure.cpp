#include "equilibrium/saturation_pressure.h"

#include <cmath>

#include "equilibrium/flash_kernel.h"
#include "equilibrium/stability_test.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

constexpr int kDim = MAXNC + 1;  // ln K_1..ln K_nc, ln P
using SatVec = Vec<double, kDim>;
using SatMat = Mat<double, kDim, kDim>;

constexpr double kScanRatio = 0.5;     // pressure ratio between scan points
constexpr double kBracketRatio = 1.1;  // the bracket is narrowed to this ratio
constexpr int kNewtonIterations = 40;
constexpr double kConverged = 1e-10;   // step 2-norm of the last iteration
// Near the critical point the Jacobian is nearly singular and the steps
// stall at the rounding floor: a step below this that no longer halves ends
// the iteration as converged.
constexpr double kRoundingFloor = 1e-7;
constexpr double kTrivial = 1e-5;      // max |ln K| of a trivial solution
constexpr double kMaxLnpStep = 0.3;
constexpr double kMaxLnkStep = 2.0;

SatMat jac;  // kept off the stack: 41 x 41 doubles
Vec<int, kDim> ipvt;

// What the stability test says at one pressure.
struct scan_point {
  double p = 0.0;  // atm
  bool unstable = false;
  bool liquid = false;  // the trial that proved it unstable is liquid-like
  CompVec trial;        // that trial's amounts
};

// Wilson's K-values at (t, p) and the trial phase built on them: z K for a
// vapour-like trial, z / K for a liquid-like one.
void wilson_trial(int nc, const CompVec& z, double t, double p, bool liquid, CompVec& w) {
  for (int i = 1; i <= nc; ++i) {
    const double k =
        fluid.pc(i) / p * std::exp(5.373 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / t));
    w(i) = liquid ? z(i) / k : z(i) * k;
  }
}

// d_i = ln z_i + ln phi_i(z) of the stability test; false when the feed
// cannot be evaluated.
bool feed_terms(int nc, const CompVec& z, double t, double p, CompVec& d) {
  CompVec lnphi;
  double zf = 0.0;
  if (!flash_phase_eval(1, 1, t, p, z, zf, lnphi)) return false;
  for (int i = 1; i <= nc; ++i) d(i) = z(i) > 0.0 ? std::log(z(i)) + lnphi(i) : 0.0;
  return true;
}

// Stability of the feed at p with a vapour-like and a liquid-like Wilson
// trial, stopping at the first that proves instability. False when the feed
// cannot be evaluated.
bool test_at(int nc, const CompVec& z, double t, double p, scan_point& s) {
  s.p = p;
  s.unstable = false;
  CompVec d;
  if (!feed_terms(nc, z, t, p, d)) return false;
  for (int k = 0; k < 2; ++k) {
    const bool liquid = k == 1;
    CompVec w;
    wilson_trial(nc, z, t, p, liquid, w);
    int stage = 0, unstable = 0;
    double tm = 0.0;
    stability_test(0, stage, unstable, t, p, w, z, d, tm);
    if (unstable == 1) {
      s.unstable = true;
      s.liquid = liquid;
      s.trial = w;
      return true;
    }
  }
  return true;
}

// The trial w at p followed to its stationary point, as the start of the
// incipient phase; false when it shows no instability there.
bool converge_trial(int nc, const CompVec& z, double t, double p, CompVec& w) {
  CompVec d;
  if (!feed_terms(nc, z, t, p, d)) return false;
  int stage = 0, unstable = 0;
  double tm = 0.0;
  stability_test(1, stage, unstable, t, p, w, z, d, tm);
  return unstable == 1;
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
  for (int it = 1; it <= kNewtonIterations; ++it) {
    const double p = std::exp(u(n1));
    double sw = 0.0;
    for (int i = 1; i <= nc; ++i) {
      w(i) = z(i) * std::exp(u(i));
      sw += w(i);
    }
    if (!std::isfinite(p) || !std::isfinite(sw) || !(sw > 0.0)) return false;
    double zw = 0.0, zz = 0.0;
    int flag = 0;
    fugacity_dispatch(nc, 2, 0, flag, t, p, zw, w.head(nc), lnphi_w, dt_w, dp_w, dn_w, aux_w);
    fugacity_dispatch(nc, 2, 0, flag, t, p, zz, z.head(nc), lnphi_z, dt_z, dp_z, dn_z, aux_z);
    if (!(zw > 0.0) || !(zz > 0.0) || !std::isfinite(zw) || !std::isfinite(zz)) return false;

    // F_i = ln K_i + ln phi_i(w) - ln phi_i(z); F_n+1 = sum w - 1.
    for (int i = 1; i <= nc; ++i) f(i) = -(u(i) + lnphi_w(i) - lnphi_z(i));
    f(n1) = -(sw - 1.0);
    for (int j = 1; j <= nc; ++j) {
      const double dw = w(j) / sw;
      for (int i = 1; i <= nc; ++i) jac(i, j) = (i == j ? 1.0 : 0.0) + dn_w(i, j) * dw;
      jac(n1, j) = w(j);
    }
    for (int i = 1; i <= nc; ++i) jac(i, n1) = p * (dp_w(i) - dp_z(i));
    jac(n1, n1) = 0.0;
    int status = 0;
    lu_factor(kDim, n1, ipvt.view(), jac.view(), status);
    if (status != 0) return false;
    lu_solve(kDim, n1, ipvt.view(), jac.view(), f.head(n1));

    double scale = 1.0, norm = 0.0, umax = 0.0;
    for (int i = 1; i <= n1; ++i) {
      if (!std::isfinite(f(i))) return false;
      const double cap = i == n1 ? kMaxLnpStep : kMaxLnkStep;
      if (std::fabs(f(i)) * scale > cap) scale = cap / std::fabs(f(i));
    }
    for (int i = 1; i <= n1; ++i) {
      u(i) += scale * f(i);
      norm += f(i) * f(i);
    }
    for (int i = 1; i <= nc; ++i)
      if (z(i) > 0.0) umax = std::fmax(umax, std::fabs(u(i)));
    if (umax < kTrivial) return false;
    norm = std::sqrt(norm);
    if (scale == 1.0 && norm < kConverged) return true;
    if (scale == 1.0 && norm < kRoundingFloor && norm > 0.5 * last_norm) return true;
    last_norm = norm;
  }
  return false;
}

}  // namespace

void saturation_pressure_direct(int nc, const CompVec& z, double t, double p_low, double p_high,
                                double& p, CompVec& w, int& status) {
  // Scan: the first unstable pressure from the top, the last stable above it.
  scan_point upper, lower;
  if (!test_at(nc, z, t, p_high, upper)) {
    status = 2;
    return;
  }
  if (upper.unstable) {
    status = 1;
    return;
  }
  for (double pk = p_high * kScanRatio;; pk *= kScanRatio) {
    if (pk <= p_low) {
      status = 2;
      return;
    }
    if (!test_at(nc, z, t, pk, lower)) {
      status = 2;
      return;
    }
    if (lower.unstable) break;
    upper = lower;
  }

  // Narrow the bracket by bisection in ln P.
  while (upper.p / lower.p > kBracketRatio) {
    scan_point mid;
    if (!test_at(nc, z, t, std::sqrt(upper.p * lower.p), mid)) break;
    (mid.unstable ? lower : upper) = mid;
  }
  // Newton from the stationary trial of the unstable end: first of the kind
  // that proved it unstable, then of the other kind (near the critical point
  // both may, and the first may run to the trivial solution).
  SatVec u;
  bool found = false;
  for (int attempt = 0; attempt < 2 && !found; ++attempt) {
    const bool liquid = attempt == 0 ? lower.liquid : !lower.liquid;
    CompVec start = lower.trial;
    if (attempt == 1) {
      wilson_trial(nc, z, t, lower.p, liquid, start);
      if (!converge_trial(nc, z, t, lower.p, start)) continue;
    }
    double sum = 0.0;
    normalize_comp(nc, start.view(), sum);
    for (int i = 1; i <= nc; ++i) u(i) = z(i) > 0.0 ? std::log(start(i) / z(i)) : 0.0;
    u(nc + 1) = std::log(lower.p);
    if (!newton(nc, z, t, u)) continue;
    const double ps = std::exp(u(nc + 1));
    // A solution outside the bracket is another boundary than the highest.
    found = ps >= lower.p * (1.0 - 1e-9) && ps <= upper.p * (1.0 + 1e-9) && ps > p_low;
  }
  if (!found) {
    status = 3;
    return;
  }
  const double ps = std::exp(u(nc + 1));
  double sum = 0.0;
  p = ps;
  for (int i = 1; i <= nc; ++i) w(i) = z(i) * std::exp(u(i));
  normalize_comp(nc, w.view(), sum);
  status = 0;
}

}  // namespace varnok
