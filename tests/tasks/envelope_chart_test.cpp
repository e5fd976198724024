#include "tasks/envelope_chart.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/phase_envelope.h"
#include "platform/display_list.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/report_writer.h"
#include "tasks/result_chart.h"
#include "tasks/results_log.h"
#include "tests/chart_notes.h"
#include "tests/equilibrium/envelope_fluids.h"
#include "tests/ui/ui_fixture.h"
#include "ui/mission.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using Curve = std::vector<std::pair<double, double>>;  // (T, P) in display units

// A chart primitive read back in axis values.
struct DrawnCurve {
  int colour = 0;
  int dash = 0;
  Curve points;
};

struct DrawnChart {
  const DisplayList* list = nullptr;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  std::vector<DrawnCurve> curves;  // polylines in drawing order
  std::vector<std::string> texts;
  std::vector<std::pair<double, double>> text_at;  // where each text starts
  std::vector<int> text_colours;
  int grids = 0;
  std::vector<WorldPoint> markers;
  int marker_colour = 0;
};

DrawnChart read_chart() {
  DrawnChart c;
  c.list = display_list(main_widgets.tabs.graphics_frame_1);
  if (!c.list) return c;
  const Primitive* ax = nullptr;
  const Primitive* ay = nullptr;
  for (const Primitive& p : c.list->items)
    if (p.kind == Primitive::Kind::axis) (p.axis == 1 ? ax : ay) = &p;
  if (!ax || !ay) return c;
  c.x_min = ax->axis_min;
  c.x_max = ax->axis_max;
  c.y_min = ay->axis_min;
  c.y_max = ay->axis_max;
  auto value = [&](const WorldPoint& w) {
    const double fx = (w.x - ax->points[0].x) / (ax->points[1].x - ax->points[0].x);
    const double fy = (w.y - ay->points[0].y) / (ay->points[1].y - ay->points[0].y);
    return std::make_pair(c.x_min + fx * (c.x_max - c.x_min), c.y_min + fy * (c.y_max - c.y_min));
  };
  for (const Primitive& p : c.list->items) {
    if (p.kind == Primitive::Kind::polyline) {
      DrawnCurve d{p.colour, p.dash, {}};
      for (const WorldPoint& w : p.points) d.points.push_back(value(w));
      c.curves.push_back(std::move(d));
    } else if (p.kind == Primitive::Kind::text) {
      c.texts.push_back(p.text);
      c.text_at.push_back(value(p.at));
      c.text_colours.push_back(p.colour);
    } else if (p.kind == Primitive::Kind::grid) {
      ++c.grids;
    } else if (p.kind == Primitive::Kind::markers) {
      c.markers.insert(c.markers.end(), p.points.begin(), p.points.end());
      c.marker_colour = p.colour;
    }
  }
  return c;
}

bool has_text(const DrawnChart& c, const std::string& text) {
  for (const std::string& t : c.texts)
    if (t == text) return true;
  return false;
}

std::string tab_title(int page) {
  WidgetProp prop;
  GMENQWIDGETPROP(page, prop);
  return prop.title;
}

void expect_curve(const DrawnCurve& d, const Curve& want, int colour, const std::string& what,
                  double tol = 1e-6) {
  EXPECT_EQ(d.colour, colour) << what;
  ASSERT_EQ(d.points.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(d.points[i].first, want[i].first, tol) << what << " point " << i + 1;
    EXPECT_NEAR(d.points[i].second, want[i].second, tol) << what << " point " << i + 1;
  }
}

Curve reversed(Curve c) {
  std::reverse(c.begin(), c.end());
  return c;
}

// A two-phase region between 250 and 400 (display units) with its top at
// (360, 80); the critical point is the fifth point.
const Curve kEnvelope = {{250, 10}, {300, 40}, {340, 70}, {355, 78}, {360, 80},
                         {380, 76}, {395, 60}, {400, 40}, {390, 15}};
const Curve kQuality1 = {{270, 15}, {320, 45}, {350, 60}};
const Curve kQuality2 = {{280, 18}, {330, 48}, {352, 62}};
const Curve kLiquid = {{260, 12}, {310, 42}, {345, 66}};
const Curve kVapour = {{260, 14}, {310, 45}, {345, 69}};
const Curve kHydrate = {{273, 20}, {285, 60}, {290, 100}};

class EnvelopeChart : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    app_settings.t_unit = 1;
    app_settings.p_unit = 1;
    res_specs = res_specs_record{};
    hydrate_option = false;
    capillary_switch = false;
    envelope_quality_lines.n_quality_lines = 0;
    allocate_task(1);
    for (int k = 1; k <= 20; ++k) envelope_result.env_npts(k) = 0;
    envelope_result.env_crit_index = 0;
    envelope_result.hyd_npts = 0;
  }
  void TearDown() override {
    deallocate_task(1);
    res_specs = res_specs_record{};
    hydrate_option = false;
    capillary_switch = false;
    envelope_quality_lines.n_quality_lines = 0;
    UiTest::TearDown();
  }

  static void set_line(int k, const Curve& c) {
    envelope_result.env_npts(k) = int(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      envelope_result.env_t(int(i) + 1, k) = c[i].first;
      envelope_result.env_p(int(i) + 1, k) = c[i].second;
    }
  }
  static void set_hydrate(const Curve& c) {
    envelope_result.hyd_npts = int(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
      envelope_result.hyd_t(int(i) + 1) = c[i].first;
      envelope_result.hyd_p(int(i) + 1) = c[i].second;
    }
  }
  static void set_reservoir(double t_res_k) {
    res_specs.has_t_psat = true;
    res_specs.t_res = t_res_k;
  }
};

