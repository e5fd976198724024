// Levenberg-Marquardt least squares with a forward-difference Jacobian.
//
// The classic MINPACK method (lmdif with lmpar, qrfac, qrsolv, enorm and
// fdjac2), with these changes: the Jacobian evaluations are counted, the
// Levenberg-Marquardt parameter restarts from 10 at every outer iteration,
// a run ends with info 5 when its iteration counter reaches 100, the print
// call (iflag 0) is made once at the end when nprint > 0, and an optional
// iteration report hook is called at the head of each outer iteration, and
// a run may be given limits that its points keep inside (lm_bounds).
// Scaling is always taken from the Jacobian's column norms (mode 2 refused).
#pragma once

#include <functional>

#include "core/arrays.h"

namespace varnok {

// Residual function: fill fvec(1..m) at x(1..n). iflag is 1 for the start
// and trial points, 2 for the Jacobian columns, 0 for the final print call;
// leaving it negative stops the run (info becomes that value).
using lm_residual =
    std::function<void(int m, int n, VecView<const double> x, VecView<double> fvec, int& iflag)>;

// Called at the head of every outer iteration while set: iteration counter
// (accepted steps + 1), residual norm and current parameters. The regression
// driver installs it while a regression of selected data runs.
using lm_iteration_report = std::function<void(int iter, double fnorm, VecView<const double> x)>;
void set_lm_iteration_report(lm_iteration_report hook);

// Limits a run keeps its parameters inside: lower(j) <= x(j) <= upper(j),
// an infinite limit being none. A residual function that limits its
// parameters itself (a multiplier held to 0.9 .. 1.1) passes its limits, so
// that no step leaves them: a step that would is shortened to the limit, a
// difference is taken into the box, and a parameter on a limit whose
// gradient or step points out of the box has its column left out, so the fit
// goes on along the others (every parameter so held: info 4). The caller
// passes them (the regression of selected data); a run without them is the
// published one.
struct lm_bounds {
  DynVec<double> lower, upper;  // n each
};

// One solver run. x: start in, last accepted point out (its first n
// elements are used; a shorter x is improper input). fvec, fjac and ipvt
// are sized by the run: m, m x n (the QR data of the last Jacobian), n.
// info: 0 improper input, 1..8 as MINPACK (5 also for 100 iterations),
// negative when the residual function stopped the run. bounds: none when
// null (a start outside given bounds is moved onto them).
void lm_minimize(const lm_residual& fcn, int m, int n, DynVec<double>& x, DynVec<double>& fvec,
                 double ftol, double xtol, double gtol, int maxfev, double epsfcn, int mode,
                 double factor, int nprint, int& info, int& nfev, int& njev, DynMat<double>& fjac,
                 DynVec<int>& ipvt, const lm_bounds* bounds = nullptr);

// Short driver: ftol = xtol = tol, gtol = 0, epsfcn = 0, maxfev 200 (n + 1),
// mode 1, factor 100, no print call; info 8 is reported as 4.
void lm_minimize_simple(const lm_residual& fcn, int m, int n, DynVec<double>& x,
                        DynVec<double>& fvec, double tol, int& info, DynVec<int>& ipvt);

// Euclidean norm of x(1..n) without destructive underflow or overflow.
double lm_enorm(int n, VecView<const double> x);

// Householder QR with optional column pivoting of the m x n matrix a
// (overwritten); rdiag: diagonal of R; acnorm: norms of the input columns.
void lm_qrfac(int m, int n, MatView<double> a, bool pivot, VecView<int> ipvt, VecView<double> rdiag,
              VecView<double> acnorm);

// Levenberg-Marquardt parameter for the QR data in r (upper n x n part,
// leading dimension r.ld()); returns par, the step x (before the caller's
// sign change) and sdiag, the diagonal of S. At most 10 iterations.
void lm_lmpar(int n, MatView<double> r, VecView<const int> ipvt, VecView<const double> diag,
              VecView<const double> qtb, double delta, double& par, VecView<double> x,
              VecView<double> sdiag);

}  // namespace varnok
