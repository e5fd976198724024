// Depletion experiments: differential depletion of an oil (all gas removed
// at every stage) and constant volume depletion of a gas condensate (the
// gas in excess of the cell volume removed).
#pragma once

#include "core/arrays.h"
#include "experiments/pvt_results.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Differential depletion of the oil z (nc; normalised, then replaced by each
// stage's liquid, so it holds the last one on return) at t (K) through the
// n stage pressures p (atm, decreasing, at most 40).
// Out per stage i: p_phase(i), phases(i) (1 two phases); column i of x_cols
// / y_cols the liquid / vapour; released(i) the moles liberated so far per
// mole charged; table row i:
//   1 to 8 the flash record (Z, density kg/m3, molar volume cm3/mol, molar
//   mass g/mol; liquid then vapour); 9 mass fraction of the gas removed;
//   10 Bo; 11 Bg; 12 Rs (gas still to come per stock-tank oil volume);
//   15, 16 liquid and vapour viscosity, cP (15 the flash's vapour fraction
//   with a viscosity model other than 1 or 2);
//   column 20: row 1 oil compressibility just above p_sat (1/atm), row 2
//   d mu / dP there (cP/atm), row 3 stock-tank oil density (kg/m3), row 4
//   mean standard density of the stages' gas (kg/m3).
// p_sat (atm), v_sat (the feed's molar volume there, cm3/mol): 0 when no
// saturation point is found.
// status: 0; 10 no saturation point (column 20 rows 1 and 2 stay 0); 1 the
// liquid is used up, or the stock-tank flash leaves none (Bo, Rs,
// viscosities and column 20 are then not written); -1 a failed
// association or water-model evaluation, or a refused input
// (experiment_input_usable: nothing written).
void simulate_dde(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols, ExpVec& released,
                  ExpTable& table, double& p_sat, double& v_sat, int& status);

// Constant volume depletion of z (nc; normalised, then replaced by the cell
// contents stage by stage) at t (K) through the n pressures p (atm, the
// first normally the dew point, at most 40).
// Out per stage i: p_phase(i), phases(i), column i of x_cols / y_cols,
// produced(i) the moles removed so far per mole charged; table row i:
//   1 to 8 the flash record; 9 mass fraction of the cell removed; 10 liquid
//   dropout, % of v_sat (100 for one liquid-like phase); 11 the excess
//   volume removed (cm3 per mole charged); 12 moles removed per mole in the
//   cell before; 15, 16 viscosities as in the differential depletion.
// v_sat: the feed's molar volume at saturation (cm3/mol); v_cell: the cell
// volume (cm3 per mole charged). The saturation pressure and v_sat also go
// into pvt_results.cvd.
// status: 0; 10 no saturation point (v_sat 0 and no dropout column); -1 a
// failed association or water-model evaluation, or a refused input
// (experiment_input_usable: nothing written).
void simulate_cvd(int nc, CompVec& z, double t, int n, const ExpVec& p, ExpVec& p_phase,
                  ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols, double& v_sat,
                  double& v_cell, ExpVec& produced, ExpTable& table, int& status);

}  // namespace varnok
