#include "tasks/equilibrium_reports.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/pore_lines.h"
#include "equilibrium/hydrate_curve.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "tasks/envelope_chart.h"
#include "tasks/report_fields.h"
#include "tasks/report_units.h"
#include "tasks/report_writer.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {

namespace {

constexpr int kEnvelopeRows = 200;   // rows of the envelope and hydrate tables
constexpr int kCapillaryRows = 300;  // rows of the capillary envelope table
constexpr int kReportLines = 13;     // envelope lines converted to display units


using report_units::comp_name;
using report_units::disp_v;
using report_units::p_name;
using report_units::t_letter;

// Display density with its trimmed label.
double disp_rho(double rho, std::string& label) {
  double out = 0.0;
  std::string text;
  density_to_disp(app_settings.m_unit, app_settings.v_unit, rho, out, text);
  label = std::string(trim_blanks(text));
  return out;
}
int len(const std::string& label) { return static_cast<int>(label.size()); }

// A label filled to its column's width.
std::string padded(const std::string& label, int width) {
  return label + blanks(std::max(0, width - len(label)));
}

std::string capillary_temperature_line() {
  return " Temperature     = " + rep_f(app_settings.task_t, 8, 2) + " " + t_letter(3) + "|";
}
std::string pore_radius_line() { return pore_radius_text() + "||"; }
std::string p_field(double p) { return rep_f(p, 8, 2) + p_name(6); }

// Why the hydrate curve is missing or short; empty for a full curve.
std::string hydrate_reason(const envelope_result_record& env) {
  const std::string missing = " Hydrate curve not computed: ";
  switch (env.hyd_note) {
    case kHydrateNoteWaterSaltModel:
      return missing + "the water and salt model gives no reliable hydrate temperatures; use sCPA";
    case kHydrateNoteNeedsScpa:
      return missing + "hydrate curves need the sCPA model";
    case kHydrateNoteNoWater:
      return missing + "no water in the aqueous feed";
    case kHydrateNoteNoFormer:
      return missing + "no component forms structure " + (hydrate_type == 1 ? "I" : "II") +
             " hydrate";
    case kHydrateNoteNoRange:
      return missing + "the start pressure is not below the maximum pressure";
    case kHydrateNoteBelowIce:
      return missing + "every point lies below the ice point, where hydrate forms from ice, " +
             "which the model does not hold";
    case kHydrateNoteNoConvergence: {
      const std::string p = rep_f(disp_p(env.hyd_failed_p), 12, 2);
      const std::string at = p.substr(std::min(p.find_first_not_of(' '), p.size())) + " " +
                             std::string(trim_blanks(p_name(3)));
      const std::string why = "the hydrate temperature did not converge at " + at;
      return env.hyd_npts > 0 ? " Hydrate curve cut short: " + why : missing + why;
    }
    default:
      return env.hyd_npts > 0 ? std::string() : missing + "no points were found";
  }
}

}  // namespace

