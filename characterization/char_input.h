// The characterization input (char_input, kept with the project file's
// characterization section) and its constant tables: the default molar
// masses and densities of the single-carbon-number cuts and the row names
// of the grouping step.
#pragma once

#include <array>
#include <string_view>

#include "core/arrays.h"
#include "project/characterization_section.h"

namespace varnok {

inline constexpr int kCharRowNames = 30;

// By input row 1..100: rows 12..50 hold C7..C45, the others 0.
extern const Vec<double, kCharEntries> default_scn_mw;       // g/mol
extern const Vec<double, kCharEntries> default_scn_density;  // g/cm3

// Names of the input rows 1..30: "N2" .. "C6", "C7" .. "C25".
extern const std::array<std::string_view, kCharRowNames> char_row_names;

// The input of a new characterization: compositions zero, cut properties
// from the default tables, seven as the plus fraction, the eleven light rows
// each a group of its own, and the interaction parameters of char_result
// zero. use_chrom, est_density and split_equal_mass keep their values.
void char_fresh_start();

}  // namespace varnok
