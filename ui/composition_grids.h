// The "Oils", "Gases" and "Water" grids: the feed compositions as mole
// fractions, one column per composition and one row per component.
// Fractions below 1e-6 are highlighted.
#pragma once

namespace varnok {

// Builds the gas, oil and water grids, in that order, each with mode.
void disp_fluid_grids(int& mode);
// mode 0 or 1: when the grid being built exists, all three grids are read
// back first (mode receives the status); 2: no read-back.
void disp_gas_grid(int& mode);
void disp_oil_grid(int& mode);
void disp_water_grid(int& mode);
// Reads every existing grid into feed_tables; status 0. While a cell of
// one holds no number it is named, its page brought up and nothing stored:
// status -1.
void get_fluid_grids(int& status);
// The same without a word: a bad cell only fails it (status -1).
void get_fluid_grids_quietly(int& status);
// A cell was edited (action codes 1000 and 1001): its highlight follows its
// value; a text that is no number is named and stays in its cell.
void on_oil_cell_edited();
void on_gas_cell_edited();
// "Normalize feed": every column of the three tables sums to one (only while
// a project is open). status is passed to the read-back.
void normalize_feed(int& status);

}  // namespace varnok
