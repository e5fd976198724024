// Water and salt model (equation-of-state code 5): a Peng-Robinson cubic
// for water with gases and hydrocarbons. Water takes a salinity-dependent
// alpha function, the other components a three-constant one; the water
// interaction parameters come from correlations, one set for an aqueous
// phase and one for any other phase; the volume shift enters ln phi.
//
// Units: K and atm throughout (library pressures in bar are divided by
// 1.01325 where they are compared). Reached through fugacity_dispatch.
#pragma once

#include "core/arrays.h"
#include "thermo/component_library.h"
#include "thermo/eos_setup.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr double kEos5SqrtOmegaA = 0.6761919320144113;
inline constexpr double kEos5OmegaB = kOmegaBPr;
inline constexpr double kEos5Delta1 = -0.41421356237309515;  // 1 - sqrt 2
inline constexpr double kEos5Delta2 = 2.414213562373095;     // 1 + sqrt 2
inline constexpr int kEos5WaterEntry = 36;                   // water entry of complib
inline constexpr const char* kEos5NoWaterMessage = "WRONG PLACE FOR WATER COMPONENT!";

// Program-wide work area of the model; rebuilt by every dispatcher call.
struct eos5_work_area {
  CompIntVec lib_index;                  // library number of each component (matched or assigned)
  int water_pos = 0;                     // position of water in the fluid, 0 when none
  CompVec alpha_c1, alpha_c2, alpha_c3;  // three-constant alpha function
  CompVec tc5;                           // critical temperature, K
  CompVec pc5;                           // critical pressure, atm
  CompVec omega5;                        // acentric factor
  double salinity = 0.0;                 // mol salt per kg water; held at 0 by the system
  CompVec sqrt_a;                        // sqrt(Omega_a alpha_i/Pc_i)/Tr_i, atm^-1/2
  CompVec sqrt_a_t;                      // d(T sqrt_a_i)/dT, atm^-1/2
  CompVec sqrt_a_tt;                     // T d2(T sqrt_a_i)/dT2, atm^-1/2
  CompVec co_vol;                        // Omega_b/(Pc_i Tr_i), 1/atm
  CompVec shift_term;                    // volume-shift part of ln phi_i
  CompMat kij_na, kij_aq;                // interaction parameters, non-aqueous and aqueous phase
  CompMat a_na, a_aq;                    // attraction matrices (factor 2 on every element), 1/atm
  CompMat a_na_t, a_aq_t;    // first temperature terms (factor 2 on the diagonal), 1/atm
  CompMat a_na_tt, a_aq_tt;  // second temperature terms (factor 2 on the diagonal), 1/atm
  bool aqueous = false;      // phase kind of the last evaluation
};

extern eos5_work_area eos5_work;

// Library matching, running numbers, alpha constants and copies of the
// critical data. lib_pc in bar, pc in atm.
void eos5_setup(int nc, const Vec<double, kLibSize>& lib_tc, const Vec<double, kLibSize>& lib_pc,
                const CompVec& tc, const CompVec& pc, const CompVec& omega, const CompVec& mw);

// Temperature and pressure terms at T (K), P (atm); order 0, 1 or 2 of the
// temperature terms. Status -1 (message text set) when the fluid has no
// water component.
void eos5_water_terms(int nc, int order, double t, double p, const CompVec& vshift,
                      const CompMat& kij, int& status);

// One phase at the T and P of the last eos5_water_terms. aux: 1 H^R/R (K),
// 2 S^R/R, 3 Cp^R/R. Returns Z = 0 and cleared outputs, and sets
// fluid.eos_error = 1, when Z < B or a result is not finite.
void eos5_fugacity(int nc, int level, int sel, int& flag, double t, double p, double& z,
                   VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                   CompMat& dlnphi_dn, CompVec& aux);

// As eos5_fugacity for a normalised x, which it may change (the increment
// of an aqueous phase); ln phi without the volume shift. False when Z < B or
// a result is not finite (outputs then unusable).
bool eos5_fugacity_core(int nc, int level, int sel, int& flag, double t, double p, double& z,
                        VecView<double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                        CompMat& dlnphi_dn, CompVec& aux);

// The model-5 case of fugacity_dispatch on its cleared outputs: set-up,
// terms, the evaluation at (T, P) and forward differences in T and P.
void eos5_dispatch(int nc, int sel, int& flag, double t, double p, double& z,
                   VecView<const double> x, CompVec& lnphi, CompVec& dlnphi_dt, CompVec& dlnphi_dp,
                   CompMat& dlnphi_dn, CompVec& aux);

}  // namespace varnok
