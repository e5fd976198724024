#include "equilibrium/capillary_saturation.h"

#include <cmath>

#include "equilibrium/phase_basics.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/saturation_pressure.h"
#include "equilibrium/saturation_search.h"
#include "equilibrium/stability_test.h"
#include "equilibrium/stability_trials.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {

constexpr double kPcapSettled = 1e-14;  // change of Pcap relative to Pw
constexpr double kPcapStalled = 1e-11;  // the same at the rounding floor
// The nested solve's rounds each end on a converged point at the held
// Pcap; one that gives Pcap back to within this of Pw moves Pw by less
// than any answer is read to, so no further round is needed.
constexpr double kPcapAccepted = 1e-10;
// The joint iteration's capillary pressure contracts linearly; where after
// so many iterations its change still shrinks by less than this factor over
// two iterations (it swings about the point), the nested solve gets there
// sooner.
constexpr int kJointTrialIterations = 4;
constexpr double kSlowContraction = 0.25;
constexpr double kSlowChange = 1e-6;  // of Pw: above it the change is no rounding
constexpr int kContinuationSteps = 60;
constexpr int kPcapRounds = 30;  // secant rounds of the nested solve
// A round of the nested solve whose point gives back a capillary pressure
// this far (of Pw) from the held one cannot be the last: its point is
// accurate enough for the secant once Newton's step is below kRoundNear,
// being quadratic there.
constexpr double kRoundFar = 1e-6;
constexpr double kRoundNear = 1e-6;
// Below kRoundNear, a misfit this many times Pw times the step's norm
// ends the round too: it is known to a small fraction of itself, which is
// all the secant needs.
constexpr double kRoundMargin = 100.0;
// So does a misfit this many times what the capillary pressure still moves
// by (its change over the last step per unit step, times this step), once
// Newton contracts: each step below kRoundContracting of the last and below
// kRoundQuadratic.
constexpr double kRoundSure = 20.0;
constexpr double kRoundContracting = 0.5;
constexpr double kRoundQuadratic = 1e-2;
// A full step this small was taken at a point already at rounding: the
// point needs no polish.
constexpr double kAtRounding = 1e-12;
constexpr double kSmallestStep = 1e-6;  // of the whole range of 1/r
// A capillary pressure this small against P moves no stability verdict
// that the bulk search made at kAboveRoot above its root.
constexpr double kNegligiblePcap = 1e-9;
// The scan of the pore test refines its ratio between scan points
// (kScanRatio) this many times.
constexpr int kScanLevels = 4;  // the finest step a ratio of 0.5^(1/8)

// sigma mN/m and 1/r in 1/m to the capillary pressure in atm.
double capillary_pressure(double sigma, double inv_r) {
  return capillary_pressure_atm(sigma, 1.0 / inv_r);
}

// Z of x at (t, p) on root selector root (0 lowest Gibbs energy, 1 the
// liquid root); 0 when it cannot be evaluated.
double z_factor(int nc, const CompVec& x, double t, double p, CompVec& lnphi, int root = 0) {
  CompVec dt, dp, aux;
  static CompMat dn;  // not filled at level 1
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 1, root, flag, t, p, z, x, lnphi, dt, dp, dn, aux);
  return (z > 0.0 && std::isfinite(z)) ? z : 0.0;
}

SatMat jac;  // kept off the stack: 41 x 41 doubles

// Whether a phase whose root of lowest Gibbs energy at p is z (the other
// root and the gap as the fugacity routine's aux 1 and 2) keeps its liquid
// root in the pore, held below the other phase's pressure p_other: a cold
// light liquid below its incipient vapour, whose vapour root at p lies
// lower by less than the pore's allowance.
bool liquid_root_held(double z, const CompVec& aux, double p, double p_other) {
  const double z_other = aux(1);
  if (!(z_other > 0.0) || !(z > z_other) || !(p_other > p)) return false;
  return !(aux(2) > pore_root_allowance(z, std::log(p_other / p)));
}

// The capillary pressure as a third kind of unknown beside ln K and ln P:
// its misfit G = Pcap(u, P, Pw) - pcap, the derivatives of Pcap in u
// (b, the ln P one with Pw moving with P) and c = dG/dpcap.
struct pcap_coupling {
  bool on = false;
  SatVec b;
  double c = -1.0, misfit = 0.0;
};

// dv/dP of a phase (cm3/(mol atm)) from the fugacity routine's dP/dv'
// (aux 8, v' = v / R); 0 where the model gives none.
double volume_pressure_slope(const CompVec& aux) {
  const double d = aux(8);
  return std::isfinite(d) && d < 0.0 ? kGasConstant / d : 0.0;
}

