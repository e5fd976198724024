// Saturation pressure of a feed at a temperature: the highest pressure at
// which the feed is unstable. A pressure scan from the top with the shared
// stability trial set brackets it; Newton on (ln K_1..ln K_nc, ln P) with
// the analytic derivatives, K_i = w_i / z_i for the incipient phase w,
// solves equal fugacities with sum w = 1 there. Where Newton cannot decide
// (near the critical point) the boundary is bisected on the stability
// verdict instead.
#pragma once

#include "core/arrays.h"
#include "equilibrium/phase_basics.h"
#include "thermo/fluid_record.h"

namespace varnok {

// nc components; z: normalised feed over 1..nc; t: K; p_low, p_high: the
// pressures (atm) between which the boundary is sought: the scan starts at
// p_high, and a boundary at or below p_low is not taken. The fluid is set
// up with eos_setup and its temperature terms are those of t.
// Out on status 0: p, the saturation pressure (atm), and w, the normalised
// incipient phase. status 1: the feed is unstable at p_high; 2: it is
// stable at every pressure tried down to p_low (no saturation point); 3:
// the feed could not be evaluated. p and w are then not to be used.
void saturation_pressure_direct(int nc, const CompVec& z, double t, double p_low, double p_high,
                                double& p, CompVec& w, int& status);

// One Newton update of u from the Jacobian jac and the negated residual f
// (both overwritten), the step capped at 2 in ln K and 0.3 in ln P; norm is
// the 2-norm of the uncapped step and scale the cap's factor (1: a full
// step). False on a singular Jacobian, a non-finite step or a trivial
// solution (every |ln K| of a component in z below 1e-5).
bool saturation_newton_update(int nc, const CompVec& z, SatMat& jac, SatVec& f, SatVec& u,
                              double& norm, double& scale);

// Whether the incipient phase of u = (ln K, ln P) stands clear of the feed
// z: some |ln K_i| of a component in z at least kClearOfCritical.
bool far_from_critical(int nc, const CompVec& z, const SatVec& u);

}  // namespace varnok
