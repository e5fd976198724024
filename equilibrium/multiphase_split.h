// Phase split of the multiphase flash for a fixed number of phases.
#pragma once

#include "equilibrium/multiphase_state.h"

namespace varnok {

// Phase amounts beta (in/out, fractions of the normalised feed z) that
// minimise Q = sum beta_j - sum z_i ln sum_j beta_j exp(-rel_lnphi_ij) with
// beta_j >= 0, by Newton steps on an active set, and the phase compositions x
// that go with them (a phase of amount 0 gets its incipient composition).
// flag is 1 when max_iter was reached, else 0. Components with zero feed get
// zero mole fractions.
void solve_phase_amounts(const int& nc, const int& np, const MpCompVec& z, MpPhaseVec& beta,
                         const MpPhaseMat& rel_lnphi, MpPhaseMat& x, const int& max_iter,
                         int& flag);

// Successive substitution with extrapolation on the phases of
// multiphase_state, starting from compositions x and the state's amounts.
// Phases whose amount becomes exactly 0 are removed (np decreases). On return
// the state holds the best mole numbers found, x the compositions of the last
// substitution step and residual the fugacity residual of the last evaluation.
void multiphase_split(const int& nc, MpPhaseMat& x, double& residual, const double& tol, int& np);

}  // namespace varnok
