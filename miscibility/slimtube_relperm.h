// Corey relative permeabilities of the slimtube, with integer exponents.
#pragma once

namespace varnok {

struct relperm_params_record {
  double sor = 0.0;   // residual oil saturation
  double krge = 0.0;  // end-point relative permeability of gas
  double kroe = 0.0;  // end-point relative permeability of oil
  int n_gas = 2;      // Corey exponent of gas
  int n_oil = 2;      // Corey exponent of oil
};
extern relperm_params_record relperm_params;

// krg = krge (sg / (1 - sor))^n_gas, and 1 beyond sg = 1 - sor.
void relperm_gas(const double& sg, double& krg);
// kro = kroe ((so - sor) / (1 - sor))^n_oil, 0 at and below so = sor.
void relperm_oil(const double& so, double& kro);

}  // namespace varnok
