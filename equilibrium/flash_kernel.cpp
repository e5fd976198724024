#include "equilibrium/flash_kernel.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "thermo/column_sums.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"

namespace varnok {

namespace {

// Newton system of the warm-start kernel (lower triangle used), its
// right-hand side and the substitution steps' ln K: kept here rather than
// zero-filled on every call.
CompMat newton_h;
CompVec newton_g, newton_lnk;

// One phase of the cubic on its mixing sums (R folded into the terms):
// n the phase amount, bsum = sum n_i b_i, asum = 1/2 sum n_i vec_i with
// vec_i = sum_j aij2(i, j) n_j. ln phi_i = cb b_i - ln(zmb) - cu vec_i,
// zmb = Z - B.
struct CubicPhase {
  double z = 0.0;
  double cb = 0.0, zmb = 0.0, cu = 0.0;
  // Level 2: n F_ij = fnb (b_i + b_j) + fbd (b_i vec_j + b_j vec_i) + fbb b_i b_j + fd aij2_ij,
  // F_iV = fnv + fbv b_i + fdv vec_i, corr = n / (F_VV + n / V^2), inv_v = 1 / V.
  double fnb = 0.0, fbd = 0.0, fbb = 0.0, fd = 0.0;
  double fnv = 0.0, fbv = 0.0, fdv = 0.0;
  double corr = 0.0, inv_v = 0.0;
};

// z_start: the root of the previous evaluation of this phase, or 0 for none.
// The reciprocals of n, B, V, V - B and (V + d1 B)(V + d2 B) are taken once
// and multiplied in, in place of a division per term.
bool cubic_phase(int sel, int level, double t, double p, double n, double bsum, double asum,
                 double z_start, CubicPhase& c) {
  const fluid_record& f = fluid;
  const double inv_n = 1.0 / n;
  const double inv_b = 1.0 / bsum;
  const double p_t = p / t;
  const double a1 = asum * inv_n * inv_n;
  const double b1 = bsum * inv_n;
  const double aa = a1 * p_t;
  const double bb = b1 * p_t;
  if (z_start > 0.0) {
    cubic_z_root_from(sel, aa, bb, z_start, c.z);
  } else {
    double z_other = 0.0, dg = 0.0;
    cubic_z_root(sel, aa, bb, c.z, z_other, dg);
  }
  if (!(c.z > bb) || !std::isfinite(c.z)) {
    c.z = 0.0;
    return false;
  }
  const double z = c.z;
  const double lg = std::log((z + f.delta2 * bb) / (z + f.delta1 * bb));
  const double ab = f.inv_delta_diff * (aa / bb) * lg;  // k (A/B) L
  c.cb = (n * inv_b) * ((z - 1.0) + ab);
  c.zmb = z - bb;
  c.cu = ab * n / asum;
  if (level < 2) return true;

  // Residual Helmholtz energy F = -n g(V, B) - D f(V, B) in folded volumes.
  const double vt = n * z / p_t;
  const double vmb = vt - bsum;
  const double inv_vt = 1.0 / vt;
  const double inv_vmb = 1.0 / vmb;
  const double inv_vmb2 = inv_vmb * inv_vmb;
  const double g_v = bsum * inv_vt * inv_vmb;
  const double g_b = -inv_vmb;
  const double g_vv = -inv_vmb2 + inv_vt * inv_vt;
  const double g_bv = inv_vmb2;
  const double g_bb = -inv_vmb2;
  const double u1 = vt + f.delta1 * bsum;
  const double u2 = vt + f.delta2 * bsum;
  const double inv_uu = 1.0 / (u1 * u2);
  const double ff = f.inv_delta_diff * lg * inv_b;  // u2 / u1 = (Z + d2 B) / (Z + d1 B)
  const double f_v = -inv_uu;
  const double f_b = -(ff + vt * f_v) * inv_b;
  const double f_vv = inv_uu * inv_uu * (u1 + u2);
  const double f_bv = -(2.0 * f_v + vt * f_vv) * inv_b;
  const double f_bb = -(2.0 * f_b + vt * f_bv) * inv_b;
  const double d = asum;
  c.fnb = n * (-g_b);
  c.fbd = n * (-f_b);
  c.fbb = n * (-n * g_bb - d * f_bb);
  c.fd = n * (-ff);
  c.fnv = -g_v;
  c.fbv = -n * g_bv - d * f_bv;
  c.fdv = -f_v;
  const double f_vv_total = -n * g_vv - d * f_vv;
  c.corr = n / (f_vv_total + n * inv_vt * inv_vt);
  c.inv_v = inv_vt;
  return true;
}

// Lower triangle of h = -1 + V D^L + L D^V, one phase's D_ij being
// n F_ij + 1 - corr q_i q_j with q_i = 1/V - F_iV. Every term of D_ij is a
// product of something of i and something of j, so column j of h is
// K_j + Fa aij2_ij + S_j b_i + b_j pv_i + W_j ql_i + X_j qv_i, where pv_i
// gathers the two phases' b_j vec_i terms.
void composition_matrix(int nc, const CubicPhase& cl, const double* __restrict vl, double v,
                        const CubicPhase& cv, const double* __restrict vv, double l, CompMat& h) {
  const double* __restrict b = fluid.eos_b.data();
  const double fbd_l = v * cl.fbd, fbd_v = l * cv.fbd;
  double ql[MAXNC], qv[MAXNC], pv[MAXNC];
  for (int i = 0; i < nc; ++i) {
    ql[i] = cl.inv_v - (cl.fnv + cl.fbv * b[i] + cl.fdv * vl[i]);
    qv[i] = cv.inv_v - (cv.fnv + cv.fbv * b[i] + cv.fdv * vv[i]);
    pv[i] = fbd_l * vl[i] + fbd_v * vv[i];
  }
  const double g = v * cl.fnb + l * cv.fnb;
  const double fa = v * cl.fd + l * cv.fd;
  const double fbb = v * cl.fbb + l * cv.fbb;
  const double corr_l = v * cl.corr, corr_v = l * cv.corr;
  const double k0 = (v + l) - 1.0;
  for (int j = 0; j < nc; ++j) {
    const double bj = b[j];
    const double kj = k0 + g * bj;
    const double sj = (g + pv[j]) + fbb * bj;
    const double wj = -corr_l * ql[j], xj = -corr_v * qv[j];
    const double* __restrict aj = &fluid.aij2(1, j + 1);
    double* __restrict hj = &h(1, j + 1);
    // In pairs from row j rounded down to even, the entry above the diagonal
    // being scratch, so that at most one row is left over.
    int i = j & ~1;
#if defined(__SSE2__)
    const __m128d vk = _mm_set1_pd(kj), vfa = _mm_set1_pd(fa), vs = _mm_set1_pd(sj),
                  vb = _mm_set1_pd(bj), vw = _mm_set1_pd(wj), vx = _mm_set1_pd(xj);
    for (; i + 1 < nc; i += 2) {
      __m128d e = _mm_add_pd(vk, _mm_mul_pd(vfa, _mm_loadu_pd(aj + i)));
      e = _mm_add_pd(e, _mm_mul_pd(vs, _mm_loadu_pd(b + i)));
      e = _mm_add_pd(e, _mm_mul_pd(vb, _mm_loadu_pd(pv + i)));
      e = _mm_add_pd(e, _mm_mul_pd(vw, _mm_loadu_pd(ql + i)));
      e = _mm_add_pd(e, _mm_mul_pd(vx, _mm_loadu_pd(qv + i)));
      _mm_storeu_pd(hj + i, e);
    }
#endif
    for (; i < nc; ++i)
      hj[i] = kj + fa * aj[i] + sj * b[i] + bj * pv[i] + wj * ql[i] + xj * qv[i];
  }
}

// dst_i += (src_i * f) * r for i in [lo, hi], two at a time where SSE2 is
// there (the same products and sums, element by element).
inline void column_update(double* __restrict dst, const double* __restrict src, double f,
                          double r, int lo, int hi) {
  int i = lo;
#if defined(__SSE2__)
  const __m128d vf = _mm_set1_pd(f);
  const __m128d vr = _mm_set1_pd(r);
  for (; i < hi; i += 2) {
    const __m128d d = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(src + i), vf), vr);
    _mm_storeu_pd(dst + i, _mm_add_pd(_mm_loadu_pd(dst + i), d));
  }
#endif
  for (; i <= hi; ++i) dst[i] += src[i] * f * r;
}

