// The slimtube task: the oil recovery at one pressure (after a first-contact
// screening) or at eleven pressures from p_low to p_high.
#pragma once

#include "core/app_settings.h"
#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// progress_bar, pause_toggle, abort_toggle: the master window's widgets.
// t: K. p_list: in, element 1 the task pressure (atm); out, in a sweep, the
// eleven pressures (atm) of the runs started. oil, gas: normalised mole
// fractions over 1..nc. recovery: stock-tank oil produced over initially in
// place at each of p_list's pressures (one element, or eleven in a sweep,
// each at most 0.999999). The fluid must be set up at t.
// status 0 done; -1 screening declined (message_buffer untouched) or a run
// failed, or an oil or gas that holds nothing or a non-finite amount, a
// temperature, cell count or pressure that is not positive was refused
// before any calculation (message_buffer says why).
void slimtube_mmp(int progress_bar, int pause_toggle, int abort_toggle, int nc,
                  const slimtube_config& cfg, double t, Vec<double, 11>& p_list,
                  const CompVec& oil, const CompVec& gas, Vec<double, 11>& recovery,
                  int& status);

}  // namespace varnok
