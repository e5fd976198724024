/*
 * Computes slimtube oil recovery at one pressure or along an eleven-point pressure sweep. Inputs
 * are refused before anything is allocated; then the fluids, tube size and relative permeability
 * constants go into shared globals, which the run reads instead of taking them as arguments. The
 * run pressure is the one global set anew before each run, and each run leaves its produced and
 * initial oil volumes in globals that are divided to give the recovery. The ln K and saturation
 * profiles live from the preparation to the exit, and every exit after it releases them.
 */
#include "miscibility/slimtube_mmp.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "core/text_buffers.h"
#include "miscibility/first_contact.h"
#include "miscibility/fluid_checks.h"
#include "miscibility/slimtube_relperm.h"
#include "miscibility/slimtube_run.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "thermo/eos_setup.h"

namespace varnok {

namespace {

constexpr int kSweepPoints = 11;
constexpr double kTrace = 1e-15;
constexpr double kMaxRecovery = 0.999999;
constexpr char kPressureText[] = "Slimtube pressures must be positive";
constexpr char kTemperatureText[] = "Slimtube temperature must be positive";
constexpr char kCellsText[] = "Number of slimtube cells must be positive";
constexpr char kMemoryText[] = "Not enough memory for the calculation";

// Assigning fresh objects also resets the bounds and flags, so the cell evaluation stops writing
// profiles.
void release_task_arrays() {
  lnk_profile = cell_mat{};
  sg_profile = cell_vec{};
}

// Columns run from 0, the injection cell, to ncells, hence ncells + 1 of them. On failure both
// arrays are released before false is returned.
bool allocate_task_arrays(int nc, int ncells) {
  try {
    lnk_profile.nc = nc;
    lnk_profile.lo = 0;
    lnk_profile.hi = ncells;
    lnk_profile.data.assign(static_cast<std::size_t>(nc) * (ncells + 1), 0.0);
    lnk_profile.allocated = true;
    sg_profile.lo = 0;
    sg_profile.hi = ncells;
    sg_profile.data.assign(static_cast<std::size_t>(ncells + 1), 0.0);
    sg_profile.allocated = true;
  } catch (const std::bad_alloc&) {
    release_task_arrays();
    return false;
  } catch (const std::length_error&) {
    release_task_arrays();
    return false;
  }
  return true;
}

void erase_chart_frames() {
  // Handle 0 means no frame. Zeroing each handle through its pointer keeps a later call from
  // erasing the same widget twice.
  for (int* frame : {&main_widgets.tabs.graphics_frame_1, &main_widgets.tabs.graphics_frame_2}) {
    if (*frame != 0) GMERASEWIDGET(*frame);
    *frame = 0;
  }
}

void title_page(int page, const char* title) {
  if (page == 0) return;
  WidgetProp prop;
  // The current properties are read first so that writing them back changes the title alone.
  GMENQWIDGETPROP(page, prop);
  prop.title = title;
  GMSETWIDGETPROP(page, prop);
}

// From 100 to 300 the step is 20, so k = 2 gives 120 and k = 11 gives 300.
double sweep_pressure(int k) {
  const slimtube_p_range_record& r = slimtube_p_range;
  if (k == 1) return r.p_low;
  return r.p_low + (k - 1) * ((r.p_high - r.p_low) * 0.1);
}

}  // namespace

void slimtube_mmp(int progress_bar, int pause_toggle, int abort_toggle, int nc,
                  const slimtube_config& cfg, double t, Vec<double, 11>& p_list,
                  const CompVec& oil, const CompVec& gas, Vec<double, 11>& recovery,
                  int& status) {
  const bool sweep = slimtube_p_range.p_sweep == 1;

  // The fluids, the temperature, the tube and every run pressure, checked
  // before the screening and the first run
  const char* refusal = nullptr;
  if (!holds_amount(nc, oil) || !holds_amount(nc, gas))
    refusal = kCompositionText;
  else if (!(std::isfinite(t) && t > 0.0))
    refusal = kTemperatureText;
  else if (cfg.cells < 1)
    refusal = kCellsText;
  if (refusal != nullptr) {
    set_message(refusal);
    status = -1;
    return;
  }
  if (sweep) {
    // Every point is tested, not just the first: a range from 100 down to 0 starts well but
    // reaches 0 at k = 11. The negated comparison also refuses NaN.
    for (int k = 1; k <= kSweepPoints; ++k)
      if (!(sweep_pressure(k) > 0.0)) {
        set_message(kPressureText);
        status = -1;
        return;
      }
  } else if (!(p_list(1) > 0.0)) {
    set_message(kPressureText);
    status = -1;
    return;
  }

  // Preparation
  if (!allocate_task_arrays(nc, cfg.cells)) {
    set_message(kMemoryText);
    status = -1;
    return;
  }
  slimtube_oil.fill(0.0);
  slimtube_gas.fill(0.0);
  // The trace gives a component absent from a fluid 1e-15 instead of a zero amount; the cell
  // evaluation normalises the sums again.
  for (int c = 1; c <= nc; ++c) {
    slimtube_oil(c) = oil(c) + kTrace;
    slimtube_gas(c) = gas(c) + kTrace;
  }
  slimtube_ncells = cfg.cells;
  // With both exponents 2 and sor = 0.2, a gas saturation of 0.4 scales to 0.5 and gives a gas
  // permeability of 0.25 krge.
  relperm_params.sor = cfg.sor;
  relperm_params.krge = cfg.krge;
  relperm_params.kroe = cfg.kroe;
  relperm_params.n_gas = 2;
  relperm_params.n_oil = 2;
  slimtube_run_t = t;
  slimtube_cfl = 0.9;
  slimtube_vmax = cfg.vmax;
  eos_temp_matrix(t);

  const gui_tab_handles_record& tabs = main_widgets.tabs;
  // The profile drawing takes non-const int references, which the const configuration cannot
  // supply.
  int cells = cfg.cells, comps = nc;
  int run_status = 0;

  if (!sweep) {
    const double p = p_list(1);
    // Starting at 0 means the run goes ahead only if the screening sets another value.
    int proceed = 0;
    first_contact_screen(nc, oil, gas, t, p, proceed);
    if (proceed == 0) {
      status = -1;
      erase_chart_frames();
      release_task_arrays();
      return;
    }
    title_page(tabs.graphics_page_1, "ln(K) - plot");
    title_page(tabs.graphics_page_2, "Saturation");
    // Mode 0 draws the starting state; the run redraws with mode 1 and the finished run is drawn
    // with mode 2.
    draw_slimtube_profiles(cells, comps, 0.0, 0);
    slimtube_run_p = p;
    // The last argument lets the run move the progress bar by injected volume. The sweep passes
    // false and moves it once per pressure.
    run_slimtube(progress_bar, pause_toggle, abort_toggle, nc, cfg.pvi, run_status, true);
    if (run_status >= 0) {
      draw_slimtube_profiles(cells, comps, cfg.pvi, 2);
      // The run fails unless the initial oil exceeds 1e-12, so this divisor is not zero.
      recovery(1) = sto_produced / sto_initial;
      status = 0;
    } else {
      status = -1;
    }
    release_task_arrays();
    return;
  }

  // Recovery against pressure; the display values only for the chart
  erase_chart_frames();
  title_page(tabs.graphics_page_1, "Recovery vs. P");
  title_page(tabs.graphics_page_2, "Graphics");
  const int unit = app_settings.p_unit;
  double axis_min = 0.0, axis_max = 0.0;
  p_to_disp(unit, slimtube_p_range.p_low, axis_min);
  p_to_disp(unit, slimtube_p_range.p_high, axis_max);
  Vec<double, 11> p_disp, rec;
  Vec<double, 11> p_atm;
  for (int k = 1; k <= kSweepPoints; ++k) {
    p_atm(k) = sweep_pressure(k);
    // Stored before the run, so after a failure p_list holds the pressures of the runs started,
    // while recovery is still as the caller passed it.
    p_list(k) = p_atm(k);
    p_to_disp(unit, p_atm(k), p_disp(k));
    slimtube_run_p = p_atm(k);
    run_slimtube(progress_bar, pause_toggle, abort_toggle, nc, cfg.pvi, run_status, false);
    // Integer steps on a scale of 1000: 90 after the first run, 181 after the second, 1000 after
    // the eleventh.
    GMSETPROGRESSVALUE(progress_bar, k == 1 ? 90 : k * 1000 / kSweepPoints);
    if (run_status < 0) {
      status = -1;
      release_task_arrays();
      return;
    }
    const double r = (k == 1) ? sto_produced / (sto_initial + 1e-12) : sto_produced / sto_initial;
    // A ratio rounded up to 1.0000003 is stored as 0.999999.
    rec(k) = std::min(r, kMaxRecovery);
    // The chart may write into elements past k; keep the results apart
    Vec<double, 11> chart_p = p_disp, chart_rec = rec;
    draw_slimtube_recovery(k, axis_min, axis_max, chart_p, chart_rec, 0);
  }
  // Results reach the caller only once all eleven runs have succeeded.
  for (int k = 1; k <= kSweepPoints; ++k) {
    recovery(k) = rec(k);
    p_list(k) = p_atm(k);
  }
  status = 0;
  release_task_arrays();
}

}  // namespace varnok
