#include "equilibrium/multiphase_split.h"

#include <cmath>

namespace varnok {

namespace {

using mp_detail::PhaseEval;

PhaseEval split_eval;
MpCompVec column;
MpPhaseMat lnx;  // ln x_ij of the last evaluation

// Dense solve of the small systems here (at most 5 x 5), partial pivoting.
// Returns false on an exactly zero pivot.
template <std::size_t N>
bool gauss_solve(int n, Mat<double, N, N>& a, Vec<double, N>& b) {
  for (int k = 1; k <= n; ++k) {
    int piv = k;
    for (int i = k + 1; i <= n; ++i)
      if (std::fabs(a(i, k)) > std::fabs(a(piv, k))) piv = i;
    if (a(piv, k) == 0.0) return false;
    if (piv != k) {
      for (int j = 1; j <= n; ++j) std::swap(a(k, j), a(piv, j));
      std::swap(b(k), b(piv));
    }
    for (int i = k + 1; i <= n; ++i) {
      const double f = a(i, k) / a(k, k);
      for (int j = k; j <= n; ++j) a(i, j) -= f * a(k, j);
      b(i) -= f * b(k);
    }
  }
  for (int k = n; k >= 1; --k) {
    double v = b(k);
    for (int j = k + 1; j <= n; ++j) v -= a(k, j) * b(j);
    b(k) = v / a(k, k);
  }
  return true;
}

// Q of the multiphase Rachford-Rice problem; zero-feed components add nothing.
double q_value(int nc, int np, const MpCompVec& z, const MpPhaseVec& beta, const MpPhaseMat& e) {
  double q = 0.0;
  for (int j = 1; j <= np; ++j) q += beta(j);
  for (int i = 1; i <= nc; ++i) {
    if (z(i) == 0.0) continue;
    double s = 0.0;
    for (int j = 1; j <= np; ++j) s += beta(j) * e(i, j);
    q -= z(i) * std::log(s);
  }
  return q;
}

// Evaluates every phase at compositions x: Z, mole numbers, the relative
// ln phi against each component's reference phase, the Gibbs-energy change
// and the fugacity residual.
void split_evaluate(int nc, int np, const MpPhaseMat& x, double& dg, double& residual) {
  multiphase_state_record& st = multiphase_state;
  Vec<int, MAXNC> ref;
  for (int i = 1; i <= nc; ++i) {
    ref(i) = 1;
    for (int j = 2; j <= np; ++j)
      if (x(i, j) > x(i, ref(i))) ref(i) = j;
  }
  dg = -st.g_ref;
  residual = 0.0;
  for (int j = 1; j <= np; ++j) {
    for (int i = 1; i <= nc; ++i) column(i) = x(i, j);
    mp_detail::evaluate_phase(1, st.sel(j), column, split_eval);
    st.zfac(j) = split_eval.z;
    double gj = 0.0;
    for (int i = 1; i <= nc; ++i) {
      st.lnphi(i, j) = split_eval.lnphi(i);
      st.n(i, j) = st.beta(j) * x(i, j);
      lnx(i, j) = x(i, j) > 1e-15 ? std::log(x(i, j)) : 0.0;
      if (x(i, j) > 1e-15) gj += x(i, j) * (lnx(i, j) + split_eval.lnphi(i));
    }
    dg += st.beta(j) * gj;
  }
  for (int i = 1; i <= nc; ++i) {
    const int r = ref(i);
    for (int j = 1; j <= np; ++j) st.rel_lnphi(i, j) = st.lnphi(i, j) - st.lnphi(i, r);
    const double ln_ref = std::log(x(i, r) + 1e-20);
    for (int j = 1; j <= np; ++j) {
      if (j == r || !(x(i, j) > 1e-15)) continue;
      const double t = st.rel_lnphi(i, j) + lnx(i, j) - ln_ref;
      residual += (st.z(i) * t) * (st.z(i) * t);
    }
  }
}

// Minimal polynomial extrapolation from the last three difference blocks.
// Returns false when the last block is too small to extrapolate from.
bool extrapolate(int nc, int np) {
  multiphase_state_record& st = multiphase_state;
  const MpPhaseMat* blocks[3] = {&st.diff1, &st.diff2, &st.diff3};
  Mat<double, 3, 3> m;
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      double sum = 0.0;
      for (int j = 1; j <= np; ++j)
        for (int i = 1; i <= nc; ++i) sum += (*blocks[a])(i, j) * (*blocks[b])(i, j);
      m(a + 1, b + 1) = sum;
    }
  if (m(3, 3) < 1e-16) return false;
  Mat<double, 3, 3> a;
  Vec<double, 3> c;
  for (int r = 1; r <= 2; ++r) {
    for (int k = 1; k <= 3; ++k) a(r, k) = m(r, k);
    c(r) = 0.0;
  }
  a(3, 1) = 0.0;
  a(3, 2) = 0.0;
  a(3, 3) = 1.0;
  c(3) = 1.0;
  const bool solved = gauss_solve(3, a, c);
  const double c1 = c(1), c2 = c(2);
  const double den = c1 + c2 + 1.0;
  if (!solved || !std::isfinite(c1) || !std::isfinite(c2) || den == 0.0) return true;

