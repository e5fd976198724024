// Hydrate formation curve and the hydrate-phase water fugacity.
#include "equilibrium/hydrate_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "../thermo/thermo_fixtures.h"
#include "core/app_settings.h"
#include "equilibrium/multiphase_flash.h"
#include "thermo/component_library.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"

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

double curve_at(const Vec<double, 500>& t, const Vec<double, 500>& p, int n, double p_atm) {
  for (int k = 1; k < n; ++k)
    if (p(k) <= p_atm && p_atm <= p(k + 1))
      return t(k) + (t(k + 1) - t(k)) * (p_atm - p(k)) / (p(k + 1) - p(k));
  return 0.0;
}

// The hydrate condition f_w / f_w^H - 1 of the mixed feed at t (K) and p
// (bar), evaluated here on its own: a fresh multiphase flash with water
// trial phases, the water-richest phase, its fugacities and the lattice
// formulas. The hydrate parameters of `structure` are loaded for the call.
double hydrate_condition(int nc, const CompVec& z, int iw, int structure, double t, double p_bar) {
  hydrate_work.structure = structure;
  allocate_hydrate(nc);
  load_hydrate_parameters(nc);
  Vec<bool, MAXNC> trial;
  trial(iw) = true;
  int np = 0, vapour_index = 0, status = 0;
  double vapour_amount = 0.0;
  Vec<double, MP_MAXPH> beta, zfac;
  Vec<int, MP_MAXPH> flags;
  Mat<double, MAXNC, MP_MAXPH> x;
  DynVec<double> work;
  const double p_atm = p_bar / 1.01325;
  multiphase_flash(0, nc, trial, t, p_atm, z, np, beta, vapour_index, 5, vapour_amount, x, zfac,
                   flags, status, work);
  int jw = 1;
  for (int j = 2; j <= np; ++j)
    if (x(iw, j) > x(iw, jw)) jw = j;
  CompVec xw, lnphi, dt, dp, aux, f;
  CompMat dn;
  for (int i = 1; i <= nc; ++i) xw(i) = x(i, jw);
  int flag = 0;
  double zf = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p_atm, zf, xw, lnphi, dt, dp, dn, aux);
  for (int i = 1; i <= nc; ++i) f(i) = std::exp(lnphi(i)) * xw(i) * p_bar;
  const double r = f(iw) / hydrate_water_potential(nc, t, p_bar, f) - 1.0;
  release_hydrate();
  return r;
}

