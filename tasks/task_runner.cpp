// "Process task": from the panel's inputs to the filled result store.
#include "tasks/task_runner.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_buffers.h"
#include "equilibrium/capillary_envelope.h"
#include "equilibrium/capillary_saturation.h"
#include "equilibrium/hydrate_curve.h"
#include "equilibrium/multiphase_flash.h"
#include "equilibrium/phase_envelope.h"
#include "equilibrium/pore_flash.h"
#include "equilibrium/pt_flash.h"
#include "equilibrium/split_stability.h"
#include "experiments/pvt_input_dialog.h"
#include "experiments/pvt_simulation.h"
#include "experiments/saturation_point.h"
#include "miscibility/mme_calculation.h"
#include "miscibility/mmp_key_tielines.h"
#include "miscibility/mmp_work.h"
#include "miscibility/slimtube_mmp.h"
#include "miscibility/swelling_curve.h"
#include "platform/gui_kit.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "stores/text_page.h"
#include "tasks/envelope_chart.h"
#include "tasks/report_fields.h"
#include "tasks/report_writer.h"
#include "tasks/result_chart.h"
#include "tasks/slimtube_charts.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/numerics.h"
#include "thermo/phase_properties.h"
#include "viscosity/friction_theory.h"
#include "viscosity/lbc_viscosity.h"
#include "viscosity/viscosity_dialog.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

namespace {

constexpr char kFailureText[] =
    " An error occured during the calculation!|| if the problem persists, please contact the "
    "vendor";
// Tasks 6 to 11 whose work arrays or computation ran out of memory.
constexpr char kNoMemoryText[] = "Not enough memory for the calculation";
constexpr double kEnvelopeStep = 1.75;
constexpr int kCapillaryPoints = 1001;  // the capillary tracer's longest line

// The working values of one run.
struct run_inputs {
  int nc = 0;
  double t = 0.0, p = 0.0;
  CompVec oil, gas, gas_b, water, feed;
};

// The first selected entry of a panel list, or the old selection.
void list_selection(int list, int count, int& selection) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (GMENQLISTENTRY(list, i, text) == 2) {
      selection = i;
      return;
    }
  }
}

// One-point viscosity by the LBC model (lbc true) or the friction theory.
double viscosity_at(bool lbc, int nc, const CompVec& x, double t, double p, int& status) {
  Vec<double, 1> tl, pl, mu;
  tl(1) = t;
  pl(1) = p;
  if (lbc)
    lbc_viscosity(0, nc, 1, tl.view(), pl.view(), x.head(nc), mu.view(), status);
  else
    viscosity_friction_theory(nc, 1, 0, tl.view(), pl.view(), x.head(nc), mu.view(), status);
  return mu(1);
}

// One-point viscosity of a phase the flash split off, at the flash's root
// z_eos (unshifted) for the LBC model; the phase is not flashed again.
double phase_viscosity_at(bool lbc, int nc, const CompVec& x, double z_eos, double t, double p,
                          int& status) {
  status = 0;
  if (!lbc) {
    Vec<double, 1> tl, pl, mu;
    tl(1) = t;
    pl(1) = p;
    viscosity_friction_theory(nc, 1, 3, tl.view(), pl.view(), x.head(nc), mu.view(), status);
    return mu(1);
  }
  double z_factor = z_eos, mu = 0.0;
  lbc_viscosity_eval(nc, x.head(nc), z_factor, t, p, mu);
  return mu;
}

// root: the fugacity routine's root selector (0 lowest Gibbs energy, 1 the liquid root).
double gibbs_root_z(int nc, const CompVec& x, double t, double p, int root = 0) {
  CompVec lnphi, dt, dp, aux;
  static CompMat dn;  // not filled without derivatives
  int flag = 0;
  double z = 0.0;
  fugacity_dispatch(nc, 0, root, flag, t, p, z, x, lnphi, dt, dp, dn, aux);
  return z;
}

