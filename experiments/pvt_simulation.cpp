#include "experiments/pvt_simulation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "experiments/cooling_cycles.h"
#include "experiments/experiment_sim.h"
#include "experiments/experiment_work.h"
#include "experiments/pvt_results.h"
#include "experiments/reservoir_conditions_dialog.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "stores/main_widgets.h"

namespace varnok {

namespace {

constexpr double kMissingPressure = 0.001;  // atm
constexpr const char* kCheckInput = kPressureText;

// Working lists kept from one run to the next: the experiment's pressures
// and the separator rows (written only by a separator test).
ExpVec run_p;         // atm
ExpVec row_p, row_t;  // atm, K

// The outputs of the last experiment run, copied into its result record.
struct run_outputs {
  ExpVec p_phase, row_values, step_vapour_fraction;
  ExpIntVec phases;
  ExpTable x, y, table;
  double sat_1 = 0.0, sat_2 = 0.0;
  CompVec x_sat, y_sat;
  int gas_flag = 0;
  int sat_kind = -1;  // the saturation point of the run: 0 bubble, 1 dew, -1 none
};
run_outputs last_run;

int internal_kind(int code) {
  switch (code) {
    case kPvtSeparator:
      return 6;
    case kPvtCmeOil:
      return 4;
    case kPvtDde:
      return 5;
    case kPvtCvd:
      return 3;
    case kPvtCmeGas:
      return 2;
    default:
      return 0;
  }
}

bool usable_pressure(double p) { return std::isfinite(p) && p >= kMissingPressure; }

void refuse(const char* text, int& status) {
  set_message(text);
  status = -1;
}

void copy_rows(ExpVec& dst, const ExpVec& src, int n) {
  for (int i = 1; i <= n; ++i) dst(i) = src(i);
}
void copy_column(ExpVec& dst, const ExpTable& table, int column, int n) {
  for (int i = 1; i <= n; ++i) dst(i) = table(i, column);
}
// comp(k, i) := src(k, i), or src(i, k) for compositions stored by row.
void copy_comp(ExpCompMat& dst, const ExpTable& src, int nc, int n, bool by_row) {
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= nc; ++k) dst(k, i) = by_row ? src(i, k) : src(k, i);
}

template <class Record>
void copy_series(Record& r, const CompVec& feed, double t, int nc, int n, bool by_row) {
  r.count = n;
  for (int i = 1; i <= n; ++i) r.phases(i) = last_run.phases(i);
  r.feed = feed;
  r.t = t;
  r.sat_kind = last_run.sat_kind;
  copy_rows(r.p, run_p, n);
  copy_rows(r.row_values, last_run.row_values, n);
  copy_column(r.mu_liq, last_run.table, 15, n);
  copy_column(r.mu_vap, last_run.table, 16, n);
  r.table = last_run.table;
  copy_comp(r.y, last_run.y, nc, n, by_row);
  copy_comp(r.x, last_run.x, nc, n, by_row);
}

void copy_results(int code, const CompVec& feed, double t, int nc, int n, int m) {
  pvt_results_record& r = pvt_results;
  switch (code) {
    case kPvtCmeOil:
    case kPvtCmeGas:
      copy_series(r.cme, feed, t, nc, n, true);
      r.cme.p_sat = last_run.sat_1;
      r.cme.v_ref = last_run.sat_2;
      break;
    case kPvtDde:
      copy_series(r.dde, feed, t, nc, n, false);
      r.dde.p_sat = last_run.sat_1;
      r.dde.v_sat = last_run.sat_2;
      break;
    case kPvtCvd:
      copy_series(r.cvd, feed, t, nc, n, false);
      r.cvd.v_sat = last_run.sat_1;
      r.cvd.v_cell = last_run.sat_2;
      break;
    case kPvtSeparator: {
      separator_result_record& s = r.sep;
      s.count = m;
      for (int i = 1; i <= m; ++i) s.phases(i) = last_run.phases(i);
      s.t = t;
      s.p_first = row_p(1);
      copy_rows(s.p_rows, row_p, m);
      copy_rows(s.t_rows, row_t, m);
      copy_column(s.bo, last_run.table, 13, m);
      copy_column(s.rs, last_run.table, 14, m);
      copy_column(s.mu_liq, last_run.table, 15, m);
      copy_column(s.mu_vap, last_run.table, 16, m);
      s.table = last_run.table;
      copy_comp(s.y, last_run.y, nc, m, false);
      copy_comp(s.x, last_run.x, nc, m, false);
      s.labels[0] = "Res";
      s.labels[1] = "Sat";
      for (int i = 3; i < m; ++i) s.labels[static_cast<std::size_t>(i - 1)] = fmt_i(i - 2, 2) + " ";
      s.labels[static_cast<std::size_t>(m - 1)] = "Std";
      break;
    }
    default:
      break;
  }
}

}  // namespace

