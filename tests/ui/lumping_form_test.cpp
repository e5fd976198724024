#include "ui/lumping_form.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "tests/ui/settings_fixture.h"
#include "thermo/fluid_record.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"

namespace varnok::testing {
namespace {

using test::ok_reply;

using Grouping = std::vector<std::pair<int, int>>;  // (component, group)

Mat<int, 40, 40> groups_of(const Grouping& g) {
  Mat<int, 40, 40> m{};
  for (auto [i, j] : g) m(i, j) = i;
  return m;
}

TEST(LumpGroups, EveryComponentOnceAndNoGapsBetweenUsedGroups) {
  struct check_case {
    Grouping g;
    lump_check expected;
  };
  const check_case cases[] = {
      {{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, lump_check::ok},
      {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, lump_check::ok},
      {{{1, 2}, {2, 1}, {3, 1}, {4, 2}, {5, 3}}, lump_check::ok},
      {{{1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}}, lump_check::empty_group},
      {{{1, 1}, {2, 1}, {3, 1}, {5, 1}}, lump_check::not_all_selected},
      {{}, lump_check::not_all_selected},
      // Five toggles on, but component 1 twice and component 5 nowhere.
      {{{1, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 2}}, lump_check::not_all_selected},
      {{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}}, lump_check::not_all_selected},
  };
  for (const check_case& c : cases) EXPECT_EQ(check_lump_groups(groups_of(c.g), 5), c.expected);
}

// The form's widgets are made in one fixed order, so the handles of one
// showing follow from those of a first, cancelled one.
class LumpingForm : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    app_settings.ncomp = 5;
    app_settings.eos_code = 3;
    lump_groups.fill(0);
    const int first = probe();
    script_set({action(kLumpCancel)});
    int status = 0;
    lump_fluid(status);
    EXPECT_EQ(status, -1);
    first_toggles_ = lump_form.toggles;
    first_handle_ = first;
    script_clear();
  }
  void TearDown() override {
    lump_groups.fill(0);
    SettingsDialogTest::TearDown();
  }
  static int probe() {
    const int h = GMCREATEPUSHBUTTON(main_widgets.master, 0, 0, 1, 1, "probe");
    GMERASEWIDGET(h);
    return h;
  }
  // How far the handles of the next showing lie from the first one's; no
  // widget may be made between this and the showing.
  int next_shift() { return probe() - first_handle_; }
  // Script items that click these toggles of a showing, then code.
  std::vector<ScriptItem> clicks(int shift, const Grouping& g, int code) {
    std::vector<ScriptItem> items;
    for (auto [i, j] : g) {
      WidgetChange c;
      c.kind = WidgetChange::Kind::click_toggle;
      c.widget = first_toggles_(i, j) + shift;
      items.push_back(action(0, c));
    }
    if (code != 0) items.push_back(action(code));
    return items;
  }
  static Grouping all_in(int group) {
    Grouping g;
    for (int i = 1; i <= 5; ++i) g.push_back({i, group});
    return g;
  }
  Mat<int, 40, 40> first_toggles_{};
  int first_handle_ = 0;
};

