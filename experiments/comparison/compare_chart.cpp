/*
 * Draws one comparison chart: the simulated series as a line and the measured series as markers,
 * on axes wide enough for both. The input is cut at the first empty row and checked for two points
 * per series before any widget is created. The ranges found then set the axes of a new panel in
 * the main tab box. The panel and frame handles stay in main_widgets under the chart number, which
 * is how the next comparison run finds and erases them.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "experiments/comparison/compare_experiments.h"
#include "platform/chart_kit.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"

namespace varnok {

namespace {

// Kit codes of the comparison charts.
constexpr int kLinearScaling = 32596;
constexpr int kCharMode = 32761;
constexpr int kAxisStyle = 32569;
constexpr int kGridStyle = 32568;
constexpr int kSideBelow = 32760;  // x axis ticks and labels
constexpr int kSideLeft = 32759;   // y axis ticks and labels
constexpr int kFontPoints = 16;
constexpr int kSimColour = 7;
constexpr int kMeasColour = 2;
constexpr int kMarker = 7;
constexpr int kBackground = 10;
constexpr int kMaxPoints = 1000;

// Leading points whose x + y is not below 1e-12.
std::vector<GraphPoint> series(std::span<const double> x, std::span<const double> y) {
  std::vector<GraphPoint> points;
  // The spans may differ in length: compare_experiments passes kExpRows x values with 100 y
  // values, so the shortest span sets the limit.
  const std::size_t n = std::min({x.size(), y.size(), std::size_t(kMaxPoints)});
  for (std::size_t i = 0; i < n; ++i) {
    // Rows behind the data are zero, so the first zero sum marks the end. A NaN sum compares false
    // and stays in the series; range_of skips the NaN itself.
    if (x[i] + y[i] < 1e-12) break;
    points.push_back({x[i], y[i]});
  }
  return points;
}

void range_of(const std::vector<GraphPoint>& p, bool of_x, double& lo, double& hi) {
  // The inverted infinities survive when no value is finite, and compare_axis_limits recognises
  // that case by them.
  lo = std::numeric_limits<double>::infinity();
  hi = -std::numeric_limits<double>::infinity();
  for (const GraphPoint& q : p) {
    const double v = of_x ? q.x : q.y;
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

}  // namespace

// Adds a 2.5 % margin around both series. With 100 to 300 and 80 to 250, lo is 80 - 2 = 78, and hi
// is 300 + 0.025 * 250 = 306.25, the upper margin being taken from the smaller maximum.
void compare_axis_limits(double min1, double max1, double min2, double max2, double& lo,
                         double& hi) {
  // A series with no finite value takes the other's range.
  if (!std::isfinite(min1)) min1 = min2, max1 = max2;
  if (!std::isfinite(min2)) min2 = min1, max2 = max1;
  // Still infinite after both exchanges means that neither series has a finite value.
  if (!std::isfinite(min1)) {
    lo = 0.0;
    hi = 1.0;
    return;
  }
  const double least = std::min(min1, min2);
  lo = least - 0.025 * std::fabs(least);
  hi = std::max(max1, max2) + 0.025 * std::fabs(std::min(max1, max2));
  // A margin in percent vanishes at zero: two series of zeros give 0 to 0, widened here to -1 to
  // 1. A constant 50 already has 48.75 to 51.25.
  if (hi <= lo) {
    const double widen = lo == 0.0 ? 1.0 : 0.01 * std::fabs(lo);
    lo -= widen;
    hi += widen;
  }
}

void plot_experiment_compare(int k, std::span<const double> x1, std::span<const double> y1,
                             std::span<const double> x2, std::span<const double> y2,
                             std::string_view title, std::string_view x_title,
                             std::string_view y_title) {
  if (k < 1 || k > kCompareCharts) return;
  const std::vector<GraphPoint> sim = series(x1, y1);
  const std::vector<GraphPoint> meas = series(x2, y2);
  // Leaving before the panel is created means that a property with a single row adds no empty
  // page.
  if (sim.size() < 2 || meas.size() < 2) return;
  double xmin1, xmax1, ymin1, ymax1, xmin2, xmax2, ymin2, ymax2;
  range_of(sim, true, xmin1, xmax1);
  range_of(sim, false, ymin1, ymax1);
  range_of(meas, true, xmin2, xmax2);
  range_of(meas, false, ymin2, ymax2);

  // The page: a new panel of the main tab box.
  main_widgets_record& mw = main_widgets;
  WidgetProp box;
  GMENQWIDGETPROP(mw.tabs.tab_box, box);
  const int page = GMCREATEPANEL(mw.tabs.tab_box, 1, 1, box.width, box.height - 24, "Graphics");
  mw.result_widgets(k) = page;
  WidgetInfo page_info;
  GMENQWIDGETINFO(page, page_info);
  const int w = page_info.width, h = page_info.height;
  const int frame =
      GMCREATEGRAPHICSFRAME(page, 1, 1, w, h, 1.0, double(w), 1.0, double(h), 0, 0, 0, 5, 0);
  mw.result_frames(k) = frame;
  GMACTIVATEGRAPHICSFRAME(frame);
  WidgetInfo frame_info;
  GMENQWIDGETINFO(frame, frame_info);

  GSETLINECOLOUR(kBackground);
  // The background has to be filled before the axes and curves, or it would cover them.
  GFILLRECT(double(frame_info.x), double(frame_info.y), double(frame_info.x + frame_info.width),
            double(frame_info.y + frame_info.height), 0, 0);
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(kFontPoints);
  double fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
  GGENQPLOTFRAME(fx1, fx2, fy1, fy2);
  double cw = 0, ch = 0;
  // The axis offsets and lengths below are multiples of the character size, so the font must be
  // set before this query.
  GENQCHARATTRIBS(cw, ch);

  double lo = 0.0, hi = 1.0;
  GGSETAXESPOS(1, 7 * cw, 5 * ch, (fx2 - fx1) - 13 * ch, 1);
  // lo and hi serve both axes in turn, so the x scaling must be set before the y limits overwrite
  // them.
  compare_axis_limits(xmin1, xmax1, xmin2, xmax2, lo, hi);
  GGSETAXESSCALING(kLinearScaling, 10, lo, hi, 1);
  GGSETGRAPHCHARMODE(kCharMode);
  GGDRAWAXES(kAxisStyle, kSideBelow, kSideBelow, 1);

  GGSETAXESPOS(1, 7 * cw, 5 * ch, (fy2 - fy1) - 10 * ch, 2);
  compare_axis_limits(ymin1, ymax1, ymin2, ymax2, lo, hi);
  GGSETAXESSCALING(kLinearScaling, 10, lo, hi, 2);
  GGSETGRAPHCHARMODE(kCharMode);
  GGDRAWAXES(kAxisStyle, kSideLeft, kSideLeft, 2);

  GSETLINECOLOUR(kSimColour);
  GGADDGRAPHPOLYLINE(int(sim.size()), sim);
  GSETLINECOLOUR(1);
  GGSETGRAPHCHARMODE(kCharMode);
  GGADDGRID(0, 0, kGridStyle, kGridStyle);
  GSETLINECOLOUR(kMeasColour);
  GGSETGRAPHCHARMODE(kCharMode);
  // The markers come after the line and the grid, so that measured points stay visible on top.
  GGADDGRAPHMARKERS(int(meas.size()), meas, kMarker, 0);
  GSETLINECOLOUR(1);

  WidgetProp label;
  GMENQWIDGETPROP(page, label);
  label.title = std::string(title);
  GMSETWIDGETPROP(page, label);

  GGSETGRAPHCHARMODE(kCharMode);
  GGDRAWAXESTITLE(x_title, 20.0, 1, -1, 0);
  GGSETGRAPHCHARMODE(kCharMode);
  GGDRAWAXESTITLE(y_title, 30.0, 2, -1, 0);
  GFLUSHGRAPHICS();
}

}  // namespace varnok
