// Two-phase PT flash: known splits, the one-phase contract, start modes,
// independence of calls and bounded handling of bad input.
#include "equilibrium/pt_flash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "flash_test_fluids.h"
#include "thermo/eos_setup.h"

namespace varnok {
namespace {

using flash_test::balance_error;
using flash_test::feed_of;
using flash_test::fugacity_error;
using flash_test::lnphi_of;
using flash_test::setup;

struct FlashOut {
  CompVec x, y;
  double beta = 0.0, z_x = 0.0, z_y = 0.0;
  int flag = -1, mode = 0;
};

FlashOut flash(double t, double p, const CompVec& z, int mode = 0, const FlashOut* start = nullptr) {
  FlashOut r;
  if (start != nullptr) {
    r.x = start->x;
    r.y = start->y;
    r.beta = start->beta;
  }
  r.mode = mode;
  pt_flash(t, p, z, r.x, r.y, r.beta, r.z_x, r.z_y, r.flag, r.mode);
  return r;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool identical(const FlashOut& a, const FlashOut& b, int nc) {
  bool same = a.flag == b.flag && a.mode == b.mode && same_bits(a.beta, b.beta) &&
              same_bits(a.z_x, b.z_x) && same_bits(a.z_y, b.z_y);
  for (int i = 1; i <= nc; ++i) same = same && same_bits(a.x(i), b.x(i)) && same_bits(a.y(i), b.y(i));
  return same;
}

void expect_one_phase_feed(const FlashOut& r, const CompVec& z, const std::string& what) {
  double sum = 0.0;
  for (int i = 1; i <= fluid.nc; ++i) sum += z(i);
  EXPECT_EQ(r.flag, 0) << what;
  for (int i = 1; i <= fluid.nc; ++i) {
    EXPECT_DOUBLE_EQ(r.x(i), z(i) / sum) << what << " x" << i;
    EXPECT_DOUBLE_EQ(r.y(i), z(i) / sum) << what << " y" << i;
  }
  EXPECT_EQ(r.z_x, r.z_y) << what;
}

// The worked-example ternary at two states, SRK and PR78.
TEST(PtFlash, TernarySplitsConserveMassAndEqualiseFugacities) {
  struct Case {
    int code;
    double t, p;
  } cases[] = {{1, 350.0, 50.0}, {1, 300.0, 20.0}, {3, 350.0, 50.0}, {3, 300.0, 20.0}};
  const auto tf = flash_test::ternary();
  for (const Case& c : cases) {
    const std::string what = "code " + std::to_string(c.code) + " at " + std::to_string(c.t) +
                             " K, " + std::to_string(c.p) + " atm";
    setup(tf, c.code, c.t);
    const CompVec z = feed_of(tf);
    const FlashOut r = flash(c.t, c.p, z);
    ASSERT_EQ(r.flag, 1) << what;
    EXPECT_GT(r.beta, 0.0) << what;
    EXPECT_LT(r.beta, 1.0) << what;
    EXPECT_LE(balance_error(z, r.x, r.y, r.beta), 1e-12) << what;
    EXPECT_LE(fugacity_error(c.t, c.p, z, r.x, r.y), 1e-8) << what;
    // x liquid-like, y vapour-like
    EXPECT_LT(r.z_x, r.z_y) << what;
    EXPECT_GT(r.y(1), r.x(1)) << what;
    CompVec l;
    EXPECT_NEAR(lnphi_of(c.t, c.p, r.x, l), r.z_x, 1e-9) << what;
    EXPECT_NEAR(lnphi_of(c.t, c.p, r.y, l), r.z_y, 1e-9) << what;
    double sx = 0.0, sy = 0.0;
    for (int i = 1; i <= 3; ++i) sx += r.x(i), sy += r.y(i);
    EXPECT_NEAR(sx, 1.0, 1e-12) << what;
    EXPECT_NEAR(sy, 1.0, 1e-12) << what;
  }
}

// SRK at 350 K: the vapour fraction falls towards zero at the bubble point
// near 161.25 atm; above it the feed is one phase.
TEST(PtFlash, TernaryBubblePointAt350K) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  double last_beta = 1.0;
  for (double p : {100.0, 140.0, 155.0, 160.0, 161.0, 161.2}) {
    const FlashOut r = flash(350.0, p, z);
    ASSERT_EQ(r.flag, 1) << p << " atm";
    EXPECT_LT(r.beta, last_beta) << p << " atm";
    EXPECT_LE(balance_error(z, r.x, r.y, r.beta), 1e-12) << p << " atm";
    EXPECT_LE(fugacity_error(350.0, p, z, r.x, r.y), 1e-8) << p << " atm";
    last_beta = r.beta;
  }
  EXPECT_LT(last_beta, 2e-3);
  const FlashOut above = flash(350.0, 161.5, z);
  expect_one_phase_feed(above, z, "161.5 atm");
  CompVec l;
  EXPECT_DOUBLE_EQ(above.z_x, lnphi_of(350.0, 161.5, z, l));
}

TEST(PtFlash, FeedAsAmountsGivesTheSameSplitAndIsNotChanged) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  CompVec amounts;
  for (int i = 1; i <= 3; ++i) amounts(i) = 7.0 * z(i);
  const CompVec kept = amounts;
  const FlashOut a = flash(350.0, 50.0, z);
  const FlashOut b = flash(350.0, 50.0, amounts);
  EXPECT_EQ(amounts, kept);
  ASSERT_EQ(b.flag, 1);
  EXPECT_NEAR(a.beta, b.beta, 1e-12);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(a.x(i), b.x(i), 1e-12);
    EXPECT_NEAR(a.y(i), b.y(i), 1e-12);
  }
}

