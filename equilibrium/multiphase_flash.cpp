#include "equilibrium/multiphase_flash.h"

#include <cmath>
#include <limits>

#include "equilibrium/multiphase_newton.h"
#include "equilibrium/multiphase_split.h"
#include "equilibrium/multiphase_stability.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/pt_flash.h"

namespace varnok {

namespace {

using mp_detail::PhaseEval;

PhaseEval drv_eval;
MpCompVec column;

// Stepwise passes of one call: each adds a phase or ends the call; a trial
// that keeps coming back with zero amount must not loop for ever.
constexpr int kMaxPasses = 25;

struct Outputs {
  MpPhaseVec& beta;
  int& vapour_index;
  double& vapour_amount;
  MpPhaseMat& x;
  MpPhaseVec& zfac;
  Vec<int, MP_MAXPH>& flags;
};

// Evaluates the phases from their mole numbers, renews the tangent plane d
// and writes the outputs.
void evaluate_and_output(Outputs& out) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  for (int i = 1; i <= nc; ++i) st.d(i) = 1000.0;
  for (int j = 1; j <= np; ++j) {
    const double b = st.beta(j);
    double sum = 0.0;
    for (int i = 1; i <= nc; ++i) {
      column(i) = st.n(i, j) / b;
      sum += column(i);
    }
    mp_detail::evaluate_phase(1, st.sel(j), column, drv_eval);
    st.zfac(j) = drv_eval.z;
    out.flags(j) = drv_eval.flag >= 1 ? 1 : -1;
    for (int i = 1; i <= nc; ++i) {
      st.lnphi(i, j) = drv_eval.lnphi(i);
      const double tij =
          column(i) == 0.0 ? 1000.0 : std::log(column(i)) - std::log(sum) + drv_eval.lnphi(i);
      if (tij < st.d(i)) st.d(i) = tij;
      out.x(i, j) = column(i);
    }
    out.zfac(j) = st.zfac(j);
    out.beta(j) = b;
  }
  out.vapour_index = 0;
  for (int j = 1; j <= np; ++j)
    if (out.flags(j) == -1) out.vapour_index = j;
  out.vapour_amount = out.vapour_index != 0 ? st.beta(out.vapour_index) : 0.0;
}

void split_and_refine(MpPhaseMat& x, int& status, DynVec<double>& work) {
  multiphase_state_record& st = multiphase_state;
  const double bound = st.np == 2 ? 0.5 : 0.2;
  double residual = 0.0;
  for (int k = 1; k <= 3; ++k) multiphase_split(st.nc, x, residual, 1e-14, st.np);
  if (!(residual < 1e-14)) multiphase_second_order(bound, work, status);
}

// Given phases: ln phi, mole numbers, relative ln phi and the Gibbs energy.
double evaluate_given(const MpPhaseMat& x) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  double g = 0.0;
  for (int j = 1; j <= np; ++j) {
    for (int i = 1; i <= nc; ++i) column(i) = x(i, j);
    mp_detail::evaluate_phase(1, st.sel(j), column, drv_eval);
    st.zfac(j) = drv_eval.z;
    double gj = 0.0;
    for (int i = 1; i <= nc; ++i) {
      st.lnphi(i, j) = drv_eval.lnphi(i);
      st.n(i, j) = st.beta(j) * x(i, j);
      if (x(i, j) > 1e-15) gj += x(i, j) * (std::log(x(i, j)) + drv_eval.lnphi(i));
    }
    g += st.beta(j) * gj;
  }
  for (int i = 1; i <= nc; ++i) {
    int r = 1;
    for (int j = 2; j <= np; ++j)
      if (x(i, j) > x(i, r)) r = j;
    for (int j = 1; j <= np; ++j) st.rel_lnphi(i, j) = st.lnphi(i, j) - st.lnphi(i, r);
  }
  return g;
}

// Whether the phases of multiphase_state, as evaluate_and_output left them,
// are an equilibrium: finite, amounts that balance the feed, and equal
// fugacities of every component in all phases that hold it, to within
// kFugacityGap in ln f. gap gets the largest difference found.
constexpr double kFugacityGap = 1e-8;
constexpr double kBalance = 1e-12;  // in units of the normalised feed
constexpr int kPolishRounds = 30;
constexpr int kStalledRounds = 4;