// Solves H d = g for the symmetric H of the upper triangle (the lower one is
// overwritten) by elimination without pivoting, g replaced by d. The same
// elimination as lin_solve, arranged so that the updates run down contiguous
// columns: row k of the factor is kept as column k of the lower triangle.
// status 1 on an exactly zero pivot.
void newton_solve(int n, CompMat& h, CompVec& g, int& status) {
  double* const m = h.data();
  constexpr std::ptrdiff_t ld = MAXNC;
  double recip[MAXNC];  // -1 / pivot
  for (int k = 0; k < n; ++k) {
    double* const ck = m + k * ld;  // column k: row k of the factor below the diagonal
    const double pivot = ck[k];
    if (pivot == 0.0) {
      status = 1;
      return;
    }
    const double r = -1.0 / pivot;
    recip[k] = r;
    for (int c = k + 1; c < n; ++c) ck[c] = m[k + c * ld];
    for (int c = k + 1; c < n; ++c) column_update(m + c * ld, ck, ck[c], r, k + 1, c);
  }
  status = 0;
  double* const b = g.data();
  for (int k = 0; k < n - 1; ++k) column_update(b, m + k * ld, b[k], recip[k], k + 1, n - 1);
  // Back substitution by columns of the upper triangle (row j of the factor
  // holds a(j, k) for k > j), so every update runs down a column.
  for (int k = n - 1; k >= 0; --k) {
    const double bk = -b[k] * recip[k];
    b[k] = bk;
    column_update(b, m + k * ld, bk, -1.0, 0, k - 1);
  }
}