// Pcap = C S^4 (Macleod-Sugden, C the capillary pressure per mN/m), S =
// sum Par_i (rho_z z_i - n_i / V) with V the shifted volume of the
// incipient amounts n = w: dV/dn_j is its shifted partial molar volume,
// RT (d ln phi_j / dP + 1 / Pw) - c_j, and dV/dPw = sum w dv/dPw. The step
// then solves J du + sign a dpcap = f, b du + c dpcap = -G, a_i = d ln phi_i
// / dPw + 1 / Pw, with dpcap eliminated.
pcap_coupling couple_capillary_pressure(int nc, const CompVec& z, double t, double inv_r,
                                        double sign, const CompVec& w, double sw, const CompVec& wn,
                                        double p, double p_w, double zz, double zw,
                                        const CompVec& dp_w, const CompVec& aux_w,
                                        const CompVec& aux_z, double misfit, SatMat& jac,
                                        SatVec& f) {
  pcap_coupling cp;
  const int n1 = nc + 1;
  const double rho_z = molar_density(nc, z, zz, t, p);
  const double rho_w = molar_density(nc, wn, zw, t, p_w);
  if (!(rho_z > 0.0) || !(rho_w > 0.0)) return cp;
  double s = 0.0, par_w = 0.0, par_z = 0.0;
  for (int i = 1; i <= nc; ++i) {
    s += fluid.parachor(i) * (rho_z * z(i) - rho_w * wn(i));
    par_w += fluid.parachor(i) * w(i);
    par_z += fluid.parachor(i) * z(i);
  }
  const double volume = sw / rho_w;
  const double dg_ds = 4.0 * capillary_pressure(1.0, inv_r) * s * s * s;
  const double rt = kGasConstant * t;
  for (int j = 1; j <= nc; ++j) {
    const double v_j = rt * (dp_w(j) + 1.0 / p_w) - volume_shift(j, 1.0);
    cp.b(j) = -dg_ds * w(j) * (fluid.parachor(j) - par_w * v_j / volume) / volume;
  }
  const double g_pw = dg_ds * par_w * sw * volume_pressure_slope(aux_w) / (volume * volume);
  const double g_p = -dg_ds * par_z * rho_z * rho_z * volume_pressure_slope(aux_z);
  cp.b(n1) = p * (g_p + g_pw);
  cp.c = sign * g_pw - 1.0;
  cp.misfit = misfit;
  if (!(std::fabs(cp.c) > 0.0) || !std::isfinite(cp.c) || !all_finite(cp.b, n1)) return cp;
  for (int i = 1; i <= nc; ++i) {
    const double a = sign * (dp_w(i) + 1.0 / p_w) / cp.c;
    f(i) += a * misfit;
    for (int j = 1; j <= n1; ++j) jac(i, j) -= a * cp.b(j);
  }
  cp.on = true;
  return cp;
}

// The capillary pressure after a step du (scale of it taken): the coupled
// one, or where it is off or would fall below 0, the last iterate's.
double capillary_step(const pcap_coupling& cp, const SatVec& du, int n1, double scale, double pcap,
                      double pcap_new) {
  if (!cp.on) return pcap_new;
  double bdu = 0.0;
  for (int j = 1; j <= n1; ++j) bdu += cp.b(j) * du(j);
  const double next = pcap + scale * (-(cp.misfit + bdu) / cp.c);
  return std::isfinite(next) && next >= 0.0 ? next : pcap_new;
}

