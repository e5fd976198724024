/*
 * Tests the slimtube charts: recovery against pressure for a sweep of runs, and the ln(K) and gas
 * saturation profiles along the tube. Charts are drawn by direct calls, through the hooks the
 * simulator calls once bind_slimtube_charts has run, or from a text in log category 10. Each test
 * then reads the frames back and checks curves, colours, texts and axes. The recovery chart and
 * the ln(K) profile share the first graphics page, so whichever is drawn last is the one found
 * there.
 */
#include "tasks/slimtube_charts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "miscibility/slimtube_mmp.h"
#include "miscibility/slimtube_run.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "stores/main_widgets.h"
#include "tasks/results_log.h"
#include "tests/miscibility/mmp_fixtures.h"
#include "tests/tasks/chart_reader.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/fluid_record.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using chart_test::Curve;
using chart_test::DrawnChart;
using chart_test::tab_title;

DrawnChart page_chart(int page) {
  return chart_test::read_chart(page == 1 ? main_widgets.tabs.graphics_frame_1
                                          : main_widgets.tabs.graphics_frame_2);
}

void keep_png(int frame, const char* name) {
  // Pictures are written only when the variable is set; otherwise the tests leave no files behind.
  const char* dir = std::getenv("VARNOK_CHART_DIR");
  if (!dir) return;
  const fs::path path = fs::path(dir) / name;
  EXPECT_EQ(save_frame_png(frame, path.string(), 900, 650), 0) << path;
}

// Opens a window with pressures in atm and an empty log. Tests that draw profiles directly fill
// the global profile stores with set_profiles, and the tear-down releases them.
class SlimtubeCharts : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    app_settings.p_unit = 1;
    reset_log();
    list_log_categories();
  }
  void TearDown() override {
    release_profiles();
    reset_log();
    UiTest::TearDown();
  }
  // Profiles as a run leaves them: components 1..nc, cells 0..cells.
  static void set_profiles(int nc, int cells) {
    // The settings and the stores must agree on the sizes: the drawing code reports both numbers
    // back, and the test for no cells changes only the setting.
    app_settings.ncomp = nc;
    app_settings.slimtube_cfg.cells = cells;
    lnk_profile.nc = nc;
    lnk_profile.lo = 0;
    lnk_profile.hi = cells;
    // One column more than there are cells, for the ghost cell 0: 15 components and 40 cells take
    // 15 times 41, or 615 values.
    lnk_profile.data.assign(std::size_t(nc) * std::size_t(cells + 1), 0.0);
    lnk_profile.allocated = true;
    sg_profile.lo = 0;
    sg_profile.hi = cells;
    sg_profile.data.assign(std::size_t(cells + 1), 0.0);
    sg_profile.allocated = true;
  }
  static void release_profiles() {
    // Assigning empty records drops the data and resets the bounds, so no later test finds
    // profiles of an old size.
    lnk_profile = cell_mat{};
    sg_profile = cell_vec{};
  }
  static void put_entry(int entry, const std::string& text) {
    results_log.log_texts(10, entry) = text;
    // Takes the larger value, so entries may be put in any order without hiding a later one.
    results_log.log_counts(10) = std::max(results_log.log_counts(10), entry);
  }
};

// Stops at a size mismatch, because the loop would otherwise read past the end of got.
void expect_points(const Curve& got, const Curve& want, const std::string& what,
                   double tol = 1e-6) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, tol) << what << " point " << i + 1;
    EXPECT_NEAR(got[i].second, want[i].second, tol) << what << " point " << i + 1;
  }
}

