// Sample 5 with 40 % of its first swelling gas, the bulk dew line, run as a
// user runs the envelope task: the line passes a stretch where the feed
// splits into two phases on both sides of it and goes on along the boundary
// beyond. The report names the stretch and marks its rows, the chart draws
// it dashed, and the log entry's replay draws it the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "platform/display_list.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "tasks/envelope_chart.h"
#include "tasks/results_log.h"
#include "tests/sampledb/stability_reference.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "thermo/eos_setup.h"
#include "ui/composition_grids.h"
#include "ui/mission.h"

namespace varnok {
namespace {

struct row {
  double t = 0.0, p = 0.0;  // K, atm
  bool split = false;
};

// The main table of the report, in K and atm.
std::vector<row> envelope_rows(const std::string& page) {
  std::vector<row> rows;
  const std::size_t head = page.find("Temp(");
  if (head == std::string::npos) return rows;
  std::istringstream in(page.substr(page.find('\n', head) + 1));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    row r;
    double t = 0.0, p = 0.0;
    if (!(fields >> t >> p)) break;
    temp_from_disp(app_settings.t_unit, t, r.t);
    p_from_disp(app_settings.p_unit, p, r.p);
    r.split = line.find(" split") != std::string::npos;
    rows.push_back(r);
  }
  return rows;
}

// The stretches the report names for the envelope, as (first, last) point
// numbers; its notes may be wrapped over lines.
std::vector<std::pair<int, int>> named_stretches(const std::string& page) {
  // The page's lines joined, each line's leading blank kept as the one
  // between its words.
  std::string text;
  for (char c : page)
    if (c != '\n') text += c;
  const std::string where = " where the feed splits into two phases on both sides of the line";
  std::vector<std::pair<int, int>> found;
  for (std::size_t at = text.find(" Point"); at != std::string::npos;
       at = text.find(" Point", at + 1)) {
    const std::string rest = text.substr(at);
    int a = 0, b = 0, used = 0;
    if (std::sscanf(rest.c_str(), " Points %d to %d of the envelope lie%n", &a, &b, &used) == 2 &&
        used > 0 && rest.compare(std::size_t(used), where.size(), where) == 0) {
      found.emplace_back(a, b);
    } else if (used = 0;
               std::sscanf(rest.c_str(), " Point %d of the envelope lies%n", &a, &used) == 1 &&
               used > 0 && rest.compare(std::size_t(used), where.size(), where) == 0) {
      found.emplace_back(a, a);
    }
  }
  return found;
}

// The envelope's segments as the chart draws them, in order: for each
// polyline of the envelope's colour its point count and whether it is dashed.
std::vector<std::pair<std::size_t, bool>> envelope_runs() {
  std::vector<std::pair<std::size_t, bool>> runs;
  const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
  if (list == nullptr) return runs;
  for (const Primitive& p : list->items)
    if (p.kind == Primitive::Kind::polyline && p.colour == 1 && p.points.size() >= 2)
      runs.emplace_back(p.points.size(), p.dash != 0);
  return runs;
}

// Each segment of the line, dashed or not, from the chart's runs.
std::vector<bool> dashed_segments(const std::vector<std::pair<std::size_t, bool>>& runs) {
  std::vector<bool> segments;
  for (const auto& [points, dashed] : runs) segments.insert(segments.end(), points - 1, dashed);
  return segments;
}

class EnvelopeSplitStretch : public testing::UiTest {};

TEST_F(EnvelopeSplitStretch, BulkDewLineOfSample5With40PercentGasGoesOnPastIt) {
  open_window();
  int gas = 0;
  double t_swell = 0.0;
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(5, gas, t_swell));
  const int nc = app_settings.ncomp;
  const CompVec z = testing::typed_mixture(gas, 0.40);
  for (int i = 1; i <= nc; ++i)
    feed_tables.oil_compositions(i, feed_tables.sel_oil) =
        feed_tables.gas_compositions(i, feed_tables.sel_gas) = z(i);
  int mode = 2;
  disp_fluid_grids(mode);
  app_settings.env_from_bubble = false;  // the dew line
  ASSERT_FALSE(capillary_switch);
  for (int t = 1; t <= kTaskCount; ++t)
    GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == kTaskEnvelope);
  script_set({});
  run_command(kCmdProcessTask);

  const std::string shown = page();
  const std::vector<row> rows = envelope_rows(shown);
  const auto stretches = named_stretches(shown);
  ASSERT_FALSE(stretches.empty()) << shown.substr(0, 4000);
  const int n = int(rows.size());
  const CompVec zn = testing::normalised(z);
  auto splits_both_sides = [&](const row& r) {
    eos_setup(nc, app_settings.eos_code, r.t);
    return test::reference_stability(nc, zn, r.t, r.p * std::exp(-1e-2)).unstable &&
           test::reference_stability(nc, zn, r.t, r.p * std::exp(1e-2)).unstable;
  };
  std::vector<bool> marked(std::size_t(n), false);
  for (const auto& [a, b] : stretches) {
    SCOPED_TRACE(::testing::Message() << "points " << a << " to " << b);
    ASSERT_GE(a, 1);
    ASSERT_LE(a, b);
    ASSERT_LE(b, n);
    for (int i = a; i <= b; ++i) marked[std::size_t(i - 1)] = true;
    // The reference test agrees in its middle.
    const row& mid = rows[std::size_t((a + b) / 2 - 1)];
    EXPECT_TRUE(splits_both_sides(mid)) << mid.t << " K, " << mid.p << " atm";
  }
  // The rows carry the marks of the named stretches and of no other point.
  for (int i = 1; i <= n; ++i)
    EXPECT_EQ(rows[std::size_t(i - 1)].split, marked[std::size_t(i - 1)]) << "row " << i;
  // The line comes back onto the boundary and goes on there: points after
  // the last stretch where the feed does not split on both sides.
  const int last = stretches.back().second;
  ASSERT_GE(n - last, 5) << "the line ends " << n - last << " points after the stretch";
  for (int i : {last + 3, (last + n) / 2, n - 1})
    EXPECT_FALSE(splits_both_sides(rows[std::size_t(i - 1)]))
        << rows[std::size_t(i - 1)].t << " K, " << rows[std::size_t(i - 1)].p << " atm";

  // The chart: every segment that touches a marked point dashed, every
  // other one solid; the replay of the log entry draws the same.
  std::vector<bool> want;
  for (int i = 1; i < n; ++i) want.push_back(marked[std::size_t(i - 1)] || marked[std::size_t(i)]);
  const std::vector<bool> drawn = dashed_segments(envelope_runs());
  ASSERT_GE(drawn.size(), want.size());
  EXPECT_EQ(std::vector<bool>(drawn.begin(), drawn.begin() + long(want.size())), want);
  replay_envelope_log(results_log.log_counts(1));
  const std::vector<bool> replayed = dashed_segments(envelope_runs());
  ASSERT_GE(replayed.size(), want.size());
  EXPECT_EQ(std::vector<bool>(replayed.begin(), replayed.begin() + long(want.size())), want);
}

