// Site-fraction solvers, the association linear solver, the Hessian and the
// volume root on hand-made association terms.
#include <gtest/gtest.h>

#include <cmath>

#include "thermo/cpa_model.h"
#include "thermo/eos_setup.h"
#include "thermo_fixtures.h"

namespace varnok {
namespace {

// M sites on one component with the strengths D (m = 1, v = g = 1, so r = 1).
SiteVec hand_made_sites(int ms, double d_self, double d_cross) {
  cpa_tables.n_sites = ms;
  SiteVec m;
  for (int l = 1; l <= ms; ++l) {
    m(l) = 1.0;
    for (int k = 1; k <= ms; ++k) cpa_terms.d_mat(k, l) = (k == l) ? d_self : d_cross;
  }
  cpa_rdf.v = 1.0;
  cpa_rdf.g = 1.0;
  return m;
}

double max_residual(int ms, const SiteVec& m, const SiteVec& x) {
  double worst = 0.0;
  for (int k = 1; k <= ms; ++k) {
    double s = 0.0;
    for (int l = 1; l <= ms; ++l) s += cpa_terms.d_mat(k, l) * x(l);
    worst = std::fmax(worst, std::fabs(m(k) / x(k) - m(k) - s) * x(k) / m(k));
  }
  return worst;
}

TEST(CpaSiteSolver, NoAssociationConvergesAtOnce) {
  const SiteVec m = hand_made_sites(2, 0.0, 0.0);
  SiteVec x;
  x(1) = x(2) = 1.0;
  bool converged = false;
  int status = -5;
  cpa_site_pass(m, x, converged, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(converged);
  EXPECT_EQ(x(1), 1.0);
  EXPECT_EQ(x(2), 1.0);
}

TEST(CpaSiteSolver, PassNeverHalvesAFractionMoreThanOnce) {
  const SiteVec m = hand_made_sites(1, 1e6, 0.0);
  SiteVec x;
  x(1) = 1.0;
  bool converged = true;
  int status = 0;
  cpa_site_pass(m, x, converged, status);
  EXPECT_EQ(x(1), 0.5);
  EXPECT_FALSE(converged);
}

TEST(CpaSiteSolver, RobustFallbackFromTheEleventhPass) {
  // 80 strongly bonded sites: halving alone needs more than ten passes
  const SiteVec m = hand_made_sites(80, 1e10, 1e10);
  SiteVec x;
  const long passes0 = cpa_counters.newton_passes, robust0 = cpa_counters.robust_calls;
  int status = -5;
  cpa_refine_sites(m, 1.0, x, 1, status);
  const long passes = cpa_counters.newton_passes - passes0;
  const long robust = cpa_counters.robust_calls - robust0;
  EXPECT_EQ(status, 0);
  EXPECT_GE(passes, 11);
  EXPECT_EQ(robust, passes - 10);
  EXPECT_LT(max_residual(80, m, x), 1e-8);
}

TEST(CpaSiteSolver, RobustSolver) {
  // a strong 4C-like case converges and keeps every fraction positive
  SiteVec m = hand_made_sites(2, 0.0, 5e3);
  SiteVec x;
  int status = 0;
  cpa_site_fractions(2, m, 1.0, x, status);
  EXPECT_GE(status, 1);
  EXPECT_LE(status, 25);
  EXPECT_LT(max_residual(2, m, x), 1e-8);
  // a site function without a minimum (a negative strength) never settles:
  // the iterations stop after 25 with the last iterate
  m = hand_made_sites(1, -0.3, 0.0);
  cpa_site_fractions(1, m, 0.1, x, status);
  EXPECT_EQ(status, -1);
  EXPECT_GT(x(1), 1e6);
  EXPECT_TRUE(std::isfinite(x(1)));
}

TEST(CpaSiteSolver, LinearSolverModesAndZeroPivot) {
  SiteMat a, f;
  a(1, 1) = 4.0, a(1, 2) = 1.0, a(2, 1) = 1.0, a(2, 2) = 3.0;
  SiteVec b;
  b(1) = 1.0, b(2) = 2.0;
  f = a;
  int status = -1;
  cpa_linsolve(2, f, b, 0, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(4.0 * b(1) + b(2), 1.0, 1e-14);
  EXPECT_NEAR(b(1) + 3.0 * b(2), 2.0, 1e-14);
  SiteVec c;
  c(1) = 5.0, c(2) = 4.0;  // solution (1, 1) with the stored factors
  cpa_linsolve(2, f, c, 2, status);
  EXPECT_NEAR(c(1), 1.0, 1e-14);
  EXPECT_NEAR(c(2), 1.0, 1e-14);
  // a zero pivot that the diagonal guard cannot see (it appears in elimination)
  SiteMat s;
  s(1, 1) = 1.0, s(1, 2) = 1.0, s(2, 1) = 1.0, s(2, 2) = 1.0;
  cpa_linsolve(2, s, c, 1, status);
  EXPECT_EQ(status, 1);
}

TEST(CpaSiteSolver, SingularOrNonFiniteSystemTakesTheFailurePath) {
  // D = [[0, 2], [2, 0]] at X = 1, r = 1 gives W = [[2, 2], [2, 2]]: its
  // second pivot is exactly zero, which the diagonal guard does not see
  const double cross[] = {2.0, std::nan("")};
  for (double d : cross) {
    const SiteVec m = hand_made_sites(2, 0.0, d);
    SiteVec x;
    x(1) = x(2) = 1.0;
    bool converged = true;
    int status = 0;
    cpa_site_pass(m, x, converged, status);
    EXPECT_EQ(status, 1) << "cross strength " << d;
    EXPECT_EQ(x(1), 1.0) << "cross strength " << d;
    int ps = 0;
    cpa_refine_sites(m, 1.0, x, 1, ps);
    EXPECT_EQ(ps, 1) << "cross strength " << d;
  }
}

TEST(CpaSiteSolver, HessianOfAComponentWithoutSitesHoldsOnlyTheGTerms) {
  test::load_standard_fluid({36, 4}, 4);
  eos_setup(2, 4, 300.0);
  CompVec x;
  x(1) = 0.9, x(2) = 0.1;
  SiteVec m, xs;
  cpa_assoc_deriv(300.0, 2, x, m);
  const double v = 2.0 * cpa_terms.b_mix;
  cpa_rdf_eval(v);
  int st = 0;
  cpa_refine_sites(m, v, xs, 1, st);
  ASSERT_EQ(st, 0);
  SiteCompMat dxdn;
  cpa_dx_dn(2, m, xs, dxdn);
  CompMat h;
  cpa_assoc_hessian(2, x, xs, dxdn, h);
  double hh = 0.0, dh2 = 0.0;
  for (int k = 1; k <= cpa_tables.n_sites; ++k) {
    hh += m(k) * (1.0 - xs(k));
    dh2 -= m(k) * dxdn(k, 2);
  }
  const double vc = v - cpa_rdf.c;
  const double g2 = 0.475 * cpa_tables.comp_b(2) / vc;
  EXPECT_NEAR(h(2, 2), -0.5 * (hh * g2 * g2 + dh2 * g2), 1e-12 * std::fabs(h(2, 2)));
  EXPECT_NEAR(h(1, 2), h(2, 1), 1e-12 * std::fabs(h(1, 2)));
}

TEST(CpaVolumeRoot, SelectorsAndRootCount) {
  test::load_standard_fluid({36, 4}, 4);
  eos_setup(2, 4, 300.0);
  CompVec x;
  x(1) = 0.001, x(2) = 0.999;
  SiteVec m, xs;
  cpa_assoc_deriv(300.0, 2, x, m);
  const double t = 300.0, p = 10.0;
  double v = 0.0, dpdv = 0.0, dpdt = 0.0;
  int status = -1;
  cpa_volume_root(2, 0, t, v, m, p, dpdv, dpdt, xs, status);
  ASSERT_EQ(status, 0);
  const double v_gas = v;
  EXPECT_GT(v_gas, 4.0 * cpa_terms.b_mix);
  EXPECT_LT(dpdv, 0.0);
  // a selector other than -1, 0, 1 repeats the two-root search from the given v
  v = 1e9;  // outside the bracket: the middle is taken
  cpa_volume_root(2, 2, t, v, m, p, dpdv, dpdt, xs, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(v, v_gas, 1e-8 * v_gas);
  cpa_volume_root(2, -1, t, v, m, p, dpdv, dpdt, xs, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(v, v_gas, 1e-8 * v_gas);
  // residual of the pressure equation at the root
  cpa_rdf_eval(v);
  const double b = cpa_terms.b_mix, a = cpa_terms.a_mix;
  double h = 0.0;
  for (int k = 1; k <= cpa_tables.n_sites; ++k) h += m(k) * (1.0 - xs(k));
  const double u = 0.5 * (1.0 / v - cpa_rdf.dg_dv / cpa_rdf.g);
  EXPECT_NEAR(1.0 / (v - b) - a / (v * (v + b)) - u * h, p / t, 1e-9 * p / t);
}

}  // namespace
}  // namespace varnok
