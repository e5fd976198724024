#include "equilibrium/multiphase_newton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "multiphase_fixtures.h"

namespace varnok {
namespace {

using namespace mptest;

// Three-phase water / methane / n-decane state at 350 K and 50 atm, the best
// mole numbers moved off equilibrium: some methane out of the vapour (the
// phase richest in it) into the oil.
void perturbed_three_phase_state(double shift) {
  load_water_methane_decane();
  eos_setup(3, 1, 350.0);
  const FlashResult r = run_flash(0, 3, all_trials(3), 350.0, 50.0, feed({0.5, 0.3, 0.2}));
  ASSERT_EQ(r.np, 3);
  multiphase_state_record& st = multiphase_state;
  int vap = 1, oil = 1;
  for (int j = 1; j <= 3; ++j) {
    if (r.x(2, j) > r.x(2, vap)) vap = j;
    if (r.x(3, j) > r.x(3, oil)) oil = j;
  }
  st.n_best = st.n;
  st.n_best(2, vap) -= shift;
  st.n_best(2, oil) += shift;
  st.dg_best = 1e300;
}

TEST(MultiphaseGibbs, GradientAndHessianMatchCentralDifferences) {
  perturbed_three_phase_state(0.02);
  multiphase_state_record& st = multiphase_state;
  DynVec<double> hess(40000);
  MpVarVec var, grad;
  int nv = 0;
  double dg = 0.0;
  multiphase_gibbs(nv, 2, dg, grad, hess, var);
  ASSERT_EQ(st.np, 3);
  ASSERT_EQ(nv, 6);
  const int nact = st.nact;
  ASSERT_GE(nact, 4);
  Vec<int, MP_MAXVAR> pos = st.free_pos;
  const MpVarVec base = var;
  DynVec<double> unused(1);
  for (int a = 1; a <= nact; ++a) {
    const double h = 1e-5 * std::fabs(base(pos(a)));
    MpVarVec vp = base, vm = base, gp, gm;
    vp(pos(a)) += h;
    vm(pos(a)) -= h;
    double dgp = 0.0, dgm = 0.0;
    multiphase_gibbs(nv, 1, dgp, gp, unused, vp);
    multiphase_gibbs(nv, 1, dgm, gm, unused, vm);
    // Rounding of the differences grows as 1/h for the tiny amounts.
    const double noise = 1e-13 / h;
    const double fd = (dgp - dgm) / (2.0 * h);
    EXPECT_NEAR(grad(a), fd, 1e-6 * (1.0 + std::fabs(fd)) + noise) << "variable " << a;
    for (int b = 1; b <= nact; ++b) {
      const double fd2 = (gp(b) - gm(b)) / (2.0 * h);
      const double an = hess((a - 1) * nv + b);
      EXPECT_NEAR(an, fd2, 1e-5 * (1.0 + std::fabs(fd2)) + noise) << "H(" << b << "," << a << ")";
    }
  }
}

// The Newton stage finishes a split that is near equilibrium; it reuses one
// factorisation, so it is a finisher, not a solver from far away.
TEST(MultiphaseGibbs, SecondOrderStageConverges) {
  perturbed_three_phase_state(1e-3);
  multiphase_state_record& st = multiphase_state;
  DynVec<double> work;  // grown by the stage
  int status = -1;
  multiphase_second_order(0.2, work, status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(st.np, 3);
  EXPECT_GE(work.size(), 36);
  FlashResult r;
  r.np = 3;
  for (int j = 1; j <= 3; ++j) {
    r.beta(j) = st.beta(j);
    for (int i = 1; i <= 3; ++i) r.x(i, j) = st.n(i, j) / st.beta(j);
  }
  EXPECT_LT(max_fugacity_gap(3, 350.0, 50.0, r), 1e-6) << describe(3, r);
  EXPECT_LT(max_balance_error(3, feed({0.5, 0.3, 0.2}), r), 1e-12);
}

// Two phases of one composition are merged into one.
TEST(MultiphaseGibbs, CollapsedPhasesAreMerged) {
  load_water_methane_decane();
  eos_setup(3, 1, 350.0);
  const FlashResult r = run_flash(0, 3, all_trials(3), 350.0, 50.0, feed({0.5, 0.3, 0.2}), 2);
  ASSERT_EQ(r.np, 2);
  multiphase_state_record& st = multiphase_state;
  const int aq = r.x(1, 1) > r.x(1, 2) ? 1 : 2, hc = 3 - aq;
  // Aqueous phase, and the hydrocarbon phase halved into two equal phases,
  // with some methane moved into the water.
  for (int i = 1; i <= 3; ++i) {
    st.n_best(i, 1) = r.beta(aq) * r.x(i, aq);
    st.n_best(i, 2) = 0.5 * r.beta(hc) * r.x(i, hc);
    st.n_best(i, 3) = st.n_best(i, 2);
  }
  st.n_best(2, 1) += 0.002;
  st.n_best(2, 2) -= 0.001;
  st.n_best(2, 3) -= 0.001;
  st.np = 3;
  for (int j = 1; j <= 3; ++j) st.sel(j) = 0;
  st.dg_best = 1e300;
  DynVec<double> hess(40000);
  MpVarVec var, grad;
  int nv = 0;
  double dg = 0.0;
  multiphase_gibbs(nv, 2, dg, grad, hess, var);
  EXPECT_EQ(st.np, 2);
  EXPECT_EQ(nv, 3);
  double total = 0.0;
  for (int j = 1; j <= st.np; ++j) total += st.beta(j);
  EXPECT_NEAR(total, 1.0, 1e-12);
}

// A component without feed has only zero amounts: the mass balance must not
// scale them by 0/0.
TEST(MultiphaseGibbs, ZeroFeedComponentStaysAtZero) {
  CompMat kij;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) kij(i, j) = (i == 1 || j == 1) ? 0.5 : 0.02;
  load_fluid({{647.13, 220.55, 0.3449},
              {190.56, 45.99, 0.0115},
              {617.7, 21.1, 0.4923},
              {369.83, 41.924, 0.1523}},
             kij);
  eos_setup(4, 1, 350.0);
  // Two phases given with the absent component at zero.
  FlashResult start;
  start.np = 2;
  start.beta(1) = 0.5;
  start.beta(2) = 0.5;
  const double aq[4] = {0.99, 0.009, 0.001, 0.0}, hc[4] = {0.01, 0.5, 0.49, 0.0};
  for (int i = 1; i <= 4; ++i) {
    start.x(i, 1) = aq[i - 1];
    start.x(i, 2) = hc[i - 1];
  }
  start.flags(1) = 1;
  start.flags(2) = 1;
  const FlashResult r =
      run_flash(1, 4, all_trials(4), 350.0, 50.0, feed({0.5, 0.3, 0.2, 0.0}), 5, start);
  ASSERT_TRUE(all_finite(4, r));
  multiphase_state_record& st = multiphase_state;
  st.n_best = st.n;
  st.dg_best = 1e300;
  DynVec<double> hess(40000), unused(1);
  MpVarVec var, grad;
  int nv = 0;
  double dg = 0.0;
  multiphase_gibbs(nv, 2, dg, grad, hess, var);
  ASSERT_TRUE(std::isfinite(dg));
  MpVarVec step = var;
  for (int a = 1; a <= st.nact; ++a) step(st.free_pos(a)) *= 1.001;
  multiphase_gibbs(nv, 1, dg, grad, unused, step);
  EXPECT_TRUE(std::isfinite(dg));
  for (int j = 1; j <= st.np; ++j) {
    EXPECT_EQ(st.n(4, j), 0.0);
    EXPECT_TRUE(std::isfinite(st.beta(j)));
  }
  for (int a = 1; a <= st.nact; ++a) EXPECT_TRUE(std::isfinite(grad(a)));
}

}  // namespace
}  // namespace varnok
