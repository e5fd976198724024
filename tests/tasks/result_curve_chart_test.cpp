/*
 * Checks the charts drawn for three calculations: task 6 (swelling), task 8 (MME) and task 12
 * (viscosity). A test reaches the drawing code by plot_result_curve, by the end of a task report
 * or by replaying a log text, then reads the first graphics frame back as curves, markers, texts
 * and axis ranges and compares these with the input. The code under test works on global stores
 * (settings, widgets, results and log), so the fixture puts them in a known state before each
 * test. Texts built at the end of the file stand in for stored log entries in the replay tests.
 */
#include "tasks/result_curve_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/display_list.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "stores/text_page.h"
#include "tasks/report_writer.h"
#include "tasks/results_log.h"
#include "tasks/viscosity_report.h"
#include "tests/tasks/chart_reader.h"
#include "tests/ui/ui_fixture.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using chart_test::Curve;
using chart_test::DrawnChart;
using chart_test::tab_title;

// Takes the frame handle at the time of the call, so call it again after a redraw; a DrawnChart
// read earlier describes the earlier picture.
DrawnChart chart() { return chart_test::read_chart(main_widgets.tabs.graphics_frame_1); }

// The size check is an ASSERT because the loop indexes got by want's length. It leaves only this
// helper on failure, and the calling test goes on. Points are counted from 1 in the messages.
void expect_points(const Curve& got, const Curve& want, const std::string& what,
                   double tol = 1e-6) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, tol) << what << " point " << i + 1;
    EXPECT_NEAR(got[i].second, want[i].second, tol) << what << " point " << i + 1;
  }
}

// Splits the pairs into two arrays, since plot_result_curve takes x and y as separate views. The
// views point into local vectors and are valid only until this function returns.
void draw(int task, const Curve& c) {
  std::vector<double> x, y;
  for (const auto& [a, b] : c) {
    x.push_back(a);
    y.push_back(b);
  }
  // Must come before the plot call: nothing in the arguments names the task, yet titles and axis
  // texts differ by task.
  app_settings.task_index = task;
  const int n = int(c.size());
  plot_result_curve(n, VecView<const double>(x.data(), n), VecView<const double>(y.data(), n));
}

// Saves the first page's chart when VARNOK_CHART_DIR names a folder.
void keep_png(const char* name) {
  const char* dir = std::getenv("VARNOK_CHART_DIR");
  // Without the variable no picture is written and nothing is checked, so an ordinary run needs no
  // output folder.
  if (!dir) return;
  const fs::path path = fs::path(dir) / name;
  EXPECT_EQ(save_frame_png(main_widgets.tabs.graphics_frame_1, path.string(), 900, 650), 0)
      << path;
}

// A swelling test in psi: every pressure above 1000, the critical point the third.
const Curve kSwelling = {{0.0, 2175.0}, {0.2, 2946.5}, {0.4, 3677.7}, {0.6, 4114.9}};
// The pressure falls as the enrichment rises, so the largest y is the first point and the smallest
// the last. Axis limits taken from the ends in order would come out reversed.
const Curve kMme = {{0.1, 5143.58}, {0.2, 4408.78}, {0.3, 3673.99}, {0.4, 3300.0}};

// Gives each test an open window to draw in, pressures in psi, an empty log with its category
// names, and result stores without leftovers. Tests that need another unit or task set it
// themselves.
class ResultCurveChart : public testing::UiTest {
 protected:
  // The base set-up comes first, then the window, because the charts are read from frames on its
  // tabs.
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    app_settings.p_unit = 2;
    reset_log();
    list_log_categories();
    // The index counts points from 1, and 0 means that no critical point is marked. Left over from
    // another test, it would add a second curve and a marker to a swelling chart.
    swelling_result.swell_crit_index = 0;
    viscosity_results = viscosity_results_record{};
    viscosity_input.plot_results = false;
  }
  // The stores are globals that outlive the fixture object, so they are emptied here, before the
  // base class takes down its part.
  void TearDown() override {
    swelling_result.swell_crit_index = 0;
    viscosity_results = viscosity_results_record{};
    viscosity_input.plot_results = false;
    reset_log();
    UiTest::TearDown();
  }
  static void put_entry(int category, int entry, const std::string& text) {
    results_log.log_texts(category, entry) = text;
    // Raises the count but never lowers it: putting entry 1 again while entry 2 exists leaves the
    // count at 2, and entry 2 stays within reach.
    results_log.log_counts(category) = std::max(results_log.log_counts(category), entry);
  }
};

