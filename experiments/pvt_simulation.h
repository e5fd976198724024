// Task 11, "PVT-Simulation": the experiment chosen in pvt_exp run on the
// selected feed, its results copied into the record of pvt_results that
// belongs to the experiment code.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// nc components; z the selected feed (not changed; each component enters
// with 1e-25 added); z_inj the injection gas (code 6 only); t the task
// temperature, K (code 1: out the separator feed temperature).
// status: 0 done; -1 with message_buffer "Please enter reservoir pressure
// and temperature" (code 1 without reservoir conditions after their
// dialog) or "Check input to the PVT simulation" (a pressure the
// experiment would use is not above 0.001 atm, or a list that holds no
// point or more rows than fit), " Please check your input composition "
// (z holds no positive amount) or "Invalid temperature" (t not above 0 K),
// -1 without a message for a code outside
// 1..6; 10 no saturation point at the temperature (codes 1 to 5); 1 a
// differential depletion used up its liquid or a separator chain left no
// stock-tank liquid; code 6 the cooling cycles' status. A failed check
// changes no record; otherwise the code's record is written whatever the
// experiment's status. Code 6 writes no record.
void run_pvt_simulation(int nc, const CompVec& z, const CompVec& z_inj, double& t, int& status);

// The panel's temperature (K) and pressure (atm) as the user sees them now.
void panel_conditions(double& t_k, double& p_atm);

}  // namespace varnok