// The point of the feed z at fixed 1/r: unknowns u = (ln K, ln P) with the
// incipient phase w = z K at P + sign Pcap. F_i = ln K_i + ln phi_i(w, Pw)
// + ln(Pw / P) - ln phi_i(z, P), F_n+1 = sum w - 1. The capillary pressure
// is solved with them (couple_capillary_pressure). pcap in: the start's,
// out: the point's. True when converged to a finite, non-trivial point with
// the incipient phase's pressure above 0. hold: pcap stays as given, and
// pcap_at (where given) is the capillary pressure of the solved point.
// slow (where given): false as soon as the capillary pressure contracts
// slowly, with *slow set.
bool solve_at(int nc, const CompVec& z, double t, double inv_r, double sign, SatVec& u,
              double& pcap, bool hold = false, double* pcap_at = nullptr, bool* slow = nullptr) {
  const int n1 = nc + 1;
  CompVec w, lnphi_w, dt_w, dp_w, aux_w, lnphi_z, dt_z, dp_z, aux_z;
  CompMat& dn_w = fluid.eos_out1.dlnphi_dn;
  CompMat& dn_z = fluid.eos_out2.dlnphi_dn;
  SatVec f;
  double last_norm = HUGE_VAL;
  bool last_full = false;
  int full_steps = 0;
  double change_1 = HUGE_VAL, change_2 = HUGE_VAL;  // the last two pcap changes
  bool polished = false;
  double last_pcap_new = 0.0, last_taken = 0.0;  // the last iterate's pcap, the step from it
  for (int it = 1; it <= kSaturationNewtonIterations; ++it) {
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
    // Neither phase's temperature derivatives nor the feed's composition
    // derivatives enter the Jacobian.
    fugacity_dispatch_dp(nc, 0, flag, t, p_w, zw, w.head(nc), true, lnphi_w, dt_w, dp_w, dn_w,
                         aux_w);
    fugacity_dispatch_dp(nc, 0, flag, t, p, zz, z.head(nc), false, lnphi_z, dt_z, dp_z, dn_z,
                         aux_z);
    // A liquid feed below its incipient vapour may keep its liquid root.
    if (sign > 0.0 && liquid_root_held(zz, aux_z, p, p_w))
      fugacity_dispatch_dp(nc, 1, flag, t, p, zz, z.head(nc), false, lnphi_z, dt_z, dp_z, dn_z,
                           aux_z);
    if (!(zw > 0.0) || !(zz > 0.0) || !std::isfinite(zw) || !std::isfinite(zz)) return false;

    CompVec wn;
    for (int i = 1; i <= nc; ++i) wn(i) = w(i) / sw;
    double sigma = 0.0;
    ift_macleod_sugden(nc, z.view(), molar_density(nc, z, zz, t, p), wn.view(),
                       molar_density(nc, wn, zw, t, p_w), sigma);
    const double pcap_new = capillary_pressure(std::fabs(sigma), inv_r);
    if (!std::isfinite(pcap_new)) return false;

    saturation_system(nc, u, w, sw, p, p_w, {lnphi_w, dp_w, &dn_w}, {lnphi_z, dp_z}, jac, f);
    // Solved with the point, the capillary pressure's misfit and its
    // derivatives join the step: eliminated, they change the Jacobian by
    // one rank and the residual by its misfit.
    pcap_coupling cp;
    if (!hold)
      cp = couple_capillary_pressure(nc, z, t, inv_r, sign, w, sw, wn, p, p_w, zz, zw, dp_w, aux_w,
                                     aux_z, pcap_new - pcap, jac, f);
    // An absent component takes no part: its K moves no other unknown
    // (its column is a unit one), but its equation's step, far off at
    // infinite dilution, would cap and count in every step of the rest.
    for (int i = 1; i <= nc; ++i) {
      if (z(i) > 0.0) continue;
      for (int j = 1; j <= n1; ++j) jac(i, j) = i == j ? 1.0 : 0.0;
      f(i) = 0.0;
    }
    double norm = 0.0, scale = 1.0;
    if (!saturation_newton_update(nc, z, jac, f, u, norm, scale)) return false;
    // The capillary pressure, taken from the last iterate, converges
    // linearly: it has settled once its change moves ln Pw by rounding.
    const double pcap_change = hold ? 0.0 : std::fabs(pcap_new - pcap) / p_w;
    const double pcap_held = pcap;
    if (pcap_at != nullptr) *pcap_at = pcap_new;
    if (!hold) pcap = capillary_step(cp, f, n1, scale, pcap, pcap_new);
    if (polished) break;
    if (hold && scale == 1.0 && norm < kRoundNear &&
        std::fabs(pcap_new - pcap) > std::fmin(kRoundFar, kRoundMargin * norm) * p_w)
      break;
    // A converged round needs no polish: its misfit is read far better
    // than the secant or the acceptance of the nested solve needs, and its
    // point is then within the step of the root.
    if (hold && scale == 1.0 && norm < kSaturationStepConverged) break;
    if (hold && scale == 1.0 && last_taken > 0.0 && norm < kRoundQuadratic &&
        norm < kRoundContracting * last_taken &&
        std::fabs(pcap_new - pcap) >
            kRoundSure * std::fabs(pcap_new - last_pcap_new) / last_taken * norm)
      break;
    last_pcap_new = pcap_new;
    last_taken = scale * norm;
    // Coupled, a capped step moves the capillary pressure by its share:
    // only full ones count.
    if (scale == 1.0) ++full_steps;
    if (slow != nullptr && (cp.on ? full_steps : it) >= kJointTrialIterations &&
        pcap_change > kSlowChange && pcap_change > kSlowContraction * change_2) {
      // It swings about the point: the middle of the last swing.
      *slow = true;
      pcap = 0.5 * (pcap + pcap_held);
      return false;
    }
    change_2 = change_1;
    change_1 = pcap_change;
    // Converged: one more full step takes the point to rounding, unless
    // this one already started there.
    if (scale == 1.0 && norm < kAtRounding && pcap_change < kPcapSettled) break;
    // Solved with the point, the capillary pressure leaves Newton
    // quadratic: after a full step the next would be about norm^3 /
    // last_norm^2, and below kSaturationStepConverged this point is as good.
    if (cp.on && scale == 1.0 && last_full && last_norm < kQuadraticStart &&
        norm < kQuadraticWindow && pcap_change < kQuadraticWindow &&
        norm * norm * norm < kSaturationStepConverged * last_norm * last_norm &&
        far_from_critical(nc, z, u))
      break;
    // Coupled, the step just taken is the point's accuracy, as in the bulk
    // Newton; the lagged capillary pressure needs one more step.
    if (scale == 1.0 && norm < kSaturationStepConverged && pcap_change < kPcapSettled) {
      if (cp.on) break;
      polished = true;
    }
    if (!polished && scale == 1.0 && norm < kRoundingFloor && norm > 0.5 * last_norm &&
        pcap_change < kPcapStalled)
      break;
    last_norm = norm;
    last_full = scale == 1.0;
    if (it == kSaturationNewtonIterations && !polished) return false;
  }
  const double p = std::exp(u(n1));
  return std::isfinite(p) && p > 0.0 && p + sign * pcap > 0.0;
}

