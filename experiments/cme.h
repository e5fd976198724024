// Constant mass expansion (constant composition expansion) of an oil or a
// gas condensate, and the plain flash list of a feed at several pressures.
#pragma once

#include "core/arrays.h"
#include "experiments/pvt_results.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Set while the regression objective evaluates: the expansion then shows
// no warning box. False at program start.
extern bool sim_quiet;

// The feed z (nc components; normalised in place) at t (K) brought to the
// n pressures p (atm, at most 40) in turn.
// Out per pressure i: p_phase(i) the pressure of the phases; phases(i) 1
// two phases, 0 one; row i of x_rows / y_rows the liquid / vapour
// composition (element (i, k)); beta(i) the vapour mole fraction (one
// phase: gas_flag); table row i:
//   1, 2 Z liquid, vapour; 3, 4 density, kg/m3; 5, 6 molar volume, cm3/mol;
//   7, 8 molar mass, g/mol; 9 vapour mass fraction (one phase: gas_flag);
//   10 liquid dropout, % of v_ref (above p_sat 0 for a gas, 100 for an
//   oil); 11 relative volume V / v_ref; 12 beta Z_V + (1 - beta) Z_L;
//   15 liquid viscosity, cP (the flash's vapour fraction with a viscosity
//   model other than 1 or 2); 16 vapour viscosity, cP.
// p_sat (atm), x_sat, y_sat: the saturation point, denser phase first;
// v_ref (cm3/mol): the feed's molar volume at p_sat, or at the first
// pressure when no saturation point is found (p_sat then 0).
// gas_flag: in 1 gas condensate, 0 oil; out the saturation point's
// incipient_dense when one is found.
// status: 0; 10 no saturation point (the warning box is shown unless
// sim_quiet); -1 a failed association or water-model evaluation, or a
// refused input (experiment_input_usable: nothing written).
// Also writes p_sat, v_ref and the first pressure's volume into
// pvt_results.cme.
void simulate_cme(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpTable& x_rows, ExpTable& y_rows, ExpVec& beta,
                  ExpTable& table, double& p_sat, double& v_ref, CompVec& x_sat, CompVec& y_sat,
                  int& gas_flag, int& status);

// z (not changed) flashed at t (K) and each of the n pressures p (atm),
// nothing removed: p_phase, phases, x_rows, y_rows and beta as above, table
// columns 1 to 9 (9: vapour mass fraction, or the vapour indicator with one
// phase). No saturation point, no viscosities. status: -1 a refused input
// (see experiment_input_usable) or a failed association or water-model
// evaluation, otherwise untouched.
void flash_stage_list(int nc, const CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                      ExpIntVec& phases, ExpTable& x_rows, ExpTable& y_rows, ExpVec& beta,
                      ExpTable& table, int& status);

}  // namespace varnok
