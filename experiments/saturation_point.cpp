// Saturation point: the highest unstable pressure solved at the temperature
// (the search is equilibrium/'s), with capillary pressure continued from it
// into the pore; the envelope line that passes the temperature (the dew
// line first, the bubble line when the dew line does not get there) only
// where those fail. The two phases reported by density.
#include "experiments/saturation_point.h"

#include <cmath>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/capillary_saturation.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/saturation_pressure.h"
#include "experiments/experiment_work.h"
#include "stores/task_stores.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"

namespace varnok {

namespace {

constexpr double kMaxStep = 3.0;
constexpr double kTolerance = 0.1;  // K
// A located crossing holds the listed temperature to rounding; a traced
// point lands this close only by chance, and is then as good.
constexpr double kCrossingTolerance = 1e-12;

struct phase_state {
  double z = 0.0;  // compressibility factor, of lowest Gibbs energy unless held
  double v = 0.0;  // shifted molar volume, cm3/mol
  double rho = 0.0;  // kg/m3
};

phase_state evaluate(int nc, const CompVec& x, double t, double p, int root = 0) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;  // not filled at level 0; kept off the stack
  phase_state s;
  int flag = 0, status = 0;
  fugacity_dispatch(nc, 0, root, flag, t, p, s.z, x, lnphi, dt, dp, dn, aux);
  double z_factor = s.z, mw = 0.0;
  volume_translated_density(nc, x.head(nc), z_factor, t, p, s.rho, mw, s.v, status);
  return s;
}

// One line of vapour fraction beta into the task-4 arrays; the capillary
// trace replaces the plain one when the switch is on. The only located
// crossing is that of t: a listed pressure would be crossed by the line as
// a point of its own, which could lie within the tolerance of t.
// The arrays are taken for the first line only; the second line of the call
// overwrites what it reads.
void trace_line(int nc, CompVec& z, double t, double beta, bool take) {
  double sum = 0.0;
  normalize_comp(nc, z.view(), sum);
  if (take) allocate_task(4);
  if (!task_arrays_allocated(4)) return;
  sat_envelope_record& w = sat_envelope_work;
  Vec<double, 1> t_list;
  t_list(1) = t;
  Vec<double, 1> p_list;
  const VecView<const double> feed = z.head(nc);
  w.sat_env_npts = 0;
  phase_envelope(nc, feed, beta, app_settings.env_p_start, app_settings.env_p_max, kMaxStep, 1,
                 t_list.view(), -1, p_list.view(), w.sat_env_npts, w.sat_env_t.view(),
                 w.sat_env_p.view(), w.sat_env_label.view(), w.sat_env_comp.view());
  if (capillary_switch) {
    // Cleared over what the plain trace wrote; the rest is still clear.
    for (int i = 1; i <= w.sat_env_npts; ++i) {
      w.sat_env_t(i) = 0.0;
      w.sat_env_p(i) = 0.0;
      w.sat_env_label(i).clear();
      for (int k = 1; k <= MAXNC; ++k) w.sat_env_comp(k, i) = 0.0;
    }
    w.sat_env_npts = 0;
    double r = pore_radius;
    int cap_status = 0;
    phase_envelope_capillary(nc, r, feed, beta, t_list.view(), w.sat_env_npts, w.sat_env_t.view(),
                             w.sat_env_p.view(), w.sat_env_comp.view(), cap_status);
    if (cap_status != 0) w.sat_env_npts = 0;
  }
}

// The point taken for t among points 1..n: the last crossing of t located
// on the line (its temperature is t to rounding), else the last point
// within the tolerance of t; 0 when there is none.
int choose_point(const sat_envelope_record& w, int n, double t) {
  int crossing = 0, near = 0;
  for (int i = 1; i <= n; ++i) {
    const double d = std::abs(w.sat_env_t(i) - t);
    if (!(d < kTolerance)) continue;
    near = i;
    if (d <= kCrossingTolerance * t && w.sat_env_label(i).empty()) crossing = i;
  }
  return crossing > 0 ? crossing : near;
}

void release() {
  if (task_arrays_allocated(4)) deallocate_task(4);
}

// Both phases at the point found, ordered by density: the feed z at p_liq
// and the incipient phase inc at p_vap (the same pressure without
// capillarity), the liquid-branch pressure first.
void report_phases(int nc, const CompVec& z, const CompVec& inc, double t, double p_liq,
                   double p_vap, double& p_sat, double& p_other, double& v_dense, double& v_feed,
                   CompVec& x_dense, CompVec& y_light, int& incipient_dense) {
  const phase_state feed = evaluate(nc, z, t, p_liq);
  const phase_state incipient = evaluate(nc, inc, t, p_vap);
  if (!(feed.rho >= incipient.rho)) {
    // Dew point: the incipient liquid is the denser phase and stands at the
    // liquid-branch pressure, the feed at the vapour-branch one.
    const phase_state dense =
        p_vap == p_liq ? incipient : evaluate(nc, inc, t, p_liq);
    x_dense = inc;
    y_light = z;
    v_dense = dense.v;
    v_feed = p_vap == p_liq ? feed.v : evaluate(nc, z, t, p_vap).v;
    incipient_dense = 1;
  } else {
    x_dense = z;
    y_light = inc;
    v_dense = feed.v;
    v_feed = feed.v;
    incipient_dense = 0;
  }
  p_sat = p_liq;
  p_other = p_vap;
}

// Both phases of a point in the pore, each at its own pressure: the feed z
// at p_feed and the incipient phase inc at p_inc; the denser phase's
// pressure is p_sat.
void report_pore_phases(int nc, const CompVec& z, const CompVec& inc, double t, double p_feed,
                        double p_inc, double& p_sat, double& p_other, double& v_dense,
                        double& v_feed, CompVec& x_dense, CompVec& y_light, int& incipient_dense) {
  const phase_state feed = evaluate(nc, z, t, p_feed, pore_feed_root(nc, z, t, p_feed, p_inc));
  const phase_state incipient = evaluate(nc, inc, t, p_inc);
  v_feed = feed.v;
  if (!(feed.rho >= incipient.rho)) {
    x_dense = inc;
    y_light = z;
    v_dense = incipient.v;
    p_sat = p_inc;
    p_other = p_feed;
    incipient_dense = 1;
  } else {
    x_dense = z;
    y_light = inc;
    v_dense = feed.v;
    p_sat = p_feed;
    p_other = p_inc;
    incipient_dense = 0;
  }
}

// The point of the traced line(s) chosen for t: the pressures of its
// liquid and vapour branches, the incipient composition and the phase
// fraction of its line; false (arrays released) when no line passes t.
// The task-4 arrays are still held on true.
bool traced_point(int nc, CompVec& z, double t, double& p_liq, double& p_vap, CompVec& inc,
                  double& beta) {
  eos_temp_matrix(t);
  beta = 1.0;
  int chosen = 0, n = 0;
  const sat_envelope_record& w = sat_envelope_work;
  while (true) {
    trace_line(nc, z, t, beta, beta > 0.99);
    n = task_arrays_allocated(4) ? w.sat_env_npts : 0;
    chosen = choose_point(w, n, t);
    if (chosen > 0) break;
    if (beta > 0.99) {
      beta = 0.0;
      continue;
    }
    release();
    return false;
  }
  // The tracers keep the liquid-branch pressure first and the vapour branch
  // behind it; without capillarity both are the same.
  p_liq = w.sat_env_p(chosen);
  p_vap = capillary_switch ? w.sat_env_p(n + chosen) : p_liq;
  double sum = 0.0;
  for (int k = 1; k <= nc; ++k) {
    const double kval = w.sat_env_comp(k, chosen);
    inc(k) = beta > 0.5 ? z(k) / kval : z(k) * kval;
  }
  normalize_comp(nc, inc.view(), sum);
  // The trace left the temperature terms of its last point.
  eos_temp_matrix(t);
  return true;
}

// The feed normalised and the highest unstable pressure searched at t
// between the envelope settings' pressures; direct is that search's status.
void direct_search(int nc, CompVec& z, double t, double& p, CompVec& inc, int& direct) {
  eos_temp_matrix(t);
  double sum = 0.0;
  normalize_comp(nc, z.view(), sum);
  saturation_pressure_direct(nc, z, t, app_settings.env_p_start, app_settings.env_p_max, p, inc,
                             direct);
}

// With capillary pressure: the bulk point continued into the pore; where
// that fails, the point of the traced capillary line solved again in the
// pore and checked, and where that fails too, a scan of the pore test.
// status 0 found, 10 not, as saturation_point.
void pore_saturation_point(int nc, CompVec& z, double t, double& p_sat, double& p_other,
                           double& v_dense, double& v_feed, CompVec& x_dense, CompVec& y_light,
                           int& incipient_dense, int& status) {
  double p = 0.0;
  CompVec inc;
  int direct = 0;
  direct_search(nc, z, t, p, inc, direct);
  status = 10;
  if (direct == 1) {
    set_message(kUnstableAtMaximumText);
    release();
    return;
  }
  double p_feed = 0.0, p_inc = 0.0;
  CompVec w;
  int solved = 1;
  if (direct == 0)
    capillary_saturation_point(nc, z, t, pore_radius, p, inc, p_feed, p_inc, w, solved);
  if (solved != 0) {
    double p_liq = 0.0, p_vap = 0.0, beta = 0.0;
    if (traced_point(nc, z, t, p_liq, p_vap, inc, beta)) {
      // On the dew line the feed is the vapour, on the bubble line the liquid.
      const double p_start = beta > 0.5 ? p_vap : p_liq;
      capillary_saturation_from(nc, z, t, pore_radius, p_start, inc, p_feed, p_inc, w, solved,
                                std::fabs(p_vap - p_liq));
    }
  }
  if (solved != 0) {
    // Neither start reached the point: the pore test itself scanned.
    eos_temp_matrix(t);
    capillary_saturation_scan(nc, z, t, pore_radius, app_settings.env_p_start,
                              app_settings.env_p_max, p_feed, p_inc, w, solved);
  }
  if (solved == 0) {
    report_pore_phases(nc, z, w, t, p_feed, p_inc, p_sat, p_other, v_dense, v_feed, x_dense,
                       y_light, incipient_dense);
    status = 0;
  }
  release();
}

}  // namespace

