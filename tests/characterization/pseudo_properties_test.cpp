#include "characterization/pseudo_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "characterization/char_input.h"
#include "characterization/characterize.h"
#include "characterization/plus_fraction_split.h"

namespace varnok {
namespace {

TEST(CharInput, FreshStartFillsTheDefaultsAndKeepsTheThreeChoices) {
  char_input.use_chrom = 1;
  char_input.est_density = 1;
  char_input.split_equal_mass = false;
  char_input.cz(40) = 0.3;
  char_result.kij(2, 3) = 0.5f;
  char_fresh_start();
  const char_input_record& c = char_input;
  EXPECT_EQ(c.cmw(12), 96.0);
  EXPECT_EQ(c.cdens(12), 0.727);
  EXPECT_EQ(c.cmw(50), 539.0);
  EXPECT_EQ(c.cdens(50), 0.940);
  for (int k = 51; k <= kCharEntries; ++k) EXPECT_EQ(c.cmw(k) + c.cdens(k), 0.0) << k;
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(c.cmw(k) + c.cdens(k), 0.0) << k;
  for (int k = 1; k <= kCharEntries; ++k) EXPECT_EQ(c.cz(k), 0.0) << k;
  EXPECT_EQ(char_result.kij(2, 3), 0.0f);
  EXPECT_EQ(c.nplus, 7);
  EXPECT_EQ(c.nchrom, 6);
  EXPECT_EQ(c.n_total, 15);
  EXPECT_EQ(c.n_prog_pseudo, 4);
  EXPECT_EQ(c.group_of(30), 30);
  EXPECT_EQ(c.use_chrom, 1);
  EXPECT_EQ(c.est_density, 1);
  EXPECT_FALSE(c.split_equal_mass);
  EXPECT_EQ(char_row_names[3], "Methane");
  EXPECT_EQ(char_row_names[29], "C25");
  char_input.use_chrom = 0;
  char_input.est_density = 0;
  char_input.split_equal_mass = true;
}

struct cut_case {
  const char* name;
  int method, eos, set;
  double tc, pc, omega;  // K, atm
};

TEST(CutProperties, CorrelationsAtC7) {
  const cut_case cases[] = {
      {"set A", 1, 1, 0, 533.5393, 30.68030, 0.467822},
      {"set B", 1, 2, 1, 535.6807, 28.84669, 0.337361},
      {"set D", 2, 3, 3, 550.3537, 26.93711, 0.333518},
      {"method 3", 3, 1, 0, 539.3996, 35.09451, 0.321245},
  };
  for (const cut_case& c : cases) {
    double tc = 0.0, pc = 0.0, omega = 0.0;
    cut_critical_properties(c.method, c.eos, cut_correlation_sets[c.set], 96.0, 0.727, tc, pc,
                            omega);
    EXPECT_NEAR(tc, c.tc, 1e-6 * c.tc) << c.name;
    EXPECT_NEAR(pc, c.pc, 1e-6 * c.pc) << c.name;
    // Six decimals quoted: half a unit of the last one.
    EXPECT_NEAR(omega, c.omega, 5e-7) << c.name;
  }
}

TEST(CutProperties, AcentricFactorInversion) {
  EXPECT_NEAR(omega_from_m(2, 0.37464), 0.0, 1e-15);
  EXPECT_NEAR(omega_from_m(3, 0.37464), 0.0, 1e-15);
  EXPECT_NEAR(omega_from_m(1, 0.48), 0.0, 1e-15);
  // The inverse returns m through the forward relations.
  const double w_srk = omega_from_m(1, 1.2), w_pr = omega_from_m(2, 1.2);
  EXPECT_NEAR(0.48 + 1.574 * w_srk - 0.176 * w_srk * w_srk, 1.2, 1e-12);
  EXPECT_NEAR(0.37464 + 1.5422 * w_pr - 0.26992 * w_pr * w_pr, 1.2, 1e-12);
  // Beyond the real roots: the vertex of the parabola, a number.
  EXPECT_NEAR(omega_from_m(1, 5.0), 1.574 / 0.352, 1e-12);
  EXPECT_NEAR(omega_from_m(2, 3.0), 1.5422 / 0.53984, 1e-12);
}

TEST(CutProperties, MethodTwoAbove900TakesTheLastMBelow) {
  const cut_coefficients& c = cut_correlation_sets[3];
  double tc = 0.0, pc = 0.0, omega = 0.0;
  cut_critical_properties(2, 2, c, 850.0, 1.0, tc, pc, omega);
  const double m850 = c[9] + c[10] * 850.0 + c[11] * 1.0 + c[12] * 850.0 * 850.0;
  EXPECT_EQ(m_ref_900, m850);
  cut_critical_properties(2, 2, c, 1000.0, 1.0, tc, pc, omega);
  EXPECT_NEAR(omega, omega_from_m(2, m850), 1e-14);
  cut_critical_properties(2, 1, c, 2000.0, 1.0, tc, pc, omega);
  EXPECT_NEAR(omega, omega_from_m(1, m850 / 2.0), 1e-14);
  EXPECT_EQ(m_ref_900, m850);
}

// Cut arrays for methods 1 and 4 with the light masses and a few cuts.
class Groups : public ::testing::Test {
 protected:
  void SetUp() override {
    char_input.char_method = 1;
    take_cut_arrays(85, cuts);
    for (int k = 1; k <= kLightCuts; ++k) {
      cuts.cut_z(k) = 0.01 * k;
      cuts.cut_mw(k) = light_mw(k);
    }
    for (int k = 12; k <= 85; ++k) {
      cuts.cut_z(k) = 0.02;
      cuts.cut_mw(k) = 14.0 * (k - 5) - 4.0;
      cuts.cut_dens(k) = 0.7 + 0.002 * k;
    }
  }
  void group(int g, std::initializer_list<int> members) {
    for (int k : members) {
      cuts.group_size(g) += 1;
      cuts.group_members(g, cuts.group_size(g)) = k;
    }
  }
  void run(int n_groups, int n_user_groups) {
    pseudo_component_properties(n_groups, cuts.group_size, cuts.group_members, 1, cuts.cut_z,
                                cuts.cut_mw, cuts.cut_dens, cut_correlation_sets[0], z, mw, tc, pc,
                                omega, dens, cuts.cut_names, names, n_user_groups);
  }
  char_cut_arrays cuts;
  CompVec z, mw, tc, pc, omega, dens;
  std::array<std::string, MAXNC> names;
};

TEST_F(Groups, NamesAndMixing) {
  group(1, {7});
  group(2, {7, 8});
  group(3, {1, 2, 3, 4});
  group(4, {15, 16, 17, 18, 19});
  group(5, {12, 13});
  run(5, 3);
  EXPECT_EQ(names[0], "i-Butane");
  EXPECT_EQ(tc(1), 408.1);
  EXPECT_EQ(pc(1), 36.0);
  EXPECT_EQ(omega(1), 0.176);
  EXPECT_EQ(names[1], "iC4\\nC4");
  EXPECT_EQ(names[2], "N2-C1");
  EXPECT_EQ(names[3], "C10-C14");
  EXPECT_EQ(names[4], "C7-C8");  // a program pseudo-component of two cuts
  // Mass-weighted means; density only for a group of cuts.
  const double m7 = cuts.cut_z(7) * light_mw(7), m8 = cuts.cut_z(8) * light_mw(8);
  EXPECT_NEAR(tc(2), (m7 * 408.1 + m8 * 425.2) / (m7 + m8), 1e-12);
  EXPECT_NEAR(z(2), cuts.cut_z(7) + cuts.cut_z(8), 1e-15);
  EXPECT_NEAR(mw(2), (m7 + m8) / z(2), 1e-12);
  EXPECT_EQ(dens(2), 0.0);
  double mass = 0.0, volume = 0.0;
  for (int k = 15; k <= 19; ++k) {
    mass += cuts.cut_z(k) * cuts.cut_mw(k);
    volume += cuts.cut_z(k) * cuts.cut_mw(k) / cuts.cut_dens(k);
  }
  EXPECT_NEAR(dens(4), mass / volume, 1e-14);
}

TEST_F(Groups, AbsentMembersDropFromNamesAndEmptyGroupsTakeTheirFirstMember) {
  cuts.cut_z(8) = 0.0;
  cuts.cut_z(20) = cuts.cut_z(21) = 0.0;
  group(1, {7, 8});
  group(2, {20, 21});
  run(2, 2);
  EXPECT_EQ(names[0], "iC4");
  EXPECT_EQ(z(2), 0.0);
  EXPECT_EQ(mw(2), cuts.cut_mw(20));
  double t = 0.0, p = 0.0, w = 0.0;
  cut_critical_properties(1, 1, cut_correlation_sets[0], cuts.cut_mw(20), cuts.cut_dens(20), t, p,
                          w);
  EXPECT_EQ(tc(2), t);
  EXPECT_EQ(pc(2), p);
  EXPECT_EQ(omega(2), w);
  EXPECT_EQ(names[1], "C15");  // the second member has no amount
}

}  // namespace
}  // namespace varnok
