// The one driver of the two least-squares fits: the regression of selected
// data and the plus-fraction gamma fit, with the regression's iteration
// report on the regression log and the "Text output" page.
#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "regression/lm_solver.h"

namespace varnok {

// The regression log's scratch channel: opened by "Regress selected data"
// before it calls the driver, appended to by every iteration report.
inline constexpr int kRegressionLogChannel = 14;

// The residual functions the driver chooses between by regression_active.
// Their owners bind them (the objective and the gamma fit sit above this
// library); an unbound one makes the driver return info 0 without running.
struct regression_residuals_record {
  lm_residual objective;  // regression of selected data
  lm_residual gamma_fit;  // plus-fraction gamma fit
};
extern regression_residuals_record regression_residuals;

// m residuals, n parameters from x(1..n), which is read only. info: the
// solver's outcome (8 reported as 4), 0 when n < 1 or n > m; also 0 when the
// final evaluation at the solution fails (a negative flag, whose stop has set
// the shared message text, or a flag of 1 or 10 left by a failed simulation,
// for which the regression of selected data sets it here). After a positive info the residual
// function's last evaluation was at the returned solution, so its side
// effects (the fitted fluid, the fit's stores) belong to it.
// regression_active is false on every return. The regression of selected
// data takes difference steps of 1e-4 of each parameter (epsfcn 1e-8), the
// gamma fit the solver's finest (epsfcn 0). bounds: the limits the residual
// function holds its parameters to (none when null); the solver keeps its
// points inside them, so the solution is what the residual function applies.
void regression_driver(int m, int n, VecView<const double> x, int& info,
                       const lm_bounds* bounds = nullptr);

// Whether the driver's last run accepted a step; false when it returned
// without running or accepted none (its solution is then the start).
bool regression_moved();

// Whether the last run's solution has every parameter on one of the limits
// it was given; false for a run without limits.
bool regression_on_limits();

// The report of one outer iteration as the regression log holds it: 4 + n
// records and an empty one, each ending in "|" and two blanks.
std::vector<std::string> regression_report_lines(int iter, double fnorm, VecView<const double> x);

}  // namespace varnok
