// Whether the two-phase split of pt_flash is the stable state: a
// water-bearing split whose vapour itself splits into gas and water, and an
// ordinary gas-oil split that is stable.
#include "equilibrium/split_stability.h"

#include <gtest/gtest.h>

#include "equilibrium/pt_flash.h"
#include "multiphase_fixtures.h"
#include "tests/thermo/thermo_fixtures.h"

namespace varnok {
namespace {

constexpr int kMethane = 4, kButane = 8, kDecane = 15, kWater = 36;
constexpr double kBar = 1.0 / 1.01325;  // atm per bar

struct SplitCase {
  const char* name;
  std::vector<int> codes;
  int eos_code;
  std::vector<double> z;
  double t;      // K
  double p_bar;  // bar
  bool stable;   // the split is the stable state
  int np_multiphase;
};

const SplitCase kCases[] = {
    {"methane/n-decane/water sCPA, 393.15 K, 100 bar",
     {kMethane, kDecane, kWater},
     4,
     {0.45, 0.25, 0.30},
     393.15,
     100.0,
     false,
     3},
    {"C1/nC4/nC10 SRK, 350 K, 50 atm",
     {kMethane, kButane, kDecane},
     1,
     {0.5, 0.2, 0.3},
     350.0,
     50.0 / kBar,
     true,
     2},
};

TEST(SplitStability, UnstableSplitFoundStableOneKept) {
  for (const SplitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::load_standard_fluid(std::span<const int>(c.codes.data(), c.codes.size()), c.eos_code);
    const int nc = static_cast<int>(c.codes.size());
    eos_setup(nc, c.eos_code, c.t);
    const double p = c.p_bar * kBar;
    CompVec z;
    for (int i = 1; i <= nc; ++i) z(i) = c.z[static_cast<std::size_t>(i - 1)];
    CompVec x, y;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = 0, start_mode = 0;
    pt_flash(c.t, p, z, x, y, beta, zx, zy, flag, start_mode);
    ASSERT_EQ(flag, 1);
    EXPECT_EQ(two_phase_split_stable(nc, c.t, p, z, x, y, beta), c.stable);
    // The caller's model error flag is the caller's: neither cleared nor
    // read as the test's own.
    fluid.eos_error = 7;
    EXPECT_EQ(two_phase_split_stable(nc, c.t, p, z, x, y, beta), c.stable);
    EXPECT_EQ(fluid.eos_error, 7);
    fluid.eos_error = 0;

    // The multiphase flash from the feed alone agrees on the phase count.
    const mptest::FlashResult r = mptest::run_flash(0, nc, mptest::all_trials(nc), c.t, p, z);
    EXPECT_EQ(r.np, c.np_multiphase) << mptest::describe(nc, r);
  }
}

}  // namespace
}  // namespace varnok
