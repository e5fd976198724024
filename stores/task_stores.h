// Result stores of the computing tasks and their work arrays.
//
// A task's results pass from the computation to the report and the charts
// through these program-wide records. The arrays whose size depends on the
// task are taken by allocate_task and given back by deallocate_task (an
// empty array is a released one); the fixed fields live for the whole run
// and keep the values of the last run of their task. Units as the runner
// leaves them: K, atm, cm3/mol, kg/m3, cP, mN/m; the few task temperatures
// noted below are in the display unit.
#pragma once

#include <string>

#include "core/arrays.h"
#include "equilibrium/phase_envelope.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kTaskPoints = 2000;   // points of the task work arrays
inline constexpr int kMaxPhases = 5;       // phases of the multiphase flash
inline constexpr int kMultiphaseWork = 40000;
inline constexpr int kSlimtubePressures = 11;

// Task 1. Line 1 is the envelope, lines 2..n_quality_lines+1 the quality
// lines, the next two the liquid- and vapour-pressure branches of the
// capillary envelope (same temperatures). Arrays of code 1.
struct envelope_result_record {
  DynVec<int> env_npts;               // (line) points on line k; 20 lines
  DynMat<double> env_t;               // (point, line) temperature, 2000 x 20
  DynMat<double> env_p;               // (point, line) pressure, 2000 x 20
  DynMat<std::string> env_label;      // (point, line) "CRIT", "TMAX", ... or "" (blank)
  // (point, line) 1 where the point lies in a stretch of the line where the
  // feed splits into two phases on both sides of it (not phase boundary),
  // else 0. The capillary lines are judged by the pore criterion.
  DynMat<int> env_split;
  DynMat<double> env_comp;            // (component, point) K-values of the line traced last
  int env_crit_index = 0;             // first "CRIT" point of line 1, 0 for none
  DynVec<double> hyd_t;               // hydrate curve temperature, 2000
  DynVec<double> hyd_p;               // hydrate curve pressure, 2000
  int hyd_npts = 0;                   // hydrate curve points
  int hyd_structure = 0;              // hydrate structure (1 or 2) of the stored curve
  int hyd_status = 0;                 // status of the hydrate curve (kHydrateComplete, ...)
  int hyd_note = 0;                   // why it is short or empty (kHydrateNote...)
  double hyd_failed_p = 0.0;          // pressure of the point that failed, atm
  bool hyd_ice_end = false;           // points below the ice point were left out
  bool env_single = false;            // the feed holds one component: line 1 is its vapour pressure curve
  // Why line 1 could not be continued: 1 no point converged, 2 no progress,
  // 3 no prediction, 4 a phase on its metastable root, 5 it turned back over
  // itself, 6 the feed splits on both sides beyond it, 7 the feed is stable
  // on both sides beyond it; 0 it ended as usual.
  int env_end_short = 0;
  double env_end_t = 0.0, env_end_p = 0.0;  // its last converged point, K and atm
  // The same for the capillary line, its point given by its liquid pressure.
  int env_cap_end_short = 0;
  double env_cap_end_t = 0.0, env_cap_end_p = 0.0;  // K and atm
};

// Envelope arrays of the saturation point (codes 4 and 5). With capillary
// pressure point i's liquid-phase pressure is sat_env_p(i) and its
// vapour-phase pressure sat_env_p(sat_env_npts + i).
struct sat_envelope_record {
  DynVec<double> sat_env_t;           // 2000
  DynVec<double> sat_env_p;           // 2002: room for both branches of 1001 points
  DynVec<std::string> sat_env_label;  // 2000, "CRIT", ... or ""
  DynMat<double> sat_env_comp;        // (component, point) K-values, 40 x 2000
  int sat_env_npts = 0;
};

// Tasks 2 and 3; x is the liquid, y the vapour phase.
struct flash_result_record {
  double flash_p = 0.0;
  double flash_p_liq = 0.0, flash_p_vap = 0.0;  // phase pressures (flash_p without capillarity)
  int flash_phase_flag = 0;                     // 1 two phases, other values one phase
  double flash_beta = 0.0;                      // vapour mole fraction
  double flash_z_x = 0.0, flash_z_y = 0.0, flash_z_feed = 0.0;  // volume-shifted
  double flash_dens_x = 0.0, flash_dens_y = 0.0, flash_dens_feed = 0.0;
  double flash_v_x = 0.0, flash_v_y = 0.0, flash_v_feed = 0.0;
  double flash_mw_x = 0.0, flash_mw_y = 0.0, flash_mw_feed = 0.0;
  double flash_visc_x = 0.0, flash_visc_y = 0.0, flash_visc_feed = 0.0;
  int flash_visc_model = 0;  // model of the viscosities: 0 none, 1 friction theory, 2 LBC
  CompVec flash_feed, flash_x, flash_y;
  double flash_ift = 0.0;
  // The multiphase flash's stability test finds a further phase beside the
  // two of the split (not tested in a pore).
  bool flash_split_unstable = false;
  // Multiphase flash (task 3).
  int mp_nphase = 0;
  int mp_status = 0;  // status of the multiphase flash: 0 converged
  Mat<double, MAXNC, kMaxPhases> mp_comp;  // (component, phase)
  Vec<double, kMaxPhases> mp_v, mp_dens, mp_beta, mp_volfrac, mp_z, mp_mw;
};