TEST_F(SlimtubeCharts, FirstPointOfASweepDrawsALine) {
  Vec<double, 11> p, rec;
  p(1) = 150.0;
  rec(1) = 0.6;
  plot_slimtube_recovery(1, 150.0, 350.0, p.view(), rec.view());
  // One point makes no line, so the function writes a second one, 0.00001 further on in both
  // directions, into the caller's arrays. These need room for it, and the next run of a sweep must
  // overwrite it.
  EXPECT_DOUBLE_EQ(p(2), 150.00001);
  EXPECT_DOUBLE_EQ(rec(2), 0.60001);
  const DrawnChart c = page_chart(1);
  ASSERT_NE(c.list, nullptr);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "Recovery vs P");
  ASSERT_EQ(c.curves.size(), 1u);
  EXPECT_EQ(c.curves[0].colour, 1);
  // The tolerance is a hundredth of the shift, so the two points cannot be mistaken for each
  // other.
  expect_points(c.curves[0].points, {{150.0, 0.6}, {150.00001, 0.60001}}, "line", 1e-7);
  ASSERT_EQ(c.markers.size(), 1u);
  EXPECT_EQ(c.markers[0].marker, 7);
  EXPECT_EQ(c.grids, 1);
  EXPECT_DOUBLE_EQ(c.x_min, 150.0);
  // The axis covers the whole sweep from the start, not just the points so far, so it stays the
  // same as runs are added.
  EXPECT_DOUBLE_EQ(c.x_max, 350.0);
  // The recovery axis runs from the lowest recovery drawn up to 1.
  EXPECT_DOUBLE_EQ(c.y_min, 0.6);
  EXPECT_DOUBLE_EQ(c.y_max, 1.0);
  EXPECT_TRUE(c.has_text("Pressure (atm)"));
  EXPECT_TRUE(c.has_text("Recovery of OOIP"));
}

// The simulator's calls reach the charts once they are bound; a sweep
// aborted during its fourth run has drawn three points.
TEST_F(SlimtubeCharts, BoundHooksDrawTheSweepSoFar) {
  // draw_slimtube_recovery reaches the chart code through hooks, which this call fills in.
  bind_slimtube_charts();
  Vec<double, 11> p, rec;
  for (int k = 1; k <= 3; ++k) {
    p(k) = 100.0 + 20.0 * (k - 1);
    rec(k) = 0.5 + 0.1 * (k - 1);
  }
  // Pressures 100, 120 and 140 with the sweep's ends at 100 and 300. The count of 3 limits what is
  // drawn, whatever the rest of the arrays holds.
  draw_slimtube_recovery(3, 100.0, 300.0, p, rec, 0);
  const DrawnChart c = page_chart(1);
  ASSERT_EQ(c.curves.size(), 1u);
  EXPECT_EQ(c.curves[0].points.size(), 3u);
  ASSERT_EQ(c.markers.size(), 1u);
  EXPECT_EQ(c.markers[0].points.size(), 3u);
}

// Builds a log text with the given number of rows, 0 leaving just the heading. Pressures start at
// 1500 in steps of 300 and recoveries at 0.5 in steps of 0.045, so 11 rows end at 4500 and 0.95.
// The unit changes only the heading.
std::string slimtube_text(const std::string& unit, int rows) {
  std::string s =
      " Slimtube simulation\n\n Tue Dec 15 06:45:04 2026\n\n Temperature  =   375.00   K\n"
      "              Oil composition    Injection gas\n                     x                 y"
      "                     \n C1               0.45000           0.90000\n \n"
      " Number of cells        =  100\n Pore volumes injected  =  1.20\n\n";
  s += " Pressure(" + unit + ")  Recovery of OOIP\n";
  char buf[64];
  for (int k = 0; k < rows; ++k) {
    std::snprintf(buf, sizeof buf, "%11.3f         %8.4f\n", 1500.0 + 300.0 * k, 0.5 + 0.045 * k);
    s += buf;
  }
  return s + "\n PVT input (SRK)\n\n Name                     Tc(K)       Pc(atm)\n";
}

