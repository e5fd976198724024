// Tangent-plane stability test of a feed with one trial phase.
//
// Minimises tm = 1 + sum_i W_i (ln W_i + ln phi_i(W) - d_i - 1) over the
// trial amounts W (d_i = ln z_i + ln phi_i(z)): successive substitution with
// extrapolation, then restricted Newton steps in alpha_i = 2 sqrt(W_i).
// Components with z_i = 0 keep W_i = 0. ln phi of the last trial point
// evaluated is left in fluid.flash_lnphi_y.
#pragma once

#include <vector>

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// How a trial runs: its early switch, by the switch's values.
enum class stability_mode : int {
  // Stops as soon as a first-stage step proves instability (tm below
  // -kUnstableTm) and notes a second-stage point with tm below
  // -kNotedUnstableTm; the flash's test.
  stop_at_proof = 0,
  // Never stops early.
  to_end = 1,
  // Never stops early and also follows a trial that nears the feed (next to
  // the critical point the incipient phase is close to the feed, where the
  // tests for a trial running to the trivial solution would end it).
  followed = 2,
  // Screens: stops as stop_at_proof does, ends a trial that comes within
  // kScreenNearFeed of the feed, and otherwise ends as stable after the
  // first stage (w and tm then those of its last substitution step,
  // without the extrapolation that would follow).
  screen = 3,
  // As followed, but a first-stage trial within 1e-3 of the feed with
  // tm / slope between 0.8 and 1.25 ends there (not stationary, stage 2).
  followed_to_feed = 4,
};

// tm below -kUnstableTm proves the feed unstable; a second-stage point
// with tm below -kNotedUnstableTm is noted as instability on the way.
inline constexpr double kUnstableTm = 1e-7;
inline constexpr double kNotedUnstableTm = 1e-3;
// The distance sqrt(sum (sqrt z - sqrt W)^2) from the feed within which a
// screen ends a trial.
inline constexpr double kScreenNearFeed = 0.3;

// mode: as above. stage out: 0 cut off (the second stage used all its
// passes, or a screen's first stage ended with nothing settled), 1
// instability seen on the way (early switch), 2 finished (converged, ended
// at the feed, at the trivial solution or at a known point). unstable out:
// 1 unstable, 0 stable. w: trial amounts in, last trial point out. tm: tm of
// the last accepted point. T in K, P in atm.
void stability_test(stability_mode early, int& stage, int& unstable, double t, double p, CompVec& w,
                    const CompVec& z, const CompVec& d, double& tm);

// What a trial of the extended test is given besides its mode.
// known (where given): normalised stationary points already found for this
// feed at (t, p); a trial that comes within kSameStationaryPoint (in every
// mole fraction) of one of them ends there, not stationary, with stage 2
// and *known_at that point's index, as it could only run on into it.
// known_reach > 0: the trial ends there already within known_reach of the
// point in the distance sqrt(sum (sqrt w_i - sqrt x_i)^2) (w normalised),
// for known points that are minima of tm at which the feed is stable: a
// trial that near one falls into it, as one near the feed falls onto the
// feed. That is tested on each point before it is evaluated (the start
// included): w out is then the point reached, tm that of the point before
// it (0 at the start). known_roots: known holds the square roots sqrt x_i of
// the normalised points instead, which spares taking them at every point.
struct stability_options {
  stability_mode mode = stability_mode::stop_at_proof;
  const std::vector<CompVec>* known = nullptr;
  double known_reach = 0.0;
  bool known_roots = false;
  // > 0: a trial that comes within feed_reach of the feed (the distance
  // above, W unnormalised) with tm the feed's quadratic form (tm / slope
  // near 1, tm not below -kUnstableTm) ends there, not stationary, with
  // stage 2, in either stage; for a feed the caller has found a local
  // minimum of tm, into which such a trial can only fall.
  double feed_reach = 0.0;
};

// A trial's first stationary point within this (largest difference of mole
// fractions) of a known one is that point: distinct stationary points lie
// far further apart than the test's convergence leaves them.
inline constexpr double kSameStationaryPoint = 1e-5;

// The same with options; stationary out: the trial ended on a stationary
// point (not at the feed, a pass limit or a failed evaluation); z_trial: Z
// of the last trial point evaluated (0 when none was), at a stationary end
// that point's. known_at (where given): the index of the known point the
// trial ended at, -1 otherwise.
void stability_test(const stability_options& options, int& stage, int& unstable, double t, double p,
                    CompVec& w, const CompVec& z, const CompVec& d, double& tm, bool& stationary,
                    double& z_trial, int* known_at = nullptr);