// Task 4: the feed is the liquid, the incipient phase the vapour.
struct bubble_result_record {
  double bub_t = 0.0;      // task temperature, display unit
  double bub_p = 0.0;      // saturation pressure (the feed's)
  double bub_p_inc = 0.0;  // pressure of the incipient phase
  double bub_pcap = 0.0;   // |bub_p - bub_p_inc|
  CompVec bub_feed, bub_inc;
  double bub_dens_liq = 0.0, bub_dens_vap = 0.0;
  double bub_mw_liq = 0.0, bub_mw_vap = 0.0;
  double bub_v_liq = 0.0, bub_v_vap = 0.0;
  double bub_z_liq = 0.0, bub_z_vap = 0.0;
  double bub_ift = 0.0;
};

// Task 5: the feed is the vapour, the incipient phase the liquid.
struct dew_result_record {
  double dew_t = 0.0;      // task temperature, display unit
  double dew_p = 0.0;      // saturation pressure (the feed's)
  double dew_p_inc = 0.0;  // pressure of the incipient phase
  CompVec dew_feed, dew_inc;
  double dew_dens_vap = 0.0, dew_dens_liq = 0.0;
  double dew_mw_vap = 0.0, dew_mw_liq = 0.0;
  double dew_v_vap = 0.0, dew_v_liq = 0.0;
  double dew_z_vap = 0.0, dew_z_liq = 0.0;
  double dew_ift = 0.0;
};

// Task 6; arrays of code 6.
struct swelling_result_record {
  int swell_n = 0;
  DynVec<double> swell_gas_frac;   // mole fraction of injection gas in the mixture
  DynVec<double> swell_psat;       // saturation pressure
  DynVec<double> swell_vsat;       // molar volume at saturation
  DynVec<std::string> swell_label;
  int swell_crit_index = 0;        // 0 when no critical point
  int swell_fcmp_found = 0;        // 1 when a first-contact miscibility pressure exists
  double swell_fcmp = 0.0;
  CompVec swell_oil, swell_gas;
};

// Task 7.
struct mmp_result_record {
  double mmp_p = 0.0;
  CompVec mmp_oil, mmp_gas;
  int mmp_warn_oil = 0;   // 1: the MMP lies below the oil's saturation pressure
  int mmp_warn_gas = 0;   // 1: below the gas's
  int mmp_key_index = 0;  // 1 initial, nc - 1 injection, other crossover tie-line
  double mmp_t = 0.0;     // K, the temperature the MMP was found at (0: not run)
};

// Task 8; arrays of code 8. The series has at most eleven enrichment levels.
inline constexpr int kMmeLevels = 11;
struct mme_result_record {
  int mme_n = 0;
  DynVec<double> mme_enrichment;  // fraction of enrichment gas in the injection gas
  DynVec<double> mme_mmp;
  DynVec<double> mme_mass_frac;
  // 1 where the level's MMP lies below the oil's saturation pressure.
  Vec<int, kMmeLevels> mme_below_oil_psat{};
  CompVec mme_oil, mme_gas, mme_gas_b;
  double mme_t = 0.0;  // K, the temperature the series ended at (0: not run)
};

// Task 9.
struct dispersion_result_record {
  double disp_distance = 0.0;
  CompVec disp_oil, disp_gas;
  double disp_t = 0.0;  // K, the temperature the distance was found at (0: not run)
};

// Task 10.
struct slimtube_result_record {
  Vec<double, kSlimtubePressures> slim_p;         // element 1 the task pressure at the start
  Vec<double, kSlimtubePressures> slim_recovery;  // recovery at each pressure
  double slim_t = 0.0;                            // task temperature, display unit
  double slim_pvi = 0.0;                          // pore volumes injected
  CompVec slim_oil, slim_gas;
};

extern envelope_result_record envelope_result;
extern sat_envelope_record sat_envelope_work;
extern flash_result_record flash_result;
extern bubble_result_record bubble_result;
extern dew_result_record dew_result;
extern swelling_result_record swelling_result;
extern mmp_result_record mmp_result;
extern mme_result_record mme_result;
extern dispersion_result_record dispersion_result;
extern slimtube_result_record slimtube_result;

// Work array of the multiphase flash of task 3, taken around that flash only.
extern DynVec<double> multiphase_work;

// code: a task number 1..12 (4 also for the saturation-point envelope).
// Allocating arrays that exist keeps them and sets their contents again
// (zeros or blanks; env_npts, hyd_t, hyd_p, sat_env_t and sat_env_p keep
// theirs); codes 4 and 5 also zero bub_t, bub_p, dew_t and dew_p. Releasing
// arrays that do not exist does nothing. Codes without arrays change nothing.
void allocate_task(int code);
void deallocate_task(int code);

// True while the work arrays of the code exist (codes without arrays: true).
bool task_arrays_allocated(int code);

}  // namespace varnok