TEST_F(EnvelopeChart, CurvesInOrderWithTheirColoursAndTheCriticalMark) {
  envelope_quality_lines.n_quality_lines = 2;
  capillary_switch = true;
  set_line(1, kEnvelope);
  set_line(2, kQuality1);
  set_line(3, kQuality2);
  set_line(4, kLiquid);
  set_line(5, kVapour);
  envelope_result.env_crit_index = 5;
  set_reservoir(370.0);
  plot_phase_envelope();

  const DrawnChart c = read_chart();
  ASSERT_NE(c.list, nullptr);
  ASSERT_EQ(c.curves.size(), 7u);
  expect_curve(c.curves[0], kEnvelope, 1, "envelope");
  // Quality lines are drawn from their end, so the pen stops at the start
  // where their label goes.
  expect_curve(c.curves[1], reversed(kQuality1), 8, "quality line 1");
  expect_curve(c.curves[2], reversed(kQuality2), 8, "quality line 2");
  expect_curve(c.curves[3], kLiquid, 7, "liquid-pressure branch");
  expect_curve(c.curves[4], kVapour, 5, "vapour-pressure branch");
  expect_curve(c.curves[5], {{370, 0}, {370, 80}}, 2, "reservoir line");
  EXPECT_NE(c.curves[5].dash, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.curves[i].dash, 0) << "curve " << i + 1;
  expect_curve(c.curves[6], {{360, 80}, {360, 80.001}}, 2, "critical mark", 1e-4);
  EXPECT_EQ(c.grids, 1);
  ASSERT_EQ(c.markers.size(), 1u);
  EXPECT_EQ(c.marker_colour, 2);
  // The reservoir line starts at 0, the ranges carry no margin.
  EXPECT_DOUBLE_EQ(c.x_min, 250.0);
  EXPECT_DOUBLE_EQ(c.x_max, 400.0);
  EXPECT_DOUBLE_EQ(c.y_min, 0.0);
  EXPECT_DOUBLE_EQ(c.y_max, 80.0);
  // The chart appended the reservoir line to the store's slots.
  EXPECT_EQ(envelope_result.env_npts(6), 2);

  EXPECT_TRUE(has_text(c, "Phase Envelope: Green (vap), Blue (liq), Black (no pc)"));
  EXPECT_TRUE(has_text(c, "Temperature (K)"));
  EXPECT_TRUE(has_text(c, "Pressure (atm)"));
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "Phase envelope");
}

TEST_F(EnvelopeChart, QualityLinesAreLabelledAndTheirColourIsNotTheBranches) {
  envelope_quality_lines.n_quality_lines = 2;
  envelope_quality_lines.quality_values(1) = 0.25;
  envelope_quality_lines.quality_values(2) = 0.5;
  capillary_switch = true;
  set_line(1, kEnvelope);
  set_line(2, kQuality1);
  set_line(3, kQuality2);
  set_line(4, kLiquid);
  set_line(5, kVapour);
  plot_phase_envelope();

  const DrawnChart c = read_chart();
  ASSERT_EQ(c.curves.size(), 5u);
  const DrawnCurve& liquid = c.curves[3];
  const DrawnCurve& vapour = c.curves[4];
  struct label {
    std::size_t curve;
    const Curve* line;
    const char* text;
  };
  for (const label& l : {label{1, &kQuality1, " 0.25"}, label{2, &kQuality2, " 0.5"}}) {
    const DrawnCurve& q = c.curves[l.curve];
    EXPECT_NE(q.colour, liquid.colour) << l.text;
    EXPECT_NE(q.colour, vapour.colour) << l.text;
    EXPECT_NE(q.colour, c.curves[0].colour) << l.text;
    std::size_t at = c.texts.size();
    for (std::size_t i = 0; i < c.texts.size(); ++i)
      if (c.texts[i] == l.text) at = i;
    ASSERT_LT(at, c.texts.size()) << l.text;
    // At the line's first point, where the trace holds that fraction, in its colour.
    EXPECT_NEAR(c.text_at[at].first, l.line->front().first, 1e-6) << l.text;
    EXPECT_NEAR(c.text_at[at].second, l.line->front().second, 1e-6) << l.text;
    EXPECT_EQ(c.text_colours[at], q.colour) << l.text;
  }
  // The title's colour words still hold.
  EXPECT_EQ(liquid.colour, 7);
  EXPECT_EQ(vapour.colour, 5);
  EXPECT_TRUE(has_text(c, "Phase Envelope: Green (vap), Blue (liq), Black (no pc)"));
}

TEST_F(EnvelopeChart, ReservoirLineOnlyWhenTheEnvelopeReachesPastIt) {
  struct Case {
    const char* name;
    double t_res;  // K
    bool drawn;
  };
  const Case cases[] = {
      {"equal to the greatest temperature", 400.0, false},
      {"above every temperature", 450.0, false},
      {"inside the envelope", 320.0, true},
      {"below every temperature", 200.0, true},
  };
  for (const Case& k : cases) {
    for (int s = 1; s <= 20; ++s) envelope_result.env_npts(s) = 0;
    set_line(1, kEnvelope);
    set_reservoir(k.t_res);
    plot_phase_envelope();
    const DrawnChart c = read_chart();
    ASSERT_EQ(c.curves.size(), k.drawn ? 2u : 1u) << k.name;
    if (k.drawn) {
      expect_curve(c.curves[1], {{k.t_res, 0}, {k.t_res, 80}}, 2, k.name);
      EXPECT_DOUBLE_EQ(c.y_min, 0.0) << k.name;
      EXPECT_DOUBLE_EQ(c.x_min, std::min(250.0, k.t_res)) << k.name;
    } else {
      EXPECT_DOUBLE_EQ(c.y_min, 10.0) << k.name;  // the least pressure of the curves
    }
  }
}

TEST_F(EnvelopeChart, AxisRangesStartAt1000AtMost) {
  // degR and psi for a high-pressure fluid: every value exceeds 1000.
  set_line(1, {{1100, 2000}, {1300, 4500}, {1500, 3000}});
  plot_phase_envelope();
  DrawnChart c = read_chart();
  EXPECT_DOUBLE_EQ(c.x_min, 1000.0);
  EXPECT_DOUBLE_EQ(c.x_max, 1500.0);
  EXPECT_DOUBLE_EQ(c.y_min, 1000.0);
  EXPECT_DOUBLE_EQ(c.y_max, 4500.0);

  // A line at one temperature has no x span: the axis is widened around it.
  set_line(1, {{300, 20}, {300, 60}});
  plot_phase_envelope();
  c = read_chart();
  EXPECT_LT(c.x_min, 300.0);
  EXPECT_GT(c.x_max, 300.0);
  expect_curve(c.curves[0], {{300, 20}, {300, 60}}, 1, "vertical line");
}

TEST_F(EnvelopeChart, WidenAxisRange) {
  struct Case {
    double lo, hi, want_lo, want_hi;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {10, 20, 10, 20}, {20, 10, 10, 20},     {300, 300, 285, 315},
      {0, 0, -1, 1},    {nan, 5, 4.75, 5.25}, {nan, nan, 0, 1},
  };
  for (const Case& k : cases) {
    double lo = k.lo, hi = k.hi;
    widen_axis_range(lo, hi);
    EXPECT_DOUBLE_EQ(lo, k.want_lo) << k.lo << " " << k.hi;
    EXPECT_DOUBLE_EQ(hi, k.want_hi) << k.lo << " " << k.hi;
  }
}

