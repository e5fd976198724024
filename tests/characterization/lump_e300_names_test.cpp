// A lumped fluid's names through an E300 export and import: whole where they
// fit, distinct always.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "characterization/lumping.h"
#include "core/app_settings.h"
#include "project/e300_export.h"
#include "project/e300_import.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

struct comp {
  const char* name;
  double tc, pc, omega, mw, zcrit, z_oil;  // K, atm, -, g/mol, -, mole fraction
};

const comp kFluid[] = {
    {"N2", 126.2, 33.5, 0.040, 28.01, 0.290, 0.01},
    {"C1", 190.6, 45.4, 0.008, 16.04, 0.288, 0.40},
    {"C2", 305.4, 48.2, 0.098, 30.07, 0.285, 0.08},
    {"C3", 369.8, 41.9, 0.152, 44.10, 0.281, 0.06},
    {"i-Butane", 408.1, 36.0, 0.176, 58.12, 0.283, 0.02},
    {"n-Butane", 425.2, 37.5, 0.193, 58.12, 0.274, 0.03},
    {"i-Pentane", 460.4, 33.4, 0.227, 72.15, 0.270, 0.02},
    {"n-Pentane", 469.7, 33.3, 0.251, 72.15, 0.268, 0.02},
    {"C6", 507.5, 29.9, 0.296, 86.18, 0.264, 0.03},
    {"Methylcyclohexane", 572.2, 34.3, 0.236, 98.19, 0.269, 0.03},
    {"Toluene", 591.8, 40.6, 0.263, 92.14, 0.264, 0.03},
    {"C7+", 620.0, 21.0, 0.520, 180.0, 0.250, 0.27},
};
constexpr int kN = 12;

TEST(LumpedE300Names, ExportAndImportKeepThemWholeWhereTheyFitAndDistinct) {
  app_settings.eos_code = 3;
  app_settings.t_unit = 1;
  app_settings.task_t = 375.0;
  fluid = fluid_record{};
  feed_tables = feed_tables_record{};
  fluid.nc = kN;
  app_settings.ncomp = kN;
  for (int i = 1; i <= kN; ++i) {
    const comp& c = kFluid[i - 1];
    fluid.comp_names[static_cast<std::size_t>(i - 1)] = c.name;
    fluid.tc(i) = c.tc;
    fluid.pc(i) = c.pc;
    fluid.omega(i) = c.omega;
    fluid.mw(i) = c.mw;
    fluid.zcrit(i) = c.zcrit;
    feed_tables.oil_compositions(i, 1) = c.z_oil;
    feed_tables.gas_compositions(i, 1) = i == 2 ? 1.0 : 0.0;
  }
  fluid.kij(1, 2) = fluid.kij(2, 1) = 0.025;
  feed_tables.n_oil = 1;
  feed_tables.sel_oil = 1;
  feed_tables.n_gas = 1;
  // Groups: N2, C1, C2\C3, i-Butane\n-Butane, i-Pentane\n-Pentane\C6 (21
  // characters), Methylcyclohexane\Toluene (25), C7+.
  const int group_of[kN] = {1, 2, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7};
  lump_groups.fill(0);
  for (int c = 1; c <= kN; ++c) lump_groups(c, group_of[c - 1]) = c;
  int status = 0;
  lump_components(status);
  lump_groups.fill(0);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(fluid.nc, 7);
  app_settings.ncomp = fluid.nc;
  std::vector<std::string> lumped;
  for (int g = 1; g <= fluid.nc; ++g) lumped.push_back(fluid.comp_names[std::size_t(g - 1)]);
  ASSERT_EQ(lumped[4], "i-Pentane\\n-Pentane\\C6");

  std::vector<std::string> records;
  build_e300_records(lumped, kE300ExportLab, records, status);
  ASSERT_EQ(status, 0);
  std::string text;
  for (const std::string& r : records) text += r + "\n";
  e300_fluid back;
  std::string reason;
  parse_e300(e300_working_copy(text), back, reason, status);
  ASSERT_EQ(status, 0) << reason;
  ASSERT_TRUE(check_e300_fluid(back, reason)) << reason;
  ASSERT_EQ(back.ncomp, 7);
  std::set<std::string> seen;
  for (int g = 1; g <= 7; ++g) {
    const std::string& name = back.names(g);
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_LE(name.size(), 20u) << name;
    if (lumped[std::size_t(g - 1)].size() <= 20) {
      EXPECT_EQ(name, lumped[std::size_t(g - 1)]);
    }
  }
  EXPECT_EQ(back.names(3), "C2\\C3");
  EXPECT_EQ(back.names(4), "i-Butane\\n-Butane");
  // The long groups keep their first and last members.
  EXPECT_EQ(back.names(5), "i-Pentane\\..\\C6");
  EXPECT_EQ(back.names(6), "Methylcycloh\\Toluene");
  // A second export of the imported names writes them unchanged.
  std::vector<std::string> again(back.names.begin(), back.names.end());
  EXPECT_EQ(e300_component_names(again), again);
}

}  // namespace
}  // namespace varnok
