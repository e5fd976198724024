// The "Interaction para." grid: the binary interaction coefficients of the
// current fluid, one row and column per component. Only cells below the
// diagonal are editable; the matrix is kept symmetric.
#pragma once

namespace varnok {

// Builds (or rebuilds) the grid from fluid.kij. mode 0 or 1: an existing
// grid is read back first (mode receives the status); 2: no read-back.
void disp_kij(int& mode);
// Reads the grid into fluid_shown.kij, mirrors the lower part over the upper
// one and copies the result into fluid.kij. status is always 0.
void get_kij_grid(int& status);
// A cell was edited (action code 998): the value goes into fluid and
// fluid_saved at once, into the mirror cell, and the cursor moves down.
void on_kij_cell_edited();

}  // namespace varnok