// The chart as the frame paints it at its start size: where a table row of
// the report (display units) lies in world units and in pixels.
struct painted_chart {
  const DisplayList* list = nullptr;
  const Primitive* ax = nullptr;
  const Primitive* ay = nullptr;
  std::vector<unsigned int> rgb;
  int w = 0, h = 0;

  painted_chart() {
    list = display_list(main_widgets.tabs.graphics_frame_1);
    if (list == nullptr) return;
    for (const Primitive& p : list->items)
      if (p.kind == Primitive::Kind::axis) (p.axis == 1 ? ax : ay) = &p;
    render_frame_pixels(list->frame, 0, 0, rgb, w, h);
  }
  WorldPoint world(double t, double p) const {
    const double fx = (t - ax->axis_min) / (ax->axis_max - ax->axis_min);
    const double fy = (p - ay->axis_min) / (ay->axis_max - ay->axis_min);
    return {ax->points[0].x + fx * (ax->points[1].x - ax->points[0].x),
            ay->points[0].y + fy * (ay->points[1].y - ay->points[0].y)};
  }
  // Pixels of the colour within `reach` pixels of the points' box.
  int pixels_near(const std::vector<WorldPoint>& at, unsigned int colour, int reach) const {
    double x_lo = 1e9, x_hi = -1e9, y_lo = 1e9, y_hi = -1e9;
    for (const WorldPoint& q : at) {
      const double x = (q.x - list->x1) / (list->x2 - list->x1) * w;
      const double y = h - (q.y - list->y1) / (list->y2 - list->y1) * h;
      x_lo = std::min(x_lo, x);
      x_hi = std::max(x_hi, x);
      y_lo = std::min(y_lo, y);
      y_hi = std::max(y_hi, y);
    }
    int count = 0;
    for (int y = std::max(0, int(y_lo) - reach); y <= std::min(h - 1, int(y_hi) + reach); ++y)
      for (int x = std::max(0, int(x_lo) - reach); x <= std::min(w - 1, int(x_hi) + reach); ++x)
        if (rgb[std::size_t(y) * std::size_t(w) + std::size_t(x)] == colour) ++count;
    return count;
  }
};

// The report's main table as printed: its row lines.
std::vector<std::string> table_lines(const std::string& page) {
  std::vector<std::string> lines;
  const std::size_t head = page.find("Temp(");
  if (head == std::string::npos) return lines;
  std::istringstream in(page.substr(page.find('\n', head) + 1));
  std::string line;
  double t = 0.0, p = 0.0;
  while (std::getline(in, line) && std::istringstream(line) >> t >> p) lines.push_back(line);
  return lines;
}

