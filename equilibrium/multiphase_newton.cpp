#include "equilibrium/multiphase_newton.h"

#include <cmath>

namespace varnok {

namespace {

using mp_detail::PhaseEval;

PhaseEval gibbs_eval;
MpCompVec column;

// Position (1-based) in the variable vector of component i in phase j: the
// dependent phase's amount sits in block np, phase np's in block dep(i).
int var_pos(int i, int j) {
  const multiphase_state_record& st = multiphase_state;
  int block = j;
  if (j == st.dep(i))
    block = st.np;
  else if (j == st.np)
    block = st.dep(i);
  return (block - 1) * st.nc + i;
}

void setup_variables(MpVarVec& var) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  for (int j = 1; j <= np; ++j) {
    double b = 0.0;
    for (int i = 1; i <= nc; ++i) b += st.n_best(i, j);
    st.beta(j) = b;
  }
  int s = 1;
  double smallest = 1.0;
  for (int j = 1; j <= np; ++j)
    if (st.beta(j) <= smallest) {
      smallest = st.beta(j);
      s = j;
    }
  st.small_phase = s;
  for (int i = 1; i <= nc; ++i) {
    st.active(i) = false;
    st.dep(i) = 1;
    for (int j = 1; j <= np; ++j) {
      st.n(i, j) = st.n_best(i, j);
      const double b = st.beta(j) <= 1e-50 ? 1e-50 : st.beta(j);
      const double xij = st.n(i, j) / b;
      st.var_flag(i, j) = xij > st.free_threshold ? 1 : -1;
      st.free_index(i, j) = 0;
      if (j > 1 && st.n(i, j) >= st.n(i, st.dep(i))) st.dep(i) = j;
    }
    const double bs = st.beta(s) <= 1e-50 ? 1e-50 : st.beta(s);
    st.x_small(i) = st.n(i, s) / bs;
    st.var_flag(i, st.dep(i)) = 0;
    for (int j = 1; j <= np; ++j)
      if (j != st.dep(i) && st.var_flag(i, j) == 1) st.active(i) = true;
    if (!st.active(i)) st.var_flag(i, st.dep(i)) = -1;
  }
  for (int i = 1; i <= nc; ++i)
    for (int j = 1; j <= np; ++j) var(var_pos(i, j)) = st.n(i, j);
  st.nact = 0;
  for (int k = 1; k < np; ++k)
    for (int i = 1; i <= nc; ++i) {
      if (!st.active(i)) continue;
      const int phase = k == st.dep(i) ? np : k;
      if (st.var_flag(i, phase) != 1) continue;
      st.free_index(i, phase) = ++st.nact;
      st.free_pos(st.nact) = (k - 1) * nc + i;
    }
  if (st.nact == 0) {
    const int phase = st.dep(1) == 1 ? np : 1;
    st.free_index(1, phase) = 1;
    st.free_pos(1) = 1;
    st.nact = 1;
  }
}

// Mole numbers from the variables by the mass balance; tiny amounts follow
// the equal-fugacity substitution instead of the variables.
void variables_to_moles(MpVarVec& var) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np;
  for (int i = 1; i <= nc; ++i) {
    const int dep = st.dep(i);
    if (st.z(i) == 0.0) {
      // No feed: zero amounts everywhere, nothing to scale by.
      for (int j = 1; j <= np; ++j) {
        st.n(i, j) = 0.0;
        var(var_pos(i, j)) = 0.0;
      }
      continue;
    }
    double others = 0.0;
    for (int j = 1; j <= np; ++j)
      if (j != dep) {
        st.n(i, j) = var(var_pos(i, j));
        others += st.n(i, j);
      }
    st.n(i, dep) = st.z(i) - others;
    bool moved = false;
    for (int j = 1; j <= np; ++j) {
      if (j == dep || st.var_flag(i, j) != -1 || st.n(i, j) == 0.0) continue;
      st.n(i, j) =
          st.n(i, dep) * (st.beta(j) / st.beta(dep)) * std::exp(st.lnphi(i, dep) - st.lnphi(i, j));
      moved = true;
    }
    if (moved) {
      others = 0.0;
      for (int j = 1; j <= np; ++j)
        if (j != dep) others += st.n(i, j);
      st.n(i, dep) = st.z(i) - others;
    }
    double total = 0.0;
    for (int j = 1; j <= np; ++j) {
      if (st.n(i, j) < 0.0) st.n(i, j) = 1e-18;
      total += st.n(i, j);
    }
    const double scale = st.z(i) / total;
    for (int j = 1; j <= np; ++j) {
      st.n(i, j) *= scale;
      var(var_pos(i, j)) = st.n(i, j);
    }
  }
}

