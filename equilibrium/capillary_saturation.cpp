#include "equilibrium/capillary_saturation.h"

#include <cmath>

#include "equilibrium/pore_flash.h"
#include "equilibrium/saturation_pressure.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {


constexpr int kNewtonIterations = 40;
constexpr double kConverged = 1e-10;  // step 2-norm of the last iteration
// As in the bulk search: near the critical point the steps stall at the
// rounding floor; a step below this that no longer halves is converged.
constexpr double kRoundingFloor = 1e-7;
constexpr double kPcapSettled = 1e-14;  // change of Pcap relative to Pw
constexpr double kPcapStalled = 1e-11;  // the same at the rounding floor
constexpr int kContinuationSteps = 60;
constexpr double kSmallestStep = 1e-6;  // of the whole range of 1/r
constexpr double kAboveRoot = 1e-6;     // relative step above (below) a root for the checks
// A capillary pressure this small against P moves no stability verdict
// that the bulk search made at kAboveRoot above its root.
constexpr double kNegligiblePcap = 1e-9;
constexpr int kTrialIterations = 2000;
constexpr double kTmProof = 1e-12;
constexpr int kPressurePasses = 30;
// With the trial's pressure set by its own capillary pressure, tm is no
// longer the tangent-plane distance of one pressure: only its value at a
// stationary point, where the trial's fugacities match the feed's at a
// consistent pressure, tells stability (as the pore flash's own test).
constexpr double kStationary = 1e-10;
constexpr double kPressureSettled =
    1e-12;  // relative to the feed's pressure  // tm below which a trial point proves instability

// sigma mN/m and 1/r in 1/m to the capillary pressure in atm.
double capillary_pressure(double sigma, double inv_r) {
  return 2.0 * sigma * 0.001 * inv_r / 101325.0;
}

double molar_density(int nc, const CompVec& x, double z_factor, double t, double p) {
  double zs = z_factor, density = 0.0, mm = 0.0, volume = 0.0;
  int st = 0;
  volume_translated_density(nc, x.view(), zs, t, p, density, mm, volume, st);
  return (st == 0 && volume > 0.0) ? 1.0 / volume : 0.0;
}

double mass_density(int nc, const CompVec& x, double z_factor, double t, double p) {
  double zs = z_factor, density = 0.0, mm = 0.0, volume = 0.0;
  int st = 0;
  volume_translated_density(nc, x.view(), zs, t, p, density, mm, volume, st);
  return st == 0 ? density : 0.0;
}

// Z of lowest Gibbs energy of x at (t, p); 0 when it cannot be evaluated.
double z_factor(int nc, const CompVec& x, double t, double p, CompVec& lnphi) {
  CompVec dt, dp, aux;
  static CompMat dn;  // not filled at level 1
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, z, x, lnphi, dt, dp, dn, aux);
  return (z > 0.0 && std::isfinite(z)) ? z : 0.0;
}

SatMat jac;  // kept off the stack: 41 x 41 doubles