namespace {

// The phase's pseudo-critical volume by Kay's rule, cm3/mol; not above 0 or
// not finite when the fluid's data do not give one.
double pseudo_critical_volume(const CompVec& comp) {
  double vc_mix = 0.0;
  for (int i = 1; i <= std::clamp(app_settings.ncomp, 0, MAXNC); ++i) {
    double vc = fluid.vc(i);
    if (!(vc > 0.0)) vc = critical_volume(fluid.zcrit(i), fluid.tc(i), fluid.pc(i), fluid.mw(i));
    vc_mix += comp(i) * vc;
  }
  return vc_mix;
}

// Two liquid-like phases near their critical point, a gas and a liquid
// that have nearly become one: their molar volumes within a factor of two,
// where an oil and water differ several times over.
bool near_critical_pair(const flash_result_record& f) {
  const double lo = std::min(f.flash_v_x, f.flash_v_y), hi = std::max(f.flash_v_x, f.flash_v_y);
  return lo > 0.0 && hi < 2.0 * lo;
}

// The flash's viscosities come from LBC under sCPA or in a pore, whatever the
// project's viscosity model: the report says which model gave them.
void report_viscosity_model(int model) {
  if (model == 1) report_line(" Viscosity model = f-theory|");
  if (model == 2) report_line(" Viscosity model = LBC|");
}

// Whether point i of line k, or of line k2 beside it (0: none), lies where
// the feed splits into two phases on both sides of the line.
bool split_at(const envelope_result_record& env, int i, int k, int k2 = 0) {
  const auto marked = [&](int line) {
    return line >= 1 && i <= env.env_split.rows() && line <= env.env_split.cols() &&
           env.env_split(i, line) != 0;
  };
  return i >= 1 && (marked(k) || marked(k2));
}

// The table's mark behind such a point.
std::string split_mark(bool split) {
  return split ? blanks(2) + std::string(kSplitMark) : std::string();
}

// One note for each run of such points among the first n of the line.
void report_split_stretches(const envelope_result_record& env, int n, int k, int k2,
                            std::string_view line_name) {
  for (int i = 1; i <= n; ++i) {
    if (!split_at(env, i, k, k2)) continue;
    int last = i;
    while (last < n && split_at(env, last + 1, k, k2)) ++last;
    const std::string where =
        last == i ? " Point " + std::to_string(i) + " of the " + std::string(line_name) + " lies"
                  : " Points " + std::to_string(i) + " to " + std::to_string(last) + " of the " +
                        std::string(line_name) + " lie";
    report_note(where + " where the feed splits into two phases on both sides of the line");
    i = last;
  }
}

// A tracer can store a point twice where the line turns (the two legs of a
// stretch meet there): a point that would print as the one before it is
// folded into it, its label and mark kept, so that each point is printed,
// numbered and drawn once. Line k2 (0: none) shares line k's points.
void drop_repeated_points(envelope_result_record& env, int k, int k2) {
  if (k < 1 || k > int(env.env_npts.size())) return;
  const int n = std::min(env.env_npts(k), int(env.env_t.rows()));
  const bool twin = k2 >= 1 && k2 <= int(env.env_npts.size()) && env.env_npts(k2) == env.env_npts(k);
  const bool marks = k <= env.env_split.cols() && (!twin || k2 <= env.env_split.cols());
  const auto shown = [&](int i, int line) {
    return rep_f(env.env_t(i, line), 10, 4) + rep_f(env.env_p(i, line), 10, 4);
  };
  int kept = std::min(n, 1);
  for (int i = 2; i <= n; ++i) {
    const bool same =
        shown(i, k) == shown(kept, k) && (!twin || shown(i, k2) == shown(kept, k2));
    if (same) {
      if (env.env_label(kept, k).empty()) env.env_label(kept, k) = env.env_label(i, k);
      if (marks && i <= env.env_split.rows()) {
        env.env_split(kept, k) = std::max(env.env_split(kept, k), env.env_split(i, k));
        if (twin) env.env_split(kept, k2) = std::max(env.env_split(kept, k2), env.env_split(i, k2));
      }
    } else {
      ++kept;
    }
    if (k == 1 && env.env_crit_index == i) env.env_crit_index = kept;
    if (same || kept == i) continue;
    for (const int line : {k, twin ? k2 : 0}) {
      if (line == 0) continue;
      env.env_t(kept, line) = env.env_t(i, line);
      env.env_p(kept, line) = env.env_p(i, line);
      env.env_label(kept, line) = env.env_label(i, line);
      if (marks && i <= env.env_split.rows()) env.env_split(kept, line) = env.env_split(i, line);
    }
  }
  env.env_npts(k) = kept;
  if (twin) env.env_npts(k2) = kept;
}

}  // namespace

bool flash_phase_is_vapour(int phase) {
  const flash_result_record& f = flash_result;
  const double vc_x = pseudo_critical_volume(f.flash_x), vc_y = pseudo_critical_volume(f.flash_y);
  // Without critical data the flash's own naming stands: x liquid, y vapour.
  if (!std::isfinite(vc_x) || !std::isfinite(vc_y) || !(vc_x > 0.0) || !(vc_y > 0.0))
    return phase == 2;
  // Less dense than at its pseudo-critical volume.
  return phase == 1 ? f.flash_v_x > vc_x : f.flash_v_y > vc_y;
}

