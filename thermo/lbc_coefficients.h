// The coefficients of the Lohrenz-Bray-Clark reduced-density polynomial,
// kept with the fluid: the project file, the E300 import, the advanced
// viscosity dialog and the LBC fit all read or write them.
#pragma once

#include "core/arrays.h"

namespace varnok {

using LbcCoefficients = Vec<double, 5>;

extern LbcCoefficients lbc_coefficients;                // current a1..a5; zeros initially
extern const LbcCoefficients lbc_default_coefficients;  // 0.1023 ... 0.0093324

}  // namespace varnok
