// LBC and friction-theory viscosities: known pure-component values, the
// phase each point takes, and the coefficient fits on synthetic data.
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/pt_flash.h"
#include "tests/viscosity/viscosity_fixtures.h"
#include "viscosity/friction_theory.h"
#include "viscosity/lbc_viscosity.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

using test::composition;
using test::kDecane;
using test::kMethane;
using test::viscosity_fluid;

double lbc_one(int nc, const CompVec& z, double t, double p) {
  ViscPointVec tv, pv, mu;
  tv(1) = t;
  pv(1) = p;
  int status = 9;
  lbc_viscosity(0, nc, 1, tv.view(), pv.view(), z.head(nc), mu.view(), status);
  EXPECT_EQ(status, 0);
  return mu(1);
}

double ft_one(int nc, const CompVec& z, double t, double p) {
  ViscPointVec tv, pv, mu;
  tv(1) = t;
  pv(1) = p;
  int status = 9;
  viscosity_friction_theory(nc, 1, 1, tv.view(), pv.view(), z.head(nc), mu.view(), status);
  EXPECT_EQ(status, 0);
  return mu(1);
}

TEST(ViscosityModels, DiluteMethaneBothModels) {
  for (int code : {1, 2, 3}) {
    viscosity_fluid({kMethane}, code, 300.0);
    const CompVec z = composition({1.0});
    const double lbc = lbc_one(1, z, 300.0, 1.0);
    EXPECT_NEAR(lbc / 0.0112, 1.0, 0.01) << "LBC, methane 300 K 1 atm, eos " << code;
    // The first evaluation installed the defaults.
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(lbc_coefficients(j), lbc_default_coefficients(j));
    const double ft = ft_one(1, z, 300.0, 1.0);
    EXPECT_NEAR(ft / 0.0112, 1.0, 0.01) << "friction theory, methane 300 K 1 atm, eos " << code;
  }
}

TEST(ViscosityModels, LiquidDecaneFrictionTheory) {
  for (int code : {1, 2, 3}) {
    viscosity_fluid({kDecane}, code, 300.0);
    const double ft = ft_one(1, composition({1.0}), 300.0, 1.0);
    EXPECT_NEAR(ft / 0.84, 1.0, 0.05) << "n-decane 300 K 1 atm, eos " << code;
  }
}

TEST(ViscosityModels, FrictionTheoryTakesCubicConstantsFromModelCode) {
  // sCPA (code 4) leaves the cubic constants of the record to its own
  // set-up; whatever they hold must not change the viscosity.
  viscosity_fluid({kMethane, kDecane}, 4, 320.0);
  const CompVec z = composition({0.3, 0.7});
  fluid.delta1 = 1.0;
  fluid.delta2 = 0.0;
  fluid.sqrt_omega_a = std::sqrt(0.42748023354034140);
  fluid.omega_b = 0.08664034996495773;
  for (int i = 1; i <= 2; ++i)
    fluid.eos_m(i) = 0.48 + 1.574 * fluid.omega(i) - 0.176 * fluid.omega(i) * fluid.omega(i);
  const double clean = ft_one(2, z, 320.0, 200.0);
  fluid.delta1 = 1.0 + std::sqrt(2.0);
  fluid.delta2 = 1.0 - std::sqrt(2.0);
  fluid.sqrt_omega_a = 0.1;
  fluid.omega_b = 0.3;
  for (int i = 1; i <= 2; ++i) fluid.eos_m(i) = 0.0;
  const double stale = ft_one(2, z, 320.0, 200.0);
  EXPECT_TRUE(std::isfinite(clean));
  EXPECT_GT(clean, 0.05);
  EXPECT_NEAR(stale, clean, 1e-12 * clean);
}

