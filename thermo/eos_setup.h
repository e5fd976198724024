// Equation-of-state set-up and its two temperature caches.
//
// eos_setup turns the definition part of `fluid` into the terms the cubic
// fugacity routines read. The caches hold the temperature-dependent terms;
// a cache is renewed when the temperature differs from its cached value in
// any bit (so -0.0, NaN and a changed T are all new), never by tolerance.
#pragma once

#include "core/arrays.h"

namespace varnok {

inline constexpr double kGasConstant = 82.0575;  // R, cm3 atm/(mol K)
// Omega_b of the co-volume b = Omega_b R Tc / Pc: SRK (and sCPA), and the
// Peng-Robinson forms (and the water and salt model).
inline constexpr double kOmegaBSrk = 0.08664034996495772;
inline constexpr double kOmegaBPr = 0.07779607390388846;

// Term cache (sqrt_at, sqrt_at_dt, sqrt_at_dt2 of fluid) and its extras.
struct eos_term_cache {
  double t = 0.0;               // temperature of the cached terms, K (bit pattern is the key)
  double half_inv_t = 0.0;      // 1/(2T), 1/K
  double sqrt_t = 0.0;          // sqrt(T), K^1/2
  double minus_3half_inv_t = 0.0;  // -3/(2T), 1/K
};

// Matrix cache (kij_work, sqrt_at_mix, aij2 of fluid) and its extras.
struct eos_matrix_cache {
  double t = 0.0;           // temperature of the cached matrix, K
  double sqrt_t = 0.0;      // sqrt(T), K^1/2
  double inv_sqrt_t = 0.0;  // 1/sqrt(T), K^-1/2
  double half_inv_t = 0.0;  // 1/(2T), 1/K
};

extern eos_term_cache term_cache;
extern eos_matrix_cache matrix_cache;

// Set-up for nc components, settings code (1 SRK, 2 PR76, 3 PR78, 4 sCPA,
// 5 water and salt model) and temperature T (K). Always renews both caches
// for the cubic codes.
void eos_setup(int nc, int code, double t);

// Renew the term cache when t differs (in bits) from its temperature.
void eos_temp_terms(double t);
// Renew the matrix cache when t differs (in bits) from its temperature.
void eos_temp_matrix(double t);

// True when a and b differ in their bit pattern.
bool temperature_differs(double a, double b);

void get_component_props(int i, double& tc, double& pc, double& omega, int& flag);

// dst := src with every |value| < 1e-50 replaced by +1e-50 (NaN copied as is).
void floor_composition(int n, VecView<const double> src, VecView<double> dst);

// Critical volume, cm3/mol, from zcrit, tc (K), pc (atm); falls back to the
// molar-mass correlation (ft3/lb-mol converted to cm3/mol) when zcrit gives
// no positive volume.
double critical_volume(double zcrit, double tc, double pc, double mw);

}  // namespace varnok