// The same point with the capillary pressure as an outer unknown: the
// point solved at a held Pcap, then Pcap moved by secant steps until the
// point gives it back. Where Pcap is large against P and moves with it (a
// bubble point at 10 nm), the joint iteration above need not settle.
bool solve_nested(int nc, const CompVec& z, double t, double inv_r, double sign, SatVec& u,
                  double& pcap) {
  const int n1 = nc + 1;
  double pcap_prev = 0.0, g_prev = 0.0;
  bool have_prev = false;
  // The point of the last round and the capillary pressure it was held at.
  SatVec u_last;
  double pcap_last = 0.0;
  bool have_last = false;
  for (int round = 1; round <= kPcapRounds; ++round) {
    SatVec trial = u;
    double at = 0.0;
    bool solved = false;
    // The point moves smoothly with the held capillary pressure: the last
    // two rounds' points extrapolated to it start Newton next to its root.
    if (have_last && pcap_prev != pcap_last) {
      const double f = (pcap - pcap_prev) / (pcap_prev - pcap_last);
      for (int i = 1; i <= n1; ++i) trial(i) = u(i) + f * (u(i) - u_last(i));
      solved = solve_at(nc, z, t, inv_r, sign, trial, pcap, true, &at);
      if (!solved) trial = u;
    }
    if (!solved && !solve_at(nc, z, t, inv_r, sign, trial, pcap, true, &at)) return false;
    if (have_prev) {
      u_last = u;
      pcap_last = pcap_prev;
      have_last = true;
    }
    u = trial;
    const double p_w = std::exp(u(nc + 1)) + sign * pcap;
    const double g = at - pcap;
    if (std::fabs(g) <= kPcapAccepted * p_w) return true;
    double next = at;
    if (have_prev && g != g_prev) {
      const double sec = pcap - g * (pcap - pcap_prev) / (g - g_prev);
      if (std::isfinite(sec) && sec >= 0.0) next = sec;
    }
    pcap_prev = pcap;
    g_prev = g;
    have_prev = true;
    pcap = next;
  }
  return false;
}

// The joint iteration, and where it fails or settles slowly the nested one
// from the same start and the capillary pressure pcap_start; where that
// fails too, the joint iteration run out.
bool solve_point(int nc, const CompVec& z, double t, double inv_r, double sign, SatVec& u,
                 double& pcap, double pcap_start) {
  const SatVec start = u;
  const double pcap_given = pcap;
  double pcap_joint = pcap;
  bool slow = false;
  if (solve_at(nc, z, t, inv_r, sign, u, pcap_joint, false, nullptr, &slow)) {
    pcap = pcap_joint;
    return true;
  }
  // A swing about the point leaves the iterate next to it: the nested
  // solve goes on from there.
  if (!slow) u = start;
  pcap = slow ? pcap_joint : pcap_start;
  if (solve_nested(nc, z, t, inv_r, sign, u, pcap)) return true;
  if (!slow) return false;
  u = start;
  pcap = pcap_given;
  return solve_at(nc, z, t, inv_r, sign, u, pcap);
}

CompVec normalised(int nc, CompVec w) {
  double sum = 0.0;
  normalize_comp(nc, w.view(), sum);
  return w;
}

