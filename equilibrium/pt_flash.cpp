#include "equilibrium/pt_flash.h"

#include <cmath>
#include <limits>

#include "equilibrium/flash_kernel.h"
#include "equilibrium/flash_second_order.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/stability_test.h"
#include "equilibrium/stability_trials.h"
#include "thermo/eos_setup.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

// Work of one call. Everything a stage reads is set earlier in the same
// call, so no call sees what another left behind.
struct FlashCall {
  double t = 0.0, p = 0.0;
  int nc = 0;
  bool near_pure_screens = true;  // flash_options
  CompVec feed;        // normalised feed
  CompVec lnk;         // current ln K_i, K_i = y_i / x_i
  CompVec lnk_ss;      // ln phi_i(x) - ln phi_i(y) of the last evaluation
  CompVec resid;       // residuals of the last evaluation
  CompVec lnphi_feed;  // ln phi_i of the feed
  CompVec tpd_ref;     // d_i = ln z_i + ln phi_i(z)
  double z_feed = 0.0;  // compressibility factor of the feed
  CompVec lnk_save;    // Wilson ln K_i, later ln K_i before an extrapolation
  double s = 0.0;  // sum z_i r_i^2 of the last evaluation
  double rmax = std::numeric_limits<double>::infinity();  // max |r_i|; none yet: not converged
  double tpd_x = 0.0, tpd_y = 0.0, dg = 0.0;
  double tm_x = 0.0, tm_y = 0.0;
  CompVec trial;              // the unstable trial of the stability test
  bool trial_vapour = false;  // whether it was the vapour-like one
  int trial_stage = 0;        // its stage: 1 when stopped at the first tm < 0
  bool has_trial = false;     // a phase with negative tm is known
  CompVec proof_x, proof_y;   // a split with a lower Gibbs energy than the feed
  double proof_beta = 0.0;
  bool has_proof = false;
  CompVec x, y;
  double beta = 0.5, z_x = 0.0, z_y = 0.0;
  int phase_flag = 0;

  bool ss_step() {
    bool trivial = true;
    flash_ss_step(t, p, x, y, feed, lnk, lnk_ss, beta, resid, s, rmax, tpd_ref, tpd_x, tpd_y, dg,
                  z_x, z_y, trivial);
    return trivial;
  }
};

enum class Next { stability, trial_k, accelerate, final_split, ending };

// First evaluation and up to three start cycles of substitution.
Next start_cycles(FlashCall& c, int start_mode) {
  if (c.ss_step()) return Next::stability;
  c.lnk = c.lnk_ss;
  if (start_mode > 1 && c.dg < -1e-7) return Next::final_split;
  if (!(c.beta > 0.0 && c.beta < 1.0)) return Next::stability;
  for (int cycle = 1; cycle <= 3; ++cycle) {
    if (c.ss_step()) return Next::stability;
    c.lnk = c.lnk_ss;
    if (c.dg < -1e-8) {
      c.proof_x = c.x;
      c.proof_y = c.y;
      c.proof_beta = c.beta;
      c.has_proof = true;
      return Next::accelerate;
    }
    if (c.tpd_x < -1e-8 || c.tpd_y < -1e-8) {
      c.tm_x = c.tpd_x;
      c.tm_y = c.tpd_y;
      c.trial = (c.tpd_y <= c.tpd_x) ? c.y : c.x;
      c.trial_vapour = c.tpd_y <= c.tpd_x;
      c.has_trial = true;
      c.phase_flag = 1;
      return Next::trial_k;
    }
    flash_split(c.nc, c.x, c.y, c.feed, c.lnk, c.beta);
    if (c.beta <= 0.0 || c.beta >= 1.0) return Next::stability;
  }
  return Next::stability;
}

// Whether the liquid-like trial ended on the feed: within the stability
// test's own distance of the trivial solution, sqrt(sum (sqrt z - sqrt w)^2)
// < 0.1 with w normalised.
bool liquid_trial_on_feed(const FlashCall& c) {
  double sw = 0.0;
  for (int i = 1; i <= c.nc; ++i) sw += c.feed(i) > 0.0 ? c.x(i) : 0.0;
  if (!(sw > 0.0) || !std::isfinite(sw)) return false;
  double dist = 0.0;
  for (int i = 1; i <= c.nc; ++i) {
    if (!(c.feed(i) > 0.0)) continue;
    const double r = std::sqrt(c.feed(i)) - std::sqrt(c.x(i) / sw);
    dist += r * r;
  }
  return std::sqrt(dist) < 0.1;
}

