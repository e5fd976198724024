// Phase envelope tracer: continuation in ln K, ln T and ln P with a cubic
// predictor between converged points and step control by the corrector's
// iteration count.
#include "equilibrium/phase_envelope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/envelope_split_watch.h"
#include "equilibrium/envelope_work.h"
#include "equilibrium/phase_basics.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

constexpr double kFloorTemperature = 50.0;  // K; a line ends at or below it
constexpr int kPredictorRetries = 100;      // near-zero retries of one prediction
// A prediction keeps its specified variable further than this from zero:
// with a ln K specified, from the critical point, where ln K changes sign.
constexpr double kOffZero = 0.002;
// Smallest step in the specified variable: below it a failing step is not
// shortened further, another specified variable is tried instead.
constexpr double kMinStep = 1e-6;
constexpr int kOtherVariables = 3;  // other specified variables tried at one point
// A converged point that has moved less than this (relative, in both T and
// P) from the last one stored is not stored again; this many in a row end
// the line.
constexpr double kUnmovedPoint = 1e-5;
constexpr double kSamePressure = 1e-3;  // atm: the least pressure change that counts
// Steps below this, point after point, are a crawl towards a place the
// line cannot pass; they count as points that have not moved.
constexpr double kCrawlStep = 1e-4;
// Relative distance below the line's highest T (P) at which a "TMAX"
// ("PMAX") is a local extreme only.
constexpr double kSameExtreme = 1e-6;
// Halvings of the step by which a line that passes onto a root not its
// stable one finds its last point before the passage.
constexpr int kRootSwitchHalvings = 8;
// A line that has turned runs back over itself when, within kRetraceWatch
// points of the turn, this many stored points in a row each lie close to a
// stretch traced before the last kRetraceSkip points, moving against it:
// within kRetraceDistance (in ln T, ln P and the trail's ln K) or
// kRetraceChord of that stretch's length, the most a chord of the line
// lies off the line.
constexpr double kRetraceDistance = 1e-3;
constexpr double kRetraceChord = 0.05;
constexpr int kRetracePoints = 3;
constexpr int kRetraceSkip = 3;
constexpr int kRetraceWatch = 12;
// Between two critical points close together a line runs back past the
// stretch before them with every K-value near 1: only points whose largest
// |ln K| is above this count as running back over the line.
constexpr double kRetraceOffCritical = 0.1;
constexpr int kTrailPoints = 1001;
// Largest gap, as a share of the chart's scale, between the plain line and
// the straight segment drawn between two of its points.
constexpr double kChordBend = 0.01;
// Steps in ln T and ln P below this are not refused for the bend.
constexpr double kBendStep = 0.02;

// The stored points of a line in (ln T, ln P, ln K_j), j the component
// with the largest |ln K| at the first point, to tell a line that runs back
// over itself from a narrow envelope whose other side passes close by in
// T and P with its K-values across 1: only looked through after the line
// has turned.
struct line_trail {
  std::array<double, kTrailPoints> lnt, lnp, lnk;  // points 0..n-1 are set
  int n = 0, j = 0;
  int watch = 0;     // points still looked at since the line last turned
  int retraced = 0;  // points in a row on the traced stretch, against it

  // Adds a stored point; true when the line now runs back over itself.
  bool add(const envelope_trace_state& st) {
    if (n >= kTrailPoints) return false;
    if (j == 0) {
      j = 1;
      for (int i = 2; i <= st.nc; ++i)
        if (std::fabs(st.u(i)) > std::fabs(st.u(j))) j = i;
    }
    lnt[n] = st.u(st.nc + 1);
    lnp[n] = st.u(st.nc + 2);
    lnk[n] = st.u(j);
    ++n;
    if (n >= 3 && dot(n - 3, n - 2, n - 2, n - 1) < 0.0) watch = kRetraceWatch;
    if (watch == 0) return false;
    double lnk_max = 0.0;
    for (int i = 1; i <= st.nc; ++i) lnk_max = std::max(lnk_max, std::fabs(st.u(i)));
    // A line that turns next to its critical point can run back along the
    // near-critical stretch for many points before it is off it again: those
    // points do not use up the watch.
    if (lnk_max > kRetraceOffCritical) --watch;
    retraced = lnk_max > kRetraceOffCritical && runs_back_over() ? retraced + 1 : 0;
    return retraced >= kRetracePoints;
  }
  double dot(int a0, int a1, int b0, int b1) const {
    return (lnt[a1] - lnt[a0]) * (lnt[b1] - lnt[b0]) + (lnp[a1] - lnp[a0]) * (lnp[b1] - lnp[b0]) +
           (lnk[a1] - lnk[a0]) * (lnk[b1] - lnk[b0]);
  }
  // Whether the newest point lies on an earlier stretch, moving against it.
  bool runs_back_over() const {
    const int last = n - 1;
    for (int m = 0; m + 1 < last - kRetraceSkip; ++m) {
      const double l2 = dot(m, m + 1, m, m + 1);
      if (!(l2 > 0.0) || !(dot(last - 1, last, m, m + 1) < 0.0)) continue;
      const double w = std::clamp(dot(m, last, m, m + 1) / l2, 0.0, 1.0);
      const double ex = lnt[last] - lnt[m] - w * (lnt[m + 1] - lnt[m]);
      const double ey = lnp[last] - lnp[m] - w * (lnp[m + 1] - lnp[m]);
      const double ek = lnk[last] - lnk[m] - w * (lnk[m + 1] - lnk[m]);
      const double near = std::max(kRetraceDistance * kRetraceDistance,
                                   kRetraceChord * kRetraceChord * l2);
      if (ex * ex + ey * ey + ek * ek <= near) return true;
    }
    return false;
  }
};

void fill_list(int n, VecView<const double> given, double first, double step, int& count,
               Vec<double, 20>& ln_values) {
  count = 0;
  if (n < 0) return;
  if (n == 0) {
    count = kEnvelopeListMax;
    for (int k = 1; k <= count; ++k) ln_values(k) = std::log(first + step * (k - 1));
    return;
  }
  count = static_cast<int>(std::min<std::ptrdiff_t>({n, kEnvelopeListMax, given.size()}));
  for (int k = 1; k <= count; ++k) ln_values(k) = std::log(given(k));
}

void predict(const envelope_cubic& c, int n2, double ds, EnvVec& u) {
  for (int j = 1; j <= n2; ++j) u(j) = ((c.c4(j) * ds + c.c3(j)) * ds + c.c2(j)) * ds + c.c1(j);
}

