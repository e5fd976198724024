// Second-order stage of the two-phase flash: restricted Newton steps on the
// Gibbs energy of the split with the vapour amounts as unknowns.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// In: the normalised feed z, the phase mole fractions x, y of the last split
// and its vapour fraction beta (1e-12 <= beta <= 1 - 1e-12). Out: the two
// phases as mole fractions with beta the fraction of y (0 < beta < 1) and
// their compressibility factors; x is the phase with the larger (or equal)
// mole fraction of the last component. T in K, P in atm.
void flash_second_order(double t, double p, const CompVec& z, CompVec& x, CompVec& y,
                        double& beta, double& z_x, double& z_y);

}  // namespace varnok
