/*
 * Replaces two computations with scripted outcomes. A test fills the global records before a run;
 * the functions return what these hold and store what they were called with. Nothing here resets
 * the records, so a test must assign fresh ones or earlier calls shift the next status.
 */
#include "tests/tasks/doubles/computation_doubles.h"

#include <new>

#include "core/text_buffers.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/slimtube_mmp.h"
#include "platform/gui_kit.h"
#include "thermo/fluid_record.h"

namespace varnok {

namespace test {
mmp_double_record mmp_double;
slimtube_double_record slimtube_double;
}  // namespace test

void mmp_key_tielines(int nc, double t, const CompVec& z_oil, const CompVec& z_gas, double& p_mmp,
                      int& status, int& below_gas_psat, int& below_oil_psat, double& disp_distance,
                      int& crit_tieline) {
  static_cast<void>(nc);
  static_cast<void>(z_oil);
  static_cast<void>(z_gas);
  test::mmp_double_record& d = test::mmp_double;
  // Counted before the push, so the first call reads statuses[0]; the temperature is kept even if
  // the call then throws or fails.
  const std::size_t call = d.temperatures.size();
  d.temperatures.push_back(t);
  if (d.out_of_memory) throw std::bad_alloc();
  // The flag does not end the call: with outcome 0 the success values are still returned.
  if (d.fails_model) fluid.eos_error = 1;
  const int outcome = call < d.statuses.size() ? d.statuses[call] : 0;
  if (outcome != 0) {
    p_mmp = 0.0;
    set_message("MMP double failed");
    status = outcome;
    return;
  }
  p_mmp = d.p_mmp;
  below_gas_psat = 1;
  below_oil_psat = 0;
  disp_distance = d.distance;
  crit_tieline = d.key_index;
}

void slimtube_mmp(int progress_bar, int pause_toggle, int abort_toggle, int nc,
                  const slimtube_config& cfg, double t, Vec<double, 11>& p_list, const CompVec& oil,
                  const CompVec& gas, Vec<double, 11>& recovery, int& status) {
  static_cast<void>(cfg);
  static_cast<void>(oil);
  static_cast<void>(gas);
  test::slimtube_double_record& d = test::slimtube_double;
  ++d.calls;
  d.nc = nc;
  d.t = t;
  d.p1 = p_list(1);
  d.bar = progress_bar;
  d.pause = pause_toggle;
  d.abort = abort_toggle;
  // Read during the run, as the caller hides these widgets afterwards.
  GMENQWIDGETSTATUS(progress_bar, d.bar_state);
  GMENQWIDGETSTATUS(pause_toggle, d.pause_state);
  GMENQWIDGETSTATUS(abort_toggle, d.abort_state);
  // Set whatever the status, so an aborted run returns a recovery too.
  recovery(1) = d.recovery;
  if (d.status != 0) set_message(d.message);
  status = d.status;
}

}  // namespace varnok