void step_control(const envelope_trace_state& st, int iterations, double max_step, double& ds) {
  if (iterations == 1)
    ds *= 2.0;
  else if (iterations == 2)
    ds *= 1.5;
  else if (iterations >= 5)
    ds *= 0.5;
  if (std::fabs(ds) > max_step) ds = std::copysign(max_step, ds);
  if (std::fabs(ds) < kMinStep) ds = std::copysign(kMinStep, ds);
  if (st.s <= st.nc) {
    // ln K_s changes sign at the critical point: approach it by thirds, then
    // land well beyond it.
    const double a = st.u(st.s), b = a + ds;
    if (a * b >= 0.0 && 3.0 * b / a < 1.0)
      // Close to it the equations are ill-conditioned: jump to the mirror
      // point rather than creep closer.
      ds = std::fabs(a) < kNearCriticalLnK ? -2.0 * a : -2.0 * a / 3.0;
    else if (a * b < 0.0 && std::fabs(b / a) < 0.5)
      ds = -1.5 * a;
  }
}

// Next prediction, kept off |u_s| <= kOffZero. False when no prediction
// could be placed within the retry limit.
bool predictor(envelope_trace_state& st, const envelope_cubic& c, double& ds) {
  const int n2 = line_variables(st);
  for (int retry = 0; retry < kPredictorRetries; ++retry) {
    if (std::fabs(ds) < 1e-12) ds = 1e-4;
    predict(c, n2, ds, st.u);
    if (std::fabs(st.u(st.s)) > kOffZero) {
      refresh_envelope_phases(st);
      return true;
    }
    ds *= 1.5;
    if (std::fabs(ds) > 0.025) ds *= 0.5;
  }
  return false;
}

// Largest change of ln T and ln P of the prediction from the last point.
double far_prediction(const envelope_trace_state& st, const envelope_cubic& c) {
  const int n1 = st.nc + 1, n2 = st.nc + 2;
  return std::max(std::fabs(st.u(n1) - c.c1(n1)), std::fabs(st.u(n2) - c.c1(n2)));
}

// Whether phase w of the point, taken on root selector sel (1 the smallest
// root, -1 the largest), lies on its root of lowest Gibbs energy: false
// when the other root's Gibbs energy is lower. Roots are told apart by Z,
// not by kind: near a spinodal both may be of one kind. For the models
// whose roots the corrector does not judge. below: ln of the other phase's
// pressure over this one's where that is higher (a pore), else 0.
bool on_stable_root(int nc, int sel, double t, double p, const CompVec& w, double below = 0.0) {
  static CompVec lnphi, dt, dp, aux;
  static CompMat dn;  // not filled without derivatives
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 0, 0, flag, t, p, z, w, lnphi, dt, dp, dn, aux);
  // A phase held below the other's pressure may lie on a root whose Gibbs
  // energy exceeds the other root's by up to the work of that difference,
  // Z ln(p_other / p): that root is its own in the pore (a single
  // component's liquid, which beside its critical point, where the
  // capillary pressure fades, stands that little below its vapour).
  const double tie = kGibbsTie + pore_root_allowance(std::max(z, aux(1)), below);
  if (!(z > 0.0) || aux(1) == 0.0 || !(aux(2) > tie)) return true;
  return sel > 0 ? z <= aux(1) : z >= aux(1);
}

// Whether each phase of the converged point st holds lies on its root of
// lowest Gibbs energy: from the corrector's last evaluation where it judged
// them, else evaluated here.
void stable_roots(const envelope_trace_state& st, bool& x_stable, bool& y_stable) {
  if (st.roots_judged) {
    x_stable = st.stable_x;
    y_stable = st.stable_y;
    return;
  }
  const double p_y = line_variables(st) > st.nc + 2 ? st.p_y : st.p;
  const double apart = p_y != st.p ? std::log(p_y / st.p) : 0.0;
  x_stable = on_stable_root(st.nc, st.sel_x, st.t, st.p, st.x, std::max(apart, 0.0));
  y_stable = on_stable_root(st.nc, st.sel_y, st.t, p_y, st.y, std::max(-apart, 0.0));
}

// After a step in u_s has failed down to the smallest step: the variable
// with the next largest slope at the last converged point (c1, slopes c2)
// becomes the specified one, and the prediction runs along the tangent in
// it, as far as the first step went. False when no variable is left.
bool switch_specified(envelope_trace_state& st, envelope_cubic& c, double first_ds, double max_step,
                      int& tried, Vec<int, kOtherVariables>& used, double& ds) {
  const int n2 = line_variables(st);
  while (tried < kOtherVariables) {
    int best = 0;
    for (int j = 1; j <= n2; ++j) {
      if (j == st.s) continue;
      bool seen = false;
      for (int k = 1; k <= tried; ++k) seen = seen || used(k) == j;
      if (seen || !std::isfinite(c.c2(j)) || c.c2(j) == 0.0) continue;
      if (best == 0 || std::fabs(c.c2(j)) > std::fabs(c.c2(best))) best = j;
    }
    if (best == 0) return false;
    used(++tried) = best;
    const double m = c.c2(best);
    double step = first_ds * m;
    if (!std::isfinite(step) || step == 0.0) continue;
    if (std::fabs(step) > max_step) step = std::copysign(max_step, step);
    for (int j = 1; j <= n2; ++j) {
      c.c2(j) /= m;
      c.c3(j) = 0.0;
      c.c4(j) = 0.0;
    }
    st.s = best;
    ds = step;
    return true;
  }
  return false;
}

