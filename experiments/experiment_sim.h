// The one entry through which a stored experiment is simulated: an
// internal kind picks the experiment, the arguments carry every kind's
// inputs and outputs.
#pragma once

#include "core/arrays.h"
#include "experiments/pvt_results.h"
#include "thermo/fluid_record.h"

namespace varnok {

// kind: 1 flash list, 2 constant mass expansion of a gas condensate, 3
// constant volume depletion, 4 constant mass expansion of an oil, 5
// differential depletion, 6 separator test; any other kind writes nothing.
// Kinds 1 to 5 use n and p (atm) and give p_phase; kind 6 uses m, t_rows
// (K) and p_rows (atm; row 2 becomes the saturation pressure).
// phases, x_comp, y_comp, row_values and table as the kind's routine gives
// them (compositions by row for kinds 1, 2, 4, by column otherwise;
// row_values beta, produced, released or the row betas).
// sat_value_1 / sat_value_2: kinds 2, 4 p_sat and v_ref; kind 3 v_sat and
// v_cell; kind 5 p_sat and v_sat. x_sat, y_sat, gas_flag: kinds 2, 4
// (gas_flag set from the kind, then from the saturation point).
// status: kinds 2 to 6 the routine's status (0, 1 or 10); -1 with the
// shared calculation error text after a failed association or water-model
// evaluation (kind 1 too); otherwise untouched.
// step_vapour_fraction: the vapour mole fraction of every row (kinds 1 to
// 6), after the routine's one-phase rule, whatever the viscosity columns
// hold.
// The caller sets the fluid up with eos_setup and clears table when the
// columns a kind does not write must read as zero.
void simulate_experiment(int nc, CompVec& z, double t, int kind, int n, const ExpVec& p,
                         ExpVec& p_phase, int m, const ExpVec& t_rows, ExpVec& p_rows,
                         ExpIntVec& phases, ExpTable& x_comp, ExpTable& y_comp, ExpVec& row_values,
                         ExpTable& table, double& sat_value_1, double& sat_value_2, CompVec& x_sat,
                         CompVec& y_sat, int& gas_flag, int& status, ExpVec& step_vapour_fraction);

}  // namespace varnok