// Whether w is the feed z itself to within what Newton's trivial test
// allows: no incipient phase, so no saturation point.
bool coincides(int nc, const CompVec& z, const CompVec& w) {
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0 && !(std::fabs(std::log(w(i) / z(i))) < kSaturationTrivialLnK)) return false;
  return true;
}

// +1 when the incipient phase w is the lighter (it stands above the feed),
// -1 when it is the denser; 0 when either cannot be evaluated.
double incipient_side(int nc, const CompVec& z, const CompVec& w, double t, double p_z, double p_w,
                      int feed_root = 0) {
  CompVec lnphi;
  const double zz = z_factor(nc, z, t, p_z, lnphi, feed_root);
  const double zw = z_factor(nc, w, t, p_w, lnphi);
  if (zz == 0.0 || zw == 0.0) return 0.0;
  return mass_density(nc, w, zw, t, p_w) < mass_density(nc, z, zz, t, p_z) ? 1.0 : -1.0;
}

// 2 sigma / r of the feed and w both at p, and side, incipient_side of
// them there (0 with HUGE_VAL where either cannot be evaluated).
double bulk_capillary_pressure(int nc, const CompVec& z, const CompVec& w, double t, double p,
                               double inv_r, double& side) {
  CompVec lnphi;
  const double zz = z_factor(nc, z, t, p, lnphi);
  const double zw = z_factor(nc, w, t, p, lnphi);
  side = 0.0;
  if (zz == 0.0 || zw == 0.0) return HUGE_VAL;
  side = mass_density(nc, w, zw, t, p) < mass_density(nc, z, zz, t, p) ? 1.0 : -1.0;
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

// Whether the trial amounts w have come within the bulk screen's reach of
// the feed z.
bool next_to_feed(int nc, const CompVec& z, const CompVec& w) {
  double dist = 0.0;
  for (int i = 1; i <= nc; ++i) {
    if (!(z(i) > 0.0)) continue;
    const double d = std::sqrt(z(i)) - std::sqrt(w(i));
    dist += d * d;
  }
  return std::sqrt(dist) < kScreenNearFeed;
}

// pore_feed_unstable; with screened, each trial but the hint first runs as
// the bulk screen at p, and one that the screen sends next to the feed
// ends there, stable, where the feed is a local minimum of tm: the pore
// test's first round is that same bulk test at p, followed on into the
// feed, where the trial's capillary pressure vanishes. Only where the feed
// is expected stable (just above a point):
// the check costs a fraction of following each such trial to the feed.
// With verdict, only the verdict is sought: each trial's pore test stops
// once its stable end is sure (verdict_only), a trial that comes within
// kKnownReach of an earlier one's stable first point ends with its verdict,
// as screened, and where the feed is a local minimum of tm a trial that
// comes within kVerdictFeedReach of it at p ends there, stable. Instability
// is proved as without it.
bool feed_unstable(int nc, const CompVec& z, double t, double p, double r, const CompVec* w_hint,
                   CompVec* w_found, double* p_found, bool* all_stable, bool screened, int root = 0,
                   bool verdict = false, const pore_hint_trial* hint_done = nullptr) {
  if (all_stable != nullptr) *all_stable = false;
  pore_feed feed;
  if (!pore_feed_reference(nc, z, t, p, root, feed)) return false;
  bool every_stable = true;
  int local_minimum = -1;  // whether the feed is a local minimum of tm, once asked
  CompVec lnk;
  wilson_ln_k(nc, t, p, kWilsonEnvelope, lnk);
  // Trials from the hint (an incipient phase next to the point), the
  // Wilson estimates and each component nearly pure; then, where the
  // capillary pressure alone held a trial's stationary point stable (tm
  // below 0 at Pw = p, not at its own pressure), one from a quarter of the
  // way from that point to the feed. There the feed splits in bulk, and the
  // bulk descent at p that opens each trial runs to the deepest stationary
  // point near its start (the vapour, with the largest sigma), past a
  // shallower one nearer the feed (a second liquid) whose small sigma
  // leaves it splitting the feed in the pore.
  const int n_starts = (w_hint != nullptr ? 1 : 0) + 2 + nc;
  const int between = nc + 3;
  CompVec held;  // the stationary point so held, normalised
  bool have_held = false;
  pore_known_points known;
  // The screen's bulk reference at p, the same for every trial.
  CompVec d_screen;
  if (screened) {
    const double lnp = std::log(p);
    for (int i = 1; i <= nc; ++i) d_screen(i) = z(i) > 0.0 ? feed.d(i) - lnp : 0.0;
  }
  for (int k = 0; k <= n_starts; ++k) {
    CompVec w;
    int kind = k == n_starts ? between : w_hint != nullptr ? k : k + 1;
    if (kind == between) {
      if (!have_held) break;
      for (int i = 1; i <= nc; ++i) w(i) = 0.25 * z(i) + 0.75 * held(i);
    } else if (kind == 0) {
      w = *w_hint;
    } else if (kind <= 2) {
      for (int i = 1; i <= nc; ++i) w(i) = z(i) * std::exp(kind == 1 ? lnk(i) : -lnk(i));
    } else {
      const int j = kind - 2;
      if (!(z(j) > 0.0)) continue;
      for (int i = 1; i <= nc; ++i) w(i) = i == j ? 0.99 : 0.01 * z(i);
    }
    double p_w = 0.0, tm = 0.0;
    if (screened && kind > 0) {
      CompVec ws = w;
      int stage = 0, unstable = 0, known_at = -1;
      bool stationary = false;
      double z_trial = 0.0;
      // The screen is the pore test's first round: a trial that nears the
      // first stationary point of an earlier one that ended stable falls
      // into it and ends as that one did.
      stability_test({stability_mode::screen, &known.first, kKnownReach}, stage, unstable, t, p, ws,
                     z, d_screen, tm, stationary, z_trial, &known_at);
      if (known_at >= 0) continue;
      // Fallen onto the feed only where the feed is a local minimum of tm;
      // where it is not, a stationary point next to it can split it, and
      // the pore test follows the trial on.
      if (unstable == 0 && next_to_feed(nc, z, ws)) {
        if (local_minimum < 0) local_minimum = feed_locally_stable(nc, z, t, p, root) ? 1 : 0;
        if (local_minimum == 1) continue;
      }
      // The pore test goes on from where the screen's descent got to.
      double sw = 0.0;
      for (int i = 1; i <= nc; ++i) sw += ws(i);
      if (sw > 0.0 && std::isfinite(sw)) w = ws;
    }
    double tm_at_p = NAN;
    // Screened, the pore test's first round keeps the screen's reach of the
    // known points: a trial that comes that near an earlier one's stable
    // first point falls into it and ends with its verdict, where it could
    // run out of passes and leave the verdict to a pore flash. Above a point
    // only the verdict is wanted: a trial whose tm stands clear of what its
    // pressure still moves it by ends stable there (its stopping point, a
    // stationary one at the pressure reached, serves as the held point).
    pore_trial_end end = pore_trial_end::not_converged;
    if (kind == 0 && hint_done != nullptr) {
      // The hint as the caller ran it, with what it left known.
      end = hint_done->end;
      w = hint_done->w;
      p_w = hint_done->p_w;
      tm = hint_done->tm;
      tm_at_p = hint_done->tm_at_p;
      known = hint_done->known;
    } else {
      if (verdict && local_minimum < 0)
        local_minimum = feed_locally_stable(nc, z, t, p, root) ? 1 : 0;
      end =
          pore_stability_test(nc, z, feed, t, p, r, 0, 0.0, w, p_w, tm, &known, verdict || screened,
                              &tm_at_p, screened || verdict ? kKnownReach : 0.0,
                              verdict && local_minimum == 1 ? kVerdictFeedReach : 0.0);
    }
    if (end != pore_trial_end::stable) every_stable = false;
    // A trial that ended on the feed itself proves nothing.
    if (end == pore_trial_end::unstable && coincides(nc, z, normalised(nc, w))) {
      every_stable = false;
      continue;
    }
    if (end == pore_trial_end::stable && !have_held && p_w != p && tm_at_p < 0.0) {
      held = normalised(nc, w);
      have_held = !coincides(nc, z, held);
    }
    if (end == pore_trial_end::unstable) {
      if (w_found != nullptr) {
        double sum = 0.0;
        normalize_comp(nc, w.view(), sum);
        *w_found = w;
      }
      if (p_found != nullptr) *p_found = p_w;
      return true;
    }
  }
  if (all_stable != nullptr) *all_stable = every_stable;
  return false;
}

// The checks of a solved point: pressures above 0, the incipient phase on
// the side it was solved on, the feed stable in the pore and one phase to
// the pore flash just above p_feed (and, with below, unstable just below).
// p_stable (where above 0): a pressure just above p_feed at which the full
// pore test already found the feed stable, the flash's check made there.
bool point_holds(int nc, const CompVec& z, double t, double r, double sign, double p_feed,
                 double p_inc, const CompVec& w, bool below, double p_stable = 0.0) {
  if (!(p_feed > 0.0) || !(p_inc > 0.0) || !std::isfinite(p_feed) || !std::isfinite(p_inc))
    return false;
  // The feed on the root it holds beside the incipient phase, as solved.
  const int root = pore_feed_root(nc, z, t, p_feed, p_inc);
  if (coincides(nc, z, w) || incipient_side(nc, z, w, t, p_feed, p_inc, root) != sign) return false;
  const double p_above = p_stable > 0.0 ? p_stable : p_feed * (1.0 + kAboveRoot);
  bool proved_stable = false;
  if (!(p_stable > 0.0) &&
      feed_unstable(nc, z, t, p_above, r, &w, nullptr, nullptr, &proved_stable, true, root))
    return false;
  // Where a trial stopped without a verdict, the pore flash decides; where
  // every trial is stationary at tm >= 0 the flash could only find the one
  // phase already proved.
  if (!proved_stable) {
    CompVec zc = z, x, y;
    double zx = 0.0, zy = 0.0, px = 0.0, py = 0.0, beta = 0.0;
    int flag = 0, st = 0;
    pore_flash(nc, t, p_above, zc, r, x, y, zx, zy, px, py, beta, flag, st);
    if (flag == 1) return false;
  }
  return !below || feed_unstable(nc, z, t, p_feed * (1.0 - kAboveRoot), r, &w, nullptr, nullptr,
                                 nullptr, false, root);
}

}  // namespace

