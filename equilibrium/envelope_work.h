// Working state of one envelope line, passed to the tracer's stepping, its
// point corrector and the special-point search. A trial correction works on
// a copy, so nothing of it leaks into the line.
//
// Variables u_1..u_nc = ln K_i, u_(nc+1) = ln T, u_(nc+2) = ln P; s is the
// index of the specified variable, held fixed by the corrector.
#pragma once

#include <string>

#include "core/arrays.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kEnvelopeVars = MAXNC + 2;  // leading dimension of the corrector's Jacobian
// Variables of a line with a pressure for each phase (capillary pressure).
inline constexpr int kEnvelopeLineVars = MAXNC + 3;

using EnvVec = Vec<double, kEnvelopeLineVars>;
using EnvMat = Mat<double, kEnvelopeVars, kEnvelopeVars>;

// u_j(t) = c1_j + c2_j t + c3_j t^2 + c4_j t^3 between two converged points,
// t = u_s - u_s(new point): 0 at the new point, -h at the previous one.
struct envelope_cubic {
  EnvVec c1, c2, c3, c4;
};

// Logarithms of the listed temperatures (K) and pressures (atm).
struct envelope_crossings {
  int n_t = 0;
  Vec<double, 20> ln_t;
  int n_p = 0;
  Vec<double, 20> ln_p;
};

struct envelope_trace_state {
  int nc = 0;
  int nv = 0;  // variables: nc + 2 (also when 0), or nc + 3 with ln P_y after ln P (= ln P_x)
  CompVec z;   // floored feed copy
  double beta = 0.0;  // vapour fraction of the line
  EnvVec u;           // ln K_1..ln K_nc, ln T, ln P
  double t = 0.0;     // K
  double p = 0.0;     // atm; of phase x when the phases have a pressure each
  double p_y = 0.0;   // atm, pressure of phase y (nv = nc + 3 only)
  CompVec k, d, x,
      y;      // K-values, D_i, phase x (amount 1 - beta), phase y (amount beta); unnormalised
  int s = 0;  // specified variable
  int sel_x = 1, sel_y = -1;   // root selectors
  int flag_x = 1, flag_y = 1;  // flags last returned by fugacity_dispatch
  EnvVec w;            // tangent du/dS at the converged point, w_s = 1
  int iterations = 0;  // iterations of the last attempt
  // Whether each phase lay on its root of lowest Gibbs energy at the
  // corrector's last evaluation; judged only where the model gives both
  // roots (the cubics), else the stepping judges it itself.
  bool roots_judged = false;
  bool stable_x = true, stable_y = true;
  // The stepping's last converged point and the step that led to it (once
  // two points are known): what a line's corrector compares a point with.
  EnvVec u_last, ahead;
  bool has_last = false, has_ahead = false;
};

// How a line's point is corrected: the first point of the line; a point
// from the prediction; a point across a near-trivial stretch, from a
// prediction beside it (no abandon, as the first point).
enum class envelope_attempt { first, next, jump };

// A pressure within this (relative, or in ln P) of a pressure bound is on it.
inline constexpr double kOnPressureBound = 1e-9;

// Number of variables of the line st traces.
inline int line_variables(const envelope_trace_state& st) {
  return st.nv > st.nc + 2 ? st.nv : st.nc + 2;
}

// T, P, K, D, x and y of st from its u.
void refresh_envelope_phases(envelope_trace_state& st);

// Refines the Wilson estimate held in st with the equation of
// state at fixed ln P: successive substitution on ln K with a Newton step on
// ln T, at most 200 passes; a pass that would leave non-finite values is not taken.
void refine_envelope_start(envelope_trace_state& st);

// What the special-point search needs of the interval just closed.
struct envelope_interval {
  bool made = false;  // a cubic was fitted
  double h = 0.0;     // the step just made, in the new specified variable
  double us_old = 0.0, lnt_old = 0.0, lnp_old = 0.0;  // previous point's u_s, ln T, ln P
  double dlnt_old = 0.0, dlnp_old = 0.0;              // its slopes of ln T, ln P along u_s
};

