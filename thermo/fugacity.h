// Fugacity coefficients of one phase and their derivatives.
//
// fugacity_dispatch is the entry for every model; eos_fugacity and eos_phase
// evaluate the generalised cubic (SRK, PR76, PR78) directly and are
// meaningful only after a cubic eos_setup.
//
// Root selector sel: 0 the root of lowest Gibbs energy, 1 the liquid
// (smallest) root, -1 the vapour (largest) root; any other value selects as -1.
// Phase flag: for sel 0, 2 liquid-like, -2 vapour-like, 1 on the boundary;
// otherwise 1 when the root is of the kind asked for, -1 when not.
//
// aux of the cubic models (v' = Z T/P, K/atm):
//   1 the other root (sel 0 with two roots examined, else 0)
//   2 |reduced Gibbs-energy difference| between the two roots (same case, else 0)
//   3 H^R/R, K            (level >= 2)
//   4 S^R/R               (level >= 2)
//   5 Cp^R/R              (level 4)
//   6 1/P - dv'/dT        (level >= 2)
//   7 v' - T dv'/dT       (level >= 2)
//   8 dP/dv' at constant T, atm^2/K (every level)
//   9 dv'/dT at constant P, 1/atm   (level >= 2)
// Failure: a negative or non-finite mixture a' or b', or T, P that give no
// positive finite B, set fluid.eos_error = 1 (Z = 0 from the dispatcher).
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Level: 1 Z and ln phi; 2, 3 add the T, P and composition derivatives and
// aux 3, 4, 6, 7, 9; 4 adds aux 5; below 1 counts as 1. x need not be
// normalised and must not share storage with an output. aux is cleared
// before it is filled; under the cubic models level 1 leaves dlnphi_dt,
// dlnphi_dp and dlnphi_dn as they were, and a failure (Z = 0) returns every
// output cleared. The sCPA and water-and-salt branches start from cleared
// outputs at every level.
void fugacity_dispatch(int nc, int level, int sel, int& flag, double t, double p, double& z,
                       VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt,
                       CompVec& dlnphi_dp, CompMat& dlnphi_dn, CompVec& aux);
void fugacity_dispatch(int nc, int level, int sel, int& flag, double t, double p, double& z,
                       const CompVec& x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                       CompMat& dlnphi_dn, CompVec& aux);

// Level 2 for a caller that reads neither the temperature derivatives nor,
// with with_dn false, the composition derivatives: the cubic models leave
// dlnphi_dt (and dlnphi_dn) unwritten and aux 3 to 7 and 9 cleared, and
// compute what they write as level 2 does, to the bit. The other models give
// level 2.
void fugacity_dispatch_dp(int nc, int sel, int& flag, double t, double p, double& z,
                          VecView<const double> x, bool with_dn, CompVec& lnphi,
                          CompVec& dlnphi_dt, CompVec& dlnphi_dp, CompMat& dlnphi_dn,
                          CompVec& aux);

// Root of the cubic in Z for reduced A and B (tolerance 1e-6). Zother and dG
// as aux 1 and 2 of the dispatcher. Non-finite A or B, or B <= 0, give Z = 0.
void cubic_z_root(int sel, double a, double b, double& z, double& z_other, double& dg);

// The liquid (sel 1) or vapour (sel -1) root of cubic_z_root, iterated from
// z_start, a root of a nearby cubic: the root it reaches is taken when it is
// the only real root, or the smallest (largest) physical root on its side of
// the inflection, else the root comes from cubic_z_root. No Zother or dG.
void cubic_z_root_from(int sel, double a, double b, double z_start, double& z);

// The dispatcher's cubic path for nc of fluid. Clears lnphi and the
// derivatives but not Z or aux; on failure sets eos_error and leaves Z.
void eos_fugacity(int level, int sel, int& flag, double t, double p, double& z,
                  VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                  CompMat& dlnphi_dn, CompVec& aux);
void eos_fugacity(int level, int sel, int& flag, double t, double p, double& z, const CompVec& x,
                  CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp, CompMat& dlnphi_dn,
                  CompVec& aux);

// Light evaluation on the matrix cache: level 0 Z only, 1 adds ln phi, any
// other value adds n d ln phi_i/d n_j. option is accepted and has no effect.
// Z = 0 signals a failed root (non-finite or non-positive B).
void eos_phase(int level, int sel, int option, double t, double p, double& z,
               VecView<const double> x, CompVec& lnphi, CompMat& dlnphi_dn);
void eos_phase(int level, int sel, int option, double t, double p, double& z, const CompVec& x,
               CompVec& lnphi, CompMat& dlnphi_dn);

}  // namespace varnok