// Whether the feed at (t, p) is a local minimum of tm: its Hessian in
// alpha = 2 sqrt(W), I + sqrt(z_i z_j) d ln phi_i / d n_j, positive
// definite (a Cholesky factorisation with every pivot above 0). Where it is
// not, tm falls below 0 next to the feed along the soft direction, where
// the capillary pressure vanishes (with the fourth power of the distance,
// tm with the square): a stationary point close to the feed can split it.
bool feed_locally_stable(int nc, const CompVec& z, double t, double p, int root) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;  // kept off the stack
  // The factor by rows over the present components, each row's entries
  // side by side: the sums run in the same order as over the whole matrix.
  static double l[MAXNC][MAXNC];
  double zz = 0.0;
  int flag = 0;
  fugacity_dispatch_dp(nc, root, flag, t, p, zz, z.head(nc), true, lnphi, dt, dp, dn, aux);
  if (!(zz > 0.0) || !std::isfinite(zz)) return true;  // the trials decide
  int present[MAXNC];
  int m = 0;
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0) present[m++] = i;
  for (int b = 0; b < m; ++b) {
    const int j = present[b];
    double* lj = l[b];
    double pivot = 1.0 + std::sqrt(z(j) * z(j)) * dn(j, j);
    for (int k = 0; k < b; ++k) pivot -= lj[k] * lj[k];
    if (!(pivot > 0.0)) return !std::isfinite(pivot);
    const double d = std::sqrt(pivot);
    for (int a = b + 1; a < m; ++a) {
      const int i = present[a];
      const double* li = l[a];
      double v = std::sqrt(z(i) * z(j)) * dn(i, j);
      for (int k = 0; k < b; ++k) v -= li[k] * lj[k];
      l[a][b] = v / d;
    }
  }
  return true;
}

