// The "Interaction para." grid: the binary interaction coefficients of the
// current fluid, one row and column per component. Only cells below the
// diagonal are editable; the matrix is kept symmetric.
#pragma once

namespace varnok {

// Builds (or rebuilds) the grid from fluid.kij. mode 0 or 1: an existing
// grid is read back first (mode receives the status); 2: no read-back.
void disp_kij(int& mode);
// Reads the grid into fluid_shown.kij, mirrors the lower part over the upper
// one and copies the result into fluid.kij; status 0. A cell holding no
// number is named, the page brought up and nothing stored: status -1.
void get_kij_grid(int& status);
// The same without a word: a bad cell only fails it (status -1).
void get_kij_grid_quietly(int& status);
// A cell was edited (action code 998): the value goes into fluid and
// fluid_saved at once, into the mirror cell, and the cursor moves down. A
// text that is no number is named and stays in its cell; nothing is stored.
void on_kij_cell_edited();

}  // namespace varnok
