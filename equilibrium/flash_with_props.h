// Flash with the phase properties the PVT experiments need at each stage.
#pragma once

#include "core/arrays.h"
#include "equilibrium/pt_flash.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Two phases (flag 1), the denser first: 1, 2 shifted Z; 3, 4 density,
// kg/m3; 5, 6 shifted molar volume, cm3/mol; 7, 8 molar mass, g/mol; 9 mass
// fraction of the lighter phase; 10 zero.
// One phase (flag 0): 1 shifted Z; 2 density; 3 molar volume; 4 molar mass;
// 5 1 (vapour-like, density <= 500 kg/m3) or 0; 6 2 or -2; 7..10 zero.
using phase_props = Vec<double, 10>;

// T K, P atm; z feed (not modified). Uses the pore flash above 1.1 atm when
// capillary_switch is on, else pt_flash with start_mode (in/out) and
// options.
// p_second: pressure of the y phase (atm). x is the denser phase, beta the
// mole fraction of y (one phase: 1 vapour-like, 0 liquid-like).
void flash_with_props(int nc, int& start_mode, double t, double p, double& p_second,
                      const CompVec& z, CompVec& x, CompVec& y, double& beta, int& flag, int option,
                      phase_props& props, const flash_options& options = {});

}  // namespace varnok
