#include "thermo/numerics.h"

#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "thermo/fluid_record.h"

namespace varnok {
namespace {

constexpr int kRachfordRiceCap = 200;  // Newton with bisection guards needs a few dozen at most
constexpr int kNewtonStepCap = 200;    // bracketed shift search
constexpr int kMaxSymmetric = 2 * MAXNC;

Vec<double, kMaxSymmetric> lin_recip;  // -1/pivot of the last factorisation
double newton_lam_hi = 0.0;            // last upper bound of the shift

}  // namespace

// The LU kernels are built twice on x86-64, for AVX2 and for the baseline,
// and the loader picks one. Without contraction into fused multiply-adds the
// wider vectors do the same operations in the same order, so both give the
// same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VARNOK_LU_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VARNOK_LU_CLONES
#endif

// Right-looking elimination by columns: every inner loop runs down a column,
// so it is contiguous and vectorises. Each entry receives the same
// subtractions in the same order as the Crout form, so the factors are the
// same to the bit.
VARNOK_LU_CLONES
void lu_factor(int lda, int n, VecView<int> ipvt, MatView<double> a, int& status) {
  VARNOK_BOUNDS(a.ld() == lda);
  status = 0;
  double* const m = a.data();
  const std::ptrdiff_t ld = lda;
  for (int k = 1; k <= n; ++k) {
    double* const ck = m + (k - 1) * ld;
    int piv = k;
    double big = -1.0;
    for (int j = k; j <= n; ++j) {
      const double v = std::fabs(ck[j - 1]);
      if (v > big) {
        big = v;
        piv = j;
      }
    }
    ipvt(k) = piv;
    if (piv != k)
      for (int c = 0; c < n; ++c) std::swap(m[(k - 1) + c * ld], m[(piv - 1) + c * ld]);
    if (!(big > 0.0) && status == 0) status = k;
    ck[k - 1] = 1.0 / ck[k - 1];
    const double rp = ck[k - 1];
    for (int j = k + 1; j <= n; ++j) ck[j - 1] *= rp;
    for (int c = k + 1; c <= n; ++c) {
      double* const cc = m + (c - 1) * ld;
      const double f = cc[k - 1];
      for (int r = k; r < n; ++r) cc[r] -= ck[r] * f;
    }
  }
}

void lu_factor(int lda, int n, VecView<int> ipvt, MatView<double> a) {
  int status = 0;
  lu_factor(lda, n, ipvt, a, status);
}

namespace {

// Forward substitution by columns, then back substitution by rows of U
// (the row is gathered once so that every right-hand side reads it
// contiguously); the order of operations is that of the single solve.
// Right-hand sides go through the back substitution four (or two) at a time:
// independent running sums instead of one chain of dependent subtractions.
VARNOK_LU_CLONES
void lu_solve_columns(int lda, int n, VecView<const int> ipvt, MatView<const double> a,
                      double* b, std::ptrdiff_t ldb, int nrhs) {
  const double* const m = a.data();
  const std::ptrdiff_t ld = lda;
  if (nrhs == 1) {
    // One right-hand side, as the Newton steps solve: the same operations in
    // the same order, without the loops over columns around them, which
    // cost several times the arithmetic of a small system.
    for (int i = 1; i <= n - 1; ++i) std::swap(b[i - 1], b[ipvt(i) - 1]);
    for (int k = 1; k < n; ++k) {
      const double* const ck = m + (k - 1) * ld;
      const double f = b[k - 1];
      for (int i = k; i < n; ++i) b[i] -= ck[i] * f;
    }
    for (int i = n; i >= 1; --i) {
      double s = b[i - 1];
      for (int k = i; k < n; ++k) s -= m[(i - 1) + k * ld] * b[k];
      b[i - 1] = s * m[(i - 1) + (i - 1) * ld];
    }
    return;
  }
  for (int c = 0; c < nrhs; ++c) {
    double* const x = b + c * ldb;
    for (int i = 1; i <= n - 1; ++i) std::swap(x[i - 1], x[ipvt(i) - 1]);
  }
  // Column k of L against every right-hand side while it is at hand; each
  // column still sees k in increasing order.
  for (int k = 1; k < n; ++k) {
    const double* const ck = m + (k - 1) * ld;
    for (int c = 0; c < nrhs; ++c) {
      double* const x = b + c * ldb;
      const double f = x[k - 1];
      for (int i = k; i < n; ++i) x[i] -= ck[i] * f;
    }
  }
  if (n > kLuRowBuffer) {
    for (int i = n; i >= 1; --i) {
      const double d = m[(i - 1) + (i - 1) * ld];
      for (int c = 0; c < nrhs; ++c) {
        double* const x = b + c * ldb;
        double s = x[i - 1];
        for (int k = i + 1; k <= n; ++k) s -= m[(i - 1) + (k - 1) * ld] * x[k - 1];
        x[i - 1] = s * d;
      }
    }
    return;
  }
  double row[kLuRowBuffer];
  for (int i = n; i >= 1; --i) {
    const double d = m[(i - 1) + (i - 1) * ld];
    for (int k = i + 1; k <= n; ++k) row[k - 1] = m[(i - 1) + (k - 1) * ld];
    int c = 0;
    for (; c + 4 <= nrhs; c += 4) {
      double* const x0 = b + c * ldb;
      double* const x1 = x0 + ldb;
      double* const x2 = x1 + ldb;
      double* const x3 = x2 + ldb;
      double s0 = x0[i - 1], s1 = x1[i - 1], s2 = x2[i - 1], s3 = x3[i - 1];
      for (int k = i; k < n; ++k) {
        const double u = row[k];
        s0 -= u * x0[k];
        s1 -= u * x1[k];
        s2 -= u * x2[k];
        s3 -= u * x3[k];
      }
      x0[i - 1] = s0 * d;
      x1[i - 1] = s1 * d;
      x2[i - 1] = s2 * d;
      x3[i - 1] = s3 * d;
    }
    if (c + 2 <= nrhs) {
      double* const x0 = b + c * ldb;
      double* const x1 = x0 + ldb;
      double s0 = x0[i - 1], s1 = x1[i - 1];
      for (int k = i; k < n; ++k) {
        const double u = row[k];
        s0 -= u * x0[k];
        s1 -= u * x1[k];
      }
      x0[i - 1] = s0 * d;
      x1[i - 1] = s1 * d;
      c += 2;
    }
    for (; c < nrhs; ++c) {
      double* const x = b + c * ldb;
      double s = x[i - 1];
      for (int k = i; k < n; ++k) s -= row[k] * x[k];
      x[i - 1] = s * d;
    }
  }
}

}  // namespace

void lu_solve(int lda, int n, VecView<const int> ipvt, MatView<const double> a, VecView<double> b) {
  VARNOK_BOUNDS(a.ld() == lda);
  VARNOK_BOUNDS(b.size() >= n);
  lu_solve_columns(lda, n, ipvt, a, b.data(), n, 1);
}

void lu_solve_many(int lda, int n, VecView<const int> ipvt, MatView<const double> a,
                   MatView<double> b, int nrhs) {
  VARNOK_BOUNDS(a.ld() == lda);
  VARNOK_BOUNDS(b.rows() >= n && b.cols() >= nrhs);
  lu_solve_columns(lda, n, ipvt, a, b.data(), b.ld(), nrhs);
}

void normalize_comp(int n, VecView<double> x, double& sum) {
  if (n <= 0) {
    sum = 1e-50;
    return;
  }
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += x(i);
  s += 1e-50;
  for (int i = 1; i <= n; ++i) x(i) /= s;
  sum = s;
}

void quad_slope3(VecView<const double> x, VecView<const double> y, double& slope) {
  Mat<double, 6, 3> m;
  Vec<double, 3> c;
  Vec<int, 3> ipvt;
  for (int k = 1; k <= 3; ++k) {
    m(k, 1) = x(k) * x(k);
    m(k, 2) = x(k);
    m(k, 3) = 1.0;
    c(k) = y(k);
  }
  lu_factor(6, 3, ipvt.view(), m.view());
  lu_solve(6, 3, ipvt.view(), m.view(), c.view());
  slope = 2.0 * c(1) * x(3) + c(2);
}

namespace {

// Newton step and phases of the split on K_i itself: exp(lnk_i) is taken
// once per split, and each term is formed as the ln K forms would form it.
double rr_newton_k(int nc, VecView<const double> z, const double* k, double beta) {
  double f = 0.0, h = 0.0;
  for (int i = 1; i <= nc; ++i) {
    const double km1 = k[i - 1] - 1.0;
    const double den = 1.0 + beta * km1;
    f += z(i) * km1 / den;
    h += z(i) * km1 * km1 / (den * den);
  }
  return beta + f / h;
}

void rr_phases_k(int nc, VecView<const double> z, const double* k, double beta,
                 VecView<double> xl, VecView<double> yv) {
  for (int i = 1; i <= nc; ++i) {
    xl(i) = z(i) / (1.0 + beta * (k[i - 1] - 1.0));
    yv(i) = k[i - 1] * xl(i);
  }
}

}  // namespace

void rachford_rice(int nc, VecView<double> xl, VecView<double> yv, VecView<const double> z,
                   VecView<const double> lnk, double& beta) {
  auto trivial = [&]() {
    beta = 0.0;
    for (int i = 1; i <= nc; ++i) {
      xl(i) = z(i);
      yv(i) = z(i);
    }
  };
  VARNOK_BOUNDS(nc <= MAXNC);
  double k[MAXNC];
  double s1 = 0.0, s2 = 0.0;
  for (int i = 1; i <= nc; ++i) {
    k[i - 1] = std::exp(lnk(i));
    s1 += z(i) * k[i - 1];
    s2 += z(i) / k[i - 1];
  }
  if (!std::isfinite(s1) || !std::isfinite(s2)) {
    trivial();
    return;
  }
  if (s1 <= 1.0 + 1e-12 || s2 <= 1.0 + 1e-12) {
    beta = (s1 > 1.0) ? 1.0 : 0.0;
  } else {
    if (!std::isfinite(beta)) {
      trivial();
      return;
    }
    for (int it = 0; it < kRachfordRiceCap; ++it) {
      double trial = rr_newton_k(nc, z, k, beta);
      if (!std::isfinite(trial)) {
        trivial();
        return;
      }
      if (trial <= 0.0)
        trial = beta / 2.0;
      else if (trial >= 1.0)
        trial = (beta + 1.0) / 2.0;
      if (std::fabs(trial - beta) < 1e-8) break;
      beta = trial;
    }
  }
  rr_phases_k(nc, z, k, beta, xl, yv);
}

double rachford_rice_newton(int nc, VecView<const double> z, VecView<const double> lnk,
                            double beta) {
  double f = 0.0, h = 0.0;
  for (int i = 1; i <= nc; ++i) {
    const double km1 = std::exp(lnk(i)) - 1.0;
    const double den = 1.0 + beta * km1;
    f += z(i) * km1 / den;
    h += z(i) * km1 * km1 / (den * den);
  }
  return beta + f / h;
}

void rachford_rice_phases(int nc, VecView<const double> z, VecView<const double> lnk, double beta,
                          VecView<double> xl, VecView<double> yv) {
  for (int i = 1; i <= nc; ++i) {
    const double k = std::exp(lnk(i));
    xl(i) = z(i) / (1.0 + beta * (k - 1.0));
    yv(i) = k * xl(i);
  }
}

namespace {

// col_i += (u_i * f) * r, then col_i += (v_i * g) * s, for i in [lo, hi]:
// two factor rows applied to one column, two entries at a time where SSE2
// is there (the same products and sums, element by element).
inline void two_row_update(double* __restrict col, const double* __restrict u, double f,
                           double r, const double* __restrict v, double g, double s, int lo,
                           int hi) {
  int i = lo;
#if defined(__SSE2__)
  const __m128d vf = _mm_set1_pd(f), vr = _mm_set1_pd(r);
  const __m128d vg = _mm_set1_pd(g), vs = _mm_set1_pd(s);
  for (; i < hi; i += 2) {
    __m128d c = _mm_loadu_pd(col + i);
    c = _mm_add_pd(c, _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(u + i), vf), vr));
    c = _mm_add_pd(c, _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(v + i), vg), vs));
    _mm_storeu_pd(col + i, c);
  }
