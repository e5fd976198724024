#include <gtest/gtest.h>

#include "multiphase_fixtures.h"

namespace varnok {
namespace {

using namespace mptest;

void check_three_phase_split(int eos_code);

// Critical pressures as the library lists them (taken as atm) and as the
// standard table converts them from bar; SRK, PR76 and PR78 alike.
struct ThreePhaseCase {
  const char* name;
  double pc_water, pc_methane, pc_decane;  // atm
  int eos_code;
};

TEST(MultiphaseFlash, WaterMethaneDecaneSplitsIntoThreePhases) {
  const ThreePhaseCase cases[] = {
      {"SRK", 220.55, 45.99, 21.1, 1},
      {"SRK, Pc from bar", 217.666, 45.389, 20.824, 1},
      {"PR76", 220.55, 45.99, 21.1, 2},
      {"PR78", 220.55, 45.99, 21.1, 3},
  };
  for (const ThreePhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    load_water_methane_decane();
    fluid.pc(1) = c.pc_water;
    fluid.pc(2) = c.pc_methane;
    fluid.pc(3) = c.pc_decane;
    check_three_phase_split(c.eos_code);
  }
}

void check_three_phase_split(int eos_code) {
  const double t = 350.0, p = 50.0;
  eos_setup(3, eos_code, t);
  const CompVec z = feed({0.5, 0.3, 0.2});
  const FlashResult r = run_flash(0, 3, all_trials(3), t, p, z);
  ASSERT_EQ(r.np, 3) << describe(3, r);
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(max_fugacity_gap(3, t, p, r), 1e-8) << describe(3, r);
  EXPECT_LT(max_balance_error(3, z, r), 1e-12) << describe(3, r);
  // One aqueous, one oil (decane-rich) and one vapour (methane-rich) phase.
  int aqueous = 0, oil = 0, vapour = 0;
  for (int j = 1; j <= r.np; ++j) {
    if (r.x(1, j) > 0.9)
      aqueous = j;
    else if (r.x(3, j) > r.x(2, j))
      oil = j;
    else
      vapour = j;
  }
  EXPECT_NE(aqueous, 0) << describe(3, r);
  EXPECT_NE(oil, 0) << describe(3, r);
  EXPECT_NE(vapour, 0) << describe(3, r);
  EXPECT_EQ(r.flags(vapour), -1);
  EXPECT_EQ(r.flags(aqueous), 1);
  // The vapour index is the last phase flagged vapour-like (the phase-type
  // test may call a light oil vapour-like too).
  int last_vapour_like = 0;
  for (int j = 1; j <= r.np; ++j)
    if (r.flags(j) == -1) last_vapour_like = j;
  EXPECT_EQ(r.vapour_index, last_vapour_like);
  EXPECT_DOUBLE_EQ(r.vapour_amount, r.beta(last_vapour_like));
}

// The feed need not be normalised: amounts come back in its units, the
// vapour amount as a fraction.
TEST(MultiphaseFlash, AmountsAreInUnitsOfTheFeed) {
  load_water_methane_decane();
  const double t = 350.0, p = 50.0;
  eos_setup(3, 1, t);
  const FlashResult unit = run_flash(0, 3, all_trials(3), t, p, feed({0.5, 0.3, 0.2}));
  const CompVec z2 = feed({1.0, 0.6, 0.4});
  const FlashResult twice = run_flash(0, 3, all_trials(3), t, p, z2);
  ASSERT_EQ(twice.np, unit.np);
  double sum = 0.0;
  for (int j = 1; j <= twice.np; ++j) {
    sum += twice.beta(j);
    EXPECT_NEAR(twice.beta(j), 2.0 * unit.beta(j), 1e-12);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(twice.x(i, j), unit.x(i, j), 1e-12);
  }
  EXPECT_NEAR(sum, 2.0, 1e-12);
  EXPECT_NEAR(twice.vapour_amount, unit.vapour_amount, 1e-12);
  EXPECT_LT(max_balance_error(3, z2, twice), 1e-12);
}

// A feed that is stable as one phase comes back as itself (raised by 1e-20),
// with its amount s and its own Z.
TEST(MultiphaseFlash, StableFeedReturnsOnePhase) {
  load_water_methane_decane();
  const double t = 600.0, p = 20.0;
  eos_setup(3, 1, t);
  const CompVec z = feed({0.2, 1.2, 0.6});  // sum 2
  const FlashResult r = run_flash(0, 3, all_trials(3), t, p, z);
  ASSERT_EQ(r.np, 1) << describe(3, r);
  EXPECT_EQ(r.status, 0);
  EXPECT_DOUBLE_EQ(r.beta(1), 2.0);
  for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(r.x(i, 1), z(i) / 2.0 + 1e-20);
  CompVec x = z, lnphi, dt, dp, aux;
  CompMat dn;
  int flag = 0;
  double zf = 0.0;
  fugacity_dispatch(3, 1, 0, flag, t, p, zf, x, lnphi, dt, dp, dn, aux);
  EXPECT_NEAR(r.zfac(1), zf, 1e-12);
  EXPECT_EQ(r.flags(1), -1);
  EXPECT_EQ(r.vapour_index, 1);
  EXPECT_DOUBLE_EQ(r.vapour_amount, 1.0);
}

// A feed with one component present is one phase at fixed T and P (two only
// exactly at its vapour pressure). At 1 K the absent components, present
// only by the raise of 1e-20, would form phases of their own with unequal
// fugacities.
TEST(MultiphaseFlash, OneComponentPresentAtOneKelvin) {
  std::vector<int> codes;
  for (int code = 1; code <= 40; ++code) codes.push_back(code);
  struct Case {
    int nc, present;
  } cases[] = {{1, 1}, {40, 1}, {40, 2}, {40, 9}, {40, 36}};
  const double t = 1.0;
  for (const Case& c : cases) {
    if (c.nc == 1)
      load_standard({2});
    else
      load_standard(codes);
    for (double p : {0.01, 1.0, 100.0, 1000.0}) {
      SCOPED_TRACE("nc " + std::to_string(c.nc) + " component " + std::to_string(c.present) +
                   " P " + std::to_string(p));
      eos_setup(c.nc, 1, t);
      CompVec z;
      z(c.present) = 2.0;
      const FlashResult r = run_flash(0, c.nc, all_trials(c.nc), t, p, z);
      ASSERT_GE(r.np, 1);
      EXPECT_LE(r.np, 2) << describe(c.nc, r);
      EXPECT_EQ(r.status, 0);
      EXPECT_LT(max_fugacity_gap(c.nc, t, p, r), 1e-8);
      EXPECT_LT(max_balance_error(c.nc, z, r), 1e-12);
    }
  }
}

// The cap is tested only after a split: a start from the feed always makes
// its first stability test, so a cap of 1 still gives two phases.
TEST(MultiphaseFlash, PhaseCapOfOneStillSplitsOnce) {
  load_water_methane_decane();
  const double t = 350.0, p = 50.0;
  eos_setup(3, 1, t);
  const CompVec z = feed({0.5, 0.3, 0.2});
  const FlashResult capped = run_flash(0, 3, all_trials(3), t, p, z, 1);
  EXPECT_EQ(capped.np, 2) << describe(3, capped);
  EXPECT_LT(max_fugacity_gap(3, t, p, capped), 1e-8);
  EXPECT_LT(max_balance_error(3, z, capped), 1e-12);
  const FlashResult two = run_flash(0, 3, all_trials(3), t, p, z, 2);
  EXPECT_EQ(two.np, 2);
}

// Mode 2 splits the given phases again without a stability test: a
// two-phase result carried into the three-phase region stays two phases
// (split to equal fugacities), where a fresh start finds three.
TEST(MultiphaseFlash, ModeTwoResplitsWithoutStabilityTest) {
  load_water_methane_decane();
  const CompVec z = feed({0.5, 0.3, 0.2});
  const double p = 50.0;
  eos_setup(3, 1, 350.0);
  FlashResult two = run_flash(0, 3, all_trials(3), 350.0, p, z, 2);
  ASSERT_EQ(two.np, 2);
  const double t2 = 352.0;
  eos_setup(3, 1, t2);
  const FlashResult again = run_flash(2, 3, all_trials(3), t2, p, z, 5, two);
  EXPECT_EQ(again.np, 2) << describe(3, again);
  EXPECT_LT(max_fugacity_gap(3, t2, p, again), 1e-8) << describe(3, again);
  EXPECT_LT(max_balance_error(3, z, again), 1e-12);
  EXPECT_EQ(run_flash(0, 3, all_trials(3), t2, p, z).np, 3);

  // A three-phase result followed to a nearby temperature, as the hydrate
  // curve does for its numerical derivative.
  eos_setup(3, 1, 350.0);
  const FlashResult three = run_flash(0, 3, all_trials(3), 350.0, p, z);
  ASSERT_EQ(three.np, 3);
  const double t3 = 350.0 + 1e-6;
  eos_setup(3, 1, t3);
  const FlashResult next = run_flash(2, 3, all_trials(3), t3, p, z, 5, three);
  ASSERT_EQ(next.np, 3);
  EXPECT_LT(max_fugacity_gap(3, t3, p, next), 1e-8);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(next.beta(j), three.beta(j), 1e-5);
}

// Mode 1 starts from given phases; one given phase falls back to the feed.
TEST(MultiphaseFlash, ModeOneFromGivenPhases) {
  load_water_methane_decane();
  const double t = 350.0, p = 50.0;
  eos_setup(3, 1, t);
  const CompVec z = feed({0.5, 0.3, 0.2});
  const FlashResult ref = run_flash(0, 3, all_trials(3), t, p, z);
  ASSERT_EQ(ref.np, 3);

  // Rough guesses of an aqueous and a hydrocarbon liquid, as liquid roots.
  FlashResult start;
  start.np = 2;
  start.beta(1) = 1.0;
  start.beta(2) = 1.0;
  const double aq[3] = {0.99, 0.009, 0.001}, hc[3] = {0.01, 0.5, 0.49};
  for (int i = 1; i <= 3; ++i) {
    start.x(i, 1) = aq[i - 1];
    start.x(i, 2) = hc[i - 1];
  }
  start.flags(1) = 1;
  start.flags(2) = 1;
  const FlashResult r = run_flash(1, 3, all_trials(3), t, p, z, 5, start);
  ASSERT_EQ(r.np, 3) << describe(3, r);
  EXPECT_LT(max_fugacity_gap(3, t, p, r), 1e-8);
  EXPECT_LT(max_balance_error(3, z, r), 1e-12);
  double gsum_ref = 0.0, gsum = 0.0;
  for (int j = 1; j <= 3; ++j) {
    gsum_ref += ref.beta(j) * ref.beta(j);
    gsum += r.beta(j) * r.beta(j);
  }
  EXPECT_NEAR(gsum, gsum_ref, 1e-7);

  FlashResult single;
  single.np = 1;
  single.beta(1) = 1.0;
  for (int i = 1; i <= 3; ++i) single.x(i, 1) = z(i);
  single.flags(1) = 0;
  const FlashResult fallback = run_flash(1, 3, all_trials(3), t, p, z, 5, single);
  EXPECT_EQ(fallback.np, 3);
  EXPECT_LT(max_fugacity_gap(3, t, p, fallback), 1e-8);

  // A phase count the arrays cannot hold is not used as an index.
  FlashResult bad = single;
  bad.np = 0;
  EXPECT_EQ(run_flash(1, 3, all_trials(3), t, p, z, 5, bad).np, 3);
}

// A component without feed stays at zero amounts in every phase when the
// flash starts from given phases (mode 1) or re-splits them (mode 2), and
// the split is that of the fluid without it.
TEST(MultiphaseFlash, ZeroFeedComponentKeepsZeroAmountsInModesOneAndTwo) {
  CompMat kij;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      kij(i, j) = (i == 1 || j == 1) ? 0.5 : (i == 4 || j == 4 ? 0.0 : 0.04);
  load_fluid({{647.13, 220.55, 0.3449},
              {190.56, 45.99, 0.0115},
              {617.7, 21.1, 0.4923},
              {369.83, 41.924, 0.1523}},
             kij);
  const double t = 350.0, p = 50.0;
  eos_setup(4, 1, t);
  const CompVec z = feed({0.5, 0.3, 0.2, 0.0});
  // Given phases that carry some of the absent propane.
  FlashResult start;
  start.np = 2;
  start.beta(1) = 0.5;
  start.beta(2) = 0.5;
  const double aq[4] = {0.98, 0.009, 0.001, 0.01}, hc[4] = {0.01, 0.5, 0.44, 0.05};
  for (int i = 1; i <= 4; ++i) {
    start.x(i, 1) = aq[i - 1];
    start.x(i, 2) = hc[i - 1];
  }
  start.flags(1) = 1;
  start.flags(2) = 1;
  const FlashResult r = run_flash(1, 4, all_trials(4), t, p, z, 5, start);
  ASSERT_TRUE(all_finite(4, r)) << describe(4, r);
  ASSERT_EQ(r.np, 3) << describe(4, r);
  for (int j = 1; j <= r.np; ++j) EXPECT_EQ(r.x(4, j), 0.0) << describe(4, r);
  EXPECT_LT(max_fugacity_gap(4, t, p, r), 1e-8);
  EXPECT_LT(max_balance_error(4, z, r), 1e-12);

  const double t2 = 351.0;
  eos_setup(4, 1, t2);
  const FlashResult next = run_flash(2, 4, all_trials(4), t2, p, z, 5, r);
  ASSERT_TRUE(all_finite(4, next)) << describe(4, next);
  ASSERT_EQ(next.np, 3);
  for (int j = 1; j <= next.np; ++j) EXPECT_EQ(next.x(4, j), 0.0);
  EXPECT_LT(max_fugacity_gap(4, t2, p, next), 1e-8);
  EXPECT_LT(max_balance_error(4, z, next), 1e-12);
}

}  // namespace
}  // namespace varnok
