#include "miscibility/initial_tielines.h"

#include <cmath>
#include <utility>

#include "equilibrium/phase_basics.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/pt_flash.h"
#include "miscibility/mmp_work.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"

namespace varnok {

namespace {

constexpr int kNewtonLd = 2 * MAXNC + 1;  // 81
constexpr int kNewtonMaxSteps = 100;      // fails after the step beyond this
constexpr double kBetaRunaway = 1e5;
constexpr double kEliminated = 1e-25;     // the removed component's amount
constexpr double kNearOne = 1e-12;        // |1 - K| below which 1/(1 - K) is not formed

// Root selectors of the two phases of the tie-line Newton.
constexpr int kSelX = -1;
constexpr int kSelY = 1;

struct newton_work {
  CompVec feed, x, y, lnphi_x, lnphi_y, k, scratch_t, scratch_p, aux;
  CompMat dn_x, dn_y;
  Vec<double, kNewtonLd> r;
  Mat<double, kNewtonLd, kNewtonLd> jac;
  Vec<int, kNewtonLd> piv;
};
newton_work nw;

void normalise(int nc, CompVec& v) {
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += v(i);
  s += 1e-50;
  for (int i = 1; i <= nc; ++i) v(i) /= s;
}

// Private state of the starting tie-lines.
struct start_work {
  CompVec x, y, k, u, g, xn;  // phases, K = y/x, light-heavy mixture, gas, elimination point
  CompIntVec ord;
};
start_work sw;

}  // namespace

void mmp_tieline_newton_equations(int nc, const CompVec& feed, double t, double p, double beta,
                                  const CompVec& x, const CompVec& y, Vec<double, 2 * MAXNC + 1>& r,
                                  Mat<double, 2 * MAXNC + 1, 2 * MAXNC + 1>& jac) {
  newton_work& w = nw;
  int flag = 0;
  double z = 0.0;
  eos_fugacity(3, kSelX, flag, t, p, z, x, w.lnphi_x, w.scratch_t, w.scratch_p, w.dn_x, w.aux);
  eos_fugacity(3, kSelY, flag, t, p, z, y, w.lnphi_y, w.scratch_t, w.scratch_p, w.dn_y, w.aux);
  // n dln phi/dn of the normalised phase, divided by the phase's sum for d/dx_j
  double sx = 0.0, sy = 0.0;
  for (int i = 1; i <= nc; ++i) {
    sx += x(i);
    sy += y(i);
  }
  const int n = 2 * nc + 1;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    w.k(i) = std::exp(w.lnphi_x(i) - w.lnphi_y(i));
    r(i) = x(i) - feed(i) + beta * (y(i) - x(i));
    r(nc + i) = y(i) - w.k(i) * x(i);
    sum += x(i) - y(i);
  }
  r(n) = sum;
  for (int c = 1; c <= n; ++c)
    for (int row = 1; row <= n; ++row) jac(row, c) = 0.0;
  for (int i = 1; i <= nc; ++i) {
    jac(i, i) = 1.0 - beta;
    jac(i, nc + i) = beta;
    jac(i, n) = y(i) - x(i);
    const double kx = w.k(i) * x(i);
    for (int j = 1; j <= nc; ++j) {
      jac(nc + i, j) = -kx * w.dn_x(i, j) / sx;
      jac(nc + i, nc + j) = kx * w.dn_y(i, j) / sy;
    }
    jac(nc + i, i) -= w.k(i);
    jac(nc + i, nc + i) += 1.0;
    jac(n, i) = 1.0;
    jac(n, nc + i) = -1.0;
  }
}