// Stability test: vapour-like and liquid-like trials, the one nearer the split first.
Next stability(FlashCall& c) {
  const int nc = c.nc;
  for (int i = 1; i <= nc; ++i) {
    c.y(i) = std::exp(c.tpd_ref(i));
    c.x(i) = std::exp(c.tpd_ref(i) - c.lnk_save(i));
  }
  const bool vapour_first = c.beta <= 0.5;
  for (int k = 1; k <= 2; ++k) {
    const bool vapour = (k == 1) == vapour_first;
    int stage = 0, unstable = 0;
    stability_test(stability_mode::stop_at_proof, stage, unstable, c.t, c.p, vapour ? c.y : c.x,
                   c.feed, c.tpd_ref, vapour ? c.tm_y : c.tm_x);
    if (unstable == 1) {
      c.phase_flag = 1;
      c.trial = vapour ? c.y : c.x;
      c.trial_vapour = vapour;
      c.trial_stage = stage;
      c.has_trial = true;
      return Next::trial_k;
    }
  }
  // Next to the critical point the incipient liquid lies so close to the
  // feed that the liquid-like trial, started as close, falls onto the feed;
  // started twice as far along the Wilson K-values it reaches the liquid's
  // stationary point.
  if (liquid_trial_on_feed(c)) {
    for (int i = 1; i <= nc; ++i) c.x(i) = std::exp(c.tpd_ref(i) - 2.0 * c.lnk_save(i));
    int stage = 0, unstable = 0;
    stability_test(stability_mode::stop_at_proof, stage, unstable, c.t, c.p, c.x, c.feed, c.tpd_ref,
                   c.tm_x);
    if (unstable == 1) {
      c.phase_flag = 1;
      c.tm_y = 0.0;
      c.trial = c.x;
      c.trial_vapour = false;
      c.trial_stage = stage;
      c.has_trial = true;
      return Next::trial_k;
    }
  }
  // Both Wilson estimates stable: a second liquid may still form, which
  // only a trial near one pure component finds.
  if (!c.near_pure_screens) return Next::ending;
  stability_verdict v;
  near_pure_trials(nc, c.feed, c.tpd_ref, c.z_feed, c.t, c.p, stability_mode::screen, v);
  if (!v.unstable) return Next::ending;
  c.phase_flag = 1;
  c.trial = v.trial;
  c.trial_vapour = v.vapour;
  c.trial_stage = v.stage;
  c.has_trial = true;
  c.tm_y = v.vapour ? v.tm : 0.0;
  c.tm_x = v.vapour ? 0.0 : v.tm;
  return Next::trial_k;
}

// K-values from the phase that proved the feed unstable: the trial of
// the stability test, whose ln phi is in flash_lnphi_y, or on the way from
// the start cycles the phase of the last split with the negative phase sum.
void k_from_trial(FlashCall& c, bool from_split) {
  c.beta = 0.5;
  const bool vapour_trial = c.tm_y <= c.tm_x;
  for (int i = 1; i <= c.nc; ++i) {
    const double lnphi_trial =
        (from_split && !vapour_trial) ? fluid.flash_lnphi_x(i) : fluid.flash_lnphi_y(i);
    c.lnk(i) = vapour_trial ? c.lnphi_feed(i) - lnphi_trial  // feed taken as liquid
                            : lnphi_trial - c.lnphi_feed(i);  // feed taken as vapour
  }
}

// A trial stopped early, at the first point with tm < 0, can give K-values
// from which substitution runs to a trivial split although the feed is
// unstable, and the feed would be reported as one phase. Such a trial is
// followed to its stationary point (no early stop) and the K-values taken
// again from there. Returns whether that trial is still unstable.
bool converge_trial(FlashCall& c) {
  int stage = 0, unstable = 0;
  double tm = 0.0;
  CompVec w = c.trial;
  stability_test(stability_mode::to_end, stage, unstable, c.t, c.p, w, c.feed, c.tpd_ref, tm);
  if (unstable != 1) return false;
  c.trial = w;
  c.tm_x = c.trial_vapour ? 0.0 : tm;
  c.tm_y = c.trial_vapour ? tm : 0.0;
  k_from_trial(c, false);
  return true;
}