// Merges the smallest phase into its nearest phase when that does not raise
// the Gibbs energy. Returns true when a merge was made.
bool try_merge() {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc, np = st.np, s = st.small_phase;
  int m = 0;
  double dmin = 1.0;
  for (int j = 1; j <= np; ++j) {
    if (j == s) continue;
    const double dj = st.t_phase(j) - st.t_phase(s);
    if (dj <= dmin) {
      dmin = dj;
      m = j;
    }
  }
  if (dmin == 1.0 || m == 0) return false;
  const double total = st.beta(s) + st.beta(m);
  for (int i = 1; i <= nc; ++i) column(i) = st.n(i, s) + st.n(i, m);
  mp_detail::evaluate_phase(1, st.sel(m), column, gibbs_eval);
  double g_merged = 0.0;
  for (int i = 1; i <= nc; ++i)
    g_merged += column(i) * (std::log(column(i) / total + 1e-50) + gibbs_eval.lnphi(i));
  const double dg_merge = st.g_phase(s) + st.g_phase(m) - g_merged;
  if (!(dg_merge >= -1e-10)) return false;
  const int lo = s < m ? s : m, hi = s < m ? m : s;
  for (int i = 1; i <= nc; ++i) {
    st.n(i, lo) = column(i);
    st.n_best(i, lo) = column(i);
  }
  st.beta(lo) = total;
  st.sel(lo) = st.sel(m);
  if (hi != np) {
    for (int i = 1; i <= nc; ++i) {
      st.n(i, hi) = st.n(i, np);
      st.n_best(i, hi) = st.n_best(i, np);
    }
    st.beta(hi) = st.beta(np);
    st.sel(hi) = st.sel(np);
    st.zfac(hi) = st.zfac(np);
  }
  --st.np;
  return true;
}

}  // namespace

void multiphase_gibbs(int& nv, const int& mode, double& dg, MpVarVec& grad, DynVec<double>& hess,
                      MpVarVec& var) {
  multiphase_state_record& st = multiphase_state;
  const int nc = st.nc;
  for (;;) {
    const int np = st.np;
    nv = (np - 1) * nc;
    if (mode == 2) {
      setup_variables(var);
    } else {
      variables_to_moles(var);
    }
    const int nact = st.nact;
    dg = -st.g_ref;
    for (int a = 1; a <= nact; ++a) grad(a) = 0.0;
    if (mode == 2) {
      for (int b = 1; b <= nact; ++b)
        for (int a = 1; a <= nact; ++a) hess((b - 1) * nv + a) = 0.0;
    }
    for (int j = 1; j <= np; ++j) {
      double b = 0.0;
      for (int i = 1; i <= nc; ++i) b += st.n(i, j);
      st.beta(j) = b;
      const double bdiv = b > 0.0 ? b : 1e-300;
      for (int i = 1; i <= nc; ++i) column(i) = st.n(i, j) / bdiv;
      mp_detail::evaluate_phase(mode == 2 ? 2 : 1, st.sel(j), column, gibbs_eval);
      st.zfac(j) = gibbs_eval.z;
      MpCompVec mu;
      double gj = 0.0, tj = 0.0;
      for (int i = 1; i <= nc; ++i) {
        st.lnphi(i, j) = gibbs_eval.lnphi(i);
        mu(i) = std::log(column(i) + 1e-200) + gibbs_eval.lnphi(i);
        gj += st.n(i, j) * mu(i);
        tj += st.x_small(i) * mu(i);
      }
      st.g_phase(j) = gj;
      st.t_phase(j) = tj;
      dg += gj;
      if (mode == 0) continue;

      // The free variables this phase touches, with the sign of d n(i, j)/d var.
      Vec<int, MP_MAXVAR> touch_var, touch_comp;
      Vec<int, MP_MAXVAR> touch_sign;
      int ntouch = 0;
      for (int i = 1; i <= nc; ++i) {
        if (j == st.dep(i)) {
          for (int p = 1; p <= np; ++p) {
            const int a = st.free_index(i, p);
            if (p == j || a == 0) continue;
            grad(a) -= mu(i);
            ++ntouch;
            touch_var(ntouch) = a;
            touch_comp(ntouch) = i;
            touch_sign(ntouch) = -1;
          }
        } else if (st.free_index(i, j) != 0) {
          const int a = st.free_index(i, j);
          grad(a) += mu(i);
          ++ntouch;
          touch_var(ntouch) = a;
          touch_comp(ntouch) = i;
          touch_sign(ntouch) = 1;
        }
      }
      if (mode != 2) continue;
      // d mu_ij / d n(k, j) = (D_ik - 1)/beta_j + delta_ik / n(i, j)
      for (int u = 1; u <= ntouch; ++u) {
        const int a = touch_var(u), i = touch_comp(u);
        for (int v = 1; v <= ntouch; ++v) {
          const int bvar = touch_var(v), k = touch_comp(v);
          double h = (gibbs_eval.n_dlnphi_dn(i, k) - 1.0) / bdiv;
          if (i == k) h += 1.0 / (st.n(i, j) + 1e-150);
          hess((bvar - 1) * nv + a) += touch_sign(u) * touch_sign(v) * h;
        }
      }
    }
    if (mode == 2 && st.np >= 3 && try_merge()) continue;
    break;
  }
  if (dg <= st.dg_best + 1e-10) {
    st.dg_best = dg;
    st.n_best = st.n;
  }
}

