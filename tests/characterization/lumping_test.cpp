#include "characterization/lumping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/app_settings.h"
#include "platform/script.h"
#include "tests/thermo/thermo_fixtures.h"
#include "thermo/eos_setup.h"
#include "thermo/phase_properties.h"
#include "thermo/viscosity/friction_theory.h"
#include "thermo/viscosity/viscosity_task.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

ScriptItem ok_reply() {
  ScriptItem item;
  item.kind = ScriptItem::Kind::message_reply;
  item.reply = 4;
  return item;
}

struct comp {
  const char* name;
  double tc, pc, omega, mw, zcrit, vshift, parachor, z_oil, z_gas;
};

// Five components under PR78: N2, C1, C3, nC5 and a heavy pseudo-component.
const comp kFluid[] = {
    {"N2", 126.2, 33.5, 0.040, 28.01, 0.290, -0.12, 41.0, 0.01, 0.05},
    {"C1", 190.6, 45.4, 0.008, 16.04, 0.288, -0.15, 77.0, 0.45, 0.85},
    {"C3", 369.8, 41.9, 0.152, 44.10, 0.281, -0.08, 150.3, 0.10, 0.06},
    {"nC5", 469.7, 33.3, 0.251, 72.15, 0.268, -0.04, 231.5, 0.14, 0.03},
    {"C7+", 620.0, 21.0, 0.520, 180.0, 0.250, 0.05, 480.0, 0.30, 0.01},
};

using Grouping = std::vector<std::pair<int, int>>;  // (component, group)

class Lumping : public ::testing::Test {
 protected:
  void SetUp() override {
    script_set({});
    app_settings.eos_code = 3;
    feed_tables = feed_tables_record{};
    fluid = fluid_record{};
    fluid.nc = 5;
    app_settings.ncomp = 5;
    for (int i = 1; i <= 5; ++i) {
      const comp& c = kFluid[i - 1];
      fluid.comp_names[static_cast<std::size_t>(i - 1)] = c.name;
      fluid.tc(i) = c.tc;
      fluid.pc(i) = c.pc;
      fluid.omega(i) = c.omega;
      fluid.mw(i) = c.mw;
      fluid.zcrit(i) = c.zcrit;
      fluid.vshift(i) = c.vshift;
      fluid.parachor(i) = c.parachor;
      feed_tables.oil_compositions(i, 1) = c.z_oil;
      feed_tables.oil_compositions(i, 2) = 0.2;
      feed_tables.gas_compositions(i, 1) = c.z_gas;
      feed_tables.gas_compositions(i, 2) = 0.1 * i;
    }
    set_kij(1, 2, 0.025);
    set_kij(1, 3, 0.08);
    set_kij(2, 5, 0.04);
    feed_tables.n_oil = 2;
    feed_tables.sel_oil = 1;
    feed_tables.n_gas = 2;
    lump_groups.fill(0);
  }
  void TearDown() override {
    lump_groups.fill(0);
    script_clear();
  }
  static void set_kij(int i, int j, double k) {
    fluid.kij(i, j) = k;
    fluid.kij(j, i) = k;
  }
  static void group(const Grouping& g) {
    lump_groups.fill(0);
    for (auto [c, grp] : g) lump_groups(c, grp) = c;
  }
  static int lump() {
    int status = 0;
    lump_components(status);
    return status;
  }
};