void mmp_tieline_newton_a(int nc, const CompVec& feed, double t, double p, double& beta,
                          CompVec& x, CompVec& y, int mode, int& status) {
  newton_work& w = nw;
  status = 0;
  w.feed = feed;
  double b = beta;
  if (mode == 0) {
    double k_max = 0.0;
    for (int i = 1; i <= nc; ++i) {
      double tc = 0.0, pc = 0.0, om = 0.0;
      int code = 0;
      get_component_props(i, tc, pc, om, code);
      const double ki = wilson_k(tc, pc, om, t, p, kWilsonTieLine);
      w.x(i) = std::fabs(w.feed(i) / (ki + 0.011));
      w.y(i) = std::fabs(w.feed(i) * (ki + 0.011));
      if (ki > k_max) k_max = ki;
    }
    normalise(nc, w.x);
    normalise(nc, w.y);
    // A largest K of one gives no start.
    if (std::fabs(1.0 - k_max) < kNearOne) {
      status = 1;
      return;
    }
    b = 1.0 / (1.0 - k_max);
  } else {
    w.x = x;
    w.y = y;
  }

  const int n = 2 * nc + 1;
  for (int step = 1;; ++step) {
    mmp_tieline_newton_equations(nc, w.feed, t, p, b, w.x, w.y, w.r, w.jac);
    lu_factor_env(kNewtonLd, n, w.piv.view(), w.jac.view());
    lu_solve_env(kNewtonLd, n, w.piv.view(), w.jac.view(), w.r.view());
    double e = 0.0;
    for (int i = 1; i <= nc; ++i) {
      w.x(i) = std::fabs(w.x(i) - w.r(i));
      w.y(i) = std::fabs(w.y(i) - w.r(nc + i));
    }
    b -= w.r(n);
    for (int j = 1; j <= n; ++j) e += w.r(j) * w.r(j);

    if (e <= 1e-12) {
      // x is the phase richer in the last component.
      if (w.y(nc) > w.x(nc)) {
        std::swap(w.x, w.y);
        b = 1.0 - b;
      }
      x = w.x;
      y = w.y;
      beta = b;
      return;
    }
    // A step that is not a number cannot converge any more.
    if (step > kNewtonMaxSteps || std::isnan(e)) {
      status = 1;
      return;
    }
    if (std::fabs(b) > kBetaRunaway) {
      status = 2;
      return;
    }
  }
}

