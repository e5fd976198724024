// Tangent-plane stability test of the current phase set of the multiphase flash.
#pragma once

#include "equilibrium/multiphase_state.h"

namespace varnok {

// Tests the phases of multiphase_state (compositions x) against the tangent
// plane d of the state with pure-component trials (where pure_trial is
// true), a vapour-like trial and a mixture of the most vapour-like phase with
// the feed. Returns the composition of the phase to add and its tangent-plane
// value tm (tm = -1 exactly: a pure phase is more stable than the current
// state; tm = 1 when no trial could be followed). first_test is true on the
// first test of a flash call and is cleared here.
void multiphase_stability(bool& first_test, const int& nc, const Vec<bool, MAXNC>& pure_trial,
                          const MpPhaseMat& x, MpCompVec& trial, double& tm);

}  // namespace varnok