void report_phase_envelope() {
  envelope_result_record& env = envelope_result;
  const int lines = std::min<int>(kReportLines, static_cast<int>(env.env_npts.size()));
  for (int k = 1; k <= lines; ++k)
    for (int i = 1; i <= env.env_npts(k) && i <= env.env_t.rows(); ++i) {
      env.env_p(i, k) = disp_p(env.env_p(i, k));
      env.env_t(i, k) = disp_t(env.env_t(i, k));
    }
  if (hydrate_option)
    for (int i = 1; i <= env.hyd_npts && i <= env.hyd_t.size(); ++i) {
      env.hyd_p(i) = disp_p(env.hyd_p(i));
      env.hyd_t(i) = disp_t(env.hyd_t(i));
    }
  drop_repeated_points(env, 1, 0);
  if (capillary_switch) {
    const int c = envelope_quality_lines.n_quality_lines + 2;
    if (c + 1 <= lines) drop_repeated_points(env, c, c + 1);
  }
  const std::string header =
      blanks(7) + "Temp(" + t_letter(1) + ")" + blanks(7) + "Pres(" + p_name(3) + ")" + "|";
  if (hydrate_option) {
    report_title(" Phase Envelope (A) and Hydrate Formation Curve (B)");
    report_line(" Phase Envelope||");
  } else {
    report_title(" Phase Envelope");
  }
  report_line(header);
  const int n1 = lines >= 1 ? std::min(env.env_npts(1), kEnvelopeRows) : 0;
  // A point where the feed splits on both sides is no special point of the
  // boundary: it carries the mark in place of a label.
  for (int i = 1; i <= n1; ++i) {
    const bool split = split_at(env, i, 1);
    report_line(blanks(5) + rep_f(env.env_t(i, 1), 10, 4) + blanks(5) +
                rep_f(env.env_p(i, 1), 10, 4) + blanks(5) +
                rep_a(split ? std::string() : env.env_label(i, 1), 4) + split_mark(split) + "|");
  }
  if (lines >= 1)
    report_split_stretches(env, std::min<int>(env.env_npts(1), int(env.env_t.rows())), 1, 0,
                           "envelope");
  // A single component has no two-phase region: its line, when traced, is
  // the vapour pressure curve up to the critical point.
  if (env.env_single && n1 >= 2)
    report_note(" The feed holds a single component: it has no two-phase region, and the line is "
                "its vapour pressure curve up to the critical point");
  if (env.env_single && n1 < 2)
    report_note(" Phase envelope not computed: the feed holds a single component, which has no "
                "two-phase region");
  // The tracer stores nothing when it finds no first point at its start
  // pressure.
  if (n1 == 0 && !env.env_single) {
    const std::string p = rep_f(disp_p(app_settings.env_p_start), 12, 2);
    report_note(" Phase envelope not computed: no saturation point was found at the start "
                "pressure " +
                p.substr(std::min(p.find_first_not_of(' '), p.size())) + " " +
                std::string(trim_blanks(p_name(3))));
  }
  // A line that could not be continued says where it ends and why.
  const auto end_note = [](std::string_view line, std::string_view pressure, int why, double t,
                           double p) {
    const auto trimmed = [](const std::string& v) {
      return v.substr(std::min(v.find_first_not_of(' '), v.size()));
    };
    report_note(" The " + std::string(line) + " line ends at " + trimmed(rep_f(disp_t(t), 12, 2)) +
                " " + std::string(trim_blanks(t_letter(1))) + ", " + std::string(pressure) +
                trimmed(rep_f(disp_p(p), 12, 2)) + " " + std::string(trim_blanks(p_name(3))) +
                ": " + std::string(envelope_end_reason(why)));
  };
  if (n1 >= 2 && !envelope_end_reason(env.env_end_short).empty())
    end_note("phase envelope", "", env.env_end_short, env.env_end_t, env.env_end_p);
  // A single point is no envelope either: the run traced nothing.
  if (n1 == 1 && !env.env_single)
    report_note(" No phase envelope was traced: check the initial and maximum pressures of "
                "Settings > Envelope configuration");
  if (capillary_switch) {
    const int c = envelope_quality_lines.n_quality_lines + 2;
    report_line("|| Phase Envelope including Pc||");
    report_line("|" + blanks(7) + "Temp(" + t_letter(1) + ")" + blanks(9) + "Px(" + p_name(3) +
                ")" + blanks(8) + "Py(" + p_name(3) + ")" + "|");
    const int nc = c + 1 <= lines ? std::min(env.env_npts(c), kCapillaryRows) : 0;
    for (int i = 1; i <= nc; ++i)
      report_line(blanks(5) + rep_f(env.env_t(i, c), 10, 4) + blanks(5) +
                  rep_f(env.env_p(i, c), 10, 4) + blanks(5) + rep_f(env.env_p(i, c + 1), 10, 4) +
                  split_mark(split_at(env, i, c, c + 1)) + "|");
    if (c + 1 <= lines)
      report_split_stretches(env, std::min<int>(env.env_npts(c), int(env.env_t.rows())), c, c + 1,
                             "capillary envelope");
    // Hydrate projects skip the capillary envelope by design.
    if (nc == 0)
      report_line(hydrate_option
                      ? " Envelope including Pc not computed: it is not traced in hydrate projects|"
                      : " Envelope including Pc not computed: no points were found|");
    if (nc >= 2 && !envelope_end_reason(env.env_cap_end_short).empty())
      end_note("capillary envelope", "Px ", env.env_cap_end_short, env.env_cap_end_t,
               env.env_cap_end_p);
  }
  if (hydrate_option) {
    report_line("|| Hydrate formation curve: Type" + blanks(1) + rep_i(hydrate_type, 2) + "||");
    report_line(header);
    const int nh = std::min(env.hyd_npts, kEnvelopeRows);
    for (int i = 1; i <= nh; ++i)
      report_line(blanks(5) + rep_f(env.hyd_t(i), 10, 4) + blanks(5) + rep_f(env.hyd_p(i), 10, 4) +
                  "|");
    if (const std::string why = hydrate_reason(env); !why.empty()) report_note(why);
    if (env.hyd_ice_end && env.hyd_npts > 0) {
      const std::string t = rep_f(disp_t(kIcePoint), 8, 2);
      report_note(" Hydrate curve ends at the ice point, " +
                  t.substr(std::min(t.find_first_not_of(' '), t.size())) + " " +
                  std::string(trim_blanks(t_letter(1))) +
                  " (first row): below it hydrate forms from ice, which the model does not hold");
    }
  }
}

