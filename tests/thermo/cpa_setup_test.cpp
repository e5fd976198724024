// sCPA set-up tables and the association term built from them.
#include <gtest/gtest.h>

#include <cmath>

#include "thermo/component_library.h"
#include "thermo/cpa_model.h"
#include "thermo/eos_setup.h"
#include "thermo_fixtures.h"

namespace varnok {
namespace {

// Restores the library's rule and pair lists after a test that changes them.
class CpaSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = complib;
    saved_nrule_ = lib_nrule;
  }
  void TearDown() override {
    complib = saved_;
    lib_nrule = saved_nrule_;
  }
  static void setup(std::initializer_list<int> codes) {
    test::load_standard_fluid(codes, 4);
    eos_setup(fluid.nc, 4, 300.0);
  }
  static void add_rule(int i, int j, int code, double p1, double p2) {
    ++lib_nrule;
    complib.lib_rule_i(lib_nrule) = i;
    complib.lib_rule_j(lib_nrule) = j;
    complib.lib_rule_code(lib_nrule) = code;
    complib.lib_rule_p1(lib_nrule) = p1;
    complib.lib_rule_p2(lib_nrule) = p2;
  }
  static CompVec composition(std::initializer_list<double> v) {
    CompVec x;
    int i = 0;
    for (double a : v) x(++i) = a;
    return x;
  }

 private:
  component_library saved_;
  int saved_nrule_ = 0;
};

TEST_F(CpaSetup, MethaneAndWater) {
  setup({4, 36});
  const cpa_table_store& ct = cpa_tables;
  ASSERT_EQ(ct.n_sites, 2);
  EXPECT_EQ(ct.site_offset(1), 0);
  EXPECT_EQ(ct.site_offset(2), 0);
  EXPECT_EQ(ct.site_offset(3), 2);
  EXPECT_EQ(ct.site_comp(1), 2);
  EXPECT_EQ(ct.site_mult(1), 2);
  EXPECT_EQ(ct.site_mult(2), 2);
  EXPECT_EQ(ct.pair_rule(1, 2), 1);
  EXPECT_EQ(ct.pair_rule(2, 1), 1);
  EXPECT_EQ(ct.pair_factor(1, 2), 1.0);
  EXPECT_EQ(ct.pair_rule(1, 1), 0);
  EXPECT_EQ(ct.pair_rule(2, 2), 0);
  EXPECT_NEAR(ct.site_eps(1), 166.55 / kCpaR, 1e-9);
  // methane: SRK from the library's 190.56 K, 45.99 bar, 0.0115
  EXPECT_NEAR(ct.comp_b(1), 0.08664 * 190.56 / 45.99, 1e-12);
  EXPECT_NEAR(ct.comp_sqrt_a0(1), 190.56 * std::sqrt(0.42748 / 45.99), 1e-10);
  EXPECT_NEAR(ct.comp_c1(1), 0.48 + 1.574 * 0.0115 - 0.176 * 0.0115 * 0.0115, 1e-14);
  // water from its sCPA parameters
  EXPECT_NEAR(ct.comp_b(2), 0.014515 / kCpaR, 1e-12);
  EXPECT_NEAR(ct.comp_sqrt_a0(2), std::sqrt(1.2277) / kCpaR, 1e-12);
  EXPECT_EQ(ct.comp_c1(2), 0.67359);
}

TEST_F(CpaSetup, LibraryCriticalDataWinOverTheFluids) {
  test::load_standard_fluid({4, 36}, 4);
  fluid.tc(1) = 250.0;
  eos_setup(2, 4, 300.0);
  EXPECT_EQ(cpa_tables.comp_tc(1), 190.56);
}