#endif
  for (; i <= hi; ++i) {
    const double c = col[i] + u[i] * f * r;
    col[i] = c + v[i] * g * s;
  }
}

// The factor of lin_solve, right-looking two rows at a time: rows k and
// k + 1, once final, are copied out and update the columns to their right,
// so the inner loops run down contiguous columns. Each entry receives the
// same terms in the same order as when its row is summed at once, so the
// factor is the same to the bit (only the rows below an exactly zero pivot
// are left part updated, and the solve multiplies them by zero).
void lin_factor(int lda, int n, double* m, int& status) {
  const std::ptrdiff_t ld = lda;
  double u[kMaxSymmetric], v[kMaxSymmetric];
  // The remaining pivots are unknown; zeros keep a following solve finite.
  auto zero_pivot = [&](int k) {
    for (int j = k + 1; j <= n; ++j) lin_recip(j) = 0.0;
    status = 1;
  };
  for (int k = 0; k < n; k += 2) {
    const double pk = m[k + k * ld];
    if (pk == 0.0) return zero_pivot(k);
    const double rk = -1.0 / pk;
    lin_recip(k + 1) = rk;
    if (k + 1 == n) break;
    for (int c = k + 1; c < n; ++c) u[c] = m[k + c * ld];
    const int k1 = k + 1;
    for (int c = k1; c < n; ++c) m[k1 + c * ld] += u[k1] * u[c] * rk;
    const double pk1 = m[k1 + k1 * ld];
    if (pk1 == 0.0) return zero_pivot(k1);
    const double rk1 = -1.0 / pk1;
    lin_recip(k1 + 1) = rk1;
    for (int c = k1 + 1; c < n; ++c) v[c] = m[k1 + c * ld];
    for (int c = k1 + 1; c < n; ++c)
      two_row_update(m + c * ld, u, u[c], rk, v, v[c], rk1, k1 + 1, c);
  }
  status = 0;
}

}  // namespace

