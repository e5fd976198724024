// Water and salt model. Reduced terms: A = P sum x_i x_j sqrt_a_i sqrt_a_j (1 - k_ij),
// B = P sum x_i co_vol_i; the cubic Z^3 + c2 Z^2 + c1 Z + c0 of Peng-Robinson.
//
// The derivatives differentiate ln phi_i = (B_i/B)(Z - 1) - ln(Z - B)
// - (E_i - A B_i/B) L/((d2 - d1) B), which equals the evaluated form on the
// root, with Z following the root through the implicit derivative of the cubic.
#include "thermo/water_salt_model.h"

#include <cmath>
#include <cstdio>

#include "core/text_buffers.h"

namespace varnok {

eos5_work_area eos5_work;

namespace {

constexpr double kBarPerAtm = 1.01325;
// Unmatched components are numbered below the water entry, so none takes the
// water alpha function; 35 and the numbers below it down to 11 share the
// "other" row of the water interaction table.
constexpr int kHighestRunningNumber = kEos5WaterEntry - 1;

constexpr double kAqueousWaterFraction = 0.9;
constexpr double kAqueousIncrement = 1e-20;
constexpr double kVolumeFactor = 0.083143;
constexpr double kLargestAqueousVolume = 0.0559;
constexpr double kStepTol = 1e-12;
constexpr double kResidualTol = 1e-10;
constexpr int kStepsPerCycle = 30;  // a cycle ends at the step whose count exceeds this
constexpr int kCycles = 16;
constexpr double kSmallestSum = 1e-50;
constexpr double kForwardStep = 1e-6;  // K and atm

struct Cubic {
  double c2, c1, c0;
  double f(double z) const { return ((z + c2) * z + c1) * z + c0; }
  double fp(double z) const { return (3.0 * z + 2.0 * c2) * z + c1; }
  // d = h (1 + h (3 Z + c2 + h)/f'), h = f/f'
  double step(double z) const {
    const double d = fp(z);
    const double h = f(z) / d;
    return h * (1.0 + h * (3.0 * z + c2 + h) / d);
  }
};

struct CoreWork {
  CompVec e;                    // E_i = P sum_j x_j a_ij
  CompVec bi;                   // B_i = P co_vol_i
  CompVec fi;                   // F_i = 2 sum_j x_j t_ij
  CompVec gz, ga, gb, ge, gbi;  // partial derivatives of ln phi_i
};
CoreWork cw;

struct BranchWork {
  CompVec x;  // normalised composition
  CompVec lnphi, dlnphi_dt, dlnphi_dp, aux;
  CompMat dlnphi_dn;
};
BranchWork bw;

void clear_block(int nc, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp, CompMat& dlnphi_dn,
                 CompVec& aux) {
  for (int i = 1; i <= nc; ++i) {
    lnphi(i) = 0.0;
    dlnphi_dt(i) = 0.0;
    dlnphi_dp(i) = 0.0;
    for (int j = 1; j <= nc; ++j) dlnphi_dn(i, j) = 0.0;
  }
  for (int i = 1; i <= 3; ++i) aux(i) = 0.0;
}

// Water interaction parameters (non-aqueous, aqueous) of component i.
void water_pair(int lib, double tr, double omega, double cs, double& k_na, double& k_aq) {
  k_na = 0.5;
  k_aq = 0.0;
  if (lib == 1) {
    k_na = 0.4778;
    k_aq = -1.70235 * (1.0 + 0.025587 * std::pow(cs, 0.75)) +
           0.44338 * (1.0 + 0.08126 * std::pow(cs, 0.75)) * tr;
  } else if (lib == 2) {
    k_na = 0.1896;
    k_aq = -0.31092 * (1.0 + 0.15587 * std::pow(cs, 0.7505)) +
           0.2358 * (1.0 + 0.17837 * std::pow(cs, 0.979)) * tr -
           21.2566 * std::exp(-6.7222 * tr - cs);
  } else if (lib == 3) {
    k_na = 0.19031 - 0.05965 * tr;
    k_aq = -0.20441 + 0.23426 * tr;
  } else if (lib >= 4 && lib <= 10 && omega > 0.0) {
    // omega^-0.1 has no finite value for omega <= 0: such components keep the "other" row.
    const double a0 = 1.112 - 1.7369 * std::pow(omega, -0.1);
    const double a1 = 1.1001 + 0.836 * omega;
    const double a2 = -0.15742 - 1.0988 * omega;
    k_aq = a0 * (1.0 + 0.017407 * cs) + a1 * (1.0 + 0.033516 * cs) * tr +
           a2 * (1.0 + 0.011478 * cs) * tr * tr;
  }
}

void fill_matrices(int nc, int order, const CompMat& kij, CompMat& a, CompMat& at, CompMat& att) {
  const eos5_work_area& w = eos5_work;
  for (int i = 1; i <= nc; ++i) {
    const double si = w.sqrt_a(i);
    a(i, i) = 2.0 * si * si;
    if (order >= 1) at(i, i) = 2.0 * si * w.sqrt_a_t(i);
    if (order >= 2) att(i, i) = 2.0 * (si * w.sqrt_a_tt(i) + w.sqrt_a_t(i) * w.sqrt_a_t(i));
    for (int j = i + 1; j <= nc; ++j) {
      const double sj = w.sqrt_a(j);
      const double g = 1.0 - kij(i, j);
      a(i, j) = a(j, i) = 2.0 * si * sj * g;
      if (order >= 1) at(i, j) = at(j, i) = g * (w.sqrt_a_t(i) * sj + si * w.sqrt_a_t(j));
      if (order >= 2)
        att(i, j) = att(j, i) =
            g * (w.sqrt_a_tt(i) * sj + 2.0 * w.sqrt_a_t(i) * w.sqrt_a_t(j) + si * w.sqrt_a_tt(j));
    }
  }
}

}  // namespace

void eos5_setup(int nc, const Vec<double, kLibSize>& lib_tc, const Vec<double, kLibSize>& lib_pc,
                const CompVec& tc, const CompVec& pc, const CompVec& omega, const CompVec& /*mw*/) {
  eos5_work_area& w = eos5_work;
  w.water_pos = 0;
  int m = 0;
  for (int j = 1; j <= nc; ++j) {
    w.tc5(j) = tc(j);
    w.pc5(j) = pc(j);
    w.omega5(j) = omega(j);
    int found = 0;
    for (int i = 1; i <= kLibEntries; ++i) {
      if (std::fabs(pc(j) - lib_pc(i) / kBarPerAtm) < 0.1 && std::fabs(tc(j) - lib_tc(i)) < 1.0) {
        found = i;
        break;
      }
    }
    bool water = false;
    if (found > 0) {
      w.lib_index(j) = found;
      if (found == kEos5WaterEntry) {
        w.water_pos = j;
        water = true;
      } else if (found < kEos5WaterEntry && found >= m) {
        m = found;
      }
    } else {
      if (m < kHighestRunningNumber) ++m;
      w.lib_index(j) = m;
    }
    if (water) {
      w.alpha_c1(j) = 0.9433;
      w.alpha_c2(j) = -0.5055;
      w.alpha_c3(j) = 0.5568;
    } else {
      const double om = omega(j);
      w.alpha_c1(j) = (om < 0.49)
                          ? 0.374642 + 1.54226 * om - 0.26992 * om * om
                          : 0.379642 + 1.48503 * om - 0.164423 * om * om + 0.016666 * om * om * om;
      w.alpha_c2(j) = 0.0;
      w.alpha_c3(j) = 0.0;
    }
  }
}

void eos5_water_terms(int nc, int order, double t, double p, const CompVec& vshift,
                      const CompMat& kij, int& status) {
  eos5_work_area& w = eos5_work;
  const double cs = w.salinity;
  // Interaction matrices: the fluid's kij for the non-aqueous phase, none yet for the aqueous
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nc; ++i) {
      w.kij_na(i, j) = kij(i, j);
      w.kij_aq(i, j) = 0.0;
    }
  // Per-component terms
  for (int i = 1; i <= nc; ++i) {
    const double tr = t / w.tc5(i);
    const double x = 1.0 - std::sqrt(tr);
    const double k = kEos5SqrtOmegaA / (tr * std::sqrt(w.pc5(i)));
    const double c1 = w.alpha_c1(i), c2 = w.alpha_c2(i), c3 = w.alpha_c3(i);
    const bool sub = tr < 1.0;
    double s;
    if (w.lib_index(i) == kEos5WaterEntry) {
      s = 1.0 + 0.453 * (1.0 - tr * (1.0 - 0.0103 * std::pow(cs, 1.1))) +
          0.0034 * (1.0 / (tr * tr * tr) - 1.0);
    } else {
      s = 1.0 + c1 * x;
      if (sub) s += (c2 + c3 * x) * x * x;
    }
    w.sqrt_a(i) = s * k;
    const double root = kEos5SqrtOmegaA / std::sqrt(w.pc5(i));
    if (order >= 1) {
      const double poly = 0.5 * c1 + (sub ? x * (c2 + 1.5 * c3 * x) : 0.0);
      w.sqrt_a_t(i) = -root * poly / std::sqrt(tr);
    }
    if (order >= 2) {
      w.sqrt_a_tt(i) = -0.5 * w.sqrt_a_t(i);
      if (sub) w.sqrt_a_tt(i) += root * (0.5 * c2 + 1.5 * c3 * x);
    }
    w.co_vol(i) = kEos5OmegaB / (w.pc5(i) * tr);
    w.shift_term(i) = vshift(i) * kEos5OmegaB * p * w.tc5(i) / (w.pc5(i) * t);
  }
  // No water component, no model
  if (w.water_pos == 0) {
    status = -1;
    set_message(kEos5NoWaterMessage);
    return;
  }
  status = 0;
  // Pairs with water
  const int wp = w.water_pos;
  w.kij_na(wp, wp) = 0.0;
  w.kij_aq(wp, wp) = 0.0;
  for (int i = 1; i <= nc; ++i) {
    if (i == wp) continue;
    double k_na = 0.0, k_aq = 0.0;
    water_pair(w.lib_index(i), t / w.tc5(i), w.omega5(i), cs, k_na, k_aq);
    w.kij_na(i, wp) = w.kij_na(wp, i) = k_na;
    w.kij_aq(i, wp) = w.kij_aq(wp, i) = k_aq;
  }
  // Temperature-dependent a_ij of both phases and their slopes
  fill_matrices(nc, order, w.kij_na, w.a_na, w.a_na_t, w.a_na_tt);
  fill_matrices(nc, order, w.kij_aq, w.a_aq, w.a_aq_t, w.a_aq_tt);
}