// A stable feed (supercritical gas, compressed liquid) returns the
// normalised feed in both phases, whatever the start mode.
TEST(PtFlash, StableFeedReturnsTheNormalisedFeed) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  CompVec z = feed_of(tf);
  for (int i = 1; i <= 3; ++i) z(i) *= 2.0;
  for (double p : {161.5, 300.0, 1.0e-3}) {
    for (int mode : {0, 1, 2}) {
      FlashOut start;
      start.x(1) = 0.2, start.x(2) = 0.3, start.x(3) = 0.5;
      start.y(1) = 0.9, start.y(2) = 0.08, start.y(3) = 0.02;
      const FlashOut r = flash(350.0, p, z, mode, &start);
      expect_one_phase_feed(r, z, std::to_string(p) + " atm, mode " + std::to_string(mode));
      EXPECT_EQ(r.mode, mode);
    }
  }
}

// Wilson K-values all above (below) 1: a trivial first split goes to the
// stability test and the one-phase result keeps beta exactly 1 (0).
TEST(PtFlash, TrivialWilsonSplitGivesBetaExactlyZeroOrOne) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 700.0);
  const CompVec z = feed_of(tf);
  const FlashOut r = flash(700.0, 5.0, z);
  expect_one_phase_feed(r, z, "700 K, 5 atm");
  EXPECT_EQ(r.beta, 1.0);
  setup(tf, 1, 200.0);
  const FlashOut liquid = flash(200.0, 400.0, z);
  expect_one_phase_feed(liquid, z, "200 K, 400 atm");
  EXPECT_EQ(liquid.beta, 0.0);  // every Wilson K below 1
}

TEST(PtFlash, GivenPhasesStartsReachTheFreshResult) {
  const auto tf = flash_test::gas4();
  setup(tf, 1, 250.0);
  const CompVec z = feed_of(tf);
  const FlashOut fresh = flash(250.0, 30.0, z);
  ASSERT_EQ(fresh.flag, 1);
  for (int mode : {1, 2}) {
    const FlashOut r = flash(250.0, 30.0, z, mode, &fresh);
    ASSERT_EQ(r.flag, 1) << "mode " << mode;
    EXPECT_EQ(r.mode, mode);
    EXPECT_NEAR(r.beta, fresh.beta, 1e-7) << "mode " << mode;
    EXPECT_LE(fugacity_error(250.0, 30.0, z, r.x, r.y), 1e-7) << "mode " << mode;
  }
}