// Last resort when substitution from a proven-unstable trial still ends at
// a trivial split: the Gibbs energy falls when a small amount of the trial
// phase forms (its tm is negative), so the second-order stage, which only
// accepts steps that lower it, starts from that split.
void split_from_trial(FlashCall& c) {
  const int nc = c.nc;
  double sw = 0.0;
  for (int i = 1; i <= nc; ++i) sw += (c.feed(i) > 0.0) ? c.trial(i) : 0.0;
  if (!(sw > 0.0) || !std::isfinite(sw)) return;
  double b = 0.5;
  for (int i = 1; i <= nc; ++i)
    if (c.feed(i) > 0.0 && c.trial(i) > 0.0) b = std::fmin(b, 0.5 * c.feed(i) * sw / c.trial(i));
  if (!(b > 1e-10)) return;
  for (int i = 1; i <= nc; ++i) {
    const double w = (c.feed(i) > 0.0) ? c.trial(i) / sw : 0.0;
    c.y(i) = w;
    c.x(i) = (c.feed(i) - b * w) / (1.0 - b);
  }
  c.beta = b;
  c.phase_flag = 1;
  flash_second_order(c.t, c.p, c.feed, c.x, c.y, c.beta, c.z_x, c.z_y);
}

// Substitution with two extrapolation cycles.
void accelerate(FlashCall& c) {
  // A trivial split here keeps this call's K-values.
  if (!c.ss_step()) c.lnk = c.lnk_ss;
  for (int cycle = 1; cycle <= 2; ++cycle) {
    double s4 = 0.0, s5 = 0.0, dg5 = 0.0;
    bool fifth = false;
    for (int step = 1; step <= 5; ++step) {
      if (!c.ss_step()) c.lnk = c.lnk_ss;
      if (c.rmax < kSplitConverged) break;
      if (step == 4) s4 = c.s;
      if (step == 5) {
        s5 = c.s;
        dg5 = c.dg;
        fifth = true;
      }
    }
    if (!fifth) continue;
    double rho = std::sqrt(s5 / s4);
    if (!(rho <= 0.95)) rho = 0.95;
    const double lambda = rho / (1.0 - rho);
    c.lnk_save = c.lnk;
    for (int i = 1; i <= c.nc; ++i) c.lnk(i) += lambda * c.resid(i);
    const bool trivial = c.ss_step();
    if (trivial || c.dg >= dg5 + 1e-8) {
      c.lnk = c.lnk_save;
      return;
    }
    c.lnk = c.lnk_ss;
  }
}

// The refined split sums to 1 only to rounding; rescaled with
// beta' = beta sum(y), (1 - beta') x' + beta' y' = z still holds.
void normalise_split(FlashCall& c) {
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= c.nc; ++i) {
    sx += c.x(i);
    sy += c.y(i);
  }
  if (!(sx > 0.0) || !(sy > 0.0)) return;
  for (int i = 1; i <= c.nc; ++i) {
    c.x(i) /= sx;
    c.y(i) /= sy;
  }
  c.beta *= sy;
}

// Split for the final K-values and its classification.
void final_split(FlashCall& c) {
  flash_split(c.nc, c.x, c.y, c.feed, c.lnk, c.beta);
  if (c.rmax < kSplitConverged) {
    c.phase_flag = 1;
    normalise_split(c);
  } else if (1.0 - c.beta < 1e-12 || c.beta < 1e-12) {
    c.phase_flag = 0;
  } else {
    c.phase_flag = 1;
    flash_second_order(c.t, c.p, c.feed, c.x, c.y, c.beta, c.z_x, c.z_y);
  }
}

// The one-phase result holds the normalised feed.
void one_phase(FlashCall& c, double z_feed) {
  c.phase_flag = 0;
  c.x = c.feed;
  c.y = c.feed;
  c.z_x = z_feed;
  c.z_y = z_feed;
}

bool split_sound(int nc, const CompVec& x, const CompVec& y, double beta, double z_x,
                 double z_y) {
  return beta > 0.0 && beta < 1.0 && z_x > 0.0 && z_y > 0.0 && std::isfinite(z_x) &&
         std::isfinite(z_y) && flash_all_finite(nc, x) && flash_all_finite(nc, y);
}