// LDL^T factor of the Newton matrix, column k holding d_k L_ik below the
// diagonal and d_k on it, then in extra rows the pairs (1/d_k, 1/d_k) and
// (y_k/d_k, y_k/d_k) and y_k, with y the forward substitution (L D y' = g,
// y = D y'), so that one pointer walks all that a column update reads. A
// padding row is kept at zero when n is odd.
constexpr std::ptrdiff_t kLdltInv = MAXNC;      // 1/d_k, twice
constexpr std::ptrdiff_t kLdltFrhs = MAXNC + 2;  // y_k/d_k, twice
constexpr std::ptrdiff_t kLdltY = MAXNC + 4;     // y_k
constexpr std::ptrdiff_t kLdltStride = MAXNC + 6;
alignas(16) double ldlt_factor[MAXNC * kLdltStride];

inline bool ldlt_pivot_ok(double d, double h_kk) { return d > 1e-10 * std::fabs(h_kk); }

// Column k's entries that later columns read: 1/d_k and y_k/d_k, as pairs.
// The updates subtract their products, which gives to the bit the sums of
// adding products with -1/d_k, without the negation in the pivot chain.
inline void ldlt_finish_column(double* sk, double d, double y) {
  const double inv = 1.0 / d;
  const double f = y * inv;
  sk[kLdltInv] = sk[kLdltInv + 1] = inv;
  sk[kLdltFrhs] = sk[kLdltFrhs + 1] = f;
  sk[kLdltY] = y;
}

#if defined(__SSE2__)
// Rows are taken at most twelve at a time: both columns' pairs stay in
// registers while the finished columns pass over them.
constexpr int kLdltBlockPairs = 6;

