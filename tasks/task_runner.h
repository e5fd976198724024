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

// The computations of the swelling, miscibility and slimtube tasks (tasks 6
// to 10) join the program with their own folders and bind
// themselves here. While a service is unbound its task is refused with
// "<task name> is not available yet".
struct task_services {
  // Swelling test: points (gas fraction, Psat, Vsat, label), first-contact
  // miscibility pressure with found = 1, index of the critical point.
  std::function<void(int nc, double t, const CompVec& oil, const CompVec& gas, int& n,
                     DynVec<double>& psat, DynVec<double>& vsat, DynVec<double>& gas_frac,
                     DynVec<std::string>& labels, int& found, double& fcmp, int& crit_index,
                     int& status)>
      mcm_mmp_search;
  std::function<void(int nc)> allocate_mmp;
  std::function<void()> deallocate_mmp;
  // status in: 0 search for the pressure; out: 0 found, 1 no MMP of this
  // kind (message filled), other values a failed tie-line solution.
  std::function<void(int nc, double t, const CompVec& oil, const CompVec& gas, double& p_mmp,
                     int& status, int& gas_warning, int& oil_warning, double& disp_distance,
                     int& key_index)>
      mmp_key_tielines;
  std::function<void(int nc, double t, const CompVec& oil, const CompVec& gas,
                     const CompVec& gas_b, DynVec<double>& enrichment, DynVec<double>& mmp,
                     DynVec<double>& mass_frac, int& n, int& status)>
      mme_next_enrichment;
  std::function<void(int progress_bar, int pause_toggle, int abort_toggle, int nc,
                     const slimtube_config& cfg, double t, Vec<double, 11>& p_list,
                     const CompVec& oil, const CompVec& gas, Vec<double, 11>& recovery,
                     int& status)>
      slimtube_mmp;
};
extern task_services task_hooks;

}  // namespace varnok