// Task 1: envelope, quality lines, capillary branches, hydrate curve.
void run_envelope(run_inputs& in, int& status) {
  const int nc = in.nc;
  envelope_result_record& e = envelope_result;
  if (!task_arrays_allocated(kTaskEnvelope)) {
    set_message(kFailureText);
    status = -1;
    return;
  }
  double beta = app_settings.env_from_bubble ? 0.0 : 1.0;
  int present = 0;
  for (int i = 1; i <= nc; ++i)
    if (in.feed(i) > 1e-10) ++present;
  if (present == 1) beta = 0.0;
  const double p_start = app_settings.env_p_start, p_max = app_settings.env_p_max;
  Vec<double, 1> t_list, p_list;
  t_list(1) = in.t;
  double sum = 0.0;
  normalize_comp(nc, in.feed.view(), sum);
  e.env_npts.fill(0);  // not set by the allocation

  // The points of a line that lie where the feed splits on both sides of it.
  auto mark_split = [&](int line, int n, const envelope_outcome& out) {
    n = std::min(n, static_cast<int>(e.env_split.rows()));
    for (int i = 1; i <= n; ++i) e.env_split(i, line) = out.split_at(i) ? 1 : 0;
  };
  auto trace = [&](int line, double fraction) {
    const CompVec z = in.feed;
    const envelope_outcome out =
        phase_envelope_line(nc, z.head(nc), fraction, p_start, p_max, kEnvelopeStep, 1,
                            t_list.view(), 0, p_list.view(), e.env_npts(line), e.env_t.col(line),
                            e.env_p.col(line), e.env_label.col(line), e.env_comp.view());
    mark_split(line, e.env_npts(line), out);
    return out;
  };
  const envelope_outcome main_line = trace(1, beta);
  // Where and why the main line stopped short, for the report.
  e.env_end_short = envelope_end_code(main_line.reason);
  e.env_end_t = main_line.t;
  e.env_end_p = main_line.p;
  const int nq = envelope_quality_lines.n_quality_lines;
  for (int k = 1; k <= nq; ++k) trace(k + 1, envelope_quality_lines.quality_values(k));
  // A single component's line is its vapour pressure curve, which ends at
  // its critical point: the association model's failed evaluation there
  // ends the line, not the task.
  e.env_single = present == 1;
  if (e.env_single) fluid.eos_error = 0;

  if (capillary_switch && !hydrate_option) {
    const int line = nq + 2;
    status = 0;
    const CompVec z = in.feed;
    double r = pore_radius;
    // The tracer keeps both pressure branches in one array of twice its
    // points; they are split into the two lines below.
    DynVec<double> t_cap(kCapillaryPoints), p_cap(2 * kCapillaryPoints);
    int n = 0;
    const envelope_outcome cap =
        phase_envelope_capillary(nc, r, z.head(nc), beta, t_list.view(), n, t_cap.view(),
                                 p_cap.view(), e.env_comp.view(), status);
    if (status != 0) return;
    // Its end, read before the line is cut to the store.
    if (n >= 1) {
      e.env_cap_end_short = envelope_end_code(cap.reason);
      e.env_cap_end_t = t_cap(n);
      e.env_cap_end_p = p_cap(n);
    }
    n = std::min(n, static_cast<int>(e.env_t.rows()));
    e.env_npts(line) = n;
    e.env_npts(line + 1) = n;
    for (int i = 1; i <= n; ++i) {
      e.env_t(i, line) = e.env_t(i, line + 1) = t_cap(i);
      e.env_label(i, line) = "";
      e.env_p(i, line) = p_cap(i);
      e.env_p(i, line + 1) = p_cap(n + i);
    }
    mark_split(line, n, cap);
    mark_split(line + 1, n, cap);
  }

  for (int i = 1; i <= e.env_npts(1); ++i) {
    if (e.env_label(i, 1) == "CRIT") {
      e.env_crit_index = i;
      break;
    }
  }

  if (hydrate_option) {
    e.hyd_structure = hydrate_type;
    if (app_settings.eos_code >= 4) {
      CompVec z = in.feed;
      for (int i = 1; i <= nc; ++i) z(i) += 1e-30;
      hydrate_curve(nc, z, in.water, hydrate_type, e.hyd_t.view(), e.hyd_p.view(), e.hyd_npts,
                    e.hyd_status);
      e.hyd_note = hydrate_work.note;
      e.hyd_failed_p = hydrate_work.failed_p;
      e.hyd_ice_end = hydrate_work.ice_end;
    } else {
      e.hyd_status = kHydrateNoModel;
      e.hyd_note = kHydrateNoteNeedsScpa;
    }
  }
}