TEST_F(Lumping, OneComponentGroupsKeepTheirDataAndRefitOmega) {
  fluid.omega(3) = -0.05;
  const fluid_record before = fluid;
  group({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  ASSERT_EQ(lump(), 0);
  EXPECT_EQ(fluid.nc, 5);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(kFluid[i - 1].name);
    EXPECT_EQ(fluid.comp_names[static_cast<std::size_t>(i - 1)], kFluid[i - 1].name);
    EXPECT_NEAR(fluid.tc(i), before.tc(i), 1e-9 * before.tc(i));
    EXPECT_NEAR(fluid.pc(i), before.pc(i), 1e-9 * before.pc(i));
    EXPECT_NEAR(fluid.mw(i), before.mw(i), 1e-12 * before.mw(i));
    EXPECT_NEAR(fluid.zcrit(i), before.zcrit(i), 1e-14);
    EXPECT_NEAR(fluid.vshift(i), before.vshift(i), 1e-14);
    EXPECT_NEAR(fluid.parachor(i), before.parachor(i), 1e-12);
    // The search cannot go below 0.
    const double expected = std::max(before.omega(i), 0.0);
    EXPECT_NEAR(fluid.omega(i), expected, 1e-4);
    EXPECT_EQ(feed_tables.oil_compositions(i, 1), kFluid[i - 1].z_oil);
  }
  // Interacting pairs of single components get back their own parameter,
  // up to the fit of the acentric factors; the others 0.
  EXPECT_NEAR(fluid.kij(1, 2), 0.025, 2e-3);
  EXPECT_NEAR(fluid.kij(2, 5), 0.04, 2e-3);
  EXPECT_EQ(fluid.kij(3, 4), 0.0);
  EXPECT_EQ(fluid.kij(1, 2), fluid.kij(2, 1));
}

TEST_F(Lumping, TwoGroupsInteractLikeTheirUnion) {
  // {N2, C1, C3} and {nC5, C7+}: N2-C3 and C1-C7+ interact across.
  group({{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}});
  const lump_work_record* w = &lump_work;
  ASSERT_EQ(lump(), 0);
  ASSERT_EQ(fluid.nc, 2);
  const double k = fluid.kij(1, 2);
  EXPECT_NE(k, 0.0);
  EXPECT_EQ(fluid.kij(2, 1), k);
  EXPECT_EQ(fluid.kij(1, 1), 0.0);

  // The union of the two groups, mixed from the fluid before the lumping.
  lump_member_lists u;
  u.count(1) = 5;
  for (int c = 1; c <= 5; ++c) u.member(1, c) = c;
  lump_group_props up;
  int status = 0;
  lump_group_mix(1, w->z, w->mw, u, up, status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(up.z(1), 1.0, 1e-12);
  auto a_part = [&](int g) {
    const double m = lump_alpha_slope(3, fluid.omega(g));
    const double r = 1.0 + m * (1.0 - std::sqrt(up.tc(1) / fluid.tc(g)));
    return fluid.tc(g) * std::sqrt(r * r / fluid.pc(g)) * feed_tables.oil_compositions(g, 1) /
           up.z(1);
  };
  const double ai = a_part(1), aj = a_part(2);
  const double a_u = up.tc(1) * up.tc(1) / up.pc(1);
  EXPECT_NEAR(ai * ai + aj * aj + 2.0 * (1.0 - k) * ai * aj, a_u, 1e-10 * a_u);

  // Group amounts, mole-weighted molar mass, mass-weighted Zc.
  EXPECT_NEAR(feed_tables.oil_compositions(1, 1), 0.56, 1e-15);
  EXPECT_NEAR(feed_tables.oil_compositions(2, 1), 0.44, 1e-15);
  EXPECT_NEAR(fluid.mw(1), (0.01 * 28.01 + 0.45 * 16.04 + 0.10 * 44.10) / 0.56, 1e-12);
  const double m4 = 0.14 * 72.15, m5 = 0.30 * 180.0;
  EXPECT_NEAR(fluid.zcrit(2), (m4 * 0.268 + m5 * 0.250) / (m4 + m5), 1e-14);
  EXPECT_NEAR(fluid.parachor(2), (m4 * 231.5 + m5 * 480.0) / (m4 + m5), 1e-11);
  // The group's Tc lies between its members'.
  EXPECT_GT(fluid.tc(2), 469.7);
  EXPECT_LT(fluid.tc(2), 620.0);
}

TEST_F(Lumping, GroupsWithoutInteractingMembersGetZero) {
  set_kij(1, 2, 0.0);
  set_kij(1, 3, 0.0);
  group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}});
  ASSERT_EQ(lump(), 0);
  EXPECT_EQ(fluid.kij(1, 2), 0.0);
  EXPECT_EQ(fluid.kij(2, 3), 0.0);
  EXPECT_NE(fluid.kij(1, 3), 0.0);  // C1 - C7+
}

TEST_F(Lumping, GasAndOtherOilColumnsHoldTheMembersSums) {
  // N2 is absent from the selected oil but present in the gases.
  feed_tables.oil_compositions(1, 1) = 0.0;
  group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}});
  ASSERT_EQ(lump(), 0);
  const feed_tables_record& f = feed_tables;
  EXPECT_NEAR(f.gas_compositions(1, 1), 0.90, 1e-15);
  EXPECT_NEAR(f.gas_compositions(2, 1), 0.10, 1e-15);
  EXPECT_NEAR(f.gas_compositions(1, 2), 0.3, 1e-15);
  EXPECT_NEAR(f.gas_compositions(2, 2), 1.2, 1e-15);
  EXPECT_NEAR(f.oil_compositions(1, 2), 0.4, 1e-15);
  EXPECT_NEAR(f.oil_compositions(2, 2), 0.6, 1e-15);
  EXPECT_EQ(f.gas_compositions(3, 1), 0.0);
  // N2 adds nothing to the mixed properties of group 1.
  EXPECT_NEAR(fluid.mw(1), 16.04, 1e-12);
  EXPECT_NEAR(fluid.zcrit(1), 0.288, 1e-15);
}