  static MpPhaseMat delta;
  double mmax = 0.5, p = 0.0;
  for (int j = 1; j <= np; ++j)
    for (int i = 1; i <= nc; ++i) {
      delta(i, j) = (-c1 * st.diff2(i, j) - (c1 + c2) * st.diff3(i, j)) / den;
      if (!std::isfinite(delta(i, j))) return true;
      mmax = std::fmax(mmax, std::fabs(delta(i, j)));
      p += st.diff3(i, j) * delta(i, j);
    }
  for (int j = 1; j <= np; ++j)
    for (int i = 1; i <= nc; ++i) st.rel_lnphi(i, j) += delta(i, j);
  if (p < 0.0 || mmax > 0.5) {
    // At most 0.5 in every element, reversed when against the last step.
    const double lambda = (p < 0.0 ? -0.5 : 0.5) / mmax;
    for (int j = 1; j <= np; ++j)
      for (int i = 1; i <= nc; ++i)
        st.rel_lnphi(i, j) =
            st.rel_lnphi_prev(i, j) + lambda * (st.rel_lnphi(i, j) - st.rel_lnphi_prev(i, j));
  }
  return true;
}

}  // namespace

void solve_phase_amounts(const int& nc, const int& np, const MpCompVec& z, MpPhaseVec& beta,
                         const MpPhaseMat& rel_lnphi, MpPhaseMat& x, const int& max_iter,
                         int& flag) {
  static MpPhaseMat e;  // exp(m_i - rel_lnphi_ij); scratch, rewritten below
  for (int i = 1; i <= nc; ++i) {
    double m = 100.0;
    for (int j = 1; j <= np; ++j)
      if (rel_lnphi(i, j) < m) m = rel_lnphi(i, j);
    for (int j = 1; j <= np; ++j) {
      const double arg = m - rel_lnphi(i, j);
      e(i, j) = arg <= -250.0 ? 0.0 : std::exp(arg);
    }
  }
  flag = 0;
  bool allow_add = true;
  double q0 = q_value(nc, np, z, beta, e);
  for (int iter = 1;; ++iter) {
    MpCompVec ssum;
    for (int i = 1; i <= nc; ++i) {
      ssum(i) = 0.0;
      for (int j = 1; j <= np; ++j) ssum(i) += beta(j) * e(i, j);
    }
    MpCompVec w;  // z_i / S_i
    for (int i = 1; i <= nc; ++i) w(i) = z(i) != 0.0 ? z(i) / ssum(i) : 0.0;
    MpPhaseVec g;
    for (int j = 1; j <= np; ++j) {
      double sum = 0.0;
      for (int i = 1; i <= nc; ++i) sum += w(i) * e(i, j);
      g(j) = 1.0 - sum;
    }
    Vec<int, MP_MAXPH> act;
    int nact = 0;
    for (int j = 1; j <= np; ++j)
      if (beta(j) > 0.0) act(++nact) = j;
    int added = 0;
    if (allow_add) {
      double gmin = 0.0;
      for (int j = 1; j <= np; ++j)
        if (!(beta(j) > 0.0) && g(j) < gmin) {
          gmin = g(j);
          added = j;
        }
      if (added != 0) act(++nact) = added;
    }
    Vec<double, MP_MAXPH> delta;
    for (;;) {
      Mat<double, MP_MAXPH, MP_MAXPH> h;
      for (int a = 1; a <= nact; ++a) {
        delta(a) = g(act(a));
        for (int b = 1; b <= nact; ++b) {
          double sum = a == b ? 1e-7 : 0.0;
          for (int i = 1; i <= nc; ++i)
            if (z(i) != 0.0) sum += w(i) * w(i) / z(i) * e(i, act(a)) * e(i, act(b));
          h(a, b) = sum;
        }
      }
      gauss_solve(nact, h, delta);
      // A phase may enter only when its Newton step makes it grow.
      if (added != 0 && delta(nact) > 0.0) {
        added = 0;
        --nact;
        continue;
      }
      break;
    }
    if (nact == 0) break;
    MpPhaseVec step;
    double conv = 0.0;
    for (int a = 1; a <= nact; ++a) {
      step(act(a)) = -delta(a);
      conv += delta(a) * delta(a);
    }
    double t = 1.0;
    int limiting = 0;
    for (int j = 1; j <= np; ++j)
      if (beta(j) + t * step(j) < 0.0) {
        t = -beta(j) / step(j);
        limiting = j;
      }
    MpPhaseVec trial;
    double q1 = q0;
    bool accepted = false;
    int halvings = 0;
    // Capped: a non-finite Q (from non-finite ln phi) would otherwise never be accepted.
    for (; halvings <= 60; ++halvings) {
      for (int j = 1; j <= np; ++j) trial(j) = beta(j) + t * step(j);
      q1 = q_value(nc, np, z, trial, e);
      if (std::isfinite(q1) && q1 <= q0 + 1e-10) {
        accepted = true;
        break;
      }
      t *= 0.5;
    }
    if (!accepted) break;
    for (int j = 1; j <= np; ++j) beta(j) = trial(j);
    if (halvings == 0 && limiting != 0) {
      beta(limiting) = 0.0;
      q0 = q_value(nc, np, z, beta, e);
    } else {
      q0 = q1;
    }
    if (conv <= 1e-12) break;
    if (iter >= max_iter) {
      flag = 1;
      break;
    }
    allow_add = true;
  }

  MpCompVec ssum;
  for (int i = 1; i <= nc; ++i) {
    ssum(i) = 0.0;
    for (int j = 1; j <= np; ++j) ssum(i) += beta(j) * e(i, j);
  }
  for (int j = 1; j <= np; ++j) {
    double sigma = 0.0;
    for (int i = 1; i <= nc; ++i) {
      x(i, j) = (z(i) != 0.0 && ssum(i) > 0.0) ? z(i) * e(i, j) / ssum(i) : 0.0;
      sigma += x(i, j);
    }
    if (sigma > 0.0) {
      beta(j) *= sigma;
      for (int i = 1; i <= nc; ++i) x(i, j) /= sigma;
    }
  }
}

