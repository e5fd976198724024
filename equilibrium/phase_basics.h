// The small physics that the flash, stability and saturation solvers share:
// Wilson K-values, a molar density from Z, the capillary pressure, a finite
// check and the Jacobian of the saturation equations.
#pragma once

#include <cmath>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Wilson ln K_i = ln(Pc_i / P) + c (1 + omega_i)(1 - Tc_i / T) of one
// component at one pressure, with the parts that do not depend on T formed
// once, for searches in T; tc K, pc atm, t K, p atm. The constant c is the
// solver's: one of the kWilson constants below.
struct wilson_term {
  double ln_ratio = 0.0;  // ln(Pc / P)
  double slope = 0.0;     // c (1 + omega)
  double tc = 0.0;
  double ln_k(double t) const { return ln_ratio + slope * (1.0 - tc / t); }
};
// The Wilson constants c the solvers start from, one per convention: the
// two-phase flash and the stability trials; the envelope's first point and
// the capillary line's and pore saturation point's trials; the tie-line
// starts of the miscibility calculations (and the pore flash's
// substitution).
inline constexpr double kWilsonFlash = 5.37;
inline constexpr double kWilsonEnvelope = 5.373;
inline constexpr double kWilsonTieLine = 5.371;

// Reduced Gibbs energies (G / RT) of two roots closer than this count as
// equal.
inline constexpr double kGibbsTie = 1e-10;

inline wilson_term wilson_term_at(double tc, double pc, double omega, double p, double c) {
  return {std::log(pc / p), c * (1.0 + omega), tc};
}

inline double wilson_ln_k(double tc, double pc, double omega, double t, double p, double c) {
  return wilson_term_at(tc, pc, omega, p, c).ln_k(t);
}

// The Wilson K itself, formed as (Pc / P) exp(...) so that callers that
// compare K-values keep the bits of that form.
inline double wilson_k(double tc, double pc, double omega, double t, double p, double c) {
  return (pc / p) * std::exp(c * (1.0 + omega) * (1.0 - tc / t));
}

// The ln form for components 1..nc of `fluid`.
void wilson_ln_k(int nc, double t, double p, double c, CompVec& ln_k);

// Volume-shifted molar density (mol/cm3) of x at (t K, p atm) from its
// unshifted compressibility factor; 0 when it cannot be formed.
double molar_density(int nc, const CompVec& x, double z_factor, double t, double p);

// Volume-shifted mass density of x at (t K, p atm), as
// volume_translated_density gives it, from its unshifted compressibility
// factor; 0 when it cannot be formed.
double mass_density(int nc, const CompVec& x, double z_factor, double t, double p);

// Capillary pressure 2 sigma / r in atm; sigma in mN/m, r in m.
inline double capillary_pressure_atm(double sigma, double r) {
  return 2.0 * sigma * 0.001 / r / 101325.0;
}

// A phase held in a pore below the other phase's pressure, ln_above = ln(p_other / p) > 0,
// may stand on its liquid root where its vapour root's reduced Gibbs energy at p is lower:
// as a vapour it would stand beside the other phase at p_other, which costs the vapour root
// the work of that difference, int v dP / RT, about its Z (z_vapour, at p) times ln_above.
// The liquid root is its own while the Gibbs-energy gap stays below this.
inline double pore_root_allowance(double z_vapour, double ln_above) {
  return ln_above > 0.0 ? z_vapour * ln_above : 0.0;
}

// Whether v(1..n) are all finite.
template <class V>
bool all_finite(const V& v, int n) {
  for (int i = 1; i <= n; ++i)
    if (!std::isfinite(v(i))) return false;
  return true;
}

// The unknowns of a saturation point solved by Newton: ln K_1..ln K_nc of
// the incipient phase and ln P.
inline constexpr int kSatDim = MAXNC + 1;
using SatVec = Vec<double, kSatDim>;
using SatMat = Mat<double, kSatDim, kSatDim>;

// One phase of the saturation equations as the fugacity routine gives it:
// ln phi, its pressure derivative (1/atm) and, for the incipient phase,
// n d ln phi_i / d n_j.
struct saturation_phase {
  const CompVec& lnphi;
  const CompVec& dlnphi_dp;
  const CompMat* dlnphi_dn = nullptr;
};

// The saturation equations in u = (ln K, ln P) for the feed z at P and the
// incipient phase w = z K (sum sw) at Pw = P + pcap (pcap signed, held fixed
// in the derivatives; 0 in the bulk):
// F_i = ln K_i + ln phi_i(w, Pw) + ln(Pw / P) - ln phi_i(z, P), F_n+1 = sum w - 1.
// Out: f = -F and jac = dF/du.
// Inline: it runs inside each Newton iteration of the saturation solvers.
inline void saturation_system(int nc, const SatVec& u, const CompVec& w, double sw, double p,
                              double p_w, const saturation_phase& incipient,
                              const saturation_phase& feed, SatMat& jac, SatVec& f) {
  const int n1 = nc + 1;
  const double ln_ratio = p_w == p ? 0.0 : std::log(p_w / p);
  for (int i = 1; i <= nc; ++i) f(i) = -(u(i) + incipient.lnphi(i) + ln_ratio - feed.lnphi(i));
  f(n1) = -(sw - 1.0);
  const CompMat& dn = *incipient.dlnphi_dn;
  for (int j = 1; j <= nc; ++j) {
    const double dw = w(j) / sw;
    for (int i = 1; i <= nc; ++i) jac(i, j) = (i == j ? 1.0 : 0.0) + dn(i, j) * dw;
    jac(n1, j) = w(j);
  }
  // d/d ln P with Pw - P held: Pw moves with P.
  for (int i = 1; i <= nc; ++i)
    jac(i, n1) = p_w == p ? p * (incipient.dlnphi_dp(i) - feed.dlnphi_dp(i))
                          : p * incipient.dlnphi_dp(i) + p / p_w - 1.0 - p * feed.dlnphi_dp(i);
  jac(n1, n1) = 0.0;
}

}  // namespace varnok
