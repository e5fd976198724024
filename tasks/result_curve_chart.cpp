#include "tasks/result_curve_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/chart_kit.h"
#include "platform/graphics_kit.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/replay_text.h"
#include "tasks/report_units.h"
#include "tasks/result_chart.h"
#include "tasks/results_log.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

namespace {

constexpr std::size_t kTitleWidth = 30;
constexpr int kSwellingCategory = 6;
constexpr int kMmeCategory = 8;

struct Extent {
  double least = std::numeric_limits<double>::infinity();
  double greatest = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (!std::isfinite(v)) return;
    least = std::min(least, v);
    greatest = std::max(greatest, v);
  }
  bool empty() const { return least > greatest; }
};

// From 0.975 times the smaller of the least value and the lower start value
// to the larger of the greatest value and the upper start value, plus 0.025
// times the smaller of those two.
void axis_range(const Extent& points, double lower_start, double upper_start, double& lo,
                double& hi) {
  const double least = points.empty() ? lower_start : points.least;
  const double greatest = points.empty() ? upper_start : points.greatest;
  lo = 0.975 * std::min(least, lower_start);
  hi = std::max(greatest, upper_start) + 0.025 * std::min(greatest, upper_start);
}

// The upper end moved up to the next multiple of a round step (1, 2 or 5
// times a power of ten, at least a tenth of the span), so that the axis ends
// on a round value: a last gas fraction of 0.991 ends it at 1.
double round_upper_end(double lo, double hi) {
  const double span = hi - lo;
  if (!std::isfinite(span) || span <= 0.0) return hi;
  const double tenth = span / 10.0;
  const double decade = std::pow(10.0, std::floor(std::log10(tenth)));
  double step = 10.0 * decade;
  for (double m : {1.0, 2.0, 5.0})
    if (m * decade >= tenth * (1.0 - 1e-9)) {
      step = m * decade;
      break;
    }
  return std::ceil(hi / step - 1e-9) * step;
}

void draw_titles(const std::string& x_title, const std::string& y_title,
                 const std::string& chart_title) {
  draw_axis_title(x_title, 20.0, 1, kTitleWidth);
  draw_axis_title(y_title, 30.0, 2, kTitleWidth);
  draw_chart_title(chart_title, kTitleWidth);
}

// The entry's text of a category, or none for an entry that does not exist.
bool entry_text(int category, int entry) { return log_entry_text(category, entry, text_buffer); }

}  // namespace

void plot_result_curve(int n, VecView<const double> x, VecView<const double> y) {
  n = static_cast<int>(std::min<std::ptrdiff_t>({std::ptrdiff_t(n), x.size(), y.size()}));
  if (n <= 0) return;  // the old chart stays
  const int task = app_settings.task_index;

  std::vector<GraphPoint> points(static_cast<std::size_t>(n));
  Extent px, py;
  for (int i = 1; i <= n; ++i) {
    points[std::size_t(i - 1)] = {x(i), y(i)};
    px.add(x(i));
    py.add(y(i));
  }

  // The viscosity task with the comparison: the measured viscosities at the same pressures.
  const viscosity_results_record& vr = viscosity_results;
  const bool measured = task == kTaskViscosity && vr.compare;
  std::vector<GraphPoint> measured_points;
  double x_lower = 1000.0, x_upper = 0.0, y_lower = 1000.0, y_upper = 0.0;
  if (measured) {
    const int m = std::min(n, static_cast<int>(vr.mu_exp.size()));
    Extent mx, my;
    for (int i = 1; i <= m; ++i) {
      measured_points.push_back({x(i), vr.mu_exp(i)});
      mx.add(x(i));
      my.add(vr.mu_exp(i));
    }
    if (!mx.empty()) {
      x_lower = mx.least;
      x_upper = mx.greatest;
    }
    if (!my.empty()) {
      y_lower = my.least;
      y_upper = my.greatest;
    }
  }
  double x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
  axis_range(px, x_lower, x_upper, x_lo, x_hi);
  axis_range(py, y_lower, y_upper, y_lo, y_hi);
  // The swelling test's gas fraction ends on a round value, not on the last
  // point's fraction.
  if (task == kTaskSwelling) x_hi = round_upper_end(x_lo, x_hi);

  gui_tab_handles_record& tabs = main_widgets.tabs;
  open_result_chart(tabs.graphics_page_1, tabs.graphics_frame_1);
  draw_result_axes(x_lo, x_hi, y_lo, y_hi);  // a zero span is widened there

  GSETLINECOLOUR(7);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRAPHPOLYLINE(n, points);
  GSETLINECOLOUR(1);
  GGSETGRAPHCHARMODE(kChartCharMode);
  GGADDGRID(0, 0, kChartGridStyle, kChartGridStyle);

  const std::string pressure = "Pressure (" + report_units::p_unit_text() + ")";
  switch (task) {
    case kTaskSwelling: {
      set_page_tab_title(tabs.graphics_page_1, "Swelling test");
      draw_titles("Fraction of gas", pressure, "Swelling test");
      const int ic = swelling_result.swell_crit_index;
      if (ic > 0 && ic <= n) draw_critical_mark(x(ic), y(ic));
      break;
    }
    case kTaskMme:
      set_page_tab_title(tabs.graphics_page_1, "MME simulation");
      GSETLINECOLOUR(1);
      GGSETGRAPHCHARMODE(kChartCharMode);
      GGADDGRAPHMARKERS(n, points, 7, 0);
      draw_titles("Fraction of enrichment gas", "MMP (" + report_units::p_unit_text() + ")",
                  "Minimum Miscibility Enrichment");
      break;
    case kTaskViscosity:
      set_page_tab_title(tabs.graphics_page_1, "Viscosity");
      draw_titles(pressure, "Viscosity [cp]", "Viscosity calculation");
      if (measured) {
        GSETLINECOLOUR(2);
        GGSETGRAPHCHARMODE(kChartCharMode);
        GGADDGRAPHMARKERS(int(measured_points.size()), measured_points, 7, 0);
        GSETLINECOLOUR(1);
      }
      break;
    default:
      break;
  }
  GFLUSHGRAPHICS();
}

