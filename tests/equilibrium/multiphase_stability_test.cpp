#include "equilibrium/multiphase_stability.h"

#include <gtest/gtest.h>

#include <cmath>

#include "multiphase_fixtures.h"

namespace varnok {
namespace {

using namespace mptest;

// Engine state of a single phase, the feed itself, at T and P.
void single_phase_state(int nc, double t, double p, const CompVec& z, MpPhaseMat& x) {
  multiphase_state_record& st = multiphase_state;
  eos_setup(nc, 1, t);
  st.nc = nc;
  st.t = t;
  st.p = p;
  st.np = 1;
  CompVec lnphi, dt, dp, aux;
  CompMat dn;
  int flag = 0;
  double zf = 0.0;
  fugacity_dispatch(nc, 1, 0, flag, t, p, zf, z, lnphi, dt, dp, dn, aux);
  st.zfac(1) = zf;
  for (int i = 1; i <= nc; ++i) {
    st.z(i) = z(i);
    x(i, 1) = z(i);
    st.d(i) = std::log(z(i)) + lnphi(i);
  }
}

struct StabilityCase {
  const char* name;
  bool water, methane, decane;  // pure-trial flags
  double t, p;
  bool shortcut;  // pure water added at once (tm = -1)
  int unstable;   // 1 tm <= -0.01, 0 tm > -0.01, -1 not checked
};

TEST(MultiphaseStability, TrialsOfTheFirstTest) {
  // Feed with much methane and some water: water condenses as a pure phase
  // at 350 K; methane has no liquid root and never takes the shortcut.
  const StabilityCase cases[] = {
      {"water trial at 350 K", true, false, false, 350.0, 50.0, true, 1},
      {"all trials at 350 K", true, true, true, 350.0, 50.0, true, 1},
      {"methane trial only", false, true, false, 350.0, 50.0, false, -1},
      {"no pure trial", false, false, false, 350.0, 50.0, false, 1},
      {"hot gas, all trials", true, true, true, 650.0, 20.0, false, 0},
  };
  load_water_methane_decane();
  const CompVec z = feed({0.3, 0.6, 0.1});
  for (const StabilityCase& c : cases) {
    MpPhaseMat x;
    single_phase_state(3, c.t, c.p, z, x);
    Vec<bool, MAXNC> flags;
    flags(1) = c.water;
    flags(2) = c.methane;
    flags(3) = c.decane;
    bool first = true;
    MpCompVec trial;
    double tm = 0.0;
    multiphase_stability(first, 3, flags, x, trial, tm);
    EXPECT_FALSE(first) << c.name;
    if (c.shortcut) {
      EXPECT_EQ(tm, -1.0) << c.name;
      EXPECT_EQ(trial(1), 1.0) << c.name;
      EXPECT_EQ(trial(2), 1e-10) << c.name;
      EXPECT_EQ(trial(3), 1e-10) << c.name;
    } else {
      EXPECT_NE(tm, -1.0) << c.name;
    }
    if (c.unstable == 1) {
      EXPECT_LE(tm, -0.01) << c.name;
    }
    if (c.unstable == 0) {
      EXPECT_GT(tm, -0.01) << c.name;
    }
    double sum = 0.0;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_TRUE(std::isfinite(trial(i))) << c.name;
      sum += trial(i);
    }
    if (!c.shortcut && tm < 0.0) {
      EXPECT_NEAR(sum, 1.0, 1e-12) << c.name;
    }
  }
}

}  // namespace
}  // namespace varnok
