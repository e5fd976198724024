// Work storage and small helpers shared by the experiment routines. One
// program-wide record, so the stage loops take no memory; the routines are
// therefore not re-entrant.
#pragma once

#include "equilibrium/flash_with_props.h"
#include "experiments/pvt_results.h"
#include "thermo/fluid_record.h"

namespace varnok {

struct experiment_work_record {
  phase_props props;      // property record of the stage flash
  phase_props std_props;  // of the flash at standard conditions
  CompVec x, y;           // phases of the stage flash (x the denser)
  CompVec x_std, y_std;   // phases of the standard-condition flash
  CompVec phase;          // one phase handed to a viscosity model
  CompVec cell;           // copy of the feed that a routine depletes
  // Saturation point of the run.
  double p_sat = 0.0, p_other = 0.0;   // atm
  double v_dense = 0.0, v_feed = 0.0;  // cm3/mol
  CompVec x_sat, y_sat;
  int incipient_dense = 0;
  int sat_status = 0;
  ExpVec liq_volume;  // per row: liquid volume left, cm3 per mole charged
  ExpVec gas_volume;  // per row: standard gas volume, cm3 per mole charged
};

extern experiment_work_record experiment_work;

// Saturation point of z at t into the work record; true when found. z is
// normalised in place.
bool experiment_saturation(int nc, CompVec& z, double t);

// Of the saturation point in the work record: the pressure the feed itself
// stands at (in a pore a dew point's gas stands 2 sigma / r above its first
// drop), and whether a cell of that feed holds its vapour at the cell
// pressure (a dew point in a pore) rather than its liquid.
double feed_saturation_pressure();
bool cell_holds_vapour();

// The shared message texts of a refused experiment input.
inline constexpr char kCompositionText[] = " Please check your input composition ";
inline constexpr char kTemperatureText[] = "Invalid temperature";
inline constexpr char kPressureText[] = "Check input to the PVT simulation";

// An experiment needs a feed with a positive finite amount (sum of z over
// nc), a finite temperature above 0 K and the n listed pressures positive
// and finite. False with the message set and status -1 otherwise.
bool experiment_input_usable(int nc, const CompVec& z, double t, int n, const ExpVec& p,
                             int& status);

// Flash of z at standard conditions (t_std, p_std) into std_props, x_std
// and y_std of the work record, the record spread when one phase; returns
// the flash's vapour fraction. Field 6 is then the standard
// molar volume of the gas (the vapour, or the single phase), cm3/mol.
double standard_condition_flash(int nc, const CompVec& z);

// A one-phase record (Z, density, volume, molar mass, indicator, code)
// becomes a two-phase one with both members of each pair equal.
void spread_one_phase(phase_props& r);

// Viscosity (cP) of the phase x at t (K), p (atm), taken as it is (no
// flash): model 1 friction theory, 2 LBC at the phase's own root. Callers
// decide what other models mean.
double phase_viscosity(int model, int nc, double t, double p, const CompVec& x);

// The association and water models flag a failed evaluation instead of
// returning a status. begin clears the flag and returns what it held; end
// puts that back for the caller (a raised flag stays raised) and, when this
// experiment raised it, sets status -1 and the shared calculation error text.
int begin_model_check();
void end_model_check(int saved_flag, int& status);

}  // namespace varnok
