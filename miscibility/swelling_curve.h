// Swelling test: the saturation pressure and molar volume of oil and
// injection-gas mixtures along the mixing line, traced by continuation
// through the critical mixture, and resampled to an even table with the
// first-contact miscibility pressure (FCMP).
#pragma once

#include <string>

#include "core/arrays.h"
#include "miscibility/flash_call.h"
#include "miscibility/mixing_line_psat.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kSwellingMaxRows = 1000;  // computed rows at most
inline constexpr int kSwellingGrid = 50;       // grid intervals of the table

// The envelope tracer, the flash and the mixing-line Newton that the curve
// calls; the defaults are phase_envelope, pt_flash and mixing_psat_newton,
// tests put stand-ins here.
using swelling_envelope_call = void (*)(int nc, VecView<const double> z, double beta,
                                        double p_start, double p_max, double max_step, int n_t,
                                        VecView<const double> t_list, int n_p,
                                        VecView<const double> p_list, int& count,
                                        VecView<double> t_out, VecView<double> p_out,
                                        VecView<std::string> labels, MatView<double> k_out);
using swelling_flash_call = view_flash_call;
using swelling_newton_call = void (*)(int nc, double t, const CompVec& z, const CompVec& d,
                                      mixing_vec& x, int mode, double s_spec, int idx, int& status);
struct swelling_calls_record {
  swelling_envelope_call envelope;
  swelling_flash_call flash;
  swelling_newton_call newton;
};
extern swelling_calls_record swelling_calls;

// Saturation pressure p (atm) of z at t (K): the last point at t of the dew
// line, else of the bubble line, else the top of the two-phase range found
// by flashes up to 1000 atm. z is normalised in place; k out: K_i = w_i/z_i
// of the incipient phase w. status 0 found; -1 not found (p = 0, k not
// written, message_buffer filled). Nothing is kept between calls.
void psat_from_envelope(int nc, double t, double& p, CompVec& z, CompVec& k, int& status);

// Volume-shifted molar volume (cm3/mol) of one phase of composition z at t
// (K) and p (atm), on the root of lowest Gibbs energy.
double phase_molar_volume(int nc, double t, double p, const CompVec& z);

// t: K; oil, gas: normalised compositions. Out: count rows of gas_frac (mole
// fraction of gas), psat (atm), vsat (cm3/mol) and labels ("crit" on the
// critical row); fcmp_found 1 with fcmp (atm) when the curve has a pressure
// maximum inside; crit the critical row (0 none). The arrays must hold 1000
// rows. status 0 done; negative failed, with message_buffer filled.
// The fluid must be set up with a cubic eos_setup at t.
void swelling_psat_curve(int nc, double t, const CompVec& oil, const CompVec& gas, int& count,
                         VecView<double> psat, VecView<double> vsat, VecView<double> gas_frac,
                         VecView<std::string> labels, int& fcmp_found, double& fcmp, int& crit,
                         int& status);

// The computed rows 1..n into 51 evenly spaced rows (in gas fraction, or in
// pressure when the curve turns back), with the last "crit" row inserted in
// its place (52 rows); fcmp from a pressure maximum inside a gas-fraction
// grid. Fewer than 2 rows or a zero grid step keep the rows as they are,
// with no FCMP. Units are kept (cm3/mol). The arrays must hold 52 rows.
void resample_swelling_curve(int& n, VecView<double> gas_frac, VecView<double> psat,
                             VecView<double> vsat, VecView<std::string> labels, int& fcmp_found,
                             double& fcmp, int& crit);

}  // namespace varnok