// The point of the feed z at fixed 1/r: unknowns u = (ln K, ln P) with the
// incipient phase w = z K at P + sign Pcap. F_i = ln K_i + ln phi_i(w, Pw)
// + ln(Pw / P) - ln phi_i(z, P), F_n+1 = sum w - 1. The capillary pressure
// comes from the last iterate, so its own derivatives are left out of the
// Jacobian; it converges with the point. pcap in: the start's, out: the
// point's. True when converged to a finite, non-trivial point with the
// incipient phase's pressure above 0.
bool solve_at(int nc, const CompVec& z, double t, double inv_r, double sign, SatVec& u,
              double& pcap) {
  const int n1 = nc + 1;
  CompVec w, lnphi_w, dt_w, dp_w, aux_w, lnphi_z, dt_z, dp_z, aux_z;
  CompMat& dn_w = fluid.eos_out1.dlnphi_dn;
  CompMat& dn_z = fluid.eos_out2.dlnphi_dn;
  SatVec f;
  double last_norm = HUGE_VAL;
  bool polished = false;
  for (int it = 1; it <= kNewtonIterations; ++it) {
    const double p = std::exp(u(n1));
    const double p_w = p + sign * pcap;
    double sw = 0.0;
    for (int i = 1; i <= nc; ++i) {
      w(i) = z(i) * std::exp(u(i));
      sw += w(i);
    }
    if (!std::isfinite(p) || !(p_w > 0.0) || !std::isfinite(sw) || !(sw > 0.0)) return false;
    double zw = 0.0, zz = 0.0;
    int flag = 0;
    fugacity_dispatch(nc, 2, 0, flag, t, p_w, zw, w.head(nc), lnphi_w, dt_w, dp_w, dn_w, aux_w);
    fugacity_dispatch(nc, 2, 0, flag, t, p, zz, z.head(nc), lnphi_z, dt_z, dp_z, dn_z, aux_z);
    if (!(zw > 0.0) || !(zz > 0.0) || !std::isfinite(zw) || !std::isfinite(zz)) return false;

    CompVec wn;
    for (int i = 1; i <= nc; ++i) wn(i) = w(i) / sw;
    double sigma = 0.0;
    ift_macleod_sugden(nc, z.view(), molar_density(nc, z, zz, t, p), wn.view(),
                       molar_density(nc, wn, zw, t, p_w), sigma);
    const double pcap_new = capillary_pressure(std::fabs(sigma), inv_r);
    if (!std::isfinite(pcap_new)) return false;

    const double ln_ratio = std::log(p_w / p);
    for (int i = 1; i <= nc; ++i) f(i) = -(u(i) + lnphi_w(i) + ln_ratio - lnphi_z(i));
    f(n1) = -(sw - 1.0);
    for (int j = 1; j <= nc; ++j) {
      const double dw = w(j) / sw;
      for (int i = 1; i <= nc; ++i) jac(i, j) = (i == j ? 1.0 : 0.0) + dn_w(i, j) * dw;
      jac(n1, j) = w(j);
    }
    for (int i = 1; i <= nc; ++i) jac(i, n1) = p * dp_w(i) + p / p_w - 1.0 - p * dp_z(i);
    jac(n1, n1) = 0.0;
    double norm = 0.0, scale = 1.0;
    if (!saturation_newton_update(nc, z, jac, f, u, norm, scale)) return false;
    // The capillary pressure, taken from the last iterate, converges
    // linearly: it has settled once its change moves ln Pw by rounding.
    const double pcap_change = std::fabs(pcap_new - pcap) / p_w;
    pcap = pcap_new;
    if (polished) break;
    // Converged: one more full step takes the point to rounding.
    if (scale == 1.0 && norm < kConverged && pcap_change < kPcapSettled) polished = true;
    if (!polished && scale == 1.0 && norm < kRoundingFloor && norm > 0.5 * last_norm &&
        pcap_change < kPcapStalled)
      break;
    last_norm = norm;
    if (it == kNewtonIterations && !polished) return false;
  }
  const double p = std::exp(u(n1));
  return std::isfinite(p) && p > 0.0 && p + sign * pcap > 0.0;
}

// +1 when the incipient phase w is the lighter (it stands above the feed),
// -1 when it is the denser; 0 when either cannot be evaluated.
double incipient_side(int nc, const CompVec& z, const CompVec& w, double t, double p_z,
                      double p_w) {
  CompVec lnphi;
  const double zz = z_factor(nc, z, t, p_z, lnphi);
  const double zw = z_factor(nc, w, t, p_w, lnphi);
  if (zz == 0.0 || zw == 0.0) return 0.0;
  return mass_density(nc, w, zw, t, p_w) < mass_density(nc, z, zz, t, p_z) ? 1.0 : -1.0;
}

// 2 sigma / r of the feed and w both at p.
double bulk_capillary_pressure(int nc, const CompVec& z, const CompVec& w, double t, double p,
                               double inv_r) {
  CompVec lnphi;
  const double zz = z_factor(nc, z, t, p, lnphi);
  const double zw = z_factor(nc, w, t, p, lnphi);
  if (zz == 0.0 || zw == 0.0) return HUGE_VAL;
  double sigma = 0.0;
  ift_macleod_sugden(nc, z.view(), molar_density(nc, z, zz, t, p), w.view(),
                     molar_density(nc, w, zw, t, p), sigma);
  return capillary_pressure(std::fabs(sigma), inv_r);
}

