#include "equilibrium/stability_test.h"

#include <cmath>

#include "equilibrium/flash_kernel.h"
#include "equilibrium/phase_basics.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {

constexpr int kFirstStageCycles = 4;
// Largest |residual| of a stationary trial point, in either stage.
constexpr double kStationaryResidual = 1e-7;
// The plain test's distance from the feed within which a trial with tm /
// slope above kAtFeedRatio is at the feed, and the ratio above which a
// trial runs to the trivial solution.
constexpr double kNearFeed = 0.1;
constexpr double kAtFeedRatio = 0.8;
constexpr double kTrivialRatio = 5.0;
constexpr int kSecondStagePasses = 20;
// The pore test: rounds of the trial pressure, the relative change of it
// that ends them, and the tm below which a stationary trial proves
// instability (at a stationary point tm is exact to rounding).
constexpr int kPressureRounds = 30;
constexpr double kPressureSettled = 1e-12;
constexpr double kPoreTmProof = 1e-12;
// Below a misfit of 1e-9 of P the trial's pressure stands at the noise floor
// of its stationary point, where the secant wanders rather than settles; a
// tm a hundred times further from 0 than that misfit can move it is final.
constexpr double kPressureNoise = 1e-9;
constexpr double kVerdictMargin = 100.0;
// Where only a stable verdict is wanted, before the pressure has settled: a
// stationary tm follows d tm / d ln Pw = sum W Z to about 1 % over the
// rounds' steps, so a tenfold margin on the step still to come holds it.
constexpr double kStableMargin = 10.0;
// Only trials that ended stable with tm above kKnownMargin are known (the
// pore test's points within kSameStationaryPoint), so that the shortcut
// cannot turn a verdict near tm = 0.
constexpr double kKnownMargin = 1e-8;

// stability_mode::followed_to_feed follows a trial as followed does but
// ends it at the feed once it stands within kFeedReached of it with tm the feed's own quadratic
// form (tm / slope near 1), where it can only run onto the feed. The plain
// test's wider net (0.1 of the feed, or tm / slope above 5) also catches
// trials settling on a stationary point beside the feed, which in a pore can
// be the one that proves instability at its own pressure.
constexpr double kFeedReached = 1e-3;
// tm / slope of the feed's own quadratic form lies between kAtFeedRatio and
// kFeedFormRatio.
constexpr double kFeedFormRatio = 1.25;
bool feed_form(double ratio) { return ratio > kAtFeedRatio && ratio < kFeedFormRatio; }

// Hessian of tm in alpha and the shifted copy newton_step factorises.
CompMat stab_h, stab_hs;

// The first stage's vectors, kept between trials as the Hessian is: a trial
// sets every entry it reads, and a screen that ends within a few steps
// would spend much of its time clearing them.
struct first_stage_vectors {
  CompVec lnw, next, e, lnphi, lnw_step2, w_step2, rw, ext, kept;
  // sqrt z_i of the feed rz_of (of rz_nc components), which the trials of
  // one test share
  CompVec rz, rz_of;
  int rz_nc = 0;
};
first_stage_vectors stab_first;

// ln phi of w into lnphi and fluid.flash_lnphi_y, its Z into z.
bool trial_eval(int level, double t, double p, const CompVec& w, CompVec& lnphi, double& z) {
  z = 0.0;
  const bool ok = flash_phase_eval(level, 2, t, p, w, z, lnphi);
  for (int i = 1; i <= fluid.nc; ++i) fluid.flash_lnphi_y(i) = lnphi(i);
  return ok;
}