TEST_F(ResultCurveChart, SwellingTestWithItsCriticalMark) {
  // Counted from 1, so 3 is the point at gas fraction 0.4 and 3677.7 psi.
  swelling_result.swell_crit_index = 3;
  draw(6, kSwelling);
  const DrawnChart c = chart();
  ASSERT_NE(c.list, nullptr);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "Swelling test");
  // Two curves: the swelling curve itself and the short stroke that carries the critical mark.
  ASSERT_EQ(c.curves.size(), 2u);
  EXPECT_EQ(c.curves[0].colour, 7);
  expect_points(c.curves[0].points, kSwelling, "curve", 1e-3);
  EXPECT_EQ(c.grids, 1);
  for (const char* t : {"Fraction of gas", "Pressure (psi)", "Swelling test"})
    EXPECT_TRUE(c.has_text(t)) << t;
  // The mark: a tiny red stroke at the third point, a filled circle at its end
  // in the smaller size; the texts before it are in the chart's size.
  EXPECT_EQ(c.curves[1].colour, 2);
  expect_points(c.curves[1].points, {{0.4, 3677.7}, {0.4, 3677.701}}, "mark", 1e-3);
  ASSERT_EQ(c.markers.size(), 1u);
  EXPECT_EQ(c.markers[0].colour, 2);
  EXPECT_EQ(c.markers[0].marker, 0);
  EXPECT_LT(c.markers[0].char_height, c.text_heights.back());
  // Back to colour 1 and 16 points after the mark.
  double cw = 0, ch = 0;
  // Reads the character size in force after drawing has ended. If the mark's smaller size were
  // left set, the next text drawn would come out too small.
  GENQCHARATTRIBS(cw, ch);
  EXPECT_DOUBLE_EQ(ch, c.text_heights.back());
  // Pressures above 1000 psi start the axis at 975; no margin above.
  EXPECT_DOUBLE_EQ(c.y_min, 975.0);
  // Exactly the largest pressure of the curve. A margin at the upper end is added only when
  // measured values are drawn too, as the viscosity test shows.
  EXPECT_DOUBLE_EQ(c.y_max, 4114.9);
  EXPECT_DOUBLE_EQ(c.x_min, 0.0);
  EXPECT_DOUBLE_EQ(c.x_max, 0.6);
  keep_png("swelling_test.png");
}

// MME charts carry a marker on each point, with no critical mark. Marker 7 in colour 1 sets them
// apart from the swelling chart's single red circle.
TEST_F(ResultCurveChart, MmeMarksEveryPoint) {
  draw(8, kMme);  // in psi
  DrawnChart c = chart();
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "MME simulation");
  ASSERT_EQ(c.markers.size(), 1u);
  EXPECT_EQ(c.markers[0].colour, 1);
  EXPECT_EQ(c.markers[0].marker, 7);
  expect_points(c.markers[0].points, kMme, "markers", 1e-3);
  for (const char* t : {"Fraction of enrichment gas", "MMP (psi)", "Minimum Miscibility Enrichment"})
    EXPECT_TRUE(c.has_text(t)) << t;
  // The lower end is 0.975 times the smallest value: 0.0975 for an enrichment of 0.1.
  EXPECT_DOUBLE_EQ(c.x_min, 0.975 * 0.1);
  EXPECT_DOUBLE_EQ(c.x_max, 0.4);
  // The smallest pressure is 3300, and 0.975 times that would be 3217.5. As it lies above 1000,
  // the axis starts at 0.975 times 1000 instead.
  EXPECT_DOUBLE_EQ(c.y_min, 975.0);
  keep_png("mme.png");

  // One level: a single point with its marker.
  draw(8, {{0.3, 250.0}});
  // With one point both spans are zero before widening, so this also covers the smallest chart
  // that still draws something.
  c = chart();
  ASSERT_EQ(c.markers.size(), 1u);
  ASSERT_EQ(c.markers[0].points.size(), 1u);
  EXPECT_NEAR(c.markers[0].points[0].second, 250.0, 1e-6);
}

