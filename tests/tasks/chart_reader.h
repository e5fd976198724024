// Reads a result chart's display list back in axis values, for the chart tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/display_list.h"
#include "platform/gui_kit.h"

namespace varnok::chart_test {

using Curve = std::vector<std::pair<double, double>>;

// What a frame shows, its points turned from world positions into axis values. A null list means
// the frame has no display list; if either axis is missing, list is set but the ranges stay 0 and
// the vectors empty.
struct DrawnChart {
  const DisplayList* list = nullptr;
  double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
  struct Line {
    int colour = 0;
    Curve points;
  };
  struct Marks {
    int colour = 0;
    int marker = 0;
    double char_height = 0;
    Curve points;
  };
  std::vector<Line> curves;  // polylines in drawing order
  std::vector<Marks> markers;
  std::vector<std::string> texts;
  // Parallel to texts: the same index gives the height of that text.
  std::vector<double> text_heights;
  int grids = 0;
  bool has_text(const std::string& t) const {
    for (const std::string& s : texts)
      if (s == t) return true;
    return false;
  }
};

inline DrawnChart read_chart(int frame) {
  DrawnChart c;
  c.list = display_list(frame);
  if (!c.list) return c;
  const Primitive* ax = nullptr;
  const Primitive* ay = nullptr;
  // Axis 1 goes to ax, any other number to ay; among several of one direction the last in the list
  // sets the scale.
  for (const Primitive& p : c.list->items)
    if (p.kind == Primitive::Kind::axis) (p.axis == 1 ? ax : ay) = &p;
  if (!ax || !ay) return c;
  c.x_min = ax->axis_min;
  c.x_max = ax->axis_max;
  c.y_min = ay->axis_min;
  c.y_max = ay->axis_max;
  // Interpolates linearly, taking an axis's first point as its minimum and its second as its
  // maximum, so the two must differ. With world x from 10 to 110 standing for 250 to 400, a point
  // at 60 gives fx 0.5 and the value 325.
  auto value = [&](const WorldPoint& w) {
    const double fx = (w.x - ax->points[0].x) / (ax->points[1].x - ax->points[0].x);
    const double fy = (w.y - ay->points[0].y) / (ay->points[1].y - ay->points[0].y);
    return std::make_pair(c.x_min + fx * (c.x_max - c.x_min), c.y_min + fy * (c.y_max - c.y_min));
  };
  // A second pass, so the curves convert wherever the axes stand in the list.
  for (const Primitive& p : c.list->items) {
    if (p.kind == Primitive::Kind::polyline) {
      DrawnChart::Line d{p.colour, {}};
      for (const WorldPoint& w : p.points) d.points.push_back(value(w));
      c.curves.push_back(std::move(d));
    } else if (p.kind == Primitive::Kind::text) {
      c.texts.push_back(p.text);
      c.text_heights.push_back(p.char_height);
    } else if (p.kind == Primitive::Kind::grid) {
      ++c.grids;
    } else if (p.kind == Primitive::Kind::markers) {
      DrawnChart::Marks m{p.colour, p.marker, p.char_height, {}};
      for (const WorldPoint& w : p.points) m.points.push_back(value(w));
      c.markers.push_back(std::move(m));
    }
  }
  return c;
}

inline std::string tab_title(int page) {
  WidgetProp prop;
  GMENQWIDGETPROP(page, prop);
  return prop.title;
}

}  // namespace varnok::chart_test