bool result_converged(double& gap) {
  const multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  gap = 0.0;
  MpPhaseVec sum;
  for (int j = 1; j <= np; ++j) {
    if (!(st.beta(j) > 0.0) || !std::isfinite(st.beta(j)) || !(st.zfac(j) > 0.0) ||
        !std::isfinite(st.zfac(j)))
      return false;
    sum(j) = 0.0;
    for (int i = 1; i <= nc; ++i) sum(j) += st.n(i, j) / st.beta(j);
  }
  bool ok = true;
  for (int i = 1; i <= nc; ++i) {
    double held = 0.0, lo = 0.0, hi = 0.0;
    bool any = false;
    for (int j = 1; j <= np; ++j) {
      const double nij = st.n(i, j);
      if (!(nij >= 0.0) || !std::isfinite(nij)) return false;
      held += nij;
      if (nij == 0.0) continue;
      const double lnf = std::log(nij / st.beta(j) / sum(j)) + st.lnphi(i, j);
      if (!std::isfinite(lnf)) return false;
      if (!any || lnf < lo) lo = lnf;
      if (!any || lnf > hi) hi = lnf;
      any = true;
    }
    if (!(std::fabs(held - st.z(i)) <= kBalance)) ok = false;
    gap = std::fmax(gap, hi - lo);
  }
  return ok && gap < kFugacityGap;
}

// One substitution step for the trace amounts (mole fraction at most 1e-8
// in their phase): each takes the fugacity of the phase that holds most of
// the component, at the ln phi of the last evaluation; that phase keeps the
// balance.
void substitute_traces() {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  for (int i = 1; i <= nc; ++i) {
    int r = 1;
    for (int j = 2; j <= np; ++j)
      if (st.n(i, j) > st.n(i, r)) r = j;
    if (!(st.n(i, r) > 0.0)) continue;
    double others = 0.0;
    for (int j = 1; j <= np; ++j) {
      if (j == r) continue;
      if (st.n(i, j) > 0.0 && st.n(i, j) <= 1e-8 * st.beta(j)) {
        const double v = st.n(i, r) * (st.beta(j) / st.beta(r)) *
                         std::exp(st.lnphi(i, r) - st.lnphi(i, j));
        if (std::isfinite(v)) st.n(i, j) = std::fmin(v, 0.1 * st.n(i, r));
      }
      others += st.n(i, j);
    }
    st.n(i, r) = st.z(i) - others;
  }
}

// Final stage: the substitution split stops on a feed-weighted residual
// and the Newton stage on its limits, either of which can leave trace
// components or near-critical phases short of equal fugacity. Further
// Newton stages from the result, to a tighter gradient, bring them in.
// Returns the engine's status: 0 when the result is an equilibrium, else 1.
int finish_converged(Outputs& out, DynVec<double>& work) {
  multiphase_state_record& st = multiphase_state;
  double gap = 0.0;
  bool ok = result_converged(gap);
  // The phases with the smallest gap so far, returned when none converges.
  struct Kept {
    int np;
    MpPhaseMat n;
    MpPhaseVec beta;
    Vec<int, MP_MAXPH> sel;
  };
  Kept kept{st.np, st.n, st.beta, st.sel};
  double best_gap = gap;
  double g_prev = std::numeric_limits<double>::infinity();
  int stalled = 0;
  for (int round = 1; round <= kPolishRounds && st.np >= 2 && !(ok && gap < 1e-2 * kFugacityGap);
       ++round) {
    substitute_traces();
    st.n_best = st.n;
    st.dg_best = std::numeric_limits<double>::infinity();
    int stage_status = 0;
    multiphase_second_order(st.np == 2 ? 0.5 : 0.2, work, stage_status, 1e-24);
    evaluate_and_output(out);
    ok = result_converged(gap);
    // Far from the solution the gap need not fall at every round while the
    // Gibbs energy does; stop after several rounds with neither a lower
    // Gibbs energy nor a smaller gap.
    const bool lower_g = st.dg_best < g_prev - 1e-12;
    g_prev = std::fmin(g_prev, st.dg_best);
    if (gap < best_gap) kept = Kept{st.np, st.n, st.beta, st.sel};
    if (gap < best_gap || lower_g) {
      best_gap = std::fmin(best_gap, gap);
      stalled = 0;
    } else if (++stalled >= kStalledRounds) {
      break;
    }
  }
  if (!ok && best_gap < gap) {
    st.np = kept.np;
    st.n = kept.n;
    st.beta = kept.beta;
    st.sel = kept.sel;
    evaluate_and_output(out);
  }
  return ok ? 0 : 1;
}