void start_vector(int nc, const CompVec& z, double p, const CompVec& w, SatVec& u) {
  for (int i = 1; i <= nc; ++i) u(i) = z(i) > 0.0 && w(i) > 0.0 ? std::log(w(i) / z(i)) : 0.0;
  u(nc + 1) = std::log(p);
}

void point_from(int nc, const CompVec& z, const SatVec& u, double sign, double pcap, double& p_feed,
                double& p_inc, CompVec& w) {
  p_feed = std::exp(u(nc + 1));
  p_inc = p_feed + sign * pcap;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) w(i) = z(i) * std::exp(u(i));
  normalize_comp(nc, w.view(), sum);
}

// The checks of a solved point: pressures above 0, the incipient phase on
// the side it was solved on, the feed stable in the pore and one phase to
// the pore flash just above p_feed (and, with below, unstable just below).
bool point_holds(int nc, const CompVec& z, double t, double r, double sign, double p_feed,
                 double p_inc, const CompVec& w, bool below) {
  if (!(p_feed > 0.0) || !(p_inc > 0.0) || !std::isfinite(p_feed) || !std::isfinite(p_inc))
    return false;
  if (incipient_side(nc, z, w, t, p_feed, p_inc) != sign) return false;
  // Next to the bulk point the bulk search's own checks hold.
  if (!below && std::fabs(p_inc - p_feed) < kNegligiblePcap * p_feed) return true;
  const double p_above = p_feed * (1.0 + kAboveRoot);
  if (pore_feed_unstable(nc, z, t, p_above, r, &w)) return false;
  CompVec zc = z, x, y;
  double zx = 0.0, zy = 0.0, px = 0.0, py = 0.0, beta = 0.0;
  int flag = 0, st = 0;
  pore_flash(nc, t, p_above, zc, r, x, y, zx, zy, px, py, beta, flag, st);
  if (flag == 1) return false;
  return !below || pore_feed_unstable(nc, z, t, p_feed * (1.0 - kAboveRoot), r, &w);
}

}  // namespace

bool pore_feed_unstable(int nc, const CompVec& z, double t, double p, double r,
                        const CompVec* w_hint) {
  CompVec lnphi_z, d;
  const double zz = z_factor(nc, z, t, p, lnphi_z);
  if (zz == 0.0) return false;
  const double rho_z = molar_density(nc, z, zz, t, p);
  const double mass_z = mass_density(nc, z, zz, t, p);
  for (int i = 1; i <= nc; ++i) d(i) = z(i) > 0.0 ? std::log(z(i)) + lnphi_z(i) + std::log(p) : 0.0;
  const double inv_r = 1.0 / r;

  CompVec starts[MAXNC + 3];
  int n_starts = 0;
  if (w_hint != nullptr) starts[n_starts++] = *w_hint;
  CompVec wv, wl;
  for (int i = 1; i <= nc; ++i) {
    const double k =
        fluid.pc(i) / p * std::exp(5.373 * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / t));
    wv(i) = z(i) * k;
    wl(i) = z(i) / k;
  }
  starts[n_starts++] = wv;
  starts[n_starts++] = wl;
  for (int j = 1; j <= nc; ++j) {
    if (!(z(j) > 0.0)) continue;
    CompVec& w = starts[n_starts++];
    for (int i = 1; i <= nc; ++i) w(i) = i == j ? 0.99 : 0.01 * z(i);
  }

  for (int k = 0; k < n_starts; ++k) {
    CompVec big_w = starts[k];
    double p_w = p;
    for (int it = 0; it < kTrialIterations; ++it) {
      double sw = 0.0;
      for (int i = 1; i <= nc; ++i) sw += big_w(i);
      if (!(sw > 0.0) || !std::isfinite(sw)) break;
      CompVec w, lnphi;
      for (int i = 1; i <= nc; ++i) w(i) = big_w(i) / sw;
      // The trial's own pressure: above the feed by the capillary pressure
      // between them when it is the lighter, below when the denser. Only a
      // tm at that pressure proves anything.
      bool settled = false;
      for (int pass = 0; pass < kPressurePasses; ++pass) {
        const double zw = z_factor(nc, w, t, p_w, lnphi);
        if (zw == 0.0) break;
        double sigma = 0.0;
        ift_macleod_sugden(nc, z.view(), rho_z, w.view(), molar_density(nc, w, zw, t, p_w), sigma);
        const double side = mass_density(nc, w, zw, t, p_w) < mass_z ? 1.0 : -1.0;
        const double p_next = p + side * capillary_pressure(std::fabs(sigma), inv_r);
        if (!(p_next > 0.0) || !std::isfinite(p_next)) break;
        const bool same = std::fabs(p_next - p_w) <= kPressureSettled * p;
        p_w = p_next;
        if (same) {
          settled = z_factor(nc, w, t, p_w, lnphi) != 0.0;
          break;
        }
      }
      if (!settled) break;
      double tm = 1.0, change = 0.0, trivial = 0.0;
      CompVec next;
      for (int i = 1; i <= nc; ++i) {
        if (!(z(i) > 0.0)) continue;
        const double lnf = lnphi(i) + std::log(p_w);
        tm += big_w(i) * (std::log(big_w(i)) + lnf - d(i) - 1.0);
        next(i) = std::exp(d(i) - lnf);
        change = std::fmax(change, std::fabs(std::log(next(i) / big_w(i))));
        trivial += (w(i) - z(i)) * (w(i) - z(i));
      }
      if (trivial < 1e-14) break;
      if (change < kStationary) {
        if (tm < -kTmProof) return true;
        break;
      }
      big_w = next;
    }
  }
  return false;
}

