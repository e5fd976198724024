// The weighted relative residual of one measured value, shared by the
// regression objective and the comparison with measured data.
#pragma once

namespace varnok {

// deviation := (simulated - measured) / (measured + 1e-15) when measured is
// at least 1e-6, else 100 simulated; residual := deviation x weight, or 100
// when that is not a number or lies outside -10000 .. 10000. The deviation
// itself is not limited.
void regr_residual(const double& measured, const double& simulated, const double& weight,
                   double& residual, double& deviation);
// The same operation under the entry the comparison calls.
void regr_residual_entry(const double& measured, const double& simulated, const double& weight,
                         double& residual, double& deviation);

}  // namespace varnok
