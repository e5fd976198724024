#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/chart_kit.h"
#include "platform/display_list.h"
#include "platform/frame_bridge.h"
#include "platform/graphics_kit.h"
#include "platform/graphics_paint.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;

constexpr int kFrame = 9101;
constexpr int kWidth = 800, kHeight = 600;

std::string padded(const std::string& s, std::size_t n) {
  std::string out = s;
  out.resize(n, ' ');
  return out;
}

std::vector<const Primitive*> items_of(const DisplayList& list, Primitive::Kind kind) {
  std::vector<const Primitive*> found;
  for (const Primitive& p : list.items)
    if (p.kind == kind) found.push_back(&p);
  return found;
}

struct ChartGeometry {
  double cw = 0, ch = 0, fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
};

// Simulated pressures 100..500 against a curve, measured points off the curve.
const std::vector<GraphPoint> kSimulated = {
    {100, 700}, {200, 720}, {300, 740}, {400, 750}, {500, 760}};
const std::vector<GraphPoint> kSecond = {{100, 690}, {500, 770}};
const std::vector<GraphPoint> kMeasured = {{150, 760}, {250, 690}, {450, 700}};

// A comparison chart as the result charts draw it.
ChartGeometry draw_chart() {
  ChartGeometry g;
  graphics_select_frame(kFrame);
  GSETLINECOLOUR(10);
  GFILLRECT(1, 1, kWidth, kHeight, 0, 0);
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(16);
  GGENQPLOTFRAME(g.fx1, g.fx2, g.fy1, g.fy2);
  GENQCHARATTRIBS(g.cw, g.ch);
  GGSETAXESPOS(1, 7 * g.cw, 5 * g.ch, (g.fx2 - g.fx1) - 13 * g.ch, 1);
  GGSETAXESSCALING(32596, 10, 0.0, 500.0, 1);
  GGSETGRAPHCHARMODE(32761);
  GGDRAWAXES(32569, 32760, 32760, 1);
  GGSETAXESPOS(1, 7 * g.cw, 5 * g.ch, (g.fy2 - g.fy1) - 10 * g.ch, 2);
  GGSETAXESSCALING(32596, 10, 672.75, 778.75, 2);
  GGSETGRAPHCHARMODE(32761);
  GGDRAWAXES(32569, 32759, 32759, 2);
  GSETLINECOLOUR(7);
  GGSETGRAPHCHARMODE(32761);
  GGADDGRAPHPOLYLINE(int(kSimulated.size()), kSimulated);
  GSETLINECOLOUR(5);
  GGADDGRAPHPOLYLINE(int(kSecond.size()), kSecond);
  GSETLINECOLOUR(1);
  GGSETGRAPHCHARMODE(32761);
  GGADDGRID(0, 0, 32568, 32568);
  GSETLINECOLOUR(2);
  GGSETGRAPHCHARMODE(32761);
  GGADDGRAPHMARKERS(int(kMeasured.size()), kMeasured, 7, 0);
  GSETLINECOLOUR(1);
  GGSETGRAPHCHARMODE(32761);
  GGDRAWAXESTITLE(padded("Pressure [bar]", 100), 20.0, 1, -1, 0);
  GGSETGRAPHCHARMODE(32761);
  GGDRAWAXESTITLE(padded("Cell density [kg/m3]", 100), 30.0, 2, -1, 0);
  GGSETGRAPHCHARMODE(32761);
  GGDRAWGRAPHTITLE(padded("Swelling test", 30), 0, 1);
  GFLUSHGRAPHICS();
  return g;
}

int repaints = 0;
int repainted_frame = 0;
void count_repaint(int frame) {
  ++repaints;
  repainted_frame = frame;
}

class ChartKit : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics_frame_created(kFrame, kWidth, kHeight);
    repaints = 0;
    set_frame_repaint_hook(count_repaint);
  }
  void TearDown() override {
    set_frame_repaint_hook(nullptr);
    graphics_frame_erased(kFrame);
  }
};

