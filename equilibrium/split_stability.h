// Whether a two-phase split is the stable state of its feed.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// The split of feed z (nc) at t (K), p (atm) into x and y (mole fractions;
// beta the mole fraction of y) is tested by the stability test of the
// multiphase flash, started from these two phases with every component
// allowed as a pure trial. False when that flash adds a third phase: a
// phase of the split is itself unstable (a water-bearing vapour splits into
// gas and water) and the split is not the stable state. A test in which the
// model failed an evaluation proves nothing and gives true; fluid.eos_error
// is left as it was. The engine state of the multiphase flash is
// overwritten.
bool two_phase_split_stable(int nc, double t, double p, const CompVec& z, const CompVec& x,
                            const CompVec& y, double beta);

}  // namespace varnok
