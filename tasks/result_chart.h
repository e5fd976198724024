// The frame, axes, titles and marks that every result chart on the two
// "Graphics" pages shares. A chart is drawn in one call and keeps nothing
// between calls but its frame's handle; each draw throws the page's old chart
// away and builds a new frame over the whole page.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

// Kit codes of the result charts.
inline constexpr int kChartScaling = 32596;   // linear axis, 10 intervals
inline constexpr int kChartCharMode = 32761;  // set before every axis, curve, grid, mark, title
inline constexpr int kChartAxisStyle = 32569;
inline constexpr int kChartGridStyle = 32568;
inline constexpr int kChartFontPoints = 16;
inline constexpr int kChartMarkPoints = 12;  // the critical-point mark

// Erases the comparison charts and the charts of the last task run, so that
// a new run or "Clear graphics" leaves no chart of an earlier run on the
// "Graphics" pages; the pages keep their titles.
void erase_result_charts();

// Erases the chart whose handle is in frame_slot, makes a frame covering
// `page` (its handle goes into frame_slot), makes it current, clears it and
// leaves colour 1 and 16-point characters set. frame_code is the callback of
// a click in the frame (0 for none).
void open_result_chart(int page, int& frame_slot, int frame_code = 0);

// An axis range with no span, an inverted one or a non-finite end cannot be
// scaled: it is widened around its values (or set to 0..1).
void widen_axis_range(double& lo, double& hi);

// Both axes of the current chart at the shared positions, each over its
// range (widened where needed) in 10 intervals.
void draw_result_axes(double x_lo, double x_hi, double y_lo, double y_hi,
                      int scaling = kChartScaling);
// As above, with a scaling code for each axis.
void draw_result_axes(double x_lo, double x_hi, double y_lo, double y_hi, int x_scaling,
                      int y_scaling);

// Axis title (axis 1 x, 2 y) at `distance` from the axis, centred below or
// left of it; chart title above the axes. Texts are padded to `width`.
void draw_axis_title(std::string_view title, double distance, int axis, std::size_t width);
void draw_chart_title(std::string_view title, std::size_t width);

// Mark of a critical point at (x, y) in axis values: a tiny red stroke with a
// filled circle at its end; the colour and character size are set back after.
void draw_critical_mark(double x, double y);

// The tab text of a page.
void set_page_tab_title(int page, std::string_view title);

// The text padded with blanks (or cut) to n characters.
std::string padded_text(std::string_view text, std::size_t n);

}  // namespace varnok
