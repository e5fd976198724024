// The standard component table offered by the component-selection dialogs:
// the 40 library components with the data a new fluid takes from them, and
// the two interaction matrices (SRK and sCPA; PR76 and PR78).
#pragma once

#include <array>
#include <string_view>

#include "thermo/fluid_record.h"

namespace varnok {

struct standard_component {
  std::string_view name;  // at most 25 characters
  int code;               // identification code, index into complib
  double tc;              // critical temperature, K
  double pc;              // critical pressure, atm
  double omega;           // acentric factor
  double mw;              // molar mass, g/mol
  double zcrit;           // critical compressibility factor
  double crit_visc;       // critical viscosity of the friction-theory model
  double vshift_pr;       // volume shift for the Peng-Robinson equations
  double vshift_srk;      // volume shift for SRK
  bool assoc;             // associating (Water, MeOH, MEG, IPA)
};

extern const std::array<standard_component, MAXNC> standard_component_table;

// Interaction coefficients by code, filled below the diagonal only:
// element (max(a, b), min(a, b)) holds the pair's value.
extern const CompMat standard_kij_srk;  // SRK and sCPA
extern const CompMat standard_kij_pr;   // PR76 and PR78

}  // namespace varnok
