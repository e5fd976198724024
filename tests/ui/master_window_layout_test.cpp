// The master window's task panel and icon bar as drawn: every label shows its
// whole text clear of the controls beside it, and every value entry shows
// its whole value in every unit set, readable back to the value it holds;
// Tab goes through the panel in the order it reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/text_room.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok::testing {
namespace {

QWidget* widget_of(int handle) {
  gui::Widget* rec = gui::find(handle);
  return rec ? rec->w.data() : nullptr;
}

// The entry's shown text, after checking that it fits its box.
std::string shown_whole(int entry) {
  auto* e = qobject_cast<QLineEdit*>(widget_of(entry));
  if (!e) {
    ADD_FAILURE() << "no entry " << entry;
    return {};
  }
  EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), entry_room(*e))
      << e->text().toStdString();
  return e->text().toStdString();
}

class MasterWindowLayout : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
  }
  static void choose(int list, int index, int code) {
    WidgetChange change;
    change.kind = WidgetChange::Kind::choose_list_entry;
    change.widget = list;
    change.index = index;
    script_set({action(code, change)});
    ASSERT_EQ(GMACTION(), code);
    run_command(code);
  }
};

// Each unit set the program offers, from K and atm, from standard to
// deep-reservoir conditions: the panel's temperature and pressure show whole
// (MPa asks for 8 decimals, more than the 65-pixel box holds) and read back
// to the value the entry holds within two decimals or five significant
// digits, whichever is looser; the entry keeps the value itself exactly.
TEST_F(MasterWindowLayout, PanelValuesShowWholeInEveryUnitSet) {
  const main_widgets_record& mw = main_widgets;
  const struct { int t_unit, p_unit; } sets[] = {{1, 3}, {2, 2}, {3, 4}, {4, 1}};
  const struct {
    double t_k, p_atm;
  } conditions[] = {{288.15, 1.0}, {373.15, 100.0}, {473.15, 986.923}, {422.04, 1233.0}};
  auto reads_back = [](int entry, double held) {
    const double read = std::stod(shown_whole(entry));
    EXPECT_NEAR(read, held, std::max(0.005, 5e-5 * std::fabs(held)));
    double value = 0.0;
    GMENQVALUESETTING(entry, value);
    EXPECT_EQ(value, held);
  };
  for (const auto& c : conditions) {
    for (const auto& set : sets) {
      SCOPED_TRACE(::testing::Message() << c.t_k << " K " << c.p_atm << " atm, units " << set.t_unit
                                        << "/" << set.p_unit);
      choose(mw.t_unit_list, 1, 2500);
      choose(mw.p_unit_list, 1, 2600);
      app_settings.task_t = c.t_k;
      app_settings.task_p = c.p_atm;
      GMSETVALUESETTING(mw.t_entry, c.t_k);
      GMSETVALUESETTING(mw.p_entry, c.p_atm);
      choose(mw.t_unit_list, set.t_unit, 2500);
      choose(mw.p_unit_list, set.p_unit, 2600);
      ASSERT_EQ(app_settings.p_unit, set.p_unit);
      reads_back(mw.t_entry, app_settings.task_t);
      reads_back(mw.p_entry, app_settings.task_p);
      double t_k = 0.0, p_atm = 0.0;
      temp_from_disp(set.t_unit, app_settings.task_t, t_k);
      p_from_disp(set.p_unit, app_settings.task_p, p_atm);
      EXPECT_NEAR(t_k, c.t_k, 1e-6);
      EXPECT_NEAR(p_atm, c.p_atm, 1e-6 * c.p_atm);
    }
  }
}

// The pore radius in the icon bar, from the default to the smallest radius
// the program accepts, and a radius with many digits.
TEST_F(MasterWindowLayout, PoreRadiusShowsWhole) {
  for (double r : {1.0, 5e-9, 1.234567891e-7, 0.0123456789}) {
    SCOPED_TRACE(r);
    GMSETVALUESETTING(main_widgets.pore_entry, r);
    EXPECT_NEAR(std::stod(shown_whole(main_widgets.pore_entry)), r, 1e-4 * r);
  }
}

