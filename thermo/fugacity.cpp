// Generalised cubic: P/T = 1/(v' - b') - a'/((v' + d1 b')(v' + d2 b')), with
// R folded into a' = a/(R^2 T), b' = b/R and v' = v/R = Z T/P.
//
// The derivatives come from the reduced residual Helmholtz energy
// F(n, T, V) = -n ln(1 - B/V) - D f(V, B), f = ln((V + d1 B)/(V + d2 B))/(B (d1 - d2)),
// with D = n^2 a' and B = n b', evaluated at n = 1, V = v'.
#include "thermo/fugacity.h"

#include <algorithm>
#include <cmath>

#include "thermo/cpa_model.h"
#include "thermo/eos_setup.h"
#include "thermo/column_sums.h"
#include "thermo/water_salt_model.h"

namespace varnok {
namespace {

constexpr int kRootIterCap = 100;  // converging cases need fewer than ten
constexpr double kDispatchTol = 1e-10;
constexpr double kPhaseTol = 1e-6;

// Private buffers shared by the cubic routines (not re-entrant).
struct CubicWork {
  CompVec buf;     // dispatcher's copy of the caller's composition
  CompVec x;       // normalised composition
  CompVec q1, q2;  // x_i s'_i, x_i s''_i
  CompVec si;      // sum over j != i of k_ij x_j s_j
  CompVec s1i;     // sum over j != i of k_ij x_j s'_j
  CompVec u;       // U_i = d(n a')/dn_i
  CompVec ut;      // dU_i/dT
  CompVec dpdn;    // dP/dn_i at constant T and V
  CompVec h;       // per-component part of the composition matrix
  CompVec fs;      // 2 f s_i
};
CubicWork w;

int effective_selector(int sel) { return (sel > 1 || sel < -1) ? -1 : sel; }

inline double cubic_value(double c2, double c1, double c0, double z) {
  return ((z - c2) * z + c1) * z - c0;
}

// One step of the third-order iteration: Z := Z - (f/f') (1 + d f/f'^2), d = 3 Z - c2.
inline double root_step(double c2, double c1, double c0, double z) {
  const double f = cubic_value(c2, c1, c0, z);
  const double fp = (3.0 * z - 2.0 * c2) * z + c1;
  const double d = 3.0 * z - c2;
  return (f / fp) * (1.0 + d * f / (fp * fp));
}

// The converged root from the start of the appropriate side, then the choice
// between the two extreme roots. False when A, B or the iteration fail.
bool choose_root(int sel, double a, double b, double c2, double c1, double c0, double tol,
                 double& z, double& z_other, double& dg) {
  z_other = 0.0;
  dg = 0.0;
  if (!std::isfinite(a) || !std::isfinite(b) || !(b > 0.0)) return false;
  const double zi = c2 / 3.0;
  double z1 = (cubic_value(c2, c1, c0, zi) < 0.0 || zi < b) ? b + 1.0 : b;
  bool converged = false;
  for (int it = 0; it < kRootIterCap; ++it) {
    const double s = root_step(c2, c1, c0, z1);
    z1 -= s;
    if (!std::isfinite(z1)) return false;
    if (std::fabs(s) <= tol) {
      converged = true;
      break;
    }
  }
  if (!converged) return false;

  const double d1 = 3.0 * z1 - c2;
  z = z1;
  if (sel * d1 < 0.0) return true;  // already on the requested side of the inflection
  const double e = z1 - c2;
  const double q = z1 * e + c1;
  const double disc = e * e - 4.0 * q;
  if (disc < 0.0) return true;  // no further real root
  double r = (std::fabs(e) + std::sqrt(disc)) / 2.0;
  if (e > 0.0) r = -r;
  if (r < z1) r = q / r;
  const double z2 = r - root_step(c2, c1, c0, r);
  if (!(z2 > b)) return true;  // the deflated root is not physical (or not finite)
  if (sel == 0) {
    const double dl1 = fluid.delta1;
    const double dl2 = fluid.delta2;
    // reduced Gibbs energy of z2 minus that of z1
    const double g = std::log((z1 - b) / (z2 - b)) - z1 + z2 +
                     (a / (b * (dl2 - dl1))) *
                         std::log((z2 + dl1 * b) * (z1 + dl2 * b) / ((z1 + dl1 * b) * (z2 + dl2 * b)));
    if (g < 0.0) {
      z = z2;
      z_other = z1;
    } else {
      z = z1;
      z_other = z2;
    }
    dg = std::fabs(g);
  } else if (sel == 1) {
    z = std::min(z1, z2);
  } else {
    z = std::max(z1, z2);
  }
  return true;
}

void clear_outputs(int n, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                   CompMat& dlnphi_dn) {
  for (int i = 1; i <= n; ++i) {
    lnphi(i) = 0.0;
    dlnphi_dt(i) = 0.0;
    dlnphi_dp(i) = 0.0;
  }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) dlnphi_dn(i, j) = 0.0;
}

// Mixture terms of one phase at (T, P) with Z known, shared by the
// composition-derivative paths.
struct PhaseTerms {
  double t, p, z, a, b, v, pv, qv, pq, vb, fr, dpdv;
};

// ln phi_i = (b_i/b')(Z - 1) - ln(Z - B) - (k L/b') (U_i - a' b_i/b')
void fill_lnphi(int nc, const PhaseTerms& s, double bb, const CompVec& u, CompVec& lnphi) {
  const fluid_record& f = fluid;
  const double lnzb = std::log(s.z - bb);
  for (int i = 1; i <= nc; ++i) {
    const double beta = f.eos_b(i) / s.b;
    lnphi(i) = beta * (s.z - 1.0) - lnzb - s.fr * (u(i) - s.a * beta);
  }
}

PhaseTerms phase_terms(double t, double p, double z, double a, double b, double bb) {
  const fluid_record& f = fluid;
  PhaseTerms s;
  s.t = t;
  s.p = p;
  s.z = z;
  s.a = a;
  s.b = b;
  s.v = z * t / p;
  s.pv = s.v + f.delta1 * b;
  s.qv = s.v + f.delta2 * b;
  s.pq = s.pv * s.qv;
  s.vb = s.v - b;
  const double l = std::log((z + f.delta2 * bb) / (z + f.delta1 * bb));
  s.fr = f.inv_delta_diff * l / b;
  s.dpdv = -t / (s.vb * s.vb) + t * a * (s.pv + s.qv) / (s.pq * s.pq);
  return s;
}

// dP/dn_i at constant T and V (n = 1) into w.dpdn.
void fill_dpdn(int nc, const PhaseTerms& s, const CompVec& u) {
  const fluid_record& f = fluid;
  const double c0 = s.t / s.vb;
  const double cb = s.t / (s.vb * s.vb) + s.t * s.a * (f.delta1 * s.qv + f.delta2 * s.pv) / (s.pq * s.pq);
  const double cu = s.t / s.pq;
  for (int i = 1; i <= nc; ++i) w.dpdn(i) = c0 + cb * f.eos_b(i) - cu * u(i);
}

// n d ln phi_i/d n_j = F_ij + 1 + (dP/dn_i)(dP/dn_j)/(T dP/dV), both triangles.
// attraction(i, j, k) returns 2 s_i s_j (1 - k_ij) scaled by 2 f through w.fs.
template <class Attraction>
void fill_composition_matrix(int nc, const PhaseTerms& s, const CompVec& u, const CompVec& sq,
                             CompMat& dn, Attraction attraction) {
  const fluid_record& f = fluid;
  const double fv = -1.0 / s.pq;
  const double fvv = (s.pv + s.qv) / (s.pq * s.pq);
  const double fb = -(s.fr + s.v * fv) / s.b;
  const double fbv = -(2.0 * fv + s.v * fvv) / s.b;
  const double fbb = -(2.0 * fb + s.v * fbv) / s.b;
  const double alpha = 1.0 / s.vb;                    // F_nB
  const double gamma = -fb;                           // F_BD
  const double delta = 1.0 / (s.vb * s.vb) - s.a * fbb;  // F_BB
  const double rho = 1.0 / (s.t * s.dpdv);
  for (int i = 1; i <= nc; ++i) {
    w.h(i) = alpha + gamma * u(i) + 0.5 * delta * f.eos_b(i);
    w.fs(i) = s.fr * sq(i);
  }
  int k = 0;
  for (int i = 1; i <= nc; ++i) {
    const double bi = f.eos_b(i);
    const double hi = w.h(i);
    const double pi = rho * w.dpdn(i);
    const double fsi = w.fs(i);
    for (int j = i; j <= nc; ++j) {
      ++k;
      const double e = bi * w.h(j) + f.eos_b(j) * hi + 1.0 + pi * w.dpdn(j) -
                       fsi * attraction(i, j, k);
      dn(i, j) = e;
      dn(j, i) = e;
    }
  }
}

// The cubic path, mixing sums to ln phi and its derivatives, on the normalised composition w.x.
// False on failure (eos_error set, z untouched).
// with_dt false leaves the temperature derivatives out (dlnphi_dt, aux 3 to
// 7 and 9), with_dn false the composition derivatives; what is written is
// computed as in the full level.
bool cubic_path(int level, int sel, int& flag, double t, double p, double& z, CompVec& lnphi,
                CompVec& dlnphi_dt, CompVec& dlnphi_dp, CompMat& dlnphi_dn, CompVec& aux,
                bool with_dt = true, bool with_dn = true) {
  fluid_record& f = fluid;
  const int nc = f.nc;
  if (level < 1) level = 1;
  f.deriv_level = level;
  eos_temp_terms(t);
  sel = effective_selector(sel);
  const bool derivs = level >= 2;
  const bool tderivs = derivs && with_dt;
  const bool second = level >= 4 && tderivs;

  // Mixing sums. Z and ln phi alone take U_i from the interaction matrix
  // cached for this temperature when it is there; the derivatives need the
  // k_ij sums with the temperature slopes as well.
  double qs = 0.0, q1s = 0.0, q2s = 0.0, b = 0.0;
  double corr = 0.0;  // sum over i < j of k_ij (q''_i q_j + 2 q'_i q'_j + q_i q''_j)
  double a = 0.0, at = 0.0;
  if (!derivs && !temperature_differs(t, matrix_cache.t)) {
    // U = aij2 x column by column (aij2 is symmetric): each U_i is summed
    // over j in order, as a row sum would be, but the loop vectorises.
    matrix_column_sums(&w.u(1), &f.aij2(1, 1), &w.x(1), nc);
    for (int i = 1; i <= nc; ++i) {
      b += w.x(i) * f.eos_b(i);
      a += w.x(i) * w.u(i);
    }
    a *= 0.5;
  } else {
    for (int i = 1; i <= nc; ++i) {
      const double xi = w.x(i);
      qs += xi * f.sqrt_at(i);
      b += xi * f.eos_b(i);
      w.si(i) = 0.0;
    }
    if (tderivs) {
      for (int i = 1; i <= nc; ++i) {
        const double xi = w.x(i);
        w.q1(i) = xi * f.sqrt_at_dt(i);
        w.q2(i) = xi * f.sqrt_at_dt2(i);
        q1s += w.q1(i);
        q2s += w.q2(i);
        w.s1i(i) = 0.0;
      }
    }
    int k = 0;
    for (int i = 1; i <= nc; ++i) {
      ++k;  // the packed diagonal is not used
      const double qi = w.x(i) * f.sqrt_at(i);
      double si = 0.0;
      for (int j = i + 1; j <= nc; ++j) {
        const double kij = f.kij_packed(++k);
        if (kij == 0.0) continue;
        const double qj = w.x(j) * f.sqrt_at(j);
        si += kij * qj;
        w.si(j) += kij * qi;
        if (tderivs) {
          w.s1i(i) += kij * w.q1(j);
          w.s1i(j) += kij * w.q1(i);
          if (second) corr += kij * (w.q2(i) * qj + 2.0 * w.q1(i) * w.q1(j) + qi * w.q2(j));
        }
      }
      w.si(i) += si;
    }
    for (int i = 1; i <= nc; ++i) {
      w.u(i) = 2.0 * f.sqrt_at(i) * (qs - w.si(i));
      a += w.x(i) * w.u(i);
    }
    a *= 0.5;
    if (tderivs) {
      for (int i = 1; i <= nc; ++i) {
        w.ut(i) = 2.0 * f.sqrt_at_dt(i) * (qs - w.si(i)) + 2.0 * f.sqrt_at(i) * (q1s - w.s1i(i));
        at += w.x(i) * w.ut(i);
      }
      at *= 0.5;
    }
  }

  // Failure on a negative or non-finite mixture term
  const double aa = a * p / t;
  const double bb = b * p / t;
  if (!(a >= 0.0 && b >= 0.0) || !std::isfinite(aa) || !std::isfinite(bb) || !(bb > 0.0)) {
    f.eos_error = 1;
    return false;
  }

  // The cubic and its root
  const double wd = f.delta1 * f.delta2;
  const double c2 = 1.0 + wd * bb;
  const double c1 = aa - bb * (1.0 + bb - wd - 2.0 * wd * bb);
  const double c0 = bb * (aa + wd * bb * (bb + 1.0));
  double zr = 0.0, z_other = 0.0, dg = 0.0;
  if (!choose_root(sel, aa, bb, c2, c1, c0, kDispatchTol, zr, z_other, dg)) {
    f.eos_error = 1;
    return false;
  }
  z = zr;
  aux(1) = z_other;
  aux(2) = dg;

  // Phase flag, g > 0 liquid-like
  const double g = 1.0 - (f.delta1 + f.delta2) * bb - 3.0 * zr;
  if (sel == 0)
    flag = (g > 0.0) ? 2 : (g == 0.0 ? 1 : -2);
  else
    flag = (sel * g >= 0.0) ? 1 : -1;

  // Fugacity coefficients and derivatives
  const PhaseTerms s = phase_terms(t, p, zr, a, b, bb);
  fill_lnphi(nc, s, bb, w.u, lnphi);
  aux(8) = s.dpdv;
  if (!derivs) return true;

  fill_dpdn(nc, s, w.u);
  const double dpdt = p / t - t * at / s.pq;  // dP/dT at constant v'
  const double inv_t = 1.0 / t;
  const double inv_p = 1.0 / p;
  const double cbt = at * (s.fr - s.v / s.pq) / b;
  for (int i = 1; i <= nc; ++i) {
    const double vbar = -w.dpdn(i) / s.dpdv;  // partial molar volume / R
    dlnphi_dp(i) = vbar * inv_t - inv_p;
    if (!tderivs) continue;
    const double fit = cbt * f.eos_b(i) - s.fr * w.ut(i);
    dlnphi_dt(i) = fit + inv_t - vbar * dpdt * inv_t;
  }
  if (with_dn)
    fill_composition_matrix(nc, s, w.u, f.sqrt_at, dlnphi_dn, [&f](int i, int j, int kk) {
      const double kij = (i == j) ? 0.0 : f.kij_packed(kk);
      return 2.0 * f.sqrt_at(j) * (1.0 - kij);
    });
  if (!tderivs) return true;

  const double lnzb = std::log(zr - bb);
  aux(3) = t * (zr - 1.0) + t * t * at * s.fr;
  aux(4) = lnzb + (a + t * at) * s.fr;
  aux(9) = -dpdt / s.dpdv;
  aux(6) = inv_p - aux(9);
  aux(7) = s.v - t * aux(9);
  if (second) {
    const double att = 2.0 * (qs * q2s + q1s * q1s - corr);
    aux(5) = t * (2.0 * at + t * att) * s.fr - 1.0 - t * dpdt * dpdt / s.dpdv;
  }
  return true;
}

void normalise_into_work(int nc, VecView<const double> src) {
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += src(i);
  const double d = sum + 1e-50;
  for (int i = 1; i <= nc; ++i) w.x(i) = src(i) / d;
}

void dispatch(int nc, int level, int sel, int& flag, double t, double p, double& z,
              VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
              CompMat& dlnphi_dn, CompVec& aux, bool with_dt, bool with_dn) {
  // The private copy of x, and aux cleared (each level writes only some
  // of its elements)
  z = 0.0;
  for (int i = 1; i <= nc; ++i) {
    aux(i) = 0.0;
    w.buf(i) = x(i);
  }

  // By model
  const int model = fluid.eos_model;
  if (model == 4 || model > 5) {
    // sCPA leaves the outputs as they are when its volume root fails.
    clear_outputs(nc, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn);
  }
  if (model == 4) {
    // sCPA works in bar and always at the full derivative level; a failed
    // volume root (Z = -1) raises the model error flag.
    const double p_bar = 1.01325 * p;
    cpa_fugacity(nc, 4, sel, flag, t, p_bar, z, w.buf, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn,
                 aux);
    if (z == -1.0) {
      fluid.eos_error = 1;
      return;
    }
    for (int i = 1; i <= nc; ++i) dlnphi_dp(i) *= 1.01325;
    return;
  }
  if (model == 5) {
    clear_outputs(nc, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn);
    eos5_dispatch(nc, sel, flag, t, p, z, w.buf.head(nc), lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn,
                  aux);
    return;
  }
  if (model > 5) return;

  // The cubic path writes ln phi at every level and the derivatives from
  // level 2 on, over the set-up's component count; only the rest is cleared
  // here, and everything on failure.
  const int nf = fluid.nc;
  const bool derivs = level >= 2;
  for (int i = nc + 1; i <= nf; ++i) aux(i) = 0.0;
  for (int i = nf + 1; i <= nc; ++i) {
    lnphi(i) = 0.0;
    if (!derivs) continue;
    dlnphi_dt(i) = 0.0;
    dlnphi_dp(i) = 0.0;
    for (int j = 1; j <= nc; ++j) dlnphi_dn(i, j) = dlnphi_dn(j, i) = 0.0;
  }
  // Normalise the copy
  normalise_into_work(nf, w.buf.head(nf));
  if (!cubic_path(level, sel, flag, t, p, z, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux, with_dt,
                  with_dn)) {
    const int n = std::max(nc, nf);
    for (int i = 1; i <= n; ++i) aux(i) = 0.0;
    clear_outputs(n, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn);
  }
}

}  // namespace

