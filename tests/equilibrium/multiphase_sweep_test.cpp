#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    if (r.status == 0) {
      EXPECT_LT(gap, 1e-8) << where;
    }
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

// A random fluid of 40 components (critical data, acentric factors and
// interaction coefficients drawn at random, all present in the feed) over
// 120 to 1000 K and 0.01 to 2000 atm, where the engine finds up to five
// phases: status 0 must mean equal fugacities to 1e-8 in ln f and a
// balanced split; anything else must say status 1.
TEST(MultiphaseSweep, RandomFortyComponentFluidStatusMeansConverged) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Component> comps;
  for (int i = 0; i < MAXNC; ++i)
    comps.push_back({100.0 + 800.0 * unit(rng), 10.0 + 70.0 * unit(rng), 1.2 * unit(rng)});
  CompMat kij;
  for (int i = 1; i <= MAXNC; ++i)
    for (int j = 1; j < i; ++j) kij(i, j) = kij(j, i) = 0.25 * unit(rng) * unit(rng);
  CompVec z;
  for (int i = 1; i <= MAXNC; ++i) z(i) = 0.001 + unit(rng);
  const int nt = 15, np_grid = 15;
  int status_seen[3] = {0, 0, 0};
  int phases_seen[6] = {0, 0, 0, 0, 0, 0};
  for (int eos_code = 1; eos_code <= 3; eos_code += 2) {
    load_fluid(comps, kij);
    for (int a = 0; a < nt; ++a)
      for (int b = 0; b < np_grid; ++b) {
        const double t = 120.0 + 880.0 * a / (nt - 1);
        const double p = 0.01 * std::pow(2000.0 / 0.01, static_cast<double>(b) / (np_grid - 1));
        eos_setup(MAXNC, eos_code, t);
        const FlashResult r = run_flash(0, MAXNC, all_trials(MAXNC), t, p, z);
        const std::string where = "eos " + std::to_string(eos_code) + " T=" + std::to_string(t) +
                                  " P=" + std::to_string(p) + " np=" + std::to_string(r.np) +
                                  " status=" + std::to_string(r.status);
        ASSERT_TRUE(r.status == 0 || r.status == 1) << where;
        ASSERT_TRUE(all_finite(MAXNC, r)) << where;
        ASSERT_GE(r.np, 1) << where;
        ASSERT_LE(r.np, 5) << where;
        ++status_seen[r.status];
        ++phases_seen[r.np];
        if (r.status != 0) continue;
        EXPECT_LT(max_fugacity_gap(MAXNC, t, p, r), 1e-8) << where;
        EXPECT_LT(max_balance_error(MAXNC, z, r), 1e-12) << where;
      }
  }
  EXPECT_GT(phases_seen[4] + phases_seen[5], 0);
  std::printf("40 components: phases 1..5: %d %d %d %d %d; status 0/1: %d %d\n", phases_seen[1],
              phases_seen[2], phases_seen[3], phases_seen[4], phases_seen[5], status_seen[0],
              status_seen[1]);
}

}  // namespace
}  // namespace varnok
