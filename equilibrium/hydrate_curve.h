// Gas hydrate formation curve (van der Waals-Platteeuw hydrate phase with the
// multiphase flash for the fluid phases). Pressures are in bar while the
// curve is computed and are returned in atm.
#pragma once

#include <vector>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

inline constexpr int kHydrateMaxPoints = 500;

// Status of hydrate_curve.
inline constexpr int kHydrateComplete = 0;  // every pressure has its point (or none was asked for)
inline constexpr int kHydrateCut = 1;       // the curve ends before the first point that failed
inline constexpr int kHydrateNoModel = 2;   // the fluid's model cannot give a hydrate curve

// Why a curve has no points or ends early (hydrate_work.note).
inline constexpr int kHydrateNoteNone = 0;
inline constexpr int kHydrateNoteNoWater = 1;         // no water in the aqueous feed
inline constexpr int kHydrateNoteNoFormer = 2;        // no former of the chosen structure
inline constexpr int kHydrateNoteNoRange = 3;         // start pressure not below the maximum
inline constexpr int kHydrateNoteNoConvergence = 4;   // a point's temperature search failed
inline constexpr int kHydrateNoteWaterSaltModel = 5;  // equation-of-state code 5
inline constexpr int kHydrateNoteNeedsScpa = 6;       // any model other than sCPA
inline constexpr int kHydrateNoteBelowIce = 7;        // every point lies below the ice point

// The fluid phases hold no ice: the curve is drawn against liquid water and
// ends at its freezing point.
inline constexpr double kIcePoint = 273.15;  // K

// Working state of one curve. The per-component arrays exist only during a
// hydrate_curve call.
struct hydrate_work_record {
  int water_index = 0;                                 // component number of water in the feed
  int structure = 1;                                   // 1 structure I, 2 structure II
  int note = kHydrateNoteNone;                         // why the last curve is short or empty
  double failed_p = 0.0;                               // pressure of the failed point, atm
  bool ice_end = false;                                // points below the ice point were left out
  std::vector<int> former1, former2;                   // former flags of structure I and II
  std::vector<double> p1, p2, p3, p4, p5, p6, p7, p8;  // Langmuir parameters as loaded
  std::vector<int> former;                             // former flag of the chosen structure
  // A (K/bar) and B (K) of the small and the large cavity, chosen structure.
  std::vector<double> a_small, b_small, a_large, b_large;
  std::vector<double> c_small, c_large;  // Langmuir constants at the current T, 1/bar
};
extern hydrate_work_record hydrate_work;

// One table row of the water and salt model's hydrate parameters:
// flags of structure I and II, then A and B of the small and the large
// cavity of structure I, then of structure II.
struct hydrate_param_row {
  int former1, former2;
  double a_small1, b_small1, a_large1, b_large1, a_small2, b_small2, a_large2, b_large2;
};
// Entries 1..50 by component code (index 0 unused).
extern const hydrate_param_row eos5_hydrate_params[51];

// Per-component arrays of hydrate_work with max(nc, 0) elements each.
void allocate_hydrate(int nc);
void release_hydrate();

// Loads flags and parameters of every component for the current eos_model
// and selects those of hydrate_work.structure (code 0 takes entry 30).
void load_hydrate_parameters(int nc);

// Fugacity of water in the hydrate phase, bar, at T (K) and P (bar), for the
// component fugacities f (bar).
double hydrate_water_potential(int nc, double t, double p, const CompVec& f);

// z_fluid, z_aq: fluid and aqueous feeds (normalised); structure 1 or 2.
// t_out (K) and p_out (atm) receive points 1..npts (at most 500; 0 for no
// curve); only converged points are stored. status: kHydrateComplete,
// kHydrateCut or kHydrateNoModel; hydrate_work.note says why a curve is
// short or empty. The caller sets `fluid` up for the model first.
//
// Hydrate below 273.15 K forms from ice, which the fluid phases do not
// hold: points that fall below the ice point are left out and the curve
// starts at the ice point itself, the pressure where hydrate and liquid
// water meet at 273.15 K (hydrate_work.ice_end then true). A curve wholly
// below the ice point has no points (note kHydrateNoteBelowIce).
//
// Only sCPA gives the curve. Under the water and salt model the liquid
// water of the cubic is 12 to 17 % low in fugacity between 285 and 273 K,
// and with the model's own Langmuir table the methane + water residual
// has no root at all near 26 bar and one about 15 K low near 85 bar, so
// that model is refused rather than drawn.
void hydrate_curve(int nc, const CompVec& z_fluid, const CompVec& z_aq, int structure,
                   VecView<double> t_out, VecView<double> p_out, int& npts, int& status);

}  // namespace varnok
