#include "miscibility/slimtube_relperm.h"

namespace varnok {

relperm_params_record relperm_params;

namespace {

double int_power(double base, int n) {
  double r = 1.0;
  for (int k = 0; k < n; ++k) r *= base;
  return r;
}

}  // namespace

void relperm_gas(const double& sg, double& krg) {
  const relperm_params_record& r = relperm_params;
  // With sor = 1 the curve has no value; no caller uses it there.
  const double s = sg / (1.0 - r.sor);
  krg = (s > 1.0) ? 1.0 : r.krge * int_power(s, r.n_gas);
}

void relperm_oil(const double& so, double& kro) {
  const relperm_params_record& r = relperm_params;
  const double d = so - r.sor;
  kro = (d > 0.0) ? r.kroe * int_power(d / (1.0 - r.sor), r.n_oil) : 0.0;
}

}  // namespace varnok
