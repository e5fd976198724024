// Saturation pressure of an MMP fluid (oil or injection gas) and whether it
// is a dew-point or a bubble-point system, from its traced envelope, with a
// flash search where the envelope gives no point at the temperature.
#pragma once

#include <string>

#include "core/arrays.h"
#include "miscibility/flash_call.h"
#include "thermo/fluid_record.h"

namespace varnok {

// The envelope tracer and the flash the routine calls; the defaults are
// phase_envelope and pt_flash, tests put stand-ins here.
using mmp_envelope_call = void (*)(int nc, VecView<const double> z, double beta, double p_start,
                                   double p_max, double max_step, int n_t,
                                   VecView<const double> t_list, int n_p,
                                   VecView<const double> p_list, int& count,
                                   VecView<double> t_out, VecView<double> p_out,
                                   VecView<std::string> labels, MatView<double> k_out);
using mmp_flash_call = view_flash_call;
struct mmp_saturation_calls {
  mmp_envelope_call envelope;
  mmp_flash_call flash;
};
extern mmp_saturation_calls mmp_sat_calls;

// nc components; t: K; p: out the saturation pressure, atm (0 when none was
// found); z: in/out, normalised in place; y: the y phase of the last flash
// made (untouched without a flash); k: y/x of the last two-phase flash of
// the search (written only by the search); kind: 1 dew-point system, 0
// bubble-point system, left alone where no rule decides it; status: -1 only
// when the search meets no two phases up to 1000 atm, never written
// otherwise (the caller sets 0). The fluid must be set up for t.
void mmp_saturation_pressure(int nc, double t, double& p, CompVec& z, CompVec& y, CompVec& k,
                             int& kind, int& status);

}  // namespace varnok