void fugacity_dispatch(int nc, int level, int sel, int& flag, double t, double p, double& z,
                       VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt,
                       CompVec& dlnphi_dp, CompMat& dlnphi_dn, CompVec& aux) {
  dispatch(nc, level, sel, flag, t, p, z, x, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux, true,
           true);
}

void fugacity_dispatch_dp(int nc, int sel, int& flag, double t, double p, double& z,
                          VecView<const double> x, bool with_dn, CompVec& lnphi,
                          CompVec& dlnphi_dt, CompVec& dlnphi_dp, CompMat& dlnphi_dn,
                          CompVec& aux) {
  dispatch(nc, 2, sel, flag, t, p, z, x, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux, false,
           with_dn);
}

void fugacity_dispatch(int nc, int level, int sel, int& flag, double t, double p, double& z,
                       const CompVec& x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                       CompMat& dlnphi_dn, CompVec& aux) {
  fugacity_dispatch(nc, level, sel, flag, t, p, z, x.view(), lnphi, dlnphi_dt, dlnphi_dp,
                    dlnphi_dn, aux);
}

void cubic_z_root(int sel, double a, double b, double& z, double& z_other, double& dg) {
  const double u = fluid.eos_u;
  const double c2 = 1.0 - u * b;
  const double c1 = a - b * (1.0 + u + b + 2.0 * u * b);
  const double c0 = b * (a - u * b * (b + 1.0));
  if (!choose_root(effective_selector(sel), a, b, c2, c1, c0, kPhaseTol, z, z_other, dg)) {
    z = 0.0;
    z_other = 0.0;
    dg = 0.0;
  }
}

