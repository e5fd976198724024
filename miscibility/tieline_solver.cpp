#include "miscibility/tieline_solver.h"

#include <cmath>

#include "equilibrium/phase_envelope.h"
#include "miscibility/mmp_work.h"
#include "miscibility/tieline_system.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

constexpr int kUpdateMaxIter = 50;
constexpr int kSolveMaxIter = 25;
constexpr double kUpdateBlowUp = 1e12;  // squared step norm of a diverging fixed-P Newton
constexpr double kSolveBlowUp = 1e4;    // the same with the pressure among the unknowns
constexpr double kMinAlpha = 1e-4;      // crossing parameter of an accepted solution

// r(m) += (C v)_m on the balance rows, C the coupling of row k of tl_coupling.
void add_coupling(const mmp_work_record& w, int nc, int k, VecView<const double> v,
                  VecView<double> r) {
  const double c1 = w.tl_coupling(k, 1), c2 = w.tl_coupling(k, 2);
  for (int m = 1; m <= nc - 1; ++m) r(m) += c1 * v(m) + c2 * v(nc + m);
}

// Block elimination for nr right-hand sides at once (the residuals, and the
// pressure derivatives when they are wanted with the same factors). On
// entry rhs[q] holds F_t, or dF_t/dP, in column t and the gas balance in
// column nc; on exit the particular solutions p_t in column t. With
// sensitivities set, S_t(., k) is formed on the way; otherwise those of the
// last call are used. Per block, the sensitivity columns and the particular
// solutions share one multi-column solve, columns t.. of slice t holding
// the particular ones.
void block_chain(mmp_work_record& w, int nc, MatView<const int> pivots, MatView<double>* rhs,
                 int nr, bool sensitivities) {
  const int nb = w.mmp_nb, ld = w.mmp_ld;
  for (int t = 1; t <= nc - 1; ++t) {
    MatView<const double> factors = w.tl_block_jac.slice(t);
    MatView<double> sens = w.tl_block_sens.slice(t);
    const int ns = sensitivities ? t - 1 : 0;
    // S_t(., t-1) = -D_t^-1 g_t, S_t(., k) = -D_t^-1 C_t S_{t-1}(., k)
    for (int k = 1; k <= ns; ++k) {
      VecView<double> sc = sens.col(k);
      if (k == t - 1) {
        for (int row = 1; row <= nb; ++row) sc(row) = -w.tl_dfdalpha(row, t);
      } else {
        for (int row = 1; row <= nb; ++row) sc(row) = 0.0;
        add_coupling(w, nc, t - 1, w.tl_block_sens.slice(t - 1).col(k), sc);
        for (int row = 1; row <= nb; ++row) sc(row) = -sc(row);
      }
    }
    // p_t = -D_t^-1 (F_t + C_t p_{t-1})
    for (int q = 0; q < nr; ++q) {
      VecView<double> r = rhs[q].col(t);
      if (t >= 2) add_coupling(w, nc, t - 1, rhs[q].col(t - 1), r);
      VecView<double> sc = sens.col(t + q);
      for (int row = 1; row <= nb; ++row) sc(row) = -r(row);
    }
    if (ns > 0) {
      lu_solve_many(ld, nb, pivots.col(t), factors, sens, ns + nr);
    } else {
      MatView<double> part(&sens(1, t), nb, nr, ld);
      lu_solve_many(ld, nb, pivots.col(t), factors, part, nr);
    }
    for (int q = 0; q < nr; ++q) {
      VecView<double> r = rhs[q].col(t);
      VecView<const double> sc = sens.col(t + q);
      for (int row = 1; row <= nb; ++row) r(row) = sc(row);
    }
  }
}

// Reduced system for the alphas, factored: columns C_g S_{nc-1}(., k), then g_g.
void reduced_factor(mmp_work_record& w, int nc, MatView<int> pivots) {
  MatView<double> red = w.tl_block_sens.slice(nc);
  for (int k = 1; k <= nc - 1; ++k)
    for (int m = 1; m <= nc - 1; ++m) red(m, k) = 0.0;
  if (nc >= 3) {
    MatView<double> last = w.tl_block_sens.slice(nc - 1);
    for (int k = 1; k <= nc - 2; ++k) add_coupling(w, nc, nc - 1, last.col(k), red.col(k));
  }
  for (int m = 1; m <= nc - 1; ++m) red(m, nc - 1) = w.tl_dfdalpha(m, nc);
  lu_factor_env(w.mmp_ld, nc - 1, pivots.col(nc), red);
}

// The alphas from -(F_g + C_g p_{nc-1}), into rows 1..nc-1 of column nc of
// each rhs; the columns after the reduced system serve as scratch.
void reduced_solve(mmp_work_record& w, int nc, MatView<const int> pivots, MatView<double>* rhs,
                   int nr) {
  const int ld = w.mmp_ld;
  MatView<double> red = w.tl_block_sens.slice(nc);
  for (int q = 0; q < nr; ++q) {
    VecView<double> g = rhs[q].col(nc);
    add_coupling(w, nc, nc - 1, rhs[q].col(nc - 1), g);
    VecView<double> gc = red.col(nc + q);
    for (int m = 1; m <= nc - 1; ++m) gc(m) = -g(m);
  }
  MatView<double> gs(&red(1, nc), nc - 1, nr, ld);
  lu_solve_many(ld, nc - 1, pivots.col(nc), red, gs, nr);
  for (int q = 0; q < nr; ++q) {
    VecView<double> g = rhs[q].col(nc);
    for (int m = 1; m <= nc - 1; ++m) g(m) = gs(m, q + 1);
  }
}