TEST_F(EnvelopeChart, HydrateCurveGreenAndItsTitle) {
  hydrate_option = true;
  set_line(1, kEnvelope);
  set_line(3, kQuality1);  // after an empty slot: not part of the chart
  set_hydrate(kHydrate);
  plot_phase_envelope();
  const DrawnChart c = read_chart();
  ASSERT_EQ(c.curves.size(), 2u);
  expect_curve(c.curves[1], kHydrate, 5, "hydrate curve");
  EXPECT_EQ(envelope_result.env_npts(2), 3);
  EXPECT_EQ(envelope_result.env_npts(3), 0);
  EXPECT_TRUE(has_text(c, "PT Envelope and Hydrate Curve (green)"));
  EXPECT_DOUBLE_EQ(c.y_max, 100.0);
}

// The title names only what is drawn: a hydrate project without a hydrate
// curve, or a capillary run without its branches, is titled as a plain envelope.
TEST_F(EnvelopeChart, TitleNamesOnlyTheCurvesDrawn) {
  struct title_case {
    bool hydrate, capillary, hydrate_points, branch_points;
    const char* title;
  };
  for (const title_case& k :
       {title_case{true, false, false, false, "Phase Envelope"},
        title_case{true, true, false, false, "Phase Envelope"},
        title_case{true, true, true, false, "PT Envelope and Hydrate Curve (green)"},
        title_case{false, true, false, false, "Phase Envelope"},
        title_case{false, true, false, true,
                   "Phase Envelope: Green (vap), Blue (liq), Black (no pc)"}}) {
    SCOPED_TRACE(k.title);
    hydrate_option = k.hydrate;
    capillary_switch = k.capillary;
    for (int s = 1; s <= 20; ++s) envelope_result.env_npts(s) = 0;
    envelope_result.hyd_npts = 0;
    set_line(1, kEnvelope);
    if (k.branch_points) {
      set_line(2, kLiquid);
      set_line(3, kVapour);
    }
    if (k.hydrate_points) set_hydrate(kHydrate);
    plot_phase_envelope();
    const DrawnChart c = read_chart();
    for (const char* t : {"Phase Envelope", "PT Envelope and Hydrate Curve (green)",
                          "Phase Envelope: Green (vap), Blue (liq), Black (no pc)"})
      EXPECT_EQ(has_text(c, t), std::string_view(t) == k.title) << t;
    std::size_t green = 0;
    for (const auto& curve : c.curves) green += curve.colour == 5;
    EXPECT_EQ(green, (k.hydrate_points || k.branch_points) ? 1u : 0u);
  }
}

TEST_F(EnvelopeChart, FewerThanTwoPointsLeaveTheOldChart) {
  set_line(1, kEnvelope);
  plot_phase_envelope();
  const int frame = main_widgets.tabs.graphics_frame_1;
  ASSERT_NE(frame, 0);
  set_line(1, {{300, 10}});
  plot_phase_envelope();
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, frame);
  EXPECT_EQ(read_chart().curves.size(), 1u);
  EXPECT_EQ(read_chart().curves[0].points.size(), kEnvelope.size());
}

// ---- Replay ----------------------------------------------------------------

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10.4f", v);
  return buf;
}

// The task-1 report as the log keeps it (line feeds between the lines).
std::string envelope_report(const std::string& t, const std::string& p, const Curve& env, int crit,
                            const Curve& liq = {}, const Curve& vap = {}, const Curve& hyd = {}) {
  std::string s = hyd.empty() ? " Phase Envelope\n\n Tue Dec 15 06:40:00 2026\n\n"
                              : " Phase Envelope (A) and Hydrate Formation Curve (B)\n\n"
                                " Tue Dec 15 06:40:00 2026\n\n Phase Envelope\n\n";
  s += "       Temp(" + t + ")       Pres(" + p + ")\n";
  for (std::size_t i = 0; i < env.size(); ++i)
    s += "     " + num(env[i].first) + "     " + num(env[i].second) + "     " +
         (int(i) + 1 == crit ? "CRIT" : "    ") + "\n";
  if (!liq.empty()) {
    s += "\n\n Phase Envelope including Pc\n\n\n       Temp(" + t + ")         Px(" + p +
         ")        Py(" + p + ")\n";
    for (std::size_t i = 0; i < liq.size(); ++i)
      s += "     " + num(liq[i].first) + "     " + num(liq[i].second) + "     " +
           num(vap[i].second) + "\n";
  }
  if (!hyd.empty()) {
    s += "\n\n Hydrate formation curve: Type  1\n\n       Temp(" + t + ")       Pres(" + p + ")\n";
    for (const auto& [ht, hp] : hyd) s += "     " + num(ht) + "     " + num(hp) + "\n";
  }
  s += "\n PVT input (SRK)\n\n Name                     Tc(K)       Pc(atm)\n";
  s += " C1                        190.5600     45.3900\n";
  return s;
}

void put_log_entry(int entry, const std::string& text) {
  results_log.log_texts(1, entry) = text;
  results_log.log_counts(1) = std::max(results_log.log_counts(1), entry);
}

TEST_F(EnvelopeChart, ReplayRedrawsTheSameCurves) {
  capillary_switch = true;
  set_line(1, kEnvelope);
  set_line(2, kLiquid);
  set_line(3, kVapour);
  envelope_result.env_crit_index = 5;
  plot_phase_envelope();
  const DrawnChart original = read_chart();

  reset_log();
  put_log_entry(1, envelope_report("K", "atm", kEnvelope, 5, kLiquid, kVapour));
  deallocate_task(1);
  replay_envelope_log(1);
  allocate_task(1);
  const DrawnChart replayed = read_chart();
  ASSERT_EQ(replayed.curves.size(), original.curves.size());
  for (std::size_t i = 0; i < original.curves.size(); ++i) {
    const DrawnCurve& o = original.curves[i];
    Curve want(o.points.begin(), o.points.end());
    expect_curve(replayed.curves[i], want, o.colour, "curve " + std::to_string(i + 1), 1e-4);
  }
  EXPECT_EQ(replayed.texts, original.texts);
  EXPECT_DOUBLE_EQ(replayed.y_min, original.y_min);
  EXPECT_DOUBLE_EQ(replayed.x_max, original.x_max);
}

