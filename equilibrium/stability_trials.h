// The trial phases with which the flash and the saturation search test a
// feed: the Wilson vapour and liquid estimates, and only where both find
// the feed stable, near-pure trial phases of the lightest and the heaviest
// component and of nitrogen, CO2 and H2S where present, which find a
// second liquid that the Wilson estimates miss.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// What a test of the feed found.
struct stability_verdict {
  bool unstable = false;
  bool vapour = false;  // the trial that proved it is lighter than the feed
  bool wilson = false;  // that trial was one of the Wilson estimates
  int stage = 0;        // the stability test's stage of that trial
  double tm = 0.0;      // its tangent-plane distance
  CompVec trial;        // its amounts, the last trial point
};

// Wilson ln K_i = ln(Pc_i / P) + 5.37 (1 + omega_i)(1 - Tc_i / T); T in K,
// P in atm.
void wilson_lnk(int nc, double t, double p, CompVec& lnk);

// The Wilson trials as the flash builds them from d_i = ln z_i + ln
// phi_i(z): vapour-like y_i = exp(d_i), liquid-like x_i = exp(d_i - ln K_i).
void wilson_trials(int nc, const CompVec& d, const CompVec& lnk, CompVec& vapour,
                   CompVec& liquid);

// The near-pure trials after the Wilson ones, each with stability_test's
// early switch early; 3 screens them (successive substitution only), where
// a distinct second liquid shows, while a weak instability next to a phase
// boundary is left to the Wilson trials or, in the saturation search, to
// the unstable trial of a nearby pressure. The first that proves
// instability ends the search. z: the normalised feed; d: its tangent-plane
// reference; z_feed: its compressibility factor (to tell a light trial from
// a heavy one). T in K, P in atm. ln phi of the last trial point evaluated
// is in fluid.flash_lnphi_y. every_component: after those, each other
// present component nearly pure too (where the search must not miss a
// phase).
// tm_proof > 0: a trial that ends with tm below -tm_proof also proves
// instability (next to the critical point the stationary tm is that small).
void near_pure_trials(int nc, const CompVec& z, const CompVec& d, double z_feed, double t,
                      double p, int early, stability_verdict& out,
                      bool every_component = false, double tm_proof = 0.0);

// While one is alive (and on is true), the near-pure screens find every
// feed stable: a caller that flashes a feed only at pressures above the
// saturation pressure the search has just found for it (up to the maximum
// pressure the search started from) knows there is nothing for them to
// find. Trials followed to their end are not affected.
class near_pure_screens_off {
 public:
  explicit near_pure_screens_off(bool on);
  ~near_pure_screens_off();
  near_pure_screens_off(const near_pure_screens_off&) = delete;
  near_pure_screens_off& operator=(const near_pure_screens_off&) = delete;

 private:
  bool was_;
};

// The whole set at (t, p): the Wilson vapour and liquid trials with early
// switch early, then the near-pure ones with early switch near_pure (none
// when it is negative; every_component and tm_proof as for
// near_pure_trials). False when the feed cannot be evaluated.
bool feed_stability(int nc, const CompVec& z, double t, double p, int early, int near_pure,
                    stability_verdict& out, bool every_component = false,
                    double tm_proof = 0.0);

// d_i = ln z_i + ln phi_i(z) (ln z_i = -30 for z_i <= 1e-15) and Z of the
// feed; false when the feed cannot be evaluated.
bool feed_reference(int nc, const CompVec& z, double t, double p, CompVec& d, double& z_feed);

}  // namespace varnok