// The test itself; with_known: whether known points are looked for (the
// plain test, in every flash and search, pays nothing for them).
template <bool with_known>
void run_stability_test(stability_mode early, int& stage, int& unstable, double t, double p,
                        CompVec& w, const CompVec& z, const CompVec& d, double& tm,
                        bool& stationary, double& z_trial, const std::vector<CompVec>* known,
                        int* known_at, double known_reach, bool known_roots, double feed_reach) {
  const int nc = fluid.nc;
  // Whether w has come within kSameStationaryPoint of a known stationary point, or
  // within known_reach of it in the distance the feed tests use.
  CompVec& rw = stab_first.rw;
  const auto reached_known = [&]() {
    if constexpr (with_known) {
      double sw = 0.0;
      for (int i = 1; i <= nc; ++i) sw += w(i);
      if (!(sw > 0.0) || !std::isfinite(sw)) return false;
      const auto reached = [&](std::size_t k) {
        *known_at = int(k);
        stage = 2;
        return true;
      };
      if (known_reach > 0.0) {
        // sqrt of the normalised trial, against the points' square roots,
        // taken as far as a sum needs them
        int rooted = 0;
        const double reach2 = known_reach * known_reach;
        for (std::size_t k = 0; k < known->size(); ++k) {
          const CompVec& x = (*known)[k];
          // The sum only grows: it is left once it reaches the bound.
          double dist = 0.0;
          for (int i = 1; i <= nc && dist < reach2; ++i) {
            if (i > rooted) {
              rw(i) = std::sqrt(w(i) / sw);
              rooted = i;
            }
            const double r = rw(i) - (known_roots ? x(i) : std::sqrt(x(i)));
            dist += r * r;
          }
          if (dist < reach2) return reached(k);
        }
        return false;
      }
      for (std::size_t k = 0; k < known->size(); ++k) {
        const CompVec& x = (*known)[k];
        bool same = true;
        for (int i = 1; i <= nc && same; ++i)
          same = std::fabs(w(i) / sw - x(i)) < kSameStationaryPoint;
        if (same) return reached(k);
      }
    }
    return false;
  };
  stationary = false;
  z_trial = 0.0;
  stage = 0;
  unstable = 0;
  tm = 0.0;
  CompVec &lnw = stab_first.lnw, &next = stab_first.next, &e = stab_first.e;
  CompVec &lnphi = stab_first.lnphi, &lnw_step2 = stab_first.lnw_step2;
  CompVec& w_step2 = stab_first.w_step2;
  // Entries past nc are never read: the copies stop at nc.
  const auto copy = [nc](const CompVec& from, CompVec& to) {
    for (int i = 1; i <= nc; ++i) to(i) = from(i);
  };
  double& z_w = z_trial;  // Z of the last trial point evaluated
  auto present = [&z](int i) { return z(i) > 0.0; };

  // Start: ln W of the given amounts
  for (int i = 1; i <= nc; ++i) {
    if (present(i)) {
      lnw(i) = std::log(w(i));
      if (!std::isfinite(lnw(i))) return;
    } else {
      lnw(i) = 0.0;
      w(i) = 0.0;
    }
  }

  // Substitution residuals at w: next = d - ln phi, e = next - lnw, tm.
  auto residuals = [&](double& s, double& emax, double& tm_w) {
    s = 0.0;
    emax = 0.0;
    double sum = 0.0;
    for (int i = 1; i <= nc; ++i) {
      if (present(i)) {
        next(i) = d(i) - lnphi(i);
        e(i) = next(i) - lnw(i);
      } else {
        next(i) = 0.0;
        e(i) = 0.0;
      }
      s += w(i) * e(i) * e(i);
      if (std::fabs(e(i)) > emax) emax = std::fabs(e(i));  // fmax, without the call
      sum += w(i) * (1.0 + e(i));
    }
    tm_w = 1.0 - sum;
  };
  auto set_w = [&](const CompVec& lnv) {
    for (int i = 1; i <= nc; ++i) w(i) = present(i) ? std::exp(lnv(i)) : 0.0;
  };

  // Within known_reach the place alone decides, before the point is
  // evaluated.
  const bool reach_first = with_known && known_reach > 0.0;

  // Initial evaluation, no test
  double s = 0.0, emax = 0.0;
  if (reach_first && reached_known()) return;
  if (!trial_eval(1, t, p, w, lnphi, z_w)) return;
  residuals(s, emax, tm);
  copy(next, lnw);

  // Substitution cycles with extrapolation
  CompVec& rz = stab_first.rz;  // sqrt z, for the distance of the trial from the feed
  bool same_feed = stab_first.rz_nc == nc;
  for (int i = 1; i <= nc && same_feed; ++i) same_feed = stab_first.rz_of(i) == z(i);
  if (!same_feed) {
    for (int i = 1; i <= nc; ++i) rz(i) = std::sqrt(z(i) > 0.0 ? z(i) : 0.0);
    copy(z, stab_first.rz_of);
    stab_first.rz_nc = nc;
  }
  bool extrapolation_rejected = false;
  for (int k = 1; k <= kFirstStageCycles && !extrapolation_rejected; ++k) {
    double s_step[3] = {0.0, 0.0, 0.0};
    for (int j = 1; j <= 2; ++j) {
      set_w(lnw);
      if (reach_first && reached_known()) return;
      if (!trial_eval(1, t, p, w, lnphi, z_w)) return;
      residuals(s_step[j], emax, tm);
      double dist = 0.0, slope = 0.0;
      for (int i = 1; i <= nc; ++i) {
        const double rw = std::sqrt(w(i));
        dist += (rz(i) - rw) * (rz(i) - rw);
        slope -= (w(i) - rz(i) * rw) * e(i);
      }
      if ((early == stability_mode::stop_at_proof || early == stability_mode::screen) &&
          tm < -kUnstableTm) {
        unstable = 1;
        stage = 1;
        return;
      }
      if (emax < kStationaryResidual) {
        stage = 2;
        unstable = (tm < -kUnstableTm) ? 1 : 0;
        stationary = true;
        return;
      }
      // Within feed_reach of a feed that is a local minimum, with tm its
      // quadratic form, the trial can only fall onto the feed.
      if (dist < feed_reach * feed_reach && !(tm < -kUnstableTm) && feed_form(tm / slope)) {
        stage = 2;
        return;
      }
      // (Within known_reach the point was tested before it was evaluated.)
      if (!reach_first && reached_known()) return;
      const double ratio = tm / slope;
      // A screen looks for a phase far from the feed and ends as soon as the
      // trial falls into the feed's quadratic neighbourhood.
      const bool screen = early == stability_mode::screen;
      const double near_feed = screen ? kScreenNearFeed : kNearFeed;
      const bool followed =
          early == stability_mode::followed || early == stability_mode::followed_to_feed;
      // Running to the trivial solution
      if (!followed && (k > 1 || screen) && ratio > kTrivialRatio) {
        stage = 2;
        return;
      }
      // At the feed
      if (!followed && std::sqrt(std::fabs(dist)) < near_feed && ratio > kAtFeedRatio) {
        stage = 2;
        return;
      }
      if (early == stability_mode::followed_to_feed && std::sqrt(std::fabs(dist)) < kFeedReached &&
          feed_form(ratio)) {
        stage = 2;
        return;
      }
      if (j == 2) {
        copy(lnw, lnw_step2);
        copy(w, w_step2);
      }
      copy(next, lnw);
    }
    // A screen's verdict is settled once its last cycle's substitution
    // steps are done: the extrapolation could only move the trial on.
    if (early == stability_mode::screen && k == kFirstStageCycles) break;
    // Extrapolation along the last residual
    double rho = std::sqrt(s_step[2] / s_step[1]);
    if (!(rho >= 0.0) || rho >= 0.95) rho = 0.95;
    const double lambda = rho / (1.0 - rho);
    CompVec& ext = stab_first.ext;
    for (int i = 1; i <= nc; ++i) ext(i) = lnw(i) + lambda * e(i);
    // Keep the extrapolated point only when tm does not rise
    const double tm_before = tm;
    set_w(ext);
    bool ok = trial_eval(1, t, p, w, lnphi, z_w);
    double tm_ext = 0.0;
    if (ok) {
      CompVec& lnw_keep = stab_first.kept;
      copy(lnw, lnw_keep);
      copy(ext, lnw);
      residuals(s, emax, tm_ext);
      copy(lnw_keep, lnw);
    }
    if (!ok || !(tm_ext <= tm_before + 1e-10)) {
      copy(lnw_step2, lnw);
      tm = tm_before;
      extrapolation_rejected = true;
    } else {
      tm = tm_ext;
      copy(next, lnw);
    }
  }

  // A screening trial ends with the first stage: stable unless it proved
  // the feed unstable on the way, and cut off, as nothing settled it.
  if (early == stability_mode::screen) {
    stage = 0;
    return;
  }

  // Second stage: restricted Newton steps in alpha = 2 sqrt(W)
  CompVec alpha, alpha_copy, g, grad, dalpha, d2, u;
  // After a rejected extrapolation the trial goes back to the second step's
  // point, whose amounts are at hand.
  if (extrapolation_rejected)
    copy(w_step2, w);
  else
    set_w(lnw);
  for (int i = 1; i <= nc; ++i) alpha(i) = 2.0 * std::sqrt(w(i));
  double radius = 0.25;
  CompMat& h = stab_h;
  // ln W_i of the accepted step, which the next pass starts from. Each step
  // is evaluated with the derivatives, so that an accepted one hands the next
  // pass its ln phi and Hessian terms at once: most steps are accepted.
  CompVec lnw_accepted;
  bool have_lnw = false;
  for (int pass = 1; pass <= kSecondStagePasses; ++pass) {
    // ln phi and its composition derivatives at the pass's point
    if (!have_lnw && !trial_eval(3, t, p, w, lnphi, z_w)) return;
    const CompMat& dn = fluid.eos_out2.dlnphi_dn;
    // Gradient of tm in alpha and tm itself
    alpha_copy = alpha;
    double wsum = 0.0, sum = 0.0;
    emax = 0.0;
    for (int i = 1; i <= nc; ++i) {
      g(i) = (present(i) && w(i) > 0.0)
                 ? (have_lnw ? lnw_accepted(i) : std::log(w(i))) + lnphi(i) - d(i)
                 : 0.0;
      grad(i) = -(alpha(i) / 2.0) * g(i);
      if (std::fabs(grad(i)) > emax) emax = std::fabs(grad(i));
      wsum += w(i);
      sum += w(i) * (g(i) - 1.0);
    }
    const double tm_pass = 1.0 + sum;
    tm = tm_pass;
    // Converged
    if (emax < kStationaryResidual) {
      stage = 2;
      unstable = (tm < -kUnstableTm) ? 1 : 0;
      stationary = true;
      return;
    }
    if (reached_known()) return;
    if (feed_reach > 0.0 && !(tm < -kUnstableTm)) {
      double dist = 0.0, slope = 0.0;
      for (int i = 1; i <= nc; ++i) {
        dist += (rz(i) - alpha(i) / 2.0) * (rz(i) - alpha(i) / 2.0);
        slope += (w(i) - rz(i) * alpha(i) / 2.0) * g(i);
      }
      if (dist < feed_reach * feed_reach && feed_form(tm / slope)) {
        stage = 2;
        return;
      }
    }
    // Hessian of tm in alpha; the step reads the upper triangle, the
    // predicted change below runs down the mirrored columns.
    for (int j = 1; j <= nc; ++j) {
      for (int i = 1; i <= j; ++i)
        h(i, j) = h(j, i) = (alpha(i) / 2.0) * (alpha(j) / 2.0) * dn(i, j) / wsum;
      h(j, j) += 1.0 + 0.5 * g(j);
    }
    // Restricted step, shrinking the radius until tm does not rise
    double mu = 0.0, len = 0.0, tm_new = 0.0;
    bool accepted = false;
    for (int tries = 0; tries < kStepRejections && !accepted; ++tries) {
      newton_step(nc, MAXNC, h.view(), stab_hs.view(), grad.view(), radius, 0.1, mu, dalpha.view(),
                  d2.view(), u.view(), len);
      if (!std::isfinite(len)) return;
      for (int i = 1; i <= nc; ++i) {
        if (!present(i)) {
          dalpha(i) = 0.0;
          alpha(i) = 0.0;
          w(i) = 0.0;
          continue;
        }
        alpha(i) = alpha_copy(i) + dalpha(i);
        if (alpha(i) <= 0.0) {
          dalpha(i) = -0.9 * alpha_copy(i);
          alpha(i) = 0.1 * alpha_copy(i);
        }
        w(i) = (alpha(i) / 2.0) * (alpha(i) / 2.0);
      }
      const bool ok = trial_eval(3, t, p, w, lnphi, z_w);
      if (ok) {
        double s_new = 0.0;
        for (int i = 1; i <= nc; ++i) {
          if (!(w(i) > 0.0)) continue;
          lnw_accepted(i) = std::log(w(i));
          s_new += w(i) * (lnw_accepted(i) + lnphi(i) - 1.0 - d(i));
        }
        tm_new = 1.0 + s_new;
        if (early == stability_mode::stop_at_proof && tm_new < -kNotedUnstableTm) {
          unstable = 1;
          stage = 1;
        }
        accepted = tm_new <= tm_pass + 1e-12;
      }
      if (!accepted) radius = 0.33 * len;
    }
    if (!accepted) return;
    have_lnw = true;
    // Trust radius from the agreement of actual and predicted change
    const double actual = tm_new - tm_pass;
    double predicted = 0.0;
    for (int i = 1; i <= nc; ++i) {
      double hd = 0.0;
      for (int j = 1; j <= nc; ++j) hd += h(j, i) * dalpha(j);
      predicted += (0.5 * hd - grad(i)) * dalpha(i);
    }
    const double ratio = actual / predicted;
    radius = trust_radius(ratio, len, mu, radius);
    tm = tm_new;
  }
  // Pass limit: stage and unstable as set on the way
}

}  // namespace

