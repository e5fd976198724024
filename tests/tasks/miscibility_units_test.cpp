// The dispersive distance is reported with its unit, and the swelling
// chart's gas-fraction axis ends on a round value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_settings.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/result_curve_chart.h"
#include "tests/tasks/chart_reader.h"
#include "tests/tasks/report_fixture.h"
#include "tests/ui/ui_fixture.h"

namespace varnok {
namespace {

class DispersionReport : public test::ReportTexts {};

TEST_F(DispersionReport, TheDistanceStandsAlone) {
  for (const test::unit_set& u : test::kUnits) {
    SCOPED_TRACE(u.name);
    use_units(u);
    dispersion_result.disp_distance = 0.012345;
    const std::string text = shown(9);
    EXPECT_NE(text.find("| Dispersive distance  =        0.0123|"),
              std::string::npos)
        << text;
  }
}

class SwellingAxis : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    swelling_result.swell_crit_index = 0;
  }
  void TearDown() override {
    swelling_result.swell_crit_index = 0;
    UiTest::TearDown();
  }
};

// A curve whose last gas fraction is 0.991 ends its axis at 1, one ending
// on a round fraction ends there; the pressure axis keeps its range.
TEST_F(SwellingAxis, GasFractionAxisEndsOnARoundValue) {
  struct Case {
    std::vector<double> x;
    double x_max;
  };
  const std::vector<Case> cases = {
      {{0.0, 0.25, 0.5, 0.75, 0.991}, 1.0},
      {{0.0, 0.2, 0.4, 0.6}, 0.6},
      {{0.0, 0.1, 0.2, 0.33}, 0.35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x.back());
    std::vector<double> p;
    for (std::size_t i = 0; i < c.x.size(); ++i) p.push_back(150.0 + 50.0 * double(i));
    app_settings.task_index = 6;
    const int n = int(c.x.size());
    plot_result_curve(n, VecView<const double>(c.x.data(), n), VecView<const double>(p.data(), n));
    const chart_test::DrawnChart chart = chart_test::read_chart(main_widgets.tabs.graphics_frame_1);
    ASSERT_NE(chart.list, nullptr);
    EXPECT_DOUBLE_EQ(chart.x_min, 0.0);
    EXPECT_DOUBLE_EQ(chart.x_max, c.x_max);
    EXPECT_DOUBLE_EQ(chart.y_max, p.back());
  }
}

}  // namespace
}  // namespace varnok
