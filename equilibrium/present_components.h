// The components a feed holds. A pore solve takes its unknowns and
// equations over these alone: a component the feed lacks (z_i = 0) stays at
// 0 in every phase, no ln 0 enters a residual, and the answer is that of the
// feed without it.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

struct present_components {
  int count = 0;
  Vec<int, MAXNC> index;  // the positions 1..nc of the held components, ascending
  bool all(int nc) const { return count == nc; }
};

inline present_components present_in(int nc, const CompVec& z) {
  present_components held;
  for (int i = 1; i <= nc; ++i)
    if (z(i) > 0.0) held.index(++held.count) = i;
  return held;
}

}  // namespace varnok