// Zero spans would divide by zero in the scaling: they are widened and drawn.
TEST_F(ResultCurveChart, ZeroSpansDrawWithoutError) {
  const struct {
    int task;
    Curve points;
  } cases[] = {
      {8, {{0.0, 300.0}}},              // one MME level at enrichment 0
      {6, {{0.0, 0.0}, {0.0, 0.0}}},    // all values 0
      {12, {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}},
  };
  for (const auto& k : cases) {
    draw(k.task, k.points);
    const DrawnChart c = chart();
    ASSERT_NE(c.list, nullptr) << k.task;
    // Strictly less: equal ends would mean a zero span, and the scaling divides by the span.
    EXPECT_LT(c.x_min, c.x_max) << k.task;
    EXPECT_LT(c.y_min, c.y_max) << k.task;
    ASSERT_FALSE(c.curves.empty()) << k.task;
    for (const auto& [x, y] : c.curves[0].points) {
      EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << k.task;
      // Comparing with the first point is enough, because within each case above the points share
      // one x value, 0. Widening the axis must not move the points themselves.
      EXPECT_NEAR(x, k.points[0].first, 1e-9);
    }
  }
}

// An empty curve has to return before anything is replaced. draw has already set the task to 6 by
// then, so a title that still reads "MME simulation" shows that the tab was not touched either.
TEST_F(ResultCurveChart, NoPointsLeaveTheOldChart) {
  draw(8, kMme);
  const int frame = main_widgets.tabs.graphics_frame_1;
  draw(6, {});
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, frame);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "MME simulation");
}