// Task 2: PT flash, in the pore when the capillary switch is on.
void run_pt_flash(run_inputs& in, int& status) {
  const int nc = in.nc;
  const double t = in.t, p = in.p;
  flash_result_record& f = flash_result;
  double sum = 0.0;
  normalize_comp(nc, in.feed.view(), sum);
  CompVec x, y;
  double beta = 0.0, zx = 0.0, zy = 0.0;
  int flag = 0, start_mode = 0;
  pt_flash(t, p, in.feed, x, y, beta, zx, zy, flag, start_mode);
  double p_liq = p, p_vap = p;
  if (capillary_switch) {
    CompVec z = in.feed;
    int pore_status = 0;
    pore_flash(nc, t, p, z, pore_radius, x, y, zx, zy, p_liq, p_vap, beta, flag, pore_status);
    // -1 and -2: the split of an unstable feed did not converge, which is
    // no one-phase result to report.
    if (pore_status < 0) {
      set_message(kFailureText);
      status = -1;
      return;
    }
  }
  f.flash_p = p;
  f.flash_p_liq = p_liq;
  f.flash_p_vap = p_vap;
  f.flash_phase_flag = flag;
  f.flash_beta = beta;
  f.flash_feed = in.feed;
  f.flash_x = x;
  f.flash_y = y;
  const int model = viscosity_input.model;
  const double zx_eos = zx, zy_eos = zy;  // the phases' roots before the volume shift
  if (flag == 1) {
    volume_translated_density(nc, x.head(nc), zx, t, p_liq, f.flash_dens_x, f.flash_mw_x,
                              f.flash_v_x);
    volume_translated_density(nc, y.head(nc), zy, t, p_vap, f.flash_dens_y, f.flash_mw_y,
                              f.flash_v_y);
    ift_macleod_sugden(nc, x.head(nc), 1.0 / f.flash_v_x, y.head(nc), 1.0 / f.flash_v_y,
                       f.flash_ift);
    const bool lbc = app_settings.eos_code == 4 || capillary_switch || model == 2;
    f.flash_visc_model = 0;
    if (lbc || model == 1) {
      f.flash_visc_model = lbc ? 2 : 1;
      f.flash_visc_x = phase_viscosity_at(lbc, nc, x, zx_eos, t, p_liq, status);
      if (status == 0) f.flash_visc_y = phase_viscosity_at(lbc, nc, y, zy_eos, t, p_vap, status);
    }
  } else {
    volume_translated_density(nc, in.feed.head(nc), zx, t, p, f.flash_dens_feed, f.flash_mw_feed,
                              f.flash_v_feed);
    const bool ft = model == 1 && app_settings.eos_code < 4 && !capillary_switch;
    f.flash_visc_model = ft ? 1 : 2;
    f.flash_visc_feed = viscosity_at(!ft, nc, in.feed, t, p, status);
  }
  // The phases of a pore flash stand at two pressures, where the tangent
  // plane of one pressure says nothing.
  f.flash_split_unstable =
      flag == 1 && !capillary_switch && !two_phase_split_stable(nc, t, p, in.feed, x, y, beta);
  f.flash_z_x = zx;
  f.flash_z_feed = zx;
  f.flash_z_y = zy;
}

