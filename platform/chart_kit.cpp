#include "platform/chart_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/display_list.h"
#include "platform/graphics_kit.h"
#include "platform/graphics_paint.h"

namespace varnok {
namespace {

constexpr int kLeftSide = 32759;
constexpr int kRightSide = 32760;
constexpr int kMaxIntervals = 1000;
// Sizes relative to the character height.
constexpr double kTick = 0.5;
constexpr double kLabelGap = 0.3;
// Room between neighbouring labels: across an x axis's labels, and the
// pitch of a y axis's labels.
constexpr double kLabelSpace = 0.5;
constexpr double kLabelPitch = 1.2;

struct AxisState {
  bool positioned = false;
  double origin_x = 0.0, origin_y = 0.0;  // world
  double length = 0.0;                    // world
  double min = 0.0, max = 1.0;
  int intervals = 10;
  double step = 0.0;          // tick step the axis was drawn with, 0 until drawn
  int label_side = 0;         // 0 until drawn: the default side
  double label_extent = 0.0;  // world units from the axis line to the labels' far edge
};

struct ChartState {
  AxisState axes[3];
  int char_mode = 0;
};

ChartState& chart() {
  static ChartState s;
  return s;
}

bool plot_frame(double& x1, double& x2, double& y1, double& y2) {
  return graphics_frame_limits(graphics_current_frame(), x1, x2, y1, y2);
}

// The axis as set, or a default placement inside the plot frame.
AxisState& axis_state(int axis) {
  AxisState& a = chart().axes[axis];
  if (!a.positioned) {
    double x1 = 0, x2 = 1, y1 = 0, y2 = 1;
    plot_frame(x1, x2, y1, y2);
    a.origin_x = x1 + 0.1 * (x2 - x1);
    a.origin_y = y1 + 0.1 * (y2 - y1);
    a.length = 0.8 * (axis == 1 ? x2 - x1 : y2 - y1);
  }
  return a;
}

bool valid_axis(int axis, const char* asked_by) {
  if (axis == 1 || axis == 2) return true;
  graphics_internal::report_error(std::string(asked_by) + ": invalid axis " + std::to_string(axis));
  return false;
}

int default_side(int axis) { return axis == 1 ? -1 : 1; }

int side_of(int code, int axis) {
  if (code == kLeftSide) return 1;
  if (code == kRightSide) return -1;
  return default_side(axis);
}

// World offset of one unit towards a side: left of +x is +y, left of +y is -x.
WorldPoint side_vector(int axis, int side) {
  return axis == 1 ? WorldPoint{0.0, double(side)} : WorldPoint{-double(side), 0.0};
}

WorldPoint to_world(const GraphPoint& p) {
  const AxisState& ax = axis_state(1);
  const AxisState& ay = axis_state(2);
  return {ax.origin_x + (p.x - ax.min) / (ax.max - ax.min) * ax.length,
          ay.origin_y + (p.y - ay.min) / (ay.max - ay.min) * ay.length};
}

WorldPoint on_axis(int axis, double value) {
  const AxisState& a = axis_state(axis);
  const double along = (value - a.min) / (a.max - a.min) * a.length;
  return axis == 1 ? WorldPoint{a.origin_x + along, a.origin_y}
                   : WorldPoint{a.origin_x, a.origin_y + along};
}

// Round steps: 1, 2, 2.5 or 5 times a power of ten.
constexpr double kRoundSteps[] = {1.0, 2.0, 2.5, 5.0, 10.0};

// The round step nearest to the span over the intervals asked for.
double round_step(double span, int intervals) {
  const double rough = span / intervals;
  if (!(rough > 0.0) || !std::isfinite(rough)) return 0.0;
  const double decade = std::pow(10.0, std::floor(std::log10(rough)));
  double best = decade;
  for (double m : kRoundSteps) {
    const double step = m * decade;
    if (std::fabs(std::log(step / rough)) < std::fabs(std::log(best / rough))) best = step;
  }
  return best;
}

// The next round step above step.
double coarser_step(double step) {
  const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  for (double m : kRoundSteps)
    if (m * decade > step * (1.0 + 1e-9)) return m * decade;
  return 10.0 * decade;
}

// Tick values at the given step, or at the axis's own step (the one it was
// drawn with, else the round step for its span and intervals); the ends of
// the axis get a tick only where they fall on the step.
std::vector<double> tick_values(const AxisState& a, double& step, double at_step = 0.0) {
  const double lo = std::min(a.min, a.max), hi = std::max(a.min, a.max);
  step = at_step > 0.0 ? at_step : a.step > 0.0 ? a.step : round_step(hi - lo, a.intervals);
  std::vector<double> values;
  if (!(step > 0.0)) return {a.min, a.max};
  // A tick that misses an end by rounding alone still stands at it.
  const double slack = 1e-9 * step;
  const double first = std::ceil((lo - slack) / step);
  const double last = std::floor((hi + slack) / step);
  for (double k = first; k <= last && values.size() <= std::size_t(kMaxIntervals); k += 1.0) {
    const double v = k * step;
    values.push_back(std::fabs(v) < slack ? 0.0 : v);
  }
  if (a.min > a.max) std::reverse(values.begin(), values.end());
  return values;
}

std::string format_value(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // No "-0.0" for a value that rounds to zero.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// Fewest decimals that place every label within 2 % of an interval of its tick.
std::vector<std::string> tick_labels(const std::vector<double>& values, double step) {
  std::vector<std::string> labels;
  double biggest = 0.0;
  for (double v : values) biggest = std::max(biggest, std::fabs(v));
  const double interval = std::fabs(step);
  if (biggest >= 1e7 || interval < 1e-6) {
    for (double v : values) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.4g", std::fabs(v) < 1e-9 * interval ? 0.0 : v);
      labels.emplace_back(buf);
    }
    return labels;
  }
  int decimals = 0;
  for (; decimals < 6; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    bool close = true;
    for (double v : values)
      if (std::fabs(std::round(v * scale) / scale - v) > 0.02 * interval) close = false;
    if (close) break;
  }
  for (double v : values) labels.push_back(format_value(v, decimals));
  return labels;
}

std::string without_trailing_blanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// Width of a label as the frame paints it, in world units.
double label_width(const std::string& label, double char_height) {
  return painted_text_pixels(label, char_height / graphics_internal::world_per_pixel_y()) *
         graphics_internal::world_per_pixel_x();
}

// Whether labels at the ticks stand clear of each other: on an x axis the
// widest half of each neighbouring pair plus a space between them, on a y
// axis a pitch of lines.
bool labels_clear(int axis, const std::vector<AxisTick>& ticks, double char_height) {
  for (std::size_t i = 0; i + 1 < ticks.size(); ++i) {
    const double apart = axis == 1 ? std::fabs(ticks[i + 1].at.x - ticks[i].at.x)
                                   : std::fabs(ticks[i + 1].at.y - ticks[i].at.y);
    const double needed = axis == 1 ? 0.5 * (label_width(ticks[i].label, char_height) +
                                             label_width(ticks[i + 1].label, char_height)) +
                                          kLabelSpace * char_height
                                    : kLabelPitch * char_height;
    if (apart < needed) return false;
  }
  return true;
}

// Ticks and labels at the round step for the axis's span and intervals, or
// at the next coarser round step while neighbouring labels would run into
// each other; the step taken is kept for the grid.
std::vector<AxisTick> axis_ticks(int axis, AxisState& a, double char_height) {
  double step = 0.0;
  std::vector<AxisTick> ticks;
  const double span = std::fabs(a.max - a.min);
  for (double at_step = round_step(span, a.intervals);;) {
    const std::vector<double> values = tick_values(a, step, at_step);
    const std::vector<std::string> labels = tick_labels(values, step);
    ticks.clear();
    for (std::size_t i = 0; i < values.size(); ++i)
      ticks.push_back({on_axis(axis, values[i]), values[i], labels[i]});
    // A step beyond the span leaves at most one tick, which runs into nothing.
    if (!(step > 0.0) || ticks.size() < 2 || labels_clear(axis, ticks, char_height)) break;
    at_step = coarser_step(step);
  }
  a.step = step;
  return ticks;
}

}  // namespace

void graph_point_world(double x, double y, double& world_x, double& world_y) {
  const WorldPoint w = to_world({x, y});
  world_x = w.x;
  world_y = w.y;
}

void graph_axes_box(double& x1, double& x2, double& y1, double& y2) {
  const AxisState& ax = axis_state(1);
  const AxisState& ay = axis_state(2);
  x1 = ax.origin_x;
  x2 = ax.origin_x + ax.length;
  y1 = ay.origin_y;
  y2 = ay.origin_y + ay.length;
}

void GRAF_F90_mp_GGENQPLOTFRAME(double& x1, double& x2, double& y1, double& y2) {
  if (!plot_frame(x1, x2, y1, y2)) {
    x1 = x2 = y1 = y2 = 0.0;
    graphics_internal::report_error("GGENQPLOTFRAME: no graphics frame is active");
  }
}

void GRAF_F90_mp_GGSETAXESPOS(int position, double origin_x, double origin_y, double length,
                              int axis) {
  if (!valid_axis(axis, "GGSETAXESPOS")) return;
  if (!std::isfinite(origin_x) || !std::isfinite(origin_y) || !std::isfinite(length)) {
    graphics_internal::report_error("GGSETAXESPOS: invalid position");
    return;
  }
  AxisState& a = chart().axes[axis];
  if (position == 1) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    plot_frame(x1, x2, y1, y2);
    origin_x += x1;
    origin_y += y1;
  }
  a.positioned = true;
  a.origin_x = origin_x;
  a.origin_y = origin_y;
  a.length = length;
}