// Warm start of the second-order kernel from the given split. True with
// the converged split in x, y, beta, z_x and z_y; false leaves them as given.
// It runs before the general path's work record exists, which a converged
// warm start never needs.
CompVec warm_x, warm_y;  // phase amounts of the warm start, not zero-filled per call

bool warm_start(double t, double p, int nc, const CompVec& feed, VecView<double> x,
                VecView<double> y, double& beta, double& z_x, double& z_y) {
  fluid_record& f = fluid;
  ++f.flash_warm_tries;
  // The kernel evaluates the cubic on aij2 alone; sCPA and the water
  // model are served by the general path only.
  const bool cubic = f.eos_model != 4 && f.eos_model != 5;
  bool usable = cubic && std::isfinite(beta);
  CompVec& xa = warm_x;
  CompVec& ya = warm_y;
  // Locals, so that the stores into xa and ya need not reload beta.
  const double l = 1.0 - beta, v = beta;
  for (int i = 1; i <= nc && usable; ++i) {
    const double lx = l * x(i), vy = v * y(i);
    const double s = lx + vy;
    if (!(s != 0.0) || !std::isfinite(s)) {
      usable = false;  // absent from both phases: no amounts for it
      break;
    }
    xa(i) = lx * feed(i) / s;
    ya(i) = vy * feed(i) / s;
  }
  if (usable) {
    double b = beta, zx = z_x, zy = z_y;
    int err = 0, count = 0;
    flash_newton(nc, t, p, xa, ya, feed, zx, zy, b, err, count);
    if (err == 0 && split_sound(nc, xa, ya, b, zx, zy)) {
      for (int i = 1; i <= nc; ++i) {
        x(i) = xa(i);
        y(i) = ya(i);
      }
      beta = b;
      z_x = zx;
      z_y = zy;
      return true;
    }
  }
  ++f.flash_warm_fallbacks;
  return false;
}

void run_flash(FlashCall& c, int& start_mode) {
  fluid_record& f = fluid;
  const int nc = c.nc;

  // Temperature terms and the feed sums of the kernel
  eos_temp_matrix(c.t);
  flash_feed_sums(nc, c.feed);

  // General start: feed evaluation, tangent-plane reference and Wilson K-values
  ++f.flash_calls;
  c.phase_flag = 0;
  c.tm_x = 0.0;
  c.tm_y = 0.0;
  double z_feed = 0.0;
  const bool feed_ok = flash_phase_eval(1, 1, c.t, c.p, c.feed, z_feed, c.lnphi_feed);
  if (!feed_ok) {
    one_phase(c, 0.0);
    return;
  }
  c.z_feed = z_feed;
  for (int i = 1; i <= nc; ++i) {
    const double lnz = (c.feed(i) <= 1e-15) ? kLnZeroFraction : std::log(c.feed(i));
    c.tpd_ref(i) = lnz + c.lnphi_feed(i);
    c.lnk(i) = std::log(f.pc(i) / c.p) + kWilsonFlash * (1.0 + f.omega(i)) * (1.0 - f.tc(i) / c.t);
  }
  c.lnk_save = c.lnk;
  c.beta = 0.5;

  // K-values from the given phases, when they can be evaluated
  if (start_mode > 0) {
    CompVec lnphi_x, lnphi_y;
    double zx = 0.0, zy = 0.0;
    if (flash_phase_eval(1, 1, c.t, c.p, c.x, zx, lnphi_x) &&
        flash_phase_eval(1, 2, c.t, c.p, c.y, zy, lnphi_y)) {
      c.z_x = zx;
      c.z_y = zy;
      for (int i = 1; i <= nc; ++i) {
        f.flash_lnphi_x(i) = lnphi_x(i);
        f.flash_lnphi_y(i) = lnphi_y(i);
        c.lnk(i) = lnphi_x(i) - lnphi_y(i);
      }
    }
  }

  Next next = start_cycles(c, start_mode);
  const bool from_split = next == Next::trial_k;
  if (next == Next::stability) next = stability(c);
  const bool from_trial = next == Next::trial_k && !from_split;
  if (next == Next::trial_k) {
    k_from_trial(c, from_split);
    next = Next::accelerate;
  }
  if (next == Next::accelerate) {
    accelerate(c);
    next = Next::final_split;
  }
  if (next == Next::final_split) final_split(c);
  if (c.phase_flag == 0 && from_trial && c.trial_stage == 1 && converge_trial(c)) {
    accelerate(c);
    final_split(c);
  }
  // Substitution lost a split that the call had proven: go on from the
  // evidence with the second-order stage, which only lowers the Gibbs energy.
  if (c.phase_flag == 0 && c.has_proof) {
    c.x = c.proof_x;
    c.y = c.proof_y;
    c.beta = c.proof_beta;
    c.phase_flag = 1;
    flash_second_order(c.t, c.p, c.feed, c.x, c.y, c.beta, c.z_x, c.z_y);
  } else if (c.phase_flag == 0 && c.has_trial) {
    split_from_trial(c);
  }

  if (c.phase_flag != 1 || !split_sound(nc, c.x, c.y, c.beta, c.z_x, c.z_y)) one_phase(c, z_feed);
}

}  // namespace

