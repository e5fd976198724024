// Injection-gas continuation of the key tie-lines, a stage of the MMP
// driver.
#pragma once

namespace varnok {

// Moves mmp_light_gas to mmp_gas_z in small steps, solving the key
// tie-lines after each and keeping the shortest one off its critical point.
// A tie-line that a step puts onto a face of the composition space (a
// component it held is gone from both phases) is kept inside where a
// solution there exists a little higher in pressure; on a face the
// critical-point test does not apply.
// p, p_prev: atm, in/out. On success (0) k, length, i, lnk hold a fresh scan
// and the state is saved with p_prev := p; -4 when the solutions fail or
// the shortest tie-line comes too close to its critical point and lower
// pressures at the gas reached do not take it off.
int mmp_gas_continuation(int nc, double t, double& p, double& p_prev, int& k, double& length,
                         int& i, double& lnk);

}  // namespace varnok
