#include "regression/regr_residual.h"

#include <cmath>

namespace varnok {

void regr_residual(const double& measured, const double& simulated, const double& weight,
                   double& residual, double& deviation) {
  deviation = measured >= 1e-6 ? (simulated - measured) / (measured + 1e-15) : 100.0 * simulated;
  residual = deviation * weight;
  if (std::isnan(residual) || residual < -10000.0 || residual > 10000.0) residual = 100.0;
}

void regr_residual_entry(const double& measured, const double& simulated, const double& weight,
                         double& residual, double& deviation) {
  regr_residual(measured, simulated, weight, residual, deviation);
}

}  // namespace varnok
