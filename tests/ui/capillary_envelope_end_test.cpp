// A capillary envelope line that runs back over the stretch it has traced,
// or leaves the pore boundary, ends there, and the envelope task says so in
// its report and on its chart, run as a user runs it: a sample project, the
// pore radius typed into its dialog, the mixture in the grids, "Process
// task".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "experiments/exp_store.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/envelope_chart.h"
#include "tests/script_items.h"
#include "tests/ui/sample_project.h"
#include "tests/ui/ui_fixture.h"
#include "ui/composition_grids.h"
#include "ui/mission.h"

namespace varnok {
namespace {

struct cap_row {
  double t = 0.0, p_liq = 0.0, p_vap = 0.0;  // K, atm
};

// The rows of the report's "Phase Envelope including Pc" table.
std::vector<cap_row> capillary_rows(const std::string& page) {
  std::vector<cap_row> rows;
  const std::size_t title = page.find("Phase Envelope including Pc");
  if (title == std::string::npos) return rows;
  const std::size_t head = page.find("Temp(", title);
  if (head == std::string::npos) return rows;
  std::istringstream in(page.substr(page.find('\n', head) + 1));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    cap_row r;
    if (!(fields >> r.t >> r.p_liq >> r.p_vap)) break;
    rows.push_back(r);
  }
  return rows;
}

// Distance in (ln T, ln P) from a point to the segment a-b.
double segment_distance(const cap_row& q, const cap_row& a, const cap_row& b) {
  const double ax = std::log(a.t / q.t), ay = std::log(a.p_liq / q.p_liq);
  const double dx = std::log(b.t / q.t) - ax, dy = std::log(b.p_liq / q.p_liq) - ay;
  const double len2 = dx * dx + dy * dy;
  const double s = len2 > 0.0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(ax + s * dx, ay + s * dy);
}

// The note the chart draws in red after " The line ends here:", its
// wrapped texts joined, blanks left out.
std::string drawn_note() {
  std::string note;
  const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
  if (list == nullptr) return note;
  const auto& items = list->items;
  auto it = std::find_if(items.begin(), items.end(), [](const Primitive& p) {
    return p.kind == Primitive::Kind::text && p.text.rfind(" The line ends here:", 0) == 0;
  });
  for (; it != items.end() && (it->kind != Primitive::Kind::text || it->colour == 2); ++it)
    if (it->kind == Primitive::Kind::text) note += it->text;
  std::erase(note, ' ');
  return note;
}

std::string without_blanks(std::string s) {
  std::erase(s, ' ');
  std::erase(s, '\n');
  std::erase(s, '|');
  return s;
}

class CapillaryEnvelopeEnd : public testing::UiTest {};

// Sample 5 with 45 % of its swelling gas, dew line in a 100 nm pore, runs
// back over itself; sample 10 with 95 % of its swelling gas, dew line in a
// 100 nm pore, runs on past a turn where the feed splits on both sides of it
// (it once ran back over itself beyond); sample 12 with
// 30 % of its swelling gas, bubble line in a 100 nm pore, runs on where the
// feed is stable on both sides of it.
TEST_F(CapillaryEnvelopeEnd, LineThatEndsShortEndsWithItsReason) {
  struct line_case {
    int fluid;
    double f;
    bool bubble;
    const char* radius;  // as typed in the dialog, m
    int end_short;       // the reason's code
    const char* reason;
  };
  const line_case cases[] = {
      {5, 0.45, false, "1e-7", 5,
       "beyond it the line turns and runs back over the stretch it has traced"},
      {10, 0.95, false, "1e-7", 6,
       "beyond it the feed splits into two phases on both sides of the line"},
      {12, 0.30, true, "1e-7", 7, "beyond it the feed is stable on both sides of the line"}};
  open_window();
  for (const line_case& lc : cases) {
    SCOPED_TRACE(::testing::Message() << "fluid " << lc.fluid << ", gas fraction " << lc.f
                                      << (lc.bubble ? ", bubble" : ", dew") << " line, r "
                                      << lc.radius);
    ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(lc.fluid));
    const int nc = app_settings.ncomp;
    int gas = 0;
    for (int e = 1; e <= exp_count && gas == 0; ++e)
      if (exp_records(e).type == 4) gas = exp_records(e).gas;
    ASSERT_GT(gas, 0);
    const CompVec z = testing::typed_mixture(gas, lc.f);
    // The mixture is the feed whichever kind of feed the panel takes.
    for (int i = 1; i <= nc; ++i)
      feed_tables.oil_compositions(i, feed_tables.sel_oil) =
          feed_tables.gas_compositions(i, feed_tables.sel_gas) = z(i);
    int mode = 2;
    disp_fluid_grids(mode);
    app_settings.env_from_bubble = lc.bubble;

    testing::type_pore_radius(lc.radius);
    ASSERT_EQ(pore_radius, std::stod(lc.radius));
    ASSERT_TRUE(capillary_switch);
    for (int t = 1; t <= kTaskCount; ++t)
      GMSETTOGGLESWITCH(main_widgets.task_toggles(t), t == kTaskEnvelope);
    script_set({});
    run_command(kCmdProcessTask);

    const std::string shown = page();
    const std::vector<cap_row> rows = capillary_rows(shown);
    ASSERT_GE(rows.size(), 10u) << shown.substr(0, 3000);
    const cap_row& last = rows.back();
    if (lc.end_short == 5) {
      // The line did run back: its last point lies on the stretch it traced
      // before it turned.
      double back = 1e300;
      for (std::size_t j = 0; j + 5 < rows.size(); ++j)
        back = std::min(back, segment_distance(last, rows[j], rows[j + 1]));
      EXPECT_LT(back, 0.01) << "last point " << last.t << " K, " << last.p_liq << " atm";
    }

    const std::size_t at = shown.find(" The capillary envelope line ends at ");
    ASSERT_NE(at, std::string::npos) << shown.substr(shown.find("Phase Envelope including Pc"));
    EXPECT_NE(without_blanks(shown.substr(at, 400)).find(without_blanks(lc.reason)),
              std::string::npos)
        << shown.substr(at, 400);
    EXPECT_EQ(envelope_result.env_cap_end_short, lc.end_short);
    EXPECT_NEAR(envelope_result.env_cap_end_t, last.t, 1e-3);
    EXPECT_NE(drawn_note().find(without_blanks(lc.reason)), std::string::npos) << drawn_note();
    // The log entry's chart, drawn again from the report's text, marks it too.
    graphics_clear_frame(main_widgets.tabs.graphics_frame_1);
    envelope_result.env_cap_end_short = 0;
    envelope_result.env_cap_end_t = 0.0;
    replay_envelope_log(1);
    EXPECT_EQ(envelope_result.env_cap_end_short, lc.end_short);
    EXPECT_NEAR(envelope_result.env_cap_end_t, last.t, 0.01);
    EXPECT_NE(drawn_note().find(without_blanks(lc.reason)), std::string::npos) << drawn_note();
  }
}

