// Hydrate formation curve and the hydrate-phase water fugacity.
#include "equilibrium/hydrate_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../thermo/thermo_fixtures.h"
#include "core/app_settings.h"
#include "thermo/eos_setup.h"

namespace varnok {
namespace {

constexpr int kWater = 36, kMethane = 4, kPropane = 6;

class HydrateCurve : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = app_settings;
    app_settings.env_p_start = 1.0;
    app_settings.env_p_max = 1000.0;
  }
  void TearDown() override { app_settings = saved_; }
  app_settings_record saved_;
};

// Water fugacity of the empty lattice and of methane structure I, from the
// formulas with the library constants (A x 0.001 under sCPA).
TEST_F(HydrateCurve, WaterPotentialFollowsTheLatticeFormulas) {
  test::load_standard_fluid({kWater, kMethane}, 4);
  eos_setup(2, 4, 280.0);
  hydrate_work.structure = 1;
  allocate_hydrate(2);
  load_hydrate_parameters(2);
  const double t = 280.0, p = 50.0;
  const double p0 = 1.01325 * std::exp(17.44 - 6003.9 / t);
  const double tc = t - 273.15;
  const double v = 22.35 * (1 + 3.1075e-4 * tc + 5.9537e-7 * tc * tc + 1.3707e-10 * tc * tc * tc);
  const double f0 = p0 * std::exp(v * (p - p0) * 0.1 / (8.314 * t));
  CompVec f;
  EXPECT_NEAR(hydrate_water_potential(2, t, p, f), f0, 1e-14 * f0);  // no guest: empty lattice
  f(1) = 0.01;
  f(2) = 45.0;
  const double cs = 0.621e-3 / t * std::exp(2760.0 / t);
  const double cl = 421.2e-3 / t * std::exp(1963.0 / t);
  const double expected =
      f0 * std::pow(1 + cs * 45.0, -1.0 / 23.0) * std::pow(1 + cl * 45.0, -3.0 / 23.0);
  EXPECT_NEAR(hydrate_water_potential(2, t, p, f), expected, 1e-12 * expected);
  // Water is no former and contributes nothing.
  f(1) = 1e3;
  EXPECT_NEAR(hydrate_water_potential(2, t, p, f), expected, 1e-12 * expected);
  release_hydrate();
}

TEST_F(HydrateCurve, NoPointsWithoutWaterOrWithoutFormers) {
  Vec<double, 500> tk, pk;
  int npts = -1;
  test::load_standard_fluid({kWater, kMethane}, 4);
  eos_setup(2, 4, 280.0);
  CompVec zf, za;
  zf(1) = 1e-30, zf(2) = 1.0;
  za(1) = 1e-9, za(2) = 1.0 - 1e-9;  // at most 1e-9 water is no water
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts);
  EXPECT_EQ(npts, 0);
  // Propane forms structure II only.
  test::load_standard_fluid({kWater, kPropane}, 4);
  eos_setup(2, 4, 280.0);
  za(1) = 1.0, za(2) = 0.0;
  npts = -1;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts);
  EXPECT_EQ(npts, 0);
  EXPECT_TRUE(hydrate_work.former.empty());  // work arrays released
  // Start pressure not below the maximum.
  test::load_standard_fluid({kWater, kMethane}, 4);
  eos_setup(2, 4, 280.0);
  app_settings.env_p_start = 1000.0;
  npts = -1;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts);
  EXPECT_EQ(npts, 0);
}

// The A values are stored x 1000 in the library (sCPA) and as used in the
// water and salt model's table; code 0 is no former.
TEST_F(HydrateCurve, ParametersByModelAndStructure) {
  struct param_case {
    int eos_code, structure;
    double a_small, b_large;
  };
  for (const param_case& pc :
       {param_case{4, 1, 0.621e-3, 1963.0}, param_case{4, 2, 4.05e-3, 900.0},
        param_case{5, 1, 829.0, 3405.0}, param_case{5, 2, 0.006954, 2785.0}}) {
    SCOPED_TRACE(testing::Message() << "eos " << pc.eos_code << " structure " << pc.structure);
    test::load_standard_fluid({kWater, kMethane, kWater}, pc.eos_code);
    fluid.eos_model = pc.eos_code;
    fluid.cid(3) = 0;
    hydrate_work.structure = pc.structure;
    allocate_hydrate(3);
    load_hydrate_parameters(3);
    EXPECT_EQ(hydrate_work.former[1], 1);
    EXPECT_NEAR(hydrate_work.a_small[1], pc.a_small, 1e-15);
    EXPECT_EQ(hydrate_work.b_large[1], pc.b_large);
    for (int i : {0, 2}) {
      EXPECT_EQ(hydrate_work.former[i], 0);
      EXPECT_EQ(hydrate_work.a_small[i], 0.0);
      EXPECT_EQ(hydrate_work.a_large[i], 0.0);
    }
    release_hydrate();
  }
}

TEST_F(HydrateCurve, PropaneFormsStructureTwo) {
  test::load_standard_fluid({kWater, kPropane}, 4);
  eos_setup(2, 4, 280.0);
  app_settings.env_p_max = 10.0;
  CompVec zf, za;
  zf(1) = 1e-30, zf(2) = 1.0 + 1e-30;
  za(1) = 1.0;
  Vec<double, 500> tk, pk;
  int npts = 0;
  hydrate_curve(2, zf, za, 2, tk.view(), pk.view(), npts);
  ASSERT_EQ(npts, 101);
  EXPECT_NEAR(pk(101), 10.0, 1e-12);
  // Propane hydrate forms a little above the ice point at a few bar.
  EXPECT_GT(tk(50), 270.0);
  EXPECT_LT(tk(50), 285.0);
}

double curve_at(const Vec<double, 500>& t, const Vec<double, 500>& p, int n, double p_atm) {
  for (int k = 1; k < n; ++k)
    if (p(k) <= p_atm && p_atm <= p(k + 1))
      return t(k) + (t(k + 1) - t(k)) * (p_atm - p(k)) / (p(k + 1) - p(k));
  return 0.0;
}

TEST_F(HydrateCurve, MethaneWaterFollowsPublishedEquilibrium) {
  test::load_standard_fluid({kWater, kMethane}, 4);
  eos_setup(2, 4, 280.0);
  CompVec zf, za;
  zf(1) = 1e-30, zf(2) = 1.0 + 1e-30;
  za(1) = 1.0;
  Vec<double, 500> tk, pk;
  int npts = 0;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts);
  ASSERT_EQ(npts, 101);
  for (int k = 1; k <= npts; ++k) EXPECT_NEAR(pk(k), 1.0 + (k - 1) * 9.99, 1e-9) << k;
  EXPECT_NEAR(pk(101), 1000.0, 1e-9);
  EXPECT_NEAR(curve_at(tk, pk, npts, 26.0 / 1.01325), 273.0, 1.5);
  EXPECT_NEAR(curve_at(tk, pk, npts, 85.0 / 1.01325), 285.0, 1.5);
  for (int k = 2; k <= npts; ++k) EXPECT_GT(tk(k), tk(k - 1)) << k;
}

}  // namespace
}  // namespace varnok