TEST_F(EnvelopeChart, ReplayInTheEntrysUnitsRestoresTheDisplayUnits) {
  // Written in degF and psi with a hydrate curve; two rows within 0.001 of
  // the critical temperature: the later one is marked.
  hydrate_option = true;
  Curve env = {{-10, 200}, {60, 900}, {120, 1500}, {120.0004, 1490}, {200, 800}};
  std::string text = envelope_report("F", "psi", env, 3, {}, {}, kHydrate);
  reset_log();
  put_log_entry(2, text);
  set_reservoir(300.0);  // 80.33 degF
  replay_envelope_log(2);
  EXPECT_EQ(app_settings.t_unit, 1);
  EXPECT_EQ(app_settings.p_unit, 1);
  const DrawnChart c = read_chart();
  EXPECT_TRUE(has_text(c, "Temperature (F)"));
  EXPECT_TRUE(has_text(c, "Pressure (psi)"));
  EXPECT_TRUE(has_text(c, "PT Envelope and Hydrate Curve (green)"));
  ASSERT_EQ(c.curves.size(), 4u);
  expect_curve(c.curves[0], env, 1, "envelope", 1e-4);
  expect_curve(c.curves[1], kHydrate, 5, "hydrate curve", 1e-4);
  const double t_res_f = (300.0 - 273.15) * 1.8 + 32.0;
  expect_curve(c.curves[2], {{t_res_f, 0}, {t_res_f, 1500}}, 2, "reservoir line", 1e-4);
  expect_curve(c.curves[3], {{120.0004, 1490}, {120.0004, 1490.001}}, 2, "critical mark", 1e-3);
  EXPECT_EQ(tab_title(main_widgets.tabs.graphics_page_1), "Phase envelope");
}

TEST_F(EnvelopeChart, ReplayDrawsWhatTheRunDrew) {
  // The entry holds the capillary branches in slots 2 and 3; one quality
  // line and no capillary switch now change nothing: the branches are drawn
  // as the run drew them.
  envelope_quality_lines.n_quality_lines = 1;
  capillary_switch = false;
  reset_log();
  put_log_entry(1, envelope_report("K", "atm", kEnvelope, 0, kLiquid, kVapour));
  replay_envelope_log(1);
  const DrawnChart c = read_chart();
  ASSERT_EQ(c.curves.size(), 3u);
  expect_curve(c.curves[1], kLiquid, 7, "liquid branch", 1e-4);
  expect_curve(c.curves[2], kVapour, 5, "vapour branch", 1e-4);
  EXPECT_TRUE(c.markers.empty());  // no CRIT row
  EXPECT_EQ(envelope_quality_lines.n_quality_lines, 1);
  EXPECT_FALSE(capillary_switch);
}

TEST_F(EnvelopeChart, ReservoirLineIsDrawnOnlyAsItself) {
  // Slot 2 takes the reservoir line; with one quality line set it is still
  // drawn once, broken, in its own colour, in the replay and in a run whose
  // quality line found no points. A hydrate count left from an earlier run
  // draws no hydrate curve for an entry that has no hydrate table.
  envelope_quality_lines.n_quality_lines = 1;
  hydrate_option = true;
  envelope_result.hyd_npts = 3;
  set_reservoir(320.0);
  reset_log();
  put_log_entry(1, envelope_report("K", "atm", kEnvelope, 5));
  replay_envelope_log(1);
  DrawnChart c = read_chart();
  ASSERT_EQ(c.curves.size(), 3u);
  const Curve line = {{320, 0}, {320, 80}};
  expect_curve(c.curves[1], line, 2, "reservoir line", 1e-4);
  EXPECT_NE(c.curves[1].dash, 0);
  EXPECT_EQ(envelope_result.hyd_npts, 0);

  hydrate_option = false;
  allocate_task(1);
  for (int k = 1; k <= 20; ++k) envelope_result.env_npts(k) = 0;
  envelope_result.env_crit_index = 0;
  set_line(1, kEnvelope);
  plot_phase_envelope();
  c = read_chart();
  ASSERT_EQ(c.curves.size(), 2u);
  expect_curve(c.curves[1], line, 2, "reservoir line of the run", 1e-4);
  EXPECT_NE(c.curves[1].dash, 0);
}

TEST_F(EnvelopeChart, ReplayOfATextWithoutTableDrawsNothing) {
  set_line(1, kEnvelope);
  plot_phase_envelope();
  const int frame = main_widgets.tabs.graphics_frame_1;
  reset_log();
  put_log_entry(1, " Phase Envelope\n\n no table here, Temp(Q) Pres(xyz)\n");
  app_settings.t_unit = 2;
  replay_envelope_log(1);
  EXPECT_EQ(main_widgets.tabs.graphics_frame_1, frame);
  EXPECT_EQ(app_settings.t_unit, 2);

  allocate_task(1);
  envelope_chart_setup setup = parse_envelope_text(" Temp(Q) Pres(xyz)\n");
  EXPECT_EQ(setup.t_unit, 1);
  EXPECT_EQ(setup.p_unit, 1);
  setup = parse_envelope_text("       Temp(R)       Pres(MPa)\n");
  EXPECT_EQ(setup.t_unit, 4);
  EXPECT_EQ(setup.p_unit, 4);
}

// The text the task-1 report leaves in the log redraws the chart the run drew.
TEST_F(EnvelopeChart, ReplayOfAReportedRunRedrawsItsChart) {
  struct Units {
    int t, p;
  };
  reset_log();
  list_log_categories();
  app_settings.ncomp = 1;
  app_settings.eos_code = 1;
  app_settings.task_index = 1;
  app_settings.feed_type = 1;
  feed_tables.sel_oil = 1;
  crit_grid_text(1, 1) = "C1";
  capillary_switch = true;
  set_reservoir(330.0);
  const Units units[] = {{1, 1}, {2, 2}, {3, 4}};
  int entry = 0;
  for (const Units& u : units) {
    const std::string what = "units " + std::to_string(u.t) + "/" + std::to_string(u.p);
    app_settings.t_unit = u.t;
    app_settings.p_unit = u.p;
    allocate_task(1);
    for (int k = 1; k <= 20; ++k) envelope_result.env_npts(k) = 0;
    set_line(1, kEnvelope);  // K and atm, as the runner leaves them
    set_line(2, kLiquid);
    set_line(3, kVapour);
    envelope_result.env_label(5, 1) = "CRIT";
    envelope_result.env_crit_index = 5;
    write_task_report(0);
    plot_phase_envelope();  // the run's chart, from the values the report printed
    const DrawnChart run = read_chart();
    ASSERT_EQ(run.curves.size(), 5u) << what;  // envelope, 2 branches, reservoir line, mark
    ASSERT_EQ(results_log.log_counts(1), ++entry) << what;

    app_settings.t_unit = 1;
    app_settings.p_unit = 1;
    deallocate_task(1);
    replay_envelope_log(entry);
    EXPECT_EQ(app_settings.t_unit, 1) << what;
    EXPECT_EQ(app_settings.p_unit, 1) << what;
    const DrawnChart replayed = read_chart();
    ASSERT_EQ(replayed.curves.size(), run.curves.size()) << what;
    for (std::size_t i = 0; i < run.curves.size(); ++i) {
      const Curve want(run.curves[i].points.begin(), run.curves[i].points.end());
      expect_curve(replayed.curves[i], want, run.curves[i].colour,
                   what + " curve " + std::to_string(i + 1), 1e-3);
    }
    EXPECT_EQ(replayed.texts, run.texts) << what;
  }
  allocate_task(1);
}