int pore_feed_root(int nc, const CompVec& z, double t, double p, double p_w) {
  if (!(p_w > p)) return 0;
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;  // not filled at level 0
  int flag = 0;
  double zz = 0.0;
  fugacity_dispatch(nc, 0, 0, flag, t, p, zz, z, lnphi, dt, dp, dn, aux);
  return liquid_root_held(zz, aux, p, p_w) ? 1 : 0;
}

bool pore_feed_unstable(int nc, const CompVec& z, double t, double p, double r,
                        const CompVec* w_hint, CompVec* w_found, double* p_found,
                        bool* all_stable) {
  return feed_unstable(nc, z, t, p, r, w_hint, w_found, p_found, all_stable, false);
}

bool pore_feed_unstable_verdict(int nc, const CompVec& z, double t, double p, double r,
                                const CompVec* w_hint, const pore_hint_trial* hint_done) {
  return feed_unstable(nc, z, t, p, r, w_hint, nullptr, nullptr, nullptr, false, 0, true,
                       w_hint != nullptr ? hint_done : nullptr);
}

void capillary_saturation_point(int nc, const CompVec& z, double t, double r, double p_bulk,
                                const CompVec& w_bulk, double& p_feed, double& p_inc, CompVec& w,
                                int& status) {
  status = 1;
  if (!(r > 0.0) || !std::isfinite(r)) return;
  // Continuation in 1/r from the bulk point (1/r = 0): the whole way at
  // once where that converges, else in steps halved on failure.
  const double target = 1.0 / r;
  // A capillary pressure far below what the bulk search resolves leaves the
  // bulk point as it is (its checks stand); only the incipient phase moves.
  double sign = 0.0;
  const double pcap_bulk = bulk_capillary_pressure(nc, z, w_bulk, t, p_bulk, target, sign);
  if (sign == 0.0 || !std::isfinite(pcap_bulk)) return;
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
    // The capillary pressure of the last point (at the first step the bulk
    // point's), scaled to the new radius.
    double pcap_trial = done > 0.0 ? pcap * next / done : pcap_bulk * next / target;
    const double pcap_start = pcap_trial;
    if (solve_point(nc, z, t, next, sign, trial, pcap_trial, pcap_start)) {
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
                               int& status, double pcap_start) {
  status = 1;
  if (!(r > 0.0) || !std::isfinite(r) || !(p_start > 0.0)) return;
  const double sign = incipient_side(nc, z, w_start, t, p_start, p_start);
  if (sign == 0.0) return;
  SatVec u;
  start_vector(nc, z, p_start, w_start, u);
  double pcap = 0.0;
  if (!solve_point(nc, z, t, 1.0 / r, sign, u, pcap, pcap_start)) return;
  point_from(nc, z, u, sign, pcap, p_feed, p_inc, w);
  status = point_holds(nc, z, t, r, sign, p_feed, p_inc, w, true) ? 0 : 2;
}

void capillary_saturation_scan(int nc, const CompVec& z, double t, double r, double p_low,
                               double p_high, double& p_feed, double& p_inc, CompVec& w,
                               int& status) {
  status = 1;
  if (!(r > 0.0) || !std::isfinite(r) || !(p_high > p_low) || !(p_low >= 0.0)) return;
  // Scan down from the top: the first pressure at which the feed is
  // unstable in the pore, with the last stable one above it.
  double upper = p_high, lower = 0.0, lower_pw = 0.0;
  CompVec trial, found;
  double pw = 0.0;
  if (pore_feed_unstable(nc, z, t, p_high, r, nullptr)) return;
  // Each pass tries the geometric middles of the last one's steps above the
  // highest unstable pressure found so far: the pore's window of instability
  // can be narrower than a step (past the bulk cricondentherm, or a window
  // of an incipient phase close to the feed above a lower one).
  for (int level = 0; level < kScanLevels; ++level) {
    const double ratio = std::pow(kScanRatio, std::ldexp(1.0, -level));
    double above = p_high;
    for (int j = 1;; ++j) {
      const double pk = p_high * std::pow(ratio, j);
      if (!(pk > p_low) || !(pk > lower * (1.0 + kBoundaryTolerance))) break;
      // Even points were tried stable by the pass before.
      if (level == 0 || j % 2 == 1) {
        if (pore_feed_unstable(nc, z, t, pk, r, nullptr, &found, &pw)) {
          lower = pk;
          upper = above;
          lower_pw = pw;
          trial = found;
          break;
        }
      }
      above = pk;
    }
  }
  if (!(lower > 0.0)) {
    status = 2;
    return;
  }
  // Narrow the bracket in ln P with the unstable trial carried along, then
  // Newton from its unstable end; where that fails, the boundary itself.
  const auto narrow = [&](double ratio) {
    while (upper / lower - 1.0 > ratio) {
      const double mid = std::sqrt(upper * lower);
      if (pore_feed_unstable(nc, z, t, mid, r, &trial, &found, &pw)) {
        lower = mid;
        lower_pw = pw;
        trial = found;
      } else {
        upper = mid;
      }
    }
  };
  narrow(kBracketRatio - 1.0);
  capillary_saturation_from(nc, z, t, r, lower, trial, p_feed, p_inc, w, status,
                            std::fabs(lower_pw - lower));
  if (status == 0 && p_feed < upper * (1.0 + kAboveRoot)) return;
  narrow(kBoundaryTolerance);
  capillary_saturation_from(nc, z, t, r, lower, trial, p_feed, p_inc, w, status,
                            std::fabs(lower_pw - lower));
  if (status == 0 && p_feed < upper * (1.0 + kAboveRoot)) return;
  // The bisected boundary, with the stationary trial of its unstable end as
  // the incipient phase, under the checks of a solved point; above it
  // stands the bracket's stable end. Next to the feed's own limit of
  // stability the trials' verdicts there are as fine as tm's proof, and a
  // check of its own could fall either way.
  const double sign = lower_pw > lower ? 1.0 : -1.0;
  status = point_holds(nc, z, t, r, sign, lower, lower_pw, trial, false, upper) ? 0 : 2;
  if (status == 0) {
    p_feed = lower;
    p_inc = lower_pw;
    w = trial;
  }
}

}  // namespace varnok