void multiphase_split(const int& nc, MpPhaseMat& x, double& residual, const double& tol, int& np) {
  multiphase_state_record& st = multiphase_state;
  double dg = 0.0;
  int amounts_flag = 0;

restart:
  st.np = np;
  split_evaluate(nc, np, x, dg, residual);
  st.rel_lnphi_prev = st.rel_lnphi;
  for (st.pass = 1; st.pass <= 3; ++st.pass) {
    st.tries = 0;
    for (;;) {  // one substitution series
      bool damp = false, end_pass = false;
      for (st.step = 1; st.step <= 5; ++st.step) {
        solve_phase_amounts(nc, np, st.z, st.beta, st.rel_lnphi, x, 20, amounts_flag);
        split_evaluate(nc, np, x, dg, residual);
        if (st.pass == 1 && st.step == 1) {
          st.dg_best = dg;
        } else if (st.step == 1 && dg > st.dg_best + 1e-10) {
          damp = true;  // the extrapolation or damping raised the Gibbs energy
          break;
        }
        if (dg < st.dg_best + 1e-10) {
          st.dg_best = dg;
          st.n_best = st.n;
          int gone = 0;
          for (int j = 1; j <= np; ++j)
            if (st.beta(j) == 0.0) gone = j;
          if (gone != 0) {
            mp_detail::copy_phase(np, gone, x);
            --np;
            goto restart;
          }
          if (residual < tol) goto finish;
          if (st.pass == 3) {
            end_pass = true;
            break;
          }
        }
        if (st.step >= 3) {
          MpPhaseMat& blk = st.step == 3 ? st.diff1 : (st.step == 4 ? st.diff2 : st.diff3);
          for (int j = 1; j <= np; ++j)
            for (int i = 1; i <= nc; ++i) blk(i, j) = st.rel_lnphi(i, j) - st.rel_lnphi_prev(i, j);
        }
        st.rel_lnphi_prev = st.rel_lnphi;
      }
      if (end_pass) break;
      if (damp) {
        const bool half = st.tries < 2 && st.pass < 3;
        for (int j = 1; j <= np; ++j)
          for (int i = 1; i <= nc; ++i)
            st.rel_lnphi(i, j) = half ? 0.5 * (st.rel_lnphi(i, j) + st.rel_lnphi_prev(i, j))
                                      : st.rel_lnphi_prev(i, j);
        ++st.tries;
        if (st.tries > 4) break;
        continue;
      }
      if (!extrapolate(nc, np)) goto finish;
      break;
    }
  }

finish:
  st.n = st.n_best;
  for (int j = 1; j <= np; ++j) {
    double b = 0.0;
    for (int i = 1; i <= nc; ++i) b += st.n(i, j);
    st.beta(j) = b;
  }
  st.np = np;
}

}  // namespace varnok
