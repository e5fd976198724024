// One slimtube displacement at one pressure: set-up, time loop, stock-tank
// oil in place and produced, progress bar, profile charts, pause and abort.
#pragma once

#include <functional>

#include "core/arrays.h"
#include "miscibility/slimtube_cells.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Run settings, set by slimtube_mmp before each run.
extern double slimtube_run_p;  // atm
extern double slimtube_run_t;  // K
extern int slimtube_ncells;    // 1..10000
extern double slimtube_cfl;    // Courant number of the time step
extern double slimtube_vmax;   // largest wave speed, tube lengths per pore volume injected
extern CompVec slimtube_oil;   // oil mole fractions, each plus 1e-15
extern CompVec slimtube_gas;   // injection gas mole fractions, each plus 1e-15

// Profiles of the charts, cells 0..slimtube_ncells: ln K of each component
// (lnk_profile(c, i)) and the gas saturation (sg_profile(i)). Written by the
// cell evaluation while allocated.
extern cell_mat lnk_profile;
extern cell_vec sg_profile;

// Results of the last run, cm3 of stock-tank oil per litre of pore volume.
extern double sto_initial;
extern double sto_produced;
// Steps taken and pore volumes injected by the last run.
extern int slimtube_steps;
extern double slimtube_time;

// The charts of the slimtube task. Bound at start-up by the layer that owns
// them; unbound, the calls draw nothing.
struct slimtube_chart_hooks_record {
  // (number of cells out, component count out, pore volumes injected, mode):
  // mode 0 erases and creates the two profile charts, other modes redraw.
  std::function<void(int& ncells, int& nc, double pvi, int mode)> plot_profiles;
  // (points, axis minimum, axis maximum, pressures in the display unit,
  // recoveries, unused): "Recovery vs P"; with one point it writes a second
  // into element 2 of both arrays.
  std::function<void(int n, double axis_min, double axis_max, Vec<double, 11>& p_disp,
                     Vec<double, 11>& recovery, int unused)>
      plot_recovery;
};
extern slimtube_chart_hooks_record slimtube_chart_hooks;

// The hooks' calls; nothing happens while a hook is unbound.
void draw_slimtube_profiles(int& ncells, int& nc, double pvi, int mode);
void draw_slimtube_recovery(int n, double axis_min, double axis_max, Vec<double, 11>& p_disp,
                            Vec<double, 11>& recovery, int unused);

// Set-up of a run on state: cells 1..slimtube_ncells filled with the oil at
// slimtube_run_p and slimtube_run_t, the injection gas in the upstream ghost
// cells, every cell evaluated and conc turned into amounts.
void slimtube_init(cell_record& state);

// Redraws the profile charts when pvi has grown by 0.025 since the last
// redraw; pvi below -1 resets that memory.
void slimtube_progress(int nc, int ncells, double pvi);

// Runs until pvi pore volumes are injected. progress: move the progress bar.
// status 0 done; -1 with message_buffer set: aborted by the user, unstable
// numerics, no stock-tank oil in the tube or not enough memory.
void run_slimtube(int progress_bar, int pause_toggle, int abort_toggle, int nc, double pvi,
                  int& status, bool progress);

}  // namespace varnok
