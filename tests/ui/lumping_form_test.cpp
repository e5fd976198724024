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

TEST_F(LumpingForm, LumpCommandRestoresTheFluidUntilTheLumpingExists) {
  fluid.eos_model = 1;
  fluid.tc(1) = 190.6;
  std::vector<ScriptItem> items = clicks(next_shift(), all_in(1), kLumpOk);
  items.push_back(ok_reply());
  script_set(items);
  run_command(301);
  EXPECT_EQ(fluid.eos_model, 1);
  EXPECT_DOUBLE_EQ(fluid.tc(1), 190.6);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("not available yet"), std::string::npos);
}

}  // namespace
}  // namespace varnok::testing