void multiphase_second_order(const double& bound, DynVec<double>& work, int& status,
                             double gg_tol) {
  multiphase_state_record& st = multiphase_state;
  if (st.np < 2) {
    status = 0;
    return;
  }
  const int nc = st.nc;
  int nv = (st.np - 1) * nc;
  if (work.size() < static_cast<std::ptrdiff_t>(nv) * nv)
    work.resize(static_cast<std::ptrdiff_t>(nv) * nv);

  static MpVarVec var, x0, grad, grad_new, step, ydir, e_diag;
  static MpPhaseMat n_acc;
  static MpPhaseVec beta_acc;
  double dg = 0.0;
  multiphase_gibbs(nv, 2, dg, grad, work, var);
  const int n = st.nact;
  x0 = var;
  double gg = 0.0;
  for (int a = 1; a <= n; ++a) gg += grad(a) * grad(a);
  n_acc = st.n;
  beta_acc = st.beta;
  if (gg < gg_tol) {
    status = 0;
    return;
  }

  // Modified Cholesky (Gill-Murray) in place: L below the diagonal, l_jj on it,
  // E the diagonal added to make H + E positive definite.
  auto h = [&](int i, int j) -> double& { return work((j - 1) * nv + i); };
  double gamma = 0.0, xi = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double v = std::fabs(h(i, j));
      if (i == j)
        gamma = std::fmax(gamma, v);
      else
        xi = std::fmax(xi, v);
    }
  const double beta_bound = std::sqrt(std::fmax(gamma, xi / n));
  const double delta = 1e-7;
  for (int j = 1; j <= n; ++j) {
    double c = h(j, j);
    for (int m = 1; m < j; ++m) c -= h(j, m) * h(j, m);
    double l = std::fmax(std::sqrt(std::fabs(c)), delta);
    double theta = 0.0;
    for (int i = j + 1; i <= n; ++i) {
      double v = h(i, j);
      for (int m = 1; m < j; ++m) v -= h(i, m) * h(j, m);
      h(i, j) = v / l;
      theta = std::fmax(theta, std::fabs(h(i, j)));
    }
    e_diag(j) = 0.0;
    if (theta > 0.0 && theta >= beta_bound) {
      // Bound the column by beta; l grows so that l L_ij still equals c_ij.
      for (int i = j + 1; i <= n; ++i) h(i, j) *= beta_bound / theta;
      l *= theta / beta_bound;
      e_diag(j) = l * l - c;
    } else if (c < delta * delta) {
      e_diag(j) = l * l - c;
    }
    h(j, j) = l;
  }

  double gg_acc = gg;
  for (int k = 1;; ++k) {
    for (int i = 1; i <= n; ++i) {
      double v = -grad(i);
      for (int m = 1; m < i; ++m) v -= h(i, m) * ydir(m);
      ydir(i) = v / h(i, i);
    }
    for (int i = n; i >= 1; --i) {
      double v = ydir(i);
      for (int m = i + 1; m <= n; ++m) v -= h(m, i) * step(m);
      step(i) = v / h(i, i);
    }
    double pmax = 0.0, gp = 0.0, pep = 0.0;
    for (int a = 1; a <= n; ++a) {
      pmax = std::fmax(pmax, std::fabs(step(a)));
      gp += grad(a) * step(a);
      pep += e_diag(a) * step(a) * step(a);
    }
    const double alpha0 = pmax <= bound ? 1.0 : bound / pmax;

    double f = 1.0, alpha = 0.0, dg_new = 0.0;
    bool accepted = false;
    for (;;) {
      if (std::fabs(f) < 1e-5) break;
      if (std::fabs(f) < 1e-4) f = -f;
      alpha = alpha0 * f;
      var = x0;
      for (int a = 1; a <= n; ++a) var(st.free_pos(a)) = x0(st.free_pos(a)) + alpha * step(a);
      multiphase_gibbs(nv, 1, dg_new, grad_new, work, var);
      if (std::isfinite(dg_new) && dg_new - dg <= 1e-10) {
        accepted = true;
        break;
      }
      if (k > 1) break;
      f *= 0.3333;
    }
    if (!accepted) {
      // The last accepted point stands.
      st.n = n_acc;
      st.beta = beta_acc;
      var = x0;
      status = gg_acc <= gg_tol ? 0 : 1;
      return;
    }
    const double pred = alpha * (gp - 0.5 * alpha * (pep + gp));
    const double rho = (dg_new - dg) / (pred + 1e-19);
    double gg_new = 0.0;
    for (int a = 1; a <= n; ++a) gg_new += grad_new(a) * grad_new(a);
    n_acc = st.n;
    beta_acc = st.beta;
    gg_acc = gg_new;
    if (gg_new < gg_tol) {
      status = 0;
      return;
    }
    dg = dg_new;
    x0 = var;
    if (k == 5 || gg_new / gg >= 0.02 || rho <= 0.3 || !std::isfinite(gg_new)) {
      status = 1;
      return;
    }
    grad = grad_new;
    gg = gg_new;
  }
}

}  // namespace varnok
