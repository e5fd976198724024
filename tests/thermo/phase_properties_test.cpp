#include <gtest/gtest.h>

#include <cmath>

#include "core/app_settings.h"
#include "thermo/eos_setup.h"
#include "thermo/phase_properties.h"
#include "thermo_fixtures.h"

namespace varnok {
namespace {

struct VtdResult {
  double z, density, mm, volume;
  int status;
};

VtdResult vtd(int nc, const CompVec& x, double z, double t, double p) {
  VtdResult r{z, -1, -1, -1, -1};
  volume_translated_density(nc, x.view(), r.z, t, p, r.density, r.mm, r.volume, r.status);
  return r;
}

TEST(VolumeTranslatedDensity, ShiftByModelFamily) {
  test::load_standard_fluid({4, 12}, 3);
  CompVec x;
  x(1) = 0.3;
  x(2) = 0.7;
  const double t = 350.0, p = 100.0, z = 0.5;
  const double rtp = kGasConstant * t / p;
  const double mm = 0.3 * fluid.mw(1) + 0.7 * fluid.mw(2);
  auto shift = [&](double omega_b) {
    double c = 0;
    for (int i = 1; i <= 2; ++i)
      c += x(i) * fluid.vshift(i) * omega_b * kGasConstant * fluid.tc(i) / fluid.pc(i);
    return c;
  };
  use_volume_translation = true;
  const struct {
    int code;
    double omega_b;
  } codes[] = {{1, 0.08664034996495772}, {2, 0.07779607390388846}, {3, 0.07779607390388846},
               {4, 0.08664034996495772}, {5, 0.07779607390388846}, {0, 0.0}, {6, 0.0}};
  for (const auto& c : codes) {
    app_settings.eos_code = c.code;
    const VtdResult r = vtd(2, x, z, t, p);
    const double v = z * rtp - shift(c.omega_b);
    EXPECT_EQ(r.status, 0) << c.code;
    EXPECT_DOUBLE_EQ(r.volume, v) << c.code;
    EXPECT_DOUBLE_EQ(r.z, v / rtp) << c.code;
    EXPECT_DOUBLE_EQ(r.mm, mm) << c.code;
    EXPECT_DOUBLE_EQ(r.density, mm / v * 1000.0) << c.code;
  }
  app_settings.eos_code = 3;
  use_volume_translation = false;
  const VtdResult off = vtd(2, x, z, t, p);
  EXPECT_EQ(off.z, z);
  EXPECT_DOUBLE_EQ(off.volume, z * rtp);
  use_volume_translation = true;

  // not normalised: half the composition, half the molar mass and shift
  CompVec h;
  h(1) = 0.15;
  h(2) = 0.35;
  const VtdResult half = vtd(2, h, z, t, p);
  EXPECT_DOUBLE_EQ(half.mm, 0.5 * mm);
  EXPECT_DOUBLE_EQ(half.volume, z * rtp - 0.5 * shift(0.07779607390388846));
  // no components
  const VtdResult none = vtd(0, x, z, t, p);
  EXPECT_EQ(none.mm, 0.0);
  EXPECT_EQ(none.density, 0.0);
  EXPECT_DOUBLE_EQ(none.volume, z * rtp);
}

// A shift at least as large as the volume is a failed property, never a
// negative or infinite density.
TEST(VolumeTranslatedDensity, NonPositiveVolumeFails) {
  test::load_standard_fluid({12}, 3);
  app_settings.eos_code = 3;
  use_volume_translation = true;
  fluid.vshift(1) = 5.0;
  CompVec x;
  x(1) = 1.0;
  for (double z : {0.01, 0.0}) {
    const VtdResult r = vtd(1, x, z, 300.0, 500.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.density, 0.0);
    EXPECT_EQ(r.volume, 0.0);
    EXPECT_EQ(r.z, 0.0);
    EXPECT_DOUBLE_EQ(r.mm, fluid.mw(1));
  }
  slimtube_shift_table(1) = 1e6;
  double z = 0.3, rho = -1, mm = 0, v = -1;
  int status = 0;
  phase_density(1, x.view(), z, 300.0, 100.0, rho, mm, v, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(rho, 0.0);
  slimtube_shift_table(1) = 10.0;
  z = 0.3;
  phase_density(1, x.view(), z, 300.0, 100.0, rho, mm, v, status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(v, 0.3 * kGasConstant * 3.0 - 10.0);
}

TEST(EstimateParachors, RulesAndFallback) {
  test::load_standard_fluid({4, 15, 16, 12}, 1);  // mw 16.043, 142.285, 156.312, 100.204
  fluid.mw(2) = 142.0;                            // exactly at the switch
  fluid.zcrit(4) = 0.0;                           // no critical volume from zcrit
  estimate_parachors();
  EXPECT_DOUBLE_EQ(fluid.parachor(2), 396.5);
  EXPECT_DOUBLE_EQ(fluid.parachor(3), 69.9 + 2.3 * 156.312);
  // methane by the critical-volume correlation (tables give 74 to 77)
  EXPECT_NEAR(fluid.parachor(1), 72.0, 5.0);
  // zcrit = 0 below 142 g/mol: the set-up's volume takes over, finite and plausible
  EXPECT_TRUE(std::isfinite(fluid.parachor(4)));
  EXPECT_GT(fluid.parachor(4), 150.0);
  EXPECT_LT(fluid.parachor(4), 450.0);
  // a component with no usable data at all falls back to the linear rule
  fluid.tc(4) = 0.0;
  estimate_parachors();
  EXPECT_DOUBLE_EQ(fluid.parachor(4), 69.9 + 2.3 * 100.204);
}

// Water's data (Tc 647.13 K, Pc 217.666 atm, Zc 0.229) take the
// critical-volume correlation below zero (about -149): the parachor stays
// positive, by the linear rule.
TEST(EstimateParachors, WaterGetsAPositiveParachor) {
  test::load_standard_fluid({4, 12}, 1);
  fluid.tc(2) = 647.13;
  fluid.pc(2) = 217.666;
  fluid.zcrit(2) = 0.229;
  fluid.mw(2) = 18.015;
  estimate_parachors();
  EXPECT_DOUBLE_EQ(fluid.parachor(2), 69.9 + 2.3 * 18.015);
  EXPECT_NEAR(fluid.parachor(1), 72.0, 5.0) << "methane keeps the correlation";
}

TEST(IftMacleodSugden, FourthPowerAndSymmetry) {
  test::load_standard_fluid({4, 12}, 1);
  fluid.parachor(1) = 77.0;
  fluid.parachor(2) = 312.0;
  CompVec x, y;
  x(1) = 0.3;
  x(2) = 0.7;
  y(1) = 0.9;
  y(2) = 0.1;
  const double rx = 0.008, ry = 0.002;
  double s1 = 0, s2 = 0, s0 = -1;
  ift_macleod_sugden(2, x.view(), rx, y.view(), ry, s1);
  ift_macleod_sugden(2, y.view(), ry, x.view(), rx, s2);
  ift_macleod_sugden(2, x.view(), rx, x.view(), rx, s0);
  const double s = 77.0 * (rx * 0.3 - ry * 0.9) + 312.0 * (rx * 0.7 - ry * 0.1);
  EXPECT_DOUBLE_EQ(s1, std::pow(s, 4));
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(s0, 0.0);
}

}  // namespace
}  // namespace varnok
