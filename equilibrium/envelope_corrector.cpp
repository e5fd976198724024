// Newton corrector of one envelope point with chord iterations near
// convergence, and the tangent of the line at the converged point.
#include <algorithm>
#include <array>
#include <cmath>

#include "equilibrium/envelope_work.h"
#include "equilibrium/phase_basics.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/fugacity.h"

namespace varnok {

namespace {

// The first point has no abandon; this bounds its Newton iterations.
constexpr int kFirstPointIterations = 100;
constexpr int kAttemptIterations = 6;
// Residual before a tiny last update below which the point is not checked.
constexpr double kTrustedResidual = 1e-6;
// Residual at the level of rounding in ln phi.
constexpr double kRoundingResidual = 1e-12;
// Near the critical point (every |ln K| below kNearCriticalLnK) the reduced
// Jacobian is ill-conditioned, and the updates stay at the level the
// rounding of ln phi allows (about 1e-10 in the residual) times its
// condition: an iterate whose residual is at that level is the point.
constexpr double kNearCriticalResidual = 1e-9;
// With T or P held there, the trivial solution lies next to the point and
// Newton approaches the point only linearly at first: an attempt whose
// updates keep shrinking goes on up to this many iterations.
constexpr int kNearCriticalIterations = 40;

// The corrector's working storage: residuals, the Jacobian (its reduced
// block factorised) and the tangent's right-hand side of the last full
// iteration. Built afresh in every call, so nothing in it carries from one
// correction to the next; kept here to spare each call clearing it.
struct corrector_scratch {
  EnvVec f;
  EnvMat jac;
  Vec<int, kEnvelopeVars> ipvt;
  EnvVec rhs;
};
corrector_scratch scratch;

// Jacobian of the first nc + 1 equations, the tangent right-hand side, and
// the reduced block (column s replaced by the ln P column), factorised.
void build_and_factor(const envelope_trace_state& st, corrector_scratch& cs, bool x_fixed,
                      bool y_fixed) {
  const int nc = st.nc, n1 = nc + 1, n2 = nc + 2;
  const eos_output_block& ox = fluid.eos_out1;
  const eos_output_block& oy = fluid.eos_out2;
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= nc; ++i) {
    sx += st.x(i);
    sy += st.y(i);
  }
  // Only the first nc entries are used: left uninitialised, not cleared on
  // every full iteration.
  std::array<double, MAXNC + 1> dx, dy, dk;
  for (int j = 1; j <= nc; ++j) {
    dk[j] = st.z(j) * st.k(j) / (st.d(j) * st.d(j));  // d(y_j - x_j)/d ln K_j
    dy[j] = (1.0 - st.beta) * dk[j] / sy;
    dx[j] = st.beta * dk[j] / sx;
  }
  EnvMat& jac = cs.jac;
  for (int j = 1; j <= nc; ++j) {
    for (int i = 1; i <= nc; ++i) {
      double v = (i == j) ? 1.0 : 0.0;
      if (!y_fixed) v += oy.dlnphi_dn(i, j) * dy[j];
      if (!x_fixed) v += ox.dlnphi_dn(i, j) * dx[j];
      jac(i, j) = v;
    }
    jac(n1, j) = dk[j];
  }
  for (int i = 1; i <= nc; ++i) {
    jac(i, n1) = st.t * (oy.dlnphi_dt(i) - ox.dlnphi_dt(i));
    jac(i, n2) = st.p * (oy.dlnphi_dp(i) - ox.dlnphi_dp(i));
  }
  jac(n1, n1) = 0.0;
  jac(n1, n2) = 0.0;
  for (int i = 1; i <= n1; ++i) cs.rhs(i) = -jac(i, st.s);
  cs.rhs(n2) = 1.0;
  if (st.s != n2)
    for (int i = 1; i <= n1; ++i) jac(i, st.s) = jac(i, n2);
  lu_factor_env(kEnvelopeVars, n1, cs.ipvt.view(), jac.view());
}

// Whether the point u now holds satisfies the equations of the line: equal
// fugacities of the two phases on their selected roots and a zero phase
// balance. The update norm alone can be tiny where the Jacobian is huge
// (a phase near the end of its root) while the point is off the line.
bool settled(const envelope_trace_state& st) {
  const int nc = st.nc;
  static CompVec lx, ly, dt, dp, aux;
  static CompMat dn;  // not filled without derivatives
  int flag_x = 1, flag_y = 1;
  double z_x = 0.0, z_y = 0.0;
  fugacity_dispatch(nc, 0, st.sel_x, flag_x, st.t, st.p, z_x, st.x, lx, dt, dp, dn, aux);
  fugacity_dispatch(nc, 0, st.sel_y, flag_y, st.t, st.p, z_y, st.y, ly, dt, dp, dn, aux);
  if (!(z_x > 0.0) || !(z_y > 0.0) || !std::isfinite(z_x) || !std::isfinite(z_y)) return false;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    const double f = st.u(i) + ly(i) - lx(i);
    if (!(std::fabs(f) <= kSettledResidual)) return false;
    sum += st.y(i) - st.x(i);
  }
  return std::fabs(sum) <= kSettledResidual;
}