void stability_test(stability_mode early, int& stage, int& unstable, double t, double p, CompVec& w,
                    const CompVec& z, const CompVec& d, double& tm) {
  bool stationary = false;
  double z_trial = 0.0;
  run_stability_test<false>(early, stage, unstable, t, p, w, z, d, tm, stationary, z_trial, nullptr,
                            nullptr, 0.0, false, 0.0);
}

void stability_test(const stability_options& options, int& stage, int& unstable, double t, double p,
                    CompVec& w, const CompVec& z, const CompVec& d, double& tm, bool& stationary,
                    double& z_trial, int* known_at) {
  int at = -1;
  if (options.known != nullptr && !options.known->empty())
    run_stability_test<true>(options.mode, stage, unstable, t, p, w, z, d, tm, stationary, z_trial,
                             options.known, &at, options.known_reach, options.known_roots,
                             options.feed_reach);
  else
    run_stability_test<false>(options.mode, stage, unstable, t, p, w, z, d, tm, stationary, z_trial,
                              nullptr, nullptr, 0.0, false, options.feed_reach);
  if (known_at != nullptr) *known_at = at;
}

namespace {

// Volume-shifted molar (mol/cm3) and mass (kg/m3) densities of x.
bool densities(int nc, const CompVec& x, double z_factor, double t, double p, double& rho,
               double& mass) {
  double zs = z_factor, mm = 0.0, volume = 0.0;
  int st = 0;
  volume_translated_density(nc, x.view(), zs, t, p, mass, mm, volume, st);
  rho = (st == 0 && volume > 0.0) ? 1.0 / volume : 0.0;
  return rho > 0.0 && std::isfinite(rho) && std::isfinite(mass);
}

}  // namespace