TEST(ViscosityModels, PhaseChoiceAndDifferentialDepletionOnlyInTheTask) {
  // Methane / propane / n-decane: one phase at 300 atm, two phases below.
  viscosity_fluid({kMethane, 6, kDecane}, 3, 350.0);
  const CompVec z = composition({0.45, 0.15, 0.40});
  const double t = 350.0;
  ViscPointVec tv, pv;
  const double ps[4] = {300.0, 80.0, 50.0, 20.0};
  for (int k = 1; k <= 4; ++k) {
    tv(k) = t;
    pv(k) = ps[k - 1];
  }
  // The liquid of a two-phase point is what LBC evaluates.
  CompVec x, y;
  double beta = 0, zx = 0, zy = 0;
  int flag = 0, start = 0;
  pt_flash(t, 80.0, z, x, y, beta, zx, zy, flag, start);
  ASSERT_EQ(flag, 1) << "C1/C3/nC10 350 K 80 atm";
  double mu_x = 0.0, zfac = zx;
  lbc_viscosity_eval(3, x.head(3), zfac, t, 80.0, mu_x);
  EXPECT_NEAR(lbc_one(3, z, t, 80.0), mu_x, 1e-14);

  // Outside the task the flag has no effect, and the feed is never written.
  viscosity_input.dde_mode = true;
  CompVec z_copy = z;
  ViscPointVec mu_dde, mu_plain, lbc_dde, lbc_plain;
  int status = 0;
  lbc_viscosity(0, 3, 4, tv.view(), pv.view(), z_copy.head(3), lbc_dde.view(), status);
  viscosity_friction_theory(3, 4, 1, tv.view(), pv.view(), z_copy.head(3), mu_dde.view(), status);
  viscosity_input.dde_mode = false;
  lbc_viscosity(0, 3, 4, tv.view(), pv.view(), z_copy.head(3), lbc_plain.view(), status);
  viscosity_friction_theory(3, 4, 1, tv.view(), pv.view(), z_copy.head(3), mu_plain.view(), status);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_DOUBLE_EQ(mu_dde(k), mu_plain(k)) << "friction theory, point " << k;
    EXPECT_DOUBLE_EQ(lbc_dde(k), lbc_plain(k)) << "LBC, point " << k;
  }
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(z_copy(i), z(i));

  // Inside the task each point after a two-phase one starts from its
  // phase: the first two points agree, the later ones differ.
  viscosity_input.defined = true;
  viscosity_input.npts = 4;
  for (int k = 1; k <= 4; ++k) viscosity_input.p(k) = ps[k - 1];
  viscosity_input.dde_mode = true;
  for (int model : {1, 2}) {
    viscosity_input.model = model;
    const ViscPointVec& plain = model == 1 ? mu_plain : lbc_plain;
    run_viscosity_calc(3, t, z, status);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(viscosity_results.mu_calc(1), plain(1)) << "model " << model;
    EXPECT_DOUBLE_EQ(viscosity_results.mu_calc(2), plain(2)) << "model " << model;
    EXPECT_GT(std::fabs(viscosity_results.mu_calc(4) / plain(4) - 1.0), 1e-4) << "model " << model;
    if (model == 1) {
      // The record holds the last phase that replaced the feed.
      EXPECT_LT(viscosity_results.z(1), 0.3);
      EXPECT_NEAR(viscosity_results.z(1) + viscosity_results.z(2) + viscosity_results.z(3), 1.0,
                  1e-10);
    } else {
      EXPECT_EQ(viscosity_results.z(1), z(1));
    }
  }
  EXPECT_EQ(z(1), 0.45);  // the caller's feed stays
}

// Synthetic measurements from known coefficients over a wide density range.
struct lbc_fit_case {
  const char* what;
  int measured;  // leading points with a measured value; the rest 0
  int fitted;    // coefficients that the fit may change
};

