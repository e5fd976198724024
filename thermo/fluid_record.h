// The shared description of a fluid and its equation-of-state work area.
//
// Definition part (nc .. char_z) is written by the project reader, the
// dialogs, the grids, the characterisation, the lumping and the E300 import;
// the derived part (eos_u onwards, and vc) is rebuilt by every eos_setup.
// Indices are 1-based; matrices are column-major with leading dimension 40.
#pragma once

#include <array>
#include <string>

#include "core/arrays.h"

namespace varnok {

inline constexpr int MAXNC = 40;                        // maximum number of components
inline constexpr int kPackedPairs = MAXNC * (MAXNC + 1) / 2;  // 820, upper triangle with diagonal

using CompVec = Vec<double, MAXNC>;
using CompMat = Mat<double, MAXNC, MAXNC>;
using CompIntVec = Vec<int, MAXNC>;

// One standard output set of the fugacity routines (see fugacity.h for aux).
struct eos_output_block {
  CompVec lnphi;      // ln phi_i
  CompVec dlnphi_dt;  // d ln phi_i/dT at constant P and composition, 1/K
  CompVec dlnphi_dp;  // d ln phi_i/dP at constant T and composition, 1/atm
  CompMat dlnphi_dn;  // n d ln phi_i/d n_j at constant T and P, symmetric
  CompVec aux;        // auxiliary values, layout by model
};

struct fluid_record {
  int nc = 0;             // components of the last set-up
  CompIntVec comp_flag;   // per-component flag, 0 after a cubic set-up
  int eos_model = 0;      // 0 SRK, 1 PR76, 2 PR78, 4 sCPA, 5 water and salt model
  int deriv_level = 0;    // derivative level of the last fugacity evaluation (0..4)
  CompIntVec cid;         // 0 user/pseudo component, 1..40 index into complib
  std::array<std::string, MAXNC> comp_names;  // component names, at most 50 characters
  CompVec tc;             // critical temperature, K
  CompVec pc;             // critical pressure, atm
  CompVec omega;          // acentric factor
  CompVec mw;             // molar mass, g/mol
  CompVec zcrit;          // critical compressibility factor
  CompVec vc;             // critical volume, cm3/mol (derived by eos_setup)
  CompVec crit_visc;      // critical viscosity of the friction-theory model
  CompVec vshift;         // volume-shift parameter s_i, times the co-volume (dimensionless)
  CompVec parachor;       // parachors for the interfacial tension
  CompVec char_z;         // composition of the characterised set, mole fraction

  double eos_u = 0.0;         // u of the generalised cubic: 0 SRK, 1 PR
  double delta1 = 0.0;        // volume-polynomial root: P = RT/(v-b) - a/((v+d1 b)(v+d2 b))
  double delta2 = 0.0;        // second root
  double sqrt_omega_a = 0.0;  // sqrt(Omega_a)
  double omega_b = 0.0;       // Omega_b
  CompVec inv_sqrt_tc;        // 1/sqrt(tc), K^-1/2
  CompVec sqrt_ac;            // tc sqrt_omega_a/sqrt(pc), K atm^-1/2
  CompVec eos_b;              // co-volume b_i/R = omega_b tc/pc, K/atm
  CompVec eos_m;              // slope m_i of the alpha function
  CompVec sqrt_at;            // sqrt(a_i(T)/(R^2 T)) at the term-cache temperature, K^1/2 atm^-1/2
  CompVec sqrt_at_dt;         // d sqrt_at/dT, K^-1/2 atm^-1/2
  CompVec sqrt_at_dt2;        // d2 sqrt_at/dT2, K^-3/2 atm^-1/2
  Vec<double, kPackedPairs> kij_packed;  // upper triangle of kij by rows, diagonal included
  Vec<double, kPackedPairs> kij_work;    // copy of kij_packed taken by the matrix cache
  CompMat kij;                // interaction coefficients, symmetric, zero diagonal (master copy)
  eos_output_block eos_out1;  // first standard output block
  eos_output_block eos_out2;  // second standard output block
  Vec<double, 4 * MAXNC> flash_lnphi_x;  // ln phi of the flash's x phase (first 40 used)
  Vec<double, 4 * MAXNC> flash_lnphi_y;  // ln phi of the flash's y phase (first 40 used)
  double inv_delta_diff = 0.0;  // 1/(delta2 - delta1)
  CompVec sqrt_at_mix;          // sqrt(a_i(T)/(R^2 T)) at the matrix-cache temperature, K^1/2 atm^-1/2
  CompMat aij2;                 // 2 (1 - kij) sqrt_at_mix_i sqrt_at_mix_j, K/atm
  CompVec feed_a_sum;           // sum_j z_j aij2(i, j) for the flash feed, K/atm
  double feed_b = 0.0;          // sum z_i eos_b_i for that feed, K/atm
  std::array<std::string, 4> eos_names{"Soave-Redlich-Kwong", "Peng-Robinson 1976",
                                       "Peng-Robinson 1978", "sCPA"};
  int eos_error = 0;            // 1 when a cubic routine met a negative or non-finite mixture term,
                                // or an sCPA evaluation failed (Z = -1); never cleared by the models
  int flash_warm_tries = 0;     // flash starts from given phases
  int flash_warm_fallbacks = 0; // of those, the ones that fell back to the general path
  int flash_calls = 0;          // runs of the general flash path

  Vec<bool, MAXNC> cpa_assoc;   // associating component (as the dialogs show it)
  CompVec cpa_a0;               // sCPA a0, atm cm6/mol2
  CompVec cpa_b;                // sCPA co-volume, cm3/mol
  CompVec cpa_c1;               // sCPA c1
  CompVec cpa_beta;             // association volume
  CompVec cpa_eps;              // association energy, atm cm3/mol
  CompIntVec cpa_site_types;    // number of site types
  CompIntVec cpa_sites;         // sites per type
};

extern fluid_record fluid;        // the current fluid; the only instance the numerics read
extern fluid_record fluid_saved;  // copy kept during lumping and regression
extern fluid_record fluid_shown;  // display copy behind "Critical prop." (tc, pc in display units)

}  // namespace varnok