TEST_F(ChartKit, ChartGivesItsDisplayList) {
  graphics_select_frame(kFrame);
  GMOVETO2D(10, 10);
  GLINETO2D(20, 20);  // hidden by the clearing fill that follows
  const ChartGeometry g = draw_chart();
  const DisplayList* list = display_list(kFrame);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(repainted_frame, kFrame);

  // The plot frame is the frame's window; 16-point characters in 1:1 world units.
  EXPECT_DOUBLE_EQ(g.fx1, 1.0);
  EXPECT_DOUBLE_EQ(g.fx2, kWidth);
  EXPECT_DOUBLE_EQ(g.fy2, kHeight);
  EXPECT_NEAR(g.ch, 16.0 * 96.0 / 72.0, 0.1);
  EXPECT_NEAR(g.cw, g.ch, 0.1);

  ASSERT_FALSE(list->items.empty());
  EXPECT_EQ(list->items.front().kind, Primitive::Kind::fill_rect);
  EXPECT_EQ(list->items.front().colour, 10);
  EXPECT_TRUE(items_of(*list, Primitive::Kind::line).empty());

  const auto axes = items_of(*list, Primitive::Kind::axis);
  ASSERT_EQ(axes.size(), 2u);
  const Primitive& x_axis = *axes[0];
  const Primitive& y_axis = *axes[1];
  EXPECT_EQ(x_axis.axis, 1);
  EXPECT_EQ(x_axis.axis_min, 0.0);
  EXPECT_EQ(x_axis.axis_max, 500.0);
  ASSERT_EQ(x_axis.ticks.size(), 11u);
  EXPECT_EQ(x_axis.ticks[0].label, "0");
  EXPECT_EQ(x_axis.ticks[1].label, "50");
  EXPECT_EQ(x_axis.ticks[10].label, "500");
  EXPECT_EQ(x_axis.label_side, -1);  // below
  const double x0 = g.fx1 + 7 * g.cw, y0 = g.fy1 + 5 * g.ch;
  const double x_len = (g.fx2 - g.fx1) - 13 * g.ch, y_len = (g.fy2 - g.fy1) - 10 * g.ch;
  EXPECT_DOUBLE_EQ(x_axis.points[0].x, x0);
  EXPECT_DOUBLE_EQ(x_axis.points[1].x, x0 + x_len);
  EXPECT_DOUBLE_EQ(x_axis.points[0].y, y0);
  EXPECT_EQ(y_axis.axis, 2);
  EXPECT_EQ(y_axis.label_side, 1);  // left
  // 672.75 to 778.75 in steps of 10: 680 to 770.
  ASSERT_EQ(y_axis.ticks.size(), 10u);
  EXPECT_EQ(y_axis.ticks[0].label, "680");
  EXPECT_NEAR(y_axis.ticks[9].at.y, y0 + (770 - 672.75) / 106.0 * y_len, 1e-9);

  const auto curves = items_of(*list, Primitive::Kind::polyline);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0]->colour, 7);
  EXPECT_EQ(curves[1]->colour, 5);
  ASSERT_EQ(curves[0]->points.size(), kSimulated.size());
  // (300, 740) lies at 3/5 of the x axis and (740 - 672.75)/106 of the y axis.
  EXPECT_NEAR(curves[0]->points[2].x, x0 + 0.6 * x_len, 1e-9);
  EXPECT_NEAR(curves[0]->points[2].y, y0 + (740 - 672.75) / 106.0 * y_len, 1e-9);

  const auto grids = items_of(*list, Primitive::Kind::grid);
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0]->points.size(), 2u * (11 + 10));  // a line at every tick

  const auto markers = items_of(*list, Primitive::Kind::markers);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0]->colour, 2);
  EXPECT_EQ(markers[0]->marker, 7);
  EXPECT_EQ(markers[0]->points.size(), kMeasured.size());

  const auto texts = items_of(*list, Primitive::Kind::text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->text, "Pressure [bar]");
  EXPECT_EQ(texts[1]->text, "Cell density [kg/m3]");
  EXPECT_EQ(texts[1]->angle, 90.0);
  EXPECT_EQ(texts[2]->text, "Swelling test");
  // Titles sit outside the axes, clear of the tick labels, inside the frame.
  EXPECT_LT(texts[0]->at.y, y0 - 2 * g.ch);
  EXPECT_GT(texts[0]->at.y, g.fy1);
  EXPECT_LT(texts[1]->at.x, x0 - 3 * g.cw);
  EXPECT_GT(texts[1]->at.x, g.fx1);
  EXPECT_GT(texts[2]->at.y, y0 + y_len);
  EXPECT_LT(texts[2]->at.y, g.fy2);

  // Redrawn in place, the clearing fill keeps the list from growing.
  const std::size_t size = list->items.size();
  draw_chart();
  EXPECT_EQ(display_list(kFrame)->items.size(), size);
}