TEST_F(ResultCurveChart, ViscosityEndingWithTheMeasuredValues) {
  // Pressures in atm in the store, drawn in bar; measured values span more.
  app_settings.p_unit = 3;
  app_settings.task_index = 12;
  viscosity_input.plot_results = true;
  viscosity_results_record& r = viscosity_results;
  // Three rows are filled below while the count says two. The count alone decides what is used, so
  // raising it to 3 later needs no refill.
  r.npts = 2;
  r.compare = true;
  const double p_atm[] = {300.0, 200.0, 100.0};
  const double mu[] = {0.80, 0.70, 0.62};
  const double mu_exp[] = {0.90, 0.72, 0.50};
  for (int i = 1; i <= 3; ++i) {
    // The store counts from 1 and the local arrays from 0, hence i - 1.
    r.p_atm(i) = p_atm[i - 1];
    r.mu_calc(i) = mu[i - 1];
    r.mu_exp(i) = mu_exp[i - 1];
  }
  // Two pressures end on the text page.
  const int before = main_widgets.tabs.graphics_frame_1;
  // False tells the caller that no chart was made and that the text page is to be shown.
  EXPECT_FALSE(viscosity_chart_ending());
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, before);

  r.npts = 3;
  ASSERT_TRUE(viscosity_chart_ending());
  const DrawnChart c = chart();
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "Viscosity");
  for (const char* t : {"Pressure (bar)", "Viscosity [cp]", "Viscosity calculation"})
    EXPECT_TRUE(c.has_text(t)) << t;
  // One bar is 0.986923 atm, so 300 atm becomes about 303.975 bar. Viscosities need no conversion.
  const double to_bar = 1.0 / 0.986923;
  Curve calc, measured;
  for (int i = 0; i < 3; ++i) {
    calc.push_back({p_atm[i] * to_bar, mu[i]});
    measured.push_back({p_atm[i] * to_bar, mu_exp[i]});
  }
  ASSERT_FALSE(c.curves.empty());
  EXPECT_EQ(c.curves[0].colour, 7);
  expect_points(c.curves[0].points, calc, "calculated", 1e-6);
  ASSERT_EQ(c.markers.size(), 1u);
  EXPECT_EQ(c.markers[0].colour, 2);
  EXPECT_EQ(c.markers[0].marker, 7);
  expect_points(c.markers[0].points, measured, "measured", 1e-6);
  // Both axes span curve and measured values; the upper end adds 0.025
  // times the smaller of the two maxima.
  EXPECT_NEAR(c.x_min, 0.975 * 100.0 * to_bar, 1e-9);
  // Both sets use the same pressures, so the larger and the smaller maximum are equal and the
  // margin comes to 0.025 times that one value.
  EXPECT_NEAR(c.x_max, 300.0 * to_bar * 1.025, 1e-9);
  EXPECT_NEAR(c.y_min, 0.975 * 0.50, 1e-12);
  // Here the maxima differ: 0.90 measured and 0.80 calculated give 0.90 + 0.02 = 0.92. The lower
  // end follows the measured 0.50, giving 0.4875.
  EXPECT_NEAR(c.y_max, 0.90 + 0.025 * 0.80, 1e-12);
  EXPECT_EQ(app_settings.task_index, 12);
  keep_png("viscosity.png");

  // Without the comparison: no markers, no margin.
  r.compare = false;
  ASSERT_TRUE(viscosity_chart_ending());
  const DrawnChart plain = chart();
  EXPECT_TRUE(plain.markers.empty());
  // With the comparison off, the measured values no longer count for the axis: the top is the
  // calculated 0.80 and the bottom 0.975 times 0.62, or 0.6045.
  EXPECT_NEAR(plain.y_max, 0.80, 1e-12);
  EXPECT_NEAR(plain.y_min, 0.975 * 0.62, 1e-12);
}

// The task's report ends on the chart with three pressures and plotting on,
// on the text page with two; the report and its log entry are made either way.
TEST_F(ResultCurveChart, ViscosityReportEndsOnItsChart) {
  app_settings_record& s = app_settings;
  // The least input the report can be written from here: one component, its fraction 1 in the
  // selected oil, and one temperature.
  s.ncomp = 1;
  s.eos_code = 1;
  s.t_unit = 1;
  s.p_unit = 1;
  s.task_t = 350.0;
  s.feed_type = 1;
  s.task_index = 12;
  crit_grid_text(1, 1) = "C1";
  feed_tables.oil_compositions(1, 1) = 1.0;
  feed_tables.sel_oil = 1;
  viscosity_input.model = 2;
  viscosity_input.plot_results = true;
  viscosity_results_record& r = viscosity_results;
  for (int i = 1; i <= 3; ++i) {
    // Gives 300, 200 and 100 atm with viscosities 0.7, 0.6 and 0.5.
    r.p_atm(i) = 400.0 - 100.0 * i;
    r.mu_calc(i) = 0.5 + 0.1 * (3 - i);
  }
  const gui_tab_handles_record& tabs = main_widgets.tabs;
  for (int npts : {2, 3}) {
    SCOPED_TRACE(npts);
    r.npts = npts;
    // Brings another page to the front before each pass, so that the state checked afterwards
    // comes from this report and not from the pass before.
    GMSETWIDGETSTATUS(tabs.crit_page, 2);
    write_task_report(0);
    EXPECT_NE(page().find("Viscosity calculation (CME)"), std::string::npos);
    // Each pass adds one entry: the two-pressure report is the first, the three-pressure report
    // the second.
    EXPECT_EQ(results_log.log_counts(12), npts - 1);
    if (npts == 3) {
      EXPECT_EQ(state(tabs.graphics_page_1), 2);
      EXPECT_EQ(tab_title(tabs.graphics_page_1), "Viscosity");
      // Entry 300 has state 0 when the report ends on its chart and 1 when it ends on the text
      // page.
      EXPECT_EQ(state(menu_entry(300)), 0);
      ASSERT_FALSE(chart().curves.empty());
      EXPECT_EQ(chart().curves[0].points.size(), 3u);
    } else {
      EXPECT_EQ(state(tabs.text_page), 2);
      EXPECT_EQ(state(menu_entry(300)), 1);
    }
  }
}

