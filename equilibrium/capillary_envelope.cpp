// Tracer of one capillary-envelope line: radius continuation to the first
// point, then continuation in the variable of steepest change, with a cubic
// predictor, a single critical crossing and one inserted point at the end.
#include "equilibrium/capillary_envelope.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "core/text_buffers.h"
#include "equilibrium/capillary_saturation.h"
#include "equilibrium/envelope_work.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/stability_test.h"
#include "thermo/fugacity.h"

namespace varnok {

int capillary_continuation_solves = 0;

namespace {

constexpr int kMaxPoints = 1000;
constexpr double kPressureLow = 1.01;       // atm
constexpr double kPressureHigh = 1000.0;    // atm
constexpr double kContinuationStart = 2.0;  // m
// A converged point's residuals are below kSettledResidual (the pressure
// balance relative to the higher pressure).
// Relative difference of the phase pressures below which the pore is as bulk.
constexpr double kNoCapillaryPressure = 1e-6;
// The capillary line's settings of the shared stepping. Where it follows
// the plain line, beside the critical point (every |ln K| of the last point
// below 0.3) a step moves ln T and ln P by at most 0.05, elsewhere by at
// most 0.3; a move back against the last step of up to 0.01 in ln T and
// ln P is let through (near a flat stretch of the specified variable the
// line goes on from it); a line stuck beside the critical state for 20
// points jumps across it.
constexpr envelope_stepping_options kCapillaryStepping{.max_step = 0.75,
                                                      .back_by_last_step = true,
                                                      .back_move = 0.01,
                                                      .beside_critical = 0.3,
                                                      .critical_move = 0.05,
                                                      .longest_move = 0.3,
                                                      .mirror_with_t_or_p = true,
                                                      .crawl_points = 20,
                                                      .jump_on_flip = true,
                                                      .boundary_at_every_turn = true,
                                                      .split_sign = true};
// Step across the line, in (ln T, ln P) of the feed, at which the pore test
// judges on each side whether a point lies on the boundary. Next to the
// critical state (every |ln K| below kBoundaryNearCritical) the incipient
// phase is within rounding of the feed and the test proves nothing. A
// trial that ends within kOwnPoint of the distance between the incipient
// phase and the feed (largest mole-fraction difference) of where it started
// has stayed on the incipient phase's stationary point; one that ends as
// close to the feed has fallen onto it.
constexpr double kBoundaryStep = 1e-3;
constexpr double kBoundaryNearCritical = 0.1;
constexpr double kOwnPoint = 0.2;
constexpr char kFailureText[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";

using VarVec = Vec<double, MAXNC + 3>;

struct trace_history {
  DynMat<double> table;      // T (K), liquid and vapour pressure (atm) of each point
  DynVec<int> roles;         // 0: phase x the liquid, 1: phase x the vapour
  DynVec<int> sel_x, sel_y;  // the root selectors of each point's phases
  DynVec<double> z_x, z_y;   // Z of each point's phases on a liquid-like root in the vapour's role
  trace_history()
      : table(kMaxPoints, 3),
        roles(kMaxPoints),
        sel_x(kMaxPoints),
        sel_y(kMaxPoints),
        z_x(kMaxPoints),
        z_y(kMaxPoints) {}
};

// What the pore test says of the feed on one side of a point, from a trial
// started at the point's incipient phase.
enum class side_verdict {
  unstable_own,    // unstable to the incipient phase's own stationary point
  unstable_other,  // unstable to another phase (the trial left for it)
  stable,          // stable at that stationary point, or the trial fell onto the feed
  none,            // the trial proved nothing
};

// done out: the trial, for the side's test with the whole trial set, which
// opens with it.
side_verdict pore_side(int nc, const CompVec& z, const CompVec& incipient, double t, double p,
                       double r, pore_hint_trial& done) {
  pore_feed feed;
  if (!pore_feed_reference(nc, z, t, p, 0, feed)) return side_verdict::none;
  CompVec& w = done.w;
  w = incipient;
  double &p_w = done.p_w, &tm = done.tm;
  done.known = pore_known_points{};
  const pore_trial_end end = pore_stability_test(nc, z, feed, t, p, r, 0, 0.0, w, p_w, tm,
                                                 &done.known, false, &done.tm_at_p);
  done.end = end;
  if (end != pore_trial_end::stable && end != pore_trial_end::unstable) return side_verdict::none;
  double sum = 0.0, from_incipient = 0.0, from_feed = 0.0, apart = 0.0;
  for (int i = 1; i <= nc; ++i) sum += w(i);
  for (int i = 1; i <= nc; ++i) {
    from_incipient = std::max(from_incipient, std::fabs(w(i) / sum - incipient(i)));
    from_feed = std::max(from_feed, std::fabs(w(i) / sum - z(i)));
    apart = std::max(apart, std::fabs(incipient(i) - z(i)));
  }
  const bool own = from_incipient <= kOwnPoint * apart;
  if (end == pore_trial_end::unstable)
    return own ? side_verdict::unstable_own : side_verdict::unstable_other;
  return own || from_feed <= kOwnPoint * apart ? side_verdict::stable : side_verdict::none;
}

void fail(double& r, double r_given, int& status) {
  r = r_given;
  set_message(kFailureText);
  status = 1;
}

// The capillary line on the shared stepping: two phase pressures, the
// point equations of the pore with their numerical-Jacobian corrector
// (the first point reached by continuation in the radius), the rule that
// the phases exchange roles where the line crosses its critical point, the
// points kept for the insertion step, and the ends at the pressure bounds.
struct capillary_line final : envelope_line_hooks {
  double r = 0.0;  // m, the pore's radius
  trace_history* history = nullptr;
  MatView<double> k_out;  // ln K of each point until the end
  int npts = 0;
  int q = 0;  // phase roles at the last converged point
  // The capillary pressure was felt at the last converged point.
  bool felt = false;
  // Phase roles of the point the last correction converged, taken into the
  // line once the stepping accepts it.
  int q_pending = 0;
  // Each phase's Z where it stood on a liquid-like root in the vapour's
  // role, at the last point the stepping took and at the point the last
  // correction converged (else 0).
  double z_last_x = 0.0, z_last_y = 0.0, z_pending_x = 0.0, z_pending_y = 0.0;

  // The correction works on a copy of the line's state, which takes the
  // copy only when the point is converged.
  void correct(envelope_trace_state& line_state, envelope_attempt attempt,
               int& outcome) override {
    envelope_trace_state st = line_state;
    const int nc = st.nc;
    outcome = attempt == envelope_attempt::next ? kCorrectorAbandon : kCorrectorFailed;
    // The phases exchange their roles (and pressures) only where the line
    // crosses its critical point, ln K_s changing sign from the last point.
    // A phase whose cubic has a single root keeps its role: in a pore the
    // capillary pressure holds the phases apart there, and the exchange
    // would throw the line back onto itself.
    int q_new = q;
    if (attempt == envelope_attempt::next && st.s <= nc && st.has_last &&
        st.u(st.s) * st.u_last(st.s) < 0.0)
      q_new = 1 - q_new;
    solved_point found;
    if (!solve(st, attempt, q_new, true, found)) {
      // Across a near-trivial pinch the cubic through the last two points,
      // whose tangents there are rounding noise, can throw T kelvins off the
      // line: the crossing from beside the critical state is tried again
      // from the last point's T and pressures, its ln K scaled to the value
      // specified, and taken only next to the last point.
      if (q_new == q || !(std::fabs(st.u_last(st.s)) < kNearCriticalLnK)) return;
      envelope_trace_state from_last = st;
      const double scale = st.u(st.s) / st.u_last(st.s);
      for (int i = 1; i <= nc; ++i) from_last.u(i) = st.u_last(i) * scale;
      for (int j = nc + 1; j <= nc + 3; ++j) from_last.u(j) = st.u_last(j);
      refresh_envelope_phases(from_last);
      if (!solve(from_last, attempt, q_new, true, found)) return;
      for (int j = nc + 1; j <= nc + 3; ++j)
        if (!(std::fabs(found.u(j) - st.u_last(j)) <= kCapillaryStepping.critical_move)) return;
    }
    // The roles change with each passage of the line through a near-trivial
    // stretch (every ln K reversed from the last point off the trivial
    // solution), whatever variable was specified: where the line passes a
    // pinch with T or a pressure held, or jumps across it, the incipient
    // phase comes out the lighter one with no ln K_s changing sign, and the
    // roles kept would hold the lighter phase below the denser. Such a point
    // is solved again in the roles of the passage, and is not taken unless
    // it converges so.
    if (attempt != envelope_attempt::first && have_off_trivial && off_trivial(st, found.u)) {
      double along = 0.0;
      for (int i = 1; i <= nc; ++i)
        if (st.z(i) > 0.0) along += found.u(i) * lnk_off_trivial(i);
      const int q_passed = along < 0.0 ? 1 - q_off_trivial : q_off_trivial;
      if (found.q != q_passed && !solve(st, attempt, q_passed, false, found)) return;
    }
    take(st, found);
    line_state = st;
    outcome = kCorrectorConverged;
  }
  // A point the correction converged, before the line's state takes it.
  struct solved_point {
    VarVec u, t;
    int q = 0, status = 0;
    capillary_roots roots;
    bool from_plain = false, lifted = false, felt = false;
  };
  // The point from the prediction st holds in phase roles q_new; crossing:
  // the roles may still change where a jump crosses a near-trivial stretch.
  bool solve(const envelope_trace_state& st, envelope_attempt attempt, int q_new, bool crossing,
             solved_point& out) {
    const int nc = st.nc, nv = nc + 3;
    const bool first = attempt == envelope_attempt::first;
    VarVec u_in, u_new, t_new;
    for (int j = 1; j <= nv; ++j) u_in(j) = st.u(j);
    // Where the capillary pressure is felt, the roles decide the roots: the
    // liquid below the vapour. Where it is not, the point is one of the plain
    // line, and each phase stays on the root the stepping follows (the kind
    // its root was found to be, or its stable root), whatever its role.
    capillary_roots roots = capillary_roots_of(q_new);
    if (!felt) {
      roots.sel_x = st.sel_x;
      roots.sel_y = st.sel_y;
    }
    roots.z_last_x = z_last_x;
    roots.z_last_y = z_last_y;
    const double spec = st.u(st.s);
    bool from_plain = false;
    bool lifted = false;  // the point is the plain corrector's, its pressures set apart
    double err = 0.0;
    int status = 0;
    if (first) {
      // Radius continuation from 2 m down to the pore's radius.
      double r_run = kContinuationStart;
      for (bool last = false; !last;) {
        if (r <= r_run / 2.0) {
          r_run /= 2.0;
        } else {
          r_run = r;
          last = true;
        }
        ++capillary_continuation_solves;
        capillary_envelope_newton(nc, q_new, roots, u_in.view(), r_run, st.s, spec, st.z.view(),
                                  st.beta, u_new.view(), t_new.view(), err, status, 0);
        if (status < 0) return false;
        u_in = u_new;
      }
      if (!holds(st, q_new, roots, u_new, spec)) return false;
    } else {
      // Where the capillary pressure is not felt the point is one of the
      // plain line: the plain corrector, with its analytic Jacobian, finds it
      // and its tangent, also beside the critical point where the numerical
      // Jacobian is rounding noise; the phases' pressures are then set apart
      // by the capillary pressure. Should that not hold the pore's
      // equations, they are solved from the plain point, else from the
      // prediction. Beside the critical point they would settle from the
      // prediction on the trivial solution (every K 1): the step is
      // shortened instead, as the plain line does.
      VarVec u_start = u_in;
      bool from_prediction = true;
      if (!felt) {
        from_plain = plain_point(st, u_start, attempt == envelope_attempt::jump);
        double lnk_max = 0.0;
        for (int i = 1; i <= nc; ++i) lnk_max = std::max(lnk_max, std::fabs(u_in(i)));
        from_prediction = lnk_max >= kNearCriticalLnK && attempt == envelope_attempt::next;
      }
      // Across a near-trivial stretch the roles change where the largest
      // ln K changed sign from the last point.
      if (crossing && attempt == envelope_attempt::jump && from_plain && st.has_last) {
        int j = 1;
        for (int i = 2; i <= nc; ++i)
          if (std::fabs(u_start(i)) > std::fabs(u_start(j))) j = i;
        if (u_start(j) * st.u_last(j) < 0.0) q_new = 1 - q_new;
      }
      lifted = from_plain && lift(st, q_new, roots, u_start, spec, u_new);
      bool settled = lifted;
      if (!settled && from_plain)
        settled = settle(st, q_new, roots, u_start, spec, u_new, t_new, status);
      if (!settled && from_prediction) {
        from_plain = false;
        settled = settle(st, q_new, roots, u_in, spec, u_new, t_new, status);
      }
      if (!settled) return false;
    }
    const double p_x = std::exp(u_new(nc + 2)), p_y = std::exp(u_new(nc + 3));
    out.u = u_new;
    out.t = t_new;
    out.q = q_new;
    out.status = status;
    out.roots = roots;
    out.from_plain = from_plain;
    out.lifted = lifted;
    out.felt = std::fabs(p_y - p_x) > kNoCapillaryPressure * std::max(p_x, p_y);
    return true;
  }
  // The line's state st takes the point found.
  void take(envelope_trace_state& st, const solved_point& found) {
    const int nv = st.nc + 3;
    const capillary_roots& roots = found.roots;
    int status = found.status;
    VarVec t_new = found.t;
    // The plain point's tangent, from the analytic derivatives, where the
    // capillary pressure is not felt. The step follows the iterations of the
    // corrector that found the point: the plain corrector's where the point
    // is its own, the pore's where the pore's equations were solved from it
    // (the plain corrector, started from the pore line, takes as many
    // iterations at any step, and its count would shorten the step for ever).
    if (found.from_plain && !found.felt) {
      for (int j = 1; j <= nv; ++j) t_new(j) = plain_tangent(j);
      if (found.lifted) status = plain_iterations;
    }
    // Where the point is the plain corrector's, its last evaluation judged
    // the roots; else the stepping judges them.
    st.roots_judged = found.lifted && plain_judged.roots_judged;
    st.stable_x = plain_judged.stable_x;
    st.stable_y = plain_judged.stable_y;
    // A phase the pore's equations held on its liquid root was judged there.
    if (!found.lifted && (roots.held_x || roots.held_y)) {
      st.roots_judged = true;
      st.stable_x = roots.stable_x;
      st.stable_y = roots.stable_y;
    }
    st.sel_x = roots.sel_x;
    st.sel_y = roots.sel_y;
    st.flag_x = found.felt ? 1 : roots.flag_x;
    st.flag_y = found.felt ? 1 : roots.flag_y;
    for (int j = 1; j <= nv; ++j) {
      st.u(j) = found.u(j);
      st.w(j) = t_new(j);
    }
    st.iterations = status;
    refresh_envelope_phases(st);
    q_pending = found.q;
    z_pending_x = roots.z_liquid_x;
    z_pending_y = roots.z_liquid_y;
  }
  // Some ln K of a component of the feed off the trivial solution's.
  static bool off_trivial(const envelope_trace_state& st, const VarVec& u) {
    for (int i = 1; i <= st.nc; ++i)
      if (st.z(i) > 0.0 && std::fabs(u(i)) > kEnvelopeTrivialLnK) return true;
    return false;
  }
  // ln K and phase roles of the last point the stepping took off the
  // trivial solution.
  VarVec lnk_off_trivial;
  int q_off_trivial = 0;
  bool have_off_trivial = false;
  // The line's roles move on to the point the stepping took.
  void accept(const envelope_trace_state& st) override {
    VarVec u;
    for (int i = 1; i <= st.nc; ++i) u(i) = st.u(i);
    if (off_trivial(st, u)) {
      lnk_off_trivial = u;
      q_off_trivial = q_pending;
      have_off_trivial = true;
    }
    q = q_pending;
    z_last_x = z_pending_x;
    z_last_y = z_pending_y;
    felt = !plain_like(st);
  }
  bool plain_like(const envelope_trace_state& st) const override {
    return std::fabs(st.p_y - st.p) <= kNoCapillaryPressure * std::max(st.p, st.p_y);
  }
  // The pore's equations from start, on roots in phase roles q: false when
  // the corrector fails or leaves a residual above that of a settled point
  // (its error measure is the step times the residual, and a tiny step
  // where the Jacobian is huge says nothing of the residual).
  bool settle(const envelope_trace_state& st, int q_new, capillary_roots& roots,
              const VarVec& start, double spec, VarVec& u_new, VarVec& t_new, int& status) const {
    double err = 0.0;
    status = 0;
    capillary_envelope_newton(st.nc, q_new, roots, start.view(), r, st.s, spec, st.z.view(),
                              st.beta, u_new.view(), t_new.view(), err, status, 1);
    return status >= 0 && holds(st, q_new, roots, u_new, spec);
  }
  // The plain point u with the phases' pressures set apart by the
  // capillary pressure there; the pressure specified stays. Where the
  // capillary pressure is not felt this is the pore's point to within
  // rounding, as the residual check confirms.
  bool lift(const envelope_trace_state& st, int q_new, capillary_roots& roots, const VarVec& u,
            double spec, VarVec& u_new) const {
    const int nc = st.nc;
    VarVec f;
    int range = 0;
    u_new = u;
    capillary_envelope_residual(nc, q_new, roots, u_new.view(), r, st.s, spec, st.z.view(),
                                st.beta, f.view(), range);
    if (range < 0) return false;
    const double p = std::exp(u(nc + 2));  // both phases' pressure
    if (st.s == nc + 3) {
      if (!(p - f(nc + 2) > 0.0)) return false;
      u_new(nc + 2) = std::log(p - f(nc + 2));
    } else {
      if (!(p + f(nc + 2) > 0.0)) return false;
      u_new(nc + 3) = std::log(p + f(nc + 2));
    }
    if (!(std::fabs(f(nc + 2)) <= kNoCapillaryPressure * p)) return false;
    return holds(st, q_new, roots, u_new, spec);
  }
  bool holds(const envelope_trace_state& st, int q_new, capillary_roots& roots, const VarVec& u,
             double spec) const {
    const int nc = st.nc;
    VarVec f;
    int range = 0;
    capillary_envelope_residual(nc, q_new, roots, u.view(), r, st.s, spec, st.z.view(), st.beta,
                                f.view(), range);
    if (range < 0) return false;
    const double p_top = std::max(std::exp(u(nc + 2)), std::exp(u(nc + 3)));
    for (int i = 1; i <= nc + 1; ++i)
      if (!(std::fabs(f(i)) <= kSettledResidual)) return false;
    return std::fabs(f(nc + 2)) <= kSettledResidual * std::max(1.0, p_top);
  }
  // The plain corrector's point and tangent from the prediction st holds
  // (both phases at one pressure), on a copy of st; its iterations are kept
  // for the step control and its judgement of the roots for the stepping.
  // False when it does not converge.
  VarVec plain_tangent;
  int plain_iterations = 0;
  envelope_trace_state plain_judged;
  bool plain_point(const envelope_trace_state& line_state, VarVec& u, bool no_abandon) {
    const int nc = line_state.nc, n2 = nc + 2;
    envelope_trace_state& st = plain_judged;
    st = line_state;
    st.nv = n2;
    if (st.s == nc + 3) {
      st.s = n2;
      st.u(n2) = st.u(nc + 3);
    }
    refresh_envelope_phases(st);
    int outcome = kCorrectorFailed;
    correct_envelope_point(st, no_abandon, outcome);
    bool ok = outcome == kCorrectorConverged;
    for (int j = 1; j <= n2 && ok; ++j) ok = std::isfinite(st.u(j)) && std::isfinite(st.w(j));
    if (!ok) {
      st.roots_judged = false;
      return false;
    }
    for (int j = 1; j <= n2; ++j) {
      u(j) = st.u(j);
      plain_tangent(j) = st.w(j);
    }
    u(nc + 3) = st.u(n2);
    plain_tangent(nc + 3) = st.w(n2);
    plain_iterations = st.iterations;
    return true;
  }
  // A liquid held in the pore below the vapour's pressure may stand on a
  // root that is not its stable one in bulk: the roots are checked only
  // where the capillary pressure is not felt, and for a phase in the
  // vapour's role held on its liquid root.
  bool roots_checked(const envelope_trace_state& st) const override {
    return plain_like(st) || st.roots_judged;
  }
  bool full() const override { return npts >= kMaxPoints; }
  void store(const envelope_trace_state& st) override {
    ++npts;
    history->table(npts, 1) = st.t;
    history->table(npts, 2) = q == 0 ? st.p : st.p_y;
    history->table(npts, 3) = q == 0 ? st.p_y : st.p;
    history->roles(npts) = q;
    history->sel_x(npts) = st.sel_x;
    history->sel_y(npts) = st.sel_y;
    history->z_x(npts) = z_last_x;
    history->z_y(npts) = z_last_y;
    for (int i = 1; i <= st.nc; ++i) k_out(i, npts) = st.u(i);
  }
  int stored() const override { return npts; }
  // Point j's T and phase x's pressure, and the turn the line makes there
  // (known once the next point is stored).
  int stored_point(int j, double& t, double& p) const override {
    const trace_history& h = *history;
    t = h.table(j, 1);
    p = h.table(j, h.roles(j) == 0 ? 2 : 3);
    if (j < 2 || j >= npts) return 0;
    const auto turn = [&](int col) {
      const double before = h.table(j, col) - h.table(j - 1, col);
      const double after = h.table(j + 1, col) - h.table(j, col);
      return before > 0.0 && after < 0.0 ? 1 : before < 0.0 && after > 0.0 ? 2 : 0;
    };
    // A point may turn in T and in P at once.
    return turn(1) | turn(2) << 2;
  }
  // The feed a little to either side of the point (at its own phase's
  // pressure), tested in the pore from the point's incipient phase: on the
  // boundary where it is unstable to that phase on one side and stable on
  // the other; off it where that phase is stable on both sides or the feed
  // is unstable to it on both. A trial that leaves it for another phase (a
  // second liquid) says nothing of the line's own boundary: where the feed
  // splits on both sides only so, the plain line's rule decides. The feed
  // is also tried with the pore test's trial set, so that a split to
  // another phase on both sides is seen there (the pore test screens
  // nothing: screened is full), for its verdict alone. A side where the
  // incipient phase's own trial proved the feed unstable is unstable to the
  // set too: that trial opens it.
  boundary boundary_at(const envelope_trace_state& st, int j, side_test /*how*/) const override {
    side_verdict sides[2] = {side_verdict::none, side_verdict::none};
    pore_hint_trial done[2];
    const boundary own = own_boundary_at(st, j, sides, done);
    if (own == boundary::splits || own == boundary::splits_to_other) return own;
    // Any phase: the pore test's trial set on each side.
    const side_point below = side_point_at(st, j, -1.0), above = side_point_at(st, j, 1.0);
    if (!(below.t > 0.0 && above.t > 0.0)) return own;
    const auto unstable = [&](const side_point& s, side_verdict v, const pore_hint_trial& d) {
      return v == side_verdict::unstable_own ||
             pore_feed_unstable_verdict(st.nc, st.z, s.t, s.p, r, &s.incipient,
                                        v != side_verdict::none ? &d : nullptr);
    };
    if (unstable(below, sides[0], done[0]) && unstable(above, sides[1], done[1]))
      return boundary::splits_to_other;
    return own;
  }
  // The feed not a local minimum of tm at point j (at its own pressure):
  // it splits there in the pore too, on both sides of the line.
  bool may_split(const envelope_trace_state& st, int j) const override {
    const trace_history& h = *history;
    const bool feed_x = st.beta < 0.5;
    const double p = h.table(j, feed_x == (h.roles(j) == 0) ? 2 : 3);
    return !feed_locally_stable(st.nc, st.z, h.table(j, 1), p);
  }
  // No cheap guess: the search for a stretch's ends tests each point.
  boundary guess_at(const envelope_trace_state& /*st*/, int /*j*/) const override {
    return boundary::unknown;
  }
  // The feed's state a step across the chord through point j's neighbours
  // (t 0 where there is no chord), and the point's incipient phase.
  struct side_point {
    double t = 0.0, p = 0.0;
    CompVec incipient;
  };
  side_point side_point_at(const envelope_trace_state& st, int j, double sign) const {
    const trace_history& h = *history;
    const int nc = st.nc;
    side_point s;
    const bool feed_x = st.beta < 0.5;
    const auto feed_pressure = [&](int m) {
      return h.table(m, feed_x == (h.roles(m) == 0) ? 2 : 3);
    };
    const int ja = std::max(j - 1, 1), jb = std::min(j + 1, npts);
    double dt = std::log(h.table(jb, 1) / h.table(ja, 1));
    double dp = std::log(feed_pressure(jb) / feed_pressure(ja));
    const double len = std::hypot(dt, dp);
    if (!(len > 0.0)) return s;
    dt /= len;
    dp /= len;
    double sum = 0.0;
    for (int i = 1; i <= nc; ++i) {
      s.incipient(i) = st.z(i) * std::exp(feed_x ? k_out(i, j) : -k_out(i, j));
      sum += s.incipient(i);
    }
    for (int i = 1; i <= nc; ++i) s.incipient(i) /= sum;
    s.t = h.table(j, 1) * std::exp(-sign * kBoundaryStep * dp);
    s.p = feed_pressure(j) * std::exp(sign * kBoundaryStep * dt);
    return s;
  }
  // sides out: the verdicts below and above, where found, and their trials.
  boundary own_boundary_at(const envelope_trace_state& st, int j, side_verdict* sides,
                           pore_hint_trial* done) const {
    const int nc = st.nc;
    double lnk_max = 0.0;
    for (int i = 1; i <= nc; ++i) lnk_max = std::max(lnk_max, std::fabs(k_out(i, j)));
    if (!(lnk_max >= kBoundaryNearCritical)) return boundary::unknown;
    const auto side = [&](double sign, pore_hint_trial& d) {
      const side_point s = side_point_at(st, j, sign);
      return s.t > 0.0 ? pore_side(nc, st.z, s.incipient, s.t, s.p, r, d) : side_verdict::none;
    };
    const side_verdict below = side(-1.0, done[0]);
    sides[0] = below;
    if (below == side_verdict::none) return boundary::unknown;
    const side_verdict above = side(1.0, done[1]);
    sides[1] = above;
    const auto splits = [](side_verdict v) {
      return v == side_verdict::unstable_own || v == side_verdict::unstable_other;
    };
    if (below == side_verdict::stable && above == side_verdict::stable) return boundary::stable;
    if (below == side_verdict::unstable_own && above == side_verdict::unstable_own)
      return boundary::splits;
    if (splits(below) && splits(above)) return boundary::splits_to_other;
    if ((below == side_verdict::unstable_own && above == side_verdict::stable) ||
        (below == side_verdict::stable && above == side_verdict::unstable_own))
      return boundary::on;
    return boundary::unknown;
  }
  bool ends_here(const envelope_trace_state& st, envelope_end& why) const override {
    if (std::min(st.p, st.p_y) < kPressureLow) {
      why = envelope_end::start_pressure;
      return true;
    }
    return false;
  }
  bool inside(const envelope_trace_state& st, envelope_end& why) const override {
    why = std::min(st.p, st.p_y) < kPressureLow ? envelope_end::start_pressure
                                                : envelope_end::max_pressure;
    return std::min(st.p, st.p_y) >= kPressureLow && std::max(st.p, st.p_y) <= kPressureHigh;
  }
  void upper_bound(const envelope_trace_state& st, int& j, double& bound) const override {
    j = st.p >= st.p_y ? st.nc + 2 : st.nc + 3;
    bound = kPressureHigh;
  }
  // A prediction below the lower bound: the line's last point is placed
  // with that phase's pressure just below it, from the last point.
  bool place(envelope_trace_state& st, const envelope_cubic& c, envelope_end& /*why*/) override {
    const int nc = st.nc;
    if (std::min(st.p, st.p_y) >= kPressureLow) return true;
    const int low = st.p < kPressureLow ? nc + 2 : nc + 3;
    for (int j = 1; j <= nc + 3; ++j) st.u(j) = c.c1(j);
    st.s = low;
    st.u(low) = std::log(kPressureLow - 1e-15);
    refresh_envelope_phases(st);
    return true;
  }
};

// The point of the line at temperature t_ins from the estimate (liquid and
// vapour pressures p_liq, p_vap, ln K) in phase roles q, each phase on the
// root roots asks for; the estimate is replaced only when the corrector
// converges without diverging.
bool solve_at_temperature(int nc, int q, capillary_roots roots, double r, const CompVec& z,
                          double beta, double t_ins, double& p_liq, double& p_vap, CompVec& ln_k) {
  if (!(p_liq > 0.0) || !(p_vap > 0.0)) return false;
  VarVec u, u_new, tangent;
  for (int i = 1; i <= nc; ++i) u(i) = ln_k(i);
  u(nc + 1) = std::log(t_ins);
  u(nc + 2) = std::log(q == 0 ? p_liq : p_vap);
  u(nc + 3) = std::log(q == 0 ? p_vap : p_liq);
  double err = 0.0;
  int status = 0;
  capillary_envelope_newton(nc, q, roots, u.view(), r, nc + 1, u(nc + 1), z.view(), beta,
                            u_new.view(), tangent.view(), err, status, 1);
  if (status <= 0) return false;
  for (int i = 1; i <= nc; ++i) ln_k(i) = u_new(i);
  p_liq = std::exp(q == 0 ? u_new(nc + 2) : u_new(nc + 3));
  p_vap = std::exp(q == 0 ? u_new(nc + 3) : u_new(nc + 2));
  return true;
}

}  // namespace

double capillary_insert_value(int npts, VecView<const double> t, VecView<const double> y, int m,
                              double t_ins) {
  const int n = std::min(npts, 4);
  const int lo = std::clamp(m - 1, 1, std::max(npts - n + 1, 1));
  Mat<double, 4, 4> a;
  Vec<int, 4> piv;
  Vec<double, 4> b;
  for (int row = 1; row <= n; ++row) {
    const double x = t(lo + row - 1);
    double pw = 1.0;
    for (int col = n; col >= 1; --col) {
      a(row, col) = pw;
      pw *= x;
    }
    b(row) = y(lo + row - 1);
  }
  lu_factor_env(4, n, piv.view(), a.view());
  lu_solve_env(4, n, piv.view(), a.view(), b.view());
  double v = 0.0;
  for (int col = 1; col <= n; ++col) v = v * t_ins + b(col);
  if (std::isfinite(v)) return v;
  // Coincident temperatures in the window: the chord of the bracketing interval.
  const double w = (t_ins - t(m)) / (t(m + 1) - t(m));
  return y(m) + w * (y(m + 1) - y(m));
}

envelope_outcome phase_envelope_capillary(int nc, double& r, VecView<const double> z_in,
                                          double beta, VecView<const double> t_list, int& count,
                                          VecView<double> t_out, VecView<double> p_out,
                                          MatView<double> k_out, int& status) {
  status = 0;
  capillary_continuation_solves = 0;
  envelope_outcome out;
  out.split.assign(1, 0);
  // A feed with no amount (or one that is not finite) has no envelope.
  double zsum = 0.0;
  if (nc >= 1 && nc <= MAXNC && z_in.size() >= nc)
    for (int i = 1; i <= nc; ++i) zsum += z_in(i);
  if (!std::isfinite(zsum) || !(zsum > 0.0)) {
    count = 0;
    status = 1;
    set_message(" Please check your input composition ");
    return out;
  }
  const double r_given = r;
  if (!(r > 0.0) || !std::isfinite(r)) {  // no capillary pressure can be formed
    fail(r, r_given, status);
    return out;
  }
  std::unique_ptr<trace_history> owner;
  try {
    owner = std::make_unique<trace_history>();
  } catch (const std::bad_alloc&) {
    fail(r, r_given, status);
    return out;
  }
  trace_history& h = *owner;

  CompVec z;
  for (int i = 1; i <= nc; ++i) z(i) = z_in(i) / zsum;

  // First estimate at the lower pressure bound, both phases there.
  CompVec k0;
  double t0 = 0.0;
  capillary_initial_point(nc, z.view(), beta, t0, kPressureLow, k0.view());
  if (!(t0 > 0.0) || !std::isfinite(t0)) {  // no estimate to start from
    fail(r, r_given, status);
    return out;
  }
  envelope_trace_state st;
  st.nc = nc;
  st.nv = nc + 3;
  st.beta = beta;
  st.z = z;
  for (int i = 1; i <= nc; ++i) st.u(i) = std::log(k0(i));
  st.u(nc + 1) = std::log(t0);
  st.u(nc + 2) = std::log(kPressureLow);
  st.u(nc + 3) = std::log(kPressureLow);
  st.s = nc + 2;
  st.sel_x = 1;
  st.sel_y = -1;
  st.flag_x = st.flag_y = 1;
  refresh_envelope_phases(st);

  capillary_line line;
  line.r = r_given;
  line.history = &h;
  line.k_out = k_out;
  out = trace_envelope_line(st, line, kCapillaryStepping);
  r = r_given;
  if (out.reason == envelope_end::no_first_point) {
    fail(r, r_given, status);
    out.split.assign(1, 0);
    return out;
  }
  int npts = line.npts;
  out.split.resize(static_cast<std::size_t>(npts) + 2, 0);

  // Insertion of the point at the listed temperature.
  const double t_ins = t_list(1);
  int m = 0;
  for (int j = 1; j < npts; ++j)
    if ((t_ins - h.table(j, 1)) * (t_ins - h.table(j + 1, 1)) < 0.0) m = j;
  DynVec<double> tt(std::max(npts, 1)), pl(std::max(npts, 1)), pv(std::max(npts, 1));
  for (int j = 1; j <= npts; ++j) {
    tt(j) = h.table(j, 1);
    pl(j) = h.table(j, 2);
    pv(j) = h.table(j, 3);
  }
  if (m > 0) {
    double pl_ins = capillary_insert_value(npts, tt.view(), pl.view(), m, t_ins);
    double pv_ins = capillary_insert_value(npts, tt.view(), pv.view(), m, t_ins);
    CompVec lnk_ins;
    DynVec<double> col(npts);
    for (int i = 1; i <= nc; ++i) {
      for (int j = 1; j <= npts; ++j) col(j) = k_out(i, j);
      lnk_ins(i) = capillary_insert_value(npts, tt.view(), col.view(), m, t_ins);
    }
    // The cubic leaves residuals of 1e-4 at t_ins: the point there is solved
    // from it, in the phase roles and on the roots of the nearer end of its
    // interval, else of the further end.
    const bool nearer_m = std::abs(t_ins - tt(m)) <= std::abs(t_ins - tt(m + 1));
    const int j_first = nearer_m ? m : m + 1, j_second = nearer_m ? m + 1 : m;
    const auto roots_at = [&](int j) {
      capillary_roots roots;
      roots.sel_x = h.sel_x(j);
      roots.sel_y = h.sel_y(j);
      roots.z_last_x = h.z_x(j);
      roots.z_last_y = h.z_y(j);
      return roots;
    };
    // From the cubic, else from the chord of the interval: with the
    // tracer's long steps the cubic through four points can miss the line
    // where it turns.
    const double w = (t_ins - tt(m)) / (tt(m + 1) - tt(m));
    double pl_chord = pl(m) + w * (pl(m + 1) - pl(m)), pv_chord = pv(m) + w * (pv(m + 1) - pv(m));
    CompVec lnk_chord;
    for (int i = 1; i <= nc; ++i) lnk_chord(i) = k_out(i, m) + w * (k_out(i, m + 1) - k_out(i, m));
    bool solved = false;
    for (const int j_try : {j_first, j_second}) {
      const int q_try = h.roles(j_try);
      const capillary_roots roots = roots_at(j_try);
      solved = solve_at_temperature(nc, q_try, roots, r, z, beta, t_ins, pl_ins, pv_ins, lnk_ins);
      if (solved) break;
      solved =
          solve_at_temperature(nc, q_try, roots, r, z, beta, t_ins, pl_chord, pv_chord, lnk_chord);
      if (solved) {
        pl_ins = pl_chord;
        pv_ins = pv_chord;
        lnk_ins = lnk_chord;
        break;
      }
      if (h.roles(j_second) == h.roles(j_first) && h.sel_x(j_second) == h.sel_x(j_first) &&
          h.sel_y(j_second) == h.sel_y(j_first))
        break;
    }
    if (!solved) {
      // Neither converged: the chord stays between its neighbours.
      pl_ins = pl(m) + w * (pl(m + 1) - pl(m));
      pv_ins = pv(m) + w * (pv(m + 1) - pv(m));
      for (int i = 1; i <= nc; ++i) lnk_ins(i) = k_out(i, m) + w * (k_out(i, m + 1) - k_out(i, m));
    }
    for (int j = npts; j >= m + 1; --j)
      for (int i = 1; i <= nc; ++i) k_out(i, j + 1) = k_out(i, j);
    for (int i = 1; i <= nc; ++i) k_out(i, m + 1) = lnk_ins(i);
    // The inserted point lies in a stretch where both its neighbours do.
    const int between = out.split_at(m) && out.split_at(m + 1) ? 1 : 0;
    out.split.insert(out.split.begin() + m + 1, between);
    const int n1 = npts + 1;
    for (int j = 1, src = 1; j <= n1; ++j) {
      if (j == m + 1) {
        t_out(j) = t_ins;
        p_out(j) = pl_ins;
        p_out(n1 + j) = pv_ins;
      } else {
        t_out(j) = tt(src);
        p_out(j) = pl(src);
        p_out(n1 + j) = pv(src);
        ++src;
      }
    }
    npts = n1;
  } else {
    for (int j = 1; j <= npts; ++j) {
      t_out(j) = tt(j);
      p_out(j) = pl(j);
      p_out(npts + j) = pv(j);
    }
  }
  for (int j = 1; j <= npts; ++j)
    for (int i = 1; i <= nc; ++i) k_out(i, j) = std::exp(k_out(i, j));
  count = npts;
  status = 0;
  out.split.resize(static_cast<std::size_t>(npts) + 1, 0);
  return out;
}

}  // namespace varnok
