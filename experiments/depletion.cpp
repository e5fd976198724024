// Differential and constant volume depletion: a cell flashed stage by stage
// at falling pressure, with gas taken out between the stages.
#include "experiments/depletion.h"

#include <algorithm>

#include "core/app_settings.h"
#include "equilibrium/flash_with_props.h"
#include "experiments/experiment_work.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

namespace {

constexpr double kSlopeStep = 0.0001;  // atm, pressure step of the compressibility
constexpr double kAboveSat = 0.1;      // atm above p_sat where it is taken

// Flash of z at (t, p) with a fresh start into the work record; returns the
// two-phase flag, spreads a one-phase record. above_sat: z is the feed of
// the saturation search just made and p lies above the point it found, up
// to the search's maximum, so the flash needs no near-pure screens.
// vapour_held: in a pore the vapour stands at p, not the liquid.
int stage_flash(int nc, double t, double p, double& p_phase, const CompVec& z, double& beta,
                bool above_sat = false, bool vapour_held = false) {
  experiment_work_record& w = experiment_work;
  int start_mode = 0, flag = 0;
  flash_options options;
  options.near_pure_screens = !above_sat;
  options.pore_vapour_held = vapour_held;
  flash_with_props(nc, start_mode, t, p, p_phase, z, w.x, w.y, beta, flag, 0, w.props, options);
  if (flag == 0) spread_one_phase(w.props);
  return flag;
}

void store_phases(int nc, int i, ExpCompMat& x_cols, ExpCompMat& y_cols) {
  const experiment_work_record& w = experiment_work;
  for (int k = 1; k <= nc; ++k) {
    x_cols(k, i) = w.x(k);
    y_cols(k, i) = w.y(k);
  }
}

// Viscosities of each stage's liquid at p(i) and vapour at p_vap(i).
void stage_viscosities(int nc, double t, int n, const ExpVec& p, const ExpVec& p_vap,
                       const ExpCompMat& x_cols, const ExpCompMat& y_cols, ExpTable& table) {
  const int model = viscosity_input.model;
  if (model != 1 && model != 2) return;
  experiment_work_record& w = experiment_work;
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= nc; ++k) w.phase(k) = x_cols(k, i);
    table(i, 15) = phase_viscosity(model, nc, t, p(i), w.phase);
    for (int k = 1; k <= nc; ++k) w.phase(k) = y_cols(k, i);
    table(i, 16) = phase_viscosity(model, nc, t, p_vap(i), w.phase);
  }
}

}  // namespace

void simulate_dde(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols, ExpVec& released,
                  ExpTable& table, double& p_sat, double& v_sat, int& status,
                  ExpVec& step_vapour_fraction) {
  experiment_work_record& w = experiment_work;
  n = std::clamp(n, 0, kExpRows);
  step_vapour_fraction.fill(0.0);
  w.liq_volume.fill(0.0);
  w.gas_volume.fill(0.0);
  if (!experiment_input_usable(nc, z, t, n, p, status)) return;
  const int saved_flag = begin_model_check();
  const bool found = experiment_saturation(nc, z, t);
  status = found ? 0 : w.sat_status;
  p_sat = w.p_sat;
  v_sat = w.v_feed;

  // Compressibility and viscosity slope of the undersaturated oil.
  double c_o = 0.0, dmu_dp = 0.0;
  // Above the saturation pressure the search has just found, up to its
  // maximum, the flashes need no near-pure screens.
  auto above_sat = [&](double p_stage) {
    return found && !capillary_switch && p_stage > p_sat && p_stage <= app_settings.env_p_max;
  };
  if (found) {
    const double p_a = p_sat + kAboveSat, p_b = p_a + kSlopeStep;
    const bool above = above_sat(p_a) && above_sat(p_b);
    double p_phase_a = 0.0, beta_a = 0.0;
    // Field 3 of the spread record is the density (field 2 is then Z).
    stage_flash(nc, t, p_a, p_phase_a, z, beta_a, above);
    const double rho_a = w.props(3);
    stage_flash(nc, t, p_b, p_phase_a, z, beta_a, above);
    const double rho_b = w.props(3);
    c_o = (rho_b / rho_a - 1.0) / kSlopeStep;
    const int model = viscosity_input.model == 1 ? 1 : 2;
    const double mu_a = phase_viscosity(model, nc, t, p_a, z);
    const double mu_b = phase_viscosity(model, nc, t, p_b, z);
    dmu_dp = (mu_b - mu_a) / kSlopeStep;
  }

  // Stages: all gas formed leaves, the liquid stays.
  double n_liq = 1.0;    // liquid in the cell per mole charged
  double g_std = 0.0;    // standard gas volume liberated so far, cm3 per mole charged
  double rho_sum = 0.0;  // sum of the stages' gas densities at standard conditions
  for (int i = 1; i <= n; ++i) {
    double beta = 0.0;
    // Only while nothing has left the cell is it the feed of the search.
    const bool feed_above = n_liq == 1.0 && above_sat(p(i));
    const int flag = stage_flash(nc, t, p(i), p_phase(i), z, beta, feed_above);
    phases(i) = flag;
    table(i, 15) = beta;
    if (flag == 0) beta = 0.0;  // one phase: the stage is all liquid
    if (n_liq < 1e-30) {
      if (status == 0) status = 1;
      end_model_check(saved_flag, status);
      return;
    }
    const double n_gas = n_liq * beta;
    n_liq *= 1.0 - beta;
    store_phases(nc, i, x_cols, y_cols);
    for (int k = 1; k <= nc; ++k) z(k) = w.x(k);
    for (int c = 1; c <= 8; ++c) table(i, c) = w.props(c);
    const double mw_liq = w.props(7), mw_vap = w.props(8), v_vap = w.props(6);
    table(i, 9) = n_gas * mw_vap / (n_gas * mw_vap + n_liq * mw_liq);
    w.liq_volume(i) = n_liq * w.props(5);
    released(i) = 1.0 - n_liq;
    step_vapour_fraction(i) = beta;

    standard_condition_flash(nc, w.y);
    const double rho_gas = w.std_props(4), v_gas = w.std_props(6);
    rho_sum += rho_gas;
    g_std += n_gas * v_gas;
    w.gas_volume(i) = g_std;
    table(i, 11) = v_vap / v_gas;
  }

  // Stock-tank flash of the residual oil.
  const double beta_st = standard_condition_flash(nc, z);
  const double rho_oil = w.std_props(3), v_oil = w.std_props(5), v_gas_st = w.std_props(6);
  const double g_total = g_std + v_gas_st * beta_st * n_liq;
  const double v_st = v_oil * n_liq * (1.0 - beta_st);
  if (!(v_st > 0.0)) {
    // No stock-tank oil to refer Bo and Rs to.
    if (status == 0) status = 1;
    end_model_check(saved_flag, status);
    return;
  }
  for (int i = 1; i <= n; ++i) {
    table(i, 10) = w.liq_volume(i) / v_st;
    table(i, 12) = (g_total - w.gas_volume(i)) / v_st;
  }

  stage_viscosities(nc, t, n, p, p_phase, x_cols, y_cols, table);
  table(1, 20) = c_o;
  table(2, 20) = dmu_dp;
  table(3, 20) = rho_oil;
  table(4, 20) = n >= 1 ? rho_sum / n : 0.0;
  end_model_check(saved_flag, status);
}