bool eos5_fugacity_core(int nc, int /*level*/, int sel, int& flag, double t, double p, double& z,
                        VecView<double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                        CompMat& dlnphi_dn, CompVec& aux) {
  eos5_work_area& w = eos5_work;
  constexpr double d1 = kEos5Delta1, d2 = kEos5Delta2;
  // Phase kind
  w.aqueous = false;
  if (w.water_pos >= 1 && w.water_pos <= nc && x(w.water_pos) > kAqueousWaterFraction) {
    w.aqueous = true;
    for (int i = 1; i <= nc; ++i) x(i) += kAqueousIncrement;
  }

  double a = 0.0, b = 0.0, zi = 0.0;
  Cubic cub{};
  for (int pass = 0; pass < 2; ++pass) {
    const CompMat& am = w.aqueous ? w.a_aq : w.a_na;
    // Mixing
    b = 0.0;
    a = 0.0;
    for (int i = 1; i <= nc; ++i) {
      b += x(i) * w.co_vol(i);
      double e = 0.0;
      for (int j = 1; j <= nc; ++j) e += x(j) * am(i, j);
      cw.e(i) = p * e;
      cw.bi(i) = p * w.co_vol(i);
      a += x(i) * cw.e(i);
    }
    b *= p;
    a *= 0.5;
    // The cubic
    cub.c2 = (d1 + d2) * b - (1.0 + b);
    cub.c1 = a - (d1 + d2) * (1.0 + b) * b + d1 * d2 * b * b;
    cub.c0 = -(1.0 + b) * d1 * d2 * b * b - a * b;
    zi = -cub.c2 / 3.0;
    // Root search with relaxed tolerances after each cycle of 31 steps
    z = (sel == -1 || cub.f(zi) < 0.0 || zi < b) ? 1.0 + b : b;
    double tol_d = kStepTol, tol_f = kResidualTol;
    int count = 0, relax = 0;
    bool gave_up = false;
    for (;;) {
      const double fz = cub.f(z);
      const double d = cub.step(z);
      z -= d;
      if (!std::isfinite(z)) {
        gave_up = true;
        break;
      }
      if (++count > kStepsPerCycle) {
        if (++relax == kCycles) {
          gave_up = true;
          break;
        }
        tol_d *= 10.0;
        tol_f *= 10.0;
        count = 0;
      }
      if (!(std::fabs(d) > tol_d || std::fabs(fz) > tol_f)) break;
    }
    if (gave_up) {
      flag = 1;
    } else {
      // The other roots and the choice
      double disc = -1.0, z2 = 0.0;
      if (sel * (3.0 * z + cub.c2) >= 0.0) {
        const double q1 = cub.c2 + z;
        const double q0 = cub.c1 + z * q1;
        disc = q1 * q1 - 4.0 * q0;
        if (disc >= 0.0) {
          double r = (std::fabs(q1) + std::sqrt(disc)) / 2.0;
          if (q1 > 0.0) r = -r;
          if (r == 0.0) {
            disc = -1.0;  // a double root at 0 holds no second root worth refining
          } else {
            if (z <= r) {
              const double r2 = q0 / r;
              if (r2 < z) z = r2;
              z2 = r;
            } else {
              z2 = q0 / r;
            }
            z2 -= cub.step(z2);
            if (z2 >= b) {
              if (z < b) {
                z = z2;
              } else if (sel == 0) {
                const double dg = (z - z2) - std::log((z - b) / (z2 - b)) +
                                  (a / ((d1 - d2) * b)) * std::log(((z2 + d1 * b) * (z + d2 * b)) /
                                                                   ((z + d1 * b) * (z2 + d2 * b)));
                if (dg >= 0.0) z = z2;
              } else if (sel == 1) {
                if (z2 <= z) z = z2;
              } else if (z2 > z) {
                z = z2;
              }
            }
          }
        }
      }
      // Phase flag
      const double pp = cub.c1 - cub.c2 * cub.c2 / 3.0;
      const double g = 3.0 * z + cub.c2;
      if (sel != 0) {
        flag = (sel * g <= 0.0) ? 1 : -1;
      } else if (pp >= 0.0) {
        flag = (z >= zi) ? 0 : 2;
      } else if (disc < 0.0) {
        flag = (g <= 0.0) ? 2 : (z / b > 8.0) ? -2 : (z / b >= 1.05) ? 0 : 2;
      } else if (z2 >= b) {
        flag = (z <= z2) ? 2 : -2;
      } else {
        flag = (z < zi) ? 2 : (z / b > 10.0) ? -2 : (z / b >= 1.05) ? 0 : 2;
      }
    }
    // A water-rich phase of gas-like volume is not aqueous
    if (pass == 0 && w.aqueous && z * kVolumeFactor * t / p > kLargestAqueousVolume) {
      w.aqueous = false;
      continue;
    }
    break;
  }

  // The root must lie above the co-volume
  if (z < b) {
    std::fprintf(stderr, " Z IS LESS THAN B; B/P = %.6E Z/P = %.6E\n", b / p, z / p);
    return false;
  }
  if (!std::isfinite(z) || !std::isfinite(a) || !(b > 0.0)) return false;

  const CompMat& am = w.aqueous ? w.a_aq : w.a_na;
  const CompMat& tm = w.aqueous ? w.a_aq_t : w.a_na_t;
  const CompMat& sm = w.aqueous ? w.a_aq_tt : w.a_na_tt;
  // Temperature sums
  double g1 = 0.0, g2 = 0.0;
  for (int i = 1; i <= nc; ++i) {
    double fi = 0.0, si = 0.0;
    for (int j = 1; j <= nc; ++j) {
      fi += x(j) * tm(i, j);
      si += x(j) * sm(i, j);
    }
    cw.fi(i) = 2.0 * fi;
    g1 += x(i) * fi;
    g2 += x(i) * si;
  }

  // ln phi in the evaluated form
  const double zp2 = z + d2 * b, zp1 = z + d1 * b;
  const double el = std::log(zp2 / zp1);
  const double lzb = std::log(z - b);
  const double dd = d1 - d2;
  for (int i = 1; i <= nc; ++i) {
    lnphi(i) = cw.bi(i) / (z - b) - lzb +
               (a * cw.bi(i) / (dd * b * b)) * (b * (d2 / zp2 - d1 / zp1) - el) +
               cw.e(i) * el / (dd * b);
  }

  // Partial derivatives of ln phi_i in Z, A, B, E_i, B_i
  const double kk = 1.0 / (d2 - d1);
  const double lz = 1.0 / zp2 - 1.0 / zp1;
  const double lb = d2 / zp2 - d1 / zp1;
  const double fz = cub.fp(z);
  const double fa = z - b;
  const double fb = z * z * (d1 + d2 - 1.0) +
                    z * (-(d1 + d2) * (1.0 + 2.0 * b) + 2.0 * d1 * d2 * b) +
                    (-d1 * d2 * (2.0 * b + 3.0 * b * b) - a);
  for (int i = 1; i <= nc; ++i) {
    const double bi = cw.bi(i);
    const double qi = cw.e(i) - a * bi / b;
    cw.gz(i) = bi / b - 1.0 / (z - b) - kk * qi * lz / b;
    cw.ga(i) = kk * bi * el / (b * b);
    cw.gb(i) = -(bi / (b * b)) * (z - 1.0) + 1.0 / (z - b) -
               kk * ((a * bi / (b * b)) * el / b + qi * (lb / b - el / (b * b)));
    cw.ge(i) = -kk * el / b;
    cw.gbi(i) = (z - 1.0) / b + kk * a * el / (b * b);
  }
  // Pressure: A, B, E_i and B_i are all proportional to P.
  const double zp = -(fa * a + fb * b) / (fz * p);
  for (int i = 1; i <= nc; ++i)
    dlnphi_dp(i) = cw.gz(i) * zp +
                   (cw.ga(i) * a + cw.gb(i) * b + cw.ge(i) * cw.e(i) + cw.gbi(i) * cw.bi(i)) / p;
  // Temperature: co-volumes go as 1/T, d(T^2 a_ij)/dT = 2 T t_ij.
  const double at_ = (p * g1 - 2.0 * a) / t;
  const double bt = -b / t;
  const double zt = -(fa * at_ + fb * bt) / fz;
  for (int i = 1; i <= nc; ++i)
    dlnphi_dt(i) = cw.gz(i) * zt + cw.ga(i) * at_ + cw.gb(i) * bt +
                   cw.ge(i) * (p * cw.fi(i) - 2.0 * cw.e(i)) / t - cw.gbi(i) * cw.bi(i) / t;
  // Composition: n dA/dn_j = E_j - 2A, n dB/dn_j = B_j - B, n dE_i/dn_j = P a_ij - E_i.
  for (int j = 1; j <= nc; ++j) {
    const double an = cw.e(j) - 2.0 * a;
    const double bn = cw.bi(j) - b;
    const double zn = -(fa * an + fb * bn) / fz;
    for (int i = 1; i <= nc; ++i)
      dlnphi_dn(i, j) =
          cw.gz(i) * zn + cw.ga(i) * an + cw.gb(i) * bn + cw.ge(i) * (p * am(i, j) - cw.e(i));
  }
  // Residual properties: H^R/R = T (Z - 1) - W L/(d2 - d1) with W = T (A - P G1)/B
  // and dW/dT = -P G2/B at constant P.
  double sx = 0.0, sl = 0.0;
  for (int i = 1; i <= nc; ++i) {
    sx += x(i) * dlnphi_dt(i);
    sl += x(i) * lnphi(i);
  }
  aux(1) = -t * t * sx;
  aux(2) = aux(1) / t - sl;
  const double wv = t * (a - p * g1) / b;
  const double wt = -p * g2 / b;
  const double elt = lz * zt + lb * bt;
  aux(3) = (z - 1.0) + t * zt - kk * wt * el - kk * wv * elt;

  for (int i = 1; i <= nc; ++i)
    if (!std::isfinite(lnphi(i)) || !std::isfinite(dlnphi_dt(i)) || !std::isfinite(dlnphi_dp(i)))
      return false;
  for (int i = 1; i <= 3; ++i)
    if (!std::isfinite(aux(i))) return false;
  return true;
}

