// Run > Simulate experiment(s) on sample fluid 10 (a CME, an MMP and a
// saturation pressure), in the window as start-up sizes it: the comparison
// charts get pages of their own beyond the ten of the tab box, and the tab
// of the first of them shows whole in the tab bar, while the page shown is
// still the text of the comparison.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <string>

#include "experiments/comparison/simulate_exp_dialog.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "sampledb/sample_chooser.h"
#include "stores/main_widgets.h"
#include "tests/script_items.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

QWidget* widget_of(int handle) {
  gui::Widget* rec = gui::find(handle);
  return rec ? rec->w.data() : nullptr;
}

// The part of the tab bar where tabs show: the bar less its scroll buttons.
QRect tab_room(const QTabBar& bar) {
  int left = 0, right = bar.width() - 1;
  for (QToolButton* b : bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    if (b->isHidden()) continue;
    const QRect r = b->geometry();
    if (r.center().x() > bar.width() / 2)
      right = std::min(right, r.left() - 1);
    else
      left = std::max(left, r.right() + 1);
  }
  return QRect(QPoint(left, 0), QPoint(right, bar.height() - 1));
}

class ChartTabs : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    script_set({test::showing(kNewProjectDialog, {test::toggled(1051, true)}, 1),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 10)}, 1)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic();
    ASSERT_EQ(app_settings.project_open, 1);
    ASSERT_GE(exp_count, 1);
  }
};

TEST_F(ChartTabs, TheFirstChartTabShowsWhileTheTextStays) {
  script_set({test::showing(kSimulateExpDialogId, {}, kSimulateAllButton)});
  run_command(7002);
  ASSERT_FALSE(script_failed()) << script_diagnostic();

  const main_widgets_record& mw = main_widgets;
  ASSERT_NE(mw.result_widgets(1), 0) << "no comparison chart";
  auto* tabs = qobject_cast<QTabWidget*>(widget_of(mw.tabs.tab_box));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->currentWidget(), widget_of(mw.tabs.text_page)) << "the text page stays shown";
  const int first = tabs->indexOf(widget_of(mw.result_widgets(1)));
  ASSERT_GE(first, 10);
  EXPECT_EQ(tabs->tabText(first).toStdString(), "Exp# 1 - CME rel. vol.");

  QTabBar* bar = tabs->tabBar();
  const QRect room = tab_room(*bar);
  const QRect tab = bar->tabRect(first);
  EXPECT_TRUE(room.contains(tab)) << "tab " << tab.left() << ".." << tab.right() << ", room "
                                  << room.left() << ".." << room.right() << ", bar "
                                  << bar->width();
}

}  // namespace
}  // namespace varnok