// Interval step after st has converged (u, w): shifts the table, chooses the
// new specified variable st.s (the steepest that still moves the way the
// line went over the step just made) and, unless the previous value of that
// variable, its previous slope or the step is zero or not finite, fits the
// cubic through the previous and the new point (then ds = h).
envelope_interval envelope_interval_step(envelope_trace_state& st, envelope_cubic& c, double& ds);

// A line still rising when a long step carries its prediction in u_j past
// its bound (ln of the bound pressure) would end up to a step short of it:
// its last point is placed on the bound instead, along the prediction's
// chord from the last point c.c1, with u_j held there. False (the line
// ends) when the last point already lies on the bound. The stepping does
// the same with a point the corrector carried past the bound from a
// prediction inside it, and solves it again there.
bool place_on_bound(envelope_trace_state& st, const envelope_cubic& c, int j, double bound);

// What a line adds to the shared stepping: its point equations and
// corrector, where its points go and where it ends. The stepping works on
// the state the caller set up at the line's first estimate (nc, nv, z,
// beta, u, s, root selectors and flags).
struct envelope_line_hooks {
  virtual ~envelope_line_hooks() = default;
  // Corrects st with u_s held; outcome as correct_envelope_point.
  virtual void correct(envelope_trace_state& st, envelope_attempt attempt, int& outcome) = 0;
  // Whether the point st holds is one of the plain line (for the capillary
  // line: the capillary pressure is not felt there).
  virtual bool plain_like(const envelope_trace_state& /*st*/) const { return true; }
  // Whether each phase must lie on its root of lowest Gibbs energy at the
  // point st holds.
  virtual bool roots_checked(const envelope_trace_state& /*st*/) const { return true; }
  // The stepping takes the point st holds (converged, on stable roots).
  virtual void accept(const envelope_trace_state& /*st*/) {}
  // No room for a further point.
  virtual bool full() const = 0;
  // The labelled points of the interval just closed; true ends the line
  // (its critical point).
  virtual bool interval(const envelope_trace_state& /*st*/, const envelope_interval& /*iv*/,
                        const envelope_cubic& /*c*/) {
    return false;
  }
  // Stores the converged point st holds.
  virtual void store(const envelope_trace_state& st) = 0;
  // The points stored so far (ordinary, crossings and labelled), for the
  // check that the line still lies on the phase boundary (0: not checked);
  // point j's T (K) and P (atm), and which turns of the line it is, a set
  // of bits (0 none, 1 "TMAX", 2 "TMIN", 4 "PMAX", 8 "PMIN").
  virtual int stored() const { return 0; }
  virtual int stored_point(int /*j*/, double& /*t*/, double& /*p*/) const { return 0; }
  // Stored point j lies where the feed splits on both sides of the line:
  // it keeps no label.
  virtual void unlabel(int /*j*/) {}
  // Whether stored point j lies on the phase boundary: on, off it (the feed
  // splits on both sides of the line, or is stable on both), or not known.
  // The plain line's test: off where the feed splits on both sides.
  // splits_to_other: the feed splits on both sides, but on one of them only
  // to another phase than the line's own incipient one (a second liquid).
  // how: full tries the feed for any phase, so that a split to another
  // phase on both sides is seen even where the line's own phase lies on its
  // boundary; screened as full, but the trials only screened (the plain
  // line: by successive substitution, which shows a distinct second liquid,
  // not a weak split). A split that screened finds is one full finds too.
  enum class boundary { on, splits, splits_to_other, stable, unknown };
  enum class side_test { screened, full };
  virtual boundary boundary_at(const envelope_trace_state& st, int j, side_test how) const;
  // A cheap guess at boundary_at(st, j, full), which steers the search for
  // the ends of a stretch off the boundary; the search confirms what it
  // finds with boundary_at. The plain line's guess starts from the trials
  // that proved the feed unstable on each side at a point tested before.
  virtual boundary guess_at(const envelope_trace_state& st, int j) const;
  // What the plain line's test keeps from point to point: the side (1 left
  // of the line's course, -1 right) where it last found the feed stable,
  // tested first, and on each side the last trial that proved the feed
  // unstable there. lost: the last guess found a side stable only as its
  // trial fell back onto the feed, the minimum of tm it followed gone; a
  // deeper one, of another phase, may still hold there.
  struct side_memory {
    double stable_side = 1.0;
    CompVec proved[2];
    bool has_proved[2] = {false, false};
    bool lost = false;
  };
  mutable side_memory sides;
  // The line's own cheap sign that stored point j may lie where the feed
  // splits on both sides of the line; where it rises, the point is tested
  // as at a turn. The plain line has none.
  virtual bool may_split(const envelope_trace_state& /*st*/, int /*j*/) const { return false; }
  // Whether the point just stored ends the line, and why.
  virtual bool ends_here(const envelope_trace_state& /*st*/, envelope_end& /*why*/) const {
    return false;
  }
  // Whether the prediction lies inside the line's range (the temperature
  // floor is the stepping's own).
  virtual bool inside(const envelope_trace_state& st, envelope_end& why) const = 0;
  // The line's upper pressure bound (atm) and the variable that meets it at
  // the point st holds (the higher pressure).
  virtual void upper_bound(const envelope_trace_state& st, int& j, double& bound) const = 0;
  // Takes a prediction inside the upper bound (or places the line's last
  // point in its stead); false ends the line with why. One above the bound
  // is placed on it by the stepping.
  virtual bool place(envelope_trace_state& st, const envelope_cubic& c, envelope_end& why) = 0;
};