void eos5_fugacity(int nc, int level, int sel, int& flag, double t, double p, double& z,
                   VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                   CompMat& dlnphi_dn, CompVec& aux) {
  // Normalised copy of x
  double s = 0.0;
  for (int i = 1; i <= nc; ++i) s += x(i);
  const bool scale = std::fabs(s) >= kSmallestSum;
  for (int i = 1; i <= nc; ++i) bw.x(i) = scale ? x(i) / s : x(i);
  // Core evaluation, then the volume shift on ln phi
  bool ok = eos5_fugacity_core(nc, level, sel, flag, t, p, z, bw.x.head(nc), lnphi, dlnphi_dt,
                               dlnphi_dp, dlnphi_dn, aux);
  if (ok) {
    for (int i = 1; i <= nc; ++i) {
      lnphi(i) -= eos5_work.shift_term(i);
      if (!std::isfinite(lnphi(i))) ok = false;
    }
  }
  if (!ok) {
    z = 0.0;
    clear_block(nc, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
    fluid.eos_error = 1;
  }
}

void eos5_dispatch(int nc, int sel, int& flag, double t, double p, double& z,
                   VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                   CompMat& dlnphi_dn, CompVec& aux) {
  fluid_record& f = fluid;
  constexpr int kLevel = 6;
  // Model set-up and water terms at T
  eos5_setup(nc, complib.lib_tc, complib.lib_pc, f.tc, f.pc, f.omega, f.mw);
  int status = 0;
  eos5_water_terms(nc, 2, t, p, f.vshift, f.kij, status);
  if (status != 0) {
    f.eos_error = 1;
    return;
  }
  // Full evaluation at T and P
  eos5_fugacity(nc, kLevel, sel, flag, t, p, z, x, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
  if (z == 0.0) return;
  double zs = 0.0;
  bool ok = true;
  // Forward difference in T
  eos5_water_terms(nc, 2, t + kForwardStep, p, f.vshift, f.kij, status);
  eos5_fugacity(nc, kLevel, sel, flag, t + kForwardStep, p, zs, x, bw.lnphi, bw.dlnphi_dt,
                bw.dlnphi_dp, bw.dlnphi_dn, bw.aux);
  ok = ok && zs != 0.0;
  for (int i = 1; i <= nc; ++i) dlnphi_dt(i) = (bw.lnphi(i) - lnphi(i)) * 1e6;
  // Forward difference in P
  eos5_water_terms(nc, 2, t, p + kForwardStep, f.vshift, f.kij, status);
  eos5_fugacity(nc, kLevel, sel, flag, t, p + kForwardStep, zs, x, bw.lnphi, bw.dlnphi_dt,
                bw.dlnphi_dp, bw.dlnphi_dn, bw.aux);
  ok = ok && zs != 0.0;
  for (int i = 1; i <= nc; ++i) dlnphi_dp(i) = (bw.lnphi(i) - lnphi(i)) * 1e6;
  // A failed perturbed evaluation leaves no usable derivative
  if (!ok) {
    z = 0.0;
    clear_block(nc, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
    f.eos_error = 1;
  }
}

}  // namespace varnok