// P row pairs from row r of columns c and c + 1 (c even) of the factor:
// s_ic = h_ic - sum_k s_ik f_kc over the finished columns k < c and then
// k = c for column c + 1, f_kc = s_ck / d_k, the terms taken in the order
// of k as a right-looking elimination adds them, so the factor is the same
// to the last bit. The first block (r = c) also carries the forward
// substitution, y_c = g_c - sum_k s_ck (y_k / d_k), and tests the two
// pivots: false when one fails. a is h's column c at row r; keep masks the
// last pair.
template <int P, bool kFirst, bool kPair = true>
[[gnu::noinline]] bool ldlt_pair_block(const double* __restrict a, const double* __restrict g,
                                       int c, int r, __m128d keep) {
  constexpr std::ptrdiff_t la = MAXNC;
  __m128d a0[P], a1[P];
#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
    a0[p] = _mm_loadu_pd(a + 2 * p);
    a1[p] = kPair ? _mm_loadu_pd(a + la + 2 * p) : _mm_setzero_pd();
  }
  a0[P - 1] = _mm_and_pd(a0[P - 1], keep);
  a1[P - 1] = _mm_and_pd(a1[P - 1], keep);
  __m128d y = kFirst ? _mm_loadu_pd(g + c) : _mm_setzero_pd();
  const double* __restrict sk = ldlt_factor;
  const double* const end = ldlt_factor + c * kLdltStride;
  for (; sk != end; sk += kLdltStride) {
    const __m128d s = _mm_load_pd(sk + c);  // s_ck, s_(c+1)k
    const __m128d f = _mm_mul_pd(s, _mm_load_pd(sk + kLdltInv));
    if (kFirst) y = _mm_sub_pd(y, _mm_mul_pd(s, _mm_load_pd(sk + kLdltFrhs)));
    const __m128d f0 = _mm_unpacklo_pd(f, f), f1 = _mm_unpackhi_pd(f, f);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
      const __m128d v = _mm_load_pd(sk + r + 2 * p);
      a0[p] = _mm_sub_pd(a0[p], _mm_mul_pd(v, f0));
      if (kPair) a1[p] = _mm_sub_pd(a1[p], _mm_mul_pd(v, f1));
    }
  }
  double* const s0 = ldlt_factor + c * kLdltStride;
  double* const s1 = s0 + kLdltStride;
  double s_c1c, inv;
  if (kFirst) {
    const double d = _mm_cvtsd_f64(a0[0]);
    if (!ldlt_pivot_ok(d, a[0])) return false;
    ldlt_finish_column(s0, d, _mm_cvtsd_f64(y));
    if (!kPair) {
      _mm_store_pd(s0 + r, a0[0]);
      return true;
    }
    s_c1c = _mm_cvtsd_f64(_mm_unpackhi_pd(a0[0], a0[0]));
    inv = s0[kLdltInv];
  } else {
    s_c1c = s0[c + 1];
    inv = s0[kLdltInv];
  }
  const __m128d f = _mm_set1_pd(s_c1c * inv);
#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
    a1[p] = _mm_sub_pd(a1[p], _mm_mul_pd(a0[p], f));
    _mm_store_pd(s0 + r + 2 * p, a0[p]);
    _mm_store_pd(s1 + r + 2 * p, a1[p]);
  }
  if (kFirst) {
    const double d = _mm_cvtsd_f64(_mm_unpackhi_pd(a1[0], a1[0]));
    if (!ldlt_pivot_ok(d, a[la + 1])) return false;
    const double y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(y, y)) - s_c1c * s0[kLdltFrhs];
    ldlt_finish_column(s1, d, y1);
  }
  return true;
}

using LdltPairBlock = bool (*)(const double*, const double*, int, int, __m128d);
template <bool kFirst>
constexpr LdltPairBlock kLdltPairBlock[kLdltBlockPairs + 1] = {
    nullptr, ldlt_pair_block<1, kFirst>, ldlt_pair_block<2, kFirst>, ldlt_pair_block<3, kFirst>,
    ldlt_pair_block<4, kFirst>, ldlt_pair_block<5, kFirst>, ldlt_pair_block<6, kFirst>};
#endif