void cubic_z_root_from(int sel, double a, double b, double z_start, double& z) {
  const double u = fluid.eos_u;
  const double c2 = 1.0 - u * b;
  const double c1 = a - b * (1.0 + u + b + 2.0 * u * b);
  const double c0 = b * (a - u * b * (b + 1.0));
  const int s = effective_selector(sel);
  if (s != 0 && std::isfinite(a) && std::isfinite(b) && b > 0.0 && z_start > b &&
      std::isfinite(z_start)) {
    // A start this near needs two or three steps; more means it is not near.
    constexpr int kNearSteps = 8;
    double z1 = z_start;
    bool converged = false;
    for (int it = 0; it < kNearSteps; ++it) {
      const double step = root_step(c2, c1, c0, z1);
      z1 -= step;
      if (!std::isfinite(z1)) break;
      if (std::fabs(step) <= kPhaseTol) {
        converged = true;
        break;
      }
    }
    if (converged && z1 > b) {
      // Other roots from Z^2 + e Z + q, the cubic divided by (Z - z1).
      const double e = z1 - c2;
      const double q = z1 * e + c1;
      const double disc = e * e - 4.0 * q;
      // The only real root is the root of either phase, on whichever side of
      // the inflection it lies.
      bool extreme = disc < 0.0;
      if (!extreme && s * (3.0 * z1 - c2) < 0.0) {
        const double sq = std::sqrt(disc);
        const double lo = (-e - sq) / 2.0, hi = (-e + sq) / 2.0;
        extreme = (s > 0) ? ((lo <= b || lo > z1) && (hi <= b || hi > z1))
                          : ((lo <= b || lo < z1) && (hi <= b || hi < z1));
      }
      if (extreme) {
        z = z1;
        return;
      }
    }
  }
  double z_other = 0.0, dg = 0.0;
  cubic_z_root(sel, a, b, z, z_other, dg);
}

