#include "miscibility/mixing_line_psat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "miscibility/swelling_curve.h"
#include "tests/miscibility/swelling_fixtures.h"

namespace varnok {
namespace {

using namespace mmp_test;
using namespace swelling_test;

constexpr double kT = 350.0;  // K

// A five-component oil and a methane-ethane gas under PR78, with the bubble
// point of the oil as the start of every case.
struct mixing_case {
  int nc = 5;
  CompVec z, gas, d, lnk;
  double p_sat = 0.0;
};

mixing_case five_component_case() {
  mixing_case c;
  c.z = load({kC1, kC3, kNC4, kNC7, kNC10}, {0.3, 0.1, 0.2, 0.2, 0.2}, 3, kT);
  c.gas = from({0.85, 0.15, 0.0, 0.0, 0.0});
  CompVec z = c.z, k;
  int status = 0;
  psat_from_envelope(c.nc, kT, c.p_sat, z, k, status);
  EXPECT_EQ(status, 0);
  c.z = z;
  for (int i = 1; i <= c.nc; ++i) {
    c.d(i) = c.gas(i) - c.z(i);
    c.lnk(i) = std::log(k(i));
  }
  return c;
}

// The analytic Jacobian against central differences of the residuals, at
// states on the saturation condition in both modes.
TEST(MixingLinePsat, JacobianMatchesCentralDifferences) {
  const mixing_case c = five_component_case();
  const int nc = c.nc, n = nc + 2;
  struct state {
    const char* name;
    double s, p_factor, lnk_scale;
    int mode;
  };
  const state states[] = {{"oil's bubble point", 0.0, 1.0, 1.0, 0},
                          {"s 0.1 above Psat", 0.1, 1.3, 1.0, 2},
                          {"s 0.3, ln K damped", 0.3, 1.1, 0.7, 0},
                          {"s 0.05 below Psat", 0.05, 0.8, 1.2, 2}};
  for (const state& st : states) {
    SCOPED_TRACE(st.name);
    CompVec lnk;
    for (int i = 1; i <= nc; ++i) lnk(i) = st.lnk_scale * c.lnk(i);
    const mixing_vec x0 = state_on_condition(nc, c.z, c.d, lnk, st.p_factor * c.p_sat, st.s);
    const double spec = 0.0;
    CompVec zmix;
    mixing_vec f;
    double norm = 0.0;
    mixing_psat_residual(nc, kT, c.z, c.d, x0, zmix, st.mode, spec, nc, f, norm);
    ASSERT_NEAR(f(nc + 1), 0.0, 1e-14);
    mixing_mat jac;
    mixing_psat_jacobian(nc, x0, zmix, st.mode, nc, c.d, jac);

    for (int k = 1; k <= n; ++k) {
      const double h = 1e-5;
      mixing_vec xp = x0, xm = x0, fp, fm;
      xp(k) += h;
      xm(k) -= h;
      CompVec zm;
      double nn = 0.0;
      mixing_psat_residual(nc, kT, c.z, c.d, xp, zm, st.mode, spec, nc, fp, nn);
      mixing_psat_residual(nc, kT, c.z, c.d, xm, zm, st.mode, spec, nc, fm, nn);
      for (int r = 1; r <= n; ++r) {
        const double fd = (fp(r) - fm(r)) / (2.0 * h);
        EXPECT_NEAR(jac(r, k), fd, 1e-6 * std::max(1.0, std::fabs(fd)))
            << "row " << r << " column " << k;
      }
    }
  }
}

TEST(MixingLinePsat, NewtonOutcomes) {
  const mixing_case c = five_component_case();
  const int nc = c.nc;

  // From a start near the saturation point of s = 0.1, then from the solution
  mixing_vec x;
  for (int i = 1; i <= nc; ++i) x(i) = c.lnk(i);
  x(nc + 1) = std::log(c.p_sat);
  x(nc + 2) = 0.1;
  int status = 0;
  mixing_psat_newton(nc, kT, c.z, c.d, x, 0, 0.1, nc, status);
  ASSERT_GT(status, 1);
  EXPECT_DOUBLE_EQ(x(nc + 2), 0.1);
  const mixing_vec solution = x;
  mixing_psat_newton(nc, kT, c.z, c.d, x, 0, 0.1, nc, status);
  EXPECT_EQ(status, 1);
  // The same point specified by its ln K_nc
  x = solution;
  mixing_psat_newton(nc, kT, c.z, c.d, x, 2, solution(nc), nc, status);
  EXPECT_EQ(status, 1);

  // Every ln K 0 and s = S: the incipient phase is the mixture
  mixing_vec trivial = solution;
  for (int i = 1; i <= nc; ++i) trivial(i) = 0.0;
  trivial(nc + 1) = std::log(400.0);
  mixing_psat_newton(nc, kT, c.z, c.d, trivial, 0, trivial(nc + 2), nc, status);
  EXPECT_EQ(status, -1);

  // A specified ln P of 4000 atm is reached in one step and refused
  x = solution;
  mixing_psat_newton(nc, kT, c.z, c.d, x, 2, std::log(4000.0), nc + 1, status);
  EXPECT_EQ(status, -3);
  EXPECT_NEAR(x(nc + 1), std::log(4000.0), 1e-12);

  // Values that are not numbers
  x = solution;
  x(1) = std::numeric_limits<double>::quiet_NaN();
  mixing_psat_newton(nc, kT, c.z, c.d, x, 0, 0.1, nc, status);
  EXPECT_EQ(status, -2);
  x = solution;
  mixing_psat_newton(nc, kT, c.z, c.d, x, 0, std::numeric_limits<double>::infinity(), nc, status);
  EXPECT_EQ(status, -2);
}

}  // namespace
}  // namespace varnok