// At the start size and after resizes, each label of the task panel shows
// its whole text and ends before the control to its right; each list shows
// its longest entry whole.
TEST_F(MasterWindowLayout, TaskPanelLabelsAndListsShowWhole) {
  const main_widgets_record& mw = main_widgets;
  QWidget* panel = gui::container_of(mw.task_panel);  // what the task panel holds
  ASSERT_NE(panel, nullptr);
  for (int width : {1024, 700, 1400}) {
    SCOPED_TRACE(width);
    WidgetProp win;
    GMENQWIDGETPROP(mw.master, win);
    win.width = width;
    GMSETWIDGETPROP(mw.master, win);
    run_command(1200);
    bool saw_eos_label = false;
    const auto children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QLabel* l : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (!l->isVisibleTo(panel) || l->text().trimmed().isEmpty()) continue;
      const std::string text = l->text().toStdString();
      saw_eos_label |= text == "Equation of state";
      const int need = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin();
      EXPECT_LE(need, l->width()) << text;
      const QRect drawn(l->x(), l->y(), need, l->height());
      for (QWidget* o : children) {
        if (o != l && o->isVisibleTo(panel) && !qobject_cast<QLabel*>(o)) {
          EXPECT_FALSE(drawn.intersects(o->geometry()))
              << text << " runs under a " << o->metaObject()->className() << " at " << o->x();
        }
      }
    }
    EXPECT_TRUE(saw_eos_label);
    for (int list : {mw.eos_list, mw.ncomp_list, mw.t_unit_list, mw.p_unit_list}) {
      auto* b = qobject_cast<QComboBox*>(widget_of(list));
      ASSERT_NE(b, nullptr);
      for (int i = 0; i < b->count(); ++i)
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->itemText(i)), list_room(*b))
            << b->itemText(i).toStdString();
    }
  }
}

// With a project open, Tab from the first control of the task panel visits
// the panel from top to bottom (the temperature before its unit, the task
// toggles before "Process task"), then the pages, without passing an icon
// of the icon bar.
TEST_F(MasterWindowLayout, TabFollowsThePanelsReadingOrder) {
  ASSERT_NO_FATAL_FAILURE(open_sample_project(1));
  script_clear();
  const main_widgets_record& mw = main_widgets;
  QWidget* window = widget_of(mw.master)->window();
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  widget_of(mw.eos_list)->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), widget_of(mw.eos_list));
  std::vector<int> visited;
  for (int k = 0; k < 60; ++k) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const int h = gui::handle_of(QApplication::focusWidget());
    // A grid on the page keeps Tab for its cells.
    if (h == mw.eos_list || (!visited.empty() && h == visited.back() && h != mw.tabs.tab_box))
      break;
    visited.push_back(h);
  }
  ASSERT_FALSE(visited.empty());
  for (const auto& [code, icon] : mw.icons)
    EXPECT_EQ(std::count(visited.begin(), visited.end(), icon), 0) << "icon " << code;
  auto at = [&](int widget) {
    return std::find(visited.begin(), visited.end(), widget) - visited.begin();
  };
  const std::ptrdiff_t none = std::ptrdiff_t(visited.size());
  std::ptrdiff_t first_task = none;
  for (int t : mw.task_toggles) first_task = std::min(first_task, at(t));
  const struct {
    const char* name;
    std::ptrdiff_t place;
  } order[] = {{"component count", at(mw.ncomp_list)},
               {"temperature", at(mw.t_entry)},
               {"temperature unit", at(mw.t_unit_list)},
               {"pressure", at(mw.p_entry)},
               {"pressure unit", at(mw.p_unit_list)},
               {"task toggles", first_task},
               {"feed", std::min(at(mw.oil_toggle), at(mw.gas_toggle))},
               {"Gas A", at(mw.gas_a_list)},
               {"Process task", at(mw.process_button)},
               {"pages", at(mw.tabs.tab_box)}};
  EXPECT_EQ(order[0].place, 0) << "the component count first after the equation of state";
  for (std::size_t k = 0; k < std::size(order); ++k) {
    SCOPED_TRACE(order[k].name);
    EXPECT_LT(order[k].place, none) << "not in the chain";
    if (k > 0) {
      EXPECT_GT(order[k].place, order[k - 1].place) << "before " << order[k - 1].name;
    }
  }
}

}  // namespace
}  // namespace varnok::testing