void factor_blocks(mmp_work_record& w, int nc, MatView<int> pivots) {
  for (int t = 1; t <= nc - 1; ++t)
    lu_factor_env(w.mmp_ld, w.mmp_nb, pivots.col(t), w.tl_block_jac.slice(t));
}

// out(., t) := p_t + sum_{k<t} S_t(., k) dalpha_k, summed over k in order.
template <class Out>
void back_substitute(mmp_work_record& w, int nc, MatView<const double> p, Out&& out_block,
                     VecView<double> out_alpha) {
  const int nb = w.mmp_nb;
  VecView<const double> g = p.col(nc);
  for (int m = 1; m <= nc - 1; ++m) out_alpha(m) = g(m);
  for (int t = 1; t <= nc - 1; ++t) {
    VecView<double> o = out_block(t);
    VecView<const double> pt = p.col(t);
    MatView<double> sens = w.tl_block_sens.slice(t);
    for (int row = 1; row <= nb; ++row) o(row) = pt(row);
    for (int k = 1; k < t; ++k) {
      const double gk = g(k);
      VecView<const double> sk = sens.col(k);
      for (int row = 1; row <= nb; ++row) o(row) += sk(row) * gk;
    }
  }
}

VecView<double> dxdp_block(mmp_work_record& w, int t) {
  return VecView<double>(w.tl_dxdp.data() + std::ptrdiff_t(t - 1) * w.mmp_nb, w.mmp_nb);
}

VecView<double> dxdp_alpha(mmp_work_record& w, int nc) {
  return VecView<double>(w.tl_dxdp.data() + w.mmp_nunk, nc - 1);
}

// The Newton step and dX/dP with one set of factors.
void block_factor_solve_with_dp(int nc, MatView<int> pivots, MatView<double> resid,
                                MatView<double> step) {
  mmp_work_record& w = mmp_work;
  MatView<double> rhs[2] = {resid, w.tl_dfdp.view()};
  factor_blocks(w, nc, pivots);
  block_chain(w, nc, pivots, rhs, 2, true);
  reduced_factor(w, nc, pivots);
  reduced_solve(w, nc, pivots, rhs, 2);
  back_substitute(w, nc, resid, [&](int t) { return step.col(t); }, step.col(nc));
  back_substitute(w, nc, rhs[1], [&](int t) { return dxdp_block(w, t); }, dxdp_alpha(w, nc));
}

void zero_buffers(mmp_work_record& w) {
  w.tl_resid.fill(0.0);
  w.tl_step.fill(0.0);
  w.tl_pivots.fill(0);
  w.tl_step_sq.fill(0.0);
}

void copy_state(DynVec<double>& u_to, DynVec<double>& a_to, const DynVec<double>& u_from,
                const DynVec<double>& a_from, const mmp_work_record& w) {
  for (int j = 1; j <= w.mmp_nunk; ++j) u_to(j) = u_from(j);
  for (int t = 1; t <= w.mmp_ntl; ++t) a_to(t) = a_from(t);
}

bool arrays_missing(const mmp_work_record& w) { return !w.allocated || w.alloc_failed; }

}  // namespace

void mmp_block_factor_solve(int nc, MatView<int> pivots, MatView<double> resid,
                            MatView<double> step) {
  mmp_work_record& w = mmp_work;
  MatView<double> rhs[1] = {resid};
  factor_blocks(w, nc, pivots);
  block_chain(w, nc, pivots, rhs, 1, true);
  reduced_factor(w, nc, pivots);
  reduced_solve(w, nc, pivots, rhs, 1);
  back_substitute(w, nc, resid, [&](int t) { return step.col(t); }, step.col(nc));
}

void mmp_block_resolve(int nc, MatView<const int> pivots) {
  mmp_work_record& w = mmp_work;
  MatView<double> rhs[1] = {w.tl_dfdp.view()};
  block_chain(w, nc, pivots, rhs, 1, false);
  reduced_solve(w, nc, pivots, rhs, 1);
  back_substitute(w, nc, rhs[0], [&](int t) { return dxdp_block(w, t); }, dxdp_alpha(w, nc));
}