void saturation_point_traced(int nc, CompVec& z, double t, double& p_sat, double& p_other,
                             double& v_dense, double& v_feed, CompVec& x_dense, CompVec& y_light,
                             int& incipient_dense, int& status) {
  double p_liq = 0.0, p_vap = 0.0, beta = 0.0;
  CompVec inc;
  if (!traced_point(nc, z, t, p_liq, p_vap, inc, beta)) {
    status = 10;
    return;
  }
  report_phases(nc, z, inc, t, p_liq, p_vap, p_sat, p_other, v_dense, v_feed, x_dense, y_light,
                incipient_dense);
  status = 0;
  release();
}

void saturation_point(int nc, CompVec& z, double t, double& p_sat, double& p_other,
                      double& v_dense, double& v_feed, CompVec& x_dense, CompVec& y_light,
                      int& incipient_dense, int& status) {
  // No line to trace without an amount of feed or above 0 K.
  if (!experiment_input_usable(nc, z, t, 0, ExpVec{}, status)) return;
  if (capillary_switch) {
    pore_saturation_point(nc, z, t, p_sat, p_other, v_dense, v_feed, x_dense, y_light,
                          incipient_dense, status);
    return;
  }
  // The highest unstable pressure solved at t; the traced line only where
  // the feed cannot be evaluated.
  double p = 0.0;
  CompVec inc;
  int direct = 0;
  direct_search(nc, z, t, p, inc, direct);
  if (direct == 0) {
    report_phases(nc, z, inc, t, p, p, p_sat, p_other, v_dense, v_feed, x_dense, y_light,
                  incipient_dense);
    status = 0;
  } else if (direct == 1 || direct == 2) {
    if (direct == 1) set_message(kUnstableAtMaximumText);
    status = 10;
  }
  if (direct != 3) {
    release();  // a caller that held the task-4 arrays finds them released
    return;
  }
  saturation_point_traced(nc, z, t, p_sat, p_other, v_dense, v_feed, x_dense, y_light,
                          incipient_dense, status);
}

}  // namespace varnok