// Moves the reduced solution's entry s to the ln P slot.
void unreduce(EnvVec& v, int s, int n2, double at_s) {
  if (s != n2) {
    v(n2) = v(s);
    v(s) = at_s;
  } else {
    v(n2) = at_s;
  }
}

// One phase on root selector sel (1 the smallest root, -1 the largest).
// Under the cubics the phase is evaluated for its root of lowest Gibbs
// energy, which also gives the other root: where that is the root asked
// for, the evaluation is the one asked for, and only a phase off its
// stable root is evaluated again. Z and ln phi are those of the root
// asked for, flag as a selector of +-1 gives it; stable tells whether that
// root is the phase's root of lowest Gibbs energy, judged only under the
// cubics (the other models leave it to the stepping).
[[gnu::always_inline]] inline void evaluate_phase(int nc, int level, int sel, int& flag, double t,
                                                  double p, double& z, const CompVec& w,
                                                  eos_output_block& o, bool& judged,
                                                  bool& stable) {
  judged = fluid.eos_model < 4;
  stable = true;
  if (judged) {
    int flag0 = 0;
    fugacity_dispatch(nc, level, 0, flag0, t, p, z, w, o.lnphi, o.dlnphi_dt, o.dlnphi_dp,
                      o.dlnphi_dn, o.aux);
    const double z_other = o.aux(1);
    const bool asked = z_other == 0.0 || (sel > 0 ? z <= z_other : z >= z_other);
    if (asked) {
      flag = sel > 0 ? (flag0 != -2 ? 1 : -1) : (flag0 != 2 ? 1 : -1);
      return;
    }
    stable = !(o.aux(2) > kGibbsTie);
  }
  fugacity_dispatch(nc, level, sel, flag, t, p, z, w, o.lnphi, o.dlnphi_dt, o.dlnphi_dp,
                    o.dlnphi_dn, o.aux);
}

}  // namespace