void plot_viscosity_curve() {
  const viscosity_results_record& vr = viscosity_results;
  const int n = std::clamp(vr.npts, 0, static_cast<int>(vr.p_atm.size()));
  // The store keeps atm; the chart is drawn in the display unit.
  DynVec<double> p(n), mu(n);
  for (int i = 1; i <= n; ++i) {
    p_to_disp(app_settings.p_unit, vr.p_atm(i), p(i));
    mu(i) = vr.mu_calc(i);
  }
  const int saved_task = app_settings.task_index;
  app_settings.task_index = 12;
  plot_result_curve(n, p.view(), mu.view());
  app_settings.task_index = saved_task;
}

bool parse_mme_text(std::string_view text, std::vector<double>& x, std::vector<double>& y,
                    int& p_code) {
  p_code = replay_unit_code(text, "MMP (", 5, p_unit_names, 3);
  std::vector<std::vector<double>> columns;
  x.clear();
  y.clear();
  if (!read_replay_table(text, "Enr", 2, columns)) return false;
  x = std::move(columns[0]);
  y = std::move(columns[1]);
  return true;
}

bool parse_swelling_text(std::string_view text, std::vector<double>& x, std::vector<double>& y,
                         std::vector<double>& v, int& crit_index, int& p_code) {
  // The unit inside the brackets of "Psat [".
  p_code = replay_unit_code(text, "Psat", 6, p_unit_names, 3);
  crit_index = 0;
  std::vector<std::vector<double>> columns;
  x.clear();
  y.clear();
  v.clear();
  if (!read_replay_table(text, "Gas", 3, columns)) return false;
  x = std::move(columns[0]);
  y = std::move(columns[1]);
  v = std::move(columns[2]);

  // The critical point: the gas fraction of the row labelled "crit"; the
  // first row within 0.001 of it is marked.
  const std::size_t at = text.find("crit");
  if (at == std::string_view::npos) return true;
  const std::size_t line_start = text.rfind('\n', at);
  const std::size_t from = line_start == std::string_view::npos ? 0 : line_start + 1;
  double xc = 0.0;
  if (!leading_numbers(text.substr(from, at - from), 1, &xc)) return true;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i] - xc) < 0.001) {
      crit_index = static_cast<int>(i) + 1;
      break;
    }
  return true;
}

namespace {

// A logged curve drawn on the first graphics page as task `task` in the
// log's pressure unit; the task and the unit are restored afterwards.
void replay_curve(std::string_view tab, int task, int p_code, int n, VecView<const double> x,
                  VecView<const double> y) {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  set_page_tab_title(tabs.graphics_page_1, tab);
  app_settings_record& s = app_settings;
  const int saved_p = s.p_unit;
  s.p_unit = p_code;
  GMSETWIDGETSTATUS(tabs.graphics_page_1, 1);
  const int saved_task = s.task_index;
  s.task_index = task;
  plot_result_curve(n, x, y);
  s.task_index = saved_task;
  s.p_unit = saved_p;
}

}  // namespace

void replay_mme_log(int entry) {
  if (!entry_text(kMmeCategory, entry)) return;
  std::vector<double> x, y;
  int p_code = 1;
  if (!parse_mme_text(text_buffer, x, y, p_code)) return;  // the old chart stays
  if (x.empty()) return;

  const int n = static_cast<int>(x.size());
  replay_curve("MME simulation", 8, p_code, n, VecView<const double>(x.data(), n),
               VecView<const double>(y.data(), n));
}

void plot_swelling_test(int entry) {
  allocate_task(6);
  std::vector<double> x, y, v;
  int crit = 0, p_code = 1;
  const bool parsed =
      entry_text(kSwellingCategory, entry) && parse_swelling_text(text_buffer, x, y, v, crit, p_code);
  const int n = static_cast<int>(x.size());
  if (parsed && n > 0) {
    swelling_result_record& r = swelling_result;
    // The store's arrays hold the rows for the draw.
    if (r.swell_gas_frac.size() < n) r.swell_gas_frac.resize(n);
    if (r.swell_psat.size() < n) r.swell_psat.resize(n);
    if (r.swell_vsat.size() < n) r.swell_vsat.resize(n);
    for (int i = 1; i <= n; ++i) {
      r.swell_gas_frac(i) = x[std::size_t(i - 1)];
      r.swell_psat(i) = y[std::size_t(i - 1)];
      r.swell_vsat(i) = v[std::size_t(i - 1)];
    }
    r.swell_n = n;
    r.swell_crit_index = crit;

    replay_curve("Swelling test", 6, p_code, n, r.swell_gas_frac.view().sub(1, n),
                 r.swell_psat.view().sub(1, n));
  }
  deallocate_task(6);
}

}  // namespace varnok