// Settings of the stepping's shared mechanisms where lines differ; the
// plain line takes the defaults.
struct envelope_stepping_options {
  double max_step = 1.75;  // largest step in the specified variable, ln units
  // A point that runs back over the line is refused and the step
  // shortened: judged along the tangent in every variable (any move back),
  // or with back_by_last_step by its move in ln T and ln P against the
  // last step, refused beyond back_move. Next to the critical state every
  // line refuses a point that moves back so, however little.
  bool back_by_last_step = false;
  double back_move = 0.0;
  // Where a point follows the plain line, ln T and ln P move by at most
  // critical_move from a last point whose every |ln K| is below
  // beside_critical, else by at most longest_move (0: no cap).
  double beside_critical = 0.0, critical_move = 0.0, longest_move = 0.0;
  // A line heading for its critical point with T or a pressure specified
  // jumps to the mirror point (each ln K of opposite sign) once every
  // |ln K| is below kNearCriticalLnK, where that moves ln T and ln P by at
  // most critical_move.
  bool mirror_with_t_or_p = false;
  // The jump across a near-trivial stretch beside the critical point: made
  // when the line cannot go on there, after crawl_points points in a row
  // that do not move or crawl, and with jump_on_flip on a point whose
  // largest ln K flips sign there while running back against the last step
  // (refused when the jump fails).
  int crawl_points = 50;
  bool jump_on_flip = false;
  // The line is tested against the phase boundary at every turn, not only
  // at a turn of a kind it has made before, and at its last point.
  bool boundary_at_every_turn = false;
  // The line has a cheap sign of where the feed may split on both sides
  // (envelope_line_hooks::may_split), asked at each point it stores.
  bool split_sign = false;
  // A step is refused and shortened where the line bends away from the
  // straight segment a chart draws between its two points, half-way along,
  // by more than chord_bend of the scale: the highest T so far, and for P
  // the highest P so far or chord_p_scale (atm) where that is higher, the
  // pressure a chart of the line spans (0: not checked).
  double chord_bend = 0.0;
  double chord_p_scale = 0.0;
};

