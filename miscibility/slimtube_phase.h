// Phase state of the slimtube cells: the reference state of a run, the cell
// flash and the saturation, densities and fractional flow of each cell.
#pragma once

#include "core/arrays.h"
#include "miscibility/slimtube_cells.h"

namespace varnok {

// Reference fluid: the initial oil at the run conditions. Every slimtube
// molar density is relative to its molar density, ref_p_over_z / (R T).
extern double ref_z_over_p;  // 1/atm
extern double ref_p_over_z;  // atm

// Flashes z at temp and pressure(j) into x_liq(:, j), y_vap(:, j) and sets
// the reference state from the mixture's compressibility factor.
void slimtube_flash_cell(cell_record& rec, int j, VecView<const double> z);

// Cells first - 1 .. last with flash start mode 0 (set-up) or 3 (after a
// step), then the ghost cells. compositions is the record's own conc.
void slimtube_evaluate_cells(cell_record& rec, const cell_mat& compositions, const int& mode);

// Within a run (on at its start, off at every exit): the injection cell's
// flash from scratch is kept for its feed, temperature and pressure, since
// that cell holds the same gas throughout, and each one-phase cell keeps its
// last Z for its composition, temperature and pressure.
void slimtube_keep_injection_flash(bool on);

// Cell i alone, composition z (not normalised); no ghost cell is touched.
void slimtube_evaluate_cell(cell_record& rec, int i, VecView<const double> z, const int& mode);

}  // namespace varnok