TEST_F(Lumping, NamesAreJoinedAndCut) {
  fluid.comp_names[4] = "HeavyPseudoComponentWithAVeryLongName   ";
  group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}});
  ASSERT_EQ(lump(), 0);
  EXPECT_EQ(fluid.comp_names[0], "N2\\C1");
  const std::string full = "C3\\nC5\\HeavyPseudoComponentWithAVeryLongName";
  EXPECT_EQ(fluid.comp_names[1], full);
  fluid = fluid_record{};
  SetUp();
  fluid.comp_names[3] = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ";
  group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}});
  ASSERT_EQ(lump(), 0);
  EXPECT_EQ(fluid.comp_names[1].size(), 50u);
  EXPECT_EQ(
      fluid.comp_names[1],
      ("C3\\" + std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ")).substr(0, 50));
}

TEST_F(Lumping, GroupsNumberedAgainstComponentOrderTakeTheirOwnMembers) {
  // Group 1 = C7+, group 2 = N2 and C1, group 3 = C3 and nC5.
  group({{5, 1}, {1, 2}, {2, 2}, {3, 3}, {4, 3}});
  ASSERT_EQ(lump(), 0);
  ASSERT_EQ(fluid.nc, 3);
  EXPECT_EQ(fluid.comp_names[0], "C7+");
  EXPECT_EQ(fluid.comp_names[1], "N2\\C1");
  EXPECT_EQ(fluid.comp_names[2], "C3\\nC5");
  EXPECT_NEAR(fluid.tc(1), 620.0, 1e-9);
  EXPECT_NEAR(fluid.mw(1), 180.0, 1e-12);
  EXPECT_NEAR(feed_tables.oil_compositions(1, 1), 0.30, 1e-15);
  EXPECT_NEAR(feed_tables.oil_compositions(2, 1), 0.46, 1e-15);
  EXPECT_NEAR(feed_tables.gas_compositions(3, 1), 0.09, 1e-15);
}

TEST_F(Lumping, RefusalsAndFailuresLeaveTheStores) {
  struct refusal {
    const char* name;
    void (*prepare)();
    bool box;
  };
  const refusal cases[] = {
      {"group absent from the oil",
       [] {
         feed_tables.oil_compositions(1, 1) = 0.0;
         feed_tables.oil_compositions(2, 1) = 0.0;
         group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}});
       },
       true},
      {"sCPA",
       [] {
         app_settings.eos_code = 4;
         group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}});
       },
       true},
      {"water and salt model",
       [] {
         app_settings.eos_code = 5;
         group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}});
       },
       true},
      {"no group", [] { lump_groups.fill(0); }, false},
      {"a component in two groups",
       [] {
         group({{1, 1}, {2, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}});
       },
       false},
      // So strong a repulsion between nC5 and C7+ that their group has no
      // critical temperature.
      {"Tc iteration without convergence",
       [] {
         set_kij(4, 5, 10.0);
         group({{1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}});
       },
       false},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.name);
    SetUp();
    r.prepare();
    if (r.box) script_set({ok_reply()});
    const fluid_record fluid_before = fluid;
    const feed_tables_record feed_before = feed_tables;
    EXPECT_EQ(lump(), -1);
    EXPECT_EQ(transcript().size(), r.box ? 1u : 0u);
    EXPECT_FALSE(script_failed());
    EXPECT_EQ(fluid.nc, fluid_before.nc);
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(fluid.tc(i), fluid_before.tc(i));
      EXPECT_EQ(fluid.omega(i), fluid_before.omega(i));
      EXPECT_EQ(fluid.comp_names[static_cast<std::size_t>(i - 1)],
                fluid_before.comp_names[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(feed_tables.oil_compositions(i, 1), feed_before.oil_compositions(i, 1));
      EXPECT_EQ(feed_tables.gas_compositions(i, 2), feed_before.gas_compositions(i, 2));
    }
    EXPECT_EQ(fluid.kij(2, 5), fluid_before.kij(2, 5));
  }
}