TEST(PtFlash, WarmStartSucceedsWithoutTheGeneralPath) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  const FlashOut previous = flash(350.0, 50.0, z);
  ASSERT_EQ(previous.flag, 1);
  const int calls = fluid.flash_calls, tries = fluid.flash_warm_tries,
            fallbacks = fluid.flash_warm_fallbacks;
  const FlashOut warm = flash(350.0, 52.0, z, 3, &previous);
  EXPECT_EQ(warm.flag, 1);
  EXPECT_EQ(warm.mode, 3);
  EXPECT_EQ(fluid.flash_calls, calls);
  EXPECT_EQ(fluid.flash_warm_tries, tries + 1);
  EXPECT_EQ(fluid.flash_warm_fallbacks, fallbacks);
  const FlashOut fresh = flash(350.0, 52.0, z);
  EXPECT_NEAR(warm.beta, fresh.beta, 1e-6);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(warm.x(i), fresh.x(i), 1e-6);
    EXPECT_NEAR(warm.y(i), fresh.y(i), 1e-6);
  }
  EXPECT_LE(balance_error(z, warm.x, warm.y, warm.beta), 1e-12);
  EXPECT_LE(fugacity_error(350.0, 52.0, z, warm.x, warm.y), 1e-6);
  // Phase order as the caller passed it: swapped phases come back swapped.
  FlashOut swapped;
  swapped.x = previous.y;
  swapped.y = previous.x;
  swapped.beta = 1.0 - previous.beta;
  const FlashOut warm2 = flash(350.0, 52.0, z, 3, &swapped);
  EXPECT_EQ(warm2.mode, 3);
  EXPECT_NEAR(warm2.beta, 1.0 - fresh.beta, 1e-6);
  EXPECT_NEAR(warm2.x(1), fresh.y(1), 1e-6);
}

// Roots handed in with a warm start only start the cubic's iteration: right,
// swapped or far-off roots give the split of a start without them, to
// rounding, with the liquid root on x and the vapour root on y.
TEST(PtFlash, WarmStartRootsOnlyStartTheCubic) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  const FlashOut previous = flash(350.0, 50.0, z);
  ASSERT_EQ(previous.flag, 1);
  ASSERT_LT(previous.z_x, previous.z_y);
  const FlashOut plain = flash(350.0, 52.0, z, 3, &previous);
  ASSERT_EQ(plain.flag, 1);
  ASSERT_EQ(plain.mode, 3);
  struct Case {
    const char* what;
    double z_x, z_y;
  } cases[] = {{"previous roots", previous.z_x, previous.z_y},
               {"swapped roots", previous.z_y, previous.z_x},
               {"far-off roots", 40.0, 1e-3},
               {"non-finite roots", std::nan(""), HUGE_VAL}};
  for (const Case& c : cases) {
    FlashOut r;
    r.x = previous.x;
    r.y = previous.y;
    r.beta = previous.beta;
    r.z_x = c.z_x;
    r.z_y = c.z_y;
    r.mode = 3;
    pt_flash(350.0, 52.0, z, r.x, r.y, r.beta, r.z_x, r.z_y, r.flag, r.mode);
    ASSERT_EQ(r.flag, 1) << c.what;
    EXPECT_EQ(r.mode, 3) << c.what;
    EXPECT_NEAR(r.z_x, plain.z_x, 1e-12 * plain.z_x) << c.what;
    EXPECT_NEAR(r.z_y, plain.z_y, 1e-12 * plain.z_y) << c.what;
    EXPECT_NEAR(r.beta, plain.beta, 1e-12) << c.what;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(r.x(i), plain.x(i), 1e-12) << c.what;
      EXPECT_NEAR(r.y(i), plain.y(i), 1e-12) << c.what;
    }
  }
}

