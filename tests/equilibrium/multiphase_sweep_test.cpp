#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "multiphase_fixtures.h"

namespace varnok {
namespace {

using namespace mptest;

// Random water-hydrocarbon mixtures of 3 to 15 components over a wide range
// of temperature and pressure: every flash ends with finite numbers, mass
// balance and equal fugacities. The engine converges the split on
// sum_i (z_i delta ln f_i)^2 < 1e-14, which near a critical point leaves
// |delta ln f| of a few 1e-8, so that is the gate here.
TEST(MultiphaseSweep, RandomWaterHydrocarbonMixtures) {
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> count(3, 15);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<int> pool;
  for (int code = 1; code <= 30; ++code) pool.push_back(code);
  int worst_case = 0;
  double worst_gap = 0.0;
  int phases_seen[6] = {0, 0, 0, 0, 0, 0};
  int status_seen[4] = {0, 0, 0, 0};
  const int cases = 2000;
  for (int c = 1; c <= cases; ++c) {
    const int nc = count(rng);
    std::shuffle(pool.begin(), pool.end(), rng);
    std::vector<int> codes = {36};
    codes.insert(codes.end(), pool.begin(), pool.begin() + (nc - 1));
    load_standard(codes);
    CompVec z;
    for (int i = 1; i <= nc; ++i) z(i) = 0.01 + unit(rng);
    z(1) *= 1.0 + 3.0 * unit(rng);  // water from a trace to most of the feed
    const double t = 270.0 + 330.0 * unit(rng);
    const double p = 1.0 + 400.0 * unit(rng) * unit(rng);
    const int eos_code = 1 + c % 3;  // SRK, PR76, PR78 in turn
    eos_setup(nc, eos_code, t);
    const FlashResult r = run_flash(0, nc, all_trials(nc), t, p, z);
    const std::string where = "case " + std::to_string(c) + " eos " + std::to_string(eos_code) +
                              " nc=" + std::to_string(nc) + " T=" + std::to_string(t) +
                              " P=" + std::to_string(p) + "\n" + describe(nc, r);
    ASSERT_TRUE(all_finite(nc, r)) << where;
    ASSERT_GE(r.np, 1) << where;
    ASSERT_LE(r.np, 5) << where;
    ++phases_seen[r.np];
    EXPECT_LT(max_balance_error(nc, z, r), 1e-12) << where;
    const double gap = max_fugacity_gap(nc, t, p, r);
    EXPECT_LT(gap, 1e-6) << where;
    EXPECT_LT(weighted_fugacity_residual(nc, t, p, z, r), 1e-13) << where;
    ++status_seen[r.status < 0 || r.status > 2 ? 3 : r.status];
    if (gap > worst_gap) {
      worst_gap = gap;
      worst_case = c;
    }
  }
  // The sweep must reach the interesting cases, not only single phases.
  EXPECT_GT(phases_seen[2], 0);
  EXPECT_GT(phases_seen[3], 0);
  EXPECT_EQ(status_seen[3], 0);
  std::printf("phases 1..5: %d %d %d %d %d; status 0/1/2: %d %d %d; worst gap %.3g\n",
              phases_seen[1], phases_seen[2], phases_seen[3], phases_seen[4], phases_seen[5],
              status_seen[0], status_seen[1], status_seen[2], worst_gap);
  RecordProperty("worst_fugacity_gap",
                 std::to_string(worst_gap) + " (case " + std::to_string(worst_case) + ")");
}

}  // namespace
}  // namespace varnok