TEST_F(ChartKit, ChartPaintsIntoAPng) {
  draw_chart();
  const fs::path png = fs::temp_directory_path() / "varnok_chart_test.png";
  fs::remove(png);
  ASSERT_EQ(save_frame_png(kFrame, png.string()), 0);
  ASSERT_TRUE(fs::exists(png));
  EXPECT_GT(fs::file_size(png), 1000u);
  fs::remove(png);

  std::vector<unsigned int> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(render_frame_pixels(kFrame, 0, 0, rgb, w, h));
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  auto pixel = [&](double wx, double wy) {
    // World 1..w and 1..h over the pixels, y upwards.
    const int px = int(std::lround((wx - 1.0) / (kWidth - 1.0) * kWidth));
    const int py = int(std::lround(kHeight - (wy - 1.0) / (kHeight - 1.0) * kHeight));
    return rgb[std::size_t(py) * w + px];
  };
  auto near_colour = [&](double wx, double wy, auto is_colour) {
    const int cx = int(std::lround((wx - 1.0) / (kWidth - 1.0) * kWidth));
    const int cy = int(std::lround(kHeight - (wy - 1.0) / (kHeight - 1.0) * kHeight));
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (is_colour(rgb[std::size_t(cy + dy) * w + cx + dx])) return true;
    return false;
  };
  auto blue = [](unsigned int c) {
    return (c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80;
  };
  const DisplayList* list = display_list(kFrame);
  const auto curve = items_of(*list, Primitive::Kind::polyline)[0];
  // Midway along the first segment of the blue curve.
  const WorldPoint a = curve->points[0], b = curve->points[1];
  EXPECT_TRUE(near_colour(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), blue));
  // A measured point is a filled red square; the corner is background.
  const WorldPoint m = items_of(*list, Primitive::Kind::markers)[0]->points[0];
  EXPECT_EQ(pixel(m.x, m.y), graphics_colour_rgb(2));
  EXPECT_EQ(rgb[2 * w + 2], 0xFFFFFFu);
}

TEST_F(ChartKit, CriticalPointMarkSitsAtTheEndOfItsPolyline) {
  draw_chart();
  GSETCHARSIZEPOINT_INT(12);
  GSETLINECOLOUR(2);
  const std::vector<GraphPoint> mark = {{300, 740}, {300, 740.001}};
  GGADDGRAPHPOLYLINE(2, mark);
  GDRAWMARKER(0);
  const Primitive& last = display_list(kFrame)->items.back();
  const Primitive& line = display_list(kFrame)->items[display_list(kFrame)->items.size() - 2];
  EXPECT_EQ(last.kind, Primitive::Kind::markers);
  EXPECT_EQ(last.marker, 0);
  EXPECT_EQ(last.colour, 2);
  EXPECT_NEAR(last.char_height, 16.0, 0.1);  // 12 points
  ASSERT_EQ(last.points.size(), 1u);
  EXPECT_DOUBLE_EQ(last.points[0].y, line.points[1].y);
  EXPECT_DOUBLE_EQ(last.points[0].x, line.points[1].x);
}

