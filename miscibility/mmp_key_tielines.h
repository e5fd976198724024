// Minimum miscibility pressure of an oil and an injection gas by key
// tie-lines.
//
// Call protocol: allocate_mmp(nc), mmp_key_tielines, deallocate_mmp(),
// whatever the status. The equation of state must be set up for the fluid
// at t before the call.
#pragma once

#include "thermo/fluid_record.h"

namespace varnok {

// nc components; t: K; z_oil, z_gas: mole fractions.
// p_mmp: out the MMP, atm; 0 after any failure.
// status: written only on failure: 1 a refused input (nc < 2, an oil or
// gas that holds nothing or a non-finite amount, a bubble-point gas, a liquid-liquid split of the oil above its saturation
// pressure), -1 a failed calculation (no oil saturation pressure, starting
// tie-lines, solutions, limits), -4 a failed injection-gas continuation;
// message_buffer says why. On success it keeps its value from entry, and
// so does message_buffer.
// Written only on success: below_gas_psat, below_oil_psat (1 when the MMP
// lies below that fluid's saturation pressure), disp_distance (distance of
// the critical liquid from the oil-gas line, mole-fraction space) and
// crit_tieline (1..nc-1, the key tie-line that became critical).
void mmp_key_tielines(int nc, double t, const CompVec& z_oil, const CompVec& z_gas,
                      double& p_mmp, int& status, int& below_gas_psat, int& below_oil_psat,
                      double& disp_distance, int& crit_tieline);

// Outputs of one MMP calculation, written as mmp_key_tielines writes them.
struct mmp_outputs {
  double p_mmp = 0.0;          // atm, 0 after a failure
  double disp_distance = 0.0;  // mole-fraction space
  int below_gas_psat = 0, below_oil_psat = 0, crit_tieline = 0;
  double t = 0.0;  // K, the temperature of the last calculation
};

// The MMP as the tasks and the comparison run it: allocate_mmp,
// mmp_key_tielines, deallocate_mmp at t (K), and again at t - 1 K and then
// t + 1 K while a calculation fails with a status other than 1 and -10.
// status: that of the last calculation (set to 0 before each).
void mmp_with_retries(int nc, double t, const CompVec& z_oil, const CompVec& z_gas,
                      mmp_outputs& out, int& status);

// Distance of x from the straight line through the oil and the gas, over
// nc components; |x - oil| when oil and gas coincide; never below 0.
double mmp_dispersive_distance(int nc, const CompVec& oil, const CompVec& gas, const CompVec& x);

}  // namespace varnok