bool flash_feed_usable(int nc, VecView<const double> z, CompVec& cleaned, double& sum) {
  // A non-finite amount makes the sum non-finite, so one test after the sum
  // covers every element.
  sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += z(i);
  if (!(sum > 0.0) || !std::isfinite(sum)) return false;
  const double floor = -1e-12 * sum;
  double cleaned_sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    if (z(i) < floor) return false;
    cleaned(i) = z(i) < 0.0 ? 0.0 : z(i);
    cleaned_sum += cleaned(i);
  }
  sum = cleaned_sum;
  return sum > 0.0;
}

void pt_flash(double t, double p, VecView<const double> z, VecView<double> x, VecView<double> y,
              double& beta, double& z_x, double& z_y, int& phase_flag, int& start_mode) {
  pt_flash(t, p, z, x, y, beta, z_x, z_y, phase_flag, start_mode, flash_options{});
}

void pt_flash(double t, double p, VecView<const double> z, VecView<double> x, VecView<double> y,
              double& beta, double& z_x, double& z_y, int& phase_flag, int& start_mode,
              const flash_options& options) {
  const int nc = fluid.nc;
  phase_flag = 0;
  if (nc < 1 || nc > MAXNC) {
    z_x = 0.0;
    z_y = 0.0;
    return;
  }
  // Normalised copy of the feed
  CompVec feed;
  double sum = 0.0;
  const bool feed_ok = flash_feed_usable(nc, z, feed, sum);
  const double divisor = sum + 1e-50;
  for (int i = 1; i <= nc; ++i) feed(i) = feed_ok ? feed(i) / divisor : 0.0;

  const bool valid = std::isfinite(t) && t > 0.0 && std::isfinite(p) && p > 0.0 && feed_ok;
  if (valid && start_mode == 3 && beta * (1.0 - beta) != 0.0) {
    // Temperature terms and the feed sums of the kernel
    eos_temp_matrix(t);
    flash_feed_sums(nc, feed);
    if (warm_start(t, p, nc, feed, x, y, beta, z_x, z_y)) {
      phase_flag = 1;
      return;
    }
    start_mode = 1;
  }

  FlashCall c;
  c.t = t;
  c.p = p;
  c.nc = nc;
  c.near_pure_screens = options.near_pure_screens;
  c.feed = feed;
  if (valid) {
    for (int i = 1; i <= nc; ++i) {
      c.x(i) = x(i);
      c.y(i) = y(i);
    }
    c.beta = beta;
    run_flash(c, start_mode);
  } else {
    c.beta = 0.0;
    one_phase(c, 0.0);
  }

  for (int i = 1; i <= nc; ++i) {
    x(i) = c.x(i);
    y(i) = c.y(i);
  }
  beta = c.beta;
  z_x = c.z_x;
  z_y = c.z_y;
  phase_flag = c.phase_flag;
}

void pt_flash(double t, double p, const CompVec& z, CompVec& x, CompVec& y, double& beta,
              double& z_x, double& z_y, int& phase_flag, int& start_mode) {
  pt_flash(t, p, z.view(), x.view(), y.view(), beta, z_x, z_y, phase_flag, start_mode);
}

}  // namespace varnok