TEST(ViscosityModels, LbcFitRecoversKnownCoefficients) {
  const double ps[8] = {400.0, 300.0, 200.0, 150.0, 100.0, 60.0, 30.0, 10.0};
  const LbcCoefficients truth{{0.1100, 0.0250, 0.0560, -0.0390, 0.0090}};
  const lbc_fit_case cases[] = {
      {"8 measured", 8, 5}, {"6 measured of 8", 6, 5}, {"2 measured of 8", 2, 1}};
  for (const auto& c : cases) {
    viscosity_fluid({kMethane}, 3, 300.0);
    const CompVec z = composition({1.0});
    ViscPointVec tv, pv, mu;
    for (int k = 1; k <= 8; ++k) {
      tv(k) = 300.0;
      pv(k) = ps[k - 1];
    }
    LbcCoefficients start = lbc_default_coefficients;
    lbc_coefficients = truth;
    if (c.fitted == 1)
      for (int j = 2; j <= 5; ++j) lbc_coefficients(j) = start(j);
    const LbcCoefficients target = lbc_coefficients;
    int status = 0;
    lbc_viscosity(0, 1, 8, tv.view(), pv.view(), z.head(1), mu.view(), status);
    viscosity_input.run_t = 300.0;
    viscosity_input.run_z = z;
    for (int k = 1; k <= 8; ++k) {
      viscosity_input.run_p_atm(k) = ps[k - 1];
      // Unmeasured points hold 0; alternate the measured ones so that the
      // zeros are spread over the run.
      viscosity_input.mu_exp(k) = 0.0;
    }
    int placed = 0;
    for (int k = 1; k <= 8 && placed < c.measured; k += (c.measured < 8 ? 8 / c.measured : 1)) {
      viscosity_input.mu_exp(k) = mu(k);
      ++placed;
    }
    lbc_coefficients = start;
    status = 0;
    lbc_viscosity(1, 1, 8, tv.view(), pv.view(), z.head(1), mu.view(), status);
    EXPECT_EQ(status, 0) << c.what;
    for (int j = 1; j <= 5; ++j) {
      if (j <= c.fitted)
        EXPECT_NEAR(lbc_coefficients(j), target(j), 1e-4 * std::fabs(target(j)) + 1e-7)
            << c.what << " a" << j;
      else
        EXPECT_EQ(lbc_coefficients(j), start(j)) << c.what << " a" << j;
    }
  }
}

TEST(ViscosityModels, LbcFitNeedsTwoMeasuredPoints) {
  viscosity_fluid({kMethane}, 3, 300.0);
  ViscPointVec tv, pv, mu;
  const CompVec z = composition({1.0});
  lbc_coefficients = lbc_default_coefficients;
  viscosity_input.run_t = 300.0;
  viscosity_input.run_z = z;
  for (int k = 1; k <= 5; ++k) viscosity_input.run_p_atm(k) = 100.0 - 10.0 * k;
  viscosity_input.mu_exp(3) = 0.02;  // one measured point of five
  int status = 0;
  lbc_viscosity(1, 1, 5, tv.view(), pv.view(), z.head(1), mu.view(), status);
  EXPECT_EQ(status, -1);
  viscosity_input.mu_exp(3) = 0.0;  // none
  status = 0;
  lbc_viscosity(1, 1, 5, tv.view(), pv.view(), z.head(1), mu.view(), status);
  EXPECT_EQ(status, -1);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(lbc_coefficients(j), lbc_default_coefficients(j));
}

