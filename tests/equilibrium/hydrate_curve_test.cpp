// Hydrate formation curve and the hydrate-phase water fugacity.
#include "equilibrium/hydrate_curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../thermo/thermo_fixtures.h"
#include "core/app_settings.h"
#include "thermo/component_library.h"
#include "thermo/eos_setup.h"

namespace varnok {
namespace {

constexpr int kWater = 36, kMethane = 4, kEthane = 5, kPropane = 6;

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
  int npts = -1, status = -1;
  test::load_standard_fluid({kWater, kMethane}, 4);
  eos_setup(2, 4, 280.0);
  CompVec zf, za;
  zf(1) = 1e-30, zf(2) = 1.0;
  za(1) = 1e-9, za(2) = 1.0 - 1e-9;  // at most 1e-9 water is no water
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts, status);
  EXPECT_EQ(npts, 0);
  EXPECT_EQ(status, kHydrateComplete);
  EXPECT_EQ(hydrate_work.note, kHydrateNoteNoWater);
  // Propane forms structure II only.
  test::load_standard_fluid({kWater, kPropane}, 4);
  eos_setup(2, 4, 280.0);
  za(1) = 1.0, za(2) = 0.0;
  npts = -1;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts, status);
  EXPECT_EQ(npts, 0);
  EXPECT_EQ(hydrate_work.note, kHydrateNoteNoFormer);
  EXPECT_TRUE(hydrate_work.former.empty());  // work arrays released
  // Start pressure not below the maximum.
  test::load_standard_fluid({kWater, kMethane}, 4);
  eos_setup(2, 4, 280.0);
  app_settings.env_p_start = 1000.0;
  npts = -1;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts, status);
  EXPECT_EQ(npts, 0);
  EXPECT_EQ(status, kHydrateComplete);
  EXPECT_EQ(hydrate_work.note, kHydrateNoteNoRange);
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
  int npts = 0, status = -1;
  hydrate_curve(2, zf, za, 2, tk.view(), pk.view(), npts, status);
  ASSERT_EQ(npts, 101);
  EXPECT_EQ(status, kHydrateComplete);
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
  int npts = 0, status = -1;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts, status);
  ASSERT_EQ(npts, 101);
  EXPECT_EQ(status, kHydrateComplete);
  EXPECT_EQ(hydrate_work.note, kHydrateNoteNone);
  for (int k = 1; k <= npts; ++k) EXPECT_NEAR(pk(k), 1.0 + (k - 1) * 9.99, 1e-9) << k;
  EXPECT_NEAR(pk(101), 1000.0, 1e-9);
  EXPECT_NEAR(curve_at(tk, pk, npts, 26.0 / 1.01325), 273.0, 1.5);
  EXPECT_NEAR(curve_at(tk, pk, npts, 85.0 / 1.01325), 285.0, 1.5);
  for (int k = 2; k <= npts; ++k) EXPECT_GT(tk(k), tk(k - 1)) << k;
}

// Under the water and salt model the cubic's liquid water is too low in
// fugacity for the lattice formulas (no methane root near 26 bar, one about
// 15 K low near 85 bar), so the curve is refused rather than drawn; a cubic
// model is refused the same way.
TEST_F(HydrateCurve, OnlyScpaGivesACurve) {
  for (int code : {5, 2}) {
    SCOPED_TRACE(testing::Message() << "eos " << code);
    test::load_standard_fluid({kWater, kMethane}, code);
    eos_setup(2, code, 280.0);
    CompVec zf, za;
    zf(1) = 1e-30, zf(2) = 1.0 + 1e-30;
    za(1) = 1.0;
    Vec<double, 500> tk, pk;
    tk.fill(-1.0);
    int npts = -1, status = -1;
    hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts, status);
    EXPECT_EQ(status, kHydrateNoModel);
    EXPECT_EQ(npts, 0);
    EXPECT_EQ(tk(1), -1.0);
    EXPECT_EQ(hydrate_work.note, code == 5 ? kHydrateNoteWaterSaltModel : kHydrateNoteNeedsScpa);
    EXPECT_TRUE(hydrate_work.former.empty());
  }
}

// A negative small-cavity constant for ethane (1 % of the gas) keeps the
// cavity sum positive at 1 atm but not from 10.99 atm on, where the hydrate
// water fugacity has no value at any temperature the search can reach.
TEST_F(HydrateCurve, FailedSearchCutsTheCurve) {
  const component_library saved = complib;
  complib.lib_hyd_p1(kEthane) = -14000.0 * 1000.0;  // A small I, K/bar, stored x 1000
  complib.lib_hyd_p3(kEthane) = 0.0;
  complib.lib_hyd_p5(kEthane) = 0.0;  // ethane kept out of the large cavity
  test::load_standard_fluid({kWater, kMethane, kEthane}, 4);
  eos_setup(3, 4, 280.0);
  CompVec zf, za;
  zf(1) = 1e-30, zf(2) = 0.99, zf(3) = 0.01;
  za(1) = 1.0;
  struct cut_case {
    double p_start, p_max;
    int npts, status;
    double failed_p;
  };
  Vec<double, 500> reference;
  for (const cut_case& c : {cut_case{1.0, 1.5, 101, kHydrateComplete, 0.0},
                            cut_case{1.0, 1000.0, 1, kHydrateCut, 10.99},
                            cut_case{10.99, 1000.0, 0, kHydrateCut, 10.99}}) {
    SCOPED_TRACE(testing::Message() << c.p_start << " to " << c.p_max << " atm");
    app_settings.env_p_start = c.p_start;
    app_settings.env_p_max = c.p_max;
    Vec<double, 500> tk, pk;
    tk.fill(-1.0);
    pk.fill(-1.0);
    int npts = -1, status = -1;
    hydrate_curve(3, zf, za, 1, tk.view(), pk.view(), npts, status);
    EXPECT_EQ(status, c.status);
    ASSERT_EQ(npts, c.npts);
    EXPECT_NEAR(hydrate_work.failed_p, c.failed_p, 1e-9);
    EXPECT_EQ(hydrate_work.note,
              c.status == kHydrateCut ? kHydrateNoteNoConvergence : kHydrateNoteNone);
    // Nothing is stored past the last converged point.
    EXPECT_EQ(tk(npts + 1), -1.0);
    EXPECT_EQ(pk(npts + 1), -1.0);
    if (c.npts == 101) reference = tk;
    // The point kept before the cut is the converged point of the full curve.
    if (c.npts == 1) {
      EXPECT_EQ(tk(1), reference(1));
    }
    EXPECT_TRUE(hydrate_work.former.empty());
  }
  EXPECT_GT(reference(1), 200.0);
  EXPECT_LT(reference(1), 273.15);
  complib = saved;
}

}  // namespace
}  // namespace varnok