void report_pt_flash() {
  flash_result_record& f = flash_result;
  const int nc = app_settings.ncomp;
  const bool two_phase = f.flash_phase_flag == 1;
  f.flash_p = disp_p(f.flash_p);
  if (capillary_switch) {
    f.flash_p_liq = disp_p(f.flash_p_liq);
    f.flash_p_vap = disp_p(f.flash_p_vap);
    report_title(" PT-flash Calculation including Pc");
    report_line(pore_radius_line());
    report_line(capillary_temperature_line());
    if (!two_phase) {
      report_line(" Pressure        = " + p_field(f.flash_p_liq) + "||");
    } else {
      report_line(" Pressure (liq)  = " + p_field(f.flash_p_liq) + "|");
      report_line(" Pressure (vap)  = " + p_field(f.flash_p_vap) + "|");
      report_line(" Capillary pres. = " + p_field(f.flash_p_vap - f.flash_p_liq) + "||");
    }
  } else {
    report_title(" PT-flash Calculation");
    report_temperature(app_settings.task_t, "|");
    report_line(" Pressure     = " + p_field(f.flash_p) + "||");
  }
  std::string vl, dl;
  if (!two_phase) {
    report_line(" Stable mixture ||");
    report_line(blanks(17) + "Feed composition" + "|");
    report_line(blanks(24) + "z" + "|");
    for (int i = 1; i <= nc; ++i)
      report_line(blanks(1) + comp_name(i, 12) + blanks(5) + rep_e(f.flash_feed(i), 12, 4) + "|");
    report_line("|" + std::string(" z-factor       ") + blanks(2) + rep_e(f.flash_z_feed, 12, 4) +
                "|");
    report_line(" Mw [g/mole]" + blanks(6) + rep_e(f.flash_mw_feed, 12, 4) + "|");
    const double v = disp_v(f.flash_v_feed, vl);
    report_line(" v [" + vl + "]" + blanks(13 - len(vl)) + rep_e(v, 12, 4) + "|");
    const double rho = disp_rho(f.flash_dens_feed, dl);
    report_line(" density [" + dl + "]" + blanks(7 - len(dl)) + rep_e(rho, 12, 4) + "|");
    report_line(" viscosity [cp]" + blanks(3) + rep_e(f.flash_visc_feed, 12, 4) + "|");
    report_viscosity_model(f.flash_visc_model);
    return;
  }
  // The flash's x and y need not be liquid and vapour (oil over water):
  // a phase is named a vapour only when it is one, the denser the liquid.
  const bool vap_x = flash_phase_is_vapour(1), vap_y = flash_phase_is_vapour(2);
  std::string label_x = "Phase x", label_y = "Phase y";
  if (vap_x != vap_y) {
    label_x = vap_x ? "Vapor phase" : "Liquid phase";
    label_y = vap_y ? "Vapor phase" : "Liquid phase";
  }
  report_line(blanks(14) + "Feed composition" + blanks(4) + padded(label_x, 12) + blanks(6) +
              padded(label_y, 11) + blanks(std::max(1, 6 - std::max(0, len(label_y) - 11))) +
              "K-value" + "|");
  report_line(blanks(21) + "z" + blanks(17) + "x" + blanks(17) + "y" + blanks(12) + "ln(K)" + "|");
  for (int i = 1; i <= nc; ++i)
    report_line(blanks(1) + comp_name(i, 12) + blanks(2) + rep_e(f.flash_feed(i), 12, 4) + blanks(6) +
                rep_e(f.flash_x(i), 12, 4) + blanks(6) + rep_e(f.flash_y(i), 12, 4) + blanks(3) +
                rep_e(std::log(f.flash_y(i) / (f.flash_x(i) + 1e-20)), 12, 4) + "|");
  const double beta = f.flash_beta;
  const double phi = beta * f.flash_v_y / (beta * f.flash_v_y + (1.0 - beta) * f.flash_v_x);
  const bool y_named_vapour = vap_y && !vap_x;
  report_line("|" + std::string(y_named_vapour ? " Mole fraction of vapor   = "
                                               : " Mole fraction of phase y   = ") +
              rep_e(beta, 12, 5));
  report_line("|" + std::string(y_named_vapour ? " Volume fraction of vapor = "
                                               : " Volume fraction of phase y = ") +
              rep_e(phi, 12, 5) + "|");
  report_line("|" + std::string(" z-factor       ") + blanks(17) + rep_e(f.flash_z_x, 12, 4) +
              blanks(6) + rep_e(f.flash_z_y, 12, 4) + "|");
  report_line(" Molecular weight [g/mole]" + blanks(7) + rep_e(f.flash_mw_x, 12, 4) + blanks(6) +
              rep_e(f.flash_mw_y, 12, 4) + "|");
  const double vx = disp_v(f.flash_v_x, vl), vy = disp_v(f.flash_v_y, vl);
  report_line(" v [" + vl + "]" + blanks(28 - len(vl)) + rep_e(vx, 12, 4) + blanks(6) +
              rep_e(vy, 12, 4) + "|");
  const double rx = disp_rho(f.flash_dens_x, dl), ry = disp_rho(f.flash_dens_y, dl);
  report_line(" density [" + dl + "]" + blanks(22 - len(dl)) + rep_e(rx, 12, 4) + blanks(6) +
              rep_e(ry, 12, 4) + "|");
  report_line(" viscosity [cp] " + blanks(17) + rep_e(f.flash_visc_x, 12, 4) + blanks(6) +
              rep_e(f.flash_visc_y, 12, 4) + "|");
  report_viscosity_model(f.flash_visc_model);
  // Parachors are fitted to gas-liquid surface tensions; between two
  // liquids (oil and water) their tension is no estimate and is not shown.
  // A gas and a liquid near their critical point are both liquid-like, and
  // their tension, small, is the parachors' own.
  if (!vap_x && !vap_y && !near_critical_pair(f))
    report_line(" Both phases are liquids: the parachor IFT applies to gas-liquid pairs only|");
  else
    report_line(" IFT [mN/m] " + blanks(21) + rep_e(f.flash_ift, 12, 4) + "|");
  if (f.flash_split_unstable) {
    report_line("| This two-phase split is not stable: the stability test of the multiphase|");
    report_line(" flash finds a further phase. Multiphase flash (PT) gives the stable state.|");
  }
}