void eos_fugacity(int level, int sel, int& flag, double t, double p, double& z,
                  VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                  CompMat& dlnphi_dn, CompVec& aux) {
  const int nc = fluid.nc;
  clear_outputs(nc, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn);
  normalise_into_work(nc, x);
  cubic_path(level, sel, flag, t, p, z, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
}

void eos_fugacity(int level, int sel, int& flag, double t, double p, double& z, const CompVec& x,
                  CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp, CompMat& dlnphi_dn,
                  CompVec& aux) {
  eos_fugacity(level, sel, flag, t, p, z, x.view(), lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
}

void eos_phase(int level, int sel, int /*option*/, double t, double p, double& z,
               VecView<const double> x, CompVec& lnphi, CompMat& dlnphi_dn) {
  fluid_record& f = fluid;
  const int nc = f.nc;
  // Temperature matrix, derivative level and the normalised composition
  eos_temp_matrix(t);
  f.deriv_level = level;
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) sum += x(i);
  for (int i = 1; i <= nc; ++i) w.x(i) = x(i) / sum;
  // y_i = sum_j x_j aij2(j, i), the U_i of the dispatcher
  double b = 0.0, a = 0.0;
  for (int i = 1; i <= nc; ++i) {
    b += w.x(i) * f.eos_b(i);
    const double* col = &f.aij2(1, i);
    double y = 0.0;
    for (int j = 0; j < nc; ++j) y += w.x(j + 1) * col[j];
    w.u(i) = y;
    a += w.x(i) * y;
  }
  a *= 0.5;
  // The cubic and its root
  const double aa = a * p / t;
  const double bb = b * p / t;
  double z_other = 0.0, dg = 0.0;
  cubic_z_root(sel, aa, bb, z, z_other, dg);
  // ln phi, then the composition derivatives at the higher levels
  if (level == 0 || z == 0.0) return;
  const PhaseTerms s = phase_terms(t, p, z, a, b, bb);
  fill_lnphi(nc, s, bb, w.u, lnphi);
  if (level == 1) return;
  fill_dpdn(nc, s, w.u);
  CompVec& ones = w.q1;  // attraction taken whole from aij2
  for (int i = 1; i <= nc; ++i) ones(i) = 1.0;
  fill_composition_matrix(nc, s, w.u, ones, dlnphi_dn,
                          [&f](int i, int j, int) { return f.aij2(i, j); });
}

void eos_phase(int level, int sel, int option, double t, double p, double& z, const CompVec& x,
               CompVec& lnphi, CompMat& dlnphi_dn) {
  eos_phase(level, sel, option, t, p, z, x.view(), lnphi, dlnphi_dn);
}

}  // namespace varnok