// The endings of the swelling and MME reports draw their charts in the
// display unit; two MME levels end on the text page.
TEST_F(ResultCurveChart, SwellingAndMmeReportsEndOnTheirCharts) {
  app_settings_record& s = app_settings;
  s.ncomp = 1;
  s.eos_code = 1;
  s.t_unit = 1;
  s.p_unit = 2;
  s.v_unit = s.n_unit = 2;
  s.task_t = 350.0;
  s.feed_type = 1;
  crit_grid_text(1, 1) = "C1";
  feed_tables.oil_compositions(1, 1) = 1.0;
  feed_tables.sel_oil = 1;
  const gui_tab_handles_record& tabs = main_widgets.tabs;

  // Comes before the rows are filled, and deallocate_task follows once the report has been
  // written.
  allocate_task(6);
  swelling_result_record& w = swelling_result;
  w.swell_n = 3;
  const double psat_atm[] = {150.0, 200.0, 260.0};
  for (int i = 1; i <= 3; ++i) {
    w.swell_gas_frac(i) = 0.2 * (i - 1);
    w.swell_psat(i) = psat_atm[i - 1];
    w.swell_vsat(i) = 100.0 + 10.0 * i;
    // The label and swell_crit_index must name the same row: the direct chart places its mark by
    // the index, while the replay has only the word "crit" in the logged text.
    w.swell_label(i) = i == 2 ? "crit" : "";
  }
  w.swell_crit_index = 2;
  s.task_index = 6;
  write_task_report(0);
  DrawnChart c = chart();
  EXPECT_EQ(tab_title(tabs.graphics_page_1), "Swelling test");
  EXPECT_EQ(state(tabs.graphics_page_1), 2);
  ASSERT_EQ(c.curves.size(), 2u);
  // The third pressure, 260 atm, times 14.69595 psi per atm is 3820.947 psi.
  EXPECT_NEAR(c.curves[0].points[2].second, 260.0 * 14.69595, 1e-6);
  EXPECT_TRUE(c.has_text("Pressure (psi)"));
  // The result arrays are gone from here on, so the replay below can rely on nothing but the log
  // text.
  deallocate_task(6);
  // The logged report redraws the same chart, in psi whatever the unit now.
  s.p_unit = 3;
  plot_swelling_test(1);
  const DrawnChart again = chart();
  ASSERT_EQ(again.curves.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k)
    expect_points(again.curves[k].points, c.curves[k].points, "replayed", 1e-3);
  EXPECT_EQ(again.texts, c.texts);
  EXPECT_EQ(s.p_unit, 3);
  s.p_unit = 2;

  allocate_task(8);
  mme_result_record& m = mme_result;
  s.task_index = 8;
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    // The rows are filled again for each n because the report changes them; a second report on the
    // same values would convert them twice.
    for (int i = 1; i <= 3; ++i) {  // atm; the report converts them in place
      m.mme_enrichment(i) = 0.1 * i;
      m.mme_mmp(i) = 300.0 - 20.0 * i;
      m.mme_mass_frac(i) = 0.15 * i;
    }
    m.mme_n = n;
    GMSETWIDGETSTATUS(tabs.crit_page, 2);
    write_task_report(0);
    if (n == 3) {
      EXPECT_EQ(tab_title(tabs.graphics_page_1), "MME simulation");
      EXPECT_EQ(state(tabs.graphics_page_1), 2);
      c = chart();
      ASSERT_EQ(c.markers.size(), 1u);
      EXPECT_EQ(c.markers[0].points.size(), 3u);
      EXPECT_TRUE(c.has_text("MMP (psi)"));
      // The first row is 300 - 20 = 280 atm, which is about 4114.87 psi.
      EXPECT_NEAR(c.markers[0].points[0].second, 280.0 * 14.69595, 1e-6);
      s.p_unit = 1;
      replay_mme_log(results_log.log_counts(8));
      const DrawnChart again = chart();
      ASSERT_EQ(again.markers.size(), 1u);
      // The replay reads numbers that were rounded when printed, so the tolerance is wider than
      // for points drawn directly.
      expect_points(again.markers[0].points, c.markers[0].points, "replayed", 1e-2);
      EXPECT_EQ(again.texts, c.texts);
      EXPECT_EQ(s.p_unit, 1);
    } else {
      EXPECT_EQ(state(tabs.text_page), 2);
    }
  }
  deallocate_task(8);
}