void capillary_saturation_point(int nc, const CompVec& z, double t, double r, double p_bulk,
                                const CompVec& w_bulk, double& p_feed, double& p_inc, CompVec& w,
                                int& status) {
  status = 1;
  if (!(r > 0.0) || !std::isfinite(r)) return;
  const double sign = incipient_side(nc, z, w_bulk, t, p_bulk, p_bulk);
  if (sign == 0.0) return;
  // Continuation in 1/r from the bulk point (1/r = 0): the whole way at
  // once where that converges, else in steps halved on failure.
  const double target = 1.0 / r;
  // A capillary pressure far below what the bulk search resolves leaves the
  // bulk point as it is (its checks stand); only the incipient phase moves.
  const double pcap_bulk = bulk_capillary_pressure(nc, z, w_bulk, t, p_bulk, target);
  if (!std::isfinite(pcap_bulk)) return;
  if (pcap_bulk < kNegligiblePcap * p_bulk) {
    p_feed = p_bulk;
    p_inc = p_bulk + sign * pcap_bulk;
    w = w_bulk;
    status = 0;
    return;
  }
  SatVec u;
  start_vector(nc, z, p_bulk, w_bulk, u);
  double done = 0.0, step = target, pcap = 0.0;
  for (int k = 0; k < kContinuationSteps && done < target; ++k) {
    const double next = done + step >= target * (1.0 - 1e-12) ? target : done + step;
    SatVec trial = u;
    // The capillary pressure of the last point, scaled to the new radius.
    double pcap_trial = done > 0.0 ? pcap * next / done : 0.0;
    if (solve_at(nc, z, t, next, sign, trial, pcap_trial)) {
      u = trial;
      pcap = pcap_trial;
      done = next;
      step *= 2.0;
    } else {
      step *= 0.5;
      if (step < kSmallestStep * target) return;
    }
  }
  if (done < target) return;
  point_from(nc, z, u, sign, pcap, p_feed, p_inc, w);
  status = point_holds(nc, z, t, r, sign, p_feed, p_inc, w, false) ? 0 : 2;
}

void capillary_saturation_from(int nc, const CompVec& z, double t, double r, double p_start,
                               const CompVec& w_start, double& p_feed, double& p_inc, CompVec& w,
                               int& status) {
  status = 1;
  if (!(r > 0.0) || !std::isfinite(r) || !(p_start > 0.0)) return;
  const double sign = incipient_side(nc, z, w_start, t, p_start, p_start);
  if (sign == 0.0) return;
  SatVec u;
  start_vector(nc, z, p_start, w_start, u);
  double pcap = 0.0;
  if (!solve_at(nc, z, t, 1.0 / r, sign, u, pcap)) return;
  point_from(nc, z, u, sign, pcap, p_feed, p_inc, w);
  status = point_holds(nc, z, t, r, sign, p_feed, p_inc, w, true) ? 0 : 2;
}

}  // namespace varnok