// One phase: the feed itself, each fraction raised by 1e-20.
void feed_start(Outputs& out) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc;
  mp_detail::evaluate_phase(1, 0, st.z, drv_eval);
  st.zfac(1) = drv_eval.z;
  st.np = 1;
  st.sel(1) = 0;
  st.beta(1) = 1.0;
  out.beta(1) = 1.0;
  st.g_ref = 0.0;
  for (int i = 1; i <= nc; ++i) {
    const double zi = st.z(i) + 1e-20;
    out.x(i, 1) = zi;
    st.n(i, 1) = zi;
    st.d(i) = std::log(zi) + drv_eval.lnphi(i);
    st.g_ref += zi * st.d(i);
    st.z(i) = zi;
  }
}

// One run of the engine: the call as its arguments ask for it.
void run_engine(const int& mode, const int& nc, const Vec<bool, MAXNC>& pure_trial, const double& t,
                const double& p, const Vec<double, MAXNC>& z, int& np, Vec<double, MP_MAXPH>& beta,
                int& vapour_index, const int& max_phases, double& vapour_amount,
                Mat<double, MAXNC, MP_MAXPH>& x, Vec<double, MP_MAXPH>& zfac,
                Vec<int, MP_MAXPH>& phase_flags, int& status, DynVec<double>& work) {
  multiphase_state_record& st = multiphase_state;
  Outputs out{beta, vapour_index, vapour_amount, x, zfac, phase_flags};

  // Input that no flash can use (the guard of pt_flash): one empty phase,
  // status 1.
  MpCompVec feed;
  double s = 0.0;
  const bool usable = nc >= 1 && nc <= MAXNC && std::isfinite(t) && t > 0.0 &&
                      std::isfinite(p) && p > 0.0 && flash_feed_usable(nc, z.view(), feed, s);
  if (!usable) {
    np = 1;
    beta(1) = 0.0;
    for (int i = 1; i <= MAXNC; ++i) x(i, 1) = 0.0;
    zfac(1) = 0.0;
    phase_flags(1) = 1;
    vapour_index = 0;
    vapour_amount = 0.0;
    status = 1;
    return;
  }
  // One component present: at fixed T and P its stable state is the one
  // phase of the root of lowest Gibbs energy (two phases only exactly at its
  // saturation pressure). The stability test would otherwise add phases of
  // the absent components, present only by the raise of 1e-20.
  int present = 0;
  for (int i = 1; i <= nc; ++i)
    if (feed(i) > 0.0) ++present;
  const bool single = present == 1;

  st.free_threshold = 1e-8;
  status = 0;
  st.first_test = true;
  st.t = t;
  st.p = p;
  st.nc = nc;
  const int m = mode < 0 ? 0 : (mode > 2 ? 2 : mode);

  st.s = s;
  for (int i = 1; i <= MAXNC; ++i) st.z(i) = i <= nc ? feed(i) / s : 0.0;

  bool from_feed = m == 0 || single;
  bool written = false;
  if (!from_feed) {
    // Given phases; a count outside 1..5 cannot index the phase arrays.
    const int given = np > MP_MAXPH ? MP_MAXPH : np;
    double bsum = 0.0;
    for (int j = 1; j <= given; ++j) bsum += beta(j);
    if (given < 1 || !(bsum > 0.0) || !std::isfinite(bsum)) {
      from_feed = true;
    } else {
      st.np = given;
      for (int j = 1; j <= given; ++j) st.beta(j) = beta(j) / bsum;
    }
  }

  if (!from_feed && m == 2) {
    split_and_refine(x, status, work);
    evaluate_and_output(out);
  } else {
    if (!from_feed) {  // mode 1
      for (int j = 1; j <= st.np; ++j) st.sel(j) = phase_flags(j);
      evaluate_given(x);
      int amounts_flag = 0;
      solve_phase_amounts(nc, st.np, st.z, st.beta, st.rel_lnphi, x, 20, amounts_flag);
      for (int j = st.np; j >= 1; --j) {
        if (st.beta(j) != 0.0) continue;
        for (int k = j; k < st.np; ++k) mp_detail::copy_phase(k + 1, k, x);
        --st.np;
      }
      if (st.np >= 2) {
        const double g = evaluate_given(x);
        for (int j = 1; j <= st.np; ++j) st.sel(j) = 0;
        st.g_ref = g;
        split_and_refine(x, status, work);
        evaluate_and_output(out);
        written = true;
      } else {
        from_feed = true;
        for (int i = 1; i <= nc; ++i) st.z(i) = feed(i) / s;
      }
    }
    if (from_feed) feed_start(out);

    if (single) evaluate_and_output(out);
    for (int pass = 1; !single; ++pass) {
      multiphase_stability(st.first_test, nc, pure_trial, x, st.trial, st.tm);
      if (st.tm > -0.01 || pass > kMaxPasses) {
        if (!written) evaluate_and_output(out);
        if (pass > kMaxPasses) status = 1;
        break;
      }
      if (st.np + 1 > MP_MAXPH) {
        status = 2;
        break;
      }
      for (int j = st.np; j >= 1; --j) mp_detail::copy_phase(j, j + 1, x);
      for (int i = 1; i <= MAXNC; ++i) x(i, 1) = i <= nc ? st.trial(i) : 0.0;
      st.sel(1) = st.new_sel;
      st.beta(1) = 1e-16;
      ++st.np;
      split_and_refine(x, status, work);
      evaluate_and_output(out);
      written = true;
      if (st.np >= max_phases) break;
    }
  }
  if (status != 2) status = finish_converged(out, work);

  for (int j = 1; j <= st.np; ++j) beta(j) *= s;
  np = st.np;
}

