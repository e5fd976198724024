// Small shared numerics: dense LU, normalisation, parabola slope, the
// Rachford-Rice split and the restricted (trust-region) Newton step with its
// symmetric solver. All work in place on caller arrays (1-based, matrices by
// columns with leading dimension lda) and allocate nothing.
#pragma once

#include "core/arrays.h"

namespace varnok {

// LU with partial pivoting in Crout order; the diagonal receives the
// reciprocal pivots. status: 0, or the first column without a non-zero
// (finite) pivot candidate; that column keeps its diagonal row and the
// factors are then not usable.
void lu_factor(int lda, int n, VecView<int> ipvt, MatView<double> a, int& status);
void lu_factor(int lda, int n, VecView<int> ipvt, MatView<double> a);

// Solves A x = b with the factors of lu_factor; b is replaced by x.
void lu_solve(int lda, int n, VecView<const int> ipvt, MatView<const double> a, VecView<double> b);

// The same for the first nrhs columns of b (n rows, b's own leading
// dimension), each column as lu_solve would leave it.
void lu_solve_many(int lda, int n, VecView<const int> ipvt, MatView<const double> a,
                   MatView<double> b, int nrhs);

// Systems up to this order are back-substituted from a gathered row.
inline constexpr int kLuRowBuffer = 256;

// x := x/(sum x + 1e-50); sum := that divisor (1e-50 for n <= 0).
void normalize_comp(int n, VecView<double> x, double& sum);

// Slope at x(3) of the parabola through the three points.
void quad_slope3(VecView<const double> x, VecView<const double> y, double& slope);

// Vapour fraction beta (start value in, result out) and the phase
// compositions for K_i = exp(lnk_i), nc at most MAXNC. Non-finite data give
// the trivial split beta = 0, xl = yv = z.
void rachford_rice(int nc, VecView<double> xl, VecView<double> yv, VecView<const double> z,
                   VecView<const double> lnk, double& beta);
// One Newton step on the Rachford-Rice function from beta: the next beta.
double rachford_rice_newton(int nc, VecView<const double> z, VecView<const double> lnk,
                            double beta);
// The phase compositions of the split at beta.
void rachford_rice_phases(int nc, VecView<const double> z, VecView<const double> lnk, double beta,
                          VecView<double> xl, VecView<double> yv);

// Symmetric elimination without pivoting on the upper triangle: mode 1
// factor, 2 solve, any other value both. status (written by the factor
// only): 0, or 1 on an exactly zero pivot.
void lin_solve(int lda, int n, MatView<double> a, VecView<double> b, int mode, int& status);

// Step d with (H + lam I) d = g and |d| close to r (relative tolerance tol on
// |d|^2); lam in: start shift, out: the shift used. u: work, (H + lam I)^-1 d
// where the shift was searched. dnorm = |d|. A non-finite step returns at
// once (dnorm not finite).
void newton_step(int n, int lda, MatView<const double> h, MatView<double> hs,
                 VecView<const double> g, double r, double tol, double& lam, VecView<double> d,
                 VecView<double> d2, VecView<double> u, double& dnorm);

}  // namespace varnok
