// Checks shared by the miscibility calculations: the fluids they are given
// and the pressures they reach.
#pragma once

#include <cmath>

#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr char kCompositionText[] = " Please check your input composition ";

// Highest pressure the key tie-line march and its continuation may reach, atm.
inline constexpr double kMmpPMax = 3000.0;

// True when z(1..nc) holds something and every amount is finite.
inline bool holds_amount(int nc, const CompVec& z) {
  double sum = 0.0;
  for (int i = 1; i <= nc; ++i) {
    if (!std::isfinite(z(i))) return false;
    sum += z(i);
  }
  return sum > 0.0 && std::isfinite(sum);
}

// A pressure the key tie-line solutions may stand at.
inline bool mmp_pressure_usable(double p) { return std::isfinite(p) && p > 0.0 && p <= kMmpPMax; }

}  // namespace varnok