void report_multiphase_flash() {
  flash_result_record& f = flash_result;
  const int nc = app_settings.ncomp;
  const int np = std::clamp(f.mp_nphase, 0, kMaxPhases);
  f.flash_p = disp_p(f.flash_p);
  std::string vl, dl;
  for (int k = 1; k <= np; ++k) {
    f.mp_v(k) = disp_v(f.mp_v(k), vl);
    f.mp_dens(k) = disp_rho(f.mp_dens(k), dl);
  }
  if (np == 0) {
    disp_v(0.0, vl);
    disp_rho(0.0, dl);
  }
  report_title(" Multiphase (PT) flash Calculation");
  report_temperature(app_settings.task_t, "|");
  report_line(" Pressure     = " + p_field(f.flash_p) + "||");
  if (f.mp_status != 0)
    report_line(" Warning: the multiphase flash did not converge; the result is the best found||");
  // Three phases fill 80 characters; phases 4 and 5 follow in a table of
  // their own so that no value or line break falls beyond the page's width.
  constexpr int kPhasesPerTable = 3;
  for (int first = 1; first <= std::max(np, 1); first += kPhasesPerTable) {
    const int last = std::min(np, first + kPhasesPerTable - 1);
    auto per_phase = [&](auto value) {
      std::string s;
      for (int k = first; k <= last; ++k) s += value(k);
      return s;
    };
    if (first > 1) report_line("|");
    report_line(" Name" + blanks(16) + "zfeed" + blanks(8) +
                per_phase([](int k) { return rep_a("ph" + std::to_string(k), 3) + blanks(9); }) +
                "|");
    for (int i = 1; i <= nc; ++i)
      report_line(blanks(1) + comp_name(i, 12) + blanks(4) + rep_e(f.flash_feed(i), 12, 4) +
                  per_phase([&](int k) { return rep_e(f.mp_comp(i, k), 12, 4); }) + "|");
    report_line("|" + std::string(" Mole fraction") + blanks(15) +
                per_phase([&](int k) { return rep_e(f.mp_beta(k), 12, 4); }) + "|");
    report_line(" Volume fraction" + blanks(13) +
                per_phase([&](int k) { return rep_e(f.mp_volfrac(k), 12, 4); }) + "|");
    report_line(" Z-factor" + blanks(20) +
                per_phase([&](int k) { return rep_e(f.mp_z(k), 12, 4); }) + "|");
    report_line(" Molecular weight [g/mole]" + blanks(3) +
                per_phase([&](int k) { return rep_e(f.mp_mw(k), 12, 4); }) + "|");
    report_line(" Volume [" + vl + "]" + blanks(19 - len(vl)) +
                per_phase([&](int k) { return rep_e(f.mp_v(k), 12, 4); }) + "|");
    report_line(" Density [" + dl + "]" + blanks(18 - len(dl)) +
                per_phase([&](int k) { return rep_e(f.mp_dens(k), 12, 4); }) + "|");
  }
}

