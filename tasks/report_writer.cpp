#include "tasks/report_writer.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/system_dialogs.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/task_stores.h"
#include "stores/text_page.h"
#include "tasks/envelope_chart.h"
#include "tasks/equilibrium_reports.h"
#include "tasks/miscibility_reports.h"
#include "tasks/pvt_report.h"
#include "tasks/report_fields.h"
#include "tasks/report_units.h"
#include "tasks/result_curve_chart.h"
#include "tasks/results_log.h"
#include "tasks/viscosity_report.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

std::string report_date;

namespace {

void set_save_text(int state) {
  GMSETWIDGETSTATUS(menu_entry(kSaveTextCode), state);
  GMSETWIDGETSTATUS(icon_bar_icon(kSaveTextCode), state);
}
void set_print(int state) {
  GMSETWIDGETSTATUS(menu_entry(kPrintCode), state);
  GMSETWIDGETSTATUS(icon_bar_icon(kPrintCode), state);
}
// The text page and the commands that work on its text.
void text_page_ending() {
  GMSETWIDGETSTATUS(main_widgets.tabs.text_page, 1);
  set_save_text(1);
  set_print(1);
}

// Task 2, two phases: the vapour, when there is one, may become a new
// injection gas.
void offer_vapour_as_gas() {
  const bool x_vapour = flash_phase_is_vapour(1), y_vapour = flash_phase_is_vapour(2);
  if (x_vapour == y_vapour) return;
  const int reply = plain_message_box("Transfer gas composition",
                                      "Save the vapor phase composition as a new injection gas?",
                                      PLAIN_ICON_QUESTION, PLAIN_BUTTONS_YES_NO);
  if (reply != 6) return;
  kept_vapour_composition = y_vapour ? flash_result.flash_y : flash_result.flash_x;
  if (add_injection_gas_hook) add_injection_gas_hook(1);
}

// The result-curve chart of the swelling and MME tasks on the first
// "Graphics" page: n points of the stored pressures p_atm, shown in the
// display unit, against x.
void draw_result_curve(int n, const DynVec<double>& x, const DynVec<double>& p_atm) {
  n = std::clamp(n, 0, static_cast<int>(std::min(x.size(), p_atm.size())));
  std::vector<double> p(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) p[static_cast<std::size_t>(j - 1)] = disp_p(p_atm(j));
  plot_result_curve(n, x.view(), VecView<const double>(p.data(), n));
}

}  // namespace

bool viscosity_chart_ending() {
  if (!viscosity_input.plot_results || viscosity_results.npts <= 2) return false;
  GMSETWIDGETSTATUS(main_widgets.tabs.graphics_page_1, 1);
  plot_viscosity_curve();
  set_print(0);
  return true;
}

namespace {

// The ending of each task: its chart or the text page, and the states of the
// commands that work on them.
void task_ending(int task) {
  switch (task) {
    case kTaskEnvelope:
      set_save_text(1);
      set_print(1);
      GMSETWIDGETSTATUS(main_widgets.tabs.graphics_page_1, 1);
      plot_phase_envelope();
      set_print(0);
      break;
    case kTaskPtFlash:
      if (flash_result.flash_phase_flag == 1) offer_vapour_as_gas();
      text_page_ending();
      break;
    case kTaskSwelling: {
      const swelling_result_record& s = swelling_result;
      set_save_text(1);
      set_print(1);
      GMSETWIDGETSTATUS(main_widgets.tabs.graphics_page_1, 1);
      draw_result_curve(s.swell_n, s.swell_gas_frac, s.swell_psat);
      set_print(0);
      break;
    }
    case kTaskMme: {
      // Two levels make no curve worth a chart.
      const mme_result_record& m = mme_result;
      if (m.mme_n == 2) {
        text_page_ending();
        break;
      }
      GMSETWIDGETSTATUS(main_widgets.tabs.graphics_page_1, 1);
      draw_result_curve(m.mme_n, m.mme_enrichment, m.mme_mmp);
      set_print(0);
      break;
    }
    case kTaskViscosity:
      if (!viscosity_chart_ending()) text_page_ending();
      break;
    default:
      // The flashes but the first, the saturation points, MMP, dispersion,
      // slimtube and PVT simulation.
      text_page_ending();
      break;
  }
}

}  // namespace

std::string report_date_now() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[32] = {};
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d", kDays[t.tm_wday % 7],
                kMonths[t.tm_mon % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  return text;
}

void report_line(std::string_view record) { write_scratch(kReportChannel, record); }

