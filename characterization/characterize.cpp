#include "characterization/characterize.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "characterization/char_input.h"
#include "characterization/plus_fraction_split.h"
#include "characterization/pseudo_properties.h"
#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "experiments/saturation_point.h"
#include "platform/gui_kit.h"
#include "platform/system_dialogs.h"
#include "project/characterization_section.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"
#include "thermo/standard_components.h"

namespace varnok {

char_result_record char_result;
std::array<std::string, MAXNC> char_result_names;

namespace {

constexpr double kR = kGasConstant;
constexpr double kStandardT = 288.71;            // K, at 1 atm
constexpr double kStandardRtOverP = 23690.820825;  // R T / P there, cm3/mol
constexpr int kStandardCuts = 35;                // N2 .. C6, then nC7 .. nC30

// Rows must stay within the input arrays, the wizard's grid of 40 and the
// gamma fit's 50 cuts.
constexpr int kMaxPlus = 46;
constexpr int kMaxChrom = 45;

void show_failure_box() {
  GMDISPLAYMESSAGEBOX("Error in fluid characterization", "Please check you input data and retry",
                      BOX_ICON_NONE, 0);
}

bool input_fits(const char_input_record& c) {
  if (c.nplus < 7 || c.nplus > kMaxPlus) return false;
  if (c.nchrom >= c.nplus && c.nchrom > kMaxChrom) return false;
  if (c.n_total < 1 || c.n_total > MAXNC) return false;
  if (c.n_user_groups < 0 || c.n_user_groups > c.n_total) return false;
  if (c.n_grouped < 0 || c.n_grouped > kCharGroups) return false;
  if (c.char_method < 1 || c.char_method > 4) return false;
  // The mole fractions the run reads: the light rows, the cuts and the plus
  // fraction, and the cuts beyond it.
  const bool all_grouped = c.n_user_groups == c.n_total;
  const int n_light = all_grouped ? std::min(c.n_grouped, kLightCuts) : kLightCuts;
  const int nplus = all_grouped ? 7 : c.nplus;
  const int last = std::max(nplus + 5, (all_grouped ? 6 : c.nchrom) + 6);
  for (int k = 1; k <= last; ++k) {
    if (k > n_light && k < 12) continue;
    if (!std::isfinite(c.cz(k)) || c.cz(k) < 0.0) return false;
  }
  return true;
}

bool group_occurs(int g) {
  for (int k = 1; k <= char_input.n_grouped; ++k) {
    if (char_input.group_of(k) == g) return true;
  }
  return false;
}

// Closes gaps in the user's group numbers; false when one cannot be closed.
bool renumber_groups() {
  int g = 1;
  while (g <= char_input.n_user_groups) {
    if (group_occurs(g)) {
      ++g;
      continue;
    }
    if (!group_occurs(g + 1)) return false;
    for (int k = 1; k <= char_input.n_grouped; ++k) {
      if (char_input.group_of(k) == g + 1) char_input.group_of(k) = g;
    }
    g = 1;
  }
  return true;
}

double standard_vshift(int char_eos, int k) {
  if (k < 1 || k > kStandardCuts) return 0.0;
  const standard_component& s = standard_component_table[static_cast<std::size_t>(k - 1)];
  if (char_eos == 1) return s.vshift_srk;
  if (char_eos == 2 || char_eos == 3) return s.vshift_pr;
  return 0.0;
}

double standard_crit_visc(int k) {
  if (k < 1 || k > kStandardCuts) return 0.0;
  return standard_component_table[static_cast<std::size_t>(k - 1)].crit_visc;
}

// The saturation point of the new oil: the compositions of the denser and
// the lighter phase.
void oil_saturation_point(int nc, double t, CompVec& x_dense, CompVec& y_light, int& status) {
  CompVec z;
  for (int i = 1; i <= nc; ++i) z(i) = feed_tables.oil_compositions(i, 1);
  double p_sat = 0.0, p_other = 0.0, v_dense = 0.0, v_feed = 0.0;
  int incipient_dense = 0;
  saturation_point(nc, z, t, p_sat, p_other, v_dense, v_feed, x_dense, y_light, incipient_dense,
                   status);
}

// Volume shift and critical viscosity of user group g: the standard values
// of its members, weighted by their mole fractions.
void user_group_shift(int g, int char_eos, const char_cut_arrays& cuts, double& vshift,
                      double& crit_visc) {
  const int size = cuts.group_size(g);
  double z_sum = 0.0, shift = 0.0, visc = 0.0, plain_shift = 0.0, plain_visc = 0.0;
  for (int n = 1; n <= size; ++n) {
    const int k = cuts.group_members(g, n);
    const double z = cuts.cut_z(k);
    z_sum += z;
    shift += z * standard_vshift(char_eos, k);
    visc += z * standard_crit_visc(k);
    plain_shift += standard_vshift(char_eos, k);
    plain_visc += standard_crit_visc(k);
  }
  if (z_sum > 0.0) {
    vshift = shift / z_sum;
    crit_visc = visc / z_sum;
  } else {
    // No amounts to weight by: the plain mean.
    vshift = size > 0 ? plain_shift / size : 0.0;
    crit_visc = size > 0 ? plain_visc / size : 0.0;
  }
}

}  // namespace

// Watson characterization factor 12: Kw = 4.5579 M^0.15178 SG^-0.84573.
double char_density_estimate(double mw) {
  return std::pow(4.5579 * std::pow(mw, 0.15178) / 12.0, 1.0 / 0.84573);
}

void char_continuity_check(int n_total, int n_user_groups, const CompVec& x_dense,
                           const CompVec& y_light) {
  CompVec ln_k;
  for (int i = 1; i <= n_total; ++i) ln_k(i) = std::log(y_light(i) / x_dense(i) + 1e-25);
  for (int i = n_total - 1; i >= n_user_groups + 1; --i) {
    if (ln_k(i + 1) > ln_k(i)) {
      plain_message_box("Continuity problem in characterization",
                        "A heavier component is predicted to be more volatile than a lighter "
                        "component at the saturation pressure. You may want to revise the "
                        "characterization or switch to a different characterization procedure",
                        PLAIN_ICON_QUESTION, PLAIN_BUTTONS_OK);
    }
  }
}

void characterize_fluid(int& status) {
  char_input_record& c = char_input;
  status = -1;
  // Input outside the arrays is refused before anything is changed.
  if (!input_fits(c)) {
    show_failure_box();
    return;
  }

  // Work arrays, cleared and named.
  const int n_max = c.char_method == 2 || c.char_method == 3 ? 200 : 80;
  char_cut_arrays cuts;
  take_cut_arrays(n_max + 5, cuts);
  struct release_on_return {
    char_cut_arrays& cuts;
    ~release_on_return() { release_cut_arrays(cuts); }
  } release{cuts};

  // The user's groups, numbered without gaps.
  if (c.n_user_groups >= 1) {
    if (!renumber_groups()) return;
    for (int g = 1; g <= c.n_user_groups; ++g) {
      for (int k = 1; k <= c.n_grouped; ++k) {
        if (c.group_of(k) != g) continue;
        cuts.cut_group(k) = g;
        cuts.group_size(g) += 1;
        cuts.group_members(g, cuts.group_size(g)) = k;
      }
    }
  }

  // Light rows.
  int n_light = kLightCuts;
  if (c.n_user_groups == c.n_total) {
    n_light = std::min(c.n_grouped, kLightCuts);
    c.nplus = 7;
    c.nchrom = 6;
    c.use_chrom = 0;
  } else if (c.nchrom < c.nplus && c.use_chrom == 1) {
    c.use_chrom = 0;
  }
  for (int k = 1; k <= n_light; ++k) cuts.cut_z(k) = c.cz(k);

  // Cuts C7 .. C(nplus-1), the plus fraction and the cuts beyond it.
  const int nplus = c.nplus;
  for (int k = 12; k <= nplus + 4; ++k) {
    cuts.cut_z(k) = c.cz(k);
    cuts.cut_mw(k) = c.cmw(k);
    cuts.cut_dens(k) = c.est_density != 0 ? char_density_estimate(c.cmw(k)) : c.cdens(k);
  }
  double z_plus = c.cz(nplus + 5);
  const double m_plus = c.cmw(nplus + 5);
  const double d_plus = c.est_density != 0 ? char_density_estimate(m_plus) : c.cdens(nplus + 5);
  const double d_last = nplus >= 8 ? cuts.cut_dens(nplus + 4) : 0.659;
  for (int m = 0; m <= c.nchrom - nplus; ++m) cuts.cut_z(nplus + 5 + m) = c.cz(nplus + 6 + m);

  // Split.
  CompVec z_out, tc_out, pc_out, omega_out, mw_out, dens_out;
  CompMat kij_out;
  std::array<std::string, MAXNC> names_out;
  int split_status = 0;
  plus_fraction_split(c.n_total, c.n_user_groups, nplus, c.nchrom, c.use_chrom, c.est_density,
                      cuts, c.n_grouped, c.char_eos, c.use_kij, z_plus, m_plus, d_plus, d_last,
                      z_out, tc_out, pc_out, omega_out, mw_out, kij_out, dens_out, names_out,
                      split_status);
  if (split_status != 0) {
    show_failure_box();
    return;
  }

  // Result store.
  const int n = c.n_total;
  const int nu = c.n_user_groups;
  const double omega_b = c.char_eos == 2 || c.char_eos == 3 ? kOmegaBPr : kOmegaBSrk;
  char_result_record& r = char_result;
  for (int i = 1; i <= n; ++i) {
    r.z(i) = z_out(i);
    r.tc(i) = tc_out(i);
    r.pc(i) = pc_out(i);
    r.omega(i) = omega_out(i);
    r.mw(i) = mw_out(i);
    char_result_names[static_cast<std::size_t>(i - 1)] = names_out[static_cast<std::size_t>(i - 1)];
    r.eos_b(i) = omega_b * kR * r.tc(i) / r.pc(i);
    r.vc(i) = 1.0 / (3.4277 * r.pc(i) / (kR * r.tc(i)) + 0.000235751);
    r.zcrit(i) = r.vc(i) * r.pc(i) / (kR * r.tc(i));
    for (int j = 1; j <= n; ++j) {
      const double k = kij_out(i, j);
      r.kij(i, j) = std::fabs(k) < 1e-7 ? 0.0f : static_cast<float>(k);
    }
  }

  // Install in the current fluid.
  fluid_record& f = fluid;
  for (int i = 1; i <= n; ++i) {
    f.tc(i) = r.tc(i);
    f.pc(i) = r.pc(i);
    f.omega(i) = r.omega(i);
    f.mw(i) = r.mw(i);
    f.zcrit(i) = r.zcrit(i);
    f.char_z(i) = r.z(i);
    f.comp_names[static_cast<std::size_t>(i - 1)] = char_result_names[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= n; ++j) f.kij(i, j) = static_cast<double>(r.kij(i, j));
  }
  eos_setup(n, c.char_eos, 375.0);

  // Volume shifts and critical viscosities of the user groups.
  for (int i = 1; i <= n; ++i) {
    r.vshift(i) = 0.0;
    r.crit_visc(i) = 0.0;
  }
  for (int g = 1; g <= nu; ++g) user_group_shift(g, c.char_eos, cuts, r.vshift(g), r.crit_visc(g));

  // Volume shifts of the program's pseudo-components from their density
  // at standard conditions.
  eos_temp_matrix(kStandardT);
  for (int i = nu + 1; i <= n; ++i) {
    CompVec unit, lnphi;
    CompMat dlnphi_dn;
    unit(i) = 1.0;
    double z = 0.0;
    eos_phase(0, 0, 0, kStandardT, 1.0, z, unit, lnphi, dlnphi_dn);
    const double v_eos = z * kStandardRtOverP;
    double density = dens_out(i);
    if (density < 1e-12) {
      // The next pseudo-component's, or for the last the one before it.
      density = i < n ? dens_out(i + 1) : (i > 1 ? dens_out(i - 1) : 0.0);
    }
    r.vshift(i) = density >= 1e-12 ? (v_eos - r.mw(i) / density) / r.eos_b(i) : 0.0;
  }
  for (int i = 1; i <= n; ++i) {
    f.vshift(i) = r.vshift(i);
    f.crit_visc(i) = r.crit_visc(i);
  }

  // Display copy and the grid texts. The parachors of the fluid before
  // would stand beside components they do not belong to: estimated anew.
  app_settings.ncomp = n;
  estimate_parachors();
  fluid_shown = fluid;
  for (int i = 1; i <= n; ++i) {
    temp_to_disp(app_settings.t_unit, fluid.tc(i), fluid_shown.tc(i));
    p_to_disp(app_settings.p_unit, fluid.pc(i), fluid_shown.pc(i));
    crit_grid_text(i, 1) = fluid.comp_names[static_cast<std::size_t>(i - 1)];
    crit_grid_text(i, 2) = fmt_f(fluid_shown.tc(i), 12, 5);
    crit_grid_text(i, 3) = fmt_f(fluid_shown.pc(i), 12, 5);
    crit_grid_text(i, 4) = fmt_f(fluid.omega(i), 12, 5);
    crit_grid_text(i, 5) = fmt_f(fluid.mw(i), 12, 5);
    crit_grid_text(i, 6) = fmt_f(fluid.zcrit(i), 12, 5);
    crit_grid_text(i, 7) = fmt_f(fluid.vshift(i), 12, 5);
    crit_grid_text(i, 8) = fmt_f(fluid.parachor(i), 12, 2);
  }

  // Oil 1.
  for (int i = 1; i <= n; ++i) feed_tables.oil_compositions(i, 1) = fluid.char_z(i);
  feed_tables.sel_oil = 1;
  c.characterized = 1;

  // Saturation point at the task temperature, and the continuity check.
  double t = 0.0;
  temp_from_disp(app_settings.t_unit, app_settings.task_t, t);
  CompVec x_dense, y_light;
  oil_saturation_point(n, t, x_dense, y_light, status);
  if (status == 0) char_continuity_check(n, nu, x_dense, y_light);
}

}  // namespace varnok
