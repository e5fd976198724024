/*
 * Keeps one shared input record and one shared result record for a viscosity calculation, runs the
 * chosen model on them, and moves the input to and from its project section. A run first brings
 * the stored pressures into the display unit, then hands local copies in atm to the
 * friction-theory or LBC routine. The result record is filled only after the model returns status
 * 0. Reading and writing rely on the same record order, and the refusal functions apply the limits
 * that the reader applies.
 */
#include "viscosity/viscosity_task.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "project/project_sections.h"
#include "project/units.h"
#include "project/value_floors.h"
#include "viscosity/friction_theory.h"
#include "viscosity/lbc_viscosity.h"

namespace varnok {

viscosity_input_record viscosity_input;
viscosity_results_record viscosity_results;

namespace {

bool task_run_active = false;  // run_viscosity_calc is under way

// Holds the run flag for one scope, so it drops on every way out, an exception included. A copy
// would clear the flag when it died, hence the deleted copy operations.
struct task_run_guard {
  task_run_guard() { task_run_active = true; }
  ~task_run_guard() { task_run_active = false; }
  task_run_guard(const task_run_guard&) = delete;
  task_run_guard& operator=(const task_run_guard&) = delete;
};

// A real as the free-format writer gives it: fixed form followed by the
// four blanks of the empty exponent field; the digits read back as the same
// double.
std::string real_field(double v) {
  std::string s = "   ";
  const std::string digits = list_real_text(v, true);
  s += digits;
  if (digits.find('E') == std::string::npos) s += "    ";
  return s;
}

// An integer right-aligned in 12 characters.
std::string int_field(int v) {
  std::string s = " ";
  s += list_int_text(v);
  return s;
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

void reset_viscosity_input() { viscosity_input = viscosity_input_record{}; }

bool viscosity_dde_in_force() { return task_run_active && viscosity_input.dde_mode; }

void convert_visc_pressures() {
  viscosity_input_record& v = viscosity_input;
  if (!v.defined) return;
  const int disp = app_settings.p_unit;
  // Unit 0 adopts the display unit without touching the numbers, which are already meant in it.
  if (v.p_unit == 0) v.p_unit = disp;
  if (v.p_unit != disp) {
    // All 40 slots are converted, not just npts, because one unit code covers the whole array and
    // a run may ask for more points than npts. With code 3 stored and 4 displayed, 10 bar becomes
    // 1 MPa by way of atm.
    for (int i = 1; i <= kViscMaxPoints; ++i) {
      double p_atm = 0.0;
      p_from_disp(v.p_unit, v.p(i), p_atm);
      p_to_disp(disp, p_atm, v.p(i));
    }
    v.p_unit = disp;
  }
}

void run_viscosity_calc(int nc, double t, const CompVec& z, int& status) {
  run_viscosity_calc(nc, t, z, status, viscosity_input.npts);
}

void run_viscosity_calc(int nc, double t, const CompVec& z, int& status, int count) {
  viscosity_input_record& v = viscosity_input;
  convert_visc_pressures();
  v.run_t = t;
  for (int i = 1; i <= nc; ++i) v.run_z(i) = z(i);
  // A count of 55 runs 40 points and a negative one runs none; v.npts is not changed.
  const int npts = std::clamp(count, 0, kViscMaxPoints);
  ViscPointVec temps, p_atm, mu;
  for (int k = 1; k <= npts; ++k) {
    // Reading p(k) in the display unit relies on the conversion above, which acts only on a
    // defined input.
    p_from_disp(app_settings.p_unit, v.p(k), p_atm(k));
    v.run_p_atm(k) = p_atm(k);
    temps(k) = t;
    // mu takes the measured values into the model and brings the calculated ones back.
    mu(k) = v.mu_exp(k);
  }
  status = 0;
  // Starts as the feed because only friction theory receives it; after an LBC run the results
  // therefore hold the feed itself.
  CompVec z_after = z;
  {
    task_run_guard guard;
    if (v.model == 1) {
      viscosity_friction_theory(nc, npts, v.regress_exp ? 2 : 1, temps.view(), p_atm.view(),
                                z.view(), mu.view(), status, &z_after);
    } else if (v.model == 2) {
      // LBC regression is a separate call ahead of the calculating one, whereas friction theory
      // gets its choice as a single mode argument.
      if (v.regress_exp) {
        lbc_viscosity(1, nc, npts, temps.view(), p_atm.view(), z.view(), mu.view(), status);
      }
      lbc_viscosity(0, nc, npts, temps.view(), p_atm.view(), z.view(), mu.view(), status);
    } else {
      set_message("Unknown viscosity model: no viscosities calculated");
      status = 1;
    }
  }
  // A failed run leaves the previous results whole, though run_t, run_z and run_p_atm already
  // describe the new attempt.
  if (status != 0) return;
  viscosity_results_record& r = viscosity_results;
  r.npts = npts;
  r.compare = v.compare_exp;
  r.plot = v.plot_results;
  r.t = t;
  for (int i = 1; i <= nc; ++i) r.z(i) = z_after(i);
  for (int k = 1; k <= npts; ++k) {
    r.p_atm(k) = p_atm(k);
    r.mu_exp(k) = v.mu_exp(k);
    r.mu_calc(k) = mu(k);
  }
}

void read_visc_data(RecordSource& src, int& status) {
  viscosity_input_record& v = viscosity_input;
  // Stays false on every early return, even when some fields have already been replaced.
  v.defined = false;
  int model = 0, unit = 0, count = 0;
  double kc = 0.0;
  status = read_section_record(src, {model});
  if (status != 0) return;
  // Codes index the models and the unit tables (0: the display unit).
  if (model != 1 && model != 2) {
    status = 1;
    return;
  }
  v.model = model;
  status = read_section_record(src, {unit});
  if (status != 0) return;
  if (unit < 0 || unit > 4) {
    status = 1;
    return;
  }
  v.p_unit = unit;
  status = read_section_record(src, {kc});
  if (status != 0) return;
  v.ft_kc = kc;
  status = read_section_record(src, {count});
  if (status != 0) return;
  if (count < 0 || count > kViscMaxPoints) {
    status = 1;
    return;
  }
  // A point no run can take is dropped, its line named; the others stay.
  int kept = 0;
  double largest = 0.0;
  for (int i = 1; i <= count; ++i) {
    double p = 0.0, mu = 0.0;
    status = read_section_record(src, {p, mu});
    if (status != 0) {
      v.npts = kept;
      return;
    }
    if (!value_taken(src, visc_point_refusal(p, mu))) continue;
    // Kept points close up: if record 2 of 3 is refused, record 3 lands in slot 2.
    ++kept;
    v.p(kept) = p;
    v.mu_exp(kept) = mu;
    largest = std::max(largest, mu);
  }
  v.npts = kept;
  // The section has no comparison flag, so one viscosity above 1e-12 among the kept points turns
  // it on.
  v.compare_exp = largest > 1e-12;
  v.defined = true;
  if (!v.compare_exp) v.regress_exp = false;
  if (kept < count) {
    status = 2;
    section_note = std::to_string(count - kept) + " of " + std::to_string(count) +
                   " points hold a negative pressure or viscosity and are dropped";
  }
}

std::string visc_point_refusal(double p, double mu) {
  if (std::string why = pvt_pressure_refusal(p); !why.empty()) return why;
  // The finite test is needed for NaN, which would pass mu < 0.0.
  if (!std::isfinite(mu) || mu < 0.0) return "the viscosity is negative";
  return {};
}

std::string visc_input_refusal() {
  const viscosity_input_record& v = viscosity_input;
  if (!v.defined) return {};
  if (v.model != 1 && v.model != 2) return "The viscosity model is not set";
  if (v.p_unit < 0 || v.p_unit > 4) return "The pressure unit of the viscosity input is not set";
  if (!std::isfinite(v.ft_kc)) return "The friction-theory Kc is not a number";
  if (v.npts < 0 || v.npts > kViscMaxPoints) return "The viscosity input holds more than 40 points";
  for (int i = 1; i <= std::clamp(v.npts, 0, kViscMaxPoints); ++i)
    if (const std::string why = visc_point_refusal(v.p(i), v.mu_exp(i)); !why.empty())
      return "The viscosity input, point " + std::to_string(i) + ": " + why;
  return {};
}

void write_visc_data(RecordWriter& out) {
  const viscosity_input_record& v = viscosity_input;
  if (!v.defined) return;
  out.add("[visc_data]");
  out.add(int_field(v.model));
  out.add(int_field(v.p_unit));
  out.add(trim_right(real_field(v.ft_kc)));
  out.add(int_field(v.npts));
  const int npts = std::clamp(v.npts, 0, kViscMaxPoints);
  // Trimming follows the joining, so the blanks between the two numbers survive and only the
  // trailing ones go.
  for (int i = 1; i <= npts; ++i) out.add(trim_right(real_field(v.p(i)) + real_field(v.mu_exp(i))));
}

}  // namespace varnok
