// The trial phases with which the flash and the saturation search test a
// feed: the Wilson vapour and liquid estimates, and only where both find
// the feed stable, near-pure trial phases of the lightest and the heaviest
// component and of nitrogen, CO2 and H2S where present, which find a
// second liquid that the Wilson estimates miss.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/arrays.h"
#include "equilibrium/stability_test.h"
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

// Wilson ln K_i = ln(Pc_i / P) + kWilsonFlash (1 + omega_i)(1 - Tc_i / T); T in K,
// P in atm.
void wilson_lnk(int nc, double t, double p, CompVec& lnk);

// The Wilson trials as the flash builds them from d_i = ln z_i + ln
// phi_i(z): vapour-like y_i = exp(d_i), liquid-like x_i = exp(d_i - ln K_i).
void wilson_trials(int nc, const CompVec& d, const CompVec& lnk, CompVec& vapour,
                   CompVec& liquid);

// The near-pure trials after the Wilson ones, each run in stability_test's
// mode early; stability_mode::screen screens them (successive substitution only), where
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
// known (where given): stationary points of the feed at (t, p) at which it
// is stable, minima of tm, as the square roots of their normalised amounts:
// a trial that comes within known_reach of one ends there as stable
// (stability_test's known points). learn (known given): the end of each
// trial that settles stable where its place decides (at a stationary
// point, at the feed or running to the trivial solution; not one a screen
// cut off) joins known for the trials after it, as a trial that comes that
// near it could only fall the same way.
void near_pure_trials(int nc, const CompVec& z, const CompVec& d, double z_feed, double t, double p,
                      stability_mode early, stability_verdict& out, bool every_component = false,
                      double tm_proof = 0.0, std::vector<CompVec>* known = nullptr,
                      double known_reach = 0.0, bool learn = false);

// The whole set at (t, p): the Wilson vapour and liquid trials in mode
// early, then the near-pure ones in mode near_pure (none when it is
// kNoNearPure; every_component and tm_proof as for
// near_pure_trials). learn: each trial learns the settled stable ends of
// the trials before it, within kKnownReach (near_pure_trials' learn); a
// many-component feed's near-pure trials mostly fall onto the same few
// points. False when the feed cannot be evaluated.
inline constexpr std::optional<stability_mode> kNoNearPure = std::nullopt;
bool feed_stability(int nc, const CompVec& z, double t, double p, stability_mode early,
                    std::optional<stability_mode> near_pure, stability_verdict& out,
                    bool every_component = false, double tm_proof = 0.0, bool learn = false);

// How near (in the distance sqrt(sum (sqrt w_i - sqrt x_i)^2)) a trial must
// come to a known stable stationary point to end there: the distance
// within which the stability test takes a trial to be on the feed.
inline constexpr double kKnownReach = 0.1;

// feed_stability with what the caller already has of the feed at (t, p),
// amounts that need not be normalised:
// - starts (the end points of a test at a nearby pressure), tried first,
//   each followed in stability_test's mode early;
// - known: points next to a minimum of tm (the incipient phase of a
//   saturation point solved just below p). Each is evaluated once: tm below
//   -kUnstableTm there proves instability; otherwise it stands for that minimum,
//   at which the feed is then stable to the square of its distance, and the
//   trials after it (the starts, the Wilson trials, the near-pure ones) end
//   as stable once they come within known_reach of it, as they could only
//   fall into it. A known point nearer the feed than 2 known_reach (next to
//   the critical point) is left out: there the feed's own tests decide. A
//   start that ends stable on a stationary point that far from the feed is
//   known to the trials after it.
// The first trial that proves instability ends the test as in
// feed_stability (out.wilson false for the caller's points). False when the
// feed cannot be evaluated.
bool feed_stability_from(int nc, const CompVec& z, double t, double p,
                         std::span<const CompVec> starts, std::span<const CompVec> known,
                         stability_mode early, std::optional<stability_mode> near_pure,
                         stability_verdict& out, double known_reach = kKnownReach);

// d_i = ln z_i + ln phi_i(z) (ln z_i = -30 for z_i <= 1e-15) and Z of the
// feed; false when the feed cannot be evaluated.
bool feed_reference(int nc, const CompVec& z, double t, double p, CompVec& d, double& z_feed);

}  // namespace varnok