TEST_F(SlimtubeCharts, ReplayDrawsTheTableInItsUnit) {
  put_entry(1, slimtube_text("psi", 11));
  // Bar, while the entry is in psi: the chart must follow the entry, and the setting must be the
  // same afterwards.
  app_settings.p_unit = 3;
  replay_slimtube_log(1);
  DrawnChart c = page_chart(1);
  ASSERT_EQ(c.curves.size(), 1u);
  EXPECT_EQ(c.curves[0].points.size(), 11u);
  EXPECT_DOUBLE_EQ(c.x_min, 1500.0);
  // The axis ends come from the table itself, whose last row is 1500 + 300 times 10.
  EXPECT_DOUBLE_EQ(c.x_max, 4500.0);
  EXPECT_DOUBLE_EQ(c.y_min, 0.5);
  EXPECT_TRUE(c.has_text("Pressure (psi)"));
  EXPECT_EQ(app_settings.p_unit, 3);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "Recovery vs P");
  keep_png(main_widgets.tabs.graphics_frame_1, "slimtube_recovery.png");

  // An unknown unit gives atm.
  put_entry(2, slimtube_text("kPa", 11));
  replay_slimtube_log(2);
  EXPECT_TRUE(page_chart(1).has_text("Pressure (atm)"));

  // A one-row table: p_low equals p_high, widened, two points drawn.
  put_entry(3, slimtube_text("bar", 1));
  replay_slimtube_log(3);
  c = page_chart(1);
  EXPECT_LT(c.x_min, 1500.0);
  EXPECT_GT(c.x_max, 1500.0);
  ASSERT_EQ(c.curves.size(), 1u);
  // The second point is the one added to make a line of a single pressure.
  EXPECT_EQ(c.curves[0].points.size(), 2u);
}

TEST_F(SlimtubeCharts, ReplayWithoutTheTableLeavesTheChart) {
  put_entry(1, slimtube_text("psi", 11));
  replay_slimtube_log(1);
  const int frame = main_widgets.tabs.graphics_frame_1;
  // A run at one pressure, a table cut at its end, a table of no rows.
  std::string one_pressure = slimtube_text("atm", 0);
  // Starts from a text without rows and takes out the heading as well, leaving no trace of a
  // table.
  one_pressure.erase(one_pressure.find(" Pressure("), std::string(" Pressure(atm)  Recovery of OOIP\n").size());
  std::string cut = slimtube_text("atm", 11);
  // Without the fluid table behind it the recovery table has no end mark, so it counts as
  // incomplete although its rows are all there.
  cut = cut.substr(0, cut.find("\n PVT input"));
  put_entry(2, one_pressure);
  put_entry(3, cut);
  put_entry(4, slimtube_text("atm", 0));
  // Entry 5 was never put in the log.
  for (int e : {2, 3, 4, 5}) replay_slimtube_log(e);
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, frame);
  // The rejected texts are in atm, so "psi" on the axis shows that none of them was drawn.
  EXPECT_TRUE(page_chart(1).has_text("Pressure (psi)"));
}