// Reduced Gibbs energy per mole of feed of phases 1..np with amounts
// beta(j) / s, each at its root of lowest Gibbs energy.
double phase_set_gibbs(int nc, int np, const MpPhaseVec& beta, double s, const MpPhaseMat& x) {
  double g = 0.0;
  for (int j = 1; j <= np; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= nc; ++i) sum += x(i, j);
    for (int i = 1; i <= nc; ++i) column(i) = x(i, j) / sum;
    for (int i = nc + 1; i <= MAXNC; ++i) column(i) = 0.0;
    mp_detail::evaluate_phase(1, 0, column, drv_eval);
    double gj = 0.0;
    for (int i = 1; i <= nc; ++i)
      if (column(i) > 1e-15) gj += column(i) * (std::log(column(i)) + drv_eval.lnphi(i));
    g += beta(j) / s * gj;
  }
  return g;
}

// A split counts as lower only by more than rounding of the reduced Gibbs
// energy (of order 10 per mole of feed).
constexpr double kGibbsMargin = 1e-10;

PhaseEval probe_eval;
MpCompVec probe_w;

// tm below this proves a probe below the answer's tangent plane.
constexpr double kProbeTm = 1e-8;

// Whether a trial phase started at the Wilson vapour or liquid estimate of
// feed z (amounts, sum s), where the two-phase flash starts, falls below the
// tangent plane d of the engine's answer within two substitution steps. A
// trial that cannot be evaluated counts as below: the flash then runs.
bool wilson_trial_below_plane(int nc, double t, double p, const Vec<double, MAXNC>& z, double s) {
  const multiphase_state_record& st = multiphase_state;
  for (int side = 0; side < 2; ++side) {
    for (int i = 1; i <= MAXNC; ++i) {
      probe_w(i) = 0.0;
      if (i > nc || !(z(i) > 0.0)) continue;
      const double lnk = std::log(fluid.pc(i) / p) +
                         kWilsonFlash * (1.0 + fluid.omega(i)) * (1.0 - fluid.tc(i) / t);
      probe_w(i) = z(i) / s * std::exp(side == 0 ? lnk : -lnk);
    }
    for (int step = 1; step <= 2; ++step) {
      mp_detail::evaluate_phase(1, 0, probe_w, probe_eval);
      double tm = 1.0;
      for (int i = 1; i <= nc; ++i)
        if (probe_w(i) > 0.0)
          tm += probe_w(i) * (std::log(probe_w(i)) + probe_eval.lnphi(i) - st.d(i) - 1.0);
      if (tm < -kProbeTm) return true;
      if (!std::isfinite(tm)) return true;
      for (int i = 1; i <= nc; ++i) {
        if (!(probe_w(i) > 0.0)) continue;
        const double arg = st.d(i) - probe_eval.lnphi(i);
        probe_w(i) = std::exp(arg < -60.0 ? -60.0 : (arg > 10.0 ? 10.0 : arg));
      }
    }
  }
  return false;
}

}  // namespace

