#include "equilibrium/multiphase_split.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "thermo/numerics.h"

namespace varnok {
namespace {

// Two phases with relative ln phi 0 (phase 1) and -ln K (phase 2): the
// amounts are the Rachford-Rice vapour fraction and its complement.
struct TwoPhaseCase {
  const char* name;
  std::vector<double> z, k;
};

TEST(SolvePhaseAmounts, TwoPhasesMatchRachfordRice) {
  const TwoPhaseCase cases[] = {
      {"three components", {0.5, 0.3, 0.2}, {3.0, 0.8, 0.05}},
      {"light split", {0.2, 0.2, 0.6}, {8.0, 1.3, 0.4}},
      {"five components", {0.1, 0.2, 0.3, 0.25, 0.15}, {12.0, 3.0, 1.1, 0.3, 0.01}},
  };
  for (const TwoPhaseCase& c : cases) {
    const int nc = static_cast<int>(c.z.size());
    MpCompVec z, lnk, xl, yv;
    MpPhaseMat rel, x;
    for (int i = 1; i <= nc; ++i) {
      z(i) = c.z[static_cast<std::size_t>(i - 1)];
      lnk(i) = std::log(c.k[static_cast<std::size_t>(i - 1)]);
      rel(i, 1) = 0.0;
      rel(i, 2) = -lnk(i);
    }
    double vf = 0.5;
    rachford_rice(nc, xl.head(nc), yv.head(nc), z.head(nc), lnk.head(nc), vf);
    MpPhaseVec beta;
    beta(1) = 0.5;
    beta(2) = 0.5;
    int flag = -1;
    solve_phase_amounts(nc, 2, z, beta, rel, x, 20, flag);
    EXPECT_EQ(flag, 0) << c.name;
    EXPECT_NEAR(beta(2), vf, 1e-8) << c.name;
    EXPECT_NEAR(beta(1) + beta(2), 1.0, 1e-12) << c.name;
    for (int i = 1; i <= nc; ++i) {
      EXPECT_NEAR(x(i, 1), xl(i), 1e-8) << c.name;
      EXPECT_NEAR(x(i, 2), yv(i), 1e-8) << c.name;
      EXPECT_NEAR(beta(1) * x(i, 1) + beta(2) * x(i, 2), z(i), 1e-14) << c.name;
    }
  }
}

// All K > 1 with sum z/K < 1: only the vapour exists; the liquid gets amount
// exactly 0 and its incipient composition.
TEST(SolvePhaseAmounts, VanishingPhaseGetsExactlyZero) {
  MpCompVec z;
  MpPhaseMat rel, x;
  const double k[3] = {5.0, 3.0, 2.0};
  z(1) = 0.3;
  z(2) = 0.3;
  z(3) = 0.4;
  for (int i = 1; i <= 3; ++i) rel(i, 2) = -std::log(k[i - 1]);
  MpPhaseVec beta;
  beta(1) = 0.5;
  beta(2) = 0.5;
  int flag = -1;
  solve_phase_amounts(3, 2, z, beta, rel, x, 20, flag);
  EXPECT_EQ(beta(1), 0.0);
  EXPECT_NEAR(beta(2), 1.0, 1e-12);
  double sum = 0.0;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(x(i, 2), z(i), 1e-12);
    EXPECT_NEAR(x(i, 1), z(i) / k[i - 1] / (0.3 / 5 + 0.3 / 3 + 0.4 / 2), 1e-12);
    sum += x(i, 1);
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

// Non-finite fugacity data (a failed evaluation upstream) must not keep the
// line search halving for ever; the call returns with finite amounts.
TEST(SolvePhaseAmounts, NonFiniteDataEndsTheSearch) {
  MpCompVec z;
  MpPhaseMat rel, x;
  z(1) = 0.6;
  z(2) = 0.4;
  rel(1, 2) = -1.0;
  rel(2, 2) = std::numeric_limits<double>::quiet_NaN();
  MpPhaseVec beta;
  beta(1) = 0.3;
  beta(2) = 0.7;
  int flag = -1;
  solve_phase_amounts(2, 2, z, beta, rel, x, 20, flag);
  EXPECT_TRUE(std::isfinite(beta(1)));
  EXPECT_TRUE(std::isfinite(beta(2)));
}

// A component without feed gets zero mole fractions in every phase.
TEST(SolvePhaseAmounts, ZeroFeedComponentGetsZeroFractions) {
  MpCompVec z;
  MpPhaseMat rel, x;
  z(1) = 0.5;
  z(2) = 0.0;
  z(3) = 0.5;
  rel(1, 2) = -1.5;
  rel(2, 2) = 0.7;
  rel(3, 2) = 1.2;
  MpPhaseVec beta;
  beta(1) = 0.5;
  beta(2) = 0.5;
  int flag = -1;
  solve_phase_amounts(3, 2, z, beta, rel, x, 20, flag);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(x(2, j), 0.0);
    EXPECT_TRUE(std::isfinite(beta(j)));
  }
  EXPECT_NEAR(beta(1) * x(1, 1) + beta(2) * x(1, 2), 0.5, 1e-14);
}

}  // namespace
}  // namespace varnok