void simulate_cvd(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols, double& v_sat,
                  double& v_cell, ExpVec& produced, ExpTable& table, int& status,
                  ExpVec& step_vapour_fraction) {
  experiment_work_record& w = experiment_work;
  n = std::clamp(n, 0, kExpRows);
  step_vapour_fraction.fill(0.0);
  if (!experiment_input_usable(nc, z, t, n, p, status)) return;
  const int saved_flag = begin_model_check();
  const bool found = experiment_saturation(nc, z, t);
  status = found ? 0 : w.sat_status;
  // The dew point's own gas fills the cell, not its first drop.
  v_sat = w.v_feed;
  // The gas's own pressure, at which every stage holds the cell's gas.
  pvt_results.cvd.p_sat = feed_saturation_pressure();
  const bool vapour_held = cell_holds_vapour();
  pvt_results.cvd.v_sat = v_sat;

  // Liquid dropout in % of the saturation volume; 100 for one liquid-like
  // phase (record field 9 is then the vapour indicator 0).
  auto dropout = [&](double v_liq_total, int flag) {
    if (!found) return 0.0;
    if (flag == 1 || w.props(9) >= 1e-30) return v_liq_total / v_sat * 100.0;
    return 100.0;
  };

  v_cell = 0.0;
  double n_cell = 1.0;  // moles in the cell per mole charged
  for (int i = 1; i <= n; ++i) {
    double beta = 0.0;
    const int flag = stage_flash(nc, t, p(i), p_phase(i), z, beta, false, vapour_held);
    table(i, 15) = beta;
    if (flag == 0) beta = 1.0;  // one phase: the cell counts as all vapour
    phases(i) = flag;
    step_vapour_fraction(i) = beta;
    store_phases(nc, i, x_cols, y_cols);
    for (int c = 1; c <= 8; ++c) table(i, c) = w.props(c);
    const double v_liq = w.props(5), v_vap = w.props(6);
    const double mw_liq = w.props(7), mw_vap = w.props(8);
    const double n_vap = beta * n_cell, n_liq = n_cell - n_vap;
    const double v_liq_total = v_liq * n_liq, v_vap_total = v_vap * n_vap;
    if (i == 1) {
      // The first stage fixes the cell volume; nothing leaves.
      v_cell = v_liq_total + v_vap_total;
      table(i, 9) = table(i, 11) = table(i, 12) = 0.0;
      table(i, 10) = dropout(v_liq_total, flag);
      produced(i) = 0.0;
      continue;
    }
    // The excess over the cell volume leaves as vapour at its molar volume;
    // a shortfall (dV < 0) takes vapour of the same composition in.
    const double dv = v_liq_total + v_vap_total - v_cell;
    const double n_rem = dv * n_vap / v_vap_total;
    const double n_new = n_cell - n_rem;
    for (int k = 1; k <= nc; ++k) z(k) = z(k) * n_cell / n_new - w.y(k) * n_rem / n_new;
    table(i, 9) = n_rem * mw_vap / (n_vap * mw_vap + n_liq * mw_liq);
    table(i, 10) = dropout(v_liq_total, flag);
    table(i, 11) = dv;
    table(i, 12) = n_rem / n_cell;
    produced(i) = 1.0 - n_new;
    n_cell = n_new;
  }

  stage_viscosities(nc, t, n, p, p, x_cols, y_cols, table);
  end_model_check(saved_flag, status);
}

void simulate_dde(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols, ExpVec& released,
                  ExpTable& table, double& p_sat, double& v_sat, int& status) {
  ExpVec unused_fractions;
  simulate_dde(nc, z, t, n, p, p_phase, phases, x_cols, y_cols, released, table, p_sat, v_sat,
               status, unused_fractions);
}

void simulate_cvd(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols, double& v_sat,
                  double& v_cell, ExpVec& produced, ExpTable& table, int& status) {
  ExpVec unused_fractions;
  simulate_cvd(nc, z, t, n, p, p_phase, phases, x_cols, y_cols, v_sat, v_cell, produced, table,
               status, unused_fractions);
}

}  // namespace varnok
