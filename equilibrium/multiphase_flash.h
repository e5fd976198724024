// Multiphase PT flash: up to five equilibrium phases of a feed.
//
// Works stepwise from one phase (or from given phases): a stability test with
// several trial phases, and for an unstable set a new phase of vanishing
// amount, split by successive substitution and finished by a second-order
// Gibbs-energy minimisation, until the set is stable or max_phases is
// reached. Every evaluation goes through fugacity_dispatch, so `fluid` must
// be set up by eos_setup for the model and temperature first. Not re-entrant:
// the engine state multiphase_state is program-wide.
#pragma once

#include "core/arrays.h"
#include "equilibrium/multiphase_state.h"

namespace varnok {

// What a caller asks of the start beside the mode.
// two_phase_start: in mode 0, the feed is also flashed by the two-phase
//   flash (pt_flash); where it splits the feed and the start from the feed
//   ends with one phase or a higher Gibbs energy than that split, the engine
//   runs again from the split as from two given phases (mode 1), and the
//   answer of lower Gibbs energy is returned. The start from the feed alone
//   misses a split whose trial reaches only tm > -0.01, and may settle on a
//   pair of phases of higher Gibbs energy; from the split the stepwise loop
//   goes on as from any phase set, so a third phase is still found. An
//   answer of two or more phases at equal fugacities skips the two-phase
//   flash when the engine's last stability test and trials from the Wilson
//   estimates find no phase below its tangent plane.
struct multiphase_options {
  bool two_phase_start = false;
};

// mode: 0 start from the feed; 1 start from the np phases given in beta, x
//   and phase_flags (root selectors for their first evaluation); 2 split the
//   given phases (np, beta, x as the previous call returned them) again at
//   new T and P without a stability test. Below 0 acts as 0, above 2 as 2.
// pure_trial(i): component i may be tried as a pure-component phase.
// t: temperature, K; p: pressure, atm; z: feed amounts (sum s > 0, unchanged).
// Out, for phases 1..np (later elements untouched): beta_j x s (amounts sum
//   to s); x mole fractions by column; zfac compressibility factors;
//   phase_flags +1 liquid-like, -1 vapour-like. vapour_index: highest phase
//   with flag -1 (0 if none); vapour_amount its amount as a fraction of the
//   normalised feed (not times s).
// status: 0 converged: every component has the same ln f in all phases
//   that hold it to within 1e-8 and the amounts balance the feed; 1 not
//   converged (the best result found is returned); 2 a sixth phase was
//   asked for (five are returned).
// A feed with a non-finite amount, an amount below -1e-12 of its sum or no
//   positive sum, or a non-finite or non-positive T or P, gives at once one
//   phase with beta, x and zfac 0 and status 1; smaller negative amounts
//   count as 0. A feed with one component present gives its one phase.
// work: scratch for the Hessian, ((max_phases - 1) nc)^2 values; grown when
//   it is smaller.
void multiphase_flash(const int& mode, const int& nc, const Vec<bool, MAXNC>& pure_trial,
                      const double& t, const double& p, const Vec<double, MAXNC>& z, int& np,
                      Vec<double, MP_MAXPH>& beta, int& vapour_index, const int& max_phases,
                      double& vapour_amount, Mat<double, MAXNC, MP_MAXPH>& x,
                      Vec<double, MP_MAXPH>& zfac, Vec<int, MP_MAXPH>& phase_flags, int& status,
                      DynVec<double>& work);
// The same with the caller's options.
void multiphase_flash(const int& mode, const int& nc, const Vec<bool, MAXNC>& pure_trial,
                      const double& t, const double& p, const Vec<double, MAXNC>& z, int& np,
                      Vec<double, MP_MAXPH>& beta, int& vapour_index, const int& max_phases,
                      double& vapour_amount, Mat<double, MAXNC, MP_MAXPH>& x,
                      Vec<double, MP_MAXPH>& zfac, Vec<int, MP_MAXPH>& phase_flags, int& status,
                      DynVec<double>& work, const multiphase_options& options);

}  // namespace varnok