// Solves H d = g by LDL^T of the lower triangle of H, which is left as it
// was; g replaced by d. Two columns at a time: each column of the factor is
// formed from its column of H in registers and written once, and the
// forward substitution rides along on the entries of its row. False, with
// g untouched, when a pivot is not positive or has lost all but a few
// digits to cancellation: the Newton matrix is then not safely positive
// definite.
bool newton_ldlt(int n, const CompMat& h, CompVec& g) {
  const double* const a = h.data();
  constexpr std::ptrdiff_t la = MAXNC;
  double* const s = ldlt_factor;
  constexpr std::ptrdiff_t ls = kLdltStride;
  const int rows = (n + 1) & ~1;
  const double* const b = g.data();
#if defined(__SSE2__)
  const __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
  const __m128d last_keep =
      (n & 1) ? _mm_castsi128_pd(_mm_set_epi32(0, 0, -1, -1)) : all;  // zero padding row
  int c = 0;
  for (; c + 1 < n; c += 2) {
    const double* const ac = a + c * la;
    int pairs = (rows - c) / 2;
    if (pairs <= kLdltBlockPairs) {
      if (!kLdltPairBlock<true>[pairs](ac + c, b, c, c, last_keep)) return false;
      continue;
    }
    if (!kLdltPairBlock<true>[kLdltBlockPairs](ac + c, b, c, c, all)) return false;
    for (int r = c + 2 * kLdltBlockPairs; r < rows; r += 2 * kLdltBlockPairs) {
      pairs = (rows - r) / 2;
      if (pairs <= kLdltBlockPairs)
        kLdltPairBlock<false>[pairs](ac + r, b, c, r, last_keep);
      else
        kLdltPairBlock<false>[kLdltBlockPairs](ac + r, b, c, r, all);
    }
  }
  // The last column of an odd n: one pair, its second row the padding.
  if (c < n && !ldlt_pair_block<1, true, false>(a + c * la + c, b, c, c, last_keep)) return false;
#else
  for (int c = 0; c < n; ++c) {
    double* const sc = s + c * ls;
    const double* const ac = a + c * la;
    double yc = b[c];
    for (int k = 0; k < c; ++k) yc -= s[c + k * ls] * s[kLdltFrhs + k * ls];
    for (int i = c & ~1; i < rows; ++i) {
      double sum = i < n ? ac[i] : 0.0;
      for (int k = 0; k < c; ++k) sum -= s[i + k * ls] * (s[c + k * ls] * s[kLdltInv + k * ls]);
      sc[i] = sum;
    }
    if (!ldlt_pivot_ok(sc[c], ac[c])) return false;
    ldlt_finish_column(sc, sc[c], yc);
  }
#endif
  // Back substitution: d_j x_j = y_j - sum_i d_j L_ij x_i. The first term
  // takes x_(j+1) from the register it was just formed in: read back from g,
  // it would wait on its own store in every step of this serial chain.
  double* const x = g.data();
  double x_next = s[(n - 1) * ls + kLdltY] * s[(n - 1) * ls + kLdltInv];
  x[n - 1] = x_next;
  for (int j = n - 2; j >= 0; --j) {
    const double* const sj = s + j * ls;
    double sum = sj[kLdltY] - sj[j + 1] * x_next;
    for (int i = j + 2; i < n; ++i) sum -= sj[i] * x[i];
    x_next = sum * sj[kLdltInv];
    x[j] = x_next;
  }
  return true;
}

}  // namespace

void flash_newton_solve(int n, CompMat& h, CompVec& g, int& status) {
  status = 0;
  if (n > 0 && newton_ldlt(n, h, g)) return;
  // The elimination works on the upper triangle.
  for (int j = 2; j <= n; ++j)
    for (int i = 1; i < j; ++i) h(i, j) = h(j, i);
  newton_solve(n, h, g, status);
}

void flash_feed_sums(int nc, const CompVec& z) {
  fluid_record& f = fluid;
  double s[MAXNC];
  matrix_column_sums(s, &f.aij2(1, 1), &z(1), nc);
  for (int i = 0; i < nc; ++i) f.feed_a_sum.data()[i] = s[i];
  f.feed_b = 0.0;
  for (int i = 1; i <= nc; ++i) f.feed_b += z(i) * f.eos_b(i);
}

bool flash_phase_eval(int level, int block, double t, double p, const CompVec& x, double& z,
                      CompVec& lnphi) {
  const int nc = fluid.nc;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    if (!std::isfinite(x(i))) return false;
    sum += x(i);
  }
  if (!(sum > 0.0) || !std::isfinite(sum)) return false;
  eos_output_block& o = (block == 1) ? fluid.eos_out1 : fluid.eos_out2;
  int flag = 0;
  fugacity_dispatch(nc, level, 0, flag, t, p, z, x, lnphi, o.dlnphi_dt, o.dlnphi_dp, o.dlnphi_dn,
                    o.aux);
  if (!(z > 0.0) || !std::isfinite(z)) return false;
  return flash_all_finite(nc, lnphi);
}