// Warm starts that cannot work fall back to the general path: the counters
// rise together and the mode comes back as 1.
TEST(PtFlash, FailedWarmStartsFallBack) {
  const auto tf = flash_test::gas4();
  setup(tf, 1, 250.0);
  const CompVec z = feed_of(tf);
  const FlashOut good = flash(250.0, 30.0, z);
  ASSERT_EQ(good.flag, 1);

  struct Case {
    const char* what;
    CompVec z;
    FlashOut start;
  };
  std::vector<Case> cases;
  {
    Case c{"feed component missing from both phases", z, good};
    c.start.x(4) = 0.0;
    c.start.y(4) = 0.0;
    cases.push_back(c);
  }
  {
    Case c{"zero feed component", z, good};
    c.z(4) = 0.0;
    cases.push_back(c);
  }
  {
    Case c{"non-finite phase", z, good};
    c.start.x(2) = std::numeric_limits<double>::quiet_NaN();
    cases.push_back(c);
  }
  {
    Case c{"non-finite beta", z, good};
    c.start.beta = std::numeric_limits<double>::quiet_NaN();
    cases.push_back(c);
  }
  {
    Case c{"single-phase state", z, good};  // the kernel sees a trivial split
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    const double p = std::string(c.what) == "single-phase state" ? 200.0 : 30.0;
    const int calls = fluid.flash_calls, tries = fluid.flash_warm_tries,
              fallbacks = fluid.flash_warm_fallbacks;
    const FlashOut r = flash(250.0, p, c.z, 3, &c.start);
    EXPECT_EQ(r.mode, 1) << c.what;
    EXPECT_EQ(fluid.flash_warm_tries, tries + 1) << c.what;
    EXPECT_EQ(fluid.flash_warm_fallbacks, fallbacks + 1) << c.what;
    EXPECT_EQ(fluid.flash_calls, calls + 1) << c.what;
    const FlashOut fresh = flash(250.0, p, c.z);
    EXPECT_EQ(r.flag, fresh.flag) << c.what;
    if (r.flag == 1) {
      EXPECT_NEAR(r.beta, fresh.beta, 1e-7) << c.what;
      EXPECT_LE(balance_error(c.z, r.x, r.y, r.beta), 1e-12) << c.what;
      EXPECT_LE(fugacity_error(250.0, p, c.z, r.x, r.y), 1e-7) << c.what;
      for (int i = 1; i <= 4; ++i)
        if (c.z(i) == 0.0) {
          EXPECT_TRUE(r.x(i) == 0.0 && r.y(i) == 0.0) << c.what;
        }
    }
  }
}

TEST(PtFlash, WarmStartWithBetaZeroOrOneIsNotTried) {
  const auto tf = flash_test::gas4();
  setup(tf, 1, 250.0);
  const CompVec z = feed_of(tf);
  FlashOut start = flash(250.0, 30.0, z);
  for (double b : {0.0, 1.0}) {
    start.beta = b;
    const int tries = fluid.flash_warm_tries, calls = fluid.flash_calls;
    const FlashOut r = flash(250.0, 30.0, z, 3, &start);
    EXPECT_EQ(fluid.flash_warm_tries, tries);
    EXPECT_EQ(fluid.flash_calls, calls + 1);
    EXPECT_EQ(r.mode, 3);
    EXPECT_EQ(r.flag, 1);
  }
}

// The warm-start kernel evaluates the cubic alone; under sCPA or the water
// model, whose set-up leaves the cubic terms of the last cubic set-up in
// place, a mode-3 start must not return its answer. Here the sCPA fluid has
// another kij than the cubic terms left behind, so a kernel answer would be
// the equilibrium of the wrong fluid.
TEST(PtFlash, WarmStartUnderAssociationModelsUsesTheGeneralPath) {
  auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  const FlashOut previous = flash(350.0, 50.0, z);
  ASSERT_EQ(previous.flag, 1);

  fluid.kij(1, 3) = fluid.kij(3, 1) = 0.15;
  eos_setup(3, 4, 350.0);
  int calls = fluid.flash_calls, tries = fluid.flash_warm_tries,
      fallbacks = fluid.flash_warm_fallbacks;
  const FlashOut r = flash(350.0, 50.0, z, 3, &previous);
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(fluid.flash_warm_tries, tries + 1);
  EXPECT_EQ(fluid.flash_warm_fallbacks, fallbacks + 1);
  EXPECT_EQ(fluid.flash_calls, calls + 1);
  ASSERT_EQ(r.flag, 1);
  EXPECT_LE(fugacity_error(350.0, 50.0, z, r.x, r.y), 1e-8);  // of the sCPA fluid
  EXPECT_GT(std::fabs(r.beta - previous.beta), 1e-4);

  // The water and salt model takes the same road.
  setup(tf, 1, 350.0);
  fluid.eos_model = 5;
  calls = fluid.flash_calls, tries = fluid.flash_warm_tries,
  fallbacks = fluid.flash_warm_fallbacks;
  const FlashOut r5 = flash(350.0, 50.0, z, 3, &previous);
  EXPECT_EQ(r5.mode, 1);
  EXPECT_EQ(fluid.flash_warm_tries, tries + 1);
  EXPECT_EQ(fluid.flash_warm_fallbacks, fallbacks + 1);
  EXPECT_EQ(fluid.flash_calls, calls + 1);
}

