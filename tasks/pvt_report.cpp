#include "tasks/pvt_report.h"

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "core/pore_lines.h"
#include "experiments/cooling_cycles.h"
#include "experiments/pvt_results.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "tasks/report_fields.h"
#include "tasks/report_units.h"
#include "tasks/report_writer.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

using namespace report_units;

namespace {

constexpr int kBlockStages = 6;  // stages (or separator rows) per composition block
constexpr int kNameChars = 7;    // characters of a component name in the compositions

// The rows of one experiment under the names the report gives its columns,
// pressures and temperatures already in the display unit. Unused columns
// stay 0.
struct pvt_rows {
  int n_stages = 0;
  ExpIntVec phase_flag;  // codes 2 to 5: 1 two phases; separator: the phase count
  ExpVec p, t;           // display units
  ExpVec gas_mole_frac, gas_mass_frac;
  ExpVec z_liq, z_gas, dens_liq, dens_gas, vol_liq, vol_gas, mw_liq, mw_gas;
  ExpVec rel_vol, liq_dropout;                    // constant mass expansion
  ExpVec bo, bg, rs;                              // depletion (display) and separator (stored)
  ExpVec depleted_mole_frac, depleted_mass_frac;  // constant volume depletion
  ExpVec depleted_volume;                         // cm3 per mole charged
  ExpVec visc_liq, visc_gas;                      // cP
  double psat = 0.0;                              // display unit
  double vsat = 0.0, vstart = 0.0;                // cm3/mol
  double p_res = 0.0, t_res = 0.0;                // separator; display units
  int sat_kind = -1;                              // 0 bubble point, 1 dew point, -1 none
  const ExpCompMat* x = nullptr;                  // (component, stage)
  const ExpCompMat* y = nullptr;
  const std::array<std::string, kExpRows>* labels = nullptr;
};

int rows_of(int count) { return std::clamp(count, 0, kExpRows); }

// Z, density, molar volume and molar mass of both phases: table columns 1 to 8.
void flash_columns(pvt_rows& r, const ExpTable& table) {
  for (int i = 1; i <= r.n_stages; ++i) {
    r.z_liq(i) = table(i, 1);
    r.z_gas(i) = table(i, 2);
    r.dens_liq(i) = table(i, 3);
    r.dens_gas(i) = table(i, 4);
    r.vol_liq(i) = table(i, 5);
    r.vol_gas(i) = table(i, 6);
    r.mw_liq(i) = table(i, 7);
    r.mw_gas(i) = table(i, 8);
  }
}

template <class Record>
void series_columns(pvt_rows& r, const Record& rec) {
  r.n_stages = rows_of(rec.count);
  flash_columns(r, rec.table);
  for (int i = 1; i <= r.n_stages; ++i) {
    r.phase_flag(i) = rec.phases(i);
    r.p(i) = disp_p(rec.p(i));
    r.visc_liq(i) = rec.mu_liq(i);
    r.visc_gas(i) = rec.mu_vap(i);
  }
  r.sat_kind = rec.sat_kind;
  r.x = &rec.x;
  r.y = &rec.y;
}

pvt_rows cme_rows(const cme_result_record& rec) {
  pvt_rows r;
  series_columns(r, rec);
  for (int i = 1; i <= r.n_stages; ++i) {
    r.gas_mole_frac(i) = rec.row_values(i);
    r.gas_mass_frac(i) = rec.table(i, 9);
    r.liq_dropout(i) = rec.table(i, 10);
    r.rel_vol(i) = rec.table(i, 11);
  }
  r.psat = disp_p(rec.p_sat);
  r.vsat = rec.v_ref;
  r.vstart = rec.v_first;
  return r;
}

pvt_rows dde_rows(const dde_result_record& rec) {
  pvt_rows r;
  series_columns(r, rec);
  double bg_factor = 0.0, rs_factor = 0.0;
  bg_to_disp(1.0, bg_factor);
  rs_to_disp(1.0, rs_factor);
  for (int i = 1; i <= r.n_stages; ++i) {
    r.gas_mole_frac(i) = rec.row_values(i);
    r.bo(i) = rec.table(i, 10);
    r.bg(i) = rec.table(i, 11) * bg_factor;
    r.rs(i) = rec.table(i, 12) * rs_factor;
  }
  r.psat = disp_p(rec.p_sat);
  return r;
}

pvt_rows cvd_rows(const cvd_result_record& rec) {
  pvt_rows r;
  series_columns(r, rec);
  for (int i = 1; i <= r.n_stages; ++i) {
    r.depleted_mole_frac(i) = rec.row_values(i);
    r.depleted_mass_frac(i) = rec.table(i, 9);
    r.liq_dropout(i) = rec.table(i, 10);
    r.depleted_volume(i) = rec.table(i, 11);
  }
  r.psat = disp_p(rec.p_sat);
  r.vsat = rec.v_sat;
  r.vstart = rec.v_cell;
  return r;
}

pvt_rows separator_rows(const separator_result_record& rec) {
  pvt_rows r;
  r.n_stages = rows_of(rec.count);
  flash_columns(r, rec.table);
  const double rs_factor = app_settings.rs_unit == 2 ? 5.614326 : 1.0;
  for (int i = 1; i <= r.n_stages; ++i) {
    r.phase_flag(i) = rec.phases(i);
    r.p(i) = disp_p(rec.p_rows(i));
    r.t(i) = disp_t(rec.t_rows(i));
    r.gas_mole_frac(i) = rec.table(i, 11);
    r.gas_mass_frac(i) = rec.table(i, 12);
    r.bo(i) = rec.bo(i);
    r.rs(i) = rec.rs(i) * rs_factor;
    r.visc_liq(i) = rec.mu_liq(i);
    r.visc_gas(i) = rec.mu_vap(i);
  }
  r.p_res = disp_p(rec.p_first);
  r.t_res = disp_t(r.n_stages >= 1 ? rec.t_rows(1) : 0.0);  // the "Res" row
  r.x = &rec.x;
  r.y = &rec.y;
  r.labels = &rec.labels;
  return r;
}

int ncomp() { return std::clamp(app_settings.ncomp, 0, MAXNC); }
bool friction_theory() { return viscosity_input.model == 1; }
std::string ratio_name(const Vec<std::string, 2>& names, int code) {
  return rep_a(names(ratio_slot(code)), 7);
}
std::string dashes(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

const std::string kR70 = " " + dashes(70) + "|";
const std::string kR66 = " " + dashes(66) + "|";
const std::string kR68 = " " + dashes(68) + "|";
const std::string kLeadR70 = " " + kR70;

std::string p_unit_head() { return "   [" + p_name(3) + "]"; }

// Stage compositions of codes 2 to 5 in blocks of six stages: the stage
// pressures, a rule, one line per component, a rule.
void composition_blocks(const pvt_rows& r, const ExpCompMat& comp, const std::string& rule_top,
                        const std::string& rule_end) {
  const int blocks = (r.n_stages - 1) / kBlockStages + 1;
  for (int k = 1; k <= blocks; ++k) {
    const int first = kBlockStages * (k - 1) + 1;
    const int last = std::min(kBlockStages * k, r.n_stages);
    std::string header = blanks(12);
    for (int j = first; j <= last; ++j) header += rep_f(r.p(j), 10, 3);
    report_line(header + "|");
    report_line(rule_top);
    for (int i = 1; i <= ncomp(); ++i) {
      std::string line = blanks(2) + comp_name(i, kNameChars) + blanks(3);
      for (int j = first; j <= last; ++j) line += rep_f(comp(i, j), 10, 5);
      report_line(line + "|");
    }
    report_line(rule_end);
  }
}

// The rows of the phase table shared by the depletion and expansion layouts,
// which differ only in the fields of the two molar volumes and the gap
// between them.
void phase_rows(const pvt_rows& r, int vol_liq_w, int vol_liq_d, int gap, int vol_gas_w,
                int vol_gas_d) {
  for (int i = 1; i <= r.n_stages; ++i)
    report_line(rep_f(r.p(i), 8, 2) + blanks(3) + rep_i(r.phase_flag(i) + 1, 2) + blanks(4) +
                rep_f(r.z_liq(i), 6, 4) + blanks(2) + rep_f(r.z_gas(i), 6, 4) + blanks(3) +
                rep_f(r.dens_liq(i), 6, 1) + blanks(3) + rep_f(r.dens_gas(i), 6, 1) + blanks(4) +
                rep_f(r.vol_liq(i), vol_liq_w, vol_liq_d) + blanks(gap) +
                rep_f(r.vol_gas(i), vol_gas_w, vol_gas_d) + "|");
}
void phase_heads() {
  report_line(" " +
              std::string("  Pres     N    Z-liq   Z-gas   Dens(l)   Dens(g)   Vol(l)    Vol(g)|"));
  report_line(p_unit_head() + "  phase    -       -     [Kg/m3]   [Kg/m3] [ccm/mole] [ccm/mole]|");
}
void viscosity_heads() {
  report_line(" " + std::string("  Pres      Vis(l)   Vis(g)  |"));
  report_line(p_unit_head() + "      [cp]     [cp]   |");
}
void viscosity_rows(const pvt_rows& r) {
  for (int i = 1; i <= r.n_stages; ++i)
    report_line(rep_f(r.p(i), 8, 2) + blanks(4) + rep_f(r.visc_liq(i), 7, 4) + blanks(3) +
                rep_f(r.visc_gas(i), 7, 5) + "|");
}
// The experiments for an oil expect a bubble point and those for a gas
// condensate a dew point; the task runs on the feed of the Feed selection
// (greyed while the task is selected), so a feed of the other kind is named.
void feed_kind_note(const pvt_rows& r) {
  const int code = pvt_exp.code;
  const bool for_gas = code == kPvtCvd || code == kPvtCmeGas;
  const bool for_oil = code == kPvtCmeOil || code == kPvtDde;
  const std::string feed = app_settings.feed_type == 1 ? "\"Oil\"" : "\"Gas\"";
  if (for_gas && r.sat_kind == 0) {
    report_note(" The saturation point is a bubble point: at this temperature the feed (" + feed +
                " in the Feed selection) is an oil, while this experiment is for a gas "
                "condensate.");
    report_line("|");
  } else if (for_oil && r.sat_kind == 1) {
    report_note(" The saturation point is a dew point: at this temperature the feed (" + feed +
                " in the Feed selection) is a gas condensate, while this experiment is for an "
                "oil.");
    report_line("|");
  }
}

// The viscosity line of the depletion reports.
void depletion_model_line() {
  report_line(friction_theory() ? " Viscosity model       =   f-theory||"
                                : " Viscosity model         =   LBC||");
}

void report_cvd(const pvt_rows& r) {
  report_title(" PVT-Simulation: Constant Vol. Depletion (gas)");
  report_pore_line(PorePressures::liquid);
  report_line(" Temperature           = " + rep_f(app_settings.task_t, 8, 2) + blanks(1) +
              t_letter(3) + "|");
  report_line(" Saturation pressure   = " + rep_f(r.psat, 8, 2) + blanks(3) + p_name(3) + "|");
  report_line(" Volume at Psat        = " + rep_f(r.vsat, 8, 2) + "   ccm/mole" + "|");
  report_line(" Start Volume          = " + rep_f(r.vstart, 8, 2) + "   ccm/mole" + "|");
  depletion_model_line();
  feed_kind_note(r);
  report_line(kLeadR70);
  phase_heads();
  report_line(kLeadR70);
  // The gas volume passes 1000 ccm/mole at the last stages: two more
  // digits in the room of the gap, the column's right edge kept.
  phase_rows(r, 6, 2, 2, 8, 2);
  report_line(kLeadR70);
  report_line(
      " " + std::string("  Pres     Mw(g)     Mw(l)   Depleted  Depleted   Volume    Liq. drop.|"));
  report_line(p_unit_head() + "   [g/mole]  [g/mole] mole frac mass frac depleted   [% of Vsat]|");
  report_line(kLeadR70);
  for (int i = 1; i <= r.n_stages; ++i)
    report_line(rep_f(r.p(i), 8, 2) + blanks(4) + rep_f(r.mw_gas(i), 5, 1) + blanks(5) +
                rep_f(r.mw_liq(i), 5, 1) + blanks(4) + rep_f(r.depleted_mole_frac(i), 6, 4) +
                blanks(4) + rep_f(r.depleted_mass_frac(i), 6, 4) + blanks(4) +
                rep_f_fit(r.depleted_volume(i), 7, 4) + blanks(3) + rep_f(r.liq_dropout(i), 8, 4) +
                "|");
  report_line(kLeadR70);
  viscosity_heads();
  report_line(kLeadR70);
  viscosity_rows(r);
  report_line(kLeadR70);
  report_line(" | Liquid composition per pressure stage:||");
  composition_blocks(r, *r.x, kLeadR70, kLeadR70);
  report_line("|");
  report_line(" Vapor composition per pressure stage:||");
  composition_blocks(r, *r.y, kLeadR70, kLeadR70);
}

void report_dde(const pvt_rows& r) {
  const app_settings_record& s = app_settings;
  report_title(" PVT-Simulation: Differential Depletion (Oil)");
  report_pore_line(PorePressures::liquid);
  report_line(" Standard temperature  = " + rep_f(disp_t(s.t_std), 8, 2) + blanks(1) + t_letter(3) +
              "|");
  report_line(" Standard pressure     = " + rep_f(disp_p(s.p_std), 8, 4) + blanks(3) + p_name(3) +
              "|");
  report_line(" Temperature           = " + rep_f(s.task_t, 8, 2) + blanks(1) + t_letter(3) + "|");
  report_line(" Saturation pressure   = " + rep_f(r.psat, 8, 2) + p_name(6) + "|");
  depletion_model_line();
  feed_kind_note(r);
  report_line(kR70);
  phase_heads();
  report_line(kR70);
  phase_rows(r, 6, 2, 4, 8, 2);
  report_line(kR70);
  report_line(" " +
              std::string("  Pres     Mw(g)     Mw(l)   Gas mole     Bo        Bg          Rs|"));
  report_line(p_unit_head() + "   [g/mole]  [g/mole]   frac    [" +
              ratio_name(bo_unit_names, s.bo_unit) + "] [" + ratio_name(bg_unit_names, s.bg_unit) +
              "]   [" + ratio_name(rs_unit_names, s.rs_unit) + "]|");
  report_line(kR70);
  for (int i = 1; i <= r.n_stages; ++i)
    report_line(rep_f(r.p(i), 8, 2) + blanks(4) + rep_f(r.mw_gas(i), 5, 1) + blanks(5) +
                rep_f(r.mw_liq(i), 5, 1) + blanks(4) + rep_f(r.gas_mole_frac(i), 6, 4) + blanks(4) +
                rep_f(r.bo(i), 6, 4) + blanks(4) + rep_f(r.bg(i), 7, 5) + blanks(5) +
                rep_f(r.rs(i), 7, 1) + "|");
  report_line(kR70);
  viscosity_heads();
  report_line(kR70);
  viscosity_rows(r);
  report_line(kR70);
  const std::string rule71 = blanks(1) + dashes(71) + "|";
  report_line(" | Liquid composition per pressure stage:||");
  composition_blocks(r, *r.x, rule71, kR70);
  report_line("|");
  report_line(" Vapor composition per pressure stage:||");
  composition_blocks(r, *r.y, rule71, rule71);
}

void report_cme(const pvt_rows& r) {
  report_title(" PVT-Simulation: Constant Mass Expansion ");
  report_pore_line(PorePressures::liquid);
  report_line(" Temperature             = " + rep_f(app_settings.task_t, 8, 2) + t_letter(4) + "|");
  report_line(" Saturation pressure     = " + rep_f(r.psat, 8, 2) + p_name(6) + "|");
  report_line(" Satuated volume (Vsat)  = " + rep_f(r.vsat, 8, 2) + "   ccm/mole" + "|");
  report_line(" Start volume (Vstart)   = " + rep_f(r.vstart, 8, 2) + "   ccm/mole" + "|");
  report_line(friction_theory() ? " Viscosity model         =   f-theory||"
                                : " Viscosity model         =   LBC||");
  feed_kind_note(r);
  phase_heads();
  report_line(kLeadR70);
  phase_rows(r, 8, 2, 3, 8, 2);
  report_line(kLeadR70);
  report_line(
      " " + std::string("  Pres     Mw(g)     Mw(l)   Gas mole  Gas mass  Rel.Vol.   Liq.drop.|"));
  report_line(p_unit_head() + "   [g/mole]  [g/mole]   frac      frac     [Vsat]   [% of Vsat]|");
  report_line(kLeadR70);
  for (int i = 1; i <= r.n_stages; ++i)
    report_line(rep_f(r.p(i), 8, 2) + blanks(4) + rep_f(r.mw_gas(i), 5, 1) + blanks(5) +
                rep_f(r.mw_liq(i), 5, 1) + blanks(4) + rep_f(r.gas_mole_frac(i), 6, 4) + blanks(4) +
                rep_f(r.gas_mass_frac(i), 6, 4) + blanks(4) + rep_f(r.rel_vol(i), 6, 4) +
                blanks(5) + rep_f(r.liq_dropout(i), 6, 2) + "|");
  report_line(kLeadR70);
  viscosity_heads();
  report_line(kLeadR70);
  viscosity_rows(r);
  report_line(kLeadR70);
  report_line(" | Liquid composition per pressure stage:||");
  const std::string rule70 = blanks(2) + dashes(70) + "|";
  composition_blocks(r, *r.x, rule70, rule70);
  report_line(" | Vapor composition per pressure stage:||");
  const std::string rule71 = blanks(2) + dashes(71) + "|";
  composition_blocks(r, *r.y, rule71, rule71);
}

// Separator compositions in blocks of at most six rows, each under its own
// row labels: with the name cut to seven characters no record passes 80.
void separator_compositions(const pvt_rows& r, const ExpCompMat& comp) {
  std::size_t longest = 0;
  for (int i = 1; i <= ncomp(); ++i)
    longest = std::max(longest, trim_blanks(crit_grid_text(i, 1)).size());
  const int offset = static_cast<int>(std::min<std::size_t>(longest, kNameChars)) + 7;
  const int blocks = (r.n_stages - 1) / kBlockStages + 1;
  for (int k = 1; k <= blocks; ++k) {
    const int first = kBlockStages * (k - 1) + 1;
    const int last = std::min(kBlockStages * k, r.n_stages);
    std::string header = blanks(offset + 10 * (last - first + 1));
    for (int j = first; j <= last; ++j) {
      const std::string label = rep_a((*r.labels)[static_cast<std::size_t>(j - 1)], 3);
      header.replace(static_cast<std::size_t>(offset + 10 * (j - first)), 3, label);
    }
    report_line(header + "|");
    report_line(kR68);
    for (int i = 1; i <= ncomp(); ++i) {
      std::string line = blanks(1) + comp_name(i, kNameChars) + blanks(1);
      for (int j = first; j <= last; ++j) line += rep_f(comp(i, j), 10, 6);
      report_line(line + "|");
    }
    report_line(kR68);
  }
}

void report_separator(const pvt_rows& r) {
  const app_settings_record& s = app_settings;
  auto label = [&](int i) { return rep_a((*r.labels)[static_cast<std::size_t>(i - 1)], 3); };
  report_title(" PVT-Simulation: Separator test");
  report_pore_line(PorePressures::liquid);
  report_line(" Standard temperature  = " + rep_f(disp_t(s.t_std), 8, 2) + blanks(1) + t_letter(3) +
              "|");
  report_line(" Standard pressure     = " + rep_f(disp_p(s.p_std), 8, 2) + blanks(3) + p_name(3) +
              "|");
  report_line(" Reservoir temperature = " + rep_f(r.t_res, 8, 2) + blanks(1) + t_letter(3) + "|");
  report_line(" Reservoir pressure    = " + rep_f(r.p_res, 8, 2) + blanks(3) + p_name(3) + "|");
  report_line(friction_theory() ? " Viscosity model       =   f-theory|"
                                : " Viscosity model       =   LBC|");
  report_line("|");
  report_line(kR66);
  report_line(" Stage    N      T       P    Gas mole  Gas mass  z-liq  z-gas|");
  report_line("   #    phase   [" + t_letter(1) + "]" + blanks(4) + "[" + p_name(3) + "]" +
              "    frac " + "     frac " + "    -" + "       -" + "|");
  report_line(kR66);
  for (int i = 1; i <= r.n_stages; ++i) {
    report_line(blanks(2) + label(i) + blanks(4) + rep_i(r.phase_flag(i), 2) + blanks(3) +
                rep_f(r.t(i), 6, 2) + blanks(2) + rep_f(r.p(i), 7, 2) + blanks(2) +
                rep_f(r.gas_mole_frac(i), 6, 4) + blanks(4) + rep_f(r.gas_mass_frac(i), 6, 4) +
                blanks(2) + rep_f(r.z_liq(i), 6, 4) + blanks(2) + rep_f(r.z_gas(i), 6, 4));
    report_line("|");
  }
  report_line(kR66);
  report_line(" Stage  Dens(l)   Dens(g)    Vol(l)     Vol(g)     Mw(l)    Mw(g) |");
  report_line("   #    [Kg/m3]   [Kg/m3]  [ccm/mole] [ccm/mole] [g/mole] [g/mole]|");
  report_line(kR66);
  for (int i = 1; i <= r.n_stages; ++i)
    report_line(blanks(2) + label(i) + blanks(4) + rep_f(r.dens_liq(i), 6, 1) + blanks(4) +
                rep_f(r.dens_gas(i), 6, 1) + blanks(4) + rep_f(r.vol_liq(i), 7, 2) + blanks(3) +
                rep_f(r.vol_gas(i), 8, 2) + blanks(4) + rep_f(r.mw_liq(i), 6, 1) + blanks(2) +
                rep_f(r.mw_gas(i), 6, 1) + "|");
  report_line(kR66);
  report_line(" Stage     Bo        Rs       Vis(l)   Vis(g)  |");
  report_line("   #   [" + ratio_name(bo_unit_names, s.bo_unit) + "]  [" +
              ratio_name(rs_unit_names, s.rs_unit) + "]    [cp]     [cp]   |");
  report_line(kR66);
  for (int i = 1; i <= r.n_stages; ++i)
    report_line(blanks(2) + label(i) + blanks(4) + rep_f(r.bo(i), 6, 4) + blanks(4) +
                rep_f(r.rs(i), 6, 2) + blanks(4) + rep_f(r.visc_liq(i), 7, 4) + blanks(2) +
                rep_f(r.visc_gas(i), 7, 5) + "|");
  report_line(kR66);
  report_line("|");
  report_line(" Liquid composition per stage:|");
  report_line("|");
  separator_compositions(r, *r.x);
  report_line("|");
  report_line(" Vapor composition per stage:|");
  report_line("|");
  separator_compositions(r, *r.y);
}

// The cycles run at their own fixed settings: the cooling stages of the
// input are checked by its dialog but take no part in the run.
void report_cooling_settings() {
  const cooling_cycle_settings& c = kCoolingCycles;
  const std::string t_cell =
      std::string(trim(rep_f(disp_t(c.t_cell), 8, 2))) + " " + std::string(trim(t_letter(3)));
  report_note(" The cycles run at their fixed settings: cell temperature " + t_cell + ", " +
              std::to_string(c.cycles) + " cycles of production and re-injection.");
  const int entered = pvt_exp.npts;
  report_note(" The cooling stages and temperatures entered in the PVT-simulation input" +
              (entered > 0 ? " (" + std::to_string(entered) + " stages)" : std::string()) +
              " are not used.");
  report_line("|");
}

// The files of the cooling cycles and their folder, which may be longer
// than a line of the text page and is then continued on the next.
void report_cooling_files(const cooling_cycle_output& out) {
  if (out.files.empty()) {
    report_note(" No files were written: the cooling cycles have not been run");
    return;
  }
  report_note(" The cycles wrote their results to these files in the folder");
  constexpr std::size_t kPiece = 74;
  for (std::size_t i = 0; i < out.folder.size(); i += kPiece)
    report_line(blanks(3) + out.folder.substr(i, kPiece) + "|");
  report_line("|");
  for (const std::string& name : out.files) report_line(blanks(3) + "\"" + name + "\"|");
}

}  // namespace

void report_pvt_simulation() {
  const pvt_results_record& res = pvt_results;
  switch (pvt_exp.code) {
    case kPvtSeparator:
      report_separator(separator_rows(res.sep));
      break;
    case kPvtCmeOil:
    case kPvtCmeGas:
      report_cme(cme_rows(res.cme));
      break;
    case kPvtDde:
      report_dde(dde_rows(res.dde));
      break;
    case kPvtCvd:
      report_cvd(cvd_rows(res.cvd));
      break;
    case kPvtCooling:
      // The cycles write their results to their own files; the title gives
      // the log entry its keyword under every equation of state.
      report_title(" PVT-Simulation: Iso-baric cooling cycles");
      report_cooling_settings();
      report_cooling_files(cooling_output);
      break;
    default:
      break;
  }
}

}  // namespace varnok