// ---- Replays -----------------------------------------------------------------

// Entries as the log keeps them: the report, then the fluid table.
const char* kFluidTable =
    "\n PVT input (SRK)\n\n Name                     Tc(K)       Pc(atm)      Omega\n"
    " C1                        190.5600     45.3900      0.0110\n";

// The unit appears only in the table heading; the numbers stay the same whatever is passed. The
// fluid table at the end matters, since a replay takes a text without it as incomplete.
std::string mme_text(const std::string& unit) {
  return std::string(" MME calculation\n\n Tue Dec 15 06:45:04 2026\n\n") +
         " Temperature  =   215.33   F\n\n"
         "                    Oil            Base Gas        Enrichment Gas\n"
         " C1               0.45000           0.90000           0.10000\n\n"
         "       Enrichment     MMP (" + unit + ")   Mass fraction of gas 2\n"
         "         0.1000        5143.58              0.15\n"
         "         0.2000        4408.78              0.30\n"
         "         0.3000        3673.99              0.45\n" + kFluidTable;
}

// Needs one label for each row, empty where there is none. The volume and swelling factor are
// fixed at 2 and 1, as these tests look only at fractions and pressures.
std::string swelling_text(const std::vector<std::string>& labels, const Curve& rows) {
  std::string s =
      " Swelling test\n\n Tue Dec 15 06:45:04 2026\n\n Temperature  =   215.33   F\n\n"
      "                     Oil              Gas\n C1               0.45000           0.90000\n\n"
      "      Gas fraction   Psat [psi]   Vsat [cft/lb-mole]   Swelling factor\n";
  // A row with its line break takes 74 characters at the widths below, and snprintf cuts rather
  // than overruns if a number is wider.
  char buf[160];
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::snprintf(buf, sizeof buf, "     %10.4f     %10.4f     %12.4f     %12.6f     %4s\n",
                  rows[i].first, rows[i].second, 2.0, 1.0, labels[i].c_str());
    s += buf;
  }
  return s + kFluidTable;
}

TEST_F(ResultCurveChart, MmeReplayInTheEntrysUnit) {
  // Unit and task both differ from the entry's, so the checks after the replay show that it puts
  // back what it changed for drawing.
  app_settings.p_unit = 3;
  app_settings.task_index = 2;
  put_entry(8, 1, mme_text("psi"));
  replay_mme_log(1);
  const DrawnChart c = chart();
  EXPECT_TRUE(c.has_text("MMP (psi)"));
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "MME simulation");
  ASSERT_EQ(c.markers.size(), 1u);
  // The default tight tolerance holds because the values are plotted as printed, without a unit
  // conversion.
  expect_points(c.markers[0].points, {{0.1, 5143.58}, {0.2, 4408.78}, {0.3, 3673.99}}, "rows");
  EXPECT_EQ(app_settings.p_unit, 3);
  EXPECT_EQ(app_settings.task_index, 2);

  // A unit that matches no name is read as atm.
  put_entry(8, 2, mme_text("xyz"));
  replay_mme_log(2);
  EXPECT_TRUE(chart().has_text("MMP (atm)"));
}