void run_pvt_simulation(int nc, const CompVec& z, const CompVec& z_inj, double& t, int& status) {
  pvt_exp_record& e = pvt_exp;
  const app_settings_record& s = app_settings;
  nc = std::clamp(nc, 0, MAXNC);
  convert_pvt_sim_units();

  // An empty feed would pass as an equimolar one once every entry is raised.
  double amount = 0.0;
  for (int k = 1; k <= nc; ++k) amount += z(k);
  if (!(std::isfinite(amount) && amount > 0.0)) return refuse(kCompositionText, status);
  CompVec feed;
  for (int k = 1; k <= nc; ++k) feed(k) = z(k) + 1e-25;

  const int n = e.npts;
  const int code = e.code;
  int m = 0;
  ExpVec p_list, r_p = row_p, r_t = row_t;
  if (code >= kPvtCmeOil && code <= kPvtCmeGas) {
    // Every pressure the experiment uses must be there.
    if (n < 1 || n > kExpRows) return refuse(kCheckInput, status);
    const PvtList& list = *pvt_pressure_list(code);
    for (int i = 1; i <= n; ++i) {
      p_from_disp(s.p_unit, list(i), p_list(i));
      if (!usable_pressure(p_list(i))) return refuse(kCheckInput, status);
    }
  } else if (code == kPvtSeparator) {
    m = n + 3;
    if (n < 0 || m > kExpRows) return refuse(kCheckInput, status);
    for (int i = 1; i <= n; ++i) {
      p_from_disp(s.p_unit, e.sep_p(i), r_p(i + 2));
      temp_from_disp(s.t_unit, e.sep_t(i), r_t(i + 2));
    }
    t = e.feed_t;
    if (!(e.feed_t >= 0.001)) {
      panel_conditions(e.feed_t, e.work_p(1));
      t = e.feed_t;
    }
    res_specs_record& rs = res_specs;
    if (!rs.has_t_psat || !rs.has_pres) res_temp_psat_dialog();
    if (!rs.has_t_psat || !rs.has_pres)
      return refuse("Please enter reservoir pressure and temperature", status);
    r_t(1) = r_t(2) = rs.t_res;
    r_p(1) = rs.p_res;
    r_p(2) = 150.0;  // the saturation pressure replaces it during the run
    r_t(m) = s.t_std;
    r_p(m) = s.p_std;
    // The reservoir and stage pressures; the stock tank is at standard
    // conditions.
    for (int i = 1; i < m; ++i) {
      if (i == 2) continue;
      if (!usable_pressure(r_p(i))) return refuse(kCheckInput, status);
    }
    // Stages need a temperature too (the dialog asks for it).
    for (int i = 3; i < m; ++i)
      if (!std::isfinite(r_t(i)) || r_t(i) <= 0.0) return refuse(kCheckInput, status);
    for (int i = 1; i <= m; ++i) p_list(i) = r_p(i);
    row_p = r_p;
    row_t = r_t;
  } else if (code == kPvtCooling) {
    run_injection_cycles(nc, feed, z_inj, status);
    return;
  } else {
    status = -1;
    return;
  }
  // The temperature and the pressures are checked before any record changes.
  if (!experiment_input_usable(nc, feed, t, code == kPvtSeparator ? 0 : n, p_list, status)) return;
  run_p = p_list;

  // The experiment.
  last_run = run_outputs{};
  const int kind = internal_kind(code);
  run_outputs& o = last_run;
  experiment_work.sat_status = -1;  // no search of an earlier run passes for this one's
  simulate_experiment(nc, feed, t, kind, n, run_p, o.p_phase, m, row_t, row_p, o.phases, o.x, o.y,
                      o.row_values, o.table, o.sat_1, o.sat_2, o.x_sat, o.y_sat, o.gas_flag, status,
                      o.step_vapour_fraction);
  const experiment_work_record& w = experiment_work;
  o.sat_kind = w.sat_status == 0 ? w.incipient_dense : -1;
  copy_results(code, feed, t, nc, n, m);
}

void panel_conditions(double& t_k, double& p_atm) {
  const app_settings_record& s = app_settings;
  double t_shown = s.task_t, p_shown = s.task_p;
  if (main_widgets.t_entry != 0) GMENQVALUESETTING(main_widgets.t_entry, t_shown);
  if (main_widgets.p_entry != 0) GMENQVALUESETTING(main_widgets.p_entry, p_shown);
  temp_from_disp(s.t_unit, t_shown, t_k);
  p_from_disp(s.p_unit, p_shown, p_atm);
}

}  // namespace varnok
