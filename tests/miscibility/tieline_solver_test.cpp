#include "miscibility/tieline_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "equilibrium/pt_flash.h"
#include "miscibility/gas_continuation.h"
#include "tests/miscibility/mmp_fixtures.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"

namespace varnok {
namespace {

using namespace mmp_test;

// Block elimination against a dense LU of the assembled system, for the
// Newton step and for the pressure derivative.
TEST(BlockElimination, EqualsDenseSolveOfTheFullSystem) {
  for (const fluid_case& c : fluids()) {
    SCOPED_TRACE(c.name);
    load_case(c);
    mmp_work_record& w = mmp_work;
    const int nc = fluid.nc, n = w.mmp_ntot;
    int st = 0;
    w.tl_resid.fill(0.0);
    mmp_tieline_system(nc, c.p, c.t, mmp_oil_z, mmp_light_gas, w.tl_resid.view(), st);
    ASSERT_EQ(st, 0);
    DynMat<double> jac = assemble_jacobian(nc);
    DynVec<double> rhs_f(n), rhs_p(n);
    for (int tl = 1; tl <= nc - 1; ++tl)
      for (int r = 1; r <= w.mmp_nb; ++r) {
        rhs_f((tl - 1) * w.mmp_nb + r) = -w.tl_resid(r, tl);
        rhs_p((tl - 1) * w.mmp_nb + r) = -w.tl_dfdp(r, tl);
      }
    for (int m = 1; m <= nc - 1; ++m) rhs_f(w.mmp_nunk + m) = -w.tl_resid(m, nc);
    DynVec<int> piv(n);
    lu_factor(n, n, piv.view(), jac.view());
    lu_solve(n, n, piv.view(), jac.view(), rhs_f.view());
    lu_solve(n, n, piv.view(), jac.view(), rhs_p.view());

    mmp_block_factor_solve(nc, w.tl_pivots.view(), w.tl_resid.view(), w.tl_step.view());
    mmp_block_resolve(nc, w.tl_pivots.view());
    double scale_f = 0.0, scale_p = 0.0, err_f = 0.0, err_p = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double step = j <= w.mmp_nunk ? w.tl_step((j - 1) % w.mmp_nb + 1, (j - 1) / w.mmp_nb + 1)
                                          : w.tl_step(j - w.mmp_nunk, nc);
      scale_f = std::max(scale_f, std::fabs(rhs_f(j)));
      scale_p = std::max(scale_p, std::fabs(rhs_p(j)));
      err_f = std::max(err_f, std::fabs(step - rhs_f(j)));
      err_p = std::max(err_p, std::fabs(w.tl_dxdp(j) - rhs_p(j)));
    }
    EXPECT_LT(err_f, 1e-10 * scale_f);
    EXPECT_LT(err_p, 1e-10 * scale_p);
    deallocate_mmp();
  }
}

struct converged_case {
  fluid_case fc;
  double p_start;  // atm, pressure of the starting tie-lines
};

// Starting tie-lines and a converged fixed-pressure solution at fc.p.
void converge(const converged_case& c, int& iterations, int& status) {
  load_case(c.fc);
  double p = c.p_start;
  ASSERT_EQ(start_tielines(fluid.nc, c.fc.t, p), 0);
  ASSERT_EQ(p, c.fc.p);
  mmp_tieline_update(fluid.nc, p, c.fc.t, mmp_oil_z, mmp_light_gas, iterations, status);
}

std::vector<converged_case> converged_cases() {
  return {{fluids()[0], 60.0}, {fluids()[1], 80.0}, {fluids()[2], 100.0}};
}

// The solution is what the key tie-lines are: phases that sum to one and
// are in equilibrium, the oil and the gas on the outer tie-lines, and
// consecutive extensions that intersect.
TEST(TielineUpdate, ConvergedKeyTielinesSatisfyEveryCondition) {
  for (const converged_case& c : converged_cases()) {
    SCOPED_TRACE(c.fc.name);
    int it = 0, st = 0;
    converge(c, it, st);
    ASSERT_EQ(st, 0);
    EXPECT_GT(it, 0);
    mmp_work_record& w = mmp_work;
    const int nc = fluid.nc, nb = w.mmp_nb;
    for (int tl = 1; tl <= nc - 1; ++tl) {
      VecView<double> u = w.block(w.tl_unknowns, tl);
      double sx = 0.0, sy = 0.0;
      CompVec x, y, lx, ly, scratch, aux;
      CompMat dn;
      for (int i = 1; i <= nc; ++i) {
        x(i) = u(i);
        y(i) = u(nc + i);
        sx += x(i);
        sy += y(i);
      }
      EXPECT_NEAR(sx, 1.0, 1e-10);
      EXPECT_NEAR(sy, 1.0, 1e-10);
      int flag = 0;
      double z = 0.0;
      eos_fugacity(1, 0, flag, c.fc.t, c.fc.p, z, x, lx, scratch, scratch, dn, aux);
      eos_fugacity(1, 0, flag, c.fc.t, c.fc.p, z, y, ly, scratch, scratch, dn, aux);
      for (int i = 1; i <= nc; ++i)
        EXPECT_NEAR(std::log(x(i)) + lx(i), std::log(y(i)) + ly(i), 1e-8) << "tie-line " << tl;
      for (int i = 1; i <= nc; ++i) {
        if (tl == 1) {
          EXPECT_NEAR(u(nb) * y(i) + (1 - u(nb)) * x(i), mmp_oil_z(i), 1e-10);
        }
        if (tl >= 2) {
          VecView<double> v = w.block(w.tl_unknowns, tl - 1);
          const double a = w.tl_alpha(tl - 1);
          EXPECT_NEAR(u(nb) * v(nc + i) + (1 - u(nb)) * x(i), (1 - a) * v(i) + a * y(i), 1e-10);
        }
        if (tl == nc - 1) {
          const double a = w.tl_alpha(nc - 1);
          EXPECT_NEAR((1 - a) * x(i) + a * y(i), mmp_light_gas(i), 1e-10);
        }
      }
    }
    // A converged start takes one iteration and leaves the state as it was.
    const DynVec<double> before = w.tl_unknowns;
    mmp_tieline_update(nc, c.fc.p, c.fc.t, mmp_oil_z, mmp_light_gas, it, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(it, 1);
    for (int j = 1; j <= w.mmp_nunk; ++j) EXPECT_NEAR(w.tl_unknowns(j), before(j), 1e-9);
    deallocate_mmp();
  }
}

// From a converged state perturbed by 1e-4 the Newton steps fall
// quadratically; the solver takes at most five iterations.
TEST(TielineUpdate, PerturbedStartConvergesQuadratically) {
  for (const converged_case& c : converged_cases()) {
    SCOPED_TRACE(c.fc.name);
    int it = 0, st = 0;
    converge(c, it, st);
    ASSERT_EQ(st, 0);
    mmp_work_record& w = mmp_work;
    const int nc = fluid.nc;
    const DynVec<double> solution = w.tl_unknowns;
    for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns(j) += (j % 2 ? 1e-4 : -1e-4);
    for (int t = 1; t <= nc - 1; ++t) w.tl_alpha(t) += 1e-4;
    const DynVec<double> start_u = w.tl_unknowns, start_a = w.tl_alpha;

    // The same Newton by hand, to see the step norms.
    w.tl_unknowns_work = start_u;
    w.tl_alpha_work = start_a;
    std::vector<double> norms;
    for (int k = 0; k < 4; ++k) {
      w.tl_resid.fill(0.0);
      mmp_tieline_system(nc, c.fc.p, c.fc.t, mmp_oil_z, mmp_light_gas, w.tl_resid.view(), st);
      ASSERT_EQ(st, 0);
      mmp_block_factor_solve(nc, w.tl_pivots.view(), w.tl_resid.view(), w.tl_step.view());
      double s = 0.0;
      for (int tl = 1; tl <= nc - 1; ++tl) {
        VecView<double> u = w.block(w.tl_unknowns_work, tl);
        for (int r = 1; r <= w.mmp_nb; ++r) {
          u(r) += w.tl_step(r, tl);
          s += w.tl_step(r, tl) * w.tl_step(r, tl);
        }
        w.tl_alpha_work(tl) += w.tl_step(tl, nc);
        s += w.tl_step(tl, nc) * w.tl_step(tl, nc);
      }
      norms.push_back(std::sqrt(s));
      if (norms.back() < 1e-12) break;
    }
    ASSERT_GE(norms.size(), 3u);
    EXPECT_LT(norms[1], 100.0 * norms[0] * norms[0]);
    EXPECT_LT(norms[2], std::max(100.0 * norms[1] * norms[1], 1e-13));

    w.tl_unknowns = start_u;
    w.tl_alpha = start_a;
    mmp_tieline_update(nc, c.fc.p, c.fc.t, mmp_oil_z, mmp_light_gas, it, st);
    EXPECT_EQ(st, 0);
    EXPECT_LE(it, 5);
    for (int j = 1; j <= w.mmp_nunk; ++j) EXPECT_NEAR(w.tl_unknowns(j), solution(j), 1e-8);
    deallocate_mmp();
  }
}

// dX/dP of a solution against the central difference of the solutions at
// P +- 0.01 atm.
TEST(TielineUpdate, PressureDerivativeMatchesNeighbouringSolutions) {
  for (const converged_case& c : converged_cases()) {
    SCOPED_TRACE(c.fc.name);
    int it = 0, st = 0;
    converge(c, it, st);
    ASSERT_EQ(st, 0);
    mmp_work_record& w = mmp_work;
    const int nc = fluid.nc;
    const DynVec<double> u0 = w.tl_unknowns, a0 = w.tl_alpha, dxdp = w.tl_dxdp;
    DynVec<double> up, ap;
    for (double sign : {1.0, -1.0}) {
      w.tl_unknowns = u0;
      w.tl_alpha = a0;
      mmp_tieline_update(nc, c.fc.p + sign * 0.01, c.fc.t, mmp_oil_z, mmp_light_gas, it, st);
      ASSERT_EQ(st, 0);
      if (sign > 0) {
        up = w.tl_unknowns;
        ap = w.tl_alpha;
      }
    }
    double scale = 0.0, err = 0.0;
    for (int j = 1; j <= w.mmp_ntot; ++j) {
      const double fd = j <= w.mmp_nunk
                            ? (up(j) - w.tl_unknowns(j)) / 0.02
                            : (ap(j - w.mmp_nunk) - w.tl_alpha(j - w.mmp_nunk)) / 0.02;
      scale = std::max(scale, std::fabs(dxdp(j)));
      err = std::max(err, std::fabs(fd - dxdp(j)));
    }
    EXPECT_LT(err, 1e-5 * std::max(scale, 1.0));
    deallocate_mmp();
  }
}

TEST(TielineUpdate, StepThatIsNotANumberEndsAtOnce) {
  int it = 0, st = 0;
  converge(converged_cases()[1], it, st);
  ASSERT_EQ(st, 0);
  const DynVec<double> accepted = mmp_work.tl_unknowns;
  CompVec bad_oil = mmp_oil_z;
  bad_oil(1) = std::numeric_limits<double>::quiet_NaN();
  mmp_tieline_update(3, 80.0, 344.26, bad_oil, mmp_light_gas, it, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(it, 0);
  for (int j = 1; j <= mmp_work.mmp_nunk; ++j) EXPECT_EQ(mmp_work.tl_unknowns(j), accepted(j));
  // With the pressure among the unknowns the same step is status -3.
  double p = 80.0, lnk = 0.5;
  int k = 1, i = 1;
  mmp_solve_tielines(3, p, 344.26, bad_oil, mmp_light_gas, 0.1, k, i, lnk, it, st);
  EXPECT_EQ(st, -3);
  EXPECT_EQ(p, 80.0);
  EXPECT_EQ(lnk, 0.5);
  deallocate_mmp();
}

TEST(TielineUpdate, CrossingParameterBelowTheLimitIsRejected) {
  // A gas that lies at the liquid end of the last tie-line gives alpha = 0.
  int it = 0, st = 0;
  converge(converged_cases()[1], it, st);
  ASSERT_EQ(st, 0);
  mmp_work_record& w = mmp_work;
  VecView<double> last = w.block(w.tl_unknowns, 2);
  CompVec gas;
  for (int i = 1; i <= 3; ++i) gas(i) = last(i);
  const DynVec<double> accepted = w.tl_unknowns;
  mmp_tieline_update(3, 80.0, 344.26, mmp_oil_z, gas, it, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(it, 0);
  for (int j = 1; j <= w.mmp_nunk; ++j) EXPECT_EQ(w.tl_unknowns(j), accepted(j));
  deallocate_mmp();
}

// ln K of a component held at a target: the pressure moves, the result is a
// fixed-pressure solution there, and the scan describes the starting state.
TEST(SolveTielines, HoldsLnKAtTheTargetAndScansTheStartingState) {
  int it = 0, st = 0;
  const converged_case c = converged_cases()[1];
  converge(c, it, st);
  ASSERT_EQ(st, 0);
  mmp_work_record& w = mmp_work;
  CompVec lengths;
  int k0 = 0, i0 = 0;
  double len0 = 0.0, lnk0 = 0.0;
  mmp_tieline_extremum(3, 0.0, 0.0, lengths.view(), k0, len0, i0, lnk0);
  const double target = 0.98 * lnk0;
  double p = c.fc.p, lnk = 0.0;
  int k = k0, i = i0;
  mmp_solve_tielines(3, p, c.fc.t, mmp_oil_z, mmp_light_gas, target, k, i, lnk, it, st);
  ASSERT_EQ(st, 0);
  EXPECT_GT(it, 0);
  EXPECT_NE(p, c.fc.p);
  EXPECT_EQ(k, k0);
  EXPECT_EQ(i, i0);
  EXPECT_EQ(lnk, lnk0);  // the state the call started from
  VecView<double> u = w.block(w.tl_unknowns, k0);
  EXPECT_NEAR(std::log(u(3 + i0) / u(i0)), target, 1e-6);
  EXPECT_TRUE(std::isfinite(mmp_dp_dlnk));
  // The solution is also the fixed-pressure solution at its pressure.
  const DynVec<double> solved = w.tl_unknowns;
  mmp_tieline_update(3, p, c.fc.t, mmp_oil_z, mmp_light_gas, it, st);
  EXPECT_EQ(st, 0);
  for (int j = 1; j <= w.mmp_nunk; ++j) EXPECT_NEAR(w.tl_unknowns(j), solved(j), 1e-6);
  // A target that the pressure cannot reach drives it below zero, or away.
  double p_bad = p;
  mmp_solve_tielines(3, p_bad, c.fc.t, mmp_oil_z, mmp_light_gas, 50.0, k, i, lnk, it, st);
  EXPECT_NE(st, 0);
  EXPECT_EQ(p_bad, p);
  EXPECT_EQ(it, 0);
  deallocate_mmp();
}

// CO2 into an nC4-nC10 oil at 344.26 K and 68.05 atm under PR78, from
// flashes of oil-gas and gas-nC10 mixtures as the start, against measured
// tie-lines. The oil is where the extension of the measured initial tie-line
// meets CO2 = 0 (28.7 % nC4): an initial tie-line passes through its oil, so
// the measured one belongs to that oil and to no other.
TEST(TielineUpdate, CarbonDioxideButaneDecaneAgainstLiterature) {
  const double t = 344.26, p = 68.05;
  const double lit_x1[3] = {0.4884, 0.1651, 0.3464}, lit_y1[3] = {0.9454, 0.0514, 0.0033};
  const double lit_x2[3] = {0.4976, 0.0, 0.5024}, lit_y2[3] = {0.9964, 0.0, 0.0036};
  const double along = -lit_x1[0] / (lit_y1[0] - lit_x1[0]);
  const double oil_c4 = lit_x1[1] + along * (lit_y1[1] - lit_x1[1]);
  const double oil_c10 = lit_x1[2] + along * (lit_y1[2] - lit_x1[2]);
  CompVec oil = load({kCO2, kNC4, kNC10},
                     {0.0, oil_c4 / (oil_c4 + oil_c10), oil_c10 / (oil_c4 + oil_c10)}, 3, t);
  CompVec gas;
  gas(1) = 1.0;
  set_state(3, t, oil, gas);
  EXPECT_EQ(mmp_light_comp, 1);
  allocate_mmp(3);
  mmp_work_record& w = mmp_work;
  CompVec f1, f2, x, y;
  for (int i = 1; i <= 3; ++i) f1(i) = 0.5 * mmp_oil_z(i) + (i == 1 ? 0.5 : 0.0);
  f2(1) = 0.5;
  f2(2) = 1e-6;
  f2(3) = 0.5;
  const CompVec* feeds[2] = {&f1, &f2};
  for (int tl = 1; tl <= 2; ++tl) {
    double b = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, mode = 0;
    pt_flash(t, p, *feeds[tl - 1], x, y, b, zx, zy, flag, mode);
    ASSERT_EQ(flag, 1);
    VecView<double> u = w.block(w.tl_unknowns, tl);
    for (int i = 1; i <= 3; ++i) {
      u(i) = x(i);
      u(3 + i) = y(i);
    }
    u(7) = tl == 1 ? -1.0 : 0.5;
    w.tl_alpha(tl) = tl == 1 ? 0.5 : 1.0;
  }
  int it = 0, st = 0;
  mmp_tieline_update(3, p, t, mmp_oil_z, mmp_light_gas, it, st);
  ASSERT_EQ(st, 0);
  VecView<double> a = w.block(w.tl_unknowns, 1), b = w.block(w.tl_unknowns, 2);
  double dev1 = 0.0, dev2 = 0.0;
  for (int i = 1; i <= 3; ++i) {
    dev1 = std::max({dev1, std::fabs(a(i) - lit_x1[i - 1]), std::fabs(a(3 + i) - lit_y1[i - 1])});
    dev2 = std::max({dev2, std::fabs(b(i) - lit_x2[i - 1]), std::fabs(b(3 + i) - lit_y2[i - 1])});
  }
  RecordProperty("initial_tieline_max_deviation", std::to_string(dev1));
  RecordProperty("injection_tieline_max_deviation", std::to_string(dev2));
  // PR78 with the standard interaction parameters against the measurements:
  // about 1e-2 in a mole fraction on either tie-line.
  EXPECT_LT(dev1, 2e-2);
  EXPECT_LT(dev2, 2e-2);
  // The initial tie-line's extension meets CO2 = 0 at the oil itself.
  const double s = a(7);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(s * a(3 + i) + (1 - s) * a(i), mmp_oil_z(i), 1e-10);
  deallocate_mmp();
}

// A component floored at zero keeps its equations: a step that wanted it
// below zero is no converged step. C1 with 26 to 34 % nC4 into a
// C1/nC4/nC10 oil at 60 atm: the gas tie-line loses its nC10 on the way to
// the injection gas, and every key tie-line the continuation accepts solves
// the whole system (phase sums, equal fugacities, balances).
TEST(TielineUpdate, FlooredComponentKeepsItsEquations) {
  const double t = 344.26;
  for (double nc4 : {0.26, 0.28, 0.30, 0.32, 0.34}) {
    SCOPED_TRACE(testing::Message() << "nC4 in the gas " << nc4);
    CompVec oil, gas;
    oil(1) = 0.3, oil(2) = 0.3, oil(3) = 0.4;
    gas(1) = 1.0 - nc4, gas(2) = nc4;
    load({kC1, kNC4, kNC10}, {}, 2, t);
    set_state(3, t, oil, gas);
    allocate_mmp(3);
    double p = 60.0;
    ASSERT_EQ(start_tielines(3, t, p), 0);
    int it = 0, st = 0;
    mmp_tieline_update(3, p, t, mmp_oil_z, mmp_light_gas, it, st);
    ASSERT_EQ(st, 0);
    double p_prev = p, length = 0.0, lnk = 0.0;
    int k = 0, i = 0;
    ASSERT_EQ(mmp_gas_continuation(3, t, p, p_prev, k, length, i, lnk), 0);
    mmp_work_record& w = mmp_work;
    for (int j = 1; j <= w.mmp_nunk; ++j) w.tl_unknowns_work(j) = w.tl_unknowns(j);
    for (int a = 1; a <= w.mmp_ntl; ++a) w.tl_alpha_work(a) = w.tl_alpha(a);
    const DynVec<double> f = residual_vector(3, p, t, st);
    ASSERT_EQ(st, 0);
    for (int j = 1; j <= w.mmp_ntot; ++j) EXPECT_NEAR(f(j), 0.0, 1e-8) << "row " << j;
    deallocate_mmp();
  }
}

}  // namespace
}  // namespace varnok