void lin_solve(int lda, int n, MatView<double> a, VecView<double> b, int mode, int& status) {
  VARNOK_BOUNDS(a.ld() == lda);
  if (mode != 2) lin_factor(lda, n, a.data(), status);
  if (mode != 1) {
    for (int j = 1; j <= n; ++j) {
      double s = b(j);
      for (int k = 1; k < j; ++k) s += a(k, j) * b(k) * lin_recip(k);
      b(j) = s;
    }
    for (int j = n; j >= 1; --j) {
      double s = b(j);
      for (int k = j + 1; k <= n; ++k) s -= a(j, k) * b(k);
      b(j) = -s * lin_recip(j);
    }
  }
}

void newton_step(int n, int lda, MatView<const double> h, MatView<double> hs,
                 VecView<const double> g, double r, double tol, double& lam, VecView<double> d,
                 VecView<double> d2, VecView<double> u, double& dnorm) {
  bool lo_known = false, hi_known = false;
  double lam_lo = 0.0;
  const double r2 = r * r;
  for (int it = 0; it < kNewtonStepCap; ++it) {
    // Shifted system, d = (H + lam I)^-1 g, u = (H + lam I)^-1 d
    for (int j = 1; j <= n; ++j) {
      for (int i = 1; i <= j; ++i) hs(i, j) = h(i, j);
      hs(j, j) += lam;
      d2(j) = g(j);
    }
    int status = 0, solve_status = 0;
    lin_solve(lda, n, hs, d2, 1, status);
    lin_solve(lda, n, hs, d2, 2, solve_status);
    double s2 = 0.0;
    for (int i = 1; i <= n; ++i) {
      d(i) = d2(i);
      s2 += d(i) * d(i);
    }
    dnorm = std::sqrt(s2);
    // The unshifted step inside the radius is the answer: u is not needed.
    if (status == 0 && lam == 0.0 && std::isfinite(s2) && s2 < r2) return;
    for (int i = 1; i <= n; ++i) u(i) = d2(i);
    lin_solve(lda, n, hs, u, 2, solve_status);
    double q = 0.0;
    for (int i = 1; i <= n; ++i) q += u(i) * d(i);
    if (status != 0) {
      // Zero pivot, raise the shift
      lam_lo = lam;
      lo_known = true;
      if (lam == 0.0) {
        lam = std::fabs(1.2 * s2 / q);
        if (!(lam > 0.0) || !std::isfinite(lam)) lam = 1.0;
      } else {
        lam = hi_known ? (newton_lam_hi + lam) / 2.0 : 3.0 * lam;
      }
      continue;
    }
    if (!std::isfinite(s2) || !std::isfinite(q)) return;
    // Bracket the shift: a step outside the radius raises the lower bound
    if (s2 >= r2) {
      lam_lo = lam;
      lo_known = true;
    } else {
      if (lam == 0.0) return;  // the unshifted step lies inside
      newton_lam_hi = lam;
      hi_known = true;
    }
    // Step length within tol of the radius: done
    if (std::fabs((s2 / r2 - 1.0) / 2.0) <= tol) return;
    // Newton update of the shift on the secular equation, kept inside the bracket
    const double phi = s2 / q;
    double lam_new = std::sqrt(s2 * phi * phi / r2) - (phi - lam);
    if (lo_known && hi_known && (lam_new < lam_lo || lam_new > newton_lam_hi))
      lam_new = (lam_lo + newton_lam_hi) / 2.0;
    lam = (lam_new > 0.0) ? lam_new : 0.0;
  }
}

}  // namespace varnok