void flash_split(int nc, CompVec& x, CompVec& y, const CompVec& z, const CompVec& lnk,
                 double& beta) {
  rachford_rice(nc, x.view(), y.view(), z.view(), lnk.view(), beta);
  if (!(beta > 0.0 && beta < 1.0)) return;
  const double b = rachford_rice_newton(nc, z.view(), lnk.view(), beta);
  if (!(b > 0.0 && b < 1.0) || b == beta) return;
  beta = b;
  rachford_rice_phases(nc, z.view(), lnk.view(), b, x.view(), y.view());
}

void flash_ss_step(double t, double p, CompVec& x, CompVec& y, const CompVec& z,
                   const CompVec& lnk, CompVec& lnk_new, double& beta, CompVec& r, double& s,
                   double& rmax, const CompVec& d, double& tpd_x, double& tpd_y, double& dg,
                   double& z_x, double& z_y, bool& trivial) {
  const int nc = fluid.nc;
  flash_split(nc, x, y, z, lnk, beta);
  trivial = true;
  if (beta == 0.0 || beta == 1.0) return;

  CompVec lnphi_x, lnphi_y;
  double zx = 0.0, zy = 0.0;
  if (!flash_phase_eval(1, 1, t, p, x, zx, lnphi_x)) return;
  if (!flash_phase_eval(1, 2, t, p, y, zy, lnphi_y)) return;
  trivial = false;
  z_x = zx;
  z_y = zy;
  s = 0.0;
  rmax = 0.0;
  tpd_x = 0.0;
  tpd_y = 0.0;
  for (int i = 1; i <= nc; ++i) {
    fluid.flash_lnphi_x(i) = lnphi_x(i);
    fluid.flash_lnphi_y(i) = lnphi_y(i);
    lnk_new(i) = lnphi_x(i) - lnphi_y(i);
    r(i) = lnk_new(i) - lnk(i);
    s += z(i) * r(i) * r(i);
    rmax = std::fmax(rmax, std::fabs(r(i)));
    if (z(i) > 0.0 && x(i) > 0.0) {
      const double lnx = std::log(x(i));
      tpd_x += x(i) * (lnx + lnphi_x(i) - d(i));
      tpd_y += y(i) * (lnx + lnk(i) + lnphi_y(i) - d(i));  // ln x_i + ln K_i = ln y_i
    }
  }
  dg = (1.0 - beta) * tpd_x + beta * tpd_y;
}

void two_phase_z(int level, double t, double p, double& z_x, double& z_y, const CompVec& y,
                 const CompVec& x, double v, double l, CompVec& g, CompMat& h) {
  const fluid_record& f = fluid;
  const int nc = f.nc;
  // Sums of the smaller phase directly, of the larger as the feed's minus them.
  double vec_l[MAXNC], vec_v[MAXNC];  // every element 1..nc is set before it is read
  double b_l = 0.0, b_v = 0.0, a_l = 0.0, a_v = 0.0;
  const bool liquid_small = v >= 0.8;
  const CompVec& small = liquid_small ? x : y;
  const CompVec& large = liquid_small ? y : x;
  double* const vs = liquid_small ? vec_l : vec_v;
  double* const vg = liquid_small ? vec_v : vec_l;
  double b_small = 0.0, a_small = 0.0, a_large = 0.0;
  // vec_i = sum_j aij2(i, j) n_j, added column by column (aij2 is symmetric,
  // so each vec_i receives the terms of its row in the same order).
  matrix_column_sums(vs, &f.aij2(1, 1), &small(1), nc);
  for (int i = 1; i <= nc; ++i) {
    b_small += small(i) * f.eos_b(i);
    a_small += small(i) * vs[i - 1];
  }
  for (int i = 1; i <= nc; ++i) {
    vg[i - 1] = f.feed_a_sum(i) - vs[i - 1];
    a_large += large(i) * vg[i - 1];
  }
  a_small *= 0.5;
  a_large *= 0.5;
  const double b_large = f.feed_b - b_small;
  if (liquid_small) {
    b_l = b_small, a_l = a_small, b_v = b_large, a_v = a_large;
  } else {
    b_v = b_small, a_v = a_small, b_l = b_large, a_l = a_large;
  }

  CubicPhase cl, cv;
  const bool ok_l = cubic_phase(1, level, t, p, l, b_l, a_l, z_x, cl);
  const bool ok_v = cubic_phase(-1, level, t, p, v, b_v, a_v, z_y, cv);
  z_x = cl.z;
  z_y = cv.z;
  if (!ok_l || !ok_v) return;
  const double cb = cv.cb - cl.cb;
  const double c0 = std::log(cl.zmb / cv.zmb);  // ln(Z_x - B_x) - ln(Z_y - B_y)
  for (int i = 1; i <= nc; ++i)
    g(i) = cb * f.eos_b(i) + c0 - (cv.cu * vec_v[i - 1] - cl.cu * vec_l[i - 1]);
  if (level < 2) return;

  composition_matrix(nc, cl, vec_l, v, cv, vec_v, l, h);
}