TEST_F(ChartKit, BadPointsAndFlatAxesStayFinite) {
  graphics_select_frame(kFrame);
  // An axis of no extent is opened around its value; nothing goes infinite.
  GGSETAXESSCALING(32596, 10, 5.0, 5.0, 1);
  GGSETAXESSCALING(32596, 10, 0.0, 1.0, 2);
  const double nan = std::nan("");
  const std::vector<GraphPoint> pts = {{5, 0.1}, {5, 0.2}, {nan, 0.3}, {5, 0.4}, {5, 0.5}};
  GGADDGRAPHPOLYLINE(5, pts);
  // A count beyond the list draws what the list holds.
  GGADDGRAPHMARKERS(50, pts, 7, 0);
  const DisplayList* list = display_list(kFrame);
  const auto curves = items_of(*list, Primitive::Kind::polyline);
  ASSERT_EQ(curves.size(), 2u);  // split at the NaN
  for (const Primitive* c : curves)
    for (const WorldPoint& p : c->points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_EQ(items_of(*list, Primitive::Kind::markers)[0]->points.size(), 4u);
  GGADDGRAPHPOLYLINE(0, pts);
  EXPECT_EQ(items_of(*list, Primitive::Kind::polyline).size(), 2u);
}

TEST(GraphicsFrames, MissingFramesAreHarmlessAndErrorsGoToTheErrorFile) {
  const fs::path log = fs::temp_directory_path() / "varnok_gino_error_test.txt";
  fs::remove(log);
  GSETERRORTRAP(1);
  GSETERRORFILENAME(padded(log.string(), 300));
  GSETMAXERRORLIMIT(2);

  graphics_select_frame(424242);  // never created
  EXPECT_EQ(graphics_current_frame(), 0);
  EXPECT_EQ(display_list(424242), nullptr);
  GLINETO2D(5, 5);
  GDRAWMARKER(7);
  GGDRAWAXES(32569, 32760, 32760, 1);  // third error: past the limit
  GFLUSHGRAPHICS();

  graphics_frame_created(kFrame + 1, 100, 50);
  graphics_select_frame(kFrame + 1);
  EXPECT_EQ(graphics_current_frame(), kFrame + 1);
  graphics_frame_erased(kFrame + 1);
  EXPECT_EQ(graphics_current_frame(), 0);
  EXPECT_EQ(save_frame_png(kFrame + 1, (fs::temp_directory_path() / "none.png").string()), 1);

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("no graphics frame"), std::string::npos);
  GSETERRORTRAP(0);
  fs::remove(log);
}

struct TickCase {
  double min, max;
  double step;
  std::string first, second, last;
  std::size_t count;
};

// Ticks stand at multiples of a round step, 1, 2, 2.5 or 5 times a power of
// ten, the one nearest to a tenth of the span; each label shows its value
// with no more decimals than the step needs; the grid has a line at each.
TEST(ChartKitTicks, TicksStandAtRoundSteps) {
  const TickCase cases[] = {
      {0.0, 1.0, 0.1, "0.0", "0.1", "1.0", 11},
      {-5.0, 2.0, 0.5, "-5.0", "-4.5", "2.0", 15},
      {1.0, 100.0, 10.0, "10", "20", "100", 10},
      {1.0, 40.0, 5.0, "5", "10", "40", 8},
      {0.9, 1.0, 0.01, "0.90", "0.91", "1.00", 11},
      {672.75, 778.75, 10.0, "680", "690", "770", 10},
      {309.0, 539.0, 25.0, "325", "350", "525", 9},
      {0.0, 2e7, 2e6, "0", "2e+06", "2e+07", 11},
      {300.0, 100.0, 20.0, "300", "280", "100", 11},
  };
  // Wide enough for every label to stand at its tick.
  graphics_frame_created(kFrame + 2, 1200, 300);
  for (const TickCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << " to " << c.max);
    graphics_clear_frame(kFrame + 2);
    graphics_select_frame(kFrame + 2);
    GGSETAXESPOS(1, 50.0, 50.0, 1100.0, 1);
    GGSETAXESSCALING(32596, 10, c.min, c.max, 1);
    GGDRAWAXES(32569, 32760, 32760, 1);
    GGSETAXESPOS(1, 50.0, 50.0, 200.0, 2);
    GGSETAXESSCALING(32596, 10, 0.0, 1.0, 2);
    GGADDGRID(0, 0, 32568, 32568);
    const DisplayList& list = *display_list(kFrame + 2);
    const Primitive& axis = list.items.front();
    ASSERT_EQ(axis.ticks.size(), c.count);
    EXPECT_EQ(axis.ticks.front().label, c.first);
    EXPECT_EQ(axis.ticks[1].label, c.second);
    EXPECT_EQ(axis.ticks.back().label, c.last);
    const double lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    std::vector<double> grid_x;
    const Primitive& grid = list.items.back();
    for (std::size_t i = 0; i + 1 < grid.points.size(); i += 2)
      if (grid.points[i].x == grid.points[i + 1].x) grid_x.push_back(grid.points[i].x);
    ASSERT_EQ(grid_x.size(), c.count);
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
      const AxisTick& t = axis.ticks[i];
      const double multiple = t.value / c.step;
      EXPECT_NEAR(multiple, std::round(multiple), 1e-9) << t.label;
      EXPECT_GE(t.value, lo - 1e-9 * c.step);
      EXPECT_LE(t.value, hi + 1e-9 * c.step);
      EXPECT_NEAR(std::stod(t.label), t.value, 1e-9 * c.step);
      // Placed where the axis puts its value (the axis begins 50 beyond the
      // frame's left edge, 1).
      EXPECT_NEAR(t.at.x, 51.0 + (t.value - c.min) / (c.max - c.min) * 1100.0, 1e-6);
      EXPECT_NEAR(grid_x[i], t.at.x, 1e-6) << t.label;
    }
  }
  graphics_frame_erased(kFrame + 2);
}