TEST_F(SlimtubeCharts, RecoveryAtOrAboveOneDrawsWithoutError) {
  Vec<double, 11> p, rec;
  // Both spans are zero here: the sweep starts and ends at 200, and a lowest recovery of 1 meets
  // the fixed upper end of 1.
  p(1) = 200.0;
  p(2) = 200.0;
  rec(1) = 1.0;
  rec(2) = 1.0;
  plot_slimtube_recovery(2, 200.0, 200.0, p.view(), rec.view());
  const DrawnChart c = page_chart(1);
  EXPECT_LT(c.x_min, c.x_max);
  EXPECT_LT(c.y_min, c.y_max);
  for (const auto& [x, y] : c.curves.at(0).points) EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST_F(SlimtubeCharts, ProfilesClampColourAndJitter) {
  // Fifteen components take in numbers 10 and 14, which do not get a colour of their own number.
  const int nc = 15, cells = 40;
  set_profiles(nc, cells);
  for (int j = 1; j <= nc; ++j) {
    lnk_profile(j, 0) = 50.0;  // the upstream ghost cell is not drawn
    // Component 1 runs from -7.45 to -5.5 and is drawn wholly at the lower limit of -5; component
    // 15 runs from -0.45 to 1.5 and is not clamped. The curves between them cover the partly
    // clamped case.
    for (int k = 1; k <= cells; ++k) lnk_profile(j, k) = -8.0 + 0.5 * j + 0.05 * k;
  }
  for (int k = 1; k <= cells; ++k) sg_profile(k) = k < 10 ? 0.6 : 0.0;
  // The ghost cell again: 0.9 appears nowhere else, so drawing it would add a point and raise the
  // first value.
  sg_profile(0) = 0.9;
  int cells_out = 0, nc_out = 0;
  plot_slimtube_profiles(cells_out, nc_out, 1.25, 0);
  EXPECT_EQ(cells_out, cells);
  EXPECT_EQ(nc_out, nc);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "ln(K)");
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_2), "Gas Saturation");

  const DrawnChart lnk = page_chart(1);
  ASSERT_EQ(lnk.curves.size(), std::size_t(nc));
  EXPECT_DOUBLE_EQ(lnk.y_min, -5.0);
  EXPECT_DOUBLE_EQ(lnk.y_max, 2.0);
  EXPECT_DOUBLE_EQ(lnk.x_min, 1.0);
  EXPECT_DOUBLE_EQ(lnk.x_max, double(cells));
  for (int j = 1; j <= nc; ++j) {
    const auto& curve = lnk.curves[std::size_t(j - 1)];
    // Colour number and component number agree except for 10 and 14, which are drawn in colour 1.
    EXPECT_EQ(curve.colour, j == 10 || j == 14 ? 1 : j) << "component " << j;
    ASSERT_EQ(curve.points.size(), std::size_t(cells));
    for (int k = 1; k <= cells; ++k) {
      // A fixed 0.0001 is added to ln(K) before clamping, so a clamped value lies exactly on the
      // limit.
      const double want = std::clamp(-8.0 + 0.5 * j + 0.05 * k + 0.0001, -5.0, 2.0);
      EXPECT_NEAR(curve.points[std::size_t(k - 1)].first, k, 1e-9);
      EXPECT_NEAR(curve.points[std::size_t(k - 1)].second, want, 1e-9) << j << " " << k;
    }
  }
  EXPECT_TRUE(lnk.has_text("Pore volumes injected (PVI) =    1.25"));
  EXPECT_TRUE(lnk.has_text("Cell number"));
  EXPECT_TRUE(lnk.has_text("ln(K)"));
  EXPECT_EQ(lnk.grids, 1);

  const DrawnChart sg = page_chart(2);
  ASSERT_EQ(sg.curves.size(), 1u);
  EXPECT_EQ(sg.curves[0].colour, 7);
  EXPECT_DOUBLE_EQ(sg.y_min, 0.0);
  EXPECT_DOUBLE_EQ(sg.y_max, 1.0);
  EXPECT_TRUE(sg.has_text("Gas saturation (Sgas)"));
  EXPECT_TRUE(sg.has_text("Pore volumes injected (PVI) =    1.25"));
  ASSERT_EQ(sg.curves[0].points.size(), std::size_t(cells));
  keep_png(main_widgets.tabs.graphics_frame_1, "slimtube_ln_k.png");
  keep_png(main_widgets.tabs.graphics_frame_2, "slimtube_gas_saturation.png");

  // A redraw keeps the frames and the tab titles and replaces the pictures.
  const int f1 = main_widgets.tabs.graphics_frame_1, f2 = main_widgets.tabs.graphics_frame_2;
  const std::size_t items1 = lnk.list->items.size(), items2 = sg.list->items.size();
  {
    WidgetProp prop;
    GMENQWIDGETPROP(main_widgets.tabs.graphics_page_2, prop);
    // A title that no drawing code would write. If the redraw set the tab title again, this one
    // would be lost.
    prop.title = "kept";
    GMSETWIDGETPROP(main_widgets.tabs.graphics_page_2, prop);
  }
  plot_slimtube_profiles(cells_out, nc_out, 1.5, 1);
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, f1);
  EXPECT_EQ(main_widgets.tabs.graphics_frame_2, f2);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "ln(K)");
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_2), "kept");
  const DrawnChart lnk2 = page_chart(1);
  const DrawnChart sg2 = page_chart(2);
  // If a redraw added to the old picture instead of replacing it, the list would grow by a whole
  // chart each time, and a run redraws often.
  EXPECT_LE(lnk2.list->items.size(), items1 + 1);  // the clearing fill may stay
  EXPECT_LE(sg2.list->items.size(), items2 + 1);
  EXPECT_TRUE(sg2.has_text("Pore volumes injected (PVI) =    1.50"));
  // Two draws of the same saturations differ by less than the jitter.
  for (int k = 1; k <= cells; ++k) {
    const double a = sg.curves[0].points[std::size_t(k - 1)].second;
    const double b = sg2.curves[0].points[std::size_t(k - 1)].second;
    const double s = k < 10 ? 0.6 : 0.0;
    // The jitter on the saturation only goes upwards and stays below 0.0005, so two draws of one
    // value can differ by no more than that either.
    EXPECT_GE(a, s - 1e-12);
    EXPECT_LT(a, s + 0.0005);
    EXPECT_LT(std::fabs(a - b), 0.0005);
  }
}