namespace {

// One phase's properties in a saturation-point report (internal units).
struct sat_phase_props {
  double z, mw, v, dens;
};

// The table under a bubble or dew point: feed and incipient phase by
// component with ln(K) taken vapour over liquid, then the properties of the
// feed's phase and of the incipient phase, in that order.
void report_saturation_phases(const CompVec& feed, const CompVec& inc, bool inc_is_vapour,
                              const sat_phase_props& feed_phase,
                              const sat_phase_props& inc_phase, double ift) {
  const int nc = app_settings.ncomp;
  report_line(blanks(16) + "Feed composition" + blanks(4) +
              (inc_is_vapour ? "Vapor phase" + blanks(6) : "Liquid phase" + blanks(5)) +
              "K-value" + "|");
  report_line(blanks(23) + "z" + blanks(17) + (inc_is_vapour ? "y" : "x") + blanks(12) + "ln(K)" +
              "|");
  for (int i = 1; i <= nc; ++i) {
    const double ln_k = inc_is_vapour ? std::log(inc(i) / (feed(i) + 1e-20))
                                      : std::log(feed(i) / (inc(i) + 1e-20));
    // A component absent from a phase has no K-value: a dash, not asterisks.
    const std::string ln_k_field = std::isfinite(ln_k) ? rep_e(ln_k, 12, 4) : rep_a("-", 12);
    report_line(blanks(1) + comp_name(i, 12) + blanks(4) + rep_e(feed(i), 12, 4) + blanks(6) +
                rep_e(inc(i), 12, 4) + blanks(3) + ln_k_field + "|");
  }
  std::string vl, dl;
  report_line("|" + std::string(" z-factor       ") + blanks(1) + rep_e(feed_phase.z, 12, 4) +
              blanks(6) + rep_e(inc_phase.z, 12, 4) + "|");
  report_line(" Mw [g/mole]" + blanks(5) + rep_e(feed_phase.mw, 12, 4) + blanks(6) +
              rep_e(inc_phase.mw, 12, 4) + "|");
  const double v1 = disp_v(feed_phase.v, vl), v2 = disp_v(inc_phase.v, vl);
  report_line(" v [" + vl + "]" + blanks(12 - len(vl)) + rep_e(v1, 12, 4) + blanks(6) +
              rep_e(v2, 12, 4) + "|");
  const double r1 = disp_rho(feed_phase.dens, dl), r2 = disp_rho(inc_phase.dens, dl);
  report_line(" density [" + dl + "]" + blanks(6 - len(dl)) + rep_e(r1, 12, 4) + blanks(6) +
              rep_e(r2, 12, 4) + "|");
  report_line(" IFT [mN/m] " + blanks(5) + rep_e(ift, 12, 4) + "|");
}

}  // namespace

