// The critical pressure of the shortest key tie-line, converged.
#pragma once

namespace varnok {

// From the accepted key tie-lines at p_state (atm), the pressure at which the
// shortest one closes: fixed-ln K solutions (pressure free) at ln K halved
// toward zero, and P(ln K) = Pc + a2 lnK^2 + a3 lnK^3 through the last three
// of them, until two successive Pc agree to a relative 1e-9 or, nearer the
// critical point, start to scatter (the estimate that moved least is kept).
// The accepted tie-lines are left as they came. False, with p_crit
// untouched, when fewer than three solutions converged. from_below: the
// solutions of the closing tie-line rise in pressure as ln K goes to zero,
// so the tie-line shrinks to its critical point as the pressure rises (a
// closing reached from above is the far side of a fold, no MMP).
bool mmp_critical_pressure(int nc, double t, double p_state, double& p_crit, bool& from_below);

}  // namespace varnok
