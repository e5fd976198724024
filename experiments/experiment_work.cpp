#include "experiments/experiment_work.h"

#include <algorithm>
#include <cmath>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/saturation_point.h"
#include "viscosity/friction_theory.h"
#include "viscosity/lbc_viscosity.h"

namespace varnok {

experiment_work_record experiment_work;
pvt_results_record pvt_results;

bool experiment_saturation(int nc, CompVec& z, double t) {
  experiment_work_record& w = experiment_work;
  w.sat_status = 0;
  saturation_point(nc, z, t, w.p_sat, w.p_other, w.v_dense, w.v_feed, w.x_sat, w.y_sat,
                   w.incipient_dense, w.sat_status);
  if (w.sat_status == 0) return true;
  // Nothing of an earlier search may pass for this one.
  w.p_sat = w.p_other = w.v_dense = w.v_feed = 0.0;
  return false;
}

double feed_saturation_pressure() {
  const experiment_work_record& w = experiment_work;
  return w.incipient_dense == 1 ? w.p_other : w.p_sat;
}

bool cell_holds_vapour() {
  const experiment_work_record& w = experiment_work;
  return capillary_switch && w.sat_status == 0 && w.incipient_dense == 1;
}

bool experiment_input_usable(int nc, const CompVec& z, double t, int n, const ExpVec& p,
                             int& status) {
  double sum = 0.0;
  for (int k = 1; k <= std::clamp(nc, 0, MAXNC); ++k) sum += z(k);
  const char* refusal = nullptr;
  if (!(std::isfinite(sum) && sum > 0.0)) refusal = kCompositionText;
  else if (!(std::isfinite(t) && t > 0.0)) refusal = kTemperatureText;
  for (int i = 1; i <= std::clamp(n, 0, kExpRows) && refusal == nullptr; ++i)
    if (!(std::isfinite(p(i)) && p(i) > 0.0)) refusal = kPressureText;
  if (refusal == nullptr) return true;
  set_message(refusal);
  status = -1;
  return false;
}

double standard_condition_flash(int nc, const CompVec& z) {
  experiment_work_record& w = experiment_work;
  int start_mode = 0, flag = 0;
  double p_phase = 0.0, beta = 0.0;
  flash_with_props(nc, start_mode, app_settings.t_std, app_settings.p_std, p_phase, z, w.x_std,
                   w.y_std, beta, flag, 0, w.std_props);
  if (flag == 0) spread_one_phase(w.std_props);
  return beta;
}

void spread_one_phase(phase_props& r) {
  const double z = r(1), rho = r(2), v = r(3), mw = r(4), indicator = r(5), code = r(6);
  r(1) = r(2) = z;
  r(3) = r(4) = rho;
  r(5) = r(6) = v;
  r(7) = r(8) = mw;
  r(9) = indicator;
  r(10) = code;
}

double phase_viscosity(int model, int nc, double t, double p, const CompVec& x) {
  Vec<double, 1> tv, pv, mu;
  tv(1) = t;
  pv(1) = p;
  int status = 0;
  // x is a phase of a flash already made: flashing it again could split it
  // (a water-bearing vapour into gas and water) and give another phase's
  // viscosity.
  if (model == 1)
    viscosity_friction_theory(nc, 1, 3, tv.view(), pv.view(), x.head(nc), mu.view(), status);
  else if (model == 2)
    lbc_phase_viscosity_at_root(nc, x.head(nc), t, p, mu(1));
  return mu(1);
}

int begin_model_check() {
  const int saved = fluid.eos_error;
  fluid.eos_error = 0;
  return saved;
}

void end_model_check(int saved_flag, int& status) {
  const bool association = fluid.eos_model == 4 || fluid.eos_model == 5;
  const bool failed = association && fluid.eos_error != 0;
  if (saved_flag != 0) fluid.eos_error = saved_flag;
  if (!failed) return;
  set_message(kCalculationErrorText);
  status = -1;
}

}  // namespace varnok
