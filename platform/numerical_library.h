// The few standard numerical operations that the characterization, the
// lumping and the saturation-pressure match take from a numerical library,
// under the names those callers use. Bound to GSL; none of them ends the
// process, and none reports a status: a value that cannot be improved is
// returned as it is.
#pragma once

#include <functional>

#include "core/arrays.h"

namespace varnok {

using scalar_function = std::function<double(double)>;

// Gamma(a).
double DGAMMA(double a);
// P(x; a): the regularised lower incomplete gamma function.
double DGAMDF(double x, double a);
// The x with P(x; a) = p.
double DGAMIN(double p, double a);

// Adaptive Gauss-Kronrod integral of f over [a, b]; irule 1..6 picks the
// 15..61-point rule (2: 21 points). The value is returned also when the
// accuracy asked for is not reached; errest is the error estimate.
void DQDAG(const scalar_function& f, double a, double b, double errabs, double errrel, int irule,
           double& result, double& errest);

// Points qx(1..n), ascending, and weights qw(1..n) of an n-point Gauss rule.
// Weight code 6 is the generalised Gauss-Laguerre rule x^alpha e^-x on
// (0, infinity); betaw is the rule's scale (1: e^-x itself). Fixed points
// are not supported (nfix must be 0). Another code or nfix leaves qx and qw
// at zero.
void DGQRUL(int n, int iweigh, double alpha, double betaw, int nfix, VecView<double> qx,
            VecView<double> qw);

// Golden-section minimisation of f on the closed interval [a, b]: xmin is
// the point of the smallest value found, the ends included, and [a, b] the
// last bracket. tol is the length of the final bracket; 0 narrows it until
// it no longer shrinks in double precision (at most kGoldenSectionCap steps).
inline constexpr int kGoldenSectionCap = 200;
void DUVMGS(const scalar_function& f, double& a, double& b, double tol, double& xmin);
// Steps the last DUVMGS call took.
int golden_section_steps();

// Error handling of the library: (0, 0, 0) means no message and no stop for
// any severity, which is all the callers ask for. Any call switches GSL's
// aborting handler off.
void ERSET(int iersvr, int ipact, int isact);

}  // namespace varnok