// ---- Stretches where the feed splits on both sides ------------------------

void mark_split(int k, std::initializer_list<int> points) {
  for (int i : points) envelope_result.env_split(i, k) = 1;
}

// Checks that the polylines of one colour, drawn in order, give the line's
// points joined end to end (nothing lost), that every segment touching a
// marked point is dashed and every other one solid; returns the dashed runs
// as (first, last) point numbers.
std::vector<std::pair<int, int>> expect_stretches(const DrawnChart& c, int colour,
                                                  const Curve& line, const std::vector<bool>& split,
                                                  const std::string& what) {
  std::vector<std::pair<int, int>> dashed;
  std::size_t at = 0;  // index of the line's point the next polyline starts at
  for (const DrawnCurve& d : c.curves) {
    if (d.colour != colour || d.points.size() < 2 || at + 1 >= line.size()) continue;
    for (std::size_t j = 0; j < d.points.size(); ++j) {
      EXPECT_NEAR(d.points[j].first, line[at + j].first, 1e-4) << what << " point " << at + j + 1;
      EXPECT_NEAR(d.points[j].second, line[at + j].second, 1e-4) << what << " point " << at + j + 1;
    }
    for (std::size_t j = at; j + 1 < at + d.points.size(); ++j)
      EXPECT_EQ(d.dash != 0, split[j] || split[j + 1]) << what << " segment " << j + 1;
    if (d.dash != 0) {
      EXPECT_NE(d.dash, 4) << what << ": not the reservoir line's style";
      dashed.emplace_back(int(at) + 1, int(at + d.points.size()));
    }
    at += d.points.size() - 1;
  }
  EXPECT_EQ(at + 1, line.size()) << what << ": the polylines cover the whole line";
  return dashed;
}

std::vector<bool> marks(std::size_t n, std::initializer_list<int> points) {
  std::vector<bool> m(n, false);
  for (int i : points) m[std::size_t(i - 1)] = true;
  return m;
}

// Points where the feed splits on both sides are no boundary: the segments
// that touch them are dashed, the rest of the line stays solid and whole, and
// the critical mark stored on one of them is not drawn. A capillary point
// marked on one branch is drawn apart on both, as they share their points.
TEST_F(EnvelopeChart, StretchesWhereTheFeedSplitsAreDashedAndUnlabelled) {
  capillary_switch = true;
  set_line(1, kEnvelope);
  set_line(2, kLiquid);
  set_line(3, kVapour);
  mark_split(1, {3, 4, 5});
  mark_split(1, {9});
  mark_split(2, {2});
  envelope_result.env_crit_index = 5;
  plot_phase_envelope();
  DrawnChart c = read_chart();
  const auto dashed = expect_stretches(c, 1, kEnvelope, marks(9, {3, 4, 5, 9}), "envelope");
  EXPECT_EQ(dashed, (std::vector<std::pair<int, int>>{{2, 6}, {8, 9}}));
  expect_stretches(c, 7, kLiquid, marks(3, {2}), "liquid branch");
  expect_stretches(c, 5, kVapour, marks(3, {2}), "vapour branch");
  EXPECT_TRUE(c.markers.empty());

  // Unmarked, the same store draws one solid line and its critical mark.
  envelope_result.env_split.fill(0);
  plot_phase_envelope();
  c = read_chart();
  expect_curve(c.curves[0], kEnvelope, 1, "envelope");
  EXPECT_EQ(c.curves[0].dash, 0);
  EXPECT_EQ(c.markers.size(), 1u);
}

// The report's text carries the stretches: its replay draws them as the run
// did, in the entry's units and with the entry's capillary branches, whatever
// the settings at the time of the replay, and leaves those settings alone.
TEST_F(EnvelopeChart, ReplayOfAReportedRunDrawsItsStretchesApart) {
  reset_log();
  list_log_categories();
  app_settings.ncomp = 1;
  app_settings.task_index = 1;
  crit_grid_text(1, 1) = "C1";
  app_settings.t_unit = 2;  // degF, psi
  app_settings.p_unit = 2;
  capillary_switch = true;
  set_line(1, kEnvelope);  // K and atm, as the runner leaves them
  set_line(2, kLiquid);
  set_line(3, kVapour);
  mark_split(1, {6, 7});
  mark_split(2, {1});
  mark_split(3, {1});
  envelope_result.env_label(6, 1) = "TMAX";
  write_task_report(0);
  const DrawnChart run = read_chart();
  ASSERT_EQ(results_log.log_counts(1), 1);
  Curve env_f, liq_f, vap_f;  // the values the report printed and the run drew
  for (const DrawnCurve& d : run.curves) {
    if (d.colour != 1 && d.colour != 7 && d.colour != 5) continue;
    Curve& to = d.colour == 1 ? env_f : d.colour == 7 ? liq_f : vap_f;
    // The stretches are drawn once more, over the other lines.
    if (to.size() == (d.colour == 1 ? kEnvelope.size() : kLiquid.size())) continue;
    if (!to.empty()) to.pop_back();
    to.insert(to.end(), d.points.begin(), d.points.end());
  }
  ASSERT_EQ(env_f.size(), kEnvelope.size());
  expect_stretches(run, 1, env_f, marks(9, {6, 7}), "run's envelope");

  app_settings.t_unit = 1;
  app_settings.p_unit = 1;
  envelope_quality_lines.n_quality_lines = 1;
  capillary_switch = false;
  deallocate_task(1);
  graphics_clear_frame(main_widgets.tabs.graphics_frame_1);
  replay_envelope_log(1);
  const DrawnChart replayed = read_chart();
  EXPECT_EQ(expect_stretches(replayed, 1, env_f, marks(9, {6, 7}), "replayed envelope"),
            (std::vector<std::pair<int, int>>{{5, 8}}));
  expect_stretches(replayed, 7, liq_f, marks(3, {1}), "replayed liquid branch");
  expect_stretches(replayed, 5, vap_f, marks(3, {1}), "replayed vapour branch");
  EXPECT_EQ(replayed.texts, run.texts);
  EXPECT_TRUE(has_text(replayed, "Temperature (F)"));
  EXPECT_EQ(app_settings.t_unit, 1);
  EXPECT_EQ(app_settings.p_unit, 1);
  EXPECT_EQ(envelope_quality_lines.n_quality_lines, 1);
  EXPECT_FALSE(capillary_switch);
  allocate_task(1);
}

