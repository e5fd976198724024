// Feeds that no flash can use (non-finite, zero or negative amounts) and the
// small negatives that balance arithmetic leaves, for the two-phase flash
// and the multiphase engine alike.
#include <gtest/gtest.h>

#include <limits>

#include "equilibrium/pt_flash.h"
#include "multiphase_fixtures.h"

namespace varnok {
namespace {

using namespace mptest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FeedCase {
  const char* what;
  CompVec z;
};

// Water / methane / decane at 350 K and 50 atm splits into three phases,
// so a flash that let a bad feed through would return a split.
std::vector<FeedCase> unusable_feeds() {
  return {{"NaN amount", feed({0.5, kNaN, 0.2})},
          {"infinite amount", feed({0.5, kInf, 0.2})},
          {"all zero", feed({0.0, 0.0, 0.0})},
          {"negative amount", feed({0.5, 0.6, -0.1})},
          {"negative just beyond rounding", feed({0.5, 0.5, -1e-11})},
          {"negative sum", feed({-0.5, 0.2, 0.1})}};
}

TEST(FlashFeedGuard, UnusableFeedsEndAsOnePhase) {
  load_water_methane_decane();
  const double t = 350.0, p = 50.0;
  for (const FeedCase& c : unusable_feeds()) {
    SCOPED_TRACE(c.what);
    eos_setup(3, 1, t);
    CompVec x, y;
    double beta = 0.5, zx = 1.0, zy = 1.0;
    int flag = -1, mode = 0;
    pt_flash(t, p, c.z, x, y, beta, zx, zy, flag, mode);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(beta, 0.0);
    EXPECT_EQ(zx, 0.0);
    EXPECT_EQ(zy, 0.0);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(x(i), 0.0) << i;
      EXPECT_EQ(y(i), 0.0) << i;
    }

    const FlashResult r = run_flash(0, 3, all_trials(3), t, p, c.z);
    EXPECT_EQ(r.np, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(all_finite(3, r)) << describe(3, r);
    EXPECT_EQ(r.beta(1), 0.0);
    EXPECT_EQ(r.vapour_index, 0);
  }
}

// A negative within 1e-12 of the sum is a zero: both flashes give exactly
// what they give for the feed with that amount 0.
TEST(FlashFeedGuard, RoundingNegativeCountsAsZero) {
  load_water_methane_decane();
  const double t = 350.0, p = 50.0;
  const CompVec clean = feed({0.5, 0.3, 0.0});
  const CompVec rounded = feed({0.5, 0.3, -1e-14});
  eos_setup(3, 1, t);

  struct Two {
    CompVec x, y;
    double beta = 0.0, zx = 0.0, zy = 0.0;
    int flag = -1;
  } a, b;
  int mode = 0;
  pt_flash(t, p, clean, a.x, a.y, a.beta, a.zx, a.zy, a.flag, mode);
  mode = 0;
  pt_flash(t, p, rounded, b.x, b.y, b.beta, b.zx, b.zy, b.flag, mode);
  ASSERT_EQ(a.flag, 1);
  EXPECT_EQ(b.flag, 1);
  EXPECT_EQ(b.beta, a.beta);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(b.x(i), a.x(i)) << i;
    EXPECT_EQ(b.y(i), a.y(i)) << i;
    EXPECT_GE(b.x(i), 0.0) << i;
    EXPECT_GE(b.y(i), 0.0) << i;
  }

  const FlashResult ra = run_flash(0, 3, all_trials(3), t, p, clean);
  const FlashResult rb = run_flash(0, 3, all_trials(3), t, p, rounded);
  ASSERT_GE(ra.np, 2);
  EXPECT_EQ(rb.status, 0);
  ASSERT_EQ(rb.np, ra.np);
  for (int j = 1; j <= ra.np; ++j) {
    EXPECT_EQ(rb.beta(j), ra.beta(j)) << j;
    for (int i = 1; i <= 3; ++i) EXPECT_GE(rb.x(i, j), 0.0) << i << ", " << j;
  }
  EXPECT_LT(max_balance_error(3, clean, rb), 1e-12);
}

// Bad temperature or pressure: the engine, like pt_flash, gives one empty
// phase and says it did not converge.
TEST(FlashFeedGuard, EngineRejectsBadConditions) {
  load_water_methane_decane();
  const CompVec z = feed({0.5, 0.3, 0.2});
  struct {
    const char* what;
    double t, p;
  } cases[] = {{"NaN T", kNaN, 50.0}, {"zero P", 350.0, 0.0}, {"infinite P", 350.0, kInf}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    eos_setup(3, 1, 350.0);
    const FlashResult r = run_flash(0, 3, all_trials(3), c.t, c.p, z);
    EXPECT_EQ(r.np, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(all_finite(3, r)) << describe(3, r);
  }
}

}  // namespace
}  // namespace varnok
