#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo_fixtures.h"

namespace varnok {
namespace {

TEST(EosSetup, CubicConstantsToTheLastDigit) {
  test::load_worked_example();
  eos_setup(3, 1, 300.0);
  EXPECT_EQ(fluid.eos_model, 0);
  EXPECT_EQ(fluid.eos_u, 0.0);
  EXPECT_EQ(fluid.omega_b, 0.08664034996495772);
  EXPECT_EQ(fluid.sqrt_omega_a * fluid.sqrt_omega_a, 0.42748023354034137);
  EXPECT_EQ(fluid.delta1, 0.0);  // negative zero is fine
  EXPECT_EQ(fluid.delta2, 1.0);
  EXPECT_EQ(fluid.inv_delta_diff, 1.0);
  for (int code : {2, 3}) {
    eos_setup(3, code, 300.0);
    EXPECT_EQ(fluid.eos_model, code - 1);
    EXPECT_EQ(fluid.eos_u, 1.0);
    EXPECT_EQ(fluid.omega_b, 0.07779607390388846);
    EXPECT_EQ(fluid.sqrt_omega_a * fluid.sqrt_omega_a, 0.45723552892138225);
    EXPECT_DOUBLE_EQ(fluid.delta1, 1.0 - std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(fluid.delta2, 1.0 + std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(fluid.inv_delta_diff, 1.0 / (2.0 * std::sqrt(2.0)));
  }
}

TEST(EosSetup, PerComponentTermsAndAlphaSlopes) {
  test::load_standard_fluid({4, 15, 16}, 3);  // omega 0.0115, 0.4923, 0.5303
  fluid.omega(2) = 0.49;                      // exactly at the switch
  eos_setup(3, 3, 350.0);
  const double w = 0.49;
  EXPECT_EQ(fluid.eos_m(2), 0.37464 + 1.54226 * w - 0.26992 * w * w);
  const double w3 = 0.5303;
  EXPECT_EQ(fluid.eos_m(3),
            0.379642 + 1.48503 * w3 - 0.164423 * w3 * w3 + 0.016666 * w3 * w3 * w3);
  eos_setup(3, 2, 350.0);
  EXPECT_EQ(fluid.eos_m(3), 0.37464 + 1.54226 * w3 - 0.26992 * w3 * w3);
  eos_setup(3, 1, 350.0);
  EXPECT_EQ(fluid.eos_m(3), 0.48 + 1.574 * w3 - 0.176 * w3 * w3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(fluid.comp_flag(i), 0);
    EXPECT_DOUBLE_EQ(fluid.eos_b(i), fluid.omega_b * fluid.tc(i) / fluid.pc(i));
    // sqrt_at = sqrt_ac (1 + m (1 - sqrt(T/Tc)))/sqrt(T)
    const double expect = fluid.sqrt_ac(i) *
                          (1.0 + fluid.eos_m(i) * (1.0 - std::sqrt(350.0 / fluid.tc(i)))) /
                          std::sqrt(350.0);
    EXPECT_NEAR(fluid.sqrt_at(i), expect, 1e-13 * expect);
    EXPECT_NEAR(fluid.sqrt_at_mix(i), fluid.sqrt_at(i), 1e-13 * expect);
  }
  double tc = 0, pc = 0, om = 0;
  int flag = -5;
  get_component_props(2, tc, pc, om, flag);
  EXPECT_EQ(tc, fluid.tc(2));
  EXPECT_EQ(pc, fluid.pc(2));
  EXPECT_EQ(om, 0.49);
  EXPECT_EQ(flag, 0);
}

TEST(EosSetup, PackedInteractionTriangle) {
  test::load_forty(2);
  eos_setup(40, 2, 300.0);
  int k = 0;
  for (int i = 1; i <= 40; ++i)
    for (int j = i; j <= 40; ++j) EXPECT_EQ(fluid.kij_packed(++k), fluid.kij(i, j));
  EXPECT_EQ(k, 820);
  EXPECT_EQ(fluid.kij_work, fluid.kij_packed);
  // aij2 = 2 (1 - kij) sqrt_at_mix_i sqrt_at_mix_j, symmetric
  EXPECT_DOUBLE_EQ(fluid.aij2(3, 7),
                   2.0 * (1.0 - fluid.kij(3, 7)) * fluid.sqrt_at_mix(3) * fluid.sqrt_at_mix(7));
  EXPECT_EQ(fluid.aij2(3, 7), fluid.aij2(7, 3));

  test::load_standard_fluid({4}, 1);
  eos_setup(1, 1, 300.0);
  EXPECT_EQ(fluid.kij_packed(1), 0.0);
  EXPECT_EQ(fluid.kij_packed(2), 0.0);
}

// The molar-mass correlation gives ft3/lb-mol; stored volumes are cm3/mol.
TEST(EosSetup, CriticalVolumeFallbackInCm3PerMol) {
  test::load_standard_fluid({12, 4}, 1);
  fluid.zcrit(1) = 0.0;
  fluid.mw(1) = 100.0;
  eos_setup(2, 1, 300.0);
  EXPECT_NEAR(fluid.vc(1), 411.987, 5e-4);
  EXPECT_DOUBLE_EQ(fluid.vc(2), fluid.zcrit(2) * kGasConstant * fluid.tc(2) / fluid.pc(2));
  EXPECT_NEAR(fluid.vc(2), 98.5, 1.0);  // methane, about 99 cm3/mol
}

// The critical volume is derived under every model code; the cubic terms
// and caches keep the last cubic set-up.
TEST(EosSetup, CriticalVolumeUnderEveryModel) {
  for (int code : {4, 5}) {
    test::load_standard_fluid({4, 36}, 3);
    eos_setup(2, 3, 300.0);
    const double b1 = fluid.eos_b(1);
    const double s1 = fluid.sqrt_at(1);
    fluid.zcrit(2) = 0.0;  // the fallback too
    eos_setup(2, code, 350.0);
    EXPECT_EQ(fluid.eos_model, code);
    EXPECT_EQ(fluid.nc, 2);
    EXPECT_DOUBLE_EQ(fluid.vc(1), fluid.zcrit(1) * kGasConstant * fluid.tc(1) / fluid.pc(1));
    EXPECT_DOUBLE_EQ(fluid.vc(2), critical_volume(0.0, 0.0, 1.0, fluid.mw(2)));
    EXPECT_EQ(fluid.eos_b(1), b1);
    EXPECT_EQ(fluid.sqrt_at(1), s1);
    EXPECT_EQ(term_cache.t, 300.0);
    // the dispatcher routes these models to their own branches
    CompVec x, l, dt, dp, aux;
    CompMat dn;
    x(1) = x(2) = 0.5;
    int flag = 0;
    double z = 1.0;
    fugacity_dispatch(2, 1, 0, flag, 350.0, 10.0, z, x, l, dt, dp, dn, aux);
    EXPECT_GT(z, 0.0) << "model " << code;
  }
}

TEST(EosCaches, RenewedOnBitPatternOnly) {
  test::load_standard_fluid({4, 12}, 1);
  const double t = 350.0;
  eos_setup(2, 1, t);
  const double s_before = fluid.sqrt_at(1);
  const double a_before = fluid.aij2(1, 2);
  EXPECT_EQ(term_cache.t, t);
  EXPECT_EQ(matrix_cache.t, t);

  // a changed definition at the same T is not seen by the caches
  fluid.eos_m(1) *= 1.5;
  eos_temp_terms(t);
  eos_temp_matrix(t);
  EXPECT_EQ(fluid.sqrt_at(1), s_before);
  EXPECT_EQ(fluid.aij2(1, 2), a_before);

  // one ulp away is a new temperature
  const double t1 = std::nextafter(t, 400.0);
  eos_temp_terms(t1);
  EXPECT_NE(fluid.sqrt_at(1), s_before);
  EXPECT_EQ(fluid.aij2(1, 2), a_before);
  eos_temp_matrix(t1);
  EXPECT_NE(fluid.aij2(1, 2), a_before);

  // -0.0 differs from 0.0 in bits
  eos_temp_terms(0.0);
  EXPECT_EQ(std::signbit(term_cache.t), false);
  eos_temp_terms(-0.0);
  EXPECT_EQ(std::signbit(term_cache.t), true);

  // eos_setup renews at an unchanged temperature
  fluid.eos_m(1) /= 1.5;
  eos_temp_terms(t);
  fluid.kij(1, 2) = fluid.kij(2, 1) = 0.1;
  eos_setup(2, 1, t);
  EXPECT_DOUBLE_EQ(fluid.aij2(1, 2), 2.0 * 0.9 * fluid.sqrt_at_mix(1) * fluid.sqrt_at_mix(2));
  EXPECT_EQ(fluid.sqrt_at(1), s_before);
}

TEST(EosSetup, FloorComposition) {
  Vec<double, 4> src, dst;
  src(1) = -1e-60;
  src(2) = 2e-50;
  src(3) = std::numeric_limits<double>::quiet_NaN();
  src(4) = 0.0;
  floor_composition(4, src.view(), dst.view());
  EXPECT_EQ(dst(1), 1e-50);
  EXPECT_EQ(dst(2), 2e-50);
  EXPECT_TRUE(std::isnan(dst(3)));
  EXPECT_EQ(dst(4), 1e-50);
  dst.fill(5.0);
  floor_composition(0, src.view(), dst.view());
  EXPECT_EQ(dst(1), 5.0);
}

}  // namespace
}  // namespace varnok