void flash_newton(int nc, double t, double p, CompVec& x, CompVec& y, const CompVec& z,
                  double& z_x, double& z_y, double& beta, int& err, int& count) {
  err = 0;
  count = 0;
  double l = 0.0, v = 0.0;
  for (int i = 1; i <= nc; ++i) {
    // A component absent from the feed has no defined fugacity difference.
    if (!(z(i) > 0.0) || !(x(i) >= 0.0) || !(y(i) >= 0.0) || !std::isfinite(x(i)) ||
        !std::isfinite(y(i))) {
      err = 2;
      return;
    }
    l += x(i);
    v += y(i);
  }
  if (!(l > 0.0) || !(v > 0.0) || !(beta > 0.0 && beta < 1.0)) {
    err = 2;
    return;
  }

  CompVec& g = newton_g;
  CompVec& lnk = newton_lnk;
  CompMat& h = newton_h;
  // Two substitution steps.
  for (int step = 1; step <= 2; ++step) {
    two_phase_z(1, t, p, z_x, z_y, y, x, v, l, g, h);
    if (z_x == 0.0 || z_y == 0.0 || !flash_all_finite(nc, g)) {
      err = 3;
      return;
    }
    for (int i = 1; i <= nc; ++i) lnk(i) = -g(i);
    rachford_rice(nc, x.view(), y.view(), z.view(), lnk.view(), beta);
    if (beta * (1.0 - beta) == 0.0) {
      err = 4;
      return;
    }
    l = 1.0 - beta;
    v = beta;
    for (int i = 1; i <= nc; ++i) {
      x(i) *= l;
      y(i) *= v;
    }
  }

  // Newton steps on the vapour amounts.
  for (;;) {
    two_phase_z(2, t, p, z_x, z_y, y, x, v, l, g, h);
    if (z_x == 0.0 || z_y == 0.0 || !flash_all_finite(nc, g)) {
      err = 3;
      return;
    }
    const double lv = l * v;
    // The split of the last substitution step has y_i / x_i = K_i per unit
    // of each phase, so before the first Newton step ln((l y_i) / (v x_i))
    // is its ln K_i to rounding.
    const bool split_lnk = count == 0;
    for (int i = 1; i <= nc; ++i) {
      const double ln_ratio = split_lnk ? lnk(i) : std::log((l * y(i)) / (v * x(i)));
      g(i) = lv * (ln_ratio + g(i));
      h(i, i) += lv * z(i) / (x(i) * y(i));
    }
    int status = 0;
    flash_newton_solve(nc, h, g, status);
    if (status != 0 || !flash_all_finite(nc, g)) {
      err = 1;
      return;
    }
    ++count;
    double e = 0.0;
    l = 0.0;
    v = 0.0;
    for (int i = 1; i <= nc; ++i) {
      // The smaller amount takes the step; the larger follows from the balance.
      if (y(i) <= x(i)) {
        y(i) -= g(i);
        x(i) = z(i) - y(i);
      } else {
        x(i) += g(i);
        y(i) = z(i) - x(i);
      }
      l += x(i);
      v += y(i);
      e += std::fabs(g(i));
    }
    for (int i = 1; i <= nc; ++i) {
      if (x(i) <= 0.0 || y(i) <= 0.0) {
        err = 2;
        return;
      }
    }
    if (e * e < 1e-9) {
      beta = v;
      const double inv_l = 1.0 / (1.0 - v), inv_v = 1.0 / v;
      for (int i = 1; i <= nc; ++i) {
        x(i) *= inv_l;
        y(i) *= inv_v;
      }
      return;
    }
    if (count >= 6) {
      err = 3;
      return;
    }
  }
}

}  // namespace varnok