// Task 3: multiphase flash of up to five phases.
void run_multiphase(run_inputs& in, int& status) {
  const int nc = in.nc;
  const double t = in.t, p = in.p;
  flash_result_record& f = flash_result;
  Vec<bool, MAXNC> pure_trial;
  pure_trial.fill(true);
  double sum = 0.0;
  normalize_comp(nc, in.feed.view(), sum);
  if (multiphase_work.size() != kMultiphaseWork) multiphase_work.resize(kMultiphaseWork);
  int np = 0, vapour_index = 0, flash_status = 0;
  const int mode = 0, max_phases = kMaxPhases;
  double vapour_amount = 0.0;
  Vec<double, MP_MAXPH> beta, zfac;
  Vec<int, MP_MAXPH> flags;
  Mat<double, MAXNC, MP_MAXPH> x;
  // Never fewer phases, nor a higher Gibbs energy, than the PT flash task
  // finds at the same state.
  multiphase_options options;
  options.two_phase_start = true;
  multiphase_flash(mode, nc, pure_trial, t, p, in.feed, np, beta, vapour_index, max_phases,
                   vapour_amount, x, zfac, flags, flash_status, multiphase_work, options);
  multiphase_work.clear();
  np = std::min(np, kMaxPhases);
  f.flash_p = p;
  f.flash_feed = in.feed;
  f.mp_nphase = np;
  f.mp_status = flash_status;
  double vt = 0.0;
  for (int k = 1; k <= np; ++k) {
    f.mp_z(k) = zfac(k);
    f.mp_beta(k) = beta(k);
    for (int i = 1; i <= MAXNC; ++i) f.mp_comp(i, k) = x(i, k);
    volume_translated_density(nc, f.mp_comp.col(k).sub(1, nc), f.mp_z(k), t, p, f.mp_dens(k),
                              f.mp_mw(k), f.mp_v(k));
    vt += f.mp_beta(k) * f.mp_v(k);
  }
  for (int k = 1; k <= np; ++k) f.mp_volfrac(k) = f.mp_beta(k) * f.mp_v(k) / vt;
  status = 0;  // the flash's own status is not the task's; the report shows it
}

