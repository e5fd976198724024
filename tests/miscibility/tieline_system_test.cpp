#include "miscibility/tieline_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/miscibility/mmp_fixtures.h"

namespace varnok {
namespace {

using namespace mmp_test;

// Every entry of the assembled Jacobian, the alpha columns included, against
// central differences of the residuals; the pressure column likewise.
TEST(TielineSystem, JacobianEqualsCentralDifferences) {
  for (const fluid_case& c : fluids()) {
    SCOPED_TRACE(c.name);
    load_case(c);
    const int nc = fluid.nc;
    int st = 0;
    residual_vector(nc, c.p, c.t, st);
    ASSERT_EQ(st, 0);
    const DynMat<double> jac = assemble_jacobian(nc);
    DynVec<double> dfdp(mmp_work.mmp_ntot);
    for (int tl = 1; tl <= nc - 1; ++tl)
      for (int r = 1; r <= mmp_work.mmp_nb; ++r)
        dfdp((tl - 1) * mmp_work.mmp_nb + r) = mmp_work.tl_dfdp(r, tl);
    const int n = mmp_work.mmp_ntot;
    double worst = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double u0 = unknown(j), h = 1e-6 * std::max(std::fabs(u0), 0.1);
      unknown(j) = u0 + h;
      const DynVec<double> fp = residual_vector(nc, c.p, c.t, st);
      unknown(j) = u0 - h;
      const DynVec<double> fm = residual_vector(nc, c.p, c.t, st);
      unknown(j) = u0;
      for (int r = 1; r <= n; ++r) {
        const double fd = (fp(r) - fm(r)) / (2.0 * h);
        worst = std::max(worst, std::fabs(fd - jac(r, j)) / std::max(std::fabs(jac(r, j)), 1.0));
      }
    }
    const double h = 1e-4 * c.p;
    const DynVec<double> fp = residual_vector(nc, c.p + h, c.t, st);
    const DynVec<double> fm = residual_vector(nc, c.p - h, c.t, st);
    for (int r = 1; r <= n; ++r) {
      const double fd = (fp(r) - fm(r)) / (2.0 * h);
      worst = std::max(worst, std::fabs(fd - dfdp(r)) / std::max(std::fabs(dfdp(r)), 1.0));
    }
    EXPECT_LT(worst, 1e-6);
    deallocate_mmp();
  }
}

// Two tie-lines whose ends lie in one plane: the crossing rows vanish at the
// parameters of the common point of the two diagonals.
TEST(TielineSystem, CrossingRowsVanishAtTheCommonPoint) {
  load_case(fluids()[1]);
  mmp_work_record& w = mmp_work;
  VecView<double> a = w.block(w.tl_unknowns_work, 1), b = w.block(w.tl_unknowns_work, 2);
  // x1 = (.2,.3,.5), y1 = (.8,.15,.05), x2 = (.1,.2,.7); the point at 0.4 along
  // x2..y1 is at 0.25 along x1..y2 with y2 chosen to match.
  const double x1[3] = {0.2, 0.3, 0.5}, y1[3] = {0.8, 0.15, 0.05}, x2[3] = {0.1, 0.2, 0.7};
  const double s = 0.4, alpha = 0.25;
  for (int i = 1; i <= 3; ++i) {
    const double q = s * y1[i - 1] + (1.0 - s) * x2[i - 1];
    a(i) = x1[i - 1];
    a(3 + i) = y1[i - 1];
    b(i) = x2[i - 1];
    b(3 + i) = (q - (1.0 - alpha) * x1[i - 1]) / alpha;
  }
  b(7) = s;
  w.tl_alpha_work(1) = alpha;
  int st = 0;
  const DynVec<double> f = residual_vector(3, 80.0, 344.26, st);
  ASSERT_EQ(st, 0);
  EXPECT_NEAR(f(8), 0.0, 1e-15);
  EXPECT_NEAR(f(9), 0.0, 1e-15);
  EXPECT_NEAR(f(7 + 3), 0.0, 1e-15);  // sum of y2
  deallocate_mmp();
}

TEST(TielineSystem, HugeFugacityCoefficientFailsTheEvaluation) {
  load_case(fluids()[2]);
  int st = 0;
  residual_vector(5, 100.0, 350.0, st);
  ASSERT_EQ(st, 0);
  // Almost pure methane on the last tie-line at a pressure where the heavy
  // ends have |ln phi| far above 50.
  VecView<double> u = mmp_work.block(mmp_work.tl_unknowns_work, 4);
  for (int i = 1; i <= 5; ++i) u(5 + i) = (i == 1) ? 1.0 : 1e-12;
  residual_vector(5, 1e5, 350.0, st);
  EXPECT_EQ(st, -1);
  deallocate_mmp();
}

TEST(TielineExtremum, ShortestTielineAndSmallestK) {
  test::load_standard_fluid({kC1, kNC4, kNC10}, 3);
  allocate_mmp(3);
  mmp_work_record& w = mmp_work;
  VecView<double> a = w.block(w.tl_unknowns, 1), b = w.block(w.tl_unknowns, 2);
  // Equal lengths: the first tie-line is taken.
  const double x[3] = {0.3, 0.3, 0.4}, y[3] = {0.6, 0.3, 0.1};
  for (int i = 1; i <= 3; ++i) {
    a(i) = b(i) = x[i - 1];
    a(3 + i) = b(3 + i) = y[i - 1];
  }
  CompVec lengths;
  int k = 0, i = 0;
  double length = 0.0, lnk = 0.0;
  mmp_tieline_extremum(3, 0.0, 0.0, lengths.view(), k, length, i, lnk);
  EXPECT_EQ(k, 1);
  EXPECT_NEAR(length, std::sqrt(0.09 + 0.09), 1e-15);
  EXPECT_EQ(i, 3);
  EXPECT_NEAR(lnk, std::log(0.25), 1e-15);
  // A component absent from the vapour of the shortest tie-line is never chosen.
  const double x2[3] = {0.45, 0.45, 0.1}, y2[3] = {0.6, 0.4, 1e-16};
  for (int c = 1; c <= 3; ++c) {
    b(c) = x2[c - 1];
    b(3 + c) = y2[c - 1];
  }
  mmp_tieline_extremum(3, 0.0, 0.0, lengths.view(), k, length, i, lnk);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(i, 2);
  EXPECT_NEAR(lnk, std::log(0.4 / 0.45), 1e-15);
  deallocate_mmp();
}

}  // namespace
}  // namespace varnok
