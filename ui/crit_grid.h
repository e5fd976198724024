// The "Critical prop." grid: one row per component, eight columns (name, Tc,
// Pc, acentric factor, Mw, Zcrit, volume shift, parachor), Tc and Pc in the
// display units. Between two read-backs the grid is the authority over the
// component data of `fluid`.
#pragma once

#include <string>

namespace varnok {

// Builds (or rebuilds) the grid from `fluid`. mode 0 or 1: an existing grid
// is read back first and mode receives that status; 2: no read-back.
void disp_crit_prop(int& mode);
// Reads the grid (or, without one, crit_grid_text) into fluid_shown and
// fluid. Nothing is stored unless every row reads; on a bad cell the message
// has been shown, the grid keeps the user's text and status is -1.
void get_crit_grid(int& status);
// The same without a word: a bad cell only fails it (status -1, nothing
// stored, the page left as it is).
void get_crit_grid_quietly(int& status);
// Checks the names in the grid's first column as they stand; -1 after a
// rejected name (the message has been shown). Changes no store.
void check_comp_names(int& status);

// Why a component name would not read back as itself in free format (a
// blank, tab, comma or slash inside, a leading quote, the form "r*...", or
// no name at all); empty when it would. The whole name counts.
std::string comp_name_fault(const std::string& name);
bool valid_comp_name(const std::string& name);

// Copies the names of rows 1..ncomp from the grid's first column into
// crit_grid_text and joins them as grid titles ("|" between; a blank name
// becomes its row number right-aligned in two characters). widest receives
// the largest display width of the names, at least 60 pixels.
std::string component_titles(int& widest);

// The name of component k as the grids title it: the first column of the
// "Critical prop." grid as last read, or k when that is blank.
std::string component_label(int k);

// A value grid shows its numbers to four significant digits, as the
// reports print fractions and interaction parameters; the kit keeps each
// value whole behind its text.
void set_report_format(int grid);

// Makes the units routines and the project files work on this grid.
void link_crit_grid();

}  // namespace varnok