// Steps along the line from its first estimate: correction (the step
// shortened, then another variable specified, when it fails), the stable
// root of each phase, the interval cubic, points that have not moved left
// out, step control and prediction; a line that turns and runs back over
// the stretch it traced ends there (turned_back). Returns how it ended and,
// for a bubble or dew line, the stored points (1..line.stored()) that lie
// where the feed splits on both sides of it.
envelope_outcome trace_envelope_line(envelope_trace_state& st, envelope_line_hooks& line,
                                     const envelope_stepping_options& options);

inline constexpr int kCorrectorConverged = 0;
inline constexpr int kCorrectorAbandon = 1;  // halve the step and predict again
inline constexpr int kCorrectorFailed = 2;   // the line cannot be continued

// |ln K| below which a point lies next to the critical state: there a line
// heading for its critical point jumps to the mirror point, a line stuck
// there steps across, the corrector's residual floor is raised, and the
// new specified variable is not judged by the tangent.
inline constexpr double kNearCriticalLnK = 0.05;
// Largest |ln K| below which a point counts as the trivial solution (every
// K-value 1): the corrector does not settle on it at rounding level, and a
// jump across a near-trivial stretch does not land on it.
inline constexpr double kEnvelopeTrivialLnK = 1e-3;
// Largest residual of a converged point (ln f difference, phase balance).
inline constexpr double kSettledResidual = 1e-8;
// A line stuck next to its critical point with every |ln K| below
// kNearCriticalLnK, where T or P held finds the trivial solution and ln K held
// turns, steps across: by these changes of ln T, the shortest first, from
// ln K of the last point with a K-value above kJumpOffTrivial (one the
// line did not crawl to) scaled to these largest |ln K| (the next when the
// corrector fails); the point is taken when its largest |ln K| is above
// kEnvelopeTrivialLnK, off the trivial solution. Started from above, the corrector
// reaches the point the line runs through there rather than the trivial
// one, so the stretch is traced in these steps, not passed over. At most kMaxJumps on one line.
inline constexpr double kJumps[] = {0.005, 0.01, 0.02, 0.03, 0.05, 0.08, 0.12};
inline constexpr double kJumpAmplitudes[] = {0.02, 0.05};
inline constexpr double kJumpOffTrivial = 0.01;
inline constexpr int kMaxJumps = 24;
// Points in a row that do not move or crawl, next to the critical state,
// before the line steps across.
inline constexpr int kNearCriticalCrawl = 4;

// Newton correction of st with u_s held; first: the line's first point (no
// abandon, but a cap on its iterations that ends in failed).
void correct_envelope_point(envelope_trace_state& st, bool first, int& outcome);

// Labelled points and crossings inside the interval iv (closed at the
// point st holds, its specified variable st.s) described by cubic c,
// appended to the output in curve order (previous point towards the new).
// on_line: correct each crossing (at its listed value) and extreme (at its
// u_s) onto the line with the corrector, on a copy of st;
// a point whose correction fails is left out (it would not lie on the
// line); without on_line the cubic's values are stored.
// "CRIT" is stored with every K-value 1.
// end_at_crit: the line ends at its critical point (the 0.5 line, which
// beyond it runs back over itself): in an interval with "CRIT" only the
// crossings before it and "CRIT" itself are stored; an extreme there is the
// line's turn onto itself and is left out. Returns whether the interval
// holds the critical point.
bool envelope_special_points(const envelope_trace_state& st, const envelope_interval& iv,
                             const envelope_cubic& c, const envelope_crossings& lists, int& count,
                             VecView<double> t_out, VecView<double> p_out,
                             VecView<std::string> labels, MatView<double> k_out, bool on_line,
                             bool end_at_crit = false);

// Number of points the output views can take (at most 999).
int envelope_capacity(VecView<double> t_out, VecView<double> p_out, VecView<std::string> labels,
                      MatView<double> k_out);

}  // namespace varnok