void GRAF_F90_mp_GGSETAXESSCALING(int, int intervals, double min, double max, int axis) {
  if (!valid_axis(axis, "GGSETAXESSCALING")) return;
  if (!std::isfinite(min) || !std::isfinite(max)) {
    graphics_internal::report_error("GGSETAXESSCALING: invalid limits");
    return;
  }
  // An axis of no extent would put every point at infinity: open it around
  // its value.
  if (min == max) {
    const double half = min == 0.0 ? 1.0 : 0.1 * std::fabs(min);
    min -= half;
    max += half;
  }
  AxisState& a = chart().axes[axis];
  a.min = min;
  a.max = max;
  a.intervals = std::clamp(intervals, 1, kMaxIntervals);
  a.step = 0.0;
}

void GRAF_F90_mp_GGSETGRAPHCHARMODE(int mode) { chart().char_mode = mode; }

void GRAF_F90_mp_GGDRAWAXES(int, int tick_side, int label_side, int axis) {
  if (!valid_axis(axis, "GGDRAWAXES")) return;
  AxisState& a = axis_state(axis);
  Primitive p = graphics_internal::styled(Primitive::Kind::axis);
  p.axis = axis;
  p.axis_min = a.min;
  p.axis_max = a.max;
  p.intervals = a.intervals;
  p.tick_side = side_of(tick_side, axis);
  p.label_side = side_of(label_side, axis);
  p.points = {on_axis(axis, a.min), on_axis(axis, a.max)};
  const double ch = p.char_height;
  p.ticks = axis_ticks(axis, a, ch);
  double widest = 0.0;
  for (const AxisTick& t : p.ticks) widest = std::max(widest, label_width(t.label, ch));
  a.label_side = p.label_side;
  a.label_extent = axis == 1 ? (kTick + kLabelGap + 1.0) * ch : (kTick + kLabelGap) * ch + widest;
  graphics_internal::add(std::move(p), "GGDRAWAXES");
}