namespace {

// The chain of starting tie-lines. from_mix: tie-line 1 from a split of the
// oil and the light gas half and half, and no lowering of p on a failure.
void build_tielines(int nc, double t, double& p, const CompVec& z, const CompVec& gas,
                    MatView<double> x_start, MatView<double> y_start, CompVec& beta_start,
                    bool from_mix, int& status) {
  start_work& w = sw;
  status = 0;
  const int light = mmp_light_comp;
  w.g = gas;

  double beta_f = 0.0, zx = 0.0, zy = 0.0, beta = 0.0;
  int flag = 0, mode = 0, st = 0;
  if (from_mix) {
    // The split of the mixture lies on the tie-line whose extension reaches
    // the oil from the gas's side, not on the one along the oil's face.
    for (int i = 1; i <= nc; ++i) w.xn(i) = 0.5 * (z(i) + gas(i));
    pt_flash(t, p, w.xn, w.x, w.y, beta_f, zx, zy, flag, mode);
    beta = -0.5;
    mmp_tieline_newton_a(nc, z, t, p, beta, w.x, w.y, 1, st);
    if (st != 0) {
      status = 1;
      return;
    }
    beta_f = beta;
  } else {
    // The oil's own tie-line, from a flash and a Wilson-started Newton
    pt_flash(t, p, z, w.x, w.y, beta_f, zx, zy, flag, mode);
    beta = beta_f;
    mmp_tieline_newton_a(nc, z, t, p, beta, w.x, w.y, 0, st);
  }

  // Elimination order: decreasing K, the lower index first among equals
  for (int i = 1; i <= nc; ++i) w.k(i) = w.y(i) / w.x(i);
  {
    Vec<bool, MAXNC> taken;
    for (int n = 1; n <= nc; ++n) {
      int best = 0;
      for (int i = 1; i <= nc; ++i) {
        if (taken(i)) continue;
        if (best == 0 || w.k(i) > w.k(best)) best = i;
      }
      w.ord(n) = best;
      taken(best) = true;
    }
  }
  const int heavy = w.ord(nc);
  w.u.fill(0.0);
  w.u(light) = 0.5;
  w.u(heavy) = 0.5;
  w.g(heavy) += 1e-12;

  for (;;) {
    // Tie-line 1 through the oil, lowered by 1 atm while it fails
    for (;;) {
      beta = beta_f;
      mmp_tieline_newton_a(nc, z, t, p, beta, w.x, w.y, 1, st);
      if (st == 0) break;
      if (from_mix || p < 2.0) {
        status = 1;
        return;
      }
      p -= 1.0;
    }
    for (int i = 1; i <= nc; ++i) {
      x_start(i, 1) = w.x(i);
      y_start(i, 1) = w.y(i);
      w.k(i) = w.y(i) / w.x(i);
    }
    beta_start(1) = beta;

    // Tie-lines 2..nc-1, each through the point where the extension of the
    // previous one loses one more component
    bool rebuilt = false;
    int skip = 0;
    for (int j = 1; j <= nc - 2; ++j) {
      int c = w.ord(j + skip);
      if (c == light) {
        skip = 1;
        c = w.ord(j + 1);
      }
      const bool defined = std::fabs(1.0 - w.k(c)) >= kNearOne;
      if (defined) {
        for (int i = 1; i <= nc; ++i) w.xn(i) = (w.k(i) - w.k(c)) * w.x(i) / (1.0 - w.k(c));
        w.xn(c) = kEliminated;
      }
      w.x(c) = kEliminated;
      w.y(c) = kEliminated;
      if (j == 1) {
        w.x(light) = 0.25;
        w.y(light) = 0.75;
      }
      normalise(nc, w.x);
      normalise(nc, w.y);

      bool ok = false;
      if (defined) {
        mmp_tieline_newton_a(nc, w.xn, t, p, beta, w.x, w.y, 1, st);
        ok = st == 0 && !(beta > 0.0 && beta < 1.0 && j > 1);
        if (!ok) {
          beta = -beta;
          mmp_tieline_newton_a(nc, w.xn, t, p, beta, w.x, w.y, 1, st);
          ok = st == 0;
        }
      }
      if (!ok) {
        if (from_mix || p < 2.0) {
          status = j;
          return;
        }
        p -= 1.0;
        for (int i = 1; i <= nc; ++i) {
          w.x(i) = x_start(i, 1);
          w.y(i) = y_start(i, 1);
        }
        rebuilt = true;
        break;
      }
      normalise(nc, w.x);
      normalise(nc, w.y);
      for (int i = 1; i <= nc; ++i) {
        x_start(i, j + 1) = w.x(i);
        y_start(i, j + 1) = w.y(i);
        w.k(i) = w.y(i) / w.x(i);
      }
      beta_start(j + 1) = beta;
    }
    if (!rebuilt) break;
  }

  // The last tie-line, through the light gas, from a flash of the light and
  // heaviest components
  normalise(nc, w.u);
  flag = 0;
  mode = 0;
  double beta_u = 0.0;
  pt_flash(t, p, w.u, w.x, w.y, beta_u, zx, zy, flag, mode);
  normalise(nc, w.x);
  normalise(nc, w.y);
  beta = 1.01;
  mmp_tieline_newton_a(nc, w.g, t, p, beta, w.x, w.y, 1, st);
  if (st != 0) {
    status = st;
    return;
  }
  if (nc >= 2) beta_start(nc) = beta;
}

}  // namespace

void mmp_initial_tielines(int nc, double t, double& p, const CompVec& z, const CompVec& gas,
                          MatView<double> x_start, MatView<double> y_start, CompVec& beta_start,
                          int& status) {
  build_tielines(nc, t, p, z, gas, x_start, y_start, beta_start, false, status);
}

void mmp_initial_tielines_from_mix(int nc, double t, double p, const CompVec& z, const CompVec& gas,
                                   MatView<double> x_start, MatView<double> y_start,
                                   CompVec& beta_start, int& status) {
  build_tielines(nc, t, p, z, gas, x_start, y_start, beta_start, true, status);
}

void mmp_load_start_tielines(int nc) {
  mmp_work_record& w = mmp_work;
  w.tl_unknowns.fill(0.0);
  w.tl_alpha.fill(0.0);
  w.tl_alpha(1) = w.tl_start_beta(1);
  for (int tl = 2; tl <= w.mmp_ntl; ++tl) w.tl_alpha(tl) = 0.5;
  for (int tl = 1; tl <= w.mmp_ntl; ++tl) {
    VecView<double> u = w.block(w.tl_unknowns, tl);
    for (int j = 1; j <= nc; ++j) {
      u(j) = w.tl_start_x(j, tl);
      u(nc + j) = w.tl_start_y(j, tl);
    }
    u(w.mmp_nb) = 0.5;
  }
  w.block(w.tl_unknowns, 1)(w.mmp_nb) = w.tl_start_beta(1);
}

}  // namespace varnok