// The ln(K) chart names its curves: one legend entry per component, a
// stroke in the curve's colour beside the component's name (its number when
// it has none), right of the curves and inside the frame, in as many
// columns as the components need.
TEST_F(SlimtubeCharts, LnKChartHasALegend) {
  // A short legend, one that reaches the special colours 10 and 14, and one too long for a single
  // column.
  for (const int nc : {4, 15, 40}) {
    SCOPED_TRACE(nc);
    const int cells = 30;
    set_profiles(nc, cells);
    for (int j = 1; j <= nc; ++j) {
      // Component 3 has no name, so its legend entry must fall back to the number 3.
      fluid.comp_names[std::size_t(j - 1)] = j == 3 ? "" : "Comp" + std::to_string(j) + "xyz";
      for (int k = 1; k <= cells; ++k) lnk_profile(j, k) = 1.5 - 0.1 * j;
    }
    fluid.comp_names[0] = "A name of more than sixteen letters";
    int cells_out = 0, nc_out = 0;
    plot_slimtube_profiles(cells_out, nc_out, 0.5, 0);
    const int frame = main_widgets.tabs.graphics_frame_1;
    const DisplayList* list = display_list(frame);
    ASSERT_NE(list, nullptr);
    // The right end of the x axis divides the frame: texts beyond it are taken as legend names,
    // those before it belong to the chart.
    double axis_end = 0.0;
    for (const Primitive& p : list->items)
      if (p.kind == Primitive::Kind::axis && p.axis == 1) axis_end = p.points[1].x;
    // Pointers into the display list, valid only as long as nothing is drawn to the frame; the
    // rest of the loop only reads it.
    std::vector<const Primitive*> strokes, names;
    for (const Primitive& p : list->items) {
      if (p.kind == Primitive::Kind::line) strokes.push_back(&p);
      if (p.kind == Primitive::Kind::text && p.at.x > axis_end) names.push_back(&p);
    }
    ASSERT_EQ(strokes.size(), std::size_t(nc));
    ASSERT_EQ(names.size(), std::size_t(nc));
    for (int j = 1; j <= nc; ++j) {
      const Primitive& stroke = *strokes[std::size_t(j - 1)];
      const Primitive& name = *names[std::size_t(j - 1)];
      const std::string full = j == 1   ? "A name of more than sixteen letters"
                               : j == 3 ? "3"
                                        : "Comp" + std::to_string(j) + "xyz";
      // Sixteen letters is the most a legend shows, which cuts the long name of component 1.
      const std::string want = full.substr(0, 16);
      // Many components may shorten the names, never below six letters.
      if (nc <= 15) {
        EXPECT_EQ(name.text, want);
      } else {
        // rfind from position 0 tests for a prefix. The smaller of 6 and the full length is needed
        // because "3" has one letter and cannot reach six.
        EXPECT_TRUE(want.rfind(name.text, 0) == 0 &&
                    name.text.size() >= std::min<std::size_t>(6, want.size()))
            << name.text;
      }
      EXPECT_EQ(stroke.colour, j == 10 || j == 14 ? 1 : j) << want;
      // The name on the stroke's row, just right of it.
      EXPECT_NEAR(name.at.y, stroke.points[0].y, name.char_height) << want;
      EXPECT_GT(name.at.x, stroke.points[1].x) << want;
      EXPECT_LT(name.at.x - stroke.points[1].x, 2 * name.char_height) << want;
      EXPECT_GT(stroke.points[0].x, axis_end) << want;
      // Inside the frame, with room for the name's letters.
      EXPECT_LE(name.at.x + 0.6 * name.char_width * double(name.text.size()), list->x2) << want;
      EXPECT_GE(name.at.y, list->y1) << want;
      EXPECT_LE(name.at.y + name.char_height, list->y2) << want;
    }
    // Rows in a column are apart; every curve ends at the axis' end.
    for (std::size_t i = 1; i < names.size(); ++i) {
      // Equal x means the same column, where each name stands at least one character height below
      // the one before. The first name of a new column is not compared.
      if (names[i]->at.x == names[i - 1]->at.x) {
        EXPECT_GE(names[i - 1]->at.y - names[i]->at.y, names[i]->char_height);
      }
    }
    const DrawnChart lnk = page_chart(1);
    ASSERT_EQ(lnk.curves.size(), std::size_t(nc));
    EXPECT_DOUBLE_EQ(lnk.curves[0].points.back().first, double(cells));
    if (nc == 40) keep_png(frame, "slimtube_ln_k_legend_40.png");
  }
}

