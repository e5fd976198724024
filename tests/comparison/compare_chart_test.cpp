#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "experiments/comparison/compare_experiments.h"
#include "experiments/comparison/compare_values.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "tests/comparison/comparison_fixtures.h"

namespace varnok {
namespace {

using CompareChart = test::ComparisonTest;

std::string page_title(int k) {
  WidgetProp prop;
  GMENQWIDGETPROP(main_widgets.result_widgets(k), prop);
  return std::string(trim_blanks(prop.title));
}

std::vector<const Primitive*> of_kind(const DisplayList& list, Primitive::Kind kind) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : list.items) {
    if (p.kind == kind) out.push_back(&p);
  }
  return out;
}

TEST_F(CompareChart, ConstantMassExpansionDensityAndRelativeVolume) {
  CompVec z;
  double sum = 0.0;
  comparison_oil(z, sum);
  const sat_result s = saturation(z, test::kOil.t);
  add_record(1, test::kOil.t, {1, 3, 5},
             {{s.p_sat + 40, 600, 0.97}, {0.8 * s.p_sat, 500, 1.2}, {0.5 * s.p_sat, 300, 2.0}});
  int status = -1;
  compare_experiments(1, status);
  EXPECT_EQ(chart_count, 2);
  ASSERT_EQ(pages_made(), 2);
  EXPECT_EQ(page_title(1), "Exp# 1 - CME cell density");
  EXPECT_EQ(page_title(2), "Exp# 1 - CME rel. vol.");
  const DisplayList* list = display_list(main_widgets.result_frames(1));
  ASSERT_NE(list, nullptr);
  const auto lines = of_kind(*list, Primitive::Kind::polyline);
  const auto marks = of_kind(*list, Primitive::Kind::markers);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(lines[0]->colour, 7);
  EXPECT_EQ(lines[0]->points.size(), 3u);
  EXPECT_EQ(marks[0]->colour, 2);
  EXPECT_EQ(marks[0]->marker, 7);
  std::vector<std::string> texts;
  for (const Primitive* t : of_kind(*list, Primitive::Kind::text))
    texts.push_back(std::string(trim_blanks(t->text)));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Pressure [atm]"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Cell density [kg/m3]"), texts.end());
  // Every measured point lies inside the axes.
  for (const Primitive* a : of_kind(*list, Primitive::Kind::axis)) {
    if (a->axis != 2) continue;
    EXPECT_LE(a->axis_min, 300.0);
    EXPECT_GE(a->axis_max, 600.0);
  }
}

TEST_F(CompareChart, AxisLimits) {
  struct limits_case {
    double min1, max1, min2, max2, lo, hi;
  };
  const limits_case cases[] = {
      {700, 760, 690, 750, 672.75, 778.75},  // the upper margin from the smaller maximum
      {-10, -5, -12, -4, -12.3, -3.875},     // negative values stay inside
      {0, 0, 0, 0, -1.0, 1.0},               // a zero span widened by 1
  };
  for (const limits_case& c : cases) {
    double lo = 0, hi = 0;
    compare_axis_limits(c.min1, c.max1, c.min2, c.max2, lo, hi);
    EXPECT_NEAR(lo, c.lo, 1e-12) << c.min1;
    EXPECT_NEAR(hi, c.hi, 1e-12) << c.min1;
  }
}

TEST_F(CompareChart, ShortSeriesAndChartsPastTheFiftiethMakeNoPage) {
  const std::vector<double> x = {100, 200, 300}, y = {1, 2, 3}, x1 = {100, 0, 0}, y1 = {1, 0, 0};
  plot_experiment_compare(1, x1, y1, x, y, "a", "b", "c");
  plot_experiment_compare(51, x, y, x, y, "a", "b", "c");
  EXPECT_EQ(pages_made(), 0);
  // A series of negative values stays inside its axis.
  const std::vector<double> yn = {-5, -8, -2};
  plot_experiment_compare(2, x, yn, x, yn, "neg", "x", "y");
  ASSERT_EQ(pages_made(), 1);
  for (const Primitive* a :
       of_kind(*display_list(main_widgets.result_frames(2)), Primitive::Kind::axis)) {
    if (a->axis != 2) continue;
    EXPECT_LT(a->axis_min, -8.0);
    EXPECT_GT(a->axis_max, -2.0);
  }
}

}  // namespace
}  // namespace varnok
