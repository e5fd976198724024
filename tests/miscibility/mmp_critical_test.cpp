// The MMP as a converged number: the pressure at which the controlling
// tie-line closes, against tie-lines of our own through the oil.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "miscibility/initial_tielines.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "tests/miscibility/mmp_fixtures.h"

namespace varnok {
namespace {

using namespace mmp_test;

CompVec comp(std::initializer_list<double> z) {
  CompVec v;
  int i = 0;
  for (double a : z) v(++i) = a;
  return v;
}

// Closing pressure of the tie-line whose extension passes through feed: negative
// flashes in rising pressure (the step halved where a solution fails or grows),
// then P = Pc + a2 L^2 + a3 L^3 through the solutions of length nearest 0.04,
// 0.02 and 0.01. A tie-line closes at a critical point, where dP/dL = 0.
double closing_pressure(int nc, const CompVec& feed, double t, double p0) {
  CompVec x, y;
  double beta = 0.5;
  int st = 0;
  mmp_tieline_newton_a(nc, feed, t, p0, beta, x, y, 0, st);
  EXPECT_EQ(st, 0) << "no tie-line through the feed at the start pressure";
  auto length = [&](const CompVec& a, const CompVec& b) {
    double s = 0.0;
    for (int j = 1; j <= nc; ++j) s += (a(j) - b(j)) * (a(j) - b(j));
    return std::sqrt(s);
  };
  std::vector<double> ps{p0}, ls{length(x, y)};
  double p = p0, dp = 10.0;
  while (dp > 1e-6 && ls.back() > 0.008) {
    CompVec xn = x, yn = y;
    double bn = beta;
    mmp_tieline_newton_a(nc, feed, t, p + dp, bn, xn, yn, 1, st);
    const double l = length(xn, yn);
    if (st == 0 && l > 0.005 && l < ls.back() && ls.back() - l < 0.01) {
      p += dp;
      x = xn, y = yn, beta = bn;
      ps.push_back(p);
      ls.push_back(l);
    } else {
      dp /= 2.0;
    }
  }
  double h[3], q[3];
  const double wanted[3] = {0.04, 0.02, 0.01};
  for (int n = 0; n < 3; ++n) {
    std::size_t best = 0;
    for (std::size_t j = 1; j < ls.size(); ++j)
      if (std::fabs(ls[j] - wanted[n]) < std::fabs(ls[best] - wanted[n])) best = j;
    h[n] = ls[best], q[n] = ps[best];
  }
  const double a11 = h[1] * h[1] - h[0] * h[0], a12 = std::pow(h[1], 3) - std::pow(h[0], 3);
  const double a21 = h[2] * h[2] - h[0] * h[0], a22 = std::pow(h[2], 3) - std::pow(h[0], 3);
  const double b1 = q[1] - q[0], b2 = q[2] - q[0], det = a11 * a22 - a12 * a21;
  const double a2 = (b1 * a22 - b2 * a12) / det, a3 = (a11 * b2 - a21 * b1) / det;
  return q[2] - a2 * h[2] * h[2] - a3 * std::pow(h[2], 3);
}

// Vaporizing drives, one with the pure light component as the gas and one
// through the injection-gas continuation: the MMP is where the tie-line
// through the oil closes, to a few parts in a million rather than to the
// 0.05 atm at which the estimate of the final approach settles.
TEST(MmpCritical, MmpIsTheClosingPressureOfTheOilTieline) {
  struct closing_case {
    const char* name;
    std::vector<int> codes;
    CompVec oil, gas;
  };
  const double t = 344.26;
  const std::vector<closing_case> cases = {
      {"C1 into C1/nC4/nC10", {kC1, kNC4, kNC10}, comp({0.3, 0.3, 0.4}), comp({1.0, 0.0, 0.0})},
      {"C1/C2 into C1/C2/nC4/nC10", {kC1, kC2, kNC4, kNC10}, comp({0.3, 0.05, 0.25, 0.4}),
       comp({0.97, 0.03, 0.0, 0.0})},
  };
  for (const closing_case& c : cases) {
    SCOPED_TRACE(c.name);
    test::load_standard_fluid(std::span<const int>(c.codes), 3);
    eos_setup(int(c.codes.size()), 3, t);
    const int nc = int(c.codes.size());
    double p = 0.0, distance = 0.0;
    int status = 0, gas_warn = 0, oil_warn = 0, crit = 0;
    message_buffer.clear();
    allocate_mmp(nc);
    mmp_key_tielines(nc, t, c.oil, c.gas, p, status, gas_warn, oil_warn, distance, crit);
    deallocate_mmp();
    ASSERT_EQ(status, 0) << message_buffer;
    ASSERT_EQ(crit, 1);
    const CompVec feed = mmp_oil_z;
    const double p_close = closing_pressure(nc, feed, t, 100.0);
    EXPECT_NEAR(p, p_close, 5e-6 * p_close);
  }
}

}  // namespace
}  // namespace varnok
