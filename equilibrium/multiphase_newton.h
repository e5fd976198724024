// Second-order stage of the multiphase flash: Gibbs-energy minimisation over
// the mole numbers of the phases, with merging of phases that have become one.
#pragma once

#include "equilibrium/multiphase_state.h"

namespace varnok {

using MpVarVec = Vec<double, MP_MAXVAR>;

// Gibbs-energy change dg = G - g_ref of the phases of multiphase_state.
// Variables: for every component its amounts in all phases but the one that
// holds most of it (np blocks of nc values, block np holding the dependent
// amounts). mode 0: dg only; 1: dg and the gradient over the free variables;
// 2: sets the variables up from the best mole numbers of the split first and
// adds the Hessian (column-major, leading dimension nv, in hess), and merges
// a phase that has become indistinguishable from another. nv is set to
// (np - 1) nc, np as it stands after any merge.
void multiphase_gibbs(int& nv, const int& mode, double& dg, MpVarVec& grad, DynVec<double>& hess,
                      MpVarVec& var);

// Newton stage from the best mole numbers of the split with the step bound
// (largest change of any free mole number in one step). status 0 when the
// squared gradient norm ends at most gg_tol, else 1. work is grown when it
// holds fewer than ((np - 1) nc)^2 values.
void multiphase_second_order(const double& bound, DynVec<double>& work, int& status,
                             double gg_tol = 1e-14);

}  // namespace varnok
