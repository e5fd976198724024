// The characterization run: the input of char_input split into the
// components of a new fluid, stored in char_result and installed as the
// project's fluid, its display copy, the "Critical prop." grid texts and
// Oil 1, followed by a saturation point that warns when a heavier
// pseudo-component comes out more volatile than a lighter one.
#pragma once

#include <array>
#include <string>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Results of the last run, components 1..n_total.
struct char_result_record {
  CompVec z;          // mole fraction
  CompVec tc;         // critical temperature, K
  CompVec pc;         // critical pressure, atm
  CompVec omega;      // acentric factor
  CompVec mw;         // molar mass, g/mol
  CompVec vshift;     // volume shift as a fraction of the co-volume
  CompVec zcrit;      // critical compressibility factor
  CompVec vc;         // critical volume, cm3/mol
  CompVec eos_b;      // co-volume Omega_b R Tc / Pc, cm3/mol
  CompVec crit_visc;  // critical viscosity (0 for the program's pseudo-components)
  Mat<float, MAXNC, MAXNC> kij;  // interaction parameters, single precision
};
extern char_result_record char_result;
extern std::array<std::string, MAXNC> char_result_names;  // at most 20 characters

// status: 0 characterized and its saturation point at the task temperature
// found; 10 characterized, no saturation point there; -1 nothing
// characterized (input outside the arrays or a failed split, with the box
// "Error in fluid characterization"; or group numbers with a gap, without
// a message).
void characterize_fluid(int& status);

// Density (g/cm3) of a cut of molar mass mw (g/mol) at Watson factor 12.
double char_density_estimate(double mw);

// One box "Continuity problem in characterization" for each adjacent pair
// of the program's pseudo-components whose heavier member has the larger
// K-value between the lighter (y) and the denser (x) saturation phase.
void char_continuity_check(int n_total, int n_user_groups, const CompVec& x_dense,
                           const CompVec& y_light);

}  // namespace varnok
