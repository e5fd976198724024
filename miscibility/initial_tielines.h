// Starting key tie-lines by component elimination, and the single
// tie-line Newton (a negative flash) they are built from.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Residuals r (2nc+1: feed balance, y_i - K_i x_i, sum(x - y)) and their
// Jacobian over x_1..x_nc, y_1..y_nc, beta, at one iterate of the Newton below.
void mmp_tieline_newton_equations(int nc, const CompVec& feed, double t, double p, double beta,
                                  const CompVec& x, const CompVec& y, Vec<double, 2 * MAXNC + 1>& r,
                                  Mat<double, 2 * MAXNC + 1, 2 * MAXNC + 1>& jac);

// One tie-line through feed: feed = (1 - beta) x + beta y, beta free to lie
// outside 0..1. t: K, p: atm. mode 0 starts from Wilson K-values (beta, x, y
// ignored on entry), mode 1 from the beta, x and y passed. On success x is
// the phase richer in component nc. status: 0 converged; 1 no convergence
// in 101 steps (or a start or step that is not defined); 2 |beta| > 1e5.
// On failure beta, x and y keep their entry values.
void mmp_tieline_newton_a(int nc, const CompVec& feed, double t, double p, double& beta,
                          CompVec& x, CompVec& y, int mode, int& status);

// Starting key tie-lines at p (atm; lowered by whole atmospheres while
// tie-line 1 or an elimination tie-line fails, down to below 2 atm) for the
// oil z and the light gas, with the light component mmp_light_comp.
// x_start, y_start: (nc, nc), column j the phases of tie-line j = 1..nc-1;
// beta_start(1) the oil on tie-line 1, (j+1) the elimination point of j on
// tie-line j+1, (nc) the gas on the last tie-line.
// status: 0 done; 1 tie-line 1 failed down to 2 atm, or the last tie-line
// did not converge; 2 the last tie-line's beta ran away; j (1..nc-2)
// tie-line j+1 failed down to 2 atm.
void mmp_initial_tielines(int nc, double t, double& p, const CompVec& z, const CompVec& gas,
                          MatView<double> x_start, MatView<double> y_start, CompVec& beta_start,
                          int& status);

// The same chain at p (atm, never lowered) with tie-line 1 solved from a
// split of the oil and the light gas half and half. For an oil with no more
// than a trace of the light component: its own flash gives the tie-line
// along its face, which holds the light component only as that trace.
// status: as above, with any failure at p itself.
void mmp_initial_tielines_from_mix(int nc, double t, double p, const CompVec& z, const CompVec& gas,
                                   MatView<double> x_start, MatView<double> y_start,
                                   CompVec& beta_start, int& status);

// The starting tie-lines (tl_start_x/y/beta of the MMP work record) as the
// starting unknowns and phase fractions of the key tie-line system.
void mmp_load_start_tielines(int nc);

}  // namespace varnok