// Friction-theory viscosity of the selected oil at t, p under the current fluid.
double oil_viscosity(double t, double p) {
  eos_setup(fluid.nc, app_settings.eos_code, t);
  Vec<double, 1> tv, pv, mu;
  tv(1) = t;
  pv(1) = p;
  CompVec z;
  for (int c = 1; c <= fluid.nc; ++c) z(c) = feed_tables.oil_compositions(c, 1);
  int status = 0;
  viscosity_friction_theory(fluid.nc, 1, 1, tv.view(), pv.view(), z.head(fluid.nc), mu.view(),
                            status);
  return mu(1);
}

TEST_F(Lumping, GroupsTakeTheirIdentityAndCriticalViscosityFromTheirMembers) {
  // N2, C1, C2, C3, nC4, nC6, nC10 into {N2, C1}, {C2, C3, nC4}, {nC6, nC10}.
  test::load_standard_fluid({1, 4, 5, 6, 8, 11, 15}, 3);
  reset_viscosity_input();
  use_volume_translation = true;
  const double z[] = {0.005, 0.35, 0.08, 0.07, 0.06, 0.15, 0.285};
  for (int c = 1; c <= 7; ++c) feed_tables.oil_compositions(c, 1) = z[c - 1];
  feed_tables.n_oil = 1;
  feed_tables.n_gas = 0;
  const double t = 360.0, p = 350.0;  // K, atm: the oil is one liquid phase
  const double mu_before = oil_viscosity(t, p);
  const fluid_record before = fluid;
  const feed_tables_record feed_before = feed_tables;

  group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 3}});
  ASSERT_EQ(lump(), 0);
  ASSERT_EQ(fluid.nc, 3);
  for (int g = 1; g <= 3; ++g) {
    SCOPED_TRACE(fluid.comp_names[static_cast<std::size_t>(g - 1)]);
    EXPECT_EQ(fluid.cid(g), 0);
    EXPECT_EQ(fluid.crit_visc(g), 0.0);
    EXPECT_NEAR(fluid.vc(g), critical_volume(fluid.zcrit(g), fluid.tc(g), fluid.pc(g), fluid.mw(g)),
                1e-9 * fluid.vc(g));
  }
  const double mu_after = oil_viscosity(t, p);
  EXPECT_GT(mu_before, 0.05);
  EXPECT_NEAR(mu_after / mu_before, 1.0, 0.02)
      << "unlumped " << mu_before << " cP, lumped " << mu_after << " cP";

  // A group of one keeps its own identity and critical viscosity.
  fluid = before;
  feed_tables = feed_before;
  group({{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 4}});
  ASSERT_EQ(lump(), 0);
  ASSERT_EQ(fluid.nc, 4);
  EXPECT_EQ(fluid.cid(4), 15);
  EXPECT_EQ(fluid.crit_visc(4), before.crit_visc(7));
  EXPECT_EQ(fluid.cid(3), 11);
  EXPECT_EQ(fluid.crit_visc(3), before.crit_visc(6));
  EXPECT_EQ(fluid.cid(2), 0);
}

TEST_F(Lumping, TcIterationWithoutARootFails) {
  set_kij(4, 5, 3.0);
  lump_work.tc = fluid.tc;
  lump_work.pc = fluid.pc;
  lump_work.omega = fluid.omega;
  lump_work.kij = fluid.kij;
  lump_work.eos_code = 3;
  lump_member_lists lists;
  lists.count(1) = 2;
  lists.member(1, 1) = 4;
  lists.member(1, 2) = 5;
  CompVec z, mw;
  z(4) = 0.4;
  z(5) = 0.6;
  mw(4) = 72.0;
  mw(5) = 180.0;
  lump_group_props out;
  int status = 0;
  lump_group_mix(1, z, mw, lists, out, status);
  EXPECT_EQ(status, -1);
  // A sound pair of the same amounts converges.
  lump_work.kij(4, 5) = lump_work.kij(5, 4) = 0.0;
  lump_group_mix(1, z, mw, lists, out, status);
  EXPECT_EQ(status, 0);
  // The fitted acentric factor is the best one of its neighbourhood.
  double omega = out.omega(1);
  const double best = lump_alpha_residual(omega);
  for (double d : {-0.01, 0.01}) {
    double other = out.omega(1) + d;
    EXPECT_LT(best, lump_alpha_residual(other));
  }
}

}  // namespace
}  // namespace varnok
