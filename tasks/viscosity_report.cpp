/*
 * Prints the stored viscosity results as text through report_line: headings, then one row per
 * pressure step, then the Kc values when the model is 1. It computes no viscosity itself, so
 * viscosity_results must be filled and the report scratch file open before the call.
 */
#include "tasks/viscosity_report.h"

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "project/units.h"
#include "tasks/report_fields.h"
#include "tasks/report_units.h"
#include "tasks/report_writer.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

void report_viscosity() {
  const viscosity_input_record& in = viscosity_input;
  const viscosity_results_record& r = viscosity_results;
  const app_settings_record& s = app_settings;
  const std::string p_name = report_units::p_name(3);

  report_line(in.dde_mode ? " Viscosity calculation (DDE)||" : " Viscosity calculation (CME)||");
  report_line(blanks(1) + report_date + "||");
  report_line(in.model == 1 ? " Model: f-theory||" : " Model: LBC||");
  report_temperature(s.task_t, "||");
  // Bounds the row count by the array size, so a bad npts cannot index past p_atm; zero or less
  // leaves the headings without rows.
  const int n = std::clamp(r.npts, 0, static_cast<int>(r.p_atm.size()));
  // The store keeps atm; the display pressure is taken for the line only.
  auto p_disp = [&](int j) {
    double p = 0.0;
    p_to_disp(s.p_unit, r.p_atm(j), p);
    return p;
  };
  // The measured column appears only for a run with compare set; heading and row widths must
  // change together.
  if (r.compare) {
    report_line(rep_a(" Pressure", 9) + blanks(10) + rep_a("Visc", 4) + blanks(10) +
                rep_a("Visc-exp", 8) + "|");
    report_line("  [" + p_name + "]" + blanks(12) + "[cp]" + blanks(12) + "[cp]" + "|");
    for (int j = 1; j <= n; ++j)
      report_line(rep_f(p_disp(j), 8, 2) + blanks(7) + rep_f(r.mu_calc(j), 9, 4) + blanks(7) +
                  rep_f(r.mu_exp(j), 9, 4) + "|");
  } else {
    report_line(rep_a(" Pressure", 9) + blanks(10) + rep_a("Visc", 4) + "|");
    report_line("  [" + p_name + "]" + blanks(12) + "[cp]" + "|");
    for (int j = 1; j <= n; ++j)
      report_line(rep_f(p_disp(j), 8, 2) + blanks(8) + rep_f(r.mu_calc(j), 8, 4) + "|");
  }
  if (in.model == 1) {
    report_line("||" + std::string(" Default Kc = ") + rep_f(in.ft_kc_default, 7, 4) + "|");
    report_line(" Current Kc = " + rep_f(in.ft_kc, 7, 4) + "|");
  }
}

}  // namespace varnok