// A line stuck next to its critical point may run there almost on the
// critical state, between two critical points close together: every |ln K|
// stays so small that T or P held finds the trivial solution and ln K held
// turns. From the last point with a K-value well off 1 (ref) through the
// last converged one (u), the line is solved at a temperature further on
// with T held, ln P along that chord and ln K of ref's shape; a point taken
// must lie off the trivial solution. Each trial works on a copy of st; st
// takes the point only when one is taken (true).
bool jump_across(envelope_trace_state& st, envelope_line_hooks& line, const EnvVec& ref,
                 const EnvVec& u) {
  const int nc = st.nc, n1 = nc + 1, n2 = nc + 2, nv = line_variables(st);
  double lnk_ref = 0.0, lnk_max = 0.0;
  for (int i = 1; i <= nc; ++i) {
    lnk_ref = std::max(lnk_ref, std::fabs(ref(i)));
    lnk_max = std::max(lnk_max, std::fabs(u(i)));
  }
  const double dlnt = u(n1) - ref(n1);
  const double slope = (u(n2) - ref(n2)) / dlnt;
  if (!(lnk_max < kNearCriticalLnK) || !(lnk_ref > 0.0) || !std::isfinite(slope) || dlnt == 0.0)
    return false;
  const double dir = dlnt > 0.0 ? 1.0 : -1.0;
  for (double jump : kJumps) {
    for (double amp : kJumpAmplitudes) {
      envelope_trace_state trial = st;
      for (int i = 1; i <= nc; ++i) trial.u(i) = ref(i) * (amp / lnk_ref);
      trial.u(n1) = u(n1) + dir * jump;
      trial.u(n2) = u(n2) + slope * dir * jump;
      for (int j = n2 + 1; j <= nv; ++j) trial.u(j) = trial.u(n2);  // the phases at one pressure
      trial.s = n1;
      trial.flag_x = trial.flag_y = 1;
      refresh_envelope_phases(trial);
      int outcome = kCorrectorFailed;
      line.correct(trial, envelope_attempt::jump, outcome);
      double reached = 0.0;
      for (int i = 1; i <= nc; ++i) reached = std::max(reached, std::fabs(trial.u(i)));
      if (outcome != kCorrectorConverged || !all_finite(trial.u, n2) ||
          !all_finite(trial.w, n2))
        continue;
      if (reached > kEnvelopeTrivialLnK && (trial.u(n1) - u(n1)) * dir > 0.0) {
        st = trial;
        return true;
      }
      break;  // still next to K = 1 (or turned back): jump further
    }
  }
  return false;
}

// On a line that ends short, "TMAX" and "PMAX" name the extremes of what
// was traced: a turn where it crawled to its end below the line's highest
// point keeps its point but not the label.
void keep_global_extremes(int count, VecView<const double> t_out, VecView<const double> p_out,
                          VecView<std::string> labels) {
  double t_top = 0.0, p_top = 0.0;
  for (int j = 1; j <= count; ++j) {
    t_top = std::max(t_top, t_out(j));
    p_top = std::max(p_top, p_out(j));
  }
  for (int j = 1; j <= count; ++j) {
    if (labels(j) == "TMAX" && t_out(j) < t_top * (1.0 - kSameExtreme)) labels(j) = "";
    if (labels(j) == "PMAX" && p_out(j) < p_top * (1.0 - kSameExtreme)) labels(j) = "";
  }
}

// The plain line: one pressure, the labelled points of every interval,
// and the ends at the start and maximum pressures.
struct plain_line final : envelope_line_hooks {
  bool half_line = false;
  double p_start = 0.0, p_max = 0.0;
  int cap = 0;
  const envelope_crossings* lists = nullptr;
  int* count = nullptr;
  VecView<double> t_out, p_out;
  VecView<std::string> labels;
  MatView<double> k_out;

  void correct(envelope_trace_state& st, envelope_attempt attempt, int& outcome) override {
    correct_envelope_point(st, attempt != envelope_attempt::next, outcome);
  }
  bool full() const override { return *count >= cap; }
  bool interval(const envelope_trace_state& st, const envelope_interval& iv,
                const envelope_cubic& c) override {
    return envelope_special_points(st, iv, c, *lists, *count, t_out, p_out, labels, k_out, true,
                                   half_line) &&
           half_line;
  }
  int stored() const override { return *count; }
  int stored_point(int j, double& t, double& p) const override {
    t = t_out(j);
    p = p_out(j);
    const std::string& l = labels(j);
    return l == "TMAX" ? 1 : l == "TMIN" ? 2 : l == "PMAX" ? 4 : l == "PMIN" ? 8 : 0;
  }
  void unlabel(int j) override {
    if (j <= *count) labels(j) = "";
  }
  void store(const envelope_trace_state& st) override {
    int& n = *count;
    ++n;
    t_out(n) = st.t;
    p_out(n) = st.p;
    labels(n) = "";
    for (int i = 1; i <= st.nc; ++i) k_out(i, n) = st.k(i);
  }
  bool inside(const envelope_trace_state& st, envelope_end& /*why*/) const override {
    return st.p > p_start && st.p <= p_max;
  }
  void upper_bound(const envelope_trace_state& st, int& j, double& bound) const override {
    j = st.nc + 2;
    bound = p_max;
  }
  bool place(envelope_trace_state& st, const envelope_cubic& /*c*/, envelope_end& why) override {
    if (st.p <= p_start) {
      why = envelope_end::start_pressure;
      return false;
    }
    return true;
  }
};

}  // namespace

bool envelope_ended_short(envelope_end reason) {
  return reason == envelope_end::no_convergence || reason == envelope_end::no_progress ||
         reason == envelope_end::no_prediction || reason == envelope_end::metastable_root ||
         reason == envelope_end::turned_back || reason == envelope_end::left_boundary ||
         reason == envelope_end::stable_beside;
}

void lu_factor_env(int lda, int n, VecView<int> ipvt, MatView<double> a) {
  lu_factor(lda, n, ipvt, a);
}

void lu_solve_env(int lda, int n, VecView<const int> ipvt, MatView<const double> a,
                  VecView<double> b) {
  lu_solve(lda, n, ipvt, a, b);
}

void refresh_envelope_phases(envelope_trace_state& st) {
  const int nc = st.nc;
  const bool dew = std::fabs(st.beta - 1.0) < 1e-20;
  st.t = std::exp(st.u(nc + 1));
  st.p = std::exp(st.u(nc + 2));
  if (line_variables(st) > nc + 2) st.p_y = std::exp(st.u(nc + 3));
  for (int i = 1; i <= nc; ++i) {
    st.k(i) = std::exp(st.u(i));
    st.d(i) = dew ? st.k(i) : 1.0 + st.beta * (st.k(i) - 1.0);
    st.x(i) = st.z(i) / st.d(i);
    st.y(i) = st.k(i) * st.x(i);
  }
}

