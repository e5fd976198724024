#include "tasks/miscibility_reports.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/pore_lines.h"
#include "core/text_buffers.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/report_fields.h"
#include "tasks/report_units.h"
#include "tasks/report_writer.h"

namespace varnok {

using namespace report_units;

namespace {

// The oil and gas columns, one row per component.
void composition_rows(const CompVec& oil, const CompVec& gas) {
  for (int i = 1; i <= app_settings.ncomp; ++i)
    report_line(blanks(1) + comp_name(i, 12) + blanks(4) + rep_f(oil(i), 8, 5) + blanks(10) +
                rep_f(gas(i), 8, 5) + "|");
}
template <class V>
int stored_count(int n, const V& v) {
  return std::clamp(n, 0, static_cast<int>(v.size()));
}

// The n stored pressures (atm) in the display unit.
std::vector<double> shown_pressures(const DynVec<double>& p_atm, int n) {
  std::vector<double> shown(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j) shown[static_cast<std::size_t>(j - 1)] = disp_p(p_atm(j));
  return shown;
}

// The task temperature; a result found at another temperature t_used (K),
// after the calculation failed at the task's, names it on a line of its own
// below, in the words `what`. ends closes the last of the lines.
void report_task_temperature(double t_used, std::string_view what, std::string_view ends) {
  double t_task = 0.0;
  temp_from_disp(app_settings.t_unit, app_settings.task_t, t_task);
  if (!(t_used > 0.0) || std::fabs(t_used - t_task) <= 1e-9) {
    report_temperature(app_settings.task_t, ends);
    return;
  }
  double shown = 0.0;
  temp_to_disp(app_settings.t_unit, t_used, shown);
  report_temperature(app_settings.task_t, "|");
  report_line(" " + std::string(what) + " = " + rep_f(shown, 8, 2) + blanks(1) + t_letter(3) +
              std::string(ends));
}

}  // namespace

void report_swelling() {
  const swelling_result_record& s = swelling_result;
  int n =
      std::min({stored_count(s.swell_n, s.swell_psat), stored_count(s.swell_n, s.swell_vsat),
                stored_count(s.swell_n, s.swell_gas_frac), stored_count(s.swell_n, s.swell_label)});
  const std::vector<double> psat = shown_pressures(s.swell_psat, n);
  const double fcmp = disp_p(s.swell_fcmp);

  report_title(" Swelling test");
  // The swelling curve's saturation points are those of bulk phases.
  report_pore_line(PorePressures::bulk);
  report_temperature(app_settings.task_t, "|");
  if (s.swell_fcmp_found != 0)
    report_line(" FCMP         = " + rep_f(fcmp, 8, 2) + blanks(2) + p_name(3) + "|");
  report_line(" |                     Oil              Gas|");
  composition_rows(s.swell_oil, s.swell_gas);
  std::string v_label;
  disp_v(1.0, v_label);
  report_line("|" + blanks(6) + "Gas fraction" + blanks(3) + "Psat [" + p_name(3) + "]" +
              blanks(3) + "Vsat [" + v_label + "]" + blanks(3) + "Swelling factor" + "|");
  // Swelling factor: the mixture's saturation volume per volume of the oil
  // it holds, V(j) / V(1) / (1 - x), from the stored cm3/mol.
  const double v_oil = n >= 1 ? s.swell_vsat(1) : 0.0;
  for (int j = 1; j <= n; ++j) {
    const double x = s.swell_gas_frac(j);
    const double sf = s.swell_vsat(j) / v_oil * (1.0 + x / (1.0 - x));
    std::string label;
    const double p = psat[static_cast<std::size_t>(j - 1)];
    report_line(blanks(5) + rep_f(x, 10, 4) + blanks(5) + rep_f(p, 10, 4) + blanks(5) +
                rep_f(disp_v(s.swell_vsat(j), label), 12, 4) + blanks(5) + rep_f(sf, 12, 6) +
                blanks(5) + rep_a(s.swell_label(j), 4) + "|");
  }
  // A curve that stops short of the gas, with no critical row, says why.
  if (n >= 1 && s.swell_crit_index == 0 && s.swell_gas_frac(n) < 0.9999)
    report_line("| The curve ends at a gas fraction of " +
                std::string(trim(rep_f(s.swell_gas_frac(n), 10, 4))) +
                ": no saturation point was found at a higher gas fraction|");
}

void report_mmp() {
  const mmp_result_record& m = mmp_result;
  const double mmp = disp_p(m.mmp_p);
  report_title(" MMP Calculation");
  // The cells of the MMP search flash as bulk phases.
  report_pore_line(PorePressures::bulk);
  report_task_temperature(m.mmp_t, "Temperature used after a failed calculation", "|");
  report_line(" P(MMP)       = " + rep_f(mmp, 8, 2) + p_name(6) + "||");
  report_line(blanks(15) + "Oil composition" + blanks(4) + "Injection gas" + "|");
  report_line(blanks(21) + "x" + blanks(17) + "y" + "|");
  composition_rows(m.mmp_oil, m.mmp_gas);
  // The initial tie-line is tested first, so a binary reads as vaporizing.
  if (m.mmp_key_index == 1) {
    report_line(" |");
    report_line(" Pure vaporizing drive:|");
    report_line(" The initial tie line set by the initial oil|");
    report_line(" composition controls development of miscibility|");
  } else if (m.mmp_key_index == app_settings.ncomp - 1) {
    report_line(" |");
    report_line(" Pure condensing drive:|");
    report_line(" The injection tie line set by the injection gas|");
    report_line(" composition controls development of miscibility|");
  } else {
    report_line(" |");
    report_line(" Combined condensing/vaporizing drive:|");
    report_line(" Key tie line #" + rep_i(m.mmp_key_index, 2) +
                " controls development of miscibility|");
  }
  if (m.mmp_warn_oil == 1) {
    report_line(" |");
    report_line(" WARNING: MMP below Psat of oil|");
  }
  if (m.mmp_warn_gas == 1) {
    report_line(" |");
    report_line(" WARNING: MMP below Psat of gas|");
  }
}

void report_mme() {
  const mme_result_record& m = mme_result;
  const int n = std::min({stored_count(m.mme_n, m.mme_enrichment), stored_count(m.mme_n, m.mme_mmp),
                          stored_count(m.mme_n, m.mme_mass_frac)});
  const std::vector<double> mmp = shown_pressures(m.mme_mmp, n);
  report_title(" MME calculation");
  report_pore_line(PorePressures::bulk);
  // A series that retried a failed level at a shifted temperature says so.
  report_task_temperature(m.mme_t, "Temperature used after a failed level", "||");
  report_line(blanks(20) + "Oil" + blanks(12) + "Base Gas" + blanks(8) + "Enrichment Gas|");
  for (int i = 1; i <= app_settings.ncomp; ++i)
    report_line(blanks(1) + comp_name(i, 12) + blanks(4) + rep_f(m.mme_oil(i), 8, 5) + blanks(10) +
                rep_f(m.mme_gas(i), 8, 5) + blanks(10) + rep_f(m.mme_gas_b(i), 8, 5) + "|");
  report_line("|" + blanks(6) + " Enrichment " + blanks(3) + " MMP (" + p_name(3) + ")" +
              blanks(3) + "Mass fraction of gas 2" + "|");
  for (int j = 1; j <= n; ++j)
    report_line(blanks(5) + rep_f(m.mme_enrichment(j), 10, 4) + blanks(5) +
                rep_f(mmp[static_cast<std::size_t>(j - 1)], 10, 2) + blanks(10) +
                rep_f(m.mme_mass_frac(j), 8, 2) + "|");
  // A level whose MMP lies below the oil's saturation pressure is warned in
  // the MMP task's words, on a line of its own under the table: behind the
  // row it ran past the page's right edge, and inside the table it would end
  // the rows the chart replay reads.
  bool first = true;
  for (int j = 1; j <= n; ++j) {
    if (j > m.mme_below_oil_psat.size() || m.mme_below_oil_psat(j) != 1) continue;
    if (first) report_line(" |");
    first = false;
    report_line(" WARNING: MMP below Psat of oil at enrichment " +
                std::string(trim(rep_f(m.mme_enrichment(j), 10, 4))) + "|");
  }
}

void report_dispersion() {
  const dispersion_result_record& d = dispersion_result;
  report_title(" Dispersive Distance");
  report_task_temperature(d.disp_t, "Temperature used after a failed calculation", "||");
  report_line(blanks(15) + "Oil composition" + blanks(4) + "Injection gas" + "|");
  report_line(blanks(21) + "x" + blanks(17) + "y" + "|");
  composition_rows(d.disp_oil, d.disp_gas);
  report_line("||" + std::string(" Dispersive distance  =  ") + rep_f(d.disp_distance, 12, 4) +
              "|");
}

void report_slimtube() {
  const slimtube_result_record& s = slimtube_result;
  const bool sweep = slimtube_p_range.p_sweep != 0;
  report_title(" Slimtube simulation");
  // The tube's cells flash as bulk phases.
  report_pore_line(PorePressures::bulk);
  report_temperature(s.slim_t, "|");
  if (!sweep) report_line(" Pressure     = " + rep_f(app_settings.task_p, 8, 2) + p_name(6) + "||");
  report_line(blanks(14) + "Oil composition" + blanks(4) + "Injection gas" + "|");
  report_line(blanks(21) + "x" + blanks(17) + "y");
  report_line(blanks(21) + "|");
  composition_rows(s.slim_oil, s.slim_gas);
  report_line(" |");
  report_line(" Number of cells        = " + rep_i(app_settings.slimtube_cfg.cells, 4) + "|");
  report_line(" Pore volumes injected  = " + rep_f(s.slim_pvi, 5, 2) + "||");
  if (sweep) {
    report_line(" Pressure(" + p_name(3) + ")" + blanks(2) + "Recovery of OOIP" + "|");
    // slim_p stays in atm; each row shows its display pressure.
    for (int k = 1; k <= kSlimtubePressures; ++k)
      report_line(rep_f(disp_p(s.slim_p(k)), 11, 3) + blanks(9) + rep_f(s.slim_recovery(k), 8, 4) +
                  "|");
  } else {
    report_line(" Recovery of OOIP       = " + rep_f(s.slim_recovery(1), 8, 4) + "|");
  }
}

}  // namespace varnok