void multiphase_flash(const int& mode, const int& nc, const Vec<bool, MAXNC>& pure_trial,
                      const double& t, const double& p, const Vec<double, MAXNC>& z, int& np,
                      Vec<double, MP_MAXPH>& beta, int& vapour_index, const int& max_phases,
                      double& vapour_amount, Mat<double, MAXNC, MP_MAXPH>& x,
                      Vec<double, MP_MAXPH>& zfac, Vec<int, MP_MAXPH>& phase_flags, int& status,
                      DynVec<double>& work) {
  run_engine(mode, nc, pure_trial, t, p, z, np, beta, vapour_index, max_phases, vapour_amount, x,
             zfac, phase_flags, status, work);
}

void multiphase_flash(const int& mode, const int& nc, const Vec<bool, MAXNC>& pure_trial,
                      const double& t, const double& p, const Vec<double, MAXNC>& z, int& np,
                      Vec<double, MP_MAXPH>& beta, int& vapour_index, const int& max_phases,
                      double& vapour_amount, Mat<double, MAXNC, MP_MAXPH>& x,
                      Vec<double, MP_MAXPH>& zfac, Vec<int, MP_MAXPH>& phase_flags, int& status,
                      DynVec<double>& work, const multiphase_options& options) {
  run_engine(mode, nc, pure_trial, t, p, z, np, beta, vapour_index, max_phases, vapour_amount, x,
             zfac, phase_flags, status, work);
  if (!options.two_phase_start || mode > 0 || status == 2 || nc != fluid.nc || np > MP_MAXPH)
    return;
  // A split (x, y, beta) of the feed lies above an answer at equal
  // fugacities by (1 - beta) tm(x) + beta tm(y), tm taken against the
  // answer's tangent plane: only a split with a phase below that plane is
  // lower. Where neither the engine's last stability test (tm < 0 is such
  // a phase, too shallow for the engine to add) nor a trial from the Wilson
  // estimates finds one, that flash is not run.
  if (np >= 2 && status == 0 && np < max_phases && !(multiphase_state.tm < 0.0) &&
      !wilson_trial_below_plane(nc, t, p, z, multiphase_state.s))
    return;
  // The two-phase flash's split, where it finds one.
  CompVec liquid, vapour;
  double split = 0.0, z_liquid = 0.0, z_vapour = 0.0;
  int flag = 0, start = 0;
  pt_flash(t, p, z, liquid, vapour, split, z_liquid, z_vapour, flag, start);
  if (flag != 1 || !(split > 0.0 && split < 1.0)) return;
  multiphase_state_record& st = multiphase_state;
  const double s = st.s;
  MpPhaseVec pt_beta;
  MpPhaseMat pt_x;
  pt_beta(1) = (1.0 - split) * s;
  pt_beta(2) = split * s;
  for (int i = 1; i <= nc; ++i) {
    pt_x(i, 1) = liquid(i);
    pt_x(i, 2) = vapour(i);
  }
  const double g_pt = phase_set_gibbs(nc, 2, pt_beta, s, pt_x);
  const double g_feed = phase_set_gibbs(nc, np, beta, s, x);
  if (np >= 2 && !(g_feed > g_pt + kGibbsMargin)) return;

  // The start from the feed missed that split: start from it as from two
  // given phases, and keep whichever answer has the lower Gibbs energy. Of
  // the answer from the feed, kept here what the second run writes over.
  struct Answer {
    int np, vapour_index, status;
    MpPhaseVec zfac;
    double vapour_amount;
  };
  const Answer from_feed{np, vapour_index, status, zfac, vapour_amount};
  const multiphase_state_record state_from_feed = st;
  int given = 2;
  MpPhaseVec given_beta = pt_beta;
  MpPhaseMat given_x = pt_x;
  Vec<int, MP_MAXPH> selectors;
  selectors(1) = selectors(2) = 0;
  int split_status = 0;
  run_engine(1, nc, pure_trial, t, p, z, given, given_beta, vapour_index, max_phases, vapour_amount,
             given_x, zfac, selectors, split_status, work);
  if (given >= 1 && given <= MP_MAXPH &&
      phase_set_gibbs(nc, given, given_beta, s, given_x) < g_feed) {
    np = given;
    status = split_status;
    for (int j = 1; j <= np; ++j) {
      beta(j) = given_beta(j);
      phase_flags(j) = selectors(j);
      for (int i = 1; i <= MAXNC; ++i) x(i, j) = given_x(i, j);
    }
    return;
  }
  st = state_from_feed;
  np = from_feed.np;
  vapour_index = from_feed.vapour_index;
  status = from_feed.status;
  zfac = from_feed.zfac;
  vapour_amount = from_feed.vapour_amount;
}

}  // namespace varnok
