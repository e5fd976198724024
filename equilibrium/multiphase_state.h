// Program-wide state of the multiphase flash engine and its one-phase
// evaluation through the fugacity dispatcher.
//
// Amounts are in units of the normalised feed (the phase amounts sum to 1
// inside the engine); n(i, j) = beta_j x_ij are the mole numbers of component
// i in phase j. Every Gibbs energy the engine compares is the reduced
// Gibbs-energy change dG = G - g_ref, G = sum_ij n(i, j) (ln x_ij + ln phi_ij).
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int MP_MAXPH = 5;                  // most phases the engine holds
inline constexpr int MP_MAXTRIAL = MAXNC + 2;       // pure trials, vapour-like, mixture
inline constexpr int MP_MAXVAR = MAXNC * MP_MAXPH;  // variable blocks of the second-order stage

using MpCompVec = Vec<double, MAXNC>;
using MpPhaseVec = Vec<double, MP_MAXPH>;
using MpPhaseMat = Mat<double, MAXNC, MP_MAXPH>;  // component by phase

struct multiphase_state_record {
  double t = 0.0;  // temperature of the current call, K
  double p = 0.0;  // pressure of the current call, atm
  int nc = 0;
  MpCompVec z;             // normalised feed (raised by 1e-20 in a start from the feed)
  double s = 0.0;          // sum of the caller's feed
  int np = 0;              // number of phases, 1..5
  Vec<int, MP_MAXPH> sel;  // root selector of each phase: 0 lowest G, 1 liquid, -1 vapour
  MpPhaseVec beta;         // phase amounts, fractions of the normalised feed
  MpPhaseVec zfac;         // compressibility factor of each phase
  MpPhaseMat n;            // mole numbers of the current split
  MpPhaseMat n_best;       // best mole numbers found by the split and the second-order stage
  double g_ref = 0.0;      // reduced Gibbs energy of the starting state
  double dg_best = 0.0;    // lowest Gibbs-energy change found so far
  MpCompVec d;             // reference potentials: the tangent plane of the stability test
  bool first_test = false;
  double free_threshold = 1e-8;  // mole fraction above which an amount is a Newton variable
  MpCompVec trial;               // trial composition of the last stability test
  double tm = 1.0;               // its tangent-plane value
  int new_sel = 0;               // root selector for a new phase

  // Stability test: trial store kept from one test to the next within a call.
  Mat<double, MP_MAXTRIAL, MAXNC> lnw;  // ln of the unnormalised trial amounts
  Vec<int, MP_MAXTRIAL> trial_state;    // 0 dropped, 1-2 active, 3+ abandoned
  Vec<double, MP_MAXTRIAL> trial_r;     // ratio of the last substitution step

  // Split: relative ln phi, their values at the start of a step and the
  // difference blocks of the extrapolation.
  MpPhaseMat rel_lnphi, rel_lnphi_prev;
  MpPhaseMat diff1, diff2, diff3;
  int pass = 0, step = 0, tries = 0;

  // Second-order stage.
  int small_phase = 1;                   // phase of least amount
  MpCompVec x_small;                     // its composition
  MpPhaseMat lnphi;                      // ln phi of every phase, last evaluation
  MpPhaseVec g_phase;                    // reduced Gibbs energy of every phase
  MpPhaseVec t_phase;                    // tangent values sum_i x_si mu_ij of the merge test
  Mat<int, MAXNC, MP_MAXPH> var_flag;    // +1 free, -1 frozen, 0 dependent phase
  Mat<int, MAXNC, MP_MAXPH> free_index;  // number of the free variable of (i, j), 0 if none
  Vec<int, MAXNC> dep;                   // dependent phase of each component
  Vec<bool, MAXNC> active;               // component with at least one free variable
  int nact = 0;                          // number of free variables
  Vec<int, MP_MAXVAR> free_pos;          // position of each free variable in the variable vector
};

extern multiphase_state_record multiphase_state;

namespace mp_detail {

// Scratch outputs of one evaluation; n_dlnphi_dn is filled at level 2 only.
struct PhaseEval {
  double z = 0.0;
  int flag = 0;  // phase-type flag of the dispatcher
  MpCompVec lnphi;
  Mat<double, MAXNC, MAXNC> n_dlnphi_dn;
};

// Evaluates composition x (need not be normalised) at the engine's T and P,
// or at pressure p when given.
void evaluate_phase(int level, int sel, const MpCompVec& x, PhaseEval& out);
void evaluate_phase_at(int level, int sel, double p, const MpCompVec& x, PhaseEval& out);

// Moves phase `from` into place `to` (selector, amount, composition column,
// mole numbers and best mole numbers).
void copy_phase(int from, int to, MpPhaseMat& x);

}  // namespace mp_detail

}  // namespace varnok
