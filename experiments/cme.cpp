// Constant mass expansion and flash list: the same feed at every pressure.
#include "experiments/cme.h"

#include <algorithm>

#include "core/app_settings.h"
#include "equilibrium/flash_with_props.h"
#include "experiments/experiment_work.h"
#include "platform/gui_kit.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

bool sim_quiet = false;

namespace {

int row_count(int n) { return std::clamp(n, 0, kExpRows); }

// Flashes z at every pressure, start mode carried from flash to flash, into
// the per-pressure outputs and columns 1 to 9 (one-phase records spread).
// p_stable: the feed's saturation pressure (atm) when the search has just
// found it, else 0; above it, up to the search's maximum, the flash needs no
// near-pure screens.
void flash_rows(int nc, const CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                ExpIntVec& phases, ExpTable& x_rows, ExpTable& y_rows, ExpVec& beta,
                ExpTable& table, double p_stable = 0.0, bool vapour_held = false) {
  experiment_work_record& w = experiment_work;
  int start_mode = 0;
  for (int i = 1; i <= n; ++i) {
    int flag = 0;
    flash_options options;
    options.near_pure_screens =
        !(p_stable > 0.0 && p(i) > p_stable && p(i) <= app_settings.env_p_max);
    options.pore_vapour_held = vapour_held;
    flash_with_props(nc, start_mode, t, p(i), p_phase(i), z, w.x, w.y, beta(i), flag, 0, w.props,
                     options);
    phases(i) = flag;
    for (int k = 1; k <= nc; ++k) {
      x_rows(i, k) = w.x(k);
      y_rows(i, k) = w.y(k);
    }
    if (flag == 0) spread_one_phase(w.props);
    for (int c = 1; c <= 9; ++c) table(i, c) = w.props(c);
  }
}

}  // namespace

void simulate_cme(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpTable& x_rows, ExpTable& y_rows, ExpVec& beta,
                  ExpTable& table, double& p_sat, double& v_ref, CompVec& x_sat, CompVec& y_sat,
                  int& gas_flag, int& status, ExpVec& step_vapour_fraction) {
  experiment_work_record& w = experiment_work;
  n = row_count(n);
  step_vapour_fraction.fill(0.0);
  if (!experiment_input_usable(nc, z, t, n, p, status)) return;
  const int saved_flag = begin_model_check();
  // The saturation point first, so that the rows above it are flashed
  // knowing the feed stable there; the rows take the feed as given.
  const CompVec feed = z;
  const bool found = experiment_saturation(nc, z, t);
  // One convention for every row: the feed's phase at the cell pressure.
  flash_rows(nc, feed, t, n, p, p_phase, phases, x_rows, y_rows, beta, table,
             found && !capillary_switch ? w.p_sat : 0.0, found && cell_holds_vapour());
  // The feed's molar volume at the first pressure; nothing to measure
  // without a pressure.
  const double v_first = n >= 1 ? beta(1) * table(1, 6) + (1.0 - beta(1)) * table(1, 5) : 0.0;

  status = 0;
  if (found) {
    // Where the feed itself stands at saturation, as the rows hold it.
    p_sat = feed_saturation_pressure();
    // The feed's own volume: at a dew point the denser phase is only the
    // first drop.
    v_ref = w.v_feed;
    x_sat = w.x_sat;
    y_sat = w.y_sat;
    gas_flag = w.incipient_dense;
  } else {
    status = w.sat_status;
    p_sat = 0.0;
    v_ref = v_first;
    if (!sim_quiet) {
      int reply = 0;
      GUIMSG("Warning", "The saturation pressure could not be located|Check phase envelope",
             BOX_ICON_QUESTION, 0, reply);
    }
  }

  const double flag_value = gas_flag;
  for (int i = 1; i <= n; ++i) {
    table(i, 15) = beta(i);
    if (phases(i) == 0) {
      table(i, 9) = flag_value;
      beta(i) = flag_value;
    }
    const double b = beta(i);
    const double v_liq = table(i, 5), v_vap = table(i, 6);
    if (p(i) > p_sat)
      table(i, 10) = gas_flag == 1 ? 0.0 : 100.0;
    else
      table(i, 10) = v_ref > 0.0 ? (1.0 - b) * v_liq / v_ref * 100.0 : 0.0;
    table(i, 11) = v_ref > 0.0 ? ((1.0 - b) * v_liq + b * v_vap) / v_ref : 0.0;
    table(i, 12) = b * table(i, 2) + (1.0 - b) * table(i, 1);
    step_vapour_fraction(i) = b;
  }

  pvt_results.cme.p_sat = p_sat;
  pvt_results.cme.v_ref = v_ref;
  pvt_results.cme.v_first = v_first;

  const int model = viscosity_input.model;
  if (model == 1 || model == 2) {
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= nc; ++k) w.phase(k) = x_rows(i, k);
      table(i, 15) = phase_viscosity(model, nc, t, p(i), w.phase);
      for (int k = 1; k <= nc; ++k) w.phase(k) = y_rows(i, k);
      table(i, 16) = phase_viscosity(model, nc, t, p(i), w.phase);
    }
  }
  end_model_check(saved_flag, status);
}

void flash_stage_list(int nc, const CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                      ExpIntVec& phases, ExpTable& x_rows, ExpTable& y_rows, ExpVec& beta,
                      ExpTable& table, int& status, ExpVec& step_vapour_fraction) {
  n = row_count(n);
  step_vapour_fraction.fill(0.0);
  if (!experiment_input_usable(nc, z, t, n, p, status)) return;
  const int saved_flag = begin_model_check();
  flash_rows(nc, z, t, n, p, p_phase, phases, x_rows, y_rows, beta, table);
  for (int i = 1; i <= n; ++i) step_vapour_fraction(i) = beta(i);
  end_model_check(saved_flag, status);
}

void simulate_cme(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpTable& x_rows, ExpTable& y_rows, ExpVec& beta,
                  ExpTable& table, double& p_sat, double& v_ref, CompVec& x_sat, CompVec& y_sat,
                  int& gas_flag, int& status) {
  ExpVec unused_fractions;
  simulate_cme(nc, z, t, n, p, p_phase, phases, x_rows, y_rows, beta, table, p_sat, v_ref, x_sat,
               y_sat, gas_flag, status, unused_fractions);
}

void flash_stage_list(int nc, const CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                      ExpIntVec& phases, ExpTable& x_rows, ExpTable& y_rows, ExpVec& beta,
                      ExpTable& table, int& status) {
  ExpVec unused_fractions;
  flash_stage_list(nc, z, t, n, p, p_phase, phases, x_rows, y_rows, beta, table, status,
                   unused_fractions);
}

}  // namespace varnok