bool pore_feed_reference(int nc, const CompVec& z, double t, double p, int root, pore_feed& feed) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;  // not filled at level 0; kept off the stack
  double zf = 0.0;
  int flag = 0;
  fugacity_dispatch(nc, 0, root, flag, t, p, zf, z, lnphi, dt, dp, dn, aux);
  if (!(zf > 0.0) || !std::isfinite(zf)) return false;
  const double lnp = std::log(p);
  for (int i = 1; i <= nc; ++i) feed.d(i) = z(i) > 0.0 ? std::log(z(i)) + lnphi(i) + lnp : 0.0;
  return all_finite(feed.d, nc) && densities(nc, z, zf, t, p, feed.rho, feed.mass);
}

pore_trial_end pore_stability_test(int nc, const CompVec& z, const pore_feed& feed, double t,
                                   double p, double r, int side, double p_floor, CompVec& w,
                                   double& p_w, double& tm, pore_known_points* known,
                                   bool verdict_only, double* tm_at_p, double known_reach,
                                   double feed_reach, bool proof_below) {
  CompVec first;  // the first round's stationary point, normalised
  const auto stable_end = [&]() {
    if (known != nullptr && tm > kKnownMargin) {
      known->first.push_back(first);
      known->tm.push_back(tm);
    }
    return pore_trial_end::stable;
  };
  p_w = p;
  tm = 0.0;
  if (tm_at_p != nullptr) *tm_at_p = NAN;
  // The previous round's pressure and the misfit of its capillary pressure,
  // for the secant step.
  double p_prev = 0.0, g_prev = 0.0;
  bool have_prev = false;
  for (int round = 1; round <= kPressureRounds; ++round) {
    // The bulk test at the trial's pressure: its reference loses ln Pw.
    CompVec d;
    const double lnpw = std::log(p_w);
    for (int i = 1; i <= nc; ++i) d(i) = z(i) > 0.0 ? feed.d(i) - lnpw : 0.0;
    int stage = 0, unstable = 0;
    bool stationary = false;
    double z_w = 0.0;
    // The first round stands at the feed's pressure, where the earlier
    // trials' first stationary points are known.
    int known_at = -1;
    // At the feed's pressure the feed is a stationary point with no
    // capillary pressure: a trial that falls onto it ends there, stable.
    const bool to_feed = verdict_only && round == 1 && known == nullptr;
    stability_options options;
    options.mode = to_feed ? stability_mode::followed_to_feed : stability_mode::followed;
    // Within feed_reach of the feed a trial can only fall onto it.
    const bool onto_feed = verdict_only && round == 1 && feed_reach > 0.0;
    if (onto_feed) options.feed_reach = feed_reach;
    if (round == 1 && known != nullptr) options.known = &known->first;
    if (round == 1) options.known_reach = known_reach;
    stability_test(options, stage, unstable, t, p_w, w, z, d, tm, stationary, z_w, &known_at);
    if (to_feed && !stationary && stage == 2) return pore_trial_end::stable;
    if (onto_feed && !stationary && stage == 2 && known_at < 0) return pore_trial_end::stable;
    if (known_at >= 0) {
      tm = known->tm[std::size_t(known_at)];
      return pore_trial_end::stable;
    }
    // A trial that stopped short of its stationary point proves nothing.
    if (!stationary) return pore_trial_end::not_converged;
    if (round == 1 && tm_at_p != nullptr) *tm_at_p = tm;
    // The trial's own capillary pressure at this point.
    CompVec wn;
    double sw = 0.0;
    for (int i = 1; i <= nc; ++i) sw += w(i);
    if (!(sw > 0.0) || !std::isfinite(sw)) return pore_trial_end::not_evaluated;
    for (int i = 1; i <= nc; ++i) wn(i) = w(i) / sw;
    // The first stationary point: where an earlier trial's, the same end.
    if (round == 1) {
      first = wn;
      if (known != nullptr) {
        for (std::size_t k = 0; k < known->first.size(); ++k) {
          double diff = 0.0;
          for (int i = 1; i <= nc; ++i)
            diff = std::fmax(diff, std::fabs(wn(i) - known->first[k](i)));
          if (diff < kSameStationaryPoint) {
            tm = known->tm[k];
            return pore_trial_end::stable;
          }
        }
      }
    }
    // Below P the same composition's tm is lower still (d tm / d ln Pw =
    // sum W Z > 0), at its own pressure too.
    if (proof_below && round == 1 && side < 0 && p_floor <= p && tm < -kPoreTmProof)
      return pore_trial_end::unstable;
    double rho_w = 0.0, mass_w = 0.0, sigma = 0.0;
    if (!densities(nc, wn, z_w, t, p_w, rho_w, mass_w)) return pore_trial_end::not_evaluated;
    ift_macleod_sugden(nc, z.view(), feed.rho, wn.view(), rho_w, sigma);
    const double pcap = capillary_pressure_atm(std::fabs(sigma), r);
    const int s = side != 0 ? side : (mass_w < feed.mass ? 1 : -1);
    double p_next = p + s * pcap;
    if (s < 0 && p_floor > 0.0) p_next = std::fmax(p_next, p_floor);
    if (!std::isfinite(p_next) || !(p_next > 0.0)) return pore_trial_end::no_pressure;
    const double g = p_next - p_w;
    if (std::fabs(g) <= kPressureSettled * p)
      return tm < -kPoreTmProof ? pore_trial_end::unstable : stable_end();
    // At a stationary point d tm / d ln Pw = sum W Z: the pressure's misfit
    // moves tm by about sum W Z g / Pw.
    const double tm_moved = std::fabs(sw * z_w * g / p_w);
    if (std::fabs(g) <= kPressureNoise * p && std::fabs(tm) > kVerdictMargin * tm_moved &&
        std::fabs(tm) > kPoreTmProof)
      return tm < 0.0 ? pore_trial_end::unstable : stable_end();
    // Secant step on the misfit where it is usable, else the plain update.
    double p_new = p_next;
    if (have_prev && g != g_prev) {
      const double sec = p_w - g * (p_w - p_prev) / (g - g_prev);
      if (std::isfinite(sec) && sec > 0.0 && (s > 0 || sec >= p_floor)) p_new = sec;
    }
    // Where only the verdict is wanted, a stable tm further from 0 than the
    // pressure still to go can move it is final.
    if (verdict_only && tm > kPoreTmProof) {
      const double to_go = std::fmax(std::fabs(g), std::fabs(p_new - p_w));
      if (tm > kStableMargin * std::fabs(sw * z_w * to_go / p_w)) return stable_end();
    }
    p_prev = p_w;
    g_prev = g;
    have_prev = true;
    p_w = p_new;
  }
  return pore_trial_end::no_pressure;
}

}  // namespace varnok
