#include "miscibility/mmp_saturation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/pt_flash.h"
#include "experiments/saturation_point.h"
#include "tests/miscibility/mmp_fixtures.h"

namespace varnok {
namespace {

using namespace mmp_test;

struct sat_case {
  const char* name;
  std::vector<int> codes;
  std::vector<double> z;
  double t;
  int kind;
};

// Against the saturation point of the PVT experiments, which traces the
// same envelope by its own route.
TEST(MmpSaturation, AgreesWithTheSaturationPoint) {
  const sat_case cases[] = {
      {"oil", {kC1, kNC4, kNC10}, {0.35, 0.3, 0.35}, 344.26, 0},
      {"gas condensate", {kC1, kC3, kNC7, kNC10}, {0.88, 0.06, 0.04, 0.02}, 300.0, 1},
  };
  app_settings.env_p_start = 1.0;
  app_settings.env_p_max = 1000.0;
  for (const sat_case& c : cases) {
    SCOPED_TRACE(c.name);
    load_case({c.name, c.codes, c.z, c.t, 100.0});
    deallocate_mmp();
    const int nc = fluid.nc;
    CompVec z, y, k;
    for (int i = 1; i <= nc; ++i) z(i) = 2.0 * c.z[std::size_t(i - 1)];
    double p = -1.0;
    int kind = -1, status = 0;
    mmp_saturation_pressure(nc, c.t, p, z, y, k, kind, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_NEAR(z(1), c.z[0], 1e-12);  // normalised in place

    CompVec z2, xd, yl;
    for (int i = 1; i <= nc; ++i) z2(i) = c.z[std::size_t(i - 1)];
    double p_sat = 0.0, p_other = 0.0, v = 0.0, v_feed = 0.0;
    int incipient = 0, st = 0;
    saturation_point(nc, z2, c.t, p_sat, p_other, v, v_feed, xd, yl, incipient, st);
    ASSERT_EQ(st, 0);
    EXPECT_NEAR(p, p_sat, 0.01);
  }
}

// Stand-ins for the envelope (points by pass) and the flash (two phases
// between two pressures, with fixed phases).
struct stub_point {
  double t, p;
  std::string label;
};
struct stub_setup {
  std::vector<stub_point> pass[2];
  int passes = 0;
  double two_lo = 0.0, two_hi = -1.0;  // atm, two phases for lo <= P <= hi
  double beta = 0.3, zx = 0.3, zy = 0.9;
  std::vector<double> flashed;
};
stub_setup stub;

void stub_envelope(int, VecView<const double>, double beta, double, double, double, int,
                   VecView<const double>, int, VecView<const double>, int& count,
                   VecView<double> t_out, VecView<double> p_out, VecView<std::string> labels,
                   MatView<double>) {
  const std::vector<stub_point>& pts = stub.pass[beta == 1.0 ? 0 : 1];
  ++stub.passes;
  count = int(pts.size());
  for (int j = 1; j <= count; ++j) {
    t_out(j) = pts[std::size_t(j - 1)].t;
    p_out(j) = pts[std::size_t(j - 1)].p;
    labels(j) = pts[std::size_t(j - 1)].label;
  }
}

void stub_flash(double, double p, VecView<const double> z, VecView<double> x, VecView<double> y,
                double& beta, double& zx, double& zy, int& flag, int&) {
  stub.flashed.push_back(p);
  flag = (p >= stub.two_lo && p <= stub.two_hi) ? 1 : 0;
  for (int i = 1; i <= z.size(); ++i) {
    x(i) = i == 1 ? 0.2 : 0.8;  // x heavy
    y(i) = i == 1 ? 0.9 : 0.1;  // y light
  }
  beta = stub.beta;
  zx = stub.zx;
  zy = stub.zy;
}

class MmpSaturationTable : public ::testing::Test {
 protected:
  void SetUp() override {
    test::load_standard_fluid({kC1, kNC10}, 3);
    stub = stub_setup{};
    saved_ = mmp_sat_calls;
    mmp_sat_calls = {&stub_envelope, &stub_flash};
  }
  void TearDown() override { mmp_sat_calls = saved_; }
  struct out {
    double p;
    int kind, status;
  };
  out run(double t, double z1 = 0.5, int kind_in = 7) {
    CompVec z, y, k;
    z(1) = z1;
    z(2) = 1.0 - z1;
    out o{-1.0, kind_in, 0};
    mmp_saturation_pressure(2, t, o.p, z, y, k, o.kind, o.status);
    return o;
  }
  mmp_saturation_calls saved_;
};

TEST_F(MmpSaturationTable, MatchedPointWithCricondentherm) {
  // The later crossing wins; below it the first two-phase flash decides.
  stub.pass[0] = {{350.0, 80.0, ""}, {400.0, 60.0, "TMAX"}, {350.0, 20.0, ""}};
  stub.two_lo = 0.0;
  stub.two_hi = 17.0;
  out o = run(350.0);
  EXPECT_EQ(stub.passes, 1);
  EXPECT_DOUBLE_EQ(o.p, 20.0);
  EXPECT_EQ(stub.flashed, (std::vector<double>{19.0, 18.0, 17.0}));
  EXPECT_EQ(o.kind, 0);  // y is the lighter phase at beta 0.3
  EXPECT_EQ(o.status, 0);
  // The denser y phase: its fraction becomes 1 - beta.
  stub.flashed.clear();
  stub.zy = 0.05;
  EXPECT_EQ(run(350.0).kind, 1);
  // Above the cricondentherm the fluid is a gas.
  stub.zy = 0.9;
  stub.pass[0] = {{450.0, 30.0, ""}, {400.0, 60.0, "TMAX"}};
  o = run(450.0);
  EXPECT_DOUBLE_EQ(o.p, 30.0);
  EXPECT_EQ(o.kind, 1);
}

TEST_F(MmpSaturationTable, MatchedPointWithoutCricondenthermIsADewPoint) {
  stub.pass[0] = {{350.0, 40.0, ""}};
  stub.two_hi = 100.0;
  out o = run(350.0);
  EXPECT_DOUBLE_EQ(o.p, 40.0);
  EXPECT_EQ(o.kind, 1);  // although the flash shows a mostly liquid mixture
}

TEST_F(MmpSaturationTable, NoPointWithCricondenthermLeavesKindOrSetsGas) {
  stub.pass[0] = {{300.0, 40.0, ""}};
  stub.pass[1] = {{300.5, 41.0, ""}, {420.0, 60.0, "TMAX"}};
  out o = run(350.0);
  EXPECT_EQ(stub.passes, 2);
  EXPECT_EQ(o.p, 0.0);
  EXPECT_EQ(o.kind, 7);
  EXPECT_TRUE(stub.flashed.empty());
  o = run(430.0);
  EXPECT_EQ(o.p, 0.0);
  EXPECT_EQ(o.kind, 1);
}

TEST_F(MmpSaturationTable, NoPointAndOneComponentIsAGas) {
  out o = run(350.0, 1.0 - 1e-9);
  EXPECT_EQ(o.p, 0.0);
  EXPECT_EQ(o.kind, 1);
  EXPECT_TRUE(stub.flashed.empty());
}

TEST_F(MmpSaturationTable, FlashSearchEndsJustAboveTheTwoPhaseLimit) {
  stub.two_lo = 30.0;
  stub.two_hi = 33.35;
  out o = run(350.0);
  EXPECT_NEAR(o.p, 33.31 + 0.05, 1e-9);  // 0.01 + 30 atm, then steps of 0.1 atm
  EXPECT_EQ(o.kind, 7);
  EXPECT_EQ(o.status, 0);
}

TEST_F(MmpSaturationTable, FlashSearchStillTwoPhaseAt1000Atm) {
  stub.two_lo = 900.0;
  stub.two_hi = 2000.0;
  out o = run(350.0);
  EXPECT_EQ(o.p, 0.0);
  EXPECT_EQ(o.kind, 7);
  EXPECT_EQ(o.status, 0);
}

TEST_F(MmpSaturationTable, FlashSearchOnePhaseAllTheWay) {
  out o = run(350.0);
  EXPECT_EQ(o.p, 0.0);
  EXPECT_EQ(o.kind, 7);
  EXPECT_EQ(o.status, -1);
  EXPECT_NEAR(stub.flashed.back(), 999.01, 1e-9);
}

}  // namespace
}  // namespace varnok
