#include "regression/regression_driver.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "regression/regression_settings.h"
#include "stores/scratch_text.h"
#include "stores/text_page.h"

namespace varnok {

regression_residuals_record regression_residuals;

namespace {

constexpr const char* kLineEnd = "|  ";

// The regression of selected data differences residuals of iterative
// simulations (saturation points, flashes, the MMP's tie-line solutions),
// which hold a few digits short of the double's: a step of 1e-4 of a
// multiplier stays clear of that noise and still resolves the curvature.
// The gamma fit keeps the finest step.
constexpr double kSelectedDataEpsfcn = 1e-8;

// Whether the last run accepted a step, and ended with every parameter on a
// limit.
bool last_run_moved = false;
bool last_run_on_limits = false;

// F12.6, or twelve asterisks for a value that is not a finite number.
std::string report_f(double v) {
  return std::isfinite(v) ? fmt_f(v, 12, 6) : std::string(12, '*');
}

// The last outer iteration reported, so that the report can end with the
// solution when the solver stopped on a step it did not report.
struct last_report_record {
  int iter = 0;
  std::vector<double> x;
};
last_report_record last_report;

void write_iteration_report(int iter, double fnorm, VecView<const double> x) {
  last_report.iter = iter;
  last_report.x.assign(x.data(), x.data() + x.size());
  for (const std::string& line : regression_report_lines(iter, fnorm, x))
    write_scratch(kRegressionLogChannel, line);
  int length = 0;
  load_scratch_text(kRegressionLogChannel, length, 0);
  set_text_window(text_buffer, -1, length < 0 ? 0 : length);
}

// Ends every return: the window of a regression of selected data closes.
struct driver_exit {
  ~driver_exit() {
    regression_active = false;
    set_lm_iteration_report(nullptr);
  }
};

}  // namespace

bool regression_moved() { return last_run_moved; }

bool regression_on_limits() { return last_run_on_limits; }

std::vector<std::string> regression_report_lines(int iter, double fnorm, VecView<const double> x) {
  std::vector<std::string> lines;
  lines.push_back("Iteration #      = " + fmt_i(iter, 4) + kLineEnd);
  lines.push_back("Sum of squares   = " + report_f(fnorm * fnorm) + kLineEnd);
  lines.push_back("Average error(%) = " + report_f(regression_setup.regr_average_error) +
                  kLineEnd);
  lines.push_back(std::string("Modifiers        =  ") + kLineEnd);
  for (std::ptrdiff_t j = 1; j <= x.size(); ++j) lines.push_back(report_f(x(j)) + kLineEnd);
  lines.push_back(kLineEnd);
  return lines;
}

void regression_driver(int m, int n, VecView<const double> x, int& info,
                       const lm_bounds* bounds) {
  const driver_exit on_return;
  info = 0;
  last_run_moved = false;
  last_run_on_limits = false;
  const lm_residual& fcn =
      regression_active ? regression_residuals.objective : regression_residuals.gamma_fit;
  if (!fcn || n < 1 || n > m || x.size() < n) return;

  DynVec<double> xw(n), fvec(m);
  DynMat<double> fjac(m, n);
  DynVec<int> ipvt(n);
  for (int j = 1; j <= n; ++j) xw(j) = x(j);
  last_report = last_report_record{};
  if (regression_active) set_lm_iteration_report(write_iteration_report);

  int nfev = 0, njev = 0;
  const double epsfcn = regression_active ? kSelectedDataEpsfcn : 0.0;
  lm_minimize(fcn, m, n, xw, fvec, 0.0001, 0.0001, 0.0, 200 * (n + 1), epsfcn, 1, 100.0, 0, info,
              nfev, njev, fjac, ipvt, bounds);
  if (info == 8) info = 4;
  if (bounds && info > 0) {
    last_run_on_limits = true;
    for (int j = 1; j <= n && last_run_on_limits; ++j)
      last_run_on_limits = xw(j) <= bounds->lower(j) || xw(j) >= bounds->upper(j);
  }
  // Every trial point rejected leaves the start in place, bit for bit.
  for (int j = 1; j <= n && !last_run_moved; ++j) last_run_moved = xw(j) != x(j);
  if (info <= 0) return;

  // The solver's last evaluation may be a rejected trial point or a
  // perturbed Jacobian column; evaluate once more at the solution so that
  // what the residual function leaves in place belongs to it. A flag left
  // above 0 is a failed simulation, below 0 a stop.
  int flag = 0;
  set_lm_iteration_report(nullptr);
  fcn(m, n, xw.view(), fvec.view(), flag);
  if (flag != 0) {
    info = 0;
    // A stop has set its own text; a failed simulation is named here.
    if (flag > 0 && regression_active)
      set_message(" A simulation failed at the solution of the regression (status " +
                  std::to_string(flag) + ")|| Please check the selected experiments");
    return;
  }
  // The report ends with the solution the fluid now holds.
  if (regression_active) {
    bool reported = static_cast<int>(last_report.x.size()) == n;
    for (int j = 1; j <= n && reported; ++j) reported = last_report.x[std::size_t(j - 1)] == xw(j);
    if (!reported) {
      double sum = 0.0;
      for (int i = 1; i <= m; ++i) sum += fvec(i) * fvec(i);
      write_iteration_report(last_report.iter + 1, std::sqrt(sum), xw.view());
    }
  }
}

}  // namespace varnok
