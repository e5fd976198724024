#include "equilibrium/phase_basics.h"

#include "thermo/phase_properties.h"

namespace varnok {

void wilson_ln_k(int nc, double t, double p, double c, CompVec& ln_k) {
  for (int i = 1; i <= nc; ++i)
    ln_k(i) = wilson_ln_k(fluid.tc(i), fluid.pc(i), fluid.omega(i), t, p, c);
}

double molar_density(int nc, const CompVec& x, double z_factor, double t, double p) {
  double zs = z_factor, density = 0.0, mm = 0.0, volume = 0.0;
  int st = 0;
  volume_translated_density(nc, x.view(), zs, t, p, density, mm, volume, st);
  return (st == 0 && volume > 0.0) ? 1.0 / volume : 0.0;
}

void saturation_system(int nc, const SatVec& u, const CompVec& w, double sw, double p, double p_w,
                       const saturation_phase& incipient, const saturation_phase& feed, SatMat& jac,
                       SatVec& f) {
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