// The feed as the pore test sees it at (t, p): d_i = ln z_i + ln phi_i(z) +
// ln P (0 for z_i = 0) and its volume-shifted densities.
struct pore_feed {
  CompVec d;
  double rho = 0.0;   // molar density, mol/cm3
  double mass = 0.0;  // mass density, kg/m3
};

// The feed's reference with the fugacity routine's root selector root (0
// lowest Gibbs energy, 1 liquid, 2 vapour); false when it cannot be
// evaluated.
bool pore_feed_reference(int nc, const CompVec& z, double t, double p, int root, pore_feed& feed);

// How a trial of the pore test ended.
enum class pore_trial_end {
  unstable,       // stationary at its own pressure with tm < 0
  stable,         // stationary at its own pressure with tm >= 0
  not_converged,  // no stationary point (the pass limit, or the model failed on the way)
  no_pressure,    // its pressure fell to 0 or below, or did not settle
  not_evaluated,  // the model failed at its stationary point
};

// Tangent-plane test of the feed at p in a pore of radius r (m) with one
// trial: the trial stands at its own pressure Pw = P + side Pcap, Pcap =
// 2 sigma / r between the trial and the feed (each at its own pressure and
// volume-shifted density), and tm = 1 + sum W_i (ln W_i + ln phi_i(W, Pw) +
// ln Pw - d_i - 1). At each trial pressure the bulk test above runs from the
// last trial point (accelerated substitution, then second-order steps) to a
// stationary point; the pressure is then moved by secant steps until the
// trial's own capillary pressure gives it back. side: +1 the trial stands
// above the feed, -1 below (never below p_floor atm), 0 by density (the
// lighter phase above). The bulk test follows each trial even next to the
// feed (stability_mode::followed): its tests for a trial running to the trivial
// solution assume that the feed is a stationary point, which in the pore,
// with the trial at another pressure, it is not. w: trial amounts in, last
// trial point out; p_w out its pressure (atm); tm out.
// known (where given): the first stationary points (at Pw = P) of the
// earlier trials of the same test that ended stable by a clear margin; a
// trial whose first stationary point is one of them ends stable there, as
// its later rounds would retrace that trial's; one that ends stable by the
// margin adds its own.
// verdict_only: only the end is wanted where it is stable (w, p_w and tm
// are then those of where the trial stopped): without known points, a trial
// that at Pw = P falls onto the feed (stability_mode::followed_to_feed) ends stable there, and
// a stationary trial whose tm stands above 0 by ten times what the
// pressure's remaining change can move it ends stable at once. An unstable
// end is the same either way.
// tm_at_p (where given): tm of the trial's first stationary point, at Pw =
// P (NaN where the trial ended before it, or at a known one).
// known_reach: the first round's reach of the known points, as the bulk
// test's (0: only a trial that runs into one ends there).
// feed_reach > 0 (with verdict_only): a trial that at Pw = P comes within
// feed_reach of the feed (stability_options' feed_reach) ends stable there,
// with known points too; the caller has found the feed a local minimum of
// tm.
// proof_below (side -1, p_floor at most p): a first stationary point, at Pw
// = P, with tm below 0 ends unstable there: at every pressure below P, its
// own included, that composition's tm is lower still (d tm / d ln Pw = sum
// W Z > 0). w, p_w and tm are then that point's.
struct pore_known_points {
  std::vector<CompVec> first;
  std::vector<double> tm;
};
// The verdict-only pore test's feed_reach, where the feed is a local
// minimum of tm: a trial that near, with tm the feed's quadratic form, can
// only fall onto it (the plain test's reach of the feed). Without the
// quadratic form's check a reach of 0.03 already ends a trial bound for a
// shallow stationary point next to the feed, which splits it in the pore.
inline constexpr double kVerdictFeedReach = 0.1;
pore_trial_end pore_stability_test(int nc, const CompVec& z, const pore_feed& feed, double t,
                                   double p, double r, int side, double p_floor, CompVec& w,
                                   double& p_w, double& tm, pore_known_points* known = nullptr,
                                   bool verdict_only = false, double* tm_at_p = nullptr,
                                   double known_reach = 0.0, double feed_reach = 0.0,
                                   bool proof_below = false);

}  // namespace varnok