TEST_F(SlimtubeCharts, ProfilesOfOneCellOrNone) {
  set_profiles(3, 1);
  int cells_out = -1, nc_out = -1;
  plot_slimtube_profiles(cells_out, nc_out, 0.0, 0);
  const DrawnChart c = page_chart(1);
  ASSERT_NE(c.list, nullptr);
  // With one cell the axis would run from 1 to 1, so it is widened on both sides.
  EXPECT_LT(c.x_min, 1.0);
  EXPECT_GT(c.x_max, 1.0);

  // No cells: nothing drawn, the frames stay.
  const int f1 = main_widgets.tabs.graphics_frame_1;
  // The profile stores still hold a cell; the setting alone tells the drawing code that there is
  // nothing to draw.
  app_settings.slimtube_cfg.cells = 0;
  plot_slimtube_profiles(cells_out, nc_out, 0.5, 0);
  EXPECT_EQ(cells_out, 0);
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, f1);
}

// A real run at one pressure draws the profiles through the simulator's
// calls: anew before the run, in place during it and at its end. A sweep
// aborted during its fourth run has drawn three recovery points.
TEST_F(SlimtubeCharts, RunsDrawThroughTheBoundCalls) {
  using namespace mmp_test;
  const double t = 344.26;
  // Loads the three components with their oil fractions; the gas below lists its fractions in the
  // same order.
  const CompVec oil = load({kC1, kNC4, kNC10}, {0.2, 0.4, 0.4}, 3, t);
  CompVec gas;
  gas(1) = 0.95;
  gas(2) = 0.03;
  gas(3) = 0.02;
  app_settings.ncomp = 3;
  app_settings.t_std = 288.71;
  app_settings.p_std = 1.0;
  slimtube_p_range = slimtube_p_range_record{};
  slimtube_config cfg{20, 0.3, 3.0, 0.2, 1.0, 1.0};
  app_settings.slimtube_cfg = cfg;
  bind_slimtube_charts();
  message_buffer.clear();

  int draws = 0;
  std::vector<int> modes;
  // The bound hook is kept and called from a wrapper that notes each mode, so the charts are still
  // drawn while the calls are counted.
  auto profiles = slimtube_chart_hooks.plot_profiles;
  slimtube_chart_hooks.plot_profiles = [&](int& n, int& c, double pvi, int mode) {
    ++draws;
    modes.push_back(mode);
    profiles(n, c, pvi, mode);
  };
  for (int w : {main_widgets.panel.pause, main_widgets.panel.abort, main_widgets.progress_bar})
    GMSETWIDGETSTATUS(w, 1);
  Vec<double, 11> p, rec;
  // Only the first pressure is set, and the sweep record is at its defaults, so this is a single
  // run.
  p(1) = 150.0;
  int status = 0;
  slimtube_mmp(main_widgets.progress_bar, main_widgets.panel.pause, main_widgets.panel.abort, 3,
               cfg, t, p, oil, gas, rec, status);
  ASSERT_EQ(status, 0) << message_buffer;
  // One draw before the run, at least one during it and one at its end. The first has mode 0 and
  // the last mode 2.
  ASSERT_GE(draws, 3);
  EXPECT_EQ(modes.front(), 0);
  EXPECT_EQ(modes.back(), 2);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "ln(K)");
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_2), "Gas Saturation");
  const DrawnChart lnk = page_chart(1);
  const DrawnChart sg = page_chart(2);
  ASSERT_EQ(lnk.curves.size(), 3u);
  EXPECT_EQ(lnk.curves[0].points.size(), 20u);
  // The run stops at the 0.3 pore volumes given in the configuration, and the last picture must
  // show that state.
  EXPECT_TRUE(lnk.has_text("Pore volumes injected (PVI) =    0.30"));
  ASSERT_EQ(sg.curves.size(), 1u);
  // Gas has entered the upstream end of the tube.
  EXPECT_GT(sg.curves[0].points.front().second, 0.05);
  keep_png(main_widgets.tabs.graphics_frame_1, "slimtube_run_ln_k.png");
  keep_png(main_widgets.tabs.graphics_frame_2, "slimtube_run_gas_saturation.png");

  // The sweep, aborted during its fourth run.
  slimtube_p_range = slimtube_p_range_record{1, 300.0, 100.0};
  cfg.cells = 10;
  app_settings.slimtube_cfg = cfg;
  const int abort = main_widgets.panel.abort;
  // Builds one scripted check. With a toggle it also clicks that widget when the check is reached;
  // with 0 it changes nothing.
  auto check = [](int code, int toggle) {
    ScriptItem item;
    item.kind = ScriptItem::Kind::check;
    item.code = code;
    if (toggle != 0) {
      item.change.kind = WidgetChange::Kind::click_toggle;
      item.change.widget = toggle;
    }
    return item;
  };
  GMSETWIDGETSTATUS(abort, 1);
  // One check for each run: the first three let the run go on, the fourth clicks abort. So three
  // runs finish and the fourth does not.
  script_set({check(124, 0), check(124, 0), check(124, 0), check(124, abort)});
  slimtube_mmp(main_widgets.progress_bar, main_widgets.panel.pause, abort, 3, cfg, t, p, oil,
               gas, rec, status);
  script_clear();
  // Reset before the assertions, since a failing ASSERT leaves the test at once and would pass the
  // sweep on to later tests.
  slimtube_p_range = slimtube_p_range_record{};
  // An aborted sweep reports -1, unlike the 0 of the completed run, yet the points finished before
  // the abort stay on the chart.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "Recovery vs P");
  const DrawnChart c = page_chart(1);
  ASSERT_EQ(c.curves.size(), 1u);
  EXPECT_EQ(c.curves[0].points.size(), 3u);
  // The axis starts at the lower pressure although the record gives 300 first.
  EXPECT_DOUBLE_EQ(c.x_min, 100.0);
  EXPECT_DOUBLE_EQ(c.x_max, 300.0);
}

}  // namespace
}  // namespace varnok