TEST_F(CpaSetup, CarbonDioxideAndWaterWithAndWithoutRule) {
  setup({2, 36});
  const cpa_table_store& ct = cpa_tables;
  ASSERT_EQ(ct.n_sites, 3);  // CO2 solvating site, water's two
  EXPECT_EQ(ct.site_beta(1), 0.0);
  EXPECT_EQ(ct.site_eps(1), 0.0);
  EXPECT_EQ(ct.pair_rule(1, 2), 0);
  EXPECT_EQ(ct.pair_rule(1, 3), 0);
  EXPECT_NEAR(ct.cpa_kij(1, 2), -0.0341187, 1e-15);  // built-in pair

  add_rule(2, 36, 3, 142.0, 0.1836);
  setup({2, 36});
  EXPECT_EQ(ct.pair_rule(1, 2), 3);
  EXPECT_EQ(ct.pair_rule(2, 1), 3);
  EXPECT_NEAR(ct.pair_eps(1, 2), 142.0 / kCpaR, 1e-9);
  EXPECT_EQ(ct.pair_beta(1, 2), 0.1836);
  EXPECT_EQ(ct.pair_rule(1, 3), 0);  // with water's kind -1 site no rule may apply
  EXPECT_EQ(ct.pair_rule(2, 3), 1);  // water's own pair keeps its default

  // the strength of the solvation pair by the given cross values
  SiteVec m;
  cpa_assoc_deriv(300.0, 2, composition({0.1, 0.9}), m);
  const double b12 = 0.5 * (ct.comp_b(1) + ct.comp_b(2));
  EXPECT_NEAR(cpa_terms.delta0(1, 2), (std::exp(142.0 / kCpaR / 300.0) - 1.0) * b12 * 0.1836,
              1e-12 * cpa_terms.delta0(1, 2));
  EXPECT_EQ(cpa_terms.delta0(1, 3), 0.0);
}

TEST_F(CpaSetup, FirstRuleDecidesAndUnknownCodesMeanNone) {
  add_rule(36, 36, 2, 0.0, 0.0);
  add_rule(36, 36, 3, 100.0, 0.1);
  setup({36});
  EXPECT_EQ(cpa_tables.pair_rule(1, 2), 2);
  lib_nrule = 0;
  add_rule(36, 36, 7, 100.0, 0.1);
  setup({36});
  EXPECT_EQ(cpa_tables.pair_rule(1, 2), 0);
  // an Elliott rule on a solvating site gives no strength
  lib_nrule = 0;
  add_rule(2, 36, 1, 0.5, 0.0);
  setup({2, 36});
  EXPECT_EQ(cpa_tables.pair_rule(1, 2), 1);
  EXPECT_EQ(cpa_tables.pair_factor(1, 2), 0.5);
  SiteVec m;
  cpa_assoc_deriv(300.0, 2, composition({0.5, 0.5}), m);
  EXPECT_EQ(cpa_terms.delta0(1, 2), 0.0);
  EXPECT_EQ(cpa_terms.delta0_dt(1, 2), 0.0);
  EXPECT_GT(cpa_terms.delta0(2, 3), 0.0);
}

TEST_F(CpaSetup, MethanolAndWater) {
  setup({37, 36});
  const cpa_table_store& ct = cpa_tables;
  ASSERT_EQ(ct.n_sites, 4);
  EXPECT_EQ(ct.site_mult(1), 1);     // 2B
  EXPECT_EQ(ct.site_mult(3), 2);     // 4C
  EXPECT_EQ(ct.pair_rule(1, 4), 1);  // methanol kind 1 with water kind -1
  EXPECT_EQ(ct.pair_rule(2, 3), 1);
  EXPECT_EQ(ct.pair_factor(2, 3), 1.0);
  EXPECT_EQ(ct.pair_rule(1, 3), 0);
  EXPECT_NEAR(ct.cpa_kij(1, 2), -0.15, 1e-15);
  // at a new temperature water's row is replaced: no correlation for methanol
  SiteVec m;
  cpa_assoc_deriv(320.0, 2, composition({0.5, 0.5}), m);
  EXPECT_EQ(ct.cpa_kij(1, 2), 0.0);
  EXPECT_EQ(m(3), 2 * 0.5);
}

