// The master window at the sizes a user gives it: the task panel stays
// reachable in a short window, the pages and their grids take the room of a
// large one, the slimtube run's progress bar and toggles cover no control,
// a slimtube run aborted before its first chart leaves no empty chart
// page behind, and the layout and charts follow a resize by the user back
// to a size the window had before.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/result_curve_chart.h"
#include "tests/thermo/thermo_fixtures.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"
#include "ui_fixture.h"

namespace varnok::testing {
namespace {

QWidget* widget_of(int handle) {
  gui::Widget* rec = gui::find(handle);
  return rec ? rec->w.data() : nullptr;
}

QMainWindow* master() { return qobject_cast<QMainWindow*>(widget_of(main_widgets.master)); }

// A widget's rectangle in the master window's client area.
QRect in_client(QWidget* w) {
  QWidget* client = master()->centralWidget();
  return QRect(w->mapTo(client, QPoint(0, 0)), w->size());
}

// Whether the user can bring the whole widget into view: inside the client
// area (above the status bar), and, within a scrolled panel, inside its
// viewport once scrolled to it.
bool reachable(QWidget* w) {
  QScrollArea* scroll = nullptr;
  for (QWidget* p = w->parentWidget(); p && !scroll; p = p->parentWidget())
    scroll = qobject_cast<QScrollArea*>(p);
  QRect shown = master()->centralWidget()->rect();
  if (scroll) {
    scroll->ensureWidgetVisible(w, 0, 0);
    QWidget* view = scroll->viewport();
    shown &= QRect(view->mapTo(master()->centralWidget(), QPoint(0, 0)), view->size());
  }
  // The part of it that its box shows (a toggle may reach past its box).
  const QRect own = in_client(w) & in_client(w->parentWidget());
  return shown.contains(own);
}

std::string window_page_title(int page) {
  WidgetProp prop;
  GMENQWIDGETPROP(page, prop);
  return prop.title;
}

class WindowLayout : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    last_width = last_height = 0;  // as the main loop starts
    test::load_standard_fluid({4, 8, 15, 2}, 1);
    app_settings.ncomp = 4;
    int mode = 2;
    disp_crit_prop(mode);
    disp_kij(mode);
    disp_fluid_grids(mode);
  }
  // The user drags the window to this size.
  static void resize_to(int width, int height) {
    WidgetChange change;
    change.kind = WidgetChange::Kind::resize;
    change.widget = main_widgets.master;
    change.width = width;
    change.height = height;
    script_set({action(1200, change)});
    ASSERT_EQ(GMACTION(), 1200);
    run_command(1200);
    script_clear();
    // What the event loop does before the user sees the window again: the
    // scrolled panel shows or hides its bars.
    QCoreApplication::sendPostedEvents();
  }
};

// The user resizes the window as a window manager does: a real resize
// event, which the kit turns into its action; false when none came.
bool user_resizes_to(int width, int height) {
  master()->resize(width, height);
  QCoreApplication::processEvents();
  if (!GMCHECKCALLBACK(1200)) return false;
  run_command(1200);
  QCoreApplication::processEvents();
  return true;
}

// A text primitive's character height in pixels as painted on screen.
double text_pixels(int frame) {
  const DisplayList* list = display_list(frame);
  if (!list) return 0.0;
  for (const Primitive& p : list->items)
    if (p.kind == Primitive::Kind::text && !p.text.empty())
      return p.char_height * list->height / std::fabs(list->y2 - list->y1);
  return 0.0;
}