envelope_interval envelope_interval_step(envelope_trace_state& st, envelope_cubic& c, double& ds) {
  const int nc = st.nc, n1 = nc + 1, n2 = nc + 2, nv = line_variables(st);
  envelope_interval out;
  for (int j = 1; j <= nv; ++j) {
    c.c3(j) = c.c1(j);
    c.c4(j) = c.c2(j);
  }
  // The new specified variable is the steepest one that still moves the
  // way the line went over the step just made: one that passed its extreme
  // inside that step has a step from the previous point against the line's
  // course at the new point, and stepping on in it would send the line back
  // over itself. The variable held over the step always qualifies. At the
  // first point, and next to the critical state, where the tangent is no
  // guide to the course, the steepest is taken. The steepest of all is
  // sought first: where it qualifies it is also the steepest that does (the
  // tangent is finite), and the course need not be judged.
  const bool held = st.s >= 1 && st.s <= nv;
  const double step_held = held ? st.u(st.s) - c.c3(st.s) : 0.0;
  const auto against = [&](int j) {
    return j != st.s && st.w(j) * step_held * (st.u(j) - c.c3(j)) < 0.0;
  };
  int s_new = 1;
  double wmax = std::fabs(st.w(1));
  for (int j = 2; j <= nv; ++j) {
    if (std::fabs(st.w(j)) > wmax) {
      wmax = std::fabs(st.w(j));
      s_new = j;
    }
  }
  if (against(s_new) && std::isfinite(step_held) && step_held != 0.0) {
    bool off_critical = false, previous = false;
    for (int i = 1; i <= nc && !off_critical; ++i)
      off_critical = !(std::fabs(st.u(i)) < kNearCriticalLnK);
    for (int j = 1; j <= nv && !previous; ++j) previous = c.c3(j) != 0.0;
    if (off_critical && previous) {
      s_new = 0;
      for (int j = 1; j <= nv; ++j) {
        if (against(j)) continue;
        if (s_new == 0 || std::fabs(st.w(j)) > wmax) {
          wmax = std::fabs(st.w(j));
          s_new = j;
        }
      }
    }
  }
  const double q = c.c4(s_new);
  const double h = st.u(s_new) - c.c3(s_new);
  // A zero old slope or a zero step gives no cubic, as the first point does.
  out.made = std::fabs(c.c3(s_new)) > 1e-40 && std::isfinite(q) && q != 0.0 && std::isfinite(h) &&
             h != 0.0 && std::isfinite(st.w(s_new)) && st.w(s_new) != 0.0;
  const double m = out.made ? st.w(s_new) : wmax;
  for (int j = 1; j <= nv; ++j) {
    c.c2(j) = st.w(j) / m;
    if (out.made) c.c4(j) = c.c4(j) / q;
    c.c1(j) = st.u(j);
  }
  if (out.made) {
    out.h = h;
    out.us_old = c.c3(s_new);
    out.lnt_old = c.c3(n1);
    out.lnp_old = c.c3(n2);
    out.dlnt_old = c.c4(n1);
    out.dlnp_old = c.c4(n2);
    ds = h;
    for (int j = 1; j <= nv; ++j) {
      const double a = ((c.c3(j) - c.c1(j)) + h * c.c2(j)) / (h * h);
      const double b = (c.c4(j) - c.c2(j)) / h;
      c.c3(j) = 3.0 * a + b;
      c.c4(j) = (2.0 * a + b) / h;
    }
  }
  st.s = s_new;
  return out;
}

bool place_on_bound(envelope_trace_state& st, const envelope_cubic& c, int j, double bound) {
  const int nv = line_variables(st);
  const double last = c.c1(j), predicted = st.u(j);
  if (!(last < bound - kOnPressureBound) || !(predicted > bound)) return false;
  const double f = (bound - last) / (predicted - last);
  for (int i = 1; i <= nv; ++i) st.u(i) = c.c1(i) + f * (st.u(i) - c.c1(i));
  st.u(j) = bound;
  st.s = j;
  refresh_envelope_phases(st);
  return true;
}

void phase_envelope(int nc, VecView<const double> z, double beta, double p_start, double p_max,
                    double max_step, int n_t, VecView<const double> t_list, int n_p,
                    VecView<const double> p_list, int& count, VecView<double> t_out,
                    VecView<double> p_out, VecView<std::string> labels, MatView<double> k_out) {
  phase_envelope_line(nc, z, beta, p_start, p_max, max_step, n_t, t_list, n_p, p_list, count, t_out,
                      p_out, labels, k_out);
}

envelope_outcome phase_envelope_line(int nc, VecView<const double> z, double beta, double p_start,
                                     double p_max, double max_step, int n_t,
                                     VecView<const double> t_list, int n_p,
                                     VecView<const double> p_list, int& count,
                                     VecView<double> t_out, VecView<double> p_out,
                                     VecView<std::string> labels, MatView<double> k_out) {
  count = 0;
  const auto none = [] {
    envelope_outcome o;
    o.split.assign(1, 0);
    return o;
  };
  if (nc < 1 || nc > MAXNC || z.size() < nc || k_out.rows() < nc) return none();
  // A feed with no amount (or one that is not finite) has no envelope.
  double amount = 0.0;
  for (int i = 1; i <= nc; ++i) amount += z(i);
  if (!std::isfinite(amount) || !(amount > 0.0)) {
    set_message(" Please check your input composition ");
    return none();
  }
  const int n1 = nc + 1, n2 = nc + 2;
  envelope_trace_state st;
  st.nc = nc;
  st.nv = nc + 2;
  st.beta = beta;
  floor_composition(nc, z, st.z.view());

  envelope_crossings lists;
  fill_list(n_t, t_list, 120.0, 20.0, lists.n_t, lists.ln_t);
  fill_list(n_p, p_list, 20.0, 20.0, lists.n_p, lists.ln_p);

  st.u(n2) = std::log(p_start);
  st.s = n2;
  st.sel_x = 1;
  st.sel_y = -1;
  st.flag_x = st.flag_y = 1;

  // First estimate and its refinement at p_start.
  double t0 = 0.0;
  CompVec k0;
  envelope_initial_point(nc, st.z.view(), beta, t0, p_start, k0.view());
  if (!(t0 > 0.0) || !std::isfinite(t0) || !std::isfinite(st.u(n2))) return none();
  for (int i = 1; i <= nc; ++i) st.u(i) = std::log(k0(i));
  st.u(n1) = std::log(t0);
  if (!all_finite(st.u, n2)) return none();
  refresh_envelope_phases(st);
  refine_envelope_start(st);

  // Beyond its critical point the 0.5 line is the 1 - 0.5 line, the same
  // points again: it ends there. Other qualities go on as their 1 - beta line.
  plain_line line;
  line.half_line = std::fabs(beta - 0.5) < 1e-12;
  line.p_start = p_start;
  line.p_max = p_max;
  line.cap = envelope_capacity(t_out, p_out, labels, k_out);
  line.lists = &lists;
  line.count = &count;
  line.t_out = t_out;
  line.p_out = p_out;
  line.labels = labels;
  line.k_out = k_out;
  envelope_stepping_options options;
  options.max_step = max_step;
  options.chord_bend = kChordBend;
  options.chord_p_scale = p_max;
  envelope_outcome out = trace_envelope_line(st, line, options);
  if (envelope_ended_short(out.reason)) keep_global_extremes(count, t_out, p_out, labels);
  return out;
}

