// The LBC correlation written out from the literature, for checking the
// program's viscosities against.
#pragma once

#include <cmath>

#include "core/app_settings.h"
#include "thermo/fluid_record.h"
#include "thermo/fugacity.h"

namespace varnok::test {

constexpr double kGasR = 82.0575;  // cm3 atm/(mol K)

// The LBC correlation with the standard coefficients, written out from
// the phase's composition x and its unshifted compressibility factor z at t,
// p, with the Peneloux shift of the model's cubic family.
inline double lbc_reference(int nc, const CompVec& x, double z, double t, double p) {
  const int code = app_settings.eos_code;
  const double omega_b = code == 1 || code == 4 ? 0.08664034996495772 : 0.07779607390388846;
  double shift = 0.0, pm = 0.0, mm = 0.0, tm = 0.0, s = 0.0, g = 0.0, vcm = 0.0;
  for (int i = 1; i <= nc; ++i) {
    shift += x(i) * fluid.vshift(i) * omega_b * kGasR * fluid.tc(i) / fluid.pc(i);
    const double tr = t / fluid.tc(i);
    const double xi = std::pow(fluid.tc(i), 1.0 / 6.0) /
                      (std::sqrt(fluid.mw(i)) * std::pow(fluid.pc(i), 2.0 / 3.0));
    const double mu_star = tr < 1.5 ? 34e-5 * std::pow(tr, 0.94) / xi
                                    : 17.78e-5 * std::pow(4.58 * tr - 1.67, 0.625) / xi;
    pm += x(i) * fluid.pc(i);
    mm += x(i) * fluid.mw(i);
    tm += x(i) * fluid.tc(i);
    s += x(i) * std::sqrt(fluid.mw(i));
    g += x(i) * std::sqrt(fluid.mw(i)) * mu_star;
    vcm += x(i) * fluid.vc(i);
  }
  const double v = z * kGasR * t / p - shift;
  const double xi_m = std::pow(tm, 1.0 / 6.0) / (std::sqrt(mm) * std::pow(pm, 2.0 / 3.0));
  const double rr = vcm / v;
  const double q = 0.1023 + 0.023364 * rr + 0.058533 * rr * rr - 0.040758 * rr * rr * rr +
                   0.0093324 * rr * rr * rr * rr;
  return g / s + (std::pow(q, 4) - 1e-4) / xi_m;
}

// The phase x alone at t, p: its root of lowest Gibbs energy (unshifted Z).
inline double own_root_z(int nc, const CompVec& x, double t, double p) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, z, x, lnphi, dt, dp, dn, aux);
  return z;
}

}  // namespace varnok::test