// Pressure (bar) of the hydrate condition at t by plain bisection in [lo, hi].
double bisect_pressure(int nc, const CompVec& z, int iw, int structure, double t, double lo,
                       double hi) {
  for (int n = 0; n < 80; ++n) {
    const double mid = 0.5 * (lo + hi);
    (hydrate_condition(nc, z, iw, structure, t, mid) < 0.0 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Methane and methane-ethane gas over water, structure I, under sCPA; and
// propane, structure II. The model holds no ice: no point lies below
// 273.15 K, the curve starts at the ice point at the pressure of the
// hydrate/liquid-water condition there (checked by bisection), and every
// later point meets the condition at its own temperature.
TEST_F(HydrateCurve, CurveStartsAtTheIcePoint) {
  struct ice_case {
    const char* name;
    std::vector<int> codes;  // water first
    std::vector<double> gas;
    int structure;
    double p_max;                 // atm
    double ice_lo, ice_hi;        // bar, published quadruple-point band
    double p_check, t_lo, t_hi;   // a published point: bar, band in K
    int points;                   // 101 less those below the ice point, plus the ice point
  };
  const ice_case cases[] = {
      // Methane hydrate: about 25.6 bar at the ice point, 285 K near 85 bar.
      {"methane", {kWater, kMethane}, {1.0}, 1, 1000.0, 24.0, 27.5, 85.0, 283.5, 286.5, 99},
      // 2 % ethane: 273.8 K at 26 bar, 284.9 K at 85 bar.
      {"methane 0.98, ethane 0.02", {kWater, kMethane, kEthane}, {0.98, 0.02}, 1, 1000.0, 20.0,
       26.0, 26.0, 273.3, 275.3, 99},
      // Propane hydrate (structure II): about 1.7 bar at the ice point.
      {"propane", {kWater, kPropane}, {1.0}, 2, 10.0, 1.5, 1.9, 5.0, 276.0, 281.0, 94},
  };
  for (const ice_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int nc = static_cast<int>(c.codes.size());
    test::load_standard_fluid(std::span<const int>(c.codes.data(), c.codes.size()), 4);
    eos_setup(nc, 4, 280.0);
    app_settings.env_p_max = c.p_max;
    CompVec zf, za, z;
    zf(1) = 1e-30;
    for (int i = 2; i <= nc; ++i) zf(i) = c.gas[i - 2] + 1e-30;
    za(1) = 1.0;
    for (int i = 1; i <= nc; ++i) z(i) = 0.5 * (zf(i) + za(i));
    Vec<double, 500> tk, pk;
    int npts = 0, status = -1;
    hydrate_curve(nc, zf, za, c.structure, tk.view(), pk.view(), npts, status);
    EXPECT_EQ(status, kHydrateComplete);
    EXPECT_EQ(hydrate_work.note, kHydrateNoteNone);
    EXPECT_TRUE(hydrate_work.ice_end);
    ASSERT_EQ(npts, c.points);
    for (int k = 1; k <= npts; ++k) EXPECT_GE(tk(k), kIcePoint) << k;
    for (int k = 2; k <= npts; ++k) EXPECT_GT(tk(k), tk(k - 1)) << k;
    // The rest keeps the schedule: 100 equal steps from 1 atm to the maximum.
    const double step = (c.p_max - 1.0) / 100.0;
    for (int k = 2; k <= npts; ++k)
      EXPECT_NEAR(pk(k), 1.0 + (100 - npts + k) * step, 1e-9 * c.p_max) << k;
    // The ice point lies between the last point left out and the first kept.
    EXPECT_EQ(tk(1), kIcePoint);
    EXPECT_GT(pk(1), pk(2) - step);
    EXPECT_LT(pk(1), pk(2));
    const double p_ice = bisect_pressure(nc, z, 1, c.structure, kIcePoint, 0.5, 100.0);
    EXPECT_NEAR(pk(1) * 1.01325, p_ice, 1e-6 * p_ice);
    EXPECT_GT(p_ice, c.ice_lo);
    EXPECT_LT(p_ice, c.ice_hi);
    // Published equilibrium, within the band a cubic with association gives.
    const double t_check = curve_at(tk, pk, npts, c.p_check / 1.01325);
    EXPECT_GT(t_check, c.t_lo);
    EXPECT_LT(t_check, c.t_hi);
    // A stored point meets the condition: hydrate is stable (r > 0) just
    // below its temperature and not just above.
    const int mid = npts / 2;
    const double p_mid = pk(mid) * 1.01325;
    EXPECT_GT(hydrate_condition(nc, z, 1, c.structure, tk(mid) - 0.02, p_mid), 0.0);
    EXPECT_LT(hydrate_condition(nc, z, 1, c.structure, tk(mid) + 0.02, p_mid), 0.0);
    EXPECT_LT(std::abs(hydrate_condition(nc, z, 1, c.structure, tk(mid), p_mid)), 1e-4);
  }
}

// A pressure range that ends below the ice-point pressure has no point to
// draw, and says so.
TEST_F(HydrateCurve, NoPointsWhenEveryPointIsBelowTheIcePoint) {
  test::load_standard_fluid({kWater, kMethane}, 4);
  eos_setup(2, 4, 280.0);
  app_settings.env_p_max = 20.0;  // methane hydrate needs about 25 atm at 273.15 K
  CompVec zf, za;
  zf(1) = 1e-30, zf(2) = 1.0 + 1e-30;
  za(1) = 1.0;
  Vec<double, 500> tk, pk;
  tk.fill(-1.0);
  int npts = -1, status = -1;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts, status);
  EXPECT_EQ(npts, 0);
  EXPECT_EQ(status, kHydrateComplete);
  EXPECT_EQ(hydrate_work.note, kHydrateNoteBelowIce);
  EXPECT_TRUE(hydrate_work.ice_end);
  EXPECT_EQ(tk(1), -1.0);
  // A range that starts above the ice point draws no ice point.
  app_settings.env_p_start = 30.0;
  app_settings.env_p_max = 100.0;
  hydrate_curve(2, zf, za, 1, tk.view(), pk.view(), npts, status);
  ASSERT_EQ(npts, 101);
  EXPECT_FALSE(hydrate_work.ice_end);
  EXPECT_GT(tk(1), kIcePoint);
  EXPECT_NEAR(pk(1), 30.0, 1e-12);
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

// A negative small-cavity constant for ethane (1 % of the gas): the search
// of the point after 440.56 atm, started from the hotter extrapolation,
// meets temperatures where the cavity sum is negative and the hydrate water
// fugacity has no value. The curve keeps its converged points, from the
// ice point on.
TEST_F(HydrateCurve, FailedSearchCutsTheCurve) {
  const component_library saved = complib;
  complib.lib_hyd_p1(kEthane) = -2000.0 * 1000.0;  // A small I, K/bar, stored x 1000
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
  // 440.56 atm is the last pressure of the 1 to 1000 atm schedule that converges.
  Vec<double, 500> full_t, full_p;
  int full_n = 0;
  for (const cut_case& c : {cut_case{1.0, 440.56, 93, kHydrateComplete, 0.0},
                            cut_case{1.0, 1000.0, 42, kHydrateCut, 450.55},
                            cut_case{450.55, 1000.0, 1, kHydrateCut, 450.55 + 5.4945}}) {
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
    EXPECT_TRUE(hydrate_work.former.empty());
    if (c.status == kHydrateComplete) {
      full_t = tk, full_p = pk, full_n = npts;
    } else if (c.p_start == 1.0) {
      // The points kept before the cut are those of the complete curve
      // that ends at the same pressure: its ice point and its last point.
      EXPECT_EQ(tk(1), kIcePoint);
      EXPECT_NEAR(pk(1), full_p(1), 1e-8 * full_p(1));
      EXPECT_NEAR(pk(npts), full_p(full_n), 1e-9);
      EXPECT_NEAR(tk(npts), full_t(full_n), 0.02);
    } else {
      EXPECT_FALSE(hydrate_work.ice_end);
      EXPECT_GT(tk(1), kIcePoint);
    }
  }
  complib = saved;
}

}  // namespace
}  // namespace varnok
