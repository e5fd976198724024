// Tangent-plane stability test of a feed with one trial phase.
//
// Minimises tm = 1 + sum_i W_i (ln W_i + ln phi_i(W) - d_i - 1) over the
// trial amounts W (d_i = ln z_i + ln phi_i(z)): successive substitution with
// extrapolation, then restricted Newton steps in alpha_i = 2 sqrt(W_i).
// Components with z_i = 0 keep W_i = 0. ln phi of the last trial point
// evaluated is left in fluid.flash_lnphi_y.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// early: 0 stops as soon as a first-stage step proves instability
// (tm < -1e-7) and notes a second-stage point with tm < -0.001; 3 screens:
// it stops as 0 does, ends a trial that comes within 0.3 of the feed, and
// otherwise ends as stable after the first stage (w and tm then those of its
// last substitution step, without the extrapolation that would follow); 2
// never stops early and also follows a trial that nears the feed (next to
// the critical point the incipient phase is close to the feed, where the
// tests for a trial running to the trivial solution would end it); any
// other value never stops early. stage out: 0 the second stage used all its
// passes, 1 instability seen on the way (early switch), 2 finished
// (converged, ended at the trivial solution, or a screening that found
// nothing). unstable out: 1 unstable, 0 stable. w: trial amounts in, last
// trial point out. tm: tm of the last accepted point. T in K, P in atm.
void stability_test(int early, int& stage, int& unstable, double t, double p, CompVec& w,
                    const CompVec& z, const CompVec& d, double& tm);

}  // namespace varnok
