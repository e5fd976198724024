// The chart kit: axes with their position and scaling, grids, curves, markers
// and titles, drawn through the graphics kit into the current frame.
//
// The kit's codes keep one meaning each here: every scaling code gives a
// linear axis from the given lower to the given upper value; the axis style
// draws the line, and a tick and a label at every multiple of a round step
// (1, 2, 2.5 or 5 times a power of ten, the one nearest to the span over the
// number of intervals given, or the next coarser one while neighbouring
// labels, as the frame paints them, would run together; the grid follows the
// step taken); a tick or label side of 32759 puts them left of the axis
// direction (a y axis: to the left), 32760 right of it (an x axis: below);
// the grid draws a dotted line at every tick of both axes; the character
// mode is kept and has no visible effect (texts use the graphics kit's size).
// Axis 1 is the x axis, axis 2 the y axis; curves and markers are given in
// axis values and placed through the current axes.
#pragma once

#include <string_view>
#include <vector>

namespace varnok {

struct GraphPoint {
  double x = 0.0;
  double y = 0.0;
};

// World position of the point (x, y) in axis values, through the current
// axes; and the box the axes span, in world units.
void graph_point_world(double x, double y, double& world_x, double& world_y);
void graph_axes_box(double& x1, double& x2, double& y1, double& y2);
// The plot frame: the current frame's world window.
void GRAF_F90_mp_GGENQPLOTFRAME(double& x1, double& x2, double& y1, double& y2);
// Position code 1: origin relative to the plot frame's lower left corner;
// any other code: origin in world coordinates. Length in world units.
void GRAF_F90_mp_GGSETAXESPOS(int position, double origin_x, double origin_y, double length,
                              int axis);
void GRAF_F90_mp_GGSETAXESSCALING(int scaling, int intervals, double min, double max, int axis);
void GRAF_F90_mp_GGSETGRAPHCHARMODE(int mode);
void GRAF_F90_mp_GGDRAWAXES(int style, int tick_side, int label_side, int axis);
void GRAF_F90_mp_GGADDGRID(int x_code, int y_code, int x_style, int y_style);
// The first n points; points that are not finite break the curve.
void GRAF_F90_mp_GGADDGRAPHPOLYLINE(int n, const GraphPoint* points);
void GRAF_F90_mp_GGADDGRAPHPOLYLINE(int n, const std::vector<GraphPoint>& points);
void GRAF_F90_mp_GGADDGRAPHMARKERS(int n, const GraphPoint* points, int marker, int code);
void GRAF_F90_mp_GGADDGRAPHMARKERS(int n, const std::vector<GraphPoint>& points, int marker,
                                   int code);
// Axis title centred along the axis (justification 0), at least `distance`
// world units from it and clear of the tick labels; trailing blanks dropped.
void GRAF_F90_mp_GGDRAWAXESTITLE(std::string_view title, double distance, int axis, int side,
                                 int justification);
// Chart title centred above the axes.
void GRAF_F90_mp_GGDRAWGRAPHTITLE(std::string_view title, int position, int justification);

// Short names.
inline void GGENQPLOTFRAME(double& x1, double& x2, double& y1, double& y2) {
  GRAF_F90_mp_GGENQPLOTFRAME(x1, x2, y1, y2);
}
inline void GGSETAXESPOS(int position, double origin_x, double origin_y, double length, int axis) {
  GRAF_F90_mp_GGSETAXESPOS(position, origin_x, origin_y, length, axis);
}
inline void GGSETAXESSCALING(int scaling, int intervals, double min, double max, int axis) {
  GRAF_F90_mp_GGSETAXESSCALING(scaling, intervals, min, max, axis);
}
inline void GGSETGRAPHCHARMODE(int mode) { GRAF_F90_mp_GGSETGRAPHCHARMODE(mode); }
inline void GGDRAWAXES(int style, int tick_side, int label_side, int axis) {
  GRAF_F90_mp_GGDRAWAXES(style, tick_side, label_side, axis);
}
inline void GGADDGRID(int x_code, int y_code, int x_style, int y_style) {
  GRAF_F90_mp_GGADDGRID(x_code, y_code, x_style, y_style);
}
inline void GGADDGRAPHPOLYLINE(int n, const GraphPoint* points) {
  GRAF_F90_mp_GGADDGRAPHPOLYLINE(n, points);
}
inline void GGADDGRAPHPOLYLINE(int n, const std::vector<GraphPoint>& points) {
  GRAF_F90_mp_GGADDGRAPHPOLYLINE(n, points);
}
inline void GGADDGRAPHMARKERS(int n, const GraphPoint* points, int marker, int code) {
  GRAF_F90_mp_GGADDGRAPHMARKERS(n, points, marker, code);
}
inline void GGADDGRAPHMARKERS(int n, const std::vector<GraphPoint>& points, int marker, int code) {
  GRAF_F90_mp_GGADDGRAPHMARKERS(n, points, marker, code);
}
inline void GGDRAWAXESTITLE(std::string_view title, double distance, int axis, int side,
                            int justification) {
  GRAF_F90_mp_GGDRAWAXESTITLE(title, distance, axis, side, justification);
}
inline void GGDRAWGRAPHTITLE(std::string_view title, int position, int justification) {
  GRAF_F90_mp_GGDRAWGRAPHTITLE(title, position, justification);
}

}  // namespace varnok