void GRAF_F90_mp_GGADDGRID(int, int, int, int) {
  const AxisState& ax = axis_state(1);
  const AxisState& ay = axis_state(2);
  Primitive p = graphics_internal::styled(Primitive::Kind::grid);
  p.dash = 1;
  const double x_lo = ax.origin_x, x_hi = ax.origin_x + ax.length;
  const double y_lo = ay.origin_y, y_hi = ay.origin_y + ay.length;
  // A line at every tick of either axis.
  double step = 0.0;
  for (double v : tick_values(ax, step)) {
    const double x = on_axis(1, v).x;
    p.points.push_back({x, y_lo});
    p.points.push_back({x, y_hi});
  }
  for (double v : tick_values(ay, step)) {
    const double y = on_axis(2, v).y;
    p.points.push_back({x_lo, y});
    p.points.push_back({x_hi, y});
  }
  graphics_internal::add(std::move(p), "GGADDGRID");
}

void GRAF_F90_mp_GGADDGRAPHPOLYLINE(int n, const GraphPoint* points) {
  if (n <= 0 || !points) return;
  Primitive run = graphics_internal::styled(Primitive::Kind::polyline);
  auto flush = [&run] {
    if (!run.points.empty()) {
      graphics_internal::set_pen(run.points.back());
      Primitive next = run;
      next.points.clear();
      graphics_internal::add(std::move(run), "GGADDGRAPHPOLYLINE");
      run = std::move(next);
    }
  };
  for (int i = 0; i < n; ++i) {
    if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
      run.points.push_back(to_world(points[i]));
    else
      flush();
  }
  flush();
}

