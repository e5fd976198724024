// "PT envelope and Hydrate curve" of a water-bearing gas under sCPA, run as
// a user runs it: a new hydrate project from the dialogs, the feed typed
// into the grids, "Process task". The dew line climbs with the water's
// condensation to ever higher pressures; it must be followed up to the
// maximum pressure (1000 atm, the default) with every reported point on the
// phase boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "platform/script.h"
#include "project/project_sections.h"
#include "stores/main_widgets.h"
#include "tasks/task_runner.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/ui/project_session.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "ui/composition_grids.h"
#include "ui/mission.h"
#include "ui/new_project.h"

namespace varnok {
namespace {

struct row {
  double t = 0.0, p = 0.0;  // K, atm
};

// The rows of the "Phase Envelope" table of the report.
std::vector<row> envelope_rows(const std::string& page) {
  std::vector<row> rows;
  const std::size_t head = page.find("Temp(K)       Pres(atm)");
  if (head == std::string::npos) return rows;
  std::istringstream in(page.substr(page.find('\n', head) + 1));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    row r;
    if (!(fields >> r.t >> r.p)) break;
    rows.push_back(r);
  }
  return rows;
}

class HydrateEnvelope : public testing::UiTest {
 protected:
  static constexpr int nc = 6;
  CompVec z;

  // The task run as a user runs it; the rows of its envelope table.
  std::vector<row> run_task() {
    open_window();
    // Water, methane, ethane, propane, CO2, n-butane: a hydrate project is
    // sCPA whatever model is ticked.
    script_set({testing::new_project_choice(1053),
                testing::standard_components({36, 4, 5, 6, 2, 8}, testing::kSrk)});
    newproject();
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(app_settings.eos_code, 4);
    const double feed[nc] = {0.2, 0.64, 0.064, 0.04, 0.04, 0.016};
    for (int i = 1; i <= nc; ++i) {
      z(i) = feed[i - 1];
      feed_tables.oil_compositions(i, 1) = feed_tables.gas_compositions(i, 1) = feed[i - 1];
    }
    int mode = 2;
    disp_fluid_grids(mode);
    for (int t = 1; t <= kTaskCount; ++t) GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == 1);
    script_set({});
    run_command(7001);
    const std::string shown = page();
    EXPECT_NE(shown.find(" Phase Envelope (A) and Hydrate Formation Curve (B)"), std::string::npos)
        << shown.substr(0, 400);
    return envelope_rows(shown);
  }
};

TEST_F(HydrateEnvelope, DewLineReachesTheMaximumPressureOnTheBoundary) {
  const std::vector<row> rows = run_task();
  ASSERT_GT(rows.size(), 10u);
  const double p_max = app_settings.env_p_max;
  // The end: the maximum pressure, not a long step short of it.
  EXPECT_NEAR(rows.back().p, p_max, 1e-3 * p_max);
  for (std::size_t j = 1; j < rows.size(); ++j) {
    EXPECT_LE(std::fabs(std::log(rows[j].p / rows[j - 1].p)), 1.75) << "row " << j + 1;
    EXPECT_LE(std::fabs(std::log(rows[j].t / rows[j - 1].t)), 1.75) << "row " << j + 1;
  }
  // The high-pressure rows on the phase boundary: the feed splits on one
  // side of each and not on the other.
  int checked = 0;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const row& r = rows[j];
    if (r.p < 300.0) continue;
    SCOPED_TRACE(::testing::Message() << "row " << j + 1 << ": " << r.t << " K, " << r.p << " atm");
    eos_setup(nc, 4, r.t);
    const bool below = test::reference_stability(nc, z, r.t, r.p * (1.0 - 1e-3)).unstable;
    const bool above = test::reference_stability(nc, z, r.t, r.p * (1.0 + 1e-3)).unstable;
    EXPECT_NE(below, above);
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

// The chart joins the rows with straight segments: where the line climbs
// steeply to the maximum pressure, each segment must stay close to the
// boundary. At the middle of each segment the boundary is found at that
// temperature by bisection on the reference stability test; its pressure
// must lie within 1 % of the chart's pressure scale (the maximum
// pressure) of the segment's.
TEST_F(HydrateEnvelope, ChartSegmentsFollowTheBoundary) {
  const std::vector<row> rows = run_task();
  ASSERT_GT(rows.size(), 10u);
  const double p_max = app_settings.env_p_max;
  int checked = 0;
  for (std::size_t j = 1; j < rows.size(); ++j) {
    const double t = 0.5 * (rows[j - 1].t + rows[j].t), p = 0.5 * (rows[j - 1].p + rows[j].p);
    if (p < 100.0) continue;
    SCOPED_TRACE(::testing::Message()
                 << "segment to row " << j + 1 << ": middle " << t << " K, " << p << " atm");
    eos_setup(nc, 4, t);
    // Stable below the line, split above it (water condenses).
    double lo = p / 1.3, hi = 1.3 * p;
    ASSERT_FALSE(test::reference_stability(nc, z, t, lo).unstable);
    ASSERT_TRUE(test::reference_stability(nc, z, t, hi).unstable);
    while (hi / lo - 1.0 > 1e-5) {
      const double mid = std::sqrt(lo * hi);
      (test::reference_stability(nc, z, t, mid).unstable ? hi : lo) = mid;
    }
    EXPECT_LE(std::fabs(lo - p), 0.01 * p_max) << "boundary at " << lo << " atm";
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

}  // namespace
}  // namespace varnok