// Shorter, back to the start size (maximise and restore does that), wider
// and back again: each resize lays the panel, the pages and the chart out
// anew, also when the size is one the program set itself at the start. The
// chart stretches with its page; its characters scale by the smaller of the
// page's two stretches, so that they come no nearer to each other, and are
// as drawn again at the size they were drawn at.
TEST_F(WindowLayout, EveryUserResizeLaysTheWindowOutAgain) {
  main_widgets_record& mw = main_widgets;
  gui_tab_handles_record& tabs = mw.tabs;
  const double x[3] = {0.0, 0.5, 1.0}, y[3] = {100.0, 150.0, 120.0};
  app_settings.task_index = 6;
  plot_result_curve(3, VecView<const double>(x, 3), VecView<const double>(y, 3));
  ASSERT_NE(tabs.graphics_frame_1, 0);
  const double drawn_text = text_pixels(tabs.graphics_frame_1);
  ASSERT_GT(drawn_text, 0.0);
  WidgetInfo drawn;
  GMENQWIDGETINFO(tabs.graphics_frame_1, drawn);
  GMFLUSHCALLBACKQUEUE();
  for (const auto& [width, height] :
       {std::pair{1024, 640}, {1024, 768}, {1280, 900}, {900, 768}, {1024, 768}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    ASSERT_TRUE(user_resizes_to(width, height)) << "the resize raised no action";
    const int client_h = master()->centralWidget()->height();
    const QRect box = in_client(widget_of(tabs.tab_box));
    EXPECT_GE(box.bottom(), client_h - 12) << "a grey band below the pages";
    EXPECT_LE(box.bottom(), client_h - 1) << "pages cut off below";
    EXPECT_EQ(box.right(), width - 11) << "pages cut off on the right";
    EXPECT_EQ(in_client(widget_of(mw.task_panel)).bottom(), client_h - 1);
    for (const auto& [frame, page] : {std::pair{tabs.graphics_frame_1, tabs.graphics_page_1}}) {
      WidgetInfo page_info;
      GMENQWIDGETINFO(page, page_info);
      const QWidget* f = widget_of(frame);
      ASSERT_NE(f, nullptr);
      EXPECT_GE(f->width(), page_info.width - 12);
      EXPECT_LE(f->x() + f->width(), page_info.width);
      EXPECT_GE(f->height(), page_info.height - 12);
      EXPECT_LE(f->y() + f->height(), page_info.height);
      // The picture is painted to the frame's size, its text as drawn.
      std::vector<unsigned int> rgb;
      int w = 0, h = 0;
      ASSERT_TRUE(render_frame_pixels(frame, 0, 0, rgb, w, h));
      EXPECT_EQ(w, f->width());
      EXPECT_EQ(h, f->height());
      const double stretch = std::min(double(w) / drawn.width, double(h) / drawn.height);
      EXPECT_NEAR(text_pixels(frame), drawn_text * stretch, 1e-9);
    }
  }
}

// In a 1000 x 600 window and smaller, "Process task", the feed toggles and
// the lists below them can be scrolled to; in the start size and a large
// window all of the panel shows without scrolling.
TEST_F(WindowLayout, TaskPanelStaysReachableInAShortWindow) {
  const main_widgets_record& mw = main_widgets;
  const struct {
    int width, height;
    bool scrolls;
  } sizes[] = {{1000, 600, true}, {900, 480, true}, {1024, 768, false}, {1600, 1000, false}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
    resize_to(size.width, size.height);
    for (int control :
         {mw.process_button, mw.feed_box, mw.oil_toggle, mw.gas_toggle, mw.oil_list, mw.gas_a_list,
          mw.gas_b_list, mw.eos_list, mw.task_box, mw.task_toggles(12)}) {
      QWidget* w = widget_of(control);
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(reachable(w)) << w->metaObject()->className() << " at " << in_client(w).x()
                                << ", " << in_client(w).y() << " size " << w->width() << " x "
                                << w->height() << ", client area "
                                << master()->centralWidget()->width() << " x "
                                << master()->centralWidget()->height();
    }
    auto* scroll = qobject_cast<QScrollArea*>(widget_of(mw.task_panel));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, size.scrolls);
  }
}