TEST(PtFlash, MatrixCacheIsRenewedOnlyForANewTemperature) {
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  flash(350.0, 50.0, z);
  fluid.aij2(1, 2) = 12345.0;  // a rebuild would overwrite it
  flash(350.0, 50.0, z);
  EXPECT_EQ(fluid.aij2(1, 2), 12345.0);
  flash(340.0, 50.0, z);
  EXPECT_NE(fluid.aij2(1, 2), 12345.0);
  EXPECT_EQ(matrix_cache.t, 340.0);
}

// Nothing of one call reaches the next: a state repeated after unrelated
// flashes (other fluids, temperatures, trivial and two-phase outcomes) gives
// bit-identical results.
TEST(PtFlash, RepeatedCallsAreIndependentOfEarlierCalls) {
  struct State {
    flash_test::TestFluid tf;
    int code;
    double t, p;
  };
  const State states[] = {
      {flash_test::ternary(), 1, 350.0, 50.0},  {flash_test::ternary(), 1, 350.0, 161.2},
      {flash_test::ternary(), 3, 300.0, 20.0},  {flash_test::gas4(), 1, 250.0, 30.0},
      {flash_test::oil15(), 3, 380.0, 150.0},   {flash_test::oil15(), 1, 300.0, 5.0},
      {flash_test::oil15(), 1, 450.0, 60.0},    {flash_test::random40(), 3, 320.0, 40.0},
  };
  std::vector<FlashOut> first;
  for (const State& s : states) {
    setup(s.tf, s.code, s.t);
    first.push_back(flash(s.t, s.p, feed_of(s.tf)));
  }
  for (int k = static_cast<int>(std::size(states)) - 1; k >= 0; --k) {
    const State& s = states[k];
    setup(s.tf, s.code, s.t);
    const FlashOut again = flash(s.t, s.p, feed_of(s.tf));
    EXPECT_TRUE(identical(first[k], again, s.tf.nc())) << s.tf.name << " " << s.t << " K " << s.p;
  }
}

// Bad input ends at once as one phase (or as a failed warm start) and never
// hangs or reports a non-finite number as a two-phase result.
TEST(PtFlash, NonFiniteOrNonPositiveInputEndsAsOnePhase) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto tf = flash_test::ternary();
  setup(tf, 1, 350.0);
  const CompVec z = feed_of(tf);
  struct Case {
    const char* what;
    double t, p;
  } cases[] = {{"NaN T", nan, 50.0},  {"NaN P", 350.0, nan},   {"infinite P", 350.0, inf},
               {"zero P", 350.0, 0.0}, {"negative P", 350.0, -5.0}, {"zero T", 0.0, 50.0},
               {"infinite T", inf, 50.0}};
  for (const Case& c : cases) {
    for (int mode : {0, 3}) {
      FlashOut start = flash(350.0, 50.0, z);
      const FlashOut r = flash(c.t, c.p, z, mode, &start);
      EXPECT_EQ(r.flag, 0) << c.what;
      EXPECT_EQ(r.beta, 0.0) << c.what;
      EXPECT_EQ(r.z_x, 0.0) << c.what;
      EXPECT_EQ(r.z_y, 0.0) << c.what;
      for (int i = 1; i <= 3; ++i) EXPECT_DOUBLE_EQ(r.x(i), z(i)) << c.what;
    }
  }
  CompVec bad = z;
  bad(2) = nan;
  const FlashOut r = flash(350.0, 50.0, bad);
  EXPECT_EQ(r.flag, 0);
  CompVec zero;
  const FlashOut r0 = flash(350.0, 50.0, zero);
  EXPECT_EQ(r0.flag, 0);
  EXPECT_EQ(r0.x(1), 0.0);
}

TEST(PtFlash, ZeroFeedComponentStaysOutOfBothPhases) {
  const auto tf = flash_test::gas4();
  setup(tf, 1, 250.0);
  CompVec z = feed_of(tf);
  z(3) = 0.0;
  const FlashOut r = flash(250.0, 30.0, z);
  ASSERT_EQ(r.flag, 1);
  EXPECT_EQ(r.x(3), 0.0);
  EXPECT_EQ(r.y(3), 0.0);
  EXPECT_LE(balance_error(z, r.x, r.y, r.beta), 1e-12);
  EXPECT_LE(fugacity_error(250.0, 30.0, z, r.x, r.y), 1e-8);
}

}  // namespace
}  // namespace varnok