TEST_F(LumpingForm, AllInGroupOneIsAcceptedAndSetsTheModelCode) {
  fluid.eos_model = 0;
  script_set(clicks(next_shift(), all_in(1), kLumpOk));
  int status = -9;
  lump_fluid(status);
  EXPECT_EQ(status, 0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(lump_groups(i, 1), i);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(lump_groups(i, 2), 0);
  EXPECT_EQ(fluid.eos_model, 3);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(LumpingForm, RefusalsKeepTheFormOpenAndCancelKeepsTheLastGrouping) {
  script_set(clicks(next_shift(), all_in(1), kLumpOk));
  int status = 0;
  lump_fluid(status);
  ASSERT_EQ(status, 0);
  const Mat<int, 40, 40> accepted = lump_groups;

  // Toggle (1, 1) starts on after that grouping; clicking it turns it off.
  // Then: 1 and 2 in group 1, 3 to 5 in group 3: a gap.
  const int shift = next_shift();
  std::vector<ScriptItem> items =
      clicks(shift, {{3, 3}, {4, 3}, {5, 3}, {2, 1}, {1, 1}, {1, 1}}, kLumpOk);
  items.push_back(ok_reply());
  // Component 4 in no group.
  for (ScriptItem& i : clicks(shift, {{4, 3}}, kLumpOk)) items.push_back(i);
  items.push_back(ok_reply());
  // Component 4 in groups 3 and 4: five components, six toggles.
  for (ScriptItem& i : clicks(shift, {{4, 3}, {4, 4}}, kLumpOk)) items.push_back(i);
  items.push_back(ok_reply());
  // A valid grouping (4 out of group 4, 3 to 5 moved to group 2), cleared before Ok.
  for (ScriptItem& i :
       clicks(shift, {{4, 4}, {3, 3}, {4, 3}, {5, 3}, {3, 2}, {4, 2}, {5, 2}}, kLumpClearAll))
    items.push_back(i);
  items.push_back(action(kLumpOk));
  items.push_back(ok_reply());
  items.push_back(action(kLumpCancel));
  script_clear();
  script_set(items);
  lump_fluid(status);
  EXPECT_EQ(status, -1);
  const std::vector<std::string> expected = {
      "Check selection | Please check empty groups",
      "Check selection | Please check that all components are selected",
      "Check selection | Please check that all components are selected",
      "Check selection | Please check that all components are selected"};
  EXPECT_EQ(boxes(), expected);
  EXPECT_EQ(test::box_icons("Check selection"), std::vector<int>(4, 3));
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(lump_groups(i, j), accepted(i, j));
}

TEST_F(LumpingForm, ClosingTheBoxCancels) {
  WidgetChange close;
  close.kind = WidgetChange::Kind::close_window;
  close.widget = lump_form.box + next_shift();
  script_set({action(kLumpClose, close)});
  int status = 0;
  lump_fluid(status);
  EXPECT_EQ(status, -1);
}

// Five components with amounts in Oil 1 and Gas 1, for command 301.
void set_five_component_fluid() {
  const char* names[] = {"N2", "C1", "C3", "nC5", "C7+"};
  const double tc[] = {126.2, 190.6, 369.8, 469.7, 620.0};
  const double pc[] = {33.5, 45.4, 41.9, 33.3, 21.0};
  const double omega[] = {0.04, 0.008, 0.152, 0.251, 0.52};
  const double mw[] = {28.01, 16.04, 44.1, 72.15, 180.0};
  const double z[] = {0.01, 0.45, 0.10, 0.14, 0.30};
  fluid.nc = 5;
  for (int i = 1; i <= 5; ++i) {
    fluid.comp_names[static_cast<std::size_t>(i - 1)] = names[i - 1];
    fluid.tc(i) = tc[i - 1];
    fluid.pc(i) = pc[i - 1];
    fluid.omega(i) = omega[i - 1];
    fluid.mw(i) = mw[i - 1];
    fluid.zcrit(i) = 0.28;
    feed_tables.oil_compositions(i, 1) = z[i - 1];
    feed_tables.gas_compositions(i, 1) = 0.2;
  }
  fluid.kij(2, 5) = fluid.kij(5, 2) = 0.04;
  feed_tables.sel_oil = 1;
  feed_tables.n_oil = 1;
  feed_tables.n_gas = 1;
  int mode = 2;
  disp_crit_prop(mode);
  mode = 2;
  disp_kij(mode);
  mode = 2;
  disp_fluid_grids(mode);
}

TEST_F(LumpingForm, LumpCommandReplacesTheFluidByItsGroups) {
  set_five_component_fluid();
  // {N2, C1}, {C3, nC5}, {C7+}.
  script_set(clicks(next_shift(), {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}, kLumpOk));
  run_command(301);
  EXPECT_EQ(mission_status, 0);
  EXPECT_EQ(app_settings.ncomp, 3);
  EXPECT_EQ(fluid.nc, 3);
  EXPECT_EQ(fluid.comp_names[0], "N2\\C1");
  EXPECT_EQ(fluid.comp_names[2], "C7+");
  EXPECT_NEAR(fluid.tc(3), 620.0, 1e-9);
  EXPECT_NE(fluid.kij(1, 3), 0.0);
  EXPECT_NEAR(feed_tables.oil_compositions(2, 1), 0.24, 1e-15);
  EXPECT_NEAR(feed_tables.gas_compositions(1, 1), 0.4, 1e-15);
  EXPECT_TRUE(boxes().empty());
  // The grids show the groups.
  EXPECT_EQ(crit_grid_text(1, 1), "N2\\C1");
  double value = 0.0;
  std::string text;
  GMENQCELLSETTING(main_widgets.tabs.oil_grid, 1, 2, value, text);
  EXPECT_NEAR(value, 0.24, 1e-6) << text;
  // So does the component count.
  EXPECT_EQ(GMENQLISTENTRY(main_widgets.ncomp_list, 3, text), 2);
}

TEST_F(LumpingForm, LumpCommandRestoresTheFluidWhenTheLumpingFails) {
  struct failing {
    const char* name;
    int eos_code;
    double kij45;
    bool box;
  };
  // sCPA is refused with a box; a Tc iteration that does not converge ends
  // silently.
  const failing cases[] = {{"sCPA", 4, 0.0, true}, {"no convergence", 3, 10.0, false}};
  for (const failing& f : cases) {
    SCOPED_TRACE(f.name);
    script_clear();
    lump_groups.fill(0);  // toggle (1, 1) starts off
    set_five_component_fluid();
    app_settings.eos_code = f.eos_code;
    fluid.kij(4, 5) = fluid.kij(5, 4) = f.kij45;
    fluid.eos_model = 9;
    int mode = 2;
    disp_crit_prop(mode);
    mode = 2;
    disp_kij(mode);
    const fluid_record before = fluid;
    const feed_tables_record feed_before = feed_tables;
    std::vector<ScriptItem> items = clicks(next_shift(), all_in(1), kLumpOk);
    if (f.box) items.push_back(ok_reply());
    script_set(items);
    run_command(301);
    EXPECT_NE(mission_status, 0);
    EXPECT_EQ(app_settings.ncomp, 5);
    EXPECT_EQ(fluid.eos_model, 9);  // as saved before the form
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(fluid.tc(i), before.tc(i));
      EXPECT_EQ(fluid.comp_names[static_cast<std::size_t>(i - 1)],
                before.comp_names[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(feed_tables.oil_compositions(i, 1), feed_before.oil_compositions(i, 1));
    }
    EXPECT_EQ(boxes().size(), f.box ? 1u : 0u) << joined(boxes());
    EXPECT_FALSE(script_failed()) << script_diagnostic();
  }
}

}  // namespace
}  // namespace varnok::testing
