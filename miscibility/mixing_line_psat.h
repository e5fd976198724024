// Saturation point of one mixture on the mixing line z + s d of an oil z and
// an injection gas (d = gas - z), in the variables X = (ln K_1..ln K_nc,
// ln P, s), K_i = w_i / zmix_i for the incipient phase w.
//
// Equations: nc equal fugacities of the mixture and w, the incipient phase
// summing to one, and one specified variable (mode 0: s = S; mode 2: X_idx = S).
// The fugacities of the mixture go to fluid.eos_out1, those of the incipient
// phase to fluid.eos_out2; the Jacobian reads them back. The fluid must be
// set up with a cubic eos_setup at T.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kMixingDim = MAXNC + 2;  // nc + 2 variables at most
using mixing_vec = Vec<double, kMixingDim>;
using mixing_mat = Mat<double, kMixingDim, kMixingDim>;

// t: K; z, d: base composition and mixing direction over 1..nc; zmix out:
// the normalised mixture; F out: nc + 2 residuals; norm: their 2-norm.
void mixing_psat_residual(int nc, double t, const CompVec& z, const CompVec& d, const mixing_vec& x,
                          CompVec& zmix, int mode, double s_spec, int idx, mixing_vec& f,
                          double& norm);

// The Jacobian of the residuals at x, from the zmix and the fugacities of the
// residual call made at the same x. Exact where sum K_j zmix_j = 1.
void mixing_psat_jacobian(int nc, const mixing_vec& x, const CompVec& zmix, int mode, int idx,
                          const CompVec& d, mixing_mat& jac);

// Newton iteration from x (in/out). status: the number of iterations (1 to
// 99) when converged; -1 the trivial solution (also a singular Jacobian at
// ln K = 0); -2 divergence (residual or step norm above 100, not finite, a
// failed evaluation or a singular Jacobian elsewhere); -3 a pressure outside 0.01 to 3000 atm; -4
// no convergence in 100 iterations. A failed iteration leaves x at its last iterate.
void mixing_psat_newton(int nc, double t, const CompVec& z, const CompVec& d, mixing_vec& x,
                        int mode, double s_spec, int idx, int& status);

}  // namespace varnok