void report_bubble_point() {
  bubble_result_record& b = bubble_result;
  if (capillary_switch) {
    const double p_liq = disp_p(b.bub_p), p_vap = disp_p(b.bub_p_inc);
    report_title(" Bubble P Calculation including Pc");
    report_line(pore_radius_line());
    report_line(capillary_temperature_line());
    report_line(" Pressure (liq)  = " + p_field(p_liq) + "|");
    report_line(" Pressure (vap)  = " + p_field(p_vap) + "|");
    report_line(" Capillary pres. = " + p_field(p_vap - p_liq) + "||");
  } else {
    b.bub_p = disp_p(b.bub_p);
    report_title(" Bubble P Calculation");
    report_temperature(b.bub_t, "|");
    report_line(" Bubble P     = " + p_field(b.bub_p) + "||");
  }
  report_saturation_phases(b.bub_feed, b.bub_inc, true,
                           {b.bub_z_liq, b.bub_mw_liq, b.bub_v_liq, b.bub_dens_liq},
                           {b.bub_z_vap, b.bub_mw_vap, b.bub_v_vap, b.bub_dens_vap}, b.bub_ift);
}

void report_dew_point() {
  dew_result_record& d = dew_result;
  if (capillary_switch) {
    const double p_vap = disp_p(d.dew_p), p_liq = disp_p(d.dew_p_inc);
    report_title(" Dew P Calculation including Pc");
    report_line(pore_radius_line());
    report_line(capillary_temperature_line());
    report_line(" Dew P (vap)     = " + p_field(p_vap) + "|");
    report_line(" Pressure (liq)  = " + p_field(p_liq) + "|");
    report_line(" Capillary pres. = " + p_field(p_vap - p_liq) + "||");
  } else {
    d.dew_p = disp_p(d.dew_p);
    report_title(" Dew P Calculation");
    report_temperature(d.dew_t, "|");
    report_line(" Dew point P  = " + p_field(d.dew_p) + "||");
  }
  report_saturation_phases(d.dew_feed, d.dew_inc, false,
                           {d.dew_z_vap, d.dew_mw_vap, d.dew_v_vap, d.dew_dens_vap},
                           {d.dew_z_liq, d.dew_mw_liq, d.dew_v_liq, d.dew_dens_liq}, d.dew_ift);
}

}  // namespace varnok