void correct_envelope_point(envelope_trace_state& st, bool first, int& outcome) {
  corrector_scratch& cs = scratch;
  const int nc = st.nc, n1 = nc + 1, n2 = nc + 2, s = st.s;
  const bool x_fixed = std::fabs(st.beta) < 1e-20;
  const bool y_fixed = std::fabs(st.beta - 1.0) < 1e-20;
  const int start_x = x_fixed ? 2 : 4, start_y = y_fixed ? 2 : 4;
  int level_x = start_x, level_y = start_y;
  double e_ref = 1.0;
  st.iterations = 0;
  const int fail_or_abandon = first ? kCorrectorFailed : kCorrectorAbandon;
  EnvVec delta;
  bool kept = false;
  double e_last = 0.0;  // squared norm of the update before
  EnvVec kept_u, kept_w;
  double kept_f = 0.0;
  // The kept iterate's tangent is solved only when it may be needed: before
  // the factors it comes from are renewed, or when the kept iterate stands.
  bool kept_pending = false;
  auto resolve_kept = [&]() {
    if (!kept_pending) return;
    kept_pending = false;
    for (int i = 1; i <= n1; ++i) kept_w(i) = cs.rhs(i);
    lu_solve_env(kEnvelopeVars, n1, cs.ipvt.view(), cs.jac.view(), kept_w.head(n1));
    unreduce(kept_w, s, n2, 1.0);
    kept = all_finite(kept_w, n2);
  };
  int limit = kAttemptIterations;
  for (;;) {
    ++st.iterations;
    if ((!first && st.iterations > limit) ||
        (first && st.iterations > kFirstPointIterations)) {
      resolve_kept();
      if (kept) {
        st.u = kept_u;
        st.w = kept_w;
        refresh_envelope_phases(st);
        outcome = kCorrectorConverged;
      } else {
        outcome = fail_or_abandon;
      }
      return;
    }
    eos_output_block& ox = fluid.eos_out1;
    eos_output_block& oy = fluid.eos_out2;
    double z_x = 0.0, z_y = 0.0;
    bool judged_x = false, judged_y = false;
    evaluate_phase(nc, level_x, st.sel_x, st.flag_x, st.t, st.p, z_x, st.x, ox, judged_x,
                   st.stable_x);
    evaluate_phase(nc, level_y, st.sel_y, st.flag_y, st.t, st.p, z_y, st.y, oy, judged_y,
                   st.stable_y);
    st.roots_judged = judged_x && judged_y;
    // A failed root leaves ln phi cleared, which would look like a solution.
    if (!(z_x > 0.0) || !(z_y > 0.0) || !std::isfinite(z_x) || !std::isfinite(z_y)) {
      outcome = fail_or_abandon;
      return;
    }
    double sum = 0.0;
    for (int i = 1; i <= nc; ++i) {
      cs.f(i) = st.u(i) + oy.lnphi(i) - ox.lnphi(i);
      sum += st.y(i) - st.x(i);
    }
    cs.f(n1) = sum;
    cs.f(n2) = 0.0;
    if (level_x == 4 || level_y == 4) {
      resolve_kept();
      build_and_factor(st, cs, x_fixed, y_fixed);
    }
    // Where the Jacobian is nearly singular (the two phases nearly alike)
    // the update can stay rounding noise after the equations hold to
    // rounding; such an iterate is kept, and stands when the attempt would
    // otherwise run out of iterations. Not so the trivial solution (all K
    // 1), which satisfies the equations exactly.
    double f_max = 0.0, lnk_max = 0.0;
    for (int i = 1; i <= n1; ++i) f_max = std::max(f_max, std::fabs(cs.f(i)));
    for (int i = 1; i <= nc; ++i) lnk_max = std::max(lnk_max, std::fabs(st.u(i)));
    const double floor_res = lnk_max < kNearCriticalLnK ? kNearCriticalResidual : kRoundingResidual;
    const bool at_rounding =
        f_max <= floor_res && lnk_max > kEnvelopeTrivialLnK && all_finite(st.u, n2);
    if (at_rounding) resolve_kept();
    if (at_rounding && (!kept || f_max < kept_f)) {
      kept = true;
      kept_f = f_max;
      kept_u = st.u;
      kept_pending = true;
    }

    for (int i = 1; i <= n1; ++i) delta(i) = cs.f(i);
    lu_solve_env(kEnvelopeVars, n1, cs.ipvt.view(), cs.jac.view(), delta.head(n1));
    unreduce(delta, s, n2, 0.0);
    double e = 0.0;
    for (int j = 1; j <= n2; ++j) {
      st.u(j) -= delta(j);
      if (std::fabs(delta(j)) >= 1e-20) e += delta(j) * delta(j);
    }
    // Updates that no longer shrink while the equations hold to rounding:
    // the kept iterate is the point.
    if (kept && at_rounding && st.iterations > 1 && e > 1e-14 && e > 0.1 * e_last) resolve_kept();
    if (kept && at_rounding && st.iterations > 1 && e > 1e-14 && e > 0.1 * e_last) {
      st.u = kept_u;
      st.w = kept_w;
      refresh_envelope_phases(st);
      outcome = kCorrectorConverged;
      return;
    }
    if (s > nc && lnk_max < kNearCriticalLnK && st.iterations > 1 && e < 0.9 * e_last)
      limit = std::max(limit, std::min(st.iterations + 1, kNearCriticalIterations));
    e_last = e;
    if (e <= 1e-14) {
      for (int i = 1; i <= n1; ++i) st.w(i) = cs.rhs(i);
      lu_solve_env(kEnvelopeVars, n1, cs.ipvt.view(), cs.jac.view(), st.w.head(n1));
      unreduce(st.w, s, n2, 1.0);
    }
    if (e < 1e-16) {
      for (int i = 1; i <= nc; ++i) {
        if (std::isnan(st.u(i))) {
          outcome = kCorrectorFailed;
          return;
        }
      }
    }
    // Any other non-finite update: a smaller step may still succeed.
    if (!all_finite(st.u, n2)) {
      outcome = fail_or_abandon;
      return;
    }
    if (!first && e >= 0.01) {
      resolve_kept();
      if (kept) {
        st.u = kept_u;
        st.w = kept_w;
        refresh_envelope_phases(st);
        outcome = kCorrectorConverged;
        return;
      }
      outcome = kCorrectorAbandon;
      return;
    }
    refresh_envelope_phases(st);
    if (e / e_ref <= 1e-6) {
      level_x = level_y = 0;
      e_ref = e;
    } else {
      level_x = start_x;
      level_y = start_y;
      e_ref = 1.0;
    }
    if (e <= 1e-14) {
      // A tiny update after a small residual is Newton's own convergence;
      // after a large one the Jacobian may be huge, and the point is checked.
      const bool sound = f_max <= kTrustedResidual || settled(st);
      outcome = all_finite(st.w, n2) && sound ? kCorrectorConverged : fail_or_abandon;
      return;
    }
  }
}

}  // namespace varnok