namespace {

// What the steps of one line share as it goes.
struct line_progress {
  double ds = 0.25;                // next step in the specified variable, ln units
  envelope_cubic c;                // through the last two converged points; c.c1 the last
  bool first = true;               // the point in hand is the line's first
  int outcome = kCorrectorFailed;  // of the correction in hand
  EnvVec predicted;                // the prediction of the point in hand
  bool jumped = false;             // st holds a point converged by a jump
  int jumps = 0;                   // jumps made across a near-trivial stretch
  int still = 0;                   // points in a row that did not move or were crawled to
  int iterations = 0;              // the corrector's, at the point in hand
  bool crawling = false;           // the point in hand was reached by a crawl
  bool last_plain = false;         // the last converged point is one of the plain line
  double lnk_last = 0.0;           // largest |ln K| of the last converged point (c.c1)
  // Highest T (K) and P (atm) converged so far (P at least the chart's pressure scale).
  double t_top = 0.0, p_top = 0.0;
  double t_last = 0.0, p_last = 0.0;  // T (K) and P (atm) of the last converged point
  EnvVec off_trivial;                 // the last stored point with a K-value well off 1
  bool have_off_trivial = false;
  int before_interval = 0;  // points stored before the interval just closed
  // The point in hand is the line's last on stable roots.
  bool ends_after_store = false;
  line_trail trail;
  envelope_outcome out;  // how the line ends, and its last stored point
  envelope_split_watch watch;
};

// What a step leaves: nothing while the line goes on, else why it ends.
using step_end = std::optional<envelope_end>;

// Index of the largest |ln K| of u, the first of equal ones.
int largest_lnk(int nc, const EnvVec& u) {
  int j = 1;
  for (int i = 2; i <= nc; ++i)
    if (std::fabs(u(i)) > std::fabs(u(j))) j = i;
  return j;
}

double max_abs_lnk(int nc, const EnvVec& u) { return std::fabs(u(largest_lnk(nc, u))); }

// The jump across a near-trivial stretch, from the last stored point well
// off K = 1 through the last converged one: never from the first point nor
// from a point off the plain line, at most kMaxJumps on a line.
bool jump_off_trivial(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line) {
  if (p.first || !p.have_off_trivial || p.jumps >= kMaxJumps || !p.last_plain) return false;
  ++p.jumps;
  return jump_across(st, line, p.off_trivial, p.c.c1);
}

// A point that runs back over the line (or onto another branch): the step
// is shortened instead. Next to the critical state the corrector finds
// points of either sign of ln K close together, and the ln K move dominates
// the tangent: a point there that lies back in ln T and ln P against the
// last step turns the line back onto the stretch it came along, on every
// line and however small the move.
bool runs_behind(const envelope_trace_state& st, const line_progress& p,
                 const envelope_line_hooks& line, const envelope_stepping_options& options) {
  if (p.first || p.outcome != kCorrectorConverged) return false;
  const int nc = st.nc, n1 = nc + 1, n2 = nc + 2, nv = line_variables(st);
  const envelope_cubic& c = p.c;
  const bool beside = line.plain_like(st) && p.lnk_last < kNearCriticalLnK;
  if (st.has_ahead && (options.back_by_last_step || beside)) {
    double along = 0.0, moved = 0.0;
    for (int j = n1; j <= n2; ++j) {
      const double d = st.u(j) - c.c1(j);
      along += d * st.ahead(j);
      moved += d * d;
    }
    const double allowed = beside ? 0.0 : options.back_move;
    if (along < 0.0 && moved > allowed * allowed) return true;
  }
  if (options.back_by_last_step) return false;
  double along = 0.0;
  for (int j = 1; j <= nv; ++j) along += (st.u(j) - c.c1(j)) * c.c2(j);
  return along * p.ds < 0.0;
}

// Where the line follows the plain one, a long step can pass over a loop of
// the line between two critical points, or leave a long chord far from the
// line between its points.
bool too_far(const envelope_trace_state& st, const line_progress& p,
             const envelope_line_hooks& line, const envelope_stepping_options& options) {
  if (p.first || p.outcome != kCorrectorConverged || options.longest_move <= 0.0 ||
      !line.plain_like(st))
    return false;
  const int n1 = st.nc + 1, n2 = st.nc + 2;
  const envelope_cubic& c = p.c;
  const double cap = p.lnk_last < options.beside_critical ? options.critical_move
                                                                        : options.longest_move;
  return std::max(std::fabs(st.u(n1) - c.c1(n1)), std::fabs(st.u(n2) - c.c1(n2))) > cap;
}

// A long step where the line bends: the straight segment between the two
// points would leave the line. Half-way along the step the line lies at the
// cubic through both points with their slopes, e^d times the geometric mean
// of the end values; the segment at their mean.
bool bends(const envelope_trace_state& st, const line_progress& p, const envelope_line_hooks& line,
           const envelope_stepping_options& options) {
  if (p.first || p.outcome != kCorrectorConverged || options.chord_bend <= 0.0 ||
      !line.plain_like(st))
    return false;
  const int n1 = st.nc + 1, n2 = st.nc + 2;
  const envelope_cubic& c = p.c;
  const int s = st.s;
  const double h = st.u(s) - c.c1(s), norm = c.c2(s);
  if (!std::isfinite(h) || !std::isfinite(norm) || norm == 0.0) return false;
  for (int j = n1; j <= n2; ++j) {
    const double a = j == n1 ? p.t_last : p.p_last, b = j == n1 ? st.t : st.p;
    const double top = std::max(b, j == n1 ? p.t_top : p.p_top);
    const double d = h * (c.c2(j) / norm - st.w(j)) / 8.0;
    const double allowed = options.chord_bend * top;
    // The gap is at most (b - a)^2 / (8 min(a, b)) + max(a, b) (e^|d| - 1).
    if (std::fabs(d) <= 1.0 &&
        (b - a) * (b - a) / (8.0 * std::min(a, b)) + 2.0 * std::fabs(d) * std::max(a, b) <= allowed)
      continue;
    // A short step draws a short segment: it is not shortened further,
    // whatever the tangents (they may turn sharply at a change of root).
    if (std::max(std::fabs(st.u(n1) - c.c1(n1)), std::fabs(st.u(n2) - c.c1(n2))) < kBendStep)
      return false;
    if (std::fabs(std::sqrt(a * b) * std::exp(d) - 0.5 * (a + b)) > allowed) return true;
  }
  return false;
}

// Heading for the critical point with T or a pressure specified, the
// stepping creeps towards it and does not cross: the mirror point, each
// ln K of the last point of opposite sign, T and P carried on along the
// last step as far, solved with the largest ln K specified. st takes it
// only when it converges across the critical point, ahead of the line.
[[gnu::noinline]] bool jump_to_mirror(envelope_trace_state& st, const line_progress& p,
                                      envelope_line_hooks& line,
                                      const envelope_stepping_options& options) {
  const int nc = st.nc, n1 = nc + 1, n2 = nc + 2, nv = line_variables(st);
  const EnvVec& last = p.c.c1;
  const int j = largest_lnk(nc, last);
  // A prediction that crosses by itself and lands well beyond is left to
  // the corrector; one that lands next to the critical point on the far
  // side is not: the corrector finds points of either sign there, and the
  // line crawls or jumps back across.
  const bool lands_beyond =
      !(st.u(j) * last(j) > 0.0) && !(std::fabs(st.u(j)) < 0.5 * std::fabs(last(j)));
  if (!(std::fabs(last(j)) < kNearCriticalLnK) || !(st.ahead(j) * last(j) < 0.0) || lands_beyond)
    return false;
  const double steps = -2.0 * last(j) / st.ahead(j);
  if (!(std::fabs(steps * st.ahead(n1)) <= options.critical_move) ||
      !(std::fabs(steps * st.ahead(n2)) <= options.critical_move))
    return false;
  envelope_trace_state trial = st;
  for (int i = 1; i <= nc; ++i) trial.u(i) = -last(i);
  for (int i = n1; i <= nv; ++i) trial.u(i) = last(i) + steps * st.ahead(i);
  trial.s = j;
  refresh_envelope_phases(trial);
  int crossed = kCorrectorFailed;
  line.correct(trial, envelope_attempt::next, crossed);
  if (crossed != kCorrectorConverged || !(trial.u(j) * last(j) < 0.0)) return false;
  // The mirror point lies across the critical point ahead of the line, not
  // back over it (where the last step was rounding noise).
  double along = 0.0;
  for (int i = n1; i <= n2; ++i) along += (trial.u(i) - last(i)) * st.ahead(i);
  if (!(along > 0.0)) return false;
  st = trial;
  return true;
}

// Only lines that ask for it, and with T or a pressure specified: the jump
// is left out of the stepping's loop.
[[gnu::always_inline]] inline bool mirror_jump(envelope_trace_state& st, const line_progress& p,
                                               envelope_line_hooks& line,
                                               const envelope_stepping_options& options) {
  if (!options.mirror_with_t_or_p || p.first || !p.last_plain || !st.has_ahead || st.s <= st.nc)
    return false;
  return jump_to_mirror(st, p, line, options);
}

// Next to the critical state the sign of the largest ln K can flip from
// point to point without a crossing, and a flip that lands behind the last
// point sends the line back over itself.
bool spurious_flip(const envelope_trace_state& st, const line_progress& p,
                   const envelope_stepping_options& options) {
  if (!options.jump_on_flip || p.first || !p.last_plain || !st.has_ahead ||
      p.outcome != kCorrectorConverged)
    return false;
  const int nc = st.nc;
  const EnvVec& last = p.c.c1;
  if (!(p.lnk_last < kNearCriticalLnK)) return false;
  const int j = largest_lnk(nc, last);
  if (!(st.u(j) * last(j) < 0.0)) return false;
  double along = 0.0;
  for (int i = nc + 1; i <= nc + 2; ++i) along += (st.u(i) - last(i)) * st.ahead(i);
  return along < 0.0;
}

// The correction of a prediction, with the checks of what it converged.
// Inlined: it runs for every attempt, and the checks mostly return at once.
[[gnu::always_inline]] inline void attempt(envelope_trace_state& st, line_progress& p,
                                           envelope_line_hooks& line,
                                           const envelope_stepping_options& options,
                                           envelope_attempt kind) {
  if (mirror_jump(st, p, line, options)) {
    p.outcome = kCorrectorConverged;
    return;
  }
  line.correct(st, kind, p.outcome);
  if (spurious_flip(st, p, options)) {
    if (jump_off_trivial(st, p, line)) {
      p.jumped = true;
      return;
    }
    p.outcome = kCorrectorAbandon;
  }
  if (runs_behind(st, p, line, options) || too_far(st, p, line, options) ||
      bends(st, p, line, options))
    p.outcome = kCorrectorAbandon;
}

// The point from the prediction st holds (or the jump's point already in
// it). A failing step is shortened; at the smallest step another variable
// is specified, and the line ends only when none of them goes on and no
// jump across a near-trivial stretch lands.
step_end correct_prediction(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line,
                            const envelope_stepping_options& options) {
  const int nv = line_variables(st);
  st.sel_x *= st.flag_x;
  st.sel_y *= st.flag_y;
  p.outcome = kCorrectorFailed;
  std::copy_n(st.u.data(), nv, p.predicted.data());
  const double first_ds = p.ds;
  int tried = 0;
  Vec<int, kOtherVariables> used;
  // One place attempts, so that its checks are inlined there.
  envelope_attempt kind = p.first ? envelope_attempt::first : envelope_attempt::next;
  if (p.jumped) p.outcome = kCorrectorConverged;
  while (p.outcome != kCorrectorConverged) {
    attempt(st, p, line, options, kind);
    if (p.outcome != kCorrectorAbandon) break;
    p.ds *= 0.5;
    if (std::fabs(p.ds) < kMinStep || std::fabs(p.ds / options.max_step) < 1e-15) {
      if (!switch_specified(st, p.c, first_ds, options.max_step, tried, used, p.ds)) {
        if (!jump_off_trivial(st, p, line)) return envelope_end::no_convergence;
        p.outcome = kCorrectorConverged;
        p.jumped = true;
        break;
      }
    }
    predict(p.c, nv, p.ds, st.u);
    refresh_envelope_phases(st);
    kind = envelope_attempt::next;
  }
  p.jumped = false;
  if (p.outcome != kCorrectorConverged || !all_finite(st.u, nv) || !all_finite(st.w, nv))
    return p.first ? envelope_end::no_first_point : envelope_end::no_convergence;
  return std::nullopt;
}

// Where a phase passes onto a root that is not its stable one within the
// step just made, and the other root does not go on, the boundary the line
// follows still holds on its stable roots up to that passage: a point as
// far along the step as a bisection finds one that converges there. Where
// the last point lies in a stretch where the feed splits on both sides
// there is no boundary to reach. st takes the point (true), else is left as
// it was.
bool last_stable_point(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line) {
  const int nv = line_variables(st);
  if (line.stored() < 2 || p.watch.verdict(st, line, line.stored()) == 1) return false;
  // The point at step h, on stable roots (the line's hooks keep what the
  // last correction converged).
  const auto stable_at = [&](double h, envelope_trace_state& trial) {
    trial = st;
    predict(p.c, nv, h, trial.u);
    refresh_envelope_phases(trial);
    int outcome = kCorrectorFailed;
    line.correct(trial, envelope_attempt::next, outcome);
    bool x_stable = false, y_stable = false;
    if (outcome == kCorrectorConverged && all_finite(trial.u, nv) && all_finite(trial.w, nv))
      stable_roots(trial, x_stable, y_stable);
    return x_stable && y_stable;
  };
  double good = 0.0, bad = p.ds;
  envelope_trace_state trial;
  bool last_good = false;
  for (int k = 0; k < kRootSwitchHalvings; ++k) {
    const double h = 0.5 * (good + bad);
    last_good = stable_at(h, trial);
    (last_good ? good : bad) = h;
  }
  if (good == 0.0 || (!last_good && !stable_at(good, trial))) return false;
  st = trial;
  p.ds = good;
  return true;
}

// Whether the point st holds lies above the line's upper bound by more than
// `over` (relative); j the variable that meets the bound, and ln of it.
bool above_bound(const envelope_trace_state& st, const envelope_line_hooks& line, double over,
                 int& j, double& ln_bound) {
  double bound = 0.0;
  line.upper_bound(st, j, bound);
  if (!((j == st.nc + 2 ? st.p : st.p_y) > bound * (1.0 + over))) return false;
  ln_bound = std::log(bound);
  return true;
}

// A point the corrector carried past the line's upper bound from a
// prediction inside it is solved again on the bound, placed there as a
// prediction past it is, so that nothing above the bound is stored. Where
// that fails, or the last point already lies on the bound, the line ends
// at its last point.
// Out of the stepping's loop: a point mostly stays inside the bound.
[[gnu::noinline]] step_end solve_on_bound(envelope_trace_state& st, line_progress& p,
                                          envelope_line_hooks& line, int j, double ln_bound) {
  envelope_trace_state trial = st;
  if (!place_on_bound(trial, p.c, j, ln_bound)) return envelope_end::max_pressure;
  const int nv = line_variables(trial);
  for (int i = 1; i <= nv; ++i) p.predicted(i) = trial.u(i);
  line.correct(trial, envelope_attempt::next, p.outcome);
  if (p.outcome != kCorrectorConverged || !all_finite(trial.u, nv) || !all_finite(trial.w, nv))
    return envelope_end::max_pressure;
  st = trial;
  return std::nullopt;
}

[[gnu::always_inline]] inline step_end resolve_on_bound(envelope_trace_state& st, line_progress& p,
                                                        envelope_line_hooks& line) {
  int j = 0;
  double ln_bound = 0.0;
  if (p.first || !above_bound(st, line, kOnPressureBound, j, ln_bound)) return std::nullopt;
  return solve_on_bound(st, p, line, j, ln_bound);
}

// A phase on the root of the cubic that is not its stable one: the point is
// no phase boundary. The other root continues the line when it converges
// from the same prediction; else the line ends at its last point on stable
// roots within the step.
// Out of the stepping's loop: the phases mostly lie on their stable roots.
[[gnu::noinline]] step_end other_root(envelope_trace_state& st, line_progress& p,
                                      envelope_line_hooks& line, bool x_stable, bool y_stable) {
  const int nv = line_variables(st);
  envelope_trace_state trial = st;
  if (!x_stable) trial.sel_x = -trial.sel_x;
  if (!y_stable) trial.sel_y = -trial.sel_y;
  for (int j = 1; j <= nv; ++j) trial.u(j) = p.predicted(j);
  refresh_envelope_phases(trial);
  line.correct(trial, p.first ? envelope_attempt::first : envelope_attempt::next, p.outcome);
  bool switched =
      p.outcome == kCorrectorConverged && all_finite(trial.u, nv) && all_finite(trial.w, nv);
  if (switched) {
    stable_roots(trial, x_stable, y_stable);
    switched = x_stable && y_stable;
  }
  if (!switched) {
    if (p.first) return envelope_end::no_first_point;
    if (!last_stable_point(st, p, line)) return envelope_end::metastable_root;
    p.ends_after_store = true;
    return std::nullopt;
  }
  st = trial;
  st.flag_x = st.flag_y = 1;
  return std::nullopt;
}

[[gnu::always_inline]] inline step_end take_stable_root(envelope_trace_state& st, line_progress& p,
                                                        envelope_line_hooks& line) {
  bool x_stable = true, y_stable = true;
  if (line.roots_checked(st)) stable_roots(st, x_stable, y_stable);
  if (x_stable && y_stable) return std::nullopt;
  return other_root(st, p, line, x_stable, y_stable);
}

// The converged point becomes the line's last one: the step that led to it
// and what the checks of the next point compare with.
void accept_point(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line) {
  const int nv = line_variables(st);
  line.accept(st);
  if (st.has_last) {
    for (int j = 1; j <= nv; ++j) st.ahead(j) = st.u(j) - st.u_last(j);
    st.has_ahead = true;
  }
  std::copy_n(st.u.data(), nv, st.u_last.data());
  st.has_last = true;
  p.last_plain = line.plain_like(st);
  p.t_top = std::max(p.t_top, st.t);
  p.p_top = std::max(p.p_top, st.p);
  p.t_last = st.t;
  p.p_last = st.p;
  p.iterations = st.iterations;
  p.crawling = !p.first && std::fabs(p.ds) < kCrawlStep;
}

// The interval up to the point: its cubic, the new specified variable and
// its labelled points; the 0.5 line ends at its critical point.
step_end close_interval(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line) {
  p.before_interval = line.stored();
  const envelope_interval iv = envelope_interval_step(st, p.c, p.ds);
  p.lnk_last = max_abs_lnk(st.nc, p.c.c1);  // st.u's, which c.c1 now holds
  if (!iv.made || !line.interval(st, iv, p.c)) return std::nullopt;
  p.out.t = st.t;
  p.out.p = st.p;
  return envelope_end::critical_point;
}

// A point that has not moved is no news; many in a row, and the line is
// stuck. The point that ends the line is stored however little it moved: a
// line placed just past its bound from a last point just inside it would
// otherwise never end there. A stored point goes to the trail (the line
// ends where it runs back over itself) and to the watch for stretches off
// the boundary.
[[gnu::always_inline]] inline step_end store_point(envelope_trace_state& st, line_progress& p,
                                                  envelope_line_hooks& line,
                                                  const envelope_stepping_options& options) {
  envelope_outcome& out = p.out;
  envelope_end why_end = envelope_end::start_pressure;
  const bool ending = line.ends_here(st, why_end);
  const bool moved = p.first || ending || std::fabs(st.t - out.t) > kUnmovedPoint * out.t ||
                     std::fabs(st.p - out.p) > std::max(kUnmovedPoint * out.p, kSamePressure);
  if (moved) {
    if (line.full()) return envelope_end::point_limit;
    line.store(st);
    if (p.trail.add(st)) {
      out.t = st.t;
      out.p = st.p;
      return envelope_end::turned_back;
    }
    // A line can run on past the point where another phase takes over the
    // boundary, as the stationary point it follows: it is traced on, and
    // the points of such a stretch are marked. A quality line lies inside
    // the two-phase region and is not judged.
    if (st.beta == 0.0 || st.beta == 1.0)
      p.watch.judge(st, line, p.before_interval, options.boundary_at_every_turn,
                    options.split_sign);
    // A point the line crawled to is no guide for a jump across the
    // near-trivial stretch: from it the chord to the last point is rounding
    // noise (next to the critical state a crawl can end on a point of
    // another K-value shape at the same T and P).
    if (p.lnk_last > kJumpOffTrivial && !p.crawling) {
      for (int j = 1, nv = line_variables(st); j <= nv; ++j) p.off_trivial(j) = st.u(j);
      p.have_off_trivial = true;
    }
    out.t = st.t;
    out.p = st.p;
    if (ending) return why_end;
  }
  p.still = (moved && !p.crawling) ? 0 : p.still + 1;
  return std::nullopt;
}

// A line stuck for many points, or next to the critical state for a few,
// steps across; then the jump's point is the next one.
step_end cut_crawl(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line,
                   const envelope_stepping_options& options) {
  if (p.still <= options.crawl_points &&
      !(p.still > kNearCriticalCrawl && p.lnk_last < kNearCriticalLnK))
    return std::nullopt;
  if (!jump_off_trivial(st, p, line)) return envelope_end::no_progress;
  p.still = 0;
  p.jumped = true;
  return std::nullopt;
}

// Step control and the next prediction. A prediction that would end the
// line is taken only when it lies as far from the last point as the step
// allows: with the specified variable the steepest, no variable moves much
// more than the step, and a cubic that throws ln T or ln P further has been
// extrapolated too far.
step_end predict_next(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line,
                      const envelope_stepping_options& options) {
  const int nv = line_variables(st);
  if (!p.first) step_control(st, p.iterations, options.max_step, p.ds);
  p.first = false;
  if (!predictor(st, p.c, p.ds)) return envelope_end::no_prediction;
  envelope_end why = envelope_end::no_prediction;
  const bool inside = st.t > kFloorTemperature && line.inside(st, why);
  if (!inside && !(far_prediction(st, p.c) <= 2.0 * std::fabs(p.ds))) {
    for (int j = 1; j <= nv; ++j) p.c.c3(j) = p.c.c4(j) = 0.0;
    if (!predictor(st, p.c, p.ds)) return envelope_end::no_prediction;
  }
  if (st.t <= kFloorTemperature) return envelope_end::min_temperature;
  int j = 0;
  double ln_bound = 0.0;
  if (above_bound(st, line, 0.0, j, ln_bound)) {
    if (!place_on_bound(st, p.c, j, ln_bound)) return envelope_end::max_pressure;
  } else if (!line.place(st, p.c, why)) {
    return why;
  }
  if (!all_finite(st.u, nv) || !std::isfinite(st.p) || !std::isfinite(st.t))
    return envelope_end::no_prediction;
  return std::nullopt;
}

// The stepping, point after point, until a step ends the line.
envelope_end step_line(envelope_trace_state& st, line_progress& p, envelope_line_hooks& line,
                       const envelope_stepping_options& options) {
  for (;;) {
    if (line.full()) return envelope_end::point_limit;
    if (const step_end end = correct_prediction(st, p, line, options)) return *end;
    if (const step_end end = resolve_on_bound(st, p, line)) return *end;
    if (const step_end end = take_stable_root(st, p, line)) return *end;
    accept_point(st, p, line);
    if (const step_end end = close_interval(st, p, line)) return *end;
    if (const step_end end = store_point(st, p, line, options)) return *end;
    if (p.ends_after_store) return envelope_end::metastable_root;
    if (const step_end end = cut_crawl(st, p, line, options)) return *end;
    if (p.jumped) continue;  // the jump's point is the next one, no prediction
    if (const step_end end = predict_next(st, p, line, options)) return *end;
  }
}

}  // namespace

envelope_outcome trace_envelope_line(envelope_trace_state& st, envelope_line_hooks& line,
                                     const envelope_stepping_options& options) {
  line_progress p;
  p.p_top = options.chord_p_scale;
  // The marks grow with the stored points: room for all of them at once.
  p.out.split.reserve(static_cast<std::size_t>(kEnvelopeMaxPoints) + 1);
  p.watch.marks = &p.out.split;
  line.sides = envelope_line_hooks::side_memory{};
  line.sides.stable_side = st.beta == 1.0 ? -1.0 : 1.0;
  p.out.reason = step_line(st, p, line, options);
  if (st.beta == 0.0 || st.beta == 1.0)
    p.watch.finish(st, line, options.boundary_at_every_turn, envelope_ended_short(p.out.reason));
  p.out.split.resize(static_cast<std::size_t>(line.stored()) + 1, 0);
  return std::move(p.out);
}

}  // namespace varnok
