// Tracer of one capillary-envelope line: radius continuation to the first
// point, then continuation in the variable of steepest change, with a cubic
// predictor, a single critical crossing and one inserted point at the end.
#include "equilibrium/capillary_envelope.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "core/text_buffers.h"
#include "equilibrium/phase_envelope.h"

namespace varnok {

int capillary_continuation_solves = 0;

namespace {

constexpr int kMaxPoints = 1000;
constexpr double kPressureLow = 1.01;       // atm
constexpr double kPressureHigh = 1000.0;    // atm
constexpr double kContinuationStart = 2.0;  // m
constexpr double kStepFirst = 0.1, kStepMax = 0.75, kStepMin = 1e-4;
constexpr double kChangeMax = 7.5;  // K or atm per step
constexpr char kFailureText[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";

using VarVec = Vec<double, MAXNC + 3>;

struct trace_history {
  DynMat<double> u, tangent, table;
  explicit trace_history(int nv)
      : u(nv, kMaxPoints), tangent(nv, kMaxPoints), table(kMaxPoints, 3) {}
};

void fail(double& r, double r_given, int& status) {
  r = r_given;
  set_message(kFailureText);
  status = 1;
}

// Cubic in sigma with values and slopes at sigma0 and sigma1, at sigma.
bool hermite_predict(int nv, int s, int k, const trace_history& h, double target, VarVec& u) {
  const double s0 = h.u(s, k - 1), s1 = h.u(s, k);
  const double ts0 = h.tangent(s, k - 1), ts1 = h.tangent(s, k);
  if (s0 == s1 || ts0 == 0.0 || ts1 == 0.0) return false;  // no extrapolation on equal abscissae
  Mat<double, 4, 4> a;
  Vec<int, 4> piv;
  const double sg[2] = {s0, s1};
  for (int row = 0; row < 2; ++row) {
    const double x = sg[row];
    a(row + 1, 1) = x * x * x, a(row + 1, 2) = x * x, a(row + 1, 3) = x, a(row + 1, 4) = 1.0;
    a(row + 3, 1) = 3.0 * x * x, a(row + 3, 2) = 2.0 * x, a(row + 3, 3) = 1.0, a(row + 3, 4) = 0.0;
  }
  lu_factor_env(4, 4, piv.view(), a.view());
  VarVec out = u;
  for (int j = 1; j <= nv; ++j) {
    Vec<double, 4> b;
    b(1) = h.u(j, k - 1);
    b(2) = h.u(j, k);
    b(3) = h.tangent(j, k - 1) / ts0;
    b(4) = h.tangent(j, k) / ts1;
    lu_solve_env(4, 4, piv.view(), a.view(), b.view());
    out(j) = ((b(1) * target + b(2)) * target + b(3)) * target + b(4);
    if (!std::isfinite(out(j))) return false;
  }
  u = out;
  return true;
}

// The point of the line at temperature t_ins from the estimate (liquid and
// vapour pressures p_liq, p_vap, ln K) in phase roles q; the estimate is
// replaced only when the corrector converges without diverging.
bool solve_at_temperature(int nc, int q, double r, const CompVec& z, double beta, double t_ins,
                          double& p_liq, double& p_vap, CompVec& ln_k) {
  if (!(p_liq > 0.0) || !(p_vap > 0.0)) return false;
  VarVec u, u_new, tangent;
  for (int i = 1; i <= nc; ++i) u(i) = ln_k(i);
  u(nc + 1) = std::log(t_ins);
  u(nc + 2) = std::log(q == 0 ? p_liq : p_vap);
  u(nc + 3) = std::log(q == 0 ? p_vap : p_liq);
  double err = 0.0;
  int status = 0;
  capillary_envelope_newton(nc, q, u.view(), r, nc + 1, u(nc + 1), z.view(), beta, u_new.view(),
                            tangent.view(), err, status, 1);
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

void phase_envelope_capillary(int nc, double& r, VecView<const double> z_in, double beta,
                              double /*p_start*/, double /*p_max*/, double /*max_step*/,
                              int /*n_t*/, VecView<const double> t_list, int /*n_p*/,
                              VecView<const double> /*p_list*/, int& count, VecView<double> t_out,
                              VecView<double> p_out, VecView<std::string> /*labels*/,
                              MatView<double> k_out, int& status) {
  status = 0;
  capillary_continuation_solves = 0;
  const double r_given = r;
  const int nv = nc + 3;
  if (!(r > 0.0) || !std::isfinite(r)) {  // no capillary pressure can be formed
    fail(r, r_given, status);
    return;
  }
  std::unique_ptr<trace_history> owner;
  try {
    owner = std::make_unique<trace_history>(nv);
  } catch (const std::bad_alloc&) {
    fail(r, r_given, status);
    return;
  }
  trace_history& h = *owner;

  CompVec z;
  double zsum = 0.0;
  for (int i = 1; i <= nc; ++i) zsum += z_in(i);
  for (int i = 1; i <= nc; ++i) z(i) = z_in(i) / zsum;

  VarVec u, t, u_new, t_new, u_copy;
  CompVec k0;
  double t0 = 0.0;
  capillary_initial_point(nc, z.view(), beta, t0, kPressureLow, k0.view());
  for (int i = 1; i <= nc; ++i) u(i) = std::log(k0(i));
  u(nc + 1) = std::log(t0);
  u(nc + 2) = std::log(kPressureLow);
  u(nc + 3) = std::log(kPressureLow);
  int q = 0, s = nc + 2;
  double spec = u(nc + 2), err = 0.0;
  int newton_status = 0;

  // Radius continuation from 2 m down to the given radius.
  const double r_target = r_given;
  r = kContinuationStart;
  for (bool last = false; !last;) {
    if (r_target <= r / 2.0) {
      r /= 2.0;
    } else {
      r = r_target;
      last = true;
    }
    ++capillary_continuation_solves;
    capillary_envelope_newton(nc, q, u.view(), r, s, spec, z.view(), beta, u_new.view(),
                              t_new.view(), err, newton_status, 0);
    if (newton_status < 0) {
      fail(r, r_given, status);
      return;
    }
    u = u_new;
    t = t_new;
  }
  r = r_given;

  double h_step = kStepFirst;
  int k = 1, npts = 0, dir = 1;
  bool crossed = false, cont = true;
  int k_cross = 0;  // first point recorded with the phase roles exchanged
  int last_iterations = newton_status;
  double last_target = spec;
  while (true) {
    // Record point k.
    for (int j = 1; j <= nv; ++j) {
      h.u(j, k) = u(j);
      h.tangent(j, k) = t(j);
    }
    const double px = std::exp(u(nc + 2)), py = std::exp(u(nc + 3));
    h.table(k, 1) = std::exp(u(nc + 1));
    h.table(k, 2) = crossed ? py : px;
    h.table(k, 3) = crossed ? px : py;
    for (int i = 1; i <= nc; ++i) k_out(i, k) = u(i);
    if (crossed && k_cross == 0) k_cross = k;
    if (std::min(px, py) < kPressureLow || std::max(px, py) > kPressureHigh) cont = false;
    if (k == kMaxPoints) {
      npts = kMaxPoints;
      break;
    }
    // Specified variable and step length.
    if (!(k == 1 || (s <= nc && std::abs(last_target) < 0.1))) {
      s = 1;
      for (int j = 2; j <= nv; ++j)
        if (std::abs(t(j)) > std::abs(t(s))) s = j;
    }
    if (last_iterations == 1)
      h_step *= 1.5;
    else if (last_iterations == 2)
      h_step *= 1.25;
    else if (last_iterations >= 5)
      h_step *= 0.5;
    h_step = std::min(h_step, kStepMax);

    bool finished = false;
    while (true) {
      if (k > 1) {
        const double change = h.u(s, k) - h.u(s, k - 1);
        if (change > 0.0)
          dir = 1;
        else if (change < 0.0)
          dir = -1;  // equal values keep the last direction
      }
      double v = u(s);
      double target = 0.0;
      if (s > nc) {
        target = v + dir * h_step;
        if (std::abs(std::exp(target) - std::exp(v)) > kChangeMax) {
          target = std::log(std::exp(v) + kChangeMax * dir);
          h_step = std::abs(target - v);
        }
      } else if (std::abs(v) < 0.15) {
        target = v + dir * h_step;
        if (std::abs(v) > 0.05 && std::abs(target) < 0.05) target = 0.0499 * v / std::abs(v);
        if (std::abs(v) < 0.05 && !crossed) {
          target = 0.05 * dir;
          v = -0.05 * dir;
        }
      } else {
        if (std::abs(v) < 1.0) h_step = std::min(h_step, 0.05);
        target = v + dir * h_step;
        if (target / v < 0.75 || target / v > 1.25) {
          h_step = 0.25 * std::abs(v);
          target = v + dir * h_step;
        }
      }
      // Critical crossing: at most once, with the phase roles exchanged.
      if (s <= nc && v * target < 0.0 && !crossed) {
        if (std::abs(target / v) < 0.75 || std::abs(target / v) > 1.25) {
          h_step = 0.25 * std::abs(v);
          target = v + dir * h_step;
        }
        if (v * target < 0.0) {
          q = 1;
          for (int i = 1; i <= nc; ++i) u(i) = -u(i);
          crossed = true;
        }
      }
      if (std::abs(h_step) < kStepMin) {
        npts = k - 1;
        finished = true;
        break;
      }
      u_copy = u;
      if (k > 1 && v * target > 0.0) {
        if (hermite_predict(nv, s, k, h, target, u)) u(s) = target;
      }
      if (std::exp(u(nc + 2)) < kPressureLow || std::exp(u(nc + 3)) < kPressureLow) {
        s = std::exp(u(nc + 2)) < kPressureLow ? nc + 2 : nc + 3;
        for (int j = 1; j <= nv; ++j) u(j) = h.u(j, k);
        target = std::log(kPressureLow - 1e-15);
      }
      last_target = target;
      if (!cont) {
        npts = k;
        finished = true;
        break;
      }
      capillary_envelope_newton(nc, q, u.view(), r, s, target, z.view(), beta, u_new.view(),
                                t_new.view(), err, newton_status, 1);
      if (newton_status < 0) {
        u = u_copy;
        h_step *= 0.5;
        continue;
      }
      u = u_new;
      t = t_new;
      last_iterations = newton_status;
      ++k;
      break;
    }
    if (finished) break;
  }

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
    // from it, in the phase roles of the nearer end of its interval.
    const auto roles = [&](int j) { return (k_cross > 0 && j >= k_cross) ? 1 : 0; };
    const bool nearer_m = std::abs(t_ins - tt(m)) <= std::abs(t_ins - tt(m + 1));
    const int q_first = roles(nearer_m ? m : m + 1), q_second = roles(nearer_m ? m + 1 : m);
    for (const int q_try : {q_first, q_second}) {
      if (solve_at_temperature(nc, q_try, r, z, beta, t_ins, pl_ins, pv_ins, lnk_ins)) break;
      if (q_second == q_first) break;
    }
    for (int j = npts; j >= m + 1; --j)
      for (int i = 1; i <= nc; ++i) k_out(i, j + 1) = k_out(i, j);
    for (int i = 1; i <= nc; ++i) k_out(i, m + 1) = lnk_ins(i);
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
}

}  // namespace varnok
