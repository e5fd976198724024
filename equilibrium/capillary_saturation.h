// Saturation point of a feed in a pore of radius r: the feed at P and the
// incipient phase at P plus (a vapour) or minus (a liquid) the capillary
// pressure 2 sigma / r, with equal fugacities (Macleod-Sugden sigma of the
// two phases at their own pressures and volume-shifted densities). Solved
// by continuation in 1/r from the bulk saturation point, at the feed's
// temperature; from another start where that fails, or found by a scan of
// the pore stability test. Newton on (ln K, ln P) and the capillary
// pressure together, and where that does not settle, with the capillary
// pressure as an outer unknown moved by secant steps. Units: T K,
// pressures atm, r m. The
// caller sets `fluid` up with eos_setup and its temperature terms for t.
#pragma once

#include "core/arrays.h"
#include "equilibrium/stability_test.h"
#include "thermo/fluid_record.h"

namespace varnok {

// nc components; z: normalised feed; t: K; r: pore radius, m; p_bulk, w_bulk:
// the bulk saturation pressure (atm) and its normalised incipient phase, as
// the bulk search returns them. Out on status 0: p_feed, the feed's
// pressure (the highest at which the feed is unstable in the pore), p_inc,
// the incipient phase's, and w, the normalised incipient phase; both
// pressures above 0, the feed stable in the pore and one phase to the pore
// flash just above p_feed. status 1: the continuation did not reach r; 2:
// the point it reached fails one of those checks. Outputs are then not to
// be used.
void capillary_saturation_point(int nc, const CompVec& z, double t, double r, double p_bulk,
                                const CompVec& w_bulk, double& p_feed, double& p_inc, CompVec& w,
                                int& status);

// The same point solved at r from another start (a point of the traced
// capillary line: the feed's pressure and the incipient phase), with the
// same checks and, as a start need not lie on the highest boundary, also
// the feed unstable in the pore just below p_feed. status 0, 1 (the solve
// did not converge) and 2 as above. pcap_start: the start's capillary
// pressure (atm), from which the solve with the capillary pressure as an
// outer unknown starts where the joint one fails.
void capillary_saturation_from(int nc, const CompVec& z, double t, double r, double p_start,
                               const CompVec& w_start, double& p_feed, double& p_inc, CompVec& w,
                               int& status, double pcap_start = 0.0);

// The feed's root selector in the pore at p beside its incipient phase at
// p_w (atm): 1 (the liquid root) where a liquid feed below its incipient
// vapour keeps its liquid root though its vapour root's Gibbs energy is
// lower by less than pore_root_allowance; else 0 (lowest Gibbs energy).
int pore_feed_root(int nc, const CompVec& z, double t, double p, double p_w);

// Whether the feed at p stands unstable in the pore: a trial phase at p
// plus (lighter than the feed) or minus (denser) the capillary pressure
// between it and the feed has a stationary point (equal fugacities at that
// pressure) with a negative tangent-plane distance (pore_stability_test of
// stability_test.h). Trials from w_hint (where given), the Wilson vapour
// and liquid estimates and each component nearly pure, then one between
// the feed and a stationary point that only its capillary pressure held
// stable (a phase nearer the feed, with a smaller sigma, may split it).
// w_found, p_found (where given): the normalised trial that proved it and
// its pressure. all_stable (where given): on false, whether every trial
// ended on a stationary point with tm >= 0, so that the feed is proved
// stable rather than merely not proved unstable.
bool pore_feed_unstable(int nc, const CompVec& z, double t, double p, double r,
                        const CompVec* w_hint, CompVec* w_found = nullptr,
                        double* p_found = nullptr, bool* all_stable = nullptr);

// pore_feed_unstable's verdict alone: each trial's pore test stops once its
// stable end is sure or it comes next to an earlier trial's stable
// stationary point, and where the feed is a local minimum of tm (over its
// present components) a trial that comes next to it ends there, stable.
// The same verdict at a fraction of the cost where the feed is stable.
// hint_done (where given): the trial from w_hint as the caller has already
// run it in full (pore_stability_test with the feed's reference at p, known
// points given empty and tm_at_p), taken for the set's first trial.
struct pore_hint_trial {
  pore_trial_end end = pore_trial_end::not_converged;
  CompVec w;  // the last trial point
  double p_w = 0.0, tm = 0.0, tm_at_p = 0.0;
  pore_known_points known;  // what the trial left known
};
bool pore_feed_unstable_verdict(int nc, const CompVec& z, double t, double p, double r,
                                 const CompVec* w_hint, const pore_hint_trial* hint_done = nullptr);

// Whether the feed at (t, p) is a local minimum of tm (its Hessian in
// alpha = 2 sqrt(W) positive definite). Where it is not, the feed splits in
// any pore as in the bulk: next to it a trial's capillary pressure vanishes
// with the fourth power of its distance from the feed, tm with the square.
// One evaluation of the fugacity derivatives: the capillary envelope's
// cheap sign of where its feed may split on both sides of the line.
// root: the feed's root selector (0 lowest Gibbs energy, 1 the liquid root).
bool feed_locally_stable(int nc, const CompVec& z, double t, double p, int root = 0);

// The same point found by a scan of the pore test from p_high down (ratio
// 0.5, to above p_low, then three passes at the middles of the last one's
// steps above the highest unstable pressure found): the bracket of the
// highest unstable pressure is narrowed by bisection and the point solved
// from its unstable end; where
// that fails, the bisected boundary (to 1e-6 of itself) with its unstable
// trial as the incipient phase. The checks of capillary_saturation_point.
// status 0 found; 1 the feed is unstable in the pore at p_high (or bad
// arguments); 2 no unstable pressure found, or the point fails its checks.
void capillary_saturation_scan(int nc, const CompVec& z, double t, double r, double p_low,
                               double p_high, double& p_feed, double& p_inc, CompVec& w,
                               int& status);

}  // namespace varnok
