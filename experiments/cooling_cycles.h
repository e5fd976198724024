// Iso-baric cooling of a gas condensate, run as a cell of fixed volume at
// fixed temperature: re-pressurised with injection gas, then four cycles of
// production through a separator and re-injection. Every step is written to
// text files in the working folder; nothing goes to pvt_results.
#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// The fixed field-scale settings of the run. Standard conditions come from
// app_settings.
struct cooling_cycle_settings {
  double v_cell = 4.87e12;             // cell volume, cm3
  double n_start = 1.25e10;            // moles in the cell at the start
  double t_cell = 338.71;              // K
  double p_start = 64.14965986394559;  // first pressure estimate, atm (943 psi / 14.7)
  double t_sep = 303.04999999999995;   // separator temperature, K
  double p_sep = 33.9501512;           // separator pressure, atm
  double q_limit = 3e14;               // standard gas volume of each phase, cm3
  double inject_step = 0.01;           // of the moles in the cell
  double produce_step = 0.001;         // of the moles in the cell
  int cycles = 4;
  double inject_share = 0.8;    // produced stream: injection gas share (rest cell vapour)
  double psi_per_atm = 14.7;    // pressures in the output records
  int search_steps = 100;       // Newton steps of a pressure search
  double search_tol = 1e-8;     // cm3
  double search_dp = 1e-5;      // atm
  int phase_step_cap = 200000;  // steps of one injection or production phase
  // Produced-stream composition of cycle 1, components 1 to 19.
  Vec<double, 19> cycle1_stream{{0.0095698, 0.00061998, 0.96983, 0.01281, 0.0040699, 0.00074998,
                                 0.00103, 0.00031999, 0.0002, 0.00022999, 0.00031999, 0.00012,
                                 4.9999e-05, 2e-05, 9.9998e-06, 9.9998e-06, 9.9998e-06, 2.9999e-05,
                                 4.9999e-06}};
};

inline const cooling_cycle_settings kCoolingCycles{};

// The pressure p (atm; in the first estimate) at which n_moles of z fill
// v_target (cm3) at t (K), by Newton steps on the total volume. Out: x, y
// the phases, beta the vapour fraction, s_liq the liquid volume over the
// fluid volume (0 with one phase), flag 1 two phases. status 0, or -1 when
// the search stopped at its last step or met a value that is not finite
// (p then keeps its last finite value).
void cell_pressure_for_volume(int nc, double v_target, double n_moles, double t, double& p,
                              const CompVec& z, CompVec& x, CompVec& y, double& beta, double& s_liq,
                              int& flag, int& status,
                              const cooling_cycle_settings& cfg = kCoolingCycles);

// The files the last run wrote whole, in the order they were written, and
// the folder they are in; the PVT-simulation report names them.
struct cooling_cycle_output {
  std::string folder;
  std::vector<std::string> files;
};
extern cooling_cycle_output cooling_output;

// z: the feed (nc components), z_inj: the injection gas. Writes
// "repres.dat", per cycle c "produce c.dat", "tot_gas c.dat" and
// "inject c.dat" (c in two characters), and "final_comp.dat".
// status: 0, or -1 with message_buffer naming the file that could not be
// written, or saying that the run could not go on (a standard gas volume
// that is not positive, a phase that does not end).
void run_injection_cycles(int nc, const CompVec& z, const CompVec& z_inj, int& status,
                          const cooling_cycle_settings& cfg = kCoolingCycles);

}  // namespace varnok
