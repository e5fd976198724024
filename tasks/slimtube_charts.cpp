#include "tasks/slimtube_charts.h"

#include <algorithm>
#include <random>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "miscibility/slimtube_run.h"
#include "platform/chart_kit.h"
#include "platform/display_list.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "tasks/replay_text.h"
#include "tasks/report_fields.h"
#include "tasks/report_units.h"
#include "tasks/result_chart.h"
#include "tasks/results_log.h"
#include "thermo/fluid_record.h"

namespace varnok {

namespace {

constexpr int kSlimtubeCategory = 10;
constexpr std::size_t kAxisTitleWidth = 30;
constexpr std::size_t kChartTitleWidth = 50;
constexpr int kRecoveryScalingX = 32594;
constexpr int kProfileGridX = 32569;
constexpr int kProfileGridY = 32566;
// The ln(K) chart's legend: 12-point names of at most 16 characters (down
// to 8 points and 6 characters for many components) within 40 % of the
// frame's width, a stroke of 2 character heights, rows 1.3 character
// heights apart.
constexpr int kLegendFontPoints = 12;
constexpr std::size_t kLegendNameChars = 16;
constexpr std::size_t kLegendLeastChars = 6;
constexpr double kLegendShare = 0.4;
constexpr double kLegendStroke = 2.0;
constexpr double kLegendRowHeight = 1.3;
constexpr double kLegendCharWidth = 0.6;  // average width of a name character

// The simulator keeps its profiles by component and cell, cells 0..n with
// cell 0 the upstream ghost; the charts read them by cell (1..n) and
// component. Both meet here only.
double cell_ln_k(int cell, int component) { return lnk_profile(component, cell); }
double cell_sgas(int cell) { return sg_profile(cell); }

// Cells and components the profiles hold values for, within what is asked.
void profile_extent(int cells, int ncomp, int& n_cells, int& n_comp) {
  n_cells = 0;
  n_comp = 0;
  if (!lnk_profile.allocated || !sg_profile.allocated) return;
  if (lnk_profile.lo > 1 || sg_profile.lo > 1) return;
  n_cells = std::min({cells, lnk_profile.hi, sg_profile.hi});
  n_comp = std::clamp(std::min(ncomp, lnk_profile.nc), 0, 40);
}

std::mt19937& jitter_generator() {
  static std::mt19937 gen(20261215u);
  return gen;
}

bool frame_exists(int frame) { return frame != 0 && display_list(frame) != nullptr; }

// Clears the current frame over the rectangle of `frame`.
void clear_over(int frame) {
  WidgetInfo info;
  GMENQWIDGETINFO(frame, info);
  GSETLINECOLOUR(10);
  GFILLRECT(double(info.x), double(info.y), double(info.x + info.width),
            double(info.y + info.height), 0, 0);
}

// The colour of component j's ln(K) curve: colours 10 (the background) and
// 14 (a very light grey) would not show.
int component_colour(int j) { return j == 10 || j == 14 ? 1 : j; }

std::string legend_name(int j, std::size_t chars) {
  const std::string_view name = trim_blanks(fluid.comp_names[std::size_t(j - 1)]);
  return name.empty() ? std::to_string(j) : std::string(name.substr(0, chars));
}

struct LegendLayout {
  int points = kLegendFontPoints;              // character size
  double char_width = 0.0, char_height = 0.0;  // world units
  int rows = 1;                                // entries per column
  int columns = 0;
  std::size_t name_chars = kLegendNameChars;
  double column_width() const {
    return (kLegendStroke + 1.5) * char_height + double(name_chars) * kLegendCharWidth * char_width;
  }
  double width() const { return columns * column_width(); }
};

// One entry per component, a stroke in its curve's colour and its name, in
// columns down the height of the y axis; many components take smaller
// characters and shorter names, so that the legend keeps within its room.
LegendLayout legend_layout(int n_comp, double height, double room) {
  std::size_t widest = 1;
  for (int j = 1; j <= n_comp; ++j)
    widest = std::max(widest, legend_name(j, kLegendNameChars).size());
  LegendLayout l;
  for (int points : {kLegendFontPoints, 10, 8}) {
    l.points = points;
    GSETCHARSIZEPOINT_INT(points);
    GENQCHARATTRIBS(l.char_width, l.char_height);
    l.rows = std::max(1, int(height / (kLegendRowHeight * l.char_height)));
    l.columns = n_comp <= 0 ? 0 : (n_comp + l.rows - 1) / l.rows;
    const double per_column = l.columns > 0 ? room / l.columns : room;
    const double name_room = per_column - (kLegendStroke + 1.5) * l.char_height;
    const double fit = std::floor(name_room / (kLegendCharWidth * l.char_width));
    l.name_chars = std::min(widest, std::size_t(std::max(fit, 1.0)));
    if (l.name_chars >= std::min<std::size_t>(widest, kLegendLeastChars)) break;
  }
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
  return l;
}

void draw_legend(const LegendLayout& l, int n_comp, double left, double top) {
  GSETCHARSIZEPOINT_INT(l.points);
  for (int j = 1; j <= n_comp; ++j) {
    const int column = (j - 1) / l.rows, row = (j - 1) % l.rows;
    const double x = left + column * l.column_width();
    const double y = top - (row + 0.5) * kLegendRowHeight * l.char_height;
    GSETLINECOLOUR(component_colour(j));
    GMOVETO2D(x, y);
    GLINETO2D(x + kLegendStroke * l.char_height, y);
    GSETLINECOLOUR(1);
    GMOVETO2D(x + (kLegendStroke + 0.5) * l.char_height, y - 0.35 * l.char_height);
    GDRAWTEXT(legend_name(j, l.name_chars));
  }
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
}

// The ln(K) axes as the result charts place theirs, the x axis shortened by
// the legend's room on its right; the legend is drawn there.
void lnk_axes_and_legend(double x_hi, int n_comp) {
  double x_lo = 1.0;
  widen_axis_range(x_lo, x_hi);
  double fx1 = 0, fx2 = 0, fy1 = 0, fy2 = 0;
  GGENQPLOTFRAME(fx1, fx2, fy1, fy2);
  double cw = 0, ch = 0;
  GENQCHARATTRIBS(cw, ch);
  const double frame_w = fx2 - fx1;
  const double y_len = (fy2 - fy1) - 10 * ch;
  const LegendLayout legend = legend_layout(n_comp, y_len, kLegendShare * frame_w);
  const double x_len = frame_w - 7 * cw - 2 * ch - legend.width();
  GGSETAXESPOS(1, 7 * cw, 5 * ch, x_len, 1);
  GGSETAXESSCALING(kChartScaling, 10, x_lo, x_hi, 1);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGDRAWAXES(kChartAxisStyle, 32760, 32760, 1);
  GGSETAXESPOS(1, 7 * cw, 5 * ch, y_len, 2);
  GGSETAXESSCALING(kChartScaling, 10, -5.0, 2.0, 2);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGDRAWAXES(kChartAxisStyle, 32759, 32759, 2);
  draw_legend(legend, n_comp, fx1 + 7 * cw + x_len + 1.5 * ch, fy1 + 5 * ch + y_len);
  GSETLINECOLOUR(1);
}

void profile_grid_and_titles(double x_distance, const char* y_title) {
  GSETLINECOLOUR(1);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRID(kProfileGridX, kProfileGridY, kChartGridStyle, kChartGridStyle);
  draw_axis_title("Cell number", x_distance, 1, kAxisTitleWidth);
  draw_axis_title(y_title, 30.0, 2, kAxisTitleWidth);
}

}  // namespace

void plot_slimtube_recovery(int n, double p_low, double p_high, VecView<double> p,
                            VecView<double> recovery) {
  n = static_cast<int>(std::min<std::ptrdiff_t>({std::ptrdiff_t(n), p.size(), recovery.size()}));
  if (n <= 0) return;
  std::vector<GraphPoint> points;
  for (int i = 1; i <= n; ++i) points.push_back({p(i), recovery(i)});
  if (n == 1) {
    // A second point just beyond the first, so that a line can be drawn.
    const GraphPoint second{p(1) + 0.00001, recovery(1) + 0.00001};
    if (p.size() >= 2 && recovery.size() >= 2) {
      p(2) = second.x;
      recovery(2) = second.y;
    }
    points.push_back(second);
  }
  const int count = static_cast<int>(points.size());

  gui_tab_handles_record& tabs = main_widgets.tabs;
  set_page_tab_title(tabs.graphics_page_1, "Slimtube");
  open_result_chart(tabs.graphics_page_1, tabs.graphics_frame_1, kSlimtubeFrameCode);
  set_page_tab_title(tabs.graphics_page_1, "Recovery vs P");
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
  // Recoveries below the first lie outside the y axis; a p_low equal to
  // p_high or a first recovery of 1 or more is widened there.
  draw_result_axes(p_low, p_high, recovery(1), 1.0, kRecoveryScalingX, kChartScaling);

  GSETLINECOLOUR(1);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRAPHPOLYLINE(count, points);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRAPHMARKERS(count, points, 7, 0);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRID(0, 0, kChartGridStyle, kChartGridStyle);
  draw_axis_title("Pressure (" + report_units::p_name(3) + ")", 20.0, 1, kAxisTitleWidth);
  draw_axis_title("Recovery of OOIP", 20.0, 2, kAxisTitleWidth);
  GFLUSHGRAPHICS();
}

void plot_slimtube_profiles(int& cells_out, int& ncomp_out, double pvi, int frames_exist) {
  const int cells = app_settings.slimtube_cfg.cells;
  cells_out = cells;
  if (cells <= 0) return;
  const int ncomp = app_settings.ncomp;
  ncomp_out = ncomp;
  int n_cells = 0, n_comp = 0;
  profile_extent(cells, ncomp, n_cells, n_comp);
  if (n_cells <= 0) return;  // no run has left profiles to draw

  // ln(K) points, clamped into the fixed y range.
  std::vector<std::vector<GraphPoint>> ln_k(static_cast<std::size_t>(n_comp));
  for (int j = 1; j <= n_comp; ++j)
    for (int k = 1; k <= n_cells; ++k)
      ln_k[std::size_t(j - 1)].push_back(
          {double(k), std::min(std::max(cell_ln_k(k, j) + 0.0001, -5.0), 2.0)});
  // Saturation points with a jitter that keeps a flat profile visible on the axis.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<GraphPoint> sgas;
  for (int k = 1; k <= n_cells; ++k)
    sgas.push_back({double(k), cell_sgas(k) + 0.0005 * unit(jitter_generator())});

  gui_tab_handles_record& tabs = main_widgets.tabs;
  // A redraw whose frames are gone (erased during a pause) makes them anew.
  if (frames_exist == 0 || !frame_exists(tabs.graphics_frame_1) ||
      !frame_exists(tabs.graphics_frame_2)) {
    GMERASEWIDGET(tabs.graphics_frame_1);
    GMERASEWIDGET(tabs.graphics_frame_2);
    tabs.graphics_frame_1 = 0;
    tabs.graphics_frame_2 = 0;
    WidgetInfo page;
    GMENQWIDGETINFO(tabs.graphics_page_1, page);
    const int w = page.width, h = page.height;
    tabs.graphics_frame_1 = GMCREATEGRAPHICSFRAME(tabs.graphics_page_1, 1, 1, w, h, 1.0, double(w),
                                                  1.0, double(h), 0, 0, 0, 5, kSlimtubeFrameCode);
    tabs.graphics_frame_2 = GMCREATEGRAPHICSFRAME(tabs.graphics_page_2, 1, 1, w, h, 1.0, double(w),
                                                  1.0, double(h), 0, 0, 0, 5, kSlimtubeFrameCode);
    set_page_tab_title(tabs.graphics_page_1, "ln(K)");
    set_page_tab_title(tabs.graphics_page_2, "Gas Saturation");
  }

  // Both frames cleared over the first one's rectangle.
  GMACTIVATEGRAPHICSFRAME(tabs.graphics_frame_1);
  clear_over(tabs.graphics_frame_1);
  GMACTIVATEGRAPHICSFRAME(tabs.graphics_frame_2);
  clear_over(tabs.graphics_frame_1);

  const std::string title = "Pore volumes injected (PVI) =" + rep_f(pvi, 8, 2);
  const double x_hi = double(n_cells);

  // ln(K) of every component.
  GMACTIVATEGRAPHICSFRAME(tabs.graphics_frame_1);
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
  lnk_axes_and_legend(x_hi, n_comp);
  draw_chart_title(title, kChartTitleWidth);
  for (int j = 1; j <= n_comp; ++j) {
    GSETLINECOLOUR(component_colour(j));
    GGSETGRAPHCHARMODE(kChartCharMode);
    GGADDGRAPHPOLYLINE(n_cells, ln_k[std::size_t(j - 1)]);
  }
  profile_grid_and_titles(10.0, "ln(K)");
  GFLUSHGRAPHICS();

  // Gas saturation.
  GMACTIVATEGRAPHICSFRAME(tabs.graphics_frame_2);
  GSETLINECOLOUR(1);
  GSETCHARSIZEPOINT_INT(kChartFontPoints);
  draw_result_axes(1.0, x_hi, 0.0, 1.0);
  GSETLINECOLOUR(7);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRAPHPOLYLINE(n_cells, sgas);
  profile_grid_and_titles(20.0, "Gas saturation (Sgas)");
  draw_chart_title(title, kChartTitleWidth);
  GFLUSHGRAPHICS();
}

bool parse_slimtube_text(std::string_view text, std::vector<double>& p,
                         std::vector<double>& recovery, int& p_code) {
  p_code = replay_unit_code(text, "Pressure(", 9, p_unit_names, 3);
  p.clear();
  recovery.clear();
  std::vector<std::vector<double>> columns;
  if (!read_replay_table(text, "Pressure(", 2, columns)) return false;
  p = std::move(columns[0]);
  recovery = std::move(columns[1]);
  return true;
}

void replay_slimtube_log(int e) {
  if (!log_entry_text(kSlimtubeCategory, e, text_buffer)) return;

  std::vector<double> p, recovery;
  int p_code = 1;
  if (!parse_slimtube_text(trim_blanks(text_buffer), p, recovery, p_code)) return;
  const int n = static_cast<int>(p.size());
  if (n == 0) return;
  // Room for the second point of a one-row table.
  p.resize(std::max<std::size_t>(p.size(), 2), 0.0);
  recovery.resize(p.size(), 0.0);

  gui_tab_handles_record& tabs = main_widgets.tabs;
  GMSETWIDGETSTATUS(tabs.graphics_page_1, 1);
  set_page_tab_title(tabs.graphics_page_1, "Slimtube");
  const int saved_p = app_settings.p_unit;
  app_settings.p_unit = p_code;
  plot_slimtube_recovery(n, p[0], p[std::size_t(n - 1)],
                         VecView<double>(p.data(), std::ptrdiff_t(p.size())),
                         VecView<double>(recovery.data(), std::ptrdiff_t(recovery.size())));
  app_settings.p_unit = saved_p;
}

void release_empty_slimtube_pages() {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  const struct {
    int page;
    int& frame;
  } pages[] = {{tabs.graphics_page_1, tabs.graphics_frame_1},
               {tabs.graphics_page_2, tabs.graphics_frame_2}};
  for (const auto& p : pages) {
    if (p.page == 0 || frame_exists(p.frame)) continue;
    p.frame = 0;
    set_page_tab_title(p.page, "Graphics");
  }
}

void bind_slimtube_charts() {
  slimtube_chart_hooks.plot_profiles = [](int& ncells, int& nc, double pvi, int mode) {
    plot_slimtube_profiles(ncells, nc, pvi, mode);
  };
  // The simulator's sixth argument has no use in the chart.
  slimtube_chart_hooks.plot_recovery = [](int n, double axis_min, double axis_max,
                                          Vec<double, 11>& p_disp, Vec<double, 11>& recovery,
                                          int) {
    plot_slimtube_recovery(n, axis_min, axis_max, p_disp.view(), recovery.view());
  };
}

}  // namespace varnok
