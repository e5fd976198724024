#include <gtest/gtest.h>

#include "thermo/component_library.h"
#include "thermo/fluid_record.h"
#include "thermo/standard_components.h"

namespace varnok {
namespace {

TEST(ComponentLibrary, EntriesAndColumns) {
  EXPECT_EQ(complib.lib_name(7), "i-Butane");
  EXPECT_EQ(complib.lib_name(8), "n-BUTANE");
  EXPECT_EQ(complib.lib_name(37), "MeOH");
  EXPECT_EQ(complib.lib_name(40), "IC8");
  EXPECT_EQ(complib.lib_name(41), "");
  EXPECT_EQ(complib.lib_tc(41), 0.0);
  EXPECT_EQ(complib.lib_tc(36), 647.13);
  EXPECT_EQ(complib.lib_pc(36), 220.55);
  EXPECT_EQ(complib.lib_omega(35), 1.526);
  EXPECT_EQ(complib.lib_scheme(2), "SV");
  EXPECT_EQ(complib.lib_scheme(36), "4C");
  EXPECT_EQ(complib.lib_scheme(37), "2B");
  EXPECT_EQ(complib.lib_scheme(39), "NA");
  int assoc = 0;
  for (int k = 1; k <= kLibSize; ++k) assoc += complib.lib_assoc(k);
  EXPECT_EQ(assoc, 3);
  EXPECT_EQ(complib.lib_cpa_a0(36), 1.2277);
  EXPECT_EQ(complib.lib_cpa_beta(38), 0.0141);
  EXPECT_EQ(complib.lib_cpa_eps(35), 0.0);
  EXPECT_EQ(complib.lib_hyd_former1(6), 0);
  EXPECT_EQ(complib.lib_hyd_former2(6), 1);
  EXPECT_EQ(complib.lib_hyd_p8(8), 2691.0);
  EXPECT_EQ(complib.lib_hyd_p2(2), 1.10872);
  EXPECT_EQ(complib.lib_hyd_p1(9), 0.0);
  EXPECT_EQ(complib.lib_nkij, 7);
  EXPECT_EQ(complib.lib_kij_i(1), 2);
  EXPECT_EQ(complib.lib_kij_j(1), 36);
  EXPECT_EQ(complib.lib_kij_val(1), -0.0341187);
  EXPECT_EQ(complib.lib_kij_val(7), -0.15);
  EXPECT_EQ(lib_nrule, 0);
}

TEST(StandardComponents, TableAndInteractionMatrices) {
  for (int k = 1; k <= MAXNC; ++k)
    EXPECT_EQ(standard_component_table[static_cast<std::size_t>(k - 1)].code, k);
  const standard_component& c7 = standard_component_table[11];
  EXPECT_EQ(c7.name, "nC7");
  EXPECT_EQ(c7.mw, 100.204);
  EXPECT_EQ(c7.vshift_srk, 0.1554);
  EXPECT_TRUE(standard_component_table[38].assoc);   // IPA
  EXPECT_FALSE(standard_component_table[39].assoc);  // IC8
  EXPECT_EQ(standard_kij_srk(4, 1), 0.02);
  EXPECT_EQ(standard_kij_pr(4, 1), 0.025);
  EXPECT_EQ(standard_kij_srk(2, 1), 0.0);  // Nitrogen with CO2
  EXPECT_EQ(standard_kij_pr(10, 1), 0.1);
  EXPECT_EQ(standard_kij_pr(8, 2), 0.12);
  EXPECT_EQ(standard_kij_srk(35, 1), 0.08);
  EXPECT_EQ(standard_kij_pr(35, 2), 0.115);
  EXPECT_EQ(standard_kij_srk(35, 3), 0.0168);
  EXPECT_EQ(standard_kij_pr(35, 3), 0.0059);
  EXPECT_EQ(standard_kij_pr(20, 3), 0.0357);
  EXPECT_EQ(standard_kij_srk(36, 3), 0.0);
  EXPECT_EQ(standard_kij_srk(1, 4), 0.0);  // upper triangle empty
}

TEST(FluidRecord, ZeroAtStartExceptNames) {
  EXPECT_EQ(fluid_saved.nc, 0);
  EXPECT_EQ(fluid_shown.tc(1), 0.0);
  EXPECT_EQ(fluid_saved.eos_names[0], "Soave-Redlich-Kwong");
  EXPECT_EQ(fluid_saved.eos_names[3], "sCPA");
  EXPECT_EQ(fluid_saved.kij_packed.size(), 820);
}

}  // namespace
}  // namespace varnok
