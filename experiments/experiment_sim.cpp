#include "experiments/experiment_sim.h"

#include "experiments/cme.h"
#include "experiments/depletion.h"
#include "experiments/experiment_work.h"
#include "experiments/separator_test.h"

namespace varnok {

void simulate_experiment(int nc, CompVec& z, double t, int kind, int n, const ExpVec& p,
                         ExpVec& p_phase, int m, const ExpVec& t_rows, ExpVec& p_rows,
                         ExpIntVec& phases, ExpTable& x_comp, ExpTable& y_comp, ExpVec& row_values,
                         ExpTable& table, double& sat_value_1, double& sat_value_2, CompVec& x_sat,
                         CompVec& y_sat, int& gas_flag, int& status, ExpVec& step_vapour_fraction) {
  switch (kind) {
    case 1: {
      if (n < 1) return;
      flash_stage_list(nc, z, t, n, p, p_phase, phases, x_comp, y_comp, row_values, table, status);
      break;
    }
    case 2:
    case 4:
      gas_flag = kind == 2 ? 1 : 0;
      simulate_cme(nc, z, t, n, p, p_phase, phases, x_comp, y_comp, row_values, table, sat_value_1,
                   sat_value_2, x_sat, y_sat, gas_flag, status);
      break;
    case 3:
      simulate_cvd(nc, z, t, n, p, p_phase, phases, x_comp, y_comp, sat_value_1, sat_value_2,
                   row_values, table, status);
      break;
    case 5:
      simulate_dde(nc, z, t, n, p, p_phase, phases, x_comp, y_comp, row_values, table, sat_value_1,
                   sat_value_2, status);
      break;
    case 6:
      simulate_separator(nc, z, t, m, t_rows, p_rows, phases, x_comp, y_comp, row_values, table,
                         status);
      break;
    default:
      return;
  }
  step_vapour_fraction = experiment_work.step_vapour_fraction;
}

}  // namespace varnok