// Tasks 4 and 5: bubble and dew point of the feed at T.
void run_saturation(int task, run_inputs& in, int& status) {
  const int nc = in.nc;
  const double t = in.t;
  double sum = 0.0;
  normalize_comp(nc, in.feed.view(), sum);
  double p_sat = 0.0, p_other = 0.0, v_dense = 0.0, v_sat_feed = 0.0;
  CompVec x_dense, y_light;
  int incipient_dense = 0, sat_status = 0;
  saturation_point(nc, in.feed, t, p_sat, p_other, v_dense, v_sat_feed, x_dense, y_light,
                   incipient_dense, sat_status);
  const bool bubble = task == kTaskBubblePoint;
  if (sat_status != 0 || incipient_dense != (bubble ? 0 : 1)) {
    set_message(bubble ? " No bubble point found|| Please check phase envelope"
                       : " No dew point found|| Please check phase envelope");
    status = 1;
    return;
  }
  // p_sat is the denser phase's pressure: the feed's at a bubble point,
  // the incipient liquid's at a dew point.
  const double p_feed = bubble ? p_sat : p_other;
  const double p_inc = bubble ? p_other : p_sat;
  CompVec inc = bubble ? y_light : x_dense;
  normalize_comp(nc, inc.view(), sum);
  // A liquid feed in a pore below its incipient vapour may hold its liquid root.
  const int feed_root = pore_feed_root(nc, in.feed, t, p_feed, p_inc);
  double z_feed = gibbs_root_z(nc, in.feed, t, p_feed, feed_root);
  double z_inc = gibbs_root_z(nc, inc, t, p_inc);
  double d_feed = 0.0, mw_feed = 0.0, v_feed = 0.0, d_inc = 0.0, mw_inc = 0.0, v_inc = 0.0;
  volume_translated_density(nc, in.feed.head(nc), z_feed, t, p_feed, d_feed, mw_feed, v_feed);
  volume_translated_density(nc, inc.head(nc), z_inc, t, p_inc, d_inc, mw_inc, v_inc);
  double ift = 0.0;
  ift_macleod_sugden(nc, in.feed.head(nc), 1.0 / v_feed, inc.head(nc), 1.0 / v_inc, ift);
  if (bubble) {
    bubble_result_record& b = bubble_result;
    b.bub_t = app_settings.task_t;
    b.bub_p = p_feed;
    b.bub_p_inc = p_inc;
    b.bub_pcap = std::abs(p_feed - p_inc);
    b.bub_feed = in.feed;
    b.bub_inc = inc;
    b.bub_dens_liq = d_feed, b.bub_dens_vap = d_inc;
    b.bub_mw_liq = mw_feed, b.bub_mw_vap = mw_inc;
    b.bub_v_liq = v_feed, b.bub_v_vap = v_inc;
    b.bub_z_liq = z_feed, b.bub_z_vap = z_inc;
    b.bub_ift = ift;
  } else {
    dew_result_record& d = dew_result;
    d.dew_t = app_settings.task_t;
    d.dew_p = p_feed;
    d.dew_p_inc = p_inc;
    d.dew_feed = in.feed;
    d.dew_inc = inc;
    d.dew_dens_vap = d_feed, d.dew_dens_liq = d_inc;
    d.dew_mw_vap = mw_feed, d.dew_mw_liq = mw_inc;
    d.dew_v_vap = v_feed, d.dew_v_liq = v_inc;
    d.dew_z_vap = z_feed, d.dew_z_liq = z_inc;
    d.dew_ift = ift;
  }
}

void run_swelling(run_inputs& in, int& status) {
  swelling_result_record& s = swelling_result;
  if (!task_arrays_allocated(6)) {
    set_message(kNoMemoryText);
    status = -1;
    return;
  }
  swelling_psat_curve(in.nc, in.t, in.oil, in.gas, s.swell_n, s.swell_psat.view(),
                      s.swell_vsat.view(), s.swell_gas_frac.view(), s.swell_label.view(),
                      s.swell_fcmp_found, s.swell_fcmp, s.swell_crit_index, status);
  s.swell_oil = in.oil;
  s.swell_gas = in.gas;
}

// Tasks 7 and 9: the key tie-line MMP, tried again 1 K below and then 1 K
// above the task temperature when the tie-line solution fails.
void run_mmp(int task, run_inputs& in, int& status) {
  mmp_outputs r;
  mmp_with_retries(in.nc, in.t, in.oil, in.gas, r, status);
  if (status == 1 || status == -10) return;
  const double p_mmp = r.p_mmp, distance = r.disp_distance;
  const int gas_warning = r.below_gas_psat, oil_warning = r.below_oil_psat,
            key_index = r.crit_tieline;
  if (task == kTaskMmp) {
    mmp_result_record& m = mmp_result;
    m.mmp_p = p_mmp;
    m.mmp_oil = in.oil;
    m.mmp_gas = in.gas;
    m.mmp_warn_oil = oil_warning;
    m.mmp_warn_gas = gas_warning;
    m.mmp_key_index = key_index;
    m.mmp_t = r.t;
  } else {
    dispersion_result.disp_oil = in.oil;
    dispersion_result.disp_gas = in.gas;
    dispersion_result.disp_distance = distance;
    dispersion_result.disp_t = r.t;
  }
}