TEST(ViscosityModels, KcFitRecoversKnownKcAndIgnoresUnmeasured) {
  // Components without a critical viscosity take theirs from Kc.
  viscosity_fluid({kMethane, kDecane}, 3, 330.0);
  fluid.crit_visc(2) = 0.0;
  const CompVec z = composition({0.2, 0.8});
  ViscPointVec tv, pv, mu;
  const double ps[6] = {400.0, 300.0, 200.0, 100.0, 50.0, 10.0};
  for (int k = 1; k <= 6; ++k) {
    tv(k) = 330.0;
    pv(k) = ps[k - 1];
  }
  viscosity_input.ft_kc = 9.25;
  int status = 0;
  viscosity_friction_theory(2, 6, 1, tv.view(), pv.view(), z.head(2), mu.view(), status);
  ViscPointVec measured = mu;
  measured(2) = 0.0;  // not measured
  measured(5) = 0.0;
  viscosity_input.ft_kc = kFtKcDefault;
  ViscPointVec io = measured;
  viscosity_friction_theory(2, 6, 2, tv.view(), pv.view(), z.head(2), io.view(), status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(viscosity_input.ft_kc, 9.25, 1e-9);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(io(k), mu(k), 1e-10 * mu(k)) << "point " << k;

  // No flagged component: the fit has nothing to divide by and leaves Kc.
  fluid.crit_visc(2) = 250.0;
  viscosity_input.ft_kc = 6.5;
  io = measured;
  viscosity_friction_theory(2, 6, 2, tv.view(), pv.view(), z.head(2), io.view(), status);
  EXPECT_EQ(viscosity_input.ft_kc, 6.5);
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(std::isfinite(io(k)));

  // No measured point at all: Kc stays.
  fluid.crit_visc(2) = 0.0;
  ViscPointVec zeros;
  viscosity_friction_theory(2, 6, 2, tv.view(), pv.view(), z.head(2), zeros.view(), status);
  EXPECT_EQ(viscosity_input.ft_kc, 6.5);
}

TEST(ViscosityModels, FrictionTheoryPhaseRuleWithThePoreFlash) {
  viscosity_fluid({kMethane, kDecane}, 3, 300.0);
  const CompVec vapour = composition({1.0, 0.0});
  const CompVec liquid = composition({0.0, 1.0});
  int calls = 0;
  double beta_given = 0.0;
  set_ft_pore_flash(
      [&](double, double, const CompVec&, double, CompVec& x, CompVec& y, double& beta, int& flag) {
        ++calls;
        x = liquid;
        y = vapour;
        beta = beta_given;
        flag = 1;
      });
  capillary_switch = true;
  const CompVec z = composition({0.5, 0.5});
  struct rule_case {
    double beta;
    const CompVec* phase;
  };
  for (const rule_case& c : {rule_case{0.995, &vapour}, rule_case{0.5, &liquid}}) {
    beta_given = c.beta;
    calls = 0;
    const double through_pore = ft_one(2, z, 300.0, 5.0);
    EXPECT_EQ(calls, 1);
    // At exactly 1.1 atm the ordinary flash serves.
    ft_one(2, z, 300.0, 1.1);
    EXPECT_EQ(calls, 1);
    capillary_switch = false;
    EXPECT_NEAR(through_pore, ft_one(2, *c.phase, 300.0, 5.0), 1e-12) << "beta " << c.beta;
    capillary_switch = true;
  }
  capillary_switch = false;
  set_ft_pore_flash(nullptr);
}

TEST(ViscosityModels, SlimtubeRoutineKeepsItsSetUp) {
  viscosity_fluid({kMethane, kDecane}, 3, 350.0);
  const CompVec x = composition({0.4, 0.6});
  CompVec xs, ys;
  double beta = 0, zx = 0, zy = 0;
  int flag = 0, start = 0;
  pt_flash(350.0, 300.0, x, xs, ys, beta, zx, zy, flag, start);
  double z1 = zx, mu_set = 0, rho_set = 0;
  lbc_phase_viscosity(0, 2, x.head(2), z1, 350.0, 300.0, mu_set, rho_set);
  // With the default coefficients both routines agree at the set-up state.
  lbc_coefficients = lbc_default_coefficients;
  double z2 = zx, mu_eval = 0;
  lbc_viscosity_eval(2, x.head(2), z2, 350.0, 300.0, mu_eval);
  EXPECT_NEAR(mu_set, mu_eval, 1e-12 * mu_eval);
  EXPECT_NEAR(z1, z2, 1e-12);
  // A later call at another temperature keeps the set-up dilute-gas terms.
  double z3 = zx, mu_later = 0, rho_later = 0;
  lbc_phase_viscosity(1, 2, x.head(2), z3, 400.0, 300.0, mu_later, rho_later);
  double z4 = zx, mu_fresh = 0, rho_fresh = 0;
  lbc_phase_viscosity(0, 2, x.head(2), z4, 400.0, 300.0, mu_fresh, rho_fresh);
  EXPECT_NE(mu_later, mu_fresh);
  EXPECT_DOUBLE_EQ(rho_later, rho_fresh);
  // Switch off: no shifts.
  use_volume_translation = false;
  double z5 = zx, mu5 = 0, rho5 = 0;
  lbc_phase_viscosity(0, 2, x.head(2), z5, 350.0, 300.0, mu5, rho5);
  EXPECT_EQ(slimtube_shift_table(1), 0.0);
  EXPECT_DOUBLE_EQ(z5, zx);
  use_volume_translation = true;
}

}  // namespace
}  // namespace varnok
