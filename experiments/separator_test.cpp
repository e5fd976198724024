// Separator chain: every row flashed at its own conditions, its gas measured
// at standard conditions, its liquid passed on.
#include "experiments/separator_test.h"

#include <algorithm>

#include "core/app_settings.h"
#include "equilibrium/flash_with_props.h"
#include "experiments/experiment_work.h"
#include "thermo/eos_setup.h"
#include "thermo/viscosity/viscosity_task.h"

namespace varnok {

void simulate_separator(int nc, const CompVec& z, double t, int m, const ExpVec& t_rows,
                        ExpVec& p_rows, ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols,
                        ExpVec& beta, ExpTable& table, int& status) {
  experiment_work_record& w = experiment_work;
  m = std::clamp(m, 0, kExpRows);
  w.step_vapour_fraction.fill(0.0);
  w.liq_volume.fill(0.0);
  w.gas_volume.fill(0.0);
  // Every row is flashed at its own conditions; row 2 takes the saturation
  // pressure.
  ExpVec row_p = p_rows;
  if (m >= 2) row_p(2) = 1.0;
  if (!experiment_input_usable(nc, z, t, m, row_p, status)) return;
  for (int r = 1; r <= m; ++r)
    if (!experiment_input_usable(nc, z, t_rows(r), 0, row_p, status)) return;
  const int saved_flag = begin_model_check();
  CompVec& feed = w.cell;
  feed = z;
  if (!experiment_saturation(nc, feed, t)) {
    status = w.sat_status;
    end_model_check(saved_flag, status);
    return;
  }
  status = 0;
  for (int k = 1; k <= nc; ++k) {
    x_cols(k, 1) = w.x_sat(k);
    y_cols(k, 1) = w.y_sat(k);
  }
  if (m >= 2) p_rows(2) = w.p_sat;

  double n_liq = 1.0;  // liquid entering the row per mole of feed
  for (int r = 1; r <= m; ++r) {
    eos_temp_terms(t_rows(r));
    int start_mode = 0, flag = 0;
    double p_phase = 0.0;
    flash_with_props(nc, start_mode, t_rows(r), p_rows(r), p_phase, feed, w.x, w.y, beta(r), flag,
                     0, w.props);
    if (flag == 0) {
      w.x = feed;
      w.y = feed;
    }
    for (int k = 1; k <= nc; ++k) {
      x_cols(k, r) = w.x(k);
      y_cols(k, r) = w.y(k);
    }
    double b = beta(r);
    if (flag == 0) {
      b = 0.0;  // one phase passes all of it on as liquid
      phases(r) = 1;
      spread_one_phase(w.props);
    } else {
      phases(r) = 2;
    }
    for (int c = 1; c <= 8; ++c) table(r, c) = w.props(c);
    table(r, 11) = b;
    table(r, 12) = w.props(9);
    w.step_vapour_fraction(r) = b;
    const double n_gas = b * n_liq;
    n_liq *= 1.0 - b;
    w.liq_volume(r) = w.props(5) * n_liq;

    // The row's gas at standard conditions.
    standard_condition_flash(nc, w.y);
    w.gas_volume(r) = w.std_props(6) * n_gas;
    feed = w.x;
  }

  const double v_stock = m >= 1 ? w.liq_volume(m) : 0.0;
  if (!(v_stock > 0.0)) {
    // No stock-tank liquid to refer Bo and Rs to.
    status = 1;
    end_model_check(saved_flag, status);
    return;
  }
  for (int r = 1; r <= m; ++r) {
    double gas_after = 0.0;  // standard gas of the rows after r
    for (int j = r + 1; j <= m; ++j) gas_after += w.gas_volume(j);
    table(r, 13) = w.liq_volume(r) / v_stock;
    table(r, 14) = gas_after / v_stock;
  }
  if (m < kExpRows) {
    table(m + 1, 1) = table(1, 13);
    table(m + 1, 2) = table(1, 14);
  }

  const int model = viscosity_input.model;
  if (model == 1 || model == 2) {
    for (int r = 1; r <= m; ++r) {
      for (int k = 1; k <= nc; ++k) w.phase(k) = x_cols(k, r);
      table(r, 15) = phase_viscosity(model, nc, t_rows(r), p_rows(r), w.phase);
      for (int k = 1; k <= nc; ++k) w.phase(k) = y_cols(k, r);
      table(r, 16) = phase_viscosity(model, nc, t_rows(r), p_rows(r), w.phase);
    }
  }
  end_model_check(saved_flag, status);
}

}  // namespace varnok