TEST_F(CpaSetup, UserComponentAndUserOnlyFluid) {
  test::load_standard_fluid({36, 15}, 4);
  fluid.cid(2) = 0;  // decane data as a user component
  fluid.tc(2) = 620.0;
  fluid.pc(2) = 20.0;  // atm
  fluid.omega(2) = 0.5;
  // entry 10 stands for every user component in the library pairs
  const int k = ++complib.lib_nkij;
  complib.lib_kij_i(k) = 36;
  complib.lib_kij_j(k) = 10;
  complib.lib_kij_val(k) = 0.123;
  eos_setup(2, 4, 300.0);
  const cpa_table_store& ct = cpa_tables;
  EXPECT_EQ(ct.comp_cid(2), 0);
  EXPECT_EQ(ct.site_offset(3) - ct.site_offset(2), 0);
  EXPECT_NEAR(ct.comp_b(2), 0.08664 * 620.0 / (20.0 * 1.01325), 1e-12);
  EXPECT_EQ(ct.comp_tc(2), 620.0);
  EXPECT_EQ(ct.cpa_kij(1, 2), 0.123);

  // A fluid of user components only replaces the tables as well.
  fluid = fluid_record{};
  fluid.tc(1) = 400.0, fluid.pc(1) = 40.0, fluid.omega(1) = 0.2;
  fluid.tc(2) = 500.0, fluid.pc(2) = 30.0, fluid.omega(2) = 0.3;
  eos_setup(2, 4, 300.0);
  EXPECT_EQ(ct.n_comp, 2);
  EXPECT_EQ(ct.n_sites, 0);
  EXPECT_EQ(ct.comp_tc(1), 400.0);
  EXPECT_NEAR(ct.comp_b(2), 0.08664 * 500.0 / (30.0 * 1.01325), 1e-12);
}

TEST_F(CpaSetup, WaterStrengthAndTemperatureCache) {
  setup({36, 4});
  SiteVec m;
  cpa_assoc_deriv(298.15, 2, composition({0.5, 0.5}), m);
  const cpa_table_store& ct = cpa_tables;
  const double e = 166.55 / 0.08314;
  const double expect = (std::exp(e / 298.15) - 1.0) * (0.014515 / 0.08314) * 0.0692;
  EXPECT_NEAR(cpa_terms.delta0(1, 2), expect, 1e-12 * expect);
  EXPECT_TRUE(cpa_terms.t_changed);
  // water-methane kij from its correlation
  cpa_assoc_deriv(300.0, 2, composition({0.5, 0.5}), m);
  EXPECT_NEAR(ct.cpa_kij(1, 2), 0.004 * 300.0 - 1.2376, 1e-15);
  cpa_assoc_deriv(300.0, 2, composition({0.2, 0.8}), m);
  EXPECT_FALSE(cpa_terms.t_changed);
  EXPECT_EQ(cpa_terms.site_amount(1), 2 * 0.2);
  cpa_reset_cache();
  cpa_assoc_deriv(300.0, 2, composition({0.2, 0.8}), m);
  EXPECT_TRUE(cpa_terms.t_changed);
  // dA/dT carries the slope 0.004 of the water-methane kij
  const double a1 = cpa_terms.comp_sqrt_at(1), a2 = cpa_terms.comp_sqrt_at(2);
  const double d1 = cpa_terms.comp_sqrt_at_dt(1), d2 = cpa_terms.comp_sqrt_at_dt(2);
  const double slope = (d1 * a2 + a1 * d2) * (1.0 - ct.cpa_kij(1, 2)) - a1 * a2 * 0.004;
  EXPECT_NEAR(cpa_terms.a_mat_dt(1, 2), slope, 1e-14 * std::fabs(slope));
  EXPECT_EQ(cpa_terms.a_mat_dt(1, 2), cpa_terms.a_mat_dt(2, 1));
  // water with itself: no interaction slope
  EXPECT_NEAR(cpa_terms.a_mat_dt(1, 1), 2.0 * d1 * a1, 1e-14 * std::fabs(d1 * a1));
}

}  // namespace
}  // namespace varnok
