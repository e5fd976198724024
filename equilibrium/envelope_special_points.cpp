// Critical point, extremes of T and P, and crossings of listed temperatures
// and pressures between two traced envelope points: located on the interval
// cubic, then corrected onto the line.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "equilibrium/envelope_work.h"
#include "equilibrium/phase_envelope.h"

namespace varnok {

namespace {

constexpr int kMaxEntries = 10;
constexpr int kCrossingSteps = 7;

struct entry_list {
  int n = 0;
  Vec<double, kMaxEntries> t;
  std::array<const char*, kMaxEntries> label{};
  Vec<int, kMaxEntries> crossing_var;  // n + 1 or n + 2 for a crossing, else 0
  Vec<double, kMaxEntries> target;     // listed ln T or ln P of a crossing
  void add(double tv, const char* lab, int var = 0, double value = 0.0) {
    if (n >= kMaxEntries) return;
    ++n;
    t(n) = tv;
    label[static_cast<std::size_t>(n - 1)] = lab;
    crossing_var(n) = var;
    target(n) = value;
  }
  void swap_entries(int a, int b) {
    std::swap(t(a), t(b));
    std::swap(label[static_cast<std::size_t>(a - 1)], label[static_cast<std::size_t>(b - 1)]);
    std::swap(crossing_var(a), crossing_var(b));
    std::swap(target(a), target(b));
  }
};

double cubic_at(const envelope_cubic& c, int j, double t) {
  return ((c.c4(j) * t + c.c3(j)) * t + c.c2(j)) * t + c.c1(j);
}

double slope_at(const envelope_cubic& c, int j, double t) {
  return (3.0 * c.c4(j) * t + 2.0 * c.c3(j)) * t + c.c2(j);
}

// Zero of the slope of variable j inside [-h, 0], when the slope changes
// sign there (old slope p_old). False when there is no real root inside.
bool find_extreme(const envelope_cubic& c, int j, double h, double p_old, double& t_star) {
  const double c2 = c.c2(j), c3 = c.c3(j), c4 = c.c4(j);
  if (!(p_old * c2 <= 0.0)) return false;
  const double r = -c3 / (3.0 * c4);
  if (c4 == 0.0 || !std::isfinite(r)) {
    // Slope linear in t: its one root.
    if (c3 == 0.0) return false;
    t_star = -c2 / (2.0 * c3);
  } else if (c3 == 0.0) {
    // Slope 3 c4 t^2 + c2: of its two roots only the negative one can lie inside.
    const double arg = -c2 / (3.0 * c4);
    if (!(arg >= 0.0)) return false;
    t_star = -std::sqrt(arg);
  } else {
    const double arg = 1.0 + c2 / (c3 * r);
    if (!(arg >= 0.0)) return false;
    t_star = r * (1.0 + std::sqrt(arg));
    if ((t_star + h) * t_star > 0.0) t_star = c2 / (3.0 * c4 * t_star);
  }
  if (!std::isfinite(t_star) || (t_star + h) * t_star > 0.0) return false;
  return true;
}

// Sub-intervals of the crossing search: split at the extreme when there is one.
struct sub_intervals {
  int n = 0;
  double ta[2] = {0.0, 0.0}, tb[2] = {0.0, 0.0};
  double va[2] = {0.0, 0.0}, vb[2] = {0.0, 0.0};
};

void extreme_and_crossings(const envelope_cubic& c, int j, double h, double old_value,
                           double old_slope, const char* max_label, const char* min_label,
                           int n_list, const Vec<double, 20>& targets, entry_list& list) {
  sub_intervals sub;
  double t_star = 0.0;
  if (find_extreme(c, j, h, old_slope, t_star)) {
    list.add(t_star, (c.c3(j) + 3.0 * c.c4(j) * t_star <= 0.0) ? max_label : min_label);
    const double v_star = cubic_at(c, j, t_star);
    sub.n = 2;
    sub.ta[0] = 0.0;
    sub.tb[0] = t_star;
    sub.va[0] = c.c1(j);
    sub.vb[0] = v_star;
    sub.ta[1] = t_star;
    sub.tb[1] = -h;
    sub.va[1] = v_star;
    sub.vb[1] = old_value;
  } else {
    sub.n = 1;
    sub.ta[0] = 0.0;
    sub.tb[0] = -h;
    sub.va[0] = c.c1(j);
    sub.vb[0] = old_value;
  }
  for (int k = 1; k <= n_list; ++k) {
    const double target = targets(k);
    for (int m = 0; m < sub.n; ++m) {
      const double ta = sub.ta[m], tb = sub.tb[m];
      const double va = sub.va[m] - target, vb = sub.vb[m] - target;
      if (!(va * vb < 0.0) || list.n >= kMaxEntries) continue;
      double t = (ta * vb - tb * va) / (vb - va);
      const double width = std::fabs(ta - tb);
      for (int step = 0; step < kCrossingSteps; ++step) {
        double dt = (target - cubic_at(c, j, t)) / slope_at(c, j, t);
        if (!std::isfinite(dt)) break;  // flat cubic: keep the last estimate
        for (int halving = 0; halving < 60 && std::fabs(dt) >= width; ++halving) dt *= 0.5;
        t += dt;
        if (std::fabs(dt) <= 0.001) break;
      }
      if (std::isfinite(t)) list.add(t, "", j, target);
    }
  }
}

// Brings a point taken from the cubic onto the line with the corrector,
// holding u_fixed at value, on a copy of the line's state. False (and u
// untouched) when the correction does not converge.
bool polish_on_line(const envelope_trace_state& line, int fixed, double value, EnvVec& u) {
  envelope_trace_state st = line;
  const int n2 = st.nc + 2;
  for (int j = 1; j <= n2; ++j) st.u(j) = u(j);
  st.u(fixed) = value;
  st.s = fixed;
  refresh_envelope_phases(st);
  int outcome = kCorrectorFailed;
  correct_envelope_point(st, false, outcome);
  bool ok = outcome == kCorrectorConverged;
  for (int j = 1; j <= n2 && ok; ++j) ok = std::isfinite(st.u(j));
  if (ok)
    for (int j = 1; j <= n2; ++j) u(j) = st.u(j);
  return ok;
}

// Whether the line already holds the critical point of this crossing: a
// "CRIT" stored with every point since next to the critical state (all
// |ln K| below kNearCriticalLnK). Along such a stretch the line runs almost on the
// critical state, and its K-values cross 1 and back within their rounding;
// it is one crossing, however far the stretch runs.
bool critical_stored(int nc, int count, VecView<std::string> labels, MatView<double> k_out) {
  for (int j = count; j >= 1; --j) {
    if (labels(j) == "CRIT") return true;
    for (int i = 1; i <= nc; ++i)
      if (!(std::fabs(std::log(k_out(i, j))) < kNearCriticalLnK)) return false;
  }
  return false;
}

}  // namespace

int envelope_capacity(VecView<double> t_out, VecView<double> p_out, VecView<std::string> labels,
                      MatView<double> k_out) {
  std::ptrdiff_t n = kEnvelopeMaxPoints;
  n = std::min({n, t_out.size(), p_out.size(), labels.size(), k_out.cols()});
  return static_cast<int>(n);
}

bool envelope_special_points(const envelope_trace_state& st, const envelope_interval& iv,
                             const envelope_cubic& c, const envelope_crossings& lists, int& count,
                             VecView<double> t_out, VecView<double> p_out,
                             VecView<std::string> labels, MatView<double> k_out, bool on_line,
                             bool end_at_crit) {
  const int nc = st.nc, s = st.s, n1 = nc + 1, n2 = nc + 2;
  const double h = iv.h, us_old = iv.us_old, lnt_old = iv.lnt_old, lnp_old = iv.lnp_old;
  const double dlnt_old = iv.dlnt_old, dlnp_old = iv.dlnp_old;
  entry_list list;
  // Critical point: the specified ln K passes through zero.
  bool crit = s <= nc && us_old * c.c1(s) <= 0.0;
  double t_crit = crit ? -c.c1(s) : 0.0;
  // Held at T or P across it, the steepest ln K passes zero: its zero on
  // the cubic.
  if (s > nc) {
    int steep = 1;
    for (int i = 2; i <= nc; ++i)
      if (std::fabs(c.c2(i)) > std::fabs(c.c2(steep))) steep = i;
    const double old = cubic_at(c, steep, -h), now = c.c1(steep);
    if (old * now < 0.0) {
      double t = -h * now / (now - old);
      for (int step = 0; step < kCrossingSteps; ++step) {
        const double dt = -cubic_at(c, steep, t) / slope_at(c, steep, t);
        if (!std::isfinite(dt)) break;
        t = std::clamp(t + dt, std::min(-h, 0.0), std::max(-h, 0.0));
        if (std::fabs(dt) <= 1e-3 * std::fabs(h)) break;
      }
      crit = std::isfinite(t);
      t_crit = t;
    }
  }
  if (crit) list.add(t_crit, "CRIT");
  // Extremes and crossings of ln T, then of ln P.
  extreme_and_crossings(c, n1, h, lnt_old, dlnt_old, "TMAX", "TMIN", lists.n_t, lists.ln_t, list);
  extreme_and_crossings(c, n2, h, lnp_old, dlnp_old, "PMAX", "PMIN", lists.n_p, lists.ln_p, list);
  // Curve order: decreasing |t|, of equal values the later one first.
  for (int k = 1; k < list.n; ++k) {
    int best = k;
    for (int m = k + 1; m <= list.n; ++m)
      if (std::fabs(list.t(m)) >= std::fabs(list.t(best))) best = m;
    if (best != k) list.swap_entries(k, best);
  }
  // Store. With on_line a crossing is corrected at its listed value and an
  // extreme at its value of u_s, so that every stored point is an
  // equilibrium point; the critical point keeps the cubic's T and P with all
  // K-values 1.
  const int cap = envelope_capacity(t_out, p_out, labels, k_out);
  const bool cut = end_at_crit && crit;
  for (int k = 1; k <= list.n; ++k) {
    if (count >= cap) return crit;
    const double t = list.t(k);
    const char* label = list.label[static_cast<std::size_t>(k - 1)];
    if (cut) {
      const std::string_view lab(label);
      if (lab != "CRIT" && (!lab.empty() || std::fabs(t) <= std::fabs(t_crit))) continue;
    }
    EnvVec u;
    for (int j = 1; j <= n2; ++j) u(j) = cubic_at(c, j, t);
    const std::string_view lab(label);
    if (lab == "CRIT") {
      for (int i = 1; i <= nc; ++i) u(i) = 0.0;
    } else if (!on_line) {
    } else if (lab.empty()) {
      if (!polish_on_line(st, list.crossing_var(k), list.target(k), u)) continue;
    } else {
      if (!polish_on_line(st, s, u(s), u)) continue;
    }
    bool finite = true;
    for (int j = 1; j <= n2 && finite; ++j) finite = std::isfinite(u(j));
    const double temp = std::exp(u(n1));
    const double pres = std::exp(u(n2));
    finite = finite && std::isfinite(temp) && std::isfinite(pres) && temp > 0.0 && pres > 0.0;
    CompVec kv;
    for (int i = 1; i <= nc && finite; ++i) {
      kv(i) = std::exp(u(i));
      finite = std::isfinite(kv(i)) && kv(i) > 0.0;
    }
    if (!finite) continue;
    if (lab == "CRIT" && critical_stored(nc, count, labels, k_out)) continue;
    ++count;
    t_out(count) = temp;
    p_out(count) = pres;
    labels(count) = label;
    for (int i = 1; i <= nc; ++i) k_out(i, count) = kv(i);
  }
  return crit;
}

}  // namespace varnok