// The window must be open.
void run_envelope(int sample, const char* radius) {
  int gas = 0;
  double t_swell = 0.0;
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_with_swelling_gas(sample, gas, t_swell));
  testing::type_pore_radius(radius);
  const CompVec z = testing::typed_mixture(gas, 0.40);
  for (int i = 1; i <= app_settings.ncomp; ++i)
    feed_tables.oil_compositions(i, feed_tables.sel_oil) =
        feed_tables.gas_compositions(i, feed_tables.sel_gas) = z(i);
  int mode = 2;
  disp_fluid_grids(mode);
  app_settings.env_from_bubble = false;  // the dew line
  for (int t = 1; t <= kTaskCount; ++t)
    GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == kTaskEnvelope);
  script_set({});
  run_command(kCmdProcessTask);
}

// Sample 5 with 40 % of its gas (bulk), whose stretch runs down and back up
// over itself, and sample 12 with 40 % at 10 nm, whose plain line's stretch
// lies on the pore line: at the chart's start size each stretch shows its
// band and its dashes over every other line, every critical point of the
// report has its mark, live and replayed, and no point is printed twice.
TEST_F(EnvelopeSplitStretch, StretchesAndCriticalPointsShowAtTheStartSize) {
  struct fluid_case {
    int sample;
    const char* radius;
    int crit_rows;  // at least
  };
  open_window();
  for (const fluid_case& c : {fluid_case{5, "1", 2}, fluid_case{12, "1e-8", 1}}) {
    SCOPED_TRACE(::testing::Message() << "sample " << c.sample << ", pore radius " << c.radius);
    ASSERT_NO_FATAL_FAILURE(run_envelope(c.sample, c.radius));
    const std::string shown = page();
    const std::vector<row> rows = envelope_rows(shown);
    const std::vector<std::string> lines = table_lines(shown);
    ASSERT_EQ(lines.size(), rows.size());
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::istringstream a(lines[i - 1]), b(lines[i]);
      std::string ta, pa, tb, pb;
      a >> ta >> pa;
      b >> tb >> pb;
      EXPECT_FALSE(ta == tb && pa == pb) << "row " << i + 1 << " repeats row " << i << ": "
                                         << lines[i];
    }
    const auto stretches = named_stretches(shown);
    ASSERT_FALSE(stretches.empty()) << shown.substr(0, 3000);

    for (const bool replayed : {false, true}) {
      SCOPED_TRACE(replayed ? "replayed" : "run");
      if (replayed) replay_envelope_log(results_log.log_counts(1));
      const painted_chart chart;
      ASSERT_TRUE(chart.ax != nullptr && chart.ay != nullptr);
      ASSERT_GT(chart.w, 500);
      // The band under each stretch, and its dashes drawn after every other
      // line of the chart.
      for (const auto& [a, b] : stretches) {
        std::vector<WorldPoint> at;
        for (int i = a; i <= b; ++i) {
          double t = 0.0, p = 0.0;
          temp_to_disp(app_settings.t_unit, rows[std::size_t(i - 1)].t, t);
          p_to_disp(app_settings.p_unit, rows[std::size_t(i - 1)].p, p);
          at.push_back(chart.world(t, p));
        }
        EXPECT_GE(chart.pixels_near(at, graphics_colour_rgb(4), 6), 30)
            << "points " << a << " to " << b;
      }
      std::size_t last_dashed = 0, last_other = 0;
      for (std::size_t j = 0; j < chart.list->items.size(); ++j) {
        const Primitive& p = chart.list->items[j];
        if (p.kind != Primitive::Kind::polyline || p.points.size() < 3) continue;
        if (p.colour == 1 && p.dash == 2) last_dashed = j;
        if (p.colour == 5 || p.colour == 7 || (p.colour == 1 && p.dash == 0)) last_other = j;
      }
      EXPECT_GT(last_dashed, last_other) << "the dashes lie over the other lines";

      // A mark at every row labelled CRIT.
      int crit = 0;
      const std::size_t head = shown.find("Temp(");
      for (const std::string& line : lines) {
        if (line.find("CRIT") == std::string::npos) continue;
        ++crit;
        double t = 0.0, p = 0.0;
        std::istringstream(line) >> t >> p;
        const WorldPoint want = chart.world(t, p);
        int found = 0;
        for (const Primitive& m : chart.list->items)
          if (m.kind == Primitive::Kind::markers && m.colour == 2)
            for (const WorldPoint& q : m.points)
              if (std::fabs(q.x - want.x) < 0.5 && std::fabs(q.y - want.y) < 0.5) ++found;
        EXPECT_EQ(found, 1) << line;
      }
      EXPECT_GE(crit, c.crit_rows) << shown.substr(head, 3000);
    }
  }
}

}  // namespace
}  // namespace varnok