// Labels on a short axis that would run together take a coarser round step
// instead: every tick keeps its label, the labels as the frame paints them
// stand a blank or more apart, and the grid follows the ticks; an axis with
// room keeps the step nearest a tenth of its span.
TEST(ChartKitLabels, CrowdedLabelsTakeACoarserStep) {
  struct Case {
    int width;
    double min, max;
    double natural_step;  // nearest a tenth of the span
    bool coarser;
  };
  const Case cases[] = {{1200, 0.0, 500.0, 50.0, false},
                        {400, 1000.25, 5000.75, 500.0, true},
                        {300, 0.0, 1.0, 0.1, true},
                        {450, 150.0, 600.0, 50.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " px, " << c.min << " to " << c.max);
    graphics_frame_created(kFrame + 3, c.width, 300);
    graphics_select_frame(kFrame + 3);
    GSETCHARSIZEPOINT_INT(16);
    GGSETAXESPOS(1, 50.0, 50.0, c.width - 100.0, 1);
    GGSETAXESSCALING(32596, 10, c.min, c.max, 1);
    GGDRAWAXES(32569, 32760, 32760, 1);
    GGSETAXESPOS(1, 50.0, 50.0, 200.0, 2);
    GGSETAXESSCALING(32596, 10, 0.0, 1.0, 2);
    GGADDGRID(0, 0, 32568, 32568);
    const DisplayList& list = *display_list(kFrame + 3);
    const Primitive& axis = list.items.front();
    ASSERT_GE(axis.ticks.size(), 2u);
    const double step = axis.ticks[1].value - axis.ticks[0].value;
    EXPECT_EQ(step > c.natural_step * (1 + 1e-9), c.coarser) << "step " << step;
    const double pixel_height = axis.char_height;  // world units are pixels here
    const double blank = painted_text_pixels(" ", pixel_height);
    for (std::size_t i = 0; i + 1 < axis.ticks.size(); ++i) {
      const AxisTick& a = axis.ticks[i];
      const AxisTick& b = axis.ticks[i + 1];
      ASSERT_FALSE(a.label.empty() || b.label.empty()) << "tick " << i;
      const double gap = (b.at.x - a.at.x) - 0.5 * painted_text_pixels(a.label, pixel_height) -
                         0.5 * painted_text_pixels(b.label, pixel_height);
      EXPECT_GE(gap, blank) << a.label << " and " << b.label;
    }
    std::vector<double> grid_x;
    const Primitive& grid = list.items.back();
    for (std::size_t i = 0; i + 1 < grid.points.size(); i += 2)
      if (grid.points[i].x == grid.points[i + 1].x) grid_x.push_back(grid.points[i].x);
    ASSERT_EQ(grid_x.size(), axis.ticks.size());
    for (std::size_t i = 0; i < grid_x.size(); ++i)
      EXPECT_NEAR(grid_x[i], axis.ticks[i].at.x, 1e-9) << axis.ticks[i].label;
    graphics_frame_erased(kFrame + 3);
  }
}

}  // namespace
}  // namespace varnok