// Sample 13 with 40 % of its swelling gas, the bulk dew line: at low
// temperature a second liquid takes over the boundary and the feed splits on
// both sides of the line; the line ends there, and the report and the chart
// say why.
TEST_F(CapillaryEnvelopeEnd, BulkLineThatLeavesTheBoundaryEndsWithItsReason) {
  open_window();
  ASSERT_NO_FATAL_FAILURE(testing::open_sample_project(13));
  const int nc = app_settings.ncomp;
  int gas = 0;
  for (int e = 1; e <= exp_count && gas == 0; ++e)
    if (exp_records(e).type == 4) gas = exp_records(e).gas;
  ASSERT_GT(gas, 0);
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
  const std::string reason = "beyond it the feed splits into two phases on both sides of the line";
  const std::size_t at = shown.find(" The phase envelope line ends at ");
  ASSERT_NE(at, std::string::npos) << shown.substr(0, 3000);
  EXPECT_NE(without_blanks(shown.substr(at, 400)).find(without_blanks(reason)), std::string::npos)
      << shown.substr(at, 400);
  EXPECT_EQ(envelope_result.env_end_short, 6);
  // The line ends below the cricondenbar, at low temperature, where the
  // feed leaves the one-phase side of the dew line.
  EXPECT_LT(envelope_result.env_end_t, 300.0);
  EXPECT_GT(envelope_result.env_end_p, 50.0);
  EXPECT_NE(drawn_note().find(without_blanks(reason)), std::string::npos) << drawn_note();
}

}  // namespace
}  // namespace varnok