// The chart draws in the setup its caller gives, not in the settings in
// force: units, quality lines and capillary branches.
TEST_F(EnvelopeChart, DrawsInTheSetupItIsGiven) {
  app_settings.t_unit = 1;
  app_settings.p_unit = 1;
  envelope_quality_lines.n_quality_lines = 2;
  capillary_switch = false;
  set_line(1, kEnvelope);
  set_line(2, kLiquid);
  set_line(3, kVapour);
  set_reservoir(300.0);  // 80.33 degF
  plot_phase_envelope({2, 2, 0, true});
  const DrawnChart c = read_chart();
  ASSERT_EQ(c.curves.size(), 4u);
  expect_curve(c.curves[1], kLiquid, 7, "liquid branch");
  expect_curve(c.curves[2], kVapour, 5, "vapour branch");
  const double t_res_f = (300.0 - 273.15) * 1.8 + 32.0;
  expect_curve(c.curves[3], {{t_res_f, 0}, {t_res_f, 80}}, 2, "reservoir line", 1e-9);
  EXPECT_TRUE(has_text(c, "Temperature (F)"));
  EXPECT_TRUE(has_text(c, "Pressure (psi)"));
  EXPECT_TRUE(has_text(c, "Phase Envelope: Green (vap), Blue (liq), Black (no pc)"));
}

// The master window resized by the user, as the main loop takes it.
void resize_window(int width, int height) {
  WidgetChange change;
  change.kind = WidgetChange::Kind::resize;
  change.widget = main_widgets.master;
  change.width = width;
  change.height = height;
  script_set({testing::action(1200, change)});
  ASSERT_EQ(GMACTION(), 1200);
  run_command(1200);
  script_clear();
}

// The labels of both axes stand apart as the frame paints them, each at its
// tick, at every size the window takes: the x axis's neighbours a blank and
// more apart, the y axis's lines clear of each other, and the y axis's title
// clear of its labels. (At 640 x 480 the x axis is a few characters long and
// keeps one label.)
TEST_F(EnvelopeChart, AxisLabelsNeverRunTogether) {
  // An envelope from 110 to 641 K and up to 277 bar, as a gas condensate
  // gives: the ends of the axis fall between its ticks.
  app_settings.p_unit = 3;
  const Curve wide = {{110.46, 1.0}, {300, 150}, {430, 277.08}, {560, 220}, {640.95, 60}, {555, 1}};
  const struct {
    int width, height;
  } sizes[] = {{1024, 768}, {800, 600}, {640, 480}, {1280, 800}, {1600, 1000}, {1920, 1080}};
  set_line(1, wide);
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    ASSERT_NO_FATAL_FAILURE(resize_window(size.width, size.height));
    plot_phase_envelope();
    const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
    ASSERT_NE(list, nullptr);
    const double sx = list->width / std::fabs(list->x2 - list->x1);
    const double sy = list->height / std::fabs(list->y2 - list->y1);
    for (const Primitive& axis : list->items) {
      if (axis.kind != Primitive::Kind::axis) continue;
      QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
      font.setPixelSize(std::max(1, int(std::lround(axis.char_height * sy))));
      const QFontMetricsF metrics(font);
      const double blank = metrics.horizontalAdvance(QStringLiteral(" "));
      // A window of the first size or larger keeps a scale to read.
      if (size.width >= 1024) {
        EXPECT_GE(axis.ticks.size(), 4u) << "axis " << axis.axis;
      }
      for (std::size_t i = 0; i + 1 < axis.ticks.size(); ++i) {
        const AxisTick& a = axis.ticks[i];
        const AxisTick& b = axis.ticks[i + 1];
        ASSERT_FALSE(a.label.empty() || b.label.empty()) << "axis " << axis.axis << " tick " << i;
        if (axis.axis == 1) {
          // Centred on their ticks.
          const double half_a = 0.5 * metrics.horizontalAdvance(QString::fromStdString(a.label));
          const double half_b = 0.5 * metrics.horizontalAdvance(QString::fromStdString(b.label));
          const double gap = std::fabs(b.at.x - a.at.x) * sx - half_a - half_b;
          EXPECT_GE(gap, blank) << a.label << " and " << b.label;
        } else {
          EXPECT_GE(std::fabs(b.at.y - a.at.y) * sy, metrics.height())
              << a.label << " and " << b.label;
        }
      }
      if (axis.axis != 2) continue;
      // Labels right-aligned left of the axis; the title turned upright left of them.
      double labels_left = 1e300;
      for (const AxisTick& t : axis.ticks)
        labels_left =
            std::min(labels_left, t.at.x * sx - (0.5 + 0.3) * axis.char_width * sx -
                                      metrics.horizontalAdvance(QString::fromStdString(t.label)));
      for (const Primitive& p : list->items) {
        if (p.kind == Primitive::Kind::text && p.angle == 90.0) {
          EXPECT_LE(p.at.x * sx + 0.5 * metrics.height(), labels_left) << p.text;
        }
      }
    }
  }
}

// ---- Picture -------------------------------------------------------------

// One traced line into slot k in the display units; returns the
// index of its CRIT point (0 for none).
int trace_into(int k, int nc, const CompVec& z, double beta) {
  int n = 0;
  DynVec<double> t(kEnvelopeMaxPoints), p(kEnvelopeMaxPoints);
  DynVec<std::string> labels(kEnvelopeMaxPoints);
  DynMat<double> kv(40, kEnvelopeMaxPoints);
  Vec<double, 20> none;
  phase_envelope(nc, z.view(), beta, 1.0, 1000.0, 0.5, -1, none.view(), -1, none.view(), n,
                 t.view(), p.view(), labels.view(), kv.view());
  int crit = 0;
  envelope_result.env_npts(k) = n;
  for (int i = 1; i <= n; ++i) {
    temp_to_disp(app_settings.t_unit, t(i), envelope_result.env_t(i, k));
    p_to_disp(app_settings.p_unit, p(i), envelope_result.env_p(i, k));
    if (crit == 0 && labels(i) == "CRIT") crit = i;
  }
  return crit;
}

