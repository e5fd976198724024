// The task runner of "Process task": reads the panel's temperature,
// pressure and feeds, checks and normalises the compositions, sets the
// equation of state up and runs the selected task into its result store
// (stores/task_stores.h).
#pragma once

#include <functional>
#include <string>

#include "core/app_settings.h"
#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// status: 0 the task ran; 1 a composition check failed or no saturation
// point of the wanted kind exists; -1 the PVT or viscosity input is still
// undefined after its dialog, the model failed, or the task's computation
// is not part of the program yet; any other value comes from the
// computation. Whenever status is not 0 message_buffer says why.
// The caller (the main loop) has checked the input, allocated the task's
// work arrays and set capillary_switch.
void process_task(int& status);

// The computation of the slimtube task (task 10) joins the program with its
// own folder and binds itself here. While it is unbound the task is refused
// with "<task name> is not available yet".
struct task_services {
  std::function<void(int progress_bar, int pause_toggle, int abort_toggle, int nc,
                     const slimtube_config& cfg, double t, Vec<double, 11>& p_list,
                     const CompVec& oil, const CompVec& gas, Vec<double, 11>& recovery,
                     int& status)>
      slimtube_mmp;
};
extern task_services task_hooks;

}  // namespace varnok