std::vector<std::string> page_lines(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t i = text.find_first_not_of(' '); i != std::string_view::npos;) {
    const std::size_t j = std::min(text.find(' ', i), text.size());
    words.emplace_back(text.substr(i, j - i));
    i = text.find_first_not_of(' ', j);
  }
  // A value keeps its unit on its line.
  auto is_value = [](const std::string& w) {
    return !w.empty() && w.find_first_not_of("0123456789.+-E") == std::string::npos &&
           w.find_first_of("0123456789") != std::string::npos;
  };
  std::vector<std::string> lines;
  std::size_t first = 0;
  while (first < words.size()) {
    std::size_t end = first + 1, size = 1 + words[first].size();
    while (end < words.size() && size + 1 + words[end].size() <= kPageLineChars)
      size += 1 + words[end++].size();
    if (end < words.size() && end - first > 1 && is_value(words[end - 1])) --end;
    std::string line;
    for (std::size_t k = first; k < end; ++k) line += " " + words[k];
    lines.push_back(std::move(line));
    first = end;
  }
  return lines;
}

void report_note(std::string_view text) {
  for (const std::string& line : page_lines(text)) report_line(line + "|");
}

void report_title(std::string_view title) {
  report_line(std::string(title) + "||" + blanks(1) + report_date + "||");
}

void report_temperature(double t_disp, std::string_view ends) {
  report_line(" Temperature  = " + rep_f(t_disp, 8, 2) + blanks(1) + report_units::t_letter(3) +
              std::string(ends));
}

void report_pore_line(PorePressures pressures) {
  const std::string line = pore_header_line(pressures);
  if (!line.empty()) report_line(line);
}

void write_report_body(int task) {
  switch (task) {
    case kTaskEnvelope:
      report_phase_envelope();
      break;
    case kTaskPtFlash:
      report_pt_flash();
      break;
    case kTaskMultiphaseFlash:
      report_multiphase_flash();
      break;
    case kTaskBubblePoint:
      report_bubble_point();
      break;
    case kTaskDewPoint:
      report_dew_point();
      break;
    case kTaskSwelling:
      report_swelling();
      break;
    case kTaskMmp:
      report_mmp();
      break;
    case kTaskMme:
      report_mme();
      break;
    case kTaskDispersion:
      report_dispersion();
      break;
    case kTaskSlimtube:
      report_slimtube();
      break;
    case kTaskPvt:
      report_pvt_simulation();
      break;
    case kTaskViscosity:
      report_viscosity();
      break;
    default:
      break;
  }
}

void write_task_report(const int& status) {
  const app_settings_record& s = app_settings;
  if (status != 0) {
    // A failure without words said why in a box of its own (a refused
    // request): the page keeps its text. A run that began has cleared it.
    if (trim_blanks(message_buffer).empty()) return;
    // The failing routine's words instead of a report.
    assign_cut(text_buffer, message_buffer, kTextBufferLen);
    const int n = static_cast<int>(trim_blanks(text_buffer).size());
    set_text_window(text_buffer, 1, n);
    text_page_ending();
    return;
  }
  // The report's date, its scratch channel and an empty page
  report_date = report_date_now();
  open_scratch(kReportChannel);
  text_buffer.clear();
  // The task's report, then what the task does after it
  write_report_body(s.task_index);
  task_ending(s.task_index);
  show_and_log_report();
}

void show_and_log_report() {
  const app_settings_record& s = app_settings;
  // Read back; a report beyond the page's limit still goes to the log whole.
  int n = 0;
  load_scratch_text_raw(kReportChannel, n);
  close_scratch(kReportChannel);
  const std::string report = text_buffer.substr(0, static_cast<std::size_t>(n));
  apply_report_limit(n);
  // Shown on the "Text output" page
  set_text_window(text_buffer, 1, n);
  // The feed the task ran on goes into the log entry
  Vec<double, 40> feed;
  const feed_tables_record& f = feed_tables;
  for (int i = 1; i <= s.ncomp && i <= 40; ++i) {
    if (s.feed_type == 1)
      feed(i) = f.sel_oil >= 1 && f.sel_oil <= kFeedCols ? f.oil_compositions(i, f.sel_oil) : 0.0;
    else
      feed(i) = f.sel_gas >= 1 && f.sel_gas <= kFeedCols ? f.gas_compositions(i, f.sel_gas) : 0.0;
  }
  add_log_entry(feed, s.task_index, report.size() > kReportLimit ? &report : nullptr);
}

}  // namespace varnok