TEST_F(EnvelopeChart, PictureOfA15ComponentOil) {
  const envelope_test::reservoir_fluid oil = envelope_test::oil15();
  const CompVec z = envelope_test::load(oil, 1);
  app_settings.t_unit = 1;
  app_settings.p_unit = 3;
  envelope_quality_lines.n_quality_lines = 3;
  envelope_result.env_crit_index = trace_into(1, oil.nc(), z, 0.0);
  trace_into(2, oil.nc(), z, 0.25);
  trace_into(3, oil.nc(), z, 0.5);
  trace_into(4, oil.nc(), z, 0.75);
  ASSERT_GT(envelope_result.env_npts(1), 20);
  ASSERT_GT(envelope_result.env_crit_index, 0);
  set_reservoir(373.15);
  plot_phase_envelope();

  const DrawnChart c = read_chart();
  ASSERT_EQ(c.curves.size(), 6u);  // envelope, 3 quality lines, reservoir line, critical mark
  EXPECT_DOUBLE_EQ(c.y_min, 0.0);
  EXPECT_TRUE(has_text(c, "Temperature (K)"));
  EXPECT_TRUE(has_text(c, "Pressure (bar)"));

  const fs::path png = dir_ / "envelope_chart.png";
  ASSERT_EQ(save_frame_png(main_widgets.tabs.graphics_frame_1, png.string()), 0);
  EXPECT_GT(fs::file_size(png), 5000u);
  // VARNOK_CHART_COPY names a file to keep the picture in, for a look by eye.
  if (const char* keep = std::getenv("VARNOK_CHART_COPY")) {
    std::error_code ec;
    fs::copy_file(png, keep, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << keep;
  }
}

}  // namespace
}  // namespace varnok

namespace varnok {
namespace {

// The first note of a line that ends short; empty when there is none.
testing::drawn_end_note read_note() {
  const std::vector<testing::drawn_end_note> notes = testing::drawn_end_notes();
  return notes.empty() ? testing::drawn_end_note{} : notes.front();
}

// A main line that could not be continued: the chart marks its last point
// with the reason the report gives, in the display units, and a replay of
// the report's text marks it again; a line that ended as lines end has no
// such note.
TEST_F(EnvelopeChart, LineThatEndsShortIsMarkedWithTheReportsReason) {
  const std::string note =
      " The line ends here: beyond it a phase would lie on a root of the equation of state that "
      "is not its stable one";
  app_settings.p_unit = 3;  // bar
  set_line(1, kEnvelope);
  envelope_result.env_end_short = 4;
  envelope_result.env_end_t = 390.0;  // K
  envelope_result.env_end_p = 14.80;  // atm
  plot_phase_envelope();
  double p_bar = 0.0;
  p_to_disp(3, 14.80, p_bar);
  auto expect_mark = [](const DrawnChart& c, double t, double p) {
    const DrawnCurve* stroke = nullptr;
    for (const DrawnCurve& d : c.curves)
      if (d.colour == 2 && d.points.size() == 2) stroke = &d;
    ASSERT_NE(stroke, nullptr);
    EXPECT_NEAR(stroke->points[1].first, t, 1e-6);
    EXPECT_NEAR(stroke->points[1].second, p, 1e-6);
    EXPECT_EQ(c.marker_colour, 2);
  };
  expect_mark(read_chart(), 390.0, p_bar);
  EXPECT_EQ(read_note().text, note);

  envelope_result.env_end_short = 0;
  plot_phase_envelope();
  EXPECT_TRUE(read_note().lines.empty());

  // The report's note, wrapped over two records as the log keeps it.
  reset_log();
  std::string text = envelope_report("K", "bar", kEnvelope, 0);
  text.insert(text.find("\n PVT input"),
              "\n The phase envelope line ends at 390.00 K, 15.00 bar: beyond it a phase would "
              "lie on a\n root of the equation of state that is not its stable one\n");
  put_log_entry(1, text);
  deallocate_task(1);
  replay_envelope_log(1);
  allocate_task(1);
  expect_mark(read_chart(), 390.0, 15.0);
  EXPECT_EQ(read_note().text, note);
}

// The note shows whole inside the chart's frame, in lines the font the
// frame paints in measures, wherever the line ends on the chart: at the
// right edge of the axes, at their lower left corner, at the top; in the
// window of the first size and a wide one.
TEST_F(EnvelopeChart, NoteOfALineThatEndsShortShowsWhole) {
  const std::string note =
      " The line ends here: no point beyond it converges to equal fugacities, with the step "
      "shortened or another variable held";
  const struct {
    int width, height;
    double t, p;  // K, atm: where the line ends
  } cases[] = {{1024, 768, 400.0, 40.0}, {1024, 768, 250.0, 10.0}, {1024, 768, 360.0, 80.0},
               {1600, 1000, 400.0, 40.0}, {1600, 1000, 390.0, 15.0}};
  set_line(1, kEnvelope);
  envelope_result.env_end_short = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " px, end at " + std::to_string(c.t) + " K, " +
                 std::to_string(c.p) + " atm");
    if (c.width != 1024) {
      ASSERT_NO_FATAL_FAILURE(resize_window(c.width, c.height));
    }
    envelope_result.env_end_t = c.t;
    envelope_result.env_end_p = c.p;
    plot_phase_envelope();
    const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
    ASSERT_NE(list, nullptr);
    const testing::drawn_end_note drawn = read_note();
    EXPECT_EQ(drawn.text, note);
    ASSERT_GE(drawn.lines.size(), 1u);
    const double sx = list->width / std::fabs(list->x2 - list->x1);
    const double sy = list->height / std::fabs(list->y2 - list->y1);
    for (const Primitive* line : drawn.lines) {
      QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
      const double pixel_height = line->char_height * sy;
      font.setPixelSize(std::max(1, int(std::lround(pixel_height))));
      const QFontMetricsF metrics(font);
      const double left = (line->at.x - list->x1) * sx;
      const double right = left + metrics.horizontalAdvance(QString::fromStdString(line->text));
      const double base = (list->y2 - line->at.y) * sy;  // pixels from the top
      EXPECT_GE(left, 0.0) << line->text;
      EXPECT_LE(right, double(list->width)) << line->text;
      EXPECT_GE(base - metrics.ascent(), 0.0) << line->text;
      EXPECT_LE(base + metrics.descent(), double(list->height)) << line->text;
    }
  }
}