void GRAF_F90_mp_GGADDGRAPHPOLYLINE(int n, const std::vector<GraphPoint>& points) {
  GRAF_F90_mp_GGADDGRAPHPOLYLINE(std::min<int>(n, int(points.size())), points.data());
}

void GRAF_F90_mp_GGADDGRAPHMARKERS(int n, const GraphPoint* points, int marker, int) {
  if (n <= 0 || !points) return;
  Primitive p = graphics_internal::styled(Primitive::Kind::markers);
  p.marker = marker;
  for (int i = 0; i < n; ++i)
    if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
      p.points.push_back(to_world(points[i]));
  if (p.points.empty()) return;
  graphics_internal::set_pen(p.points.back());
  graphics_internal::add(std::move(p), "GGADDGRAPHMARKERS");
}

void GRAF_F90_mp_GGADDGRAPHMARKERS(int n, const std::vector<GraphPoint>& points, int marker,
                                   int code) {
  GRAF_F90_mp_GGADDGRAPHMARKERS(std::min<int>(n, int(points.size())), points.data(), marker, code);
}

void GRAF_F90_mp_GGDRAWAXESTITLE(std::string_view title, double distance, int axis, int side, int) {
  if (!valid_axis(axis, "GGDRAWAXESTITLE")) return;
  const AxisState& a = axis_state(axis);
  Primitive p = graphics_internal::styled(Primitive::Kind::text);
  p.text = without_trailing_blanks(title);
  p.align = TextAlign::centre;
  p.vertical_centre = true;
  p.angle = axis == 1 ? 0.0 : 90.0;
  // Side -1 is the side of the axis's labels, +1 the other one.
  const int label_side = a.label_side != 0 ? a.label_side : default_side(axis);
  const int towards = side == 1 ? -label_side : label_side;
  const double ch = p.char_height;
  const double clear = (towards == label_side ? a.label_extent : 0.0) + kLabelGap * ch;
  const double off = std::max(std::isfinite(distance) ? distance : 0.0, clear) + 0.5 * ch;
  const WorldPoint mid = on_axis(axis, 0.5 * (a.min + a.max));
  const WorldPoint v = side_vector(axis, towards);
  p.at = {mid.x + v.x * off, mid.y + v.y * off};
  graphics_internal::add(std::move(p), "GGDRAWAXESTITLE");
}

void GRAF_F90_mp_GGDRAWGRAPHTITLE(std::string_view title, int, int) {
  const AxisState& ax = axis_state(1);
  const AxisState& ay = axis_state(2);
  Primitive p = graphics_internal::styled(Primitive::Kind::text);
  p.text = without_trailing_blanks(title);
  p.align = TextAlign::centre;
  p.at = {ax.origin_x + 0.5 * ax.length, ay.origin_y + ay.length + 1.0 * p.char_height};
  graphics_internal::add(std::move(p), "GGDRAWGRAPHTITLE");
}

}  // namespace varnok
