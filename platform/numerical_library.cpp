#include "platform/numerical_library.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <limits>
#include <memory>

namespace varnok {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
int last_golden_steps = 0;

// GSL's default handler aborts; every entry point here makes sure it is off
// before calling into the library.
void quiet_gsl() {
  static const bool done = [] {
    gsl_set_error_handler_off();
    return true;
  }();
  (void)done;
}

double call_function(double x, void* params) {
  return (*static_cast<const scalar_function*>(params))(x);
}

}  // namespace

double DGAMMA(double a) {
  quiet_gsl();
  gsl_sf_result r;
  return gsl_sf_gamma_e(a, &r) == GSL_SUCCESS ? r.val : kNaN;
}

double DGAMDF(double x, double a) {
  quiet_gsl();
  if (x <= 0.0) return 0.0;
  gsl_sf_result r;
  return gsl_sf_gamma_inc_P_e(a, x, &r) == GSL_SUCCESS ? r.val : kNaN;
}

double DGAMIN(double p, double a) {
  quiet_gsl();
  return gsl_cdf_gamma_Pinv(p, a, 1.0);
}

void DQDAG(const scalar_function& f, double a, double b, double errabs, double errrel, int irule,
           double& result, double& errest) {
  quiet_gsl();
  constexpr std::size_t kLimit = 500;
  const int key = irule >= 1 && irule <= 6 ? irule : 2;  // GSL_INTEG_GAUSS15 .. 61 are 1 .. 6
  std::unique_ptr<gsl_integration_workspace, void (*)(gsl_integration_workspace*)> work(
      gsl_integration_workspace_alloc(kLimit), gsl_integration_workspace_free);
  result = 0.0;
  errest = 0.0;
  if (!work) return;
  gsl_function fn{&call_function, const_cast<scalar_function*>(&f)};
  gsl_integration_qag(&fn, a, b, errabs, errrel, kLimit, key, work.get(), &result, &errest);
}

void DGQRUL(int n, int iweigh, double alpha, double betaw, int nfix, VecView<double> qx,
            VecView<double> qw) {
  quiet_gsl();
  for (std::ptrdiff_t i = 1; i <= qx.size(); ++i) qx(i) = 0.0;
  for (std::ptrdiff_t i = 1; i <= qw.size(); ++i) qw(i) = 0.0;
  if (n < 1 || iweigh != 6 || nfix != 0 || qx.size() < n || qw.size() < n) return;
  // Laguerre on (a, infinity) with weight (x - a)^alpha e^(-b (x - a)).
  const double scale = betaw > 0.0 ? betaw : 1.0;
  std::unique_ptr<gsl_integration_fixed_workspace, void (*)(gsl_integration_fixed_workspace*)>
      work(gsl_integration_fixed_alloc(gsl_integration_fixed_laguerre, n, 0.0, scale, alpha, 0.0),
           gsl_integration_fixed_free);
  if (!work) return;
  const double* nodes = gsl_integration_fixed_nodes(work.get());
  const double* weights = gsl_integration_fixed_weights(work.get());
  for (int i = 1; i <= n; ++i) {
    qx(i) = nodes[i - 1];
    qw(i) = weights[i - 1];
  }
}

void DUVMGS(const scalar_function& f, double& a, double& b, double tol, double& xmin) {
  // A closed-interval search: GSL's minimisers need an interior point below
  // both ends and fail on a monotone function, where the end is the answer.
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  if (b < a) std::swap(a, b);
  double fa = f(a), fb = f(b);
  double best_x = fa <= fb ? a : b;
  double best_f = std::min(fa, fb);
  auto note = [&](double x, double fx) {
    if (fx < best_f || std::isnan(best_f)) {
      best_f = fx;
      best_x = x;
    }
  };
  double c = b - ratio * (b - a), d = a + ratio * (b - a);
  double fc = f(c), fd = f(d);
  note(c, fc);
  note(d, fd);
  int steps = 0;
  while (steps < kGoldenSectionCap) {
    const double width = b - a;
    if (tol > 0.0 ? width <= tol : !(c > a && d < b && c < d)) break;
    ++steps;
    if (fc <= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - ratio * (b - a);
      fc = f(c);
      note(c, fc);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + ratio * (b - a);
      fd = f(d);
      note(d, fd);
    }
    if (tol <= 0.0 && b - a >= width) break;  // no longer shrinks
  }
  last_golden_steps = steps;
  xmin = best_x;
}

int golden_section_steps() { return last_golden_steps; }

void ERSET(int /*iersvr*/, int /*ipact*/, int /*isact*/) { quiet_gsl(); }

}  // namespace varnok
