/*
 * Readies a page for a chart and draws the axes, titles and marks that go on it. open_result_chart
 * has to come first, because it creates and activates the frame that the drawing calls then work
 * in. draw_result_axes follows and sets the scaling by which axis values are placed. Frame handles
 * stay in slots owned by main_widgets or the caller, with 0 once a chart has been erased.
 */
#include "tasks/result_chart.h"

#include <algorithm>
#include <cmath>

#include "platform/chart_kit.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"

namespace varnok {

// Each handle is zeroed along with its widget, because open_result_chart erases whatever its slot
// still holds before it makes a new frame.
void erase_result_charts() {
  main_widgets_record& mw = main_widgets;
  for (int i = 1; i <= kResultSlots; ++i) {
    GMERASEWIDGET(mw.result_widgets(i));
    mw.result_widgets(i) = 0;
    mw.result_frames(i) = 0;
  }
  for (int* frame : {&mw.tabs.graphics_frame_1, &mw.tabs.graphics_frame_2}) {
    GMERASEWIDGET(*frame);
    *frame = 0;
  }
}

void open_result_chart(int page, int& frame_slot, int frame_code) {
  GMERASEWIDGET(frame_slot);
  WidgetInfo page_info;
  GMENQWIDGETINFO(page, page_info);
  const int w = page_info.width;
  const int h = page_info.height;
  frame_slot = GMCREATEGRAPHICSFRAME(page, 1, 1, w, h, 1.0, double(w), 1.0, double(h), 0, 0, 0, 5,
                                     frame_code);
  GMACTIVATEGRAPHICSFRAME(frame_slot);
  WidgetInfo frame_info;
  GMENQWIDGETINFO(frame_slot, frame_info);
  // Colour 10 is set for this fill alone; what is drawn next starts from colour 1.
  GSETLINECOLOUR(10);
  GFILLRECT(double(frame_info.x), double(frame_info.y), double(frame_info.x + frame_info.width),
            double(frame_info.y + frame_info.height), 0, 0);
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
}

void widen_axis_range(double& lo, double& hi) {
  if (!std::isfinite(lo) && !std::isfinite(hi)) {
    lo = 0.0;
    hi = 1.0;
    return;
  }
  if (!std::isfinite(lo)) lo = hi;
  if (!std::isfinite(hi)) hi = lo;
  if (hi < lo) std::swap(lo, hi);
  if (hi > lo) return;
  // After the swap only equal ends get here. They move apart by 5% of their size, or by 1 at zero:
  // 200..200 becomes 190..210, and 0..0 becomes -1..1.
  const double half = lo == 0.0 ? 1.0 : 0.05 * std::fabs(lo);
  lo -= half;
  hi += half;
}

void draw_result_axes(double x_lo, double x_hi, double y_lo, double y_hi, int scaling) {
  draw_result_axes(x_lo, x_hi, y_lo, y_hi, scaling, scaling);
}

void draw_result_axes(double x_lo, double x_hi, double y_lo, double y_hi, int x_scaling,
                      int y_scaling) {
  widen_axis_range(x_lo, x_hi);
  widen_axis_range(y_lo, y_hi);
  double fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
  GGENQPLOTFRAME(fx1, fx2, fy1, fy2);
  double cw = 0, ch = 0;
  // The margins follow the current character size, so the font must be set before this. With ch =
  // 20 and a frame 800 wide, the x axis is 800 - 13 * 20 = 540 long.
  GENQCHARATTRIBS(cw, ch);
  // Room on the left and below for the tick labels and the axis titles.
  GGSETAXESPOS(1, 7 * cw, 5 * ch, (fx2 - fx1) - 13 * ch, 1);
  GGSETAXESSCALING(x_scaling, 10, x_lo, x_hi, 1);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGDRAWAXES(kChartAxisStyle, 32760, 32760, 1);
  GGSETAXESPOS(1, 7 * cw, 5 * ch, (fy2 - fy1) - 10 * ch, 2);
  GGSETAXESSCALING(y_scaling, 10, y_lo, y_hi, 2);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGDRAWAXES(kChartAxisStyle, 32759, 32759, 2);
}

void draw_axis_title(std::string_view title, double distance, int axis, std::size_t width) {
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGDRAWAXESTITLE(padded_text(title, width), distance, axis, -1, 0);
}

void draw_chart_title(std::string_view title, std::size_t width) {
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGDRAWGRAPHTITLE(padded_text(title, width), 0, 1);
}

void draw_critical_mark(double x, double y) {
  GSETCHARSIZEPOINT_INT(kChartMarkPoints);
  GSETLINECOLOUR(2);
  // GDRAWMARKER takes no position, so this stroke, only 0.001 axis units tall, serves to bring the
  // pen to the point.
  const GraphPoint stroke[2] = {{x, y}, {x, y + 0.001}};
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRAPHPOLYLINE(2, stroke);
  GDRAWMARKER(0);  // at the pen, the end of the stroke
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
}

void set_page_tab_title(int page, std::string_view title) {
  WidgetProp prop;
  // The properties are read first so that writing them back changes nothing but the title.
  GMENQWIDGETPROP(page, prop);
  prop.title = std::string(title);
  GMSETWIDGETPROP(page, prop);
}

std::string padded_text(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, std::min(text.size(), n)));
  out.resize(n, ' ');
  return out;
}

}  // namespace varnok