void run_mme(run_inputs& in, int& status) {
  mme_result_record& m = mme_result;
  if (!task_arrays_allocated(kTaskMme)) {
    set_message(kNoMemoryText);
    status = -1;
    return;
  }
  // The series may shift its temperature for a failing level; that stays
  // inside the series, the report shows the task temperature.
  double t_series = in.t;
  mme_calculation(in.nc, t_series, in.oil, in.gas, in.gas_b, m.mme_enrichment, m.mme_mmp,
                  m.mme_mass_frac, m.mme_n, status, m.mme_below_oil_psat.view());
  m.mme_oil = in.oil;
  m.mme_gas = in.gas;
  m.mme_gas_b = in.gas_b;
  m.mme_t = t_series;
}

// A request refused before its run: status -1 and true, with the words in
// message_buffer or, for identical MME gases, in the notice already shown.
// The task dialogs of an undefined input open here, before the run begins.
bool refused_before_run(int task, const run_inputs& in, int& status) {
  if (task == kTaskMme && mme_refuses_gases(in.nc, in.gas, in.gas_b)) {
    status = -1;
    return true;
  }
  if (task == kTaskPvt) {
    if (!pvt_exp.defined) pvt_simulation_dialog(main_widgets.master);
    if (!pvt_exp.defined) {
      set_message("Please check your input for the PVT-simulation and retry");
      status = -1;
      return true;
    }
  }
  if (task == kTaskViscosity) {
    if (!viscosity_input.defined) viscosity_dialog(main_widgets.master);
    if (!viscosity_input.defined) {
      set_message("Please check your input for the viscosity calculation and retry");
      status = -1;
      return true;
    }
  }
  return false;
}

// The progress bar and the "Pause" and "Abort" toggles are hidden again
// however the run ends.
struct slimtube_controls_shown {
  slimtube_controls_shown() {
    main_widgets_record& w = main_widgets;
    for (int widget : {w.progress_bar, w.panel.abort, w.panel.pause, w.tabs.graphics_page_1})
      GMSETWIDGETSTATUS(widget, 1);
    GMSETPROGRESSVALUE(w.progress_bar, 0);
  }
  ~slimtube_controls_shown() {
    main_widgets_record& w = main_widgets;
    for (int widget : {w.progress_bar, w.panel.abort, w.panel.pause}) GMSETWIDGETSTATUS(widget, -1);
  }
  slimtube_controls_shown(const slimtube_controls_shown&) = delete;
  slimtube_controls_shown& operator=(const slimtube_controls_shown&) = delete;
};

void run_slimtube(run_inputs& in, int& status) {
  slimtube_result_record& s = slimtube_result;
  main_widgets_record& w = main_widgets;
  s.slim_p(1) = in.p;
  const slimtube_controls_shown controls;
  slimtube_mmp(w.progress_bar, w.panel.pause, w.panel.abort, app_settings.ncomp,
               app_settings.slimtube_cfg, in.t, s.slim_p, in.oil, in.gas, s.slim_recovery,
               status);
  release_empty_slimtube_pages();
  s.slim_t = app_settings.task_t;
  s.slim_oil = in.oil;
  s.slim_gas = in.gas;
  s.slim_pvi = app_settings.slimtube_cfg.pvi;
}

void run_pvt(run_inputs& in, int& status) {
  status = 0;
  double t = in.t;
  run_pvt_simulation(in.nc, in.feed, in.gas, t, status);
  if (status != 0) {
    int reply = 0;
    GUIMSG("PVT error", "Error in PVT simulation", BOX_ICON_QUESTION, 0, reply);
  }
}

void run_viscosity(run_inputs& in, int& status) {
  status = 0;
  run_viscosity_calc(in.nc, in.t, in.feed, status);
}

}  // namespace