// The plain and the capillary line end at nearly the same point, each for
// its own reason: both notes are drawn, whole inside the frame and clear of
// each other, wherever on the chart that point lies (they were drawn over
// each other, unreadable).
TEST_F(EnvelopeChart, NotesOfTwoLinesEndingTogetherStandApart) {
  set_line(1, kEnvelope);
  set_line(2, kLiquid);
  set_line(3, kVapour);
  envelope_result.env_end_short = 1;
  envelope_result.env_cap_end_short = 4;
  const std::vector<std::string> want = {
      " The line ends here: " + std::string(envelope_end_reason(1)),
      " The line ends here: " + std::string(envelope_end_reason(4))};
  const double ends[][2] = {{390.0, 15.0}, {250.0, 10.0}, {360.0, 80.0}, {300.0, 100.0}};
  envelope_chart_setup setup = current_envelope_chart_setup();
  setup.capillary = true;
  for (const auto& end : ends) {
    SCOPED_TRACE(std::to_string(end[0]) + " K, " + std::to_string(end[1]) + " atm");
    envelope_result.env_end_t = end[0];
    envelope_result.env_end_p = end[1];
    envelope_result.env_cap_end_t = end[0] + 0.05;
    envelope_result.env_cap_end_p = end[1] * 1.01;
    plot_phase_envelope(setup);
    const DisplayList* list = display_list(main_widgets.tabs.graphics_frame_1);
    ASSERT_NE(list, nullptr);
    // Each note's box in the frame's pixels.
    struct box {
      std::string text;
      double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    };
    std::vector<box> notes;
    const double sx = list->width / std::fabs(list->x2 - list->x1);
    const double sy = list->height / std::fabs(list->y2 - list->y1);
    for (const testing::drawn_end_note& n : testing::drawn_end_notes()) {
      box& b = notes.emplace_back();
      b.text = n.text;
      for (const Primitive* p : n.lines) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(std::max(1, int(std::lround(p->char_height * sy))));
        const QFontMetricsF metrics(font);
        const double left = (p->at.x - list->x1) * sx, base = (list->y2 - p->at.y) * sy;
        b.left = std::min(b.left, left);
        b.right =
            std::max(b.right, left + metrics.horizontalAdvance(QString::fromStdString(p->text)));
        b.top = std::min(b.top, base - metrics.ascent());
        b.bottom = std::max(b.bottom, base + metrics.descent());
      }
    }
    ASSERT_EQ(notes.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(notes[k].text, want[k]);
      EXPECT_GE(notes[k].left, 0.0);
      EXPECT_LE(notes[k].right, double(list->width));
      EXPECT_GE(notes[k].top, 0.0);
      EXPECT_LE(notes[k].bottom, double(list->height));
    }
    const box &a = notes[0], &b = notes[1];
    EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
        << a.left << "-" << a.right << " x " << a.top << "-" << a.bottom << " and " << b.left
        << "-" << b.right << " x " << b.top << "-" << b.bottom << " px";
  }
}

// The notes the chart draws, each its lines joined, in drawing order.
std::vector<std::string> read_notes() {
  std::vector<std::string> notes;
  for (const testing::drawn_end_note& n : testing::drawn_end_notes()) notes.push_back(n.text);
  return notes;
}

// Every way a line can end: the report names a line that ends short with
// its reason, and the chart, live and replayed from the report's text,
// draws a note for each such line, the plain line's and the capillary
// line's; a line that ends as lines end has none. So too where the plain
// line has a single point (a single component's) and only the capillary
// line is drawn: that chart showed nothing.
TEST_F(EnvelopeChart, EveryLineThatEndsShortHasItsNoteLiveAndReplayed) {
  reset_log();
  list_log_categories();
  app_settings.ncomp = 2;
  app_settings.eos_code = 1;
  app_settings.task_index = 1;
  app_settings.feed_type = 1;
  feed_tables.sel_oil = 1;
  crit_grid_text(1, 1) = "C1";
  crit_grid_text(2, 1) = "C2";
  capillary_switch = true;
  int entry = 0;
  const int last = static_cast<int>(envelope_end::stable_beside);
  for (int value = 0; value <= last; ++value) {
    const envelope_end why = static_cast<envelope_end>(value);
    const int code = envelope_end_code(why);
    for (const bool single_point : {false, true}) {
      const std::string what =
          "end " + std::to_string(value) + (single_point ? ", plain line of one point" : "");
      ASSERT_EQ(code != 0, envelope_ended_short(why)) << what;
      ASSERT_EQ(envelope_end_reason(code).empty(), code == 0) << what;
      allocate_task(1);
      for (int k = 1; k <= 20; ++k) envelope_result.env_npts(k) = 0;
      envelope_result.env_split.fill(0);
      envelope_result.env_crit_index = 0;
      set_line(1, single_point ? Curve{{185.0, 1.0}} : kEnvelope);
      set_line(2, kLiquid);
      set_line(3, kVapour);
      envelope_result.env_end_short = code;
      envelope_result.env_end_t = 390.0;
      envelope_result.env_end_p = 15.0;
      envelope_result.env_cap_end_short = code;
      envelope_result.env_cap_end_t = 345.0;
      envelope_result.env_cap_end_p = 66.0;
      std::vector<std::string> want;
      const std::string note = " The line ends here: " + std::string(envelope_end_reason(code));
      if (code != 0 && !single_point) want.push_back(note);
      if (code != 0) want.push_back(note);
      graphics_clear_frame(main_widgets.tabs.graphics_frame_1);
      write_task_report(0);  // draws the run's chart
      ASSERT_EQ(results_log.log_counts(1), ++entry) << what;
      const DrawnChart run = read_chart();
      ASSERT_NE(run.list, nullptr) << what;
      EXPECT_EQ(read_notes(), want) << what;
      ASSERT_GE(run.curves.size(), 2u) << what;
      deallocate_task(1);

      graphics_clear_frame(main_widgets.tabs.graphics_frame_1);
      replay_envelope_log(entry);
      const DrawnChart replayed = read_chart();
      ASSERT_NE(replayed.list, nullptr) << what;
      EXPECT_EQ(read_notes(), want) << what;
      EXPECT_EQ(replayed.texts, run.texts) << what;
      ASSERT_EQ(replayed.curves.size(), run.curves.size()) << what;
      for (std::size_t i = 0; i < run.curves.size(); ++i) {
        const Curve want_curve(run.curves[i].points.begin(), run.curves[i].points.end());
        expect_curve(replayed.curves[i], want_curve, run.curves[i].colour,
                     what + ", curve " + std::to_string(i + 1), 1e-2);
      }
    }
  }
  allocate_task(1);
}

}  // namespace
}  // namespace varnok
