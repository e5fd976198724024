// Two-phase PT flash of a feed with the current fluid.
//
// The caller sets the fluid up with eos_setup first; pt_flash renews the
// temperature-dependent interaction matrix itself. Every call ends with one
// of two outcomes, there is no error status:
//   phase_flag 1: x and y are the two phases (mole fractions), beta the mole
//     fraction of y (0 < beta < 1), Zx and Zy their compressibility factors;
//     x is the liquid-like and y the vapour-like phase;
//   phase_flag 0: one phase; x and y both hold the normalised feed and
//     Zx = Zy = Z of the feed (root of lowest Gibbs energy); beta is that of
//     the last split tried (0 or 1 for a trivial split).
// Nothing carries from one call to the next apart from the temperature
// caches and the three counters flash_calls, flash_warm_tries and
// flash_warm_fallbacks of fluid.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// What a caller knows of the feed that spares the flash work.
// near_pure_screens false: the feed cannot form a phase that only a near-pure
// trial finds (the caller flashes it above the saturation pressure a search
// has just found for it, up to the pressure that search started from), so
// after the Wilson trials the flash takes it as one phase.
struct flash_options {
  bool near_pure_screens = true;
  // In a pore (flash_with_props): the vapour, not the liquid, at P.
  bool pore_vapour_held = false;
};

// t: temperature, K; p: pressure, atm; z: feed over 1..fluid.nc (mole
// fractions or amounts; normalised internally, never written); x, y: for
// start_mode 1 to 3 in the phases of an earlier result, out the phases;
// beta: in the start split for start_mode 3, out the fraction of y;
// z_x, z_y: compressibility factors of x and y; for start_mode 3 in, when
// positive, those of the earlier result, where the warm kernel's cubic root
// iterations start (the roots found are the same, to rounding).
// start_mode: 0 (or negative) Wilson K-values; 1 K-values from the given x
// and y; 2 as 1, and straight to the final split when the first step already
// lowers the Gibbs energy; 3 warm start of the second-order kernel from x, y
// and beta (0 < beta < 1). A mode-3 start that does not converge, or that
// is asked for under sCPA or the water and salt model (eos_model 4, 5),
// falls back to the general path with the given phases and the mode is
// written back as 1; in every other case it is left unchanged.
// A non-finite or non-positive T or P gives at once a one-phase result with
// beta = 0 and Zx = Zy = 0; so does a feed that flash_feed_usable rejects,
// whose x and y are then 0 (it has no composition to report).
void pt_flash(double t, double p, VecView<const double> z, VecView<double> x, VecView<double> y,
              double& beta, double& z_x, double& z_y, int& phase_flag, int& start_mode);
void pt_flash(double t, double p, const CompVec& z, CompVec& x, CompVec& y, double& beta,
              double& z_x, double& z_y, int& phase_flag, int& start_mode);
// The same with the caller's options.
void pt_flash(double t, double p, VecView<const double> z, VecView<double> x, VecView<double> y,
              double& beta, double& z_x, double& z_y, int& phase_flag, int& start_mode,
              const flash_options& options);

// Feed check of the flashes. False for a feed with a non-finite amount, an
// amount below -1e-12 of the sum, or no positive sum. Otherwise cleaned
// holds the amounts 1..nc with the smaller negatives that balance arithmetic
// leaves set to 0, and sum their sum.
bool flash_feed_usable(int nc, VecView<const double> z, CompVec& cleaned, double& sum);

}  // namespace varnok