// The tab box reaches down to the window's edge whatever its height, and
// the grids on its pages fill them, also when a grid is built after the
// resize.
TEST_F(WindowLayout, PagesAndGridsFollowTheWindowsSize) {
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  for (const auto& [width, height] : {std::pair{1600, 1000}, {1000, 600}, {1280, 900}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    resize_to(width, height);
    QWidget* box = widget_of(tabs.tab_box);
    const int client_h = master()->centralWidget()->height();
    const QRect at = in_client(box);
    EXPECT_LE(at.bottom(), client_h - 1);
    EXPECT_GE(at.bottom(), client_h - 12);
    EXPECT_EQ(at.right(), width - 11);  // the width as the resize gives it
    for (const auto& [grid, page] : {std::pair{tabs.oil_grid, tabs.oil_page},
                                     {tabs.gas_grid, tabs.gas_page},
                                     {tabs.crit_grid, tabs.crit_page},
                                     {tabs.kij_grid, tabs.kij_page}}) {
      WidgetInfo page_info;
      GMENQWIDGETINFO(page, page_info);
      WidgetProp g;
      GMENQWIDGETPROP(grid, g);
      EXPECT_GE(g.height, page_info.height - 12) << "grid " << grid;
      EXPECT_LE(g.y + g.height, page_info.height) << "grid " << grid;
      EXPECT_GE(g.width, page_info.width - 12) << "grid " << grid;
      EXPECT_LE(g.x + g.width, page_info.width) << "grid " << grid;
    }
    // The "Oils" page chosen: its grid is built anew, to the page.
    int mode = 1;
    disp_oil_grid(mode);
    WidgetInfo page_info;
    GMENQWIDGETINFO(tabs.oil_page, page_info);
    WidgetProp g;
    GMENQWIDGETPROP(tabs.oil_grid, g);
    EXPECT_GE(g.height, page_info.height - 12);
  }
}

// While a slimtube run shows them, the progress bar and its two toggles lie
// clear of the icons, the pore-radius field, the tab box and each other, at
// the start size and after resizes.
TEST_F(WindowLayout, ProgressBarAndTogglesCoverNoControl) {
  const main_widgets_record& mw = main_widgets;
  std::vector<int> others = {mw.pore_label, mw.pore_entry, mw.tabs.tab_box};
  if (mw.task_panel != 0) others.push_back(mw.task_panel);
  for (const auto& [code, icon] : mw.icons) others.push_back(icon);
  const int shown[] = {mw.progress_bar, mw.panel.pause, mw.panel.abort};
  for (int w : shown) GMSETWIDGETSTATUS(w, 1);
  for (const auto& [width, height] : {std::pair{1024, 768}, {1000, 600}, {1600, 1000}}) {
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    if (width != 1024) resize_to(width, height);
    for (int w : shown) {
      const QRect r = in_client(widget_of(w));
      EXPECT_GT(r.width(), 20) << "widget " << w;
      EXPECT_LE(r.right(), width - 1) << "widget " << w;
      for (int o : others)
        EXPECT_FALSE(r.intersects(in_client(widget_of(o))))
            << "widget " << w << " at " << r.x() << ".." << r.right() << " covers "
            << widget_of(o)->metaObject()->className() << " at " << in_client(widget_of(o)).x();
      for (int o : shown) {
        if (o != w) {
          EXPECT_FALSE(r.intersects(in_client(widget_of(o))));
        }
      }
    }
  }
}

// A slimtube run over a pressure range, aborted during its first pressure:
// no chart was drawn, and no page keeps a chart's title over nothing. The
// page of the run at one pressure keeps its profiles.
TEST_F(WindowLayout, AnAbortedSlimtubeRunLeavesNoEmptyChartPage) {
  main_widgets_record& mw = main_widgets;
  app_settings_record& s = app_settings;
  s.project_open = 1;
  s.t_unit = s.p_unit = 1;
  s.slimtube_cfg = slimtube_config{10, 1.2, 3.0, 0.2, 1.0, 1.0};
  feed_tables_record& f = feed_tables;
  const double oil[4] = {0.45, 0.15, 0.38, 0.02}, gas[4] = {0.90, 0.06, 0.02, 0.02};
  for (int i = 1; i <= 4; ++i) {
    f.oil_compositions(i, 1) = oil[i - 1];
    f.gas_compositions(i, 1) = gas[i - 1];
  }
  int mode = 2;
  disp_fluid_grids(mode);
  GMSETLISTENTRY(mw.eos_list, 2, 1);
  GMSETLISTENTRY(mw.ncomp_list, 2, 4);
  for (int list : {mw.oil_list, mw.gas_a_list}) {
    GMSETLISTENTRY(list, -2);
    GMSETLISTENTRY(list, 0, 0, list == mw.oil_list ? "Oil 1" : "Gas 1");
    GMSETLISTENTRY(list, 2, 1);
  }
  GMSETTOGGLESWITCH(mw.oil_toggle, 1);
  GMSETTOGGLESWITCH(mw.gas_toggle, 0);
  GMSETVALUESETTING(mw.t_entry, 344.0);
  GMSETVALUESETTING(mw.p_entry, 150.0);
  for (int t = 1; t <= kTaskCount; ++t) GMSETTOGGLESWITCH(mw.task_toggles(t), t == 10);

  ScriptItem abort;
  abort.kind = ScriptItem::Kind::check;
  abort.code = 124;
  abort.change.kind = WidgetChange::Kind::click_toggle;
  abort.change.widget = mw.panel.abort;
  const struct {
    int sweep;
    const char* first_page;  // its title after the abort
    bool charted;
  } runs[] = {{1, "Graphics", false}, {0, "ln(K)", true}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.sweep ? "pressure range" : "one pressure");
    slimtube_p_range = slimtube_p_range_record{run.sweep, 300.0, 100.0};
    GMSETTOGGLESWITCH(mw.panel.abort, 0);
    script_set({abort});
    run_command(7001);
    script_clear();
    EXPECT_EQ(page(), "Simulation aborted by user");
    EXPECT_EQ(window_page_title(mw.tabs.graphics_page_1), run.first_page);
    EXPECT_EQ(mw.tabs.graphics_frame_1 != 0, run.charted);
    // Either a page holds a chart, or it is titled as an empty page is.
    for (const auto& [page, frame] : {std::pair{mw.tabs.graphics_page_1, mw.tabs.graphics_frame_1},
                                      {mw.tabs.graphics_page_2, mw.tabs.graphics_frame_2}}) {
      if (frame == 0) {
        EXPECT_EQ(window_page_title(page), "Graphics");
      }
    }
  }
  slimtube_p_range = slimtube_p_range_record{};
}

}  // namespace
}  // namespace varnok::testing
