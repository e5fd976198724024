#include "characterization/plus_fraction_split.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characterization/gamma_split.h"
#include "project/characterization_section.h"

namespace varnok {
namespace {

TEST(ExponentialDistribution, HoldsTheAmountAndTheMassOfThePlusFraction) {
  struct dist_case {
    double z_plus, m_plus, a, b;
  };
  const dist_case cases[] = {{0.25, 200.0, -2.6679831670, -0.1239341646},
                             {0.10, 250.0, -4.2142448720, -0.0849331115}};
  DynVec<double> cut_mw(85);
  for (int n = 7; n <= 80; ++n) cut_mw(n + 5) = 14.0 * n - 4.0;
  for (const dist_case& c : cases) {
    double a = 0.0, b = 0.0;
    int passes = 0, status = -9;
    fit_exponential_distribution(7, 80, c.z_plus, c.z_plus * c.m_plus, cut_mw, a, b, passes,
                                 status);
    ASSERT_EQ(status, 0) << c.m_plus;
    EXPECT_NEAR(a, c.a, 1e-9) << c.m_plus;
    EXPECT_NEAR(b, c.b, 1e-9) << c.m_plus;
    if (c.m_plus == 200.0) {
      EXPECT_EQ(passes, 10);
    }
    double z = 0.0, q = 0.0;
    for (int n = 7; n <= 80; ++n) {
      z += std::exp(a + b * n);
      q += std::exp(a + b * n) * cut_mw(n + 5);
    }
    EXPECT_NEAR(z, c.z_plus, 1e-8) << c.m_plus;
    EXPECT_NEAR(q, c.z_plus * c.m_plus, 1e-8) << c.m_plus;
  }
}

// The arrays as the characterization run prepares them: the light rows as
// user groups 1..n_user_groups, cuts C7..C(nplus-1) and the plus fraction.
class Split : public ::testing::Test {
 protected:
  void SetUp() override {
    char_input.char_method = 1;
    char_input.split_equal_mass = true;
  }
  void prepare(int n_user_groups_, int n_total_, int nplus_, double z_plus_, double m_plus_) {
    n_user_groups = n_user_groups_;
    n_total = n_total_;
    nplus = nplus_;
    nchrom = nplus - 1;
    z_plus = z_plus_;
    m_plus = m_plus_;
    const int method = char_input.char_method;
    take_cut_arrays(method == 2 || method == 3 ? 205 : 85, cuts);
    const double light[11] = {0.005, 0.02, 0.0, 0.4, 0.07, 0.05, 0.01, 0.02, 0.01, 0.012, 0.02};
    for (int k = 1; k <= 11; ++k) cuts.cut_z(k) = light[k - 1];
    for (int k = 12; k <= nplus + 4; ++k) {
      cuts.cut_z(k) = 0.03 - 0.002 * (k - 12);
      cuts.cut_mw(k) = 14.0 * (k - 5) - 2.0;
      cuts.cut_dens(k) = 0.72 + 0.01 * (k - 12);
    }
    d_last = nplus >= 8 ? cuts.cut_dens(nplus + 4) : 0.659;
    n_grouped = std::min(n_user_groups, 11);
    for (int g = 1; g <= n_grouped; ++g) {
      cuts.cut_group(g) = g;
      cuts.group_size(g) = 1;
      cuts.group_members(g, 1) = g;
    }
  }
  int run(int eos = 1) {
    status = -9;
    plus_fraction_split(n_total, n_user_groups, nplus, nchrom, use_chrom, est_density, cuts,
                        n_grouped, eos, use_kij, z_plus, m_plus, d_plus, d_last, z, tc, pc, omega,
                        mw, kij, dens, names, status);
    return status;
  }
  char_cut_arrays cuts;
  int n_user_groups = 0, n_total = 0, nplus = 7, nchrom = 6, n_grouped = 0;
  int use_chrom = 0, est_density = 0, use_kij = 1, status = -9;
  double z_plus = 0.0, m_plus = 0.0, d_plus = 0.85, d_last = 0.659;
  CompVec z, tc, pc, omega, mw, dens;
  CompMat kij;
  std::array<std::string, MAXNC> names;
};

TEST_F(Split, PedersenSplitOfAC10PlusOil) {
  prepare(11, 16, 10, 0.3, 260.0);
  ASSERT_EQ(run(), 0);
  // Amount and mass kept; every cut in one group.
  double z_sum = 0.0, mass = 0.0, cut_mass = 0.0;
  for (int i = 1; i <= n_total; ++i) {
    z_sum += z(i);
    mass += z(i) * mw(i);
  }
  for (int k = 1; k <= 85; ++k) {
    EXPECT_GE(cuts.cut_group(k), 1) << k;
    cut_mass += cuts.cut_z(k) * cuts.cut_mw(k);
  }
  EXPECT_NEAR(z_sum, 1.0, 1e-8);
  EXPECT_NEAR(mass, cut_mass, 1e-9);
  // Equal masses of the pseudo-components, within one cut's mass.
  const double share = (cut_mass - [&] {
    double m = 0.0;
    for (int k = 1; k <= 11; ++k) m += cuts.cut_z(k) * cuts.cut_mw(k);
    return m;
  }()) / 5.0;
  for (int g = 12; g <= 16; ++g) {
    EXPECT_NEAR(z(g) * mw(g), share, 0.35 * share) << g;
    if (g > 12) {
      EXPECT_GT(mw(g), mw(g - 1));
      EXPECT_LT(cuts.group_members(g - 1, cuts.group_size(g - 1)), cuts.group_members(g, 1));
    }
  }
  // The density trend ends on d_last at C9 and holds the plus fraction's volume.
  const double c = cuts.cut_dens(15) - (cuts.cut_dens(16) - cuts.cut_dens(15)) /
                                            std::log(11.0 / 10.0) * std::log(10.0);
  const double d = (cuts.cut_dens(16) - cuts.cut_dens(15)) / std::log(11.0 / 10.0);
  EXPECT_NEAR(d * std::log(9.0) + c, d_last, 1e-6);
  double volume = 0.0;
  for (int n = 10; n <= 80; ++n) volume += cuts.cut_z(n + 5) * cuts.cut_mw(n + 5) / cuts.cut_dens(n + 5);
  EXPECT_NEAR(volume, z_plus * m_plus / d_plus, 1e-6);
  // Names and kij: N2 against a pseudo-component of C7+ cuts.
  EXPECT_EQ(names[0], "Nitrogen");
  EXPECT_EQ(names[11], "C7-C" + std::to_string(cuts.group_members(12, cuts.group_size(12)) - 5));
  EXPECT_NEAR(kij(1, 14), 0.08, 1e-15);
  EXPECT_NEAR(kij(14, 1), 0.08, 1e-15);
  EXPECT_EQ(kij(13, 15), 0.0);
  EXPECT_NEAR(kij(1, 4), 0.0278, 1e-15);
  for (int i = 1; i <= n_total; ++i) EXPECT_EQ(kij(i, i), 0.0);
}

TEST_F(Split, InteractionsOfBothFamiliesAndNone) {
  prepare(11, 14, 7, 0.3, 220.0);
  ASSERT_EQ(run(2), 0);
  EXPECT_NEAR(kij(1, 13), 0.08, 1e-15);
  EXPECT_NEAR(kij(2, 13), 0.1, 1e-15);
  EXPECT_NEAR(kij(1, 2), 0.017, 1e-15);
  EXPECT_EQ(kij(12, 14), 0.0);
  prepare(11, 14, 7, 0.3, 220.0);
  use_kij = 0;
  ASSERT_EQ(run(1), 0);
  for (int i = 1; i <= 14; ++i) {
    for (int j = 1; j <= 14; ++j) EXPECT_EQ(kij(i, j), 0.0);
  }
}

TEST_F(Split, NoCoefficientSetForCpa) {
  for (int method : {1, 2, 4}) {
    char_input.char_method = method;
    prepare(11, 14, 7, 0.3, 220.0);
    EXPECT_EQ(run(4), 100) << method;
  }
}

TEST_F(Split, ChromatographicCutsKeepTheirAmounts) {
  prepare(11, 15, 10, 0.3, 300.0);
  use_chrom = 1;
  nchrom = 15;
  const double given[6] = {0.02, 0.018, 0.016, 0.014, 0.012, 0.011};
  for (int m = 0; m <= 5; ++m) cuts.cut_z(15 + m) = given[m];
  double total = z_plus;
  for (int k = 1; k <= 14; ++k) total += cuts.cut_z(k);
  ASSERT_EQ(run(), 0);
  for (int m = 0; m <= 5; ++m) EXPECT_NEAR(cuts.cut_z(15 + m), given[m] / total, 1e-15) << m;
  // The distribution from C16 holds the rest of the plus fraction.
  double rest = 0.0, whole = 0.0;
  for (int n = 16; n <= 80; ++n) rest += cuts.cut_z(n + 5);
  for (int n = 10; n <= 80; ++n) whole += cuts.cut_z(n + 5) * cuts.cut_mw(n + 5);
  double given_sum = 0.0;
  for (double g : given) given_sum += g / total;
  EXPECT_NEAR(rest, 0.3 / total - given_sum, 1e-8);
  EXPECT_NEAR(whole, 0.3 / total * 300.0, 1e-8);
}

TEST_F(Split, DensitiesWithoutAFit) {
  prepare(11, 13, 7, 0.3, 200.0);
  est_density = 1;
  ASSERT_EQ(run(), 0);
  for (int n : {7, 20, 80}) EXPECT_NEAR(cuts.cut_dens(n + 5), 0.2734 * std::log(n) + 0.169, 1e-15);
  // A plus fraction lighter than its first cut: no trend.
  prepare(11, 13, 8, 0.3, 108.5);  // C8 of the distribution weighs 108
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(cuts.cut_dens(13), d_plus);
  EXPECT_EQ(cuts.cut_dens(14), 1.0);
  EXPECT_EQ(cuts.cut_dens(85), 1.0);
}

TEST_F(Split, OneGroupClosesPerCut) {
  // The light rows up to methane hold over twice a pseudo-component's
  // share: methane closes the first group only, and ethane alone the second.
  prepare(0, 4, 7, 0.03, 150.0);
  cuts.cut_z(4) = 0.95;
  n_grouped = 0;
  ASSERT_EQ(run(), 0);
  double w = 0.0;
  for (int k = 1; k <= 85; ++k) w += cuts.cut_z(k) * cuts.cut_mw(k);
  double up_to_methane = 0.0;
  for (int k = 1; k <= 4; ++k) up_to_methane += cuts.cut_z(k) * cuts.cut_mw(k);
  ASSERT_GE(up_to_methane, 2.0 * w / 4.0);
  EXPECT_EQ(cuts.group_members(1, cuts.group_size(1)), 4);
  EXPECT_EQ(cuts.group_size(2), 1);
  EXPECT_EQ(cuts.group_members(2, 1), 5);
  EXPECT_EQ(names[0], "N2-C1");
  EXPECT_EQ(dens(1), 0.0);  // light members
  EXPECT_EQ(cuts.group_members(4, cuts.group_size(4)), 85);
}

TEST_F(Split, OnePseudoComponentTakesEveryRemainingCut) {
  prepare(11, 12, 7, 0.3, 200.0);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(cuts.group_size(12), 74);
  EXPECT_EQ(names[11], "C7-C80");
  EXPECT_NEAR(z(12), 0.3 / (0.3 + 0.617), 1e-12);
  EXPECT_NEAR(mw(12), 200.0, 1e-6);
}

TEST_F(Split, RefusesInputWithoutUsablePseudoComponents) {
  // Method 3 has no properties for the program's pseudo-components.
  char_input.char_method = 3;
  prepare(11, 13, 7, 0.3, 200.0);
  EXPECT_EQ(run(), kFailedSplit);
  // Method 4 has reference columns for 29.
  char_input.char_method = 4;
  prepare(10, 40, 7, 0.3, 200.0);
  EXPECT_EQ(run(), kFailedSplit);
  // The heavy end holds most of the mass: the cuts run out before the
  // last of 40 groups.
  char_input.char_method = 1;
  prepare(0, 40, 7, 0.3, 1100.0);
  n_grouped = 0;
  EXPECT_EQ(run(), kFailedSplit);
}

TEST_F(Split, MethodThreeLumpsTheUsersGroups) {
  char_input.char_method = 3;
  prepare(11, 11, 7, 0.3, 200.0);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(n_user_groups, 11);
  EXPECT_EQ(tc(4), 190.6);
}

TEST_F(Split, WhitsonSplitReplacesThePseudoComponents) {
  char_input.char_method = 4;
  prepare(11, 15, 10, 0.3, 260.0);
  double total = z_plus, c7_mass = z_plus * m_plus;
  for (int k = 1; k <= 14; ++k) total += cuts.cut_z(k);
  for (int k = 12; k <= 14; ++k) c7_mass += cuts.cut_z(k) * cuts.cut_mw(k);
  ASSERT_EQ(run(), 0);
  double z_sum = 0.0, mass = 0.0;
  for (int i = 1; i <= 15; ++i) z_sum += z(i);
  EXPECT_NEAR(z_sum, 1.0, 1e-12);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(names[10 + j], "F" + std::to_string(j));
    EXPECT_EQ(cuts.cut_z(11 + j), z(11 + j));
    EXPECT_NEAR(kij(1, 11 + j), 0.08, 1e-15);
    EXPECT_NEAR(kij(4, 11 + j), methane_kij(mw(11 + j)), 1e-15);
    mass += z(11 + j) * mw(11 + j);
    if (j > 1) {
      EXPECT_NEAR(z(11 + j) * mw(11 + j), z(12) * mw(12), 1e-12);
      EXPECT_EQ(kij(11 + j, 12), 0.0);
    }
  }
  EXPECT_NEAR(mass, c7_mass / total, 1e-12);
}

}  // namespace
}  // namespace varnok