void process_task(int& status) {
  status = 0;
  run_inputs in;
  in.nc = app_settings.ncomp;
  const int nc = in.nc;
  const int task = app_settings.task_index;
  message_buffer.clear();

  temp_from_disp(app_settings.t_unit, app_settings.task_t, in.t);
  double p_shown = app_settings.task_p;
  if (main_widgets.p_entry != 0) GMENQVALUESETTING(main_widgets.p_entry, p_shown);
  p_from_disp(app_settings.p_unit, p_shown, in.p);

  feed_tables_record& ft = feed_tables;
  list_selection(main_widgets.oil_list, ft.n_oil, ft.sel_oil);
  list_selection(main_widgets.gas_a_list, ft.n_gas, ft.sel_gas);
  list_selection(main_widgets.gas_b_list, ft.n_gas, ft.sel_gas_b);

  // A selection outside the tables reads as an empty composition.
  auto column = [](const Mat<double, 40, kFeedCols>& m, int col, int i) {
    return col >= 1 && col <= kFeedCols ? m(i, col) : 0.0;
  };
  for (int i = 1; i <= nc; ++i) {
    in.oil(i) = column(ft.oil_compositions, ft.sel_oil, i);
    in.gas(i) = column(ft.gas_compositions, ft.sel_gas, i);
    in.water(i) = ft.aqueous_compositions(i, 1);
  }
  double oil_sum = 0.0, gas_sum = 0.0, water_sum = 0.0, gas_b_sum = 1.0;
  normalize_comp(nc, in.oil.view(), oil_sum);
  normalize_comp(nc, in.gas.view(), gas_sum);
  normalize_comp(nc, in.water.view(), water_sum);

  if (task == kTaskMme) {
    if (ft.sel_gas_b == 0) {
      set_message(" Please select an enrichment gas ");
      status = 1;
      return;
    }
    for (int i = 1; i <= nc; ++i) in.gas_b(i) = column(ft.gas_compositions, ft.sel_gas_b, i);
    normalize_comp(nc, in.gas_b.view(), gas_b_sum);
  }
  // Non-finite sums fail the check too.
  if (!(oil_sum >= 1e-6) || !(gas_sum >= 1e-6) || !(gas_b_sum >= 1e-6)) {
    set_message(" Please check your input feed compositions ");
    status = 1;
    return;
  }
  in.feed = app_settings.feed_type == 1 ? in.oil : in.gas;

  eos_setup(nc, app_settings.eos_code, in.t);
  fluid.eos_error = 0;
  // A refused request leaves the pages as they were.
  if (refused_before_run(task, in, status)) return;

  // The run begins: no text or chart of the last one stays.
  erase_result_charts();
  GMDRAWWIDGET(main_widgets.tabs.tab_box);
  if (main_widgets.tabs.text_field == 0)
    create_text_window();
  else
    set_text_window("", 0, 0);

  // The computations take memory by the size of the fluid; a request that
  // cannot be met ends the task, not the program.
  try {
    switch (task) {
      case kTaskEnvelope: run_envelope(in, status); break;
      case kTaskPtFlash: run_pt_flash(in, status); break;
      case kTaskMultiphaseFlash: run_multiphase(in, status); break;
      case kTaskBubblePoint:
      case kTaskDewPoint: run_saturation(task, in, status); break;
      case kTaskSwelling: run_swelling(in, status); break;
      case kTaskMmp:
      case kTaskDispersion: run_mmp(task, in, status); break;
      case kTaskMme: run_mme(in, status); break;
      case kTaskSlimtube: run_slimtube(in, status); break;
      case kTaskPvt: run_pvt(in, status); break;
      case kTaskViscosity: run_viscosity(in, status); break;
      default:
        set_message(kFailureText);
        status = -1;
        return;
    }
  } catch (const std::bad_alloc&) {
    set_message(kNoMemoryText);
    status = -1;
  }

  // The association and water models flag a failed evaluation instead of
  // returning a status; such a run has no result worth a report.
  if (status == 0 && app_settings.eos_code >= 4 && fluid.eos_error != 0) {
    set_message(kFailureText);
    status = -1;
  }
}

}  // namespace varnok