TEST_F(ResultCurveChart, SwellingReplayMarksTheFirstRowAtTheCriticalFraction) {
  // Two rows within 0.001 of the crit row's gas fraction: the earlier one.
  const Curve rows = {{0.0, 2175.0}, {0.3996, 3600.0}, {0.4, 3677.7}, {0.6, 4114.9}};
  put_entry(6, 1, swelling_text({"", "", "crit", ""}, rows));
  app_settings.p_unit = 1;
  app_settings.task_index = 4;
  plot_swelling_test(1);
  DrawnChart c = chart();
  EXPECT_TRUE(c.has_text("Pressure (psi)"));
  ASSERT_EQ(c.curves.size(), 2u);
  expect_points(c.curves[0].points, rows, "curve", 1e-3);
  // The fractions 0.3996 and 0.4 differ by 0.0004, so the search by fraction stops at the second
  // row although the label stands on the third.
  expect_points(c.curves[1].points, {{0.3996, 3600.0}, {0.3996, 3600.001}}, "mark", 1e-3);
  EXPECT_EQ(app_settings.p_unit, 1);
  EXPECT_EQ(app_settings.task_index, 4);

  // No "crit" in the text: no mark, though the first row has gas fraction 0.
  put_entry(6, 2, swelling_text({"", "", "", ""}, rows));
  plot_swelling_test(2);
  c = chart();
  EXPECT_EQ(c.curves.size(), 1u);
  EXPECT_TRUE(c.markers.empty());
}

TEST_F(ResultCurveChart, IncompleteTextsLeaveTheOldChart) {
  draw(8, kMme);
  const int frame = main_widgets.tabs.graphics_frame_1;
  // A drawing begun and then abandoned could keep the same frame handle, so the number of items in
  // the display list is compared too.
  const std::size_t items = chart().list->items.size();
  const std::string full = mme_text("psi");
  // Has the title and the fluid table but no table heading, so there is no place to start reading
  // rows.
  const std::string no_header = " MME calculation\n\n no table\n" + std::string(kFluidTable);
  // The text ends inside the table: cut after the last row.
  const std::string cut = full.substr(0, full.find("\n PVT input"));
  const std::string swelling = swelling_text({"", "crit"}, {{0.0, 2000.0}, {0.5, 3000.0}});
  const std::string swelling_cut = swelling.substr(0, swelling.find("\n PVT input"));
  put_entry(8, 1, no_header);
  put_entry(8, 2, cut);
  put_entry(6, 1, swelling_cut);
  put_entry(6, 2, " Swelling test\n");
  for (int e : {1, 2, 3}) replay_mme_log(e);  // entry 3 does not exist
  for (int e : {1, 2}) plot_swelling_test(e);
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, frame);
  EXPECT_EQ(chart().list->items.size(), items);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "MME simulation");
  // The replays that gave up must also leave the unit as it was.
  EXPECT_EQ(app_settings.p_unit, 2);

  std::vector<double> x, y, v;
  int crit = -1, p_code = 0;
  EXPECT_FALSE(parse_swelling_text(swelling_cut, x, y, v, crit, p_code));
  // Parses into the vectors the failed call has already used. The size of 2 checked below shows
  // that no rows from that call remain in front of the new ones.
  EXPECT_TRUE(parse_swelling_text(swelling, x, y, v, crit, p_code));
  // The row of the "crit" label counted from 1. The unit code 2 is the p_unit value for psi.
  EXPECT_EQ(crit, 2);
  EXPECT_EQ(p_code, 2);
  EXPECT_EQ(x.size(), 2u);
}

}  // namespace
}  // namespace varnok
