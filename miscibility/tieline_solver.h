// Newton solutions of the key tie-line system by block elimination.
//
// Both solvers start from the accepted state (tl_unknowns, tl_alpha), iterate
// on the working copies and accept only on success. The Jacobian is
// eliminated block by block: nc-1 factorisations of order 2nc+1, one reduced
// system of order nc-1 for the crossing parameters, and solutions with the
// same factors for the pressure derivatives.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Factors the diagonal blocks in place and returns step = -J^-1 F for the
// residuals in resid (used as scratch): column t the step of block t, rows
// 1..nc-1 of column nc the steps of alpha_1..alpha_{nc-1}. pivots: column t
// block t, column nc the reduced system. All views with leading dimension 3nc.
void mmp_block_factor_solve(int nc, MatView<int> pivots, MatView<double> resid,
                            MatView<double> step);
// dX/dP = -J^-1 dF/dP with the factors of the last mmp_block_factor_solve,
// into tl_dxdp (blocks, then the alphas); tl_dfdp is used as scratch.
void mmp_block_resolve(int nc, MatView<const int> pivots);

// Newton at fixed pressure p (atm), t (K). iterations: the converged
// iteration, 0 on failure. status: 0 accepted; 1 not converged in 50
// iterations or a step that is not a number; -1 the system failed or some
// alpha ended below 1e-4; -2 squared step norm above 1e12.
void mmp_tieline_update(int nc, double p, double t, const CompVec& z_oil, const CompVec& z_gas,
                        int& iterations, int& status);

// Newton with the pressure among the unknowns and ln|y^k_i / x^k_i| = target.
// p: start pressure in, converged pressure out (atm). On success k, i and
// lnk are the scan of the state the call started from, and mmp_dp_dlnk is
// set. status: 0 accepted; -1 the system failed, the pressure went negative
// or no convergence in 25 iterations; -2 squared step norm above 1e4; -3 a
// step that is not a number. On failure p, k, i, lnk are left as they came.
void mmp_solve_tielines(int nc, double& p, double t, const CompVec& z_oil, const CompVec& z_gas,
                        double target, int& k, int& i, double& lnk, int& iterations, int& status);

}  // namespace varnok
