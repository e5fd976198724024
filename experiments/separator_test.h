// Sequential separator test: a reservoir oil through a chain of rows
// (reservoir, saturation point, separator stages, stock tank), the liquid
// of each row feeding the next.
#pragma once

#include "core/arrays.h"
#include "experiments/pvt_results.h"
#include "thermo/fluid_record.h"

namespace varnok {

// z (nc; not changed, a copy is depleted); t (K) the temperature of the
// saturation search; m rows (at most 40) at t_rows (K) and p_rows (atm);
// p_rows(2) is replaced by the saturation pressure.
// Out per row r: phases(r) 1 or 2; column r of x_cols / y_cols the liquid /
// vapour (one phase: the row's feed); beta(r) the flash's vapour fraction;
// table row r:
//   1 to 8 the flash record (Z, density kg/m3, molar volume cm3/mol, molar
//   mass g/mol; liquid then vapour); 11 vapour mole fraction (0 for one
//   phase); 12 vapour mass fraction (one phase: the vapour indicator);
//   13 Bo; 14 Rs (gas of the later rows per stock-tank liquid volume);
//   15, 16 liquid and vapour viscosity, cP (model 1 or 2 only);
//   row m + 1 (when m < 40): column 1 Bo and column 2 Rs of row 1.
// status: 0; 10 no saturation point (no row is flashed); 1 the chain
// leaves no stock-tank liquid (columns 13, 14, row m + 1 and the
// viscosities are then not written); -1 a failed association or
// water-model evaluation, or a refused input (experiment_input_usable on
// the feed at t and at every row's conditions, row 2's pressure aside:
// nothing written).
void simulate_separator(int nc, const CompVec& z, double t, int m, const ExpVec& t_rows,
                        ExpVec& p_rows, ExpIntVec& phases, ExpCompMat& x_cols, ExpCompMat& y_cols,
                        ExpVec& beta, ExpTable& table, int& status);

}  // namespace varnok
