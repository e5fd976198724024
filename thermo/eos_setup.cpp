#include "thermo/eos_setup.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "thermo/cpa_model.h"
#include "thermo/fluid_record.h"

namespace varnok {

eos_term_cache term_cache;
eos_matrix_cache matrix_cache;

namespace {

// ft3/lb-mol to cm3/mol
constexpr double kFt3PerLbmolToCm3PerMol = 62.42796;

void renew_terms(double t) {
  fluid_record& f = fluid;
  term_cache.t = t;
  const double h = 0.5 / t;
  const double st = std::sqrt(t);
  term_cache.half_inv_t = h;
  term_cache.sqrt_t = st;
  term_cache.minus_3half_inv_t = -3.0 * h;
  for (int i = 1; i <= f.nc; ++i) {
    const double g = (1.0 + f.eos_m(i)) * f.sqrt_ac(i) / st;
    f.sqrt_at(i) = g - f.eos_m(i) * f.sqrt_ac(i) * f.inv_sqrt_tc(i);
    f.sqrt_at_dt(i) = -h * g;
    f.sqrt_at_dt2(i) = 3.0 * h * h * g;
  }
}

void renew_matrix(double t) {
  fluid_record& f = fluid;
  const int nc = f.nc;
  matrix_cache.t = t;
  f.kij_work = f.kij_packed;
  const double st = std::sqrt(t);
  matrix_cache.sqrt_t = st;
  matrix_cache.inv_sqrt_t = 1.0 / st;
  matrix_cache.half_inv_t = 0.5 / t;
  for (int i = 1; i <= nc; ++i)
    f.sqrt_at_mix(i) = ((1.0 + f.eos_m(i)) / st - f.inv_sqrt_tc(i) * f.eos_m(i)) * f.sqrt_ac(i);
  int k = 0;
  for (int i = 1; i <= nc; ++i) {
    for (int j = i; j <= nc; ++j) {
      ++k;
      const double a = 2.0 * (1.0 - f.kij_work(k)) * f.sqrt_at_mix(i) * f.sqrt_at_mix(j);
      f.aij2(i, j) = a;
      f.aij2(j, i) = a;
    }
  }
}

double alpha_slope(int code, double w) {
  if (code == 1) return 0.48 + 1.574 * w - 0.176 * w * w;
  if (code == 3 && w > 0.49)
    return 0.379642 + 1.48503 * w - 0.164423 * w * w + 0.016666 * w * w * w;
  return 0.37464 + 1.54226 * w - 0.26992 * w * w;
}

}  // namespace

bool temperature_differs(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) != std::bit_cast<std::uint64_t>(b);
}

double critical_volume(double zcrit, double tc, double pc, double mw) {
  const double v = zcrit * kGasConstant * tc / pc;
  if (v >= 1e-12 || std::isnan(v)) return v;
  return (0.4808 + 0.06011 * mw + 1.076e-5 * mw * mw) * kFt3PerLbmolToCm3PerMol;
}

void eos_setup(int nc, int code, double t) {
  fluid_record& f = fluid;
  f.nc = nc;
  // The critical volume depends only on the definition part; the viscosity
  // models read it under every model code.
  for (int i = 1; i <= nc; ++i) f.vc(i) = critical_volume(f.zcrit(i), f.tc(i), f.pc(i), f.mw(i));

  if (code == 4 || code == 5) {
    f.eos_model = code;
    // Both models take the association tables of the sCPA set-up.
    cpa_eos_setup(nc);
    return;
  }
  if (code < 1 || code > 3) {
    // Not produced by the system: no model, the dispatcher returns Z = 0.
    f.eos_model = 6;
    return;
  }

  // Model and u
  f.eos_model = code - 1;
  const double u = (code == 1) ? 0.0 : 1.0;
  f.eos_u = u;
  // Roots of the volume polynomial, p = 1 + u, q = -u
  const double p = 1.0 + u;
  const double q = -u;
  f.delta2 = (p + std::sqrt(p * p - 4.0 * q)) / 2.0;
  f.delta1 = q / f.delta2;
  f.inv_delta_diff = 1.0 / (f.delta2 - f.delta1);
  // Omega constants through the cube root, taken as the power 1/3: the
  // stored constants of both families come out to the last bit that way.
  const double tt = std::pow((u + 3.0) + std::sqrt((u + 3.0) * (u + 3.0) - 8.0), 1.0 / 3.0);
  const double s = tt + 1.0 + 2.0 / tt;
  f.omega_b = 1.0 / (3.0 * s + u);
  f.sqrt_omega_a = f.omega_b * std::sqrt((s * s + 3.0 * u) * s + u * (u + 1.0));
  // Per-component terms
  for (int i = 1; i <= nc; ++i) {
    f.inv_sqrt_tc(i) = 1.0 / std::sqrt(f.tc(i));
    f.comp_flag(i) = 0;
    f.eos_b(i) = f.tc(i) * f.omega_b / f.pc(i);
    f.sqrt_ac(i) = f.tc(i) * f.sqrt_omega_a / std::sqrt(f.pc(i));
    f.eos_m(i) = alpha_slope(code, f.omega(i));
  }
  // Packed upper triangle of kij, row by row
  int k = 0;
  for (int i = 1; i <= nc; ++i)
    for (int j = i; j <= nc; ++j) f.kij_packed(++k) = f.kij(i, j);
  // Both caches, whatever temperature they held
  renew_terms(t);
  renew_matrix(t);
}

void eos_temp_terms(double t) {
  if (temperature_differs(t, term_cache.t)) renew_terms(t);
}

void eos_temp_matrix(double t) {
  if (temperature_differs(t, matrix_cache.t)) renew_matrix(t);
}

void get_component_props(int i, double& tc, double& pc, double& omega, int& flag) {
  tc = fluid.tc(i);
  pc = fluid.pc(i);
  omega = fluid.omega(i);
  flag = fluid.comp_flag(i);
}

void floor_composition(int n, VecView<const double> src, VecView<double> dst) {
  for (int i = 1; i <= n; ++i) {
    const double v = src(i);
    dst(i) = (std::fabs(v) < 1e-50) ? 1e-50 : v;
  }
}

}  // namespace varnok