void mmp_tieline_update(int nc, double p, double t, const CompVec& z_oil, const CompVec& z_gas,
                        int& iterations, int& status) {
  mmp_work_record& w = mmp_work;
  iterations = 0;
  status = -1;
  if (arrays_missing(w)) return;
  status = 0;
  zero_buffers(w);
  copy_state(w.tl_unknowns_work, w.tl_alpha_work, w.tl_unknowns, w.tl_alpha, w);
  const int nb = w.mmp_nb;
  for (int n = 1;; ++n) {
    int st = 0;
    mmp_tieline_system(nc, p, t, z_oil, z_gas, w.tl_resid.view(), st);
    if (st != 0) {
      status = -1;
      return;
    }
    mmp_block_factor_solve(nc, w.tl_pivots.view(), w.tl_resid.view(), w.tl_step.view());

    // Apply the step; a mole fraction driven below zero is floored, a
    // segment parameter may go negative. A floored step still counts: the
    // floor does not solve the equations that wanted the value below zero.
    for (int r = 1; r <= w.mmp_ld; ++r) w.tl_step_sq(r) = 0.0;
    for (int tl = 1; tl <= nc - 1; ++tl) {
      VecView<double> u = w.block(w.tl_unknowns_work, tl);
      for (int r = 1; r <= nb; ++r) {
        const double d = w.tl_step(r, tl);
        double v = u(r) + d;
        if (v < 0.0 && r != nb) v = 1e-50;
        u(r) = v;
        w.tl_step_sq(r) += d * d;
      }
      const double da = w.tl_step(tl, nc);
      w.tl_alpha_work(tl) += da;
      w.tl_step_sq(tl) += da * da;
    }
    double s = 0.0;
    for (int r = 1; r <= w.mmp_ld; ++r) s += w.tl_step_sq(r);
    if (s > kUpdateBlowUp) {
      status = -2;
      return;
    }
    // A step that is not a number would run to the iteration limit.
    if (std::isnan(s)) {
      status = 1;
      return;
    }
    if (std::sqrt(s) < 1e-6) {
      for (int tl = 1; tl <= nc - 1; ++tl) {
        if (w.tl_alpha_work(tl) < kMinAlpha) {
          status = -1;
          return;
        }
      }
      mmp_block_resolve(nc, w.tl_pivots.view());
      copy_state(w.tl_unknowns, w.tl_alpha, w.tl_unknowns_work, w.tl_alpha_work, w);
      iterations = n;
      return;
    }
    if (n + 1 > kUpdateMaxIter) {
      status = 1;
      return;
    }
  }
}

void mmp_solve_tielines(int nc, double& p, double t, const CompVec& z_oil, const CompVec& z_gas,
                        double target, int& k, int& i, double& lnk, int& iterations,
                        int& status) {
  mmp_work_record& w = mmp_work;
  iterations = 0;
  status = -1;
  if (arrays_missing(w)) return;
  status = 0;
  zero_buffers(w);
  copy_state(w.tl_unknowns_work, w.tl_alpha_work, w.tl_unknowns, w.tl_alpha, w);
  const int nb = w.mmp_nb, nunk = w.mmp_nunk;
  const std::ptrdiff_t ix = std::ptrdiff_t(k - 1) * nb + i, iy = ix + nc;
  double pres = p;
  double d = 0.0;
  int n = 1;
  for (;; ++n) {
    int st = 0;
    mmp_tieline_system(nc, pres, t, z_oil, z_gas, w.tl_resid.view(), st);
    if (st != 0) {
      status = -1;
      return;
    }
    block_factor_solve_with_dp(nc, w.tl_pivots.view(), w.tl_resid.view(), w.tl_step.view());

    // Pressure step from the linearised condition ln|y/x| = target
    const double x = w.tl_unknowns_work(ix), y = w.tl_unknowns_work(iy);
    const double lnk_now = std::log(std::fabs(y / x));
    const double c = w.tl_step(nc + i, k) / y - w.tl_step(i, k) / x + (lnk_now - target);
    d = w.tl_dxdp(iy) / y - w.tl_dxdp(ix) / x;
    const double dp = -c / d;

    double s = 0.0;
    for (int tl = 1; tl <= nc - 1; ++tl) {
      VecView<double> u = w.block(w.tl_unknowns_work, tl);
      const std::ptrdiff_t base = std::ptrdiff_t(tl - 1) * nb;
      for (int r = 1; r <= nb; ++r) {
        const double full = w.tl_step(r, tl) + dp * w.tl_dxdp(base + r);
        u(r) += full;
        s += full * full;
      }
    }
    for (int tl = 1; tl <= nc - 1; ++tl) {
      const double full = w.tl_step(tl, nc) + dp * w.tl_dxdp(nunk + tl);
      w.tl_alpha_work(tl) += full;
      s += full * full;
    }
    pres += dp;

    if (pres < 0.0) {
      status = -1;
      return;
    }
    if (s > kSolveBlowUp) {
      status = -2;
      return;
    }
    if (std::isnan(s)) {
      status = -3;
      return;
    }
    if (s < 1e-8) break;
    if (n + 1 > kSolveMaxIter) {
      status = -1;
      return;
    }
  }
  mmp_dp_dlnk = 1.0 / d;
  // The scan sees the state this solution started from.
  CompVec lengths;
  double length = 0.0;
  mmp_tieline_extremum(nc, t, p, lengths.view(), k, length, i, lnk);
  copy_state(w.tl_unknowns, w.tl_alpha, w.tl_unknowns_work, w.tl_alpha_work, w);
  p = pres;
  iterations = n;
}

}  // namespace varnok
