/*
 * Stores the working coefficients apart from constant defaults, which nothing here copies across.
 */
#include "thermo/lbc_coefficients.h"

namespace varnok {

LbcCoefficients lbc_coefficients{};
const LbcCoefficients lbc_default_coefficients{{0.1023, 0.023364, 0.058533, -0.040758, 0.0093324}};

}  // namespace varnok
