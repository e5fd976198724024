#include "miscibility/slimtube_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "equilibrium/pt_flash.h"
#include "miscibility/slimtube_phase.h"
#include "miscibility/slimtube_transport.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "thermo/eos_setup.h"
#include "thermo/fugacity.h"
#include "thermo/phase_properties.h"
#include "viscosity/lbc_viscosity.h"

namespace varnok {

double slimtube_run_p = 0.0;
double slimtube_run_t = 0.0;
int slimtube_ncells = 0;
double slimtube_cfl = 0.9;
double slimtube_vmax = 0.0;
CompVec slimtube_oil;
CompVec slimtube_gas;
cell_mat lnk_profile;
cell_vec sg_profile;
double sto_initial = 0.0;
double sto_produced = 0.0;
int slimtube_steps = 0;
double slimtube_time = 0.0;
slimtube_chart_hooks_record slimtube_chart_hooks;

namespace {

constexpr double kLitreAtm = 0.0820575;       // litre-atm/(mol K)
constexpr double kCm3Atm = kGasConstant;  // cm3-atm/(mol K)
constexpr double kRedrawStep = 0.025;            // pore volumes between chart redraws
constexpr int kPollEvery = 10;                   // steps between polls of the GUI kit
constexpr int kChartCode = 666, kPauseCode = 123, kAbortCode = 124;
constexpr double kGrowthLimit = 10.0;            // of the injected relative density

constexpr char kAbortText[] = "Simulation aborted by user";
constexpr char kUnstableText[] =
    "Unstable numerics: Increase v_max in slimtube configuration and re-run simulation";
constexpr char kNoOilText[] = "No stock-tank oil in the slimtube; check the oil composition";
constexpr char kMemoryText[] = "Not enough memory for the calculation";

cell_record slimtube_state;
cell_record slimtube_work;
double redraw_memory = 0.0;

// Rule S: moles of liquid of n moles of z at standard conditions, with the
// liquid's composition and compressibility factor.
void stock_tank_liquid(int nc, double t_std, double p_std, VecView<const double> z, double n,
                       double& liquid, CompVec& x, double& z_liq) {
  CompVec y;
  double beta = 0.0, z_x = 0.0, z_y = 0.0;
  int flag = 0, mode = 0;
  pt_flash(t_std, p_std, z, x.head(nc), y.head(nc), beta, z_x, z_y, flag, mode);
  if (flag == 1) {
    liquid = (1.0 - beta) * n;
    z_liq = z_x;
    return;
  }
  flag = 0;
  mode = 0;
  pt_flash(t_std, 0.1, z, x.head(nc), y.head(nc), beta, z_x, z_y, flag, mode);
  if (flag == 1 && beta * (1.0 - beta) > 0.0) {
    liquid = n;
    z_liq = z_x;
    return;
  }
  // One phase at both pressures: the cubic's own root at standard
  // conditions tells a dead oil from a gas.
  CompVec lnphi, dlnphi_dt, dlnphi_dp, aux;
  CompMat dlnphi_dn;
  int root = 0;
  double zf = 0.0;
  eos_temp_matrix(t_std);
  eos_fugacity(1, 0, root, t_std, p_std, zf, z, lnphi, dlnphi_dt, dlnphi_dp, dlnphi_dn, aux);
  if (root == 2 && zf > 0.0) {
    liquid = n;
    for (int c = 1; c <= nc; ++c) x(c) = z(c);
    z_liq = zf;
  } else {
    liquid = 0.0;
    z_liq = z_x;
  }
}

// The stock-tank split of the last composition: the outlet gives the same
// fluid step after step until the front arrives, and all cells hold it at
// the start. Kept for one run (cleared by slimtube_init).
struct KeptStockTank {
  bool valid = false;
  int nc = 0;
  double t_std = 0.0, p_std = 0.0;
  CompVec z;
  double fraction = 0.0;  // liquid moles per mole
  double z_liq = 0.0;     // shifted compressibility factor of the liquid
};
KeptStockTank kept_stock_tank;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

bool stock_tank_kept(int nc, double t_std, double p_std, const CompVec& z) {
  const KeptStockTank& k = kept_stock_tank;
  if (!k.valid || k.nc != nc || !same_bits(k.t_std, t_std) || !same_bits(k.p_std, p_std))
    return false;
  for (int c = 1; c <= nc; ++c)
    if (!same_bits(k.z(c), z(c))) return false;
  return true;
}

// Stock-tank oil volume (cm3) of the amounts n(1..nc), moles.
double stock_tank_volume(int nc, double t_std, double p_std, const CompVec& n) {
  double total = 0.0;
  for (int c = 1; c <= nc; ++c) total += n(c);
  CompVec z, x;
  for (int c = 1; c <= nc; ++c) z(c) = n(c) / total;
  KeptStockTank& k = kept_stock_tank;
  if (!stock_tank_kept(nc, t_std, p_std, z)) {
    // Per mole: (1 - beta) x 1 and 1 x 1 are exact, so fraction x total is
    // the liquid of total moles.
    double fraction = 0.0, z_liq = 0.0;
    stock_tank_liquid(nc, t_std, p_std, z.head(nc), 1.0, fraction, x, z_liq);
    if (fraction != 0.0) {
      double density = 0.0, mw = 0.0, volume = 0.0;
      phase_density(nc, x.head(nc), z_liq, t_std, 1.0, density, mw, volume);
    }
    k.valid = true, k.nc = nc, k.t_std = t_std, k.p_std = p_std, k.z = z;
    k.fraction = fraction, k.z_liq = z_liq;
  }
  if (k.fraction == 0.0) return 0.0;
  const double liquid = k.fraction * total;
  if (liquid == 0.0) return 0.0;
  return liquid * k.z_liq * kCm3Atm * t_std;
}

// Waits for user actions until one in a chart frame arrives.
void hold_for_chart(int pause_toggle, int abort_toggle) {
  GMFLUSHCALLBACKQUEUE();
  GMSETWIDGETSTATUS(abort_toggle, 0);
  GMSETWIDGETSTATUS(pause_toggle, 0);
  for (;;) {
    const int code = GMACTION();
    if (code == kChartCode || code < 0) break;
  }
  GMSETWIDGETSTATUS(abort_toggle, 1);
  GMSETWIDGETSTATUS(pause_toggle, 1);
}

void hold_while_paused(int pause_toggle, int abort_toggle) {
  int state = 0;
  GMENQWIDGETSTATUS(pause_toggle, state);
  if (state != 2) return;
  GMSETWIDGETSTATUS(abort_toggle, 0);
  for (;;) {
    const int code = GMACTION();
    GMENQWIDGETSTATUS(pause_toggle, state);
    if (state != 2 || code < 0) break;
  }
  GMSETWIDGETSTATUS(abort_toggle, 1);
}

// The user's actions since the last poll, in the order chart, pause, abort.
// True when the run is to stop.
bool poll_user(int pause_toggle, int abort_toggle) {
  if (GMCHECKCALLBACK(kChartCode)) hold_for_chart(pause_toggle, abort_toggle);
  if (GMCHECKCALLBACK(kPauseCode)) hold_while_paused(pause_toggle, abort_toggle);
  if (GMCHECKCALLBACK(kAbortCode)) {
    int state = 0;
    GMENQWIDGETSTATUS(abort_toggle, state);
    if (state == 2) return true;
  }
  return false;
}

// An explicit step beyond its stability limit grows without bound before it
// overflows: every amount finite and no cell denser than the limit.
bool state_sound(const cell_record& s, double limit) {
  for (int c = 1; c <= s.nc; ++c)
    if (!std::isfinite(s.flux(c, s.last))) return false;
  for (int i = s.first; i <= s.last; ++i) {
    double sum = 0.0;
    for (int c = 1; c <= s.nc; ++c) {
      const double v = s.conc(c, i);
      if (!std::isfinite(v)) return false;
      sum += v;
    }
    if (sum > limit) return false;
  }
  return true;
}

}  // namespace

void draw_slimtube_profiles(int& ncells, int& nc, double pvi, int mode) {
  if (slimtube_chart_hooks.plot_profiles) slimtube_chart_hooks.plot_profiles(ncells, nc, pvi, mode);
}

void draw_slimtube_recovery(int n, double axis_min, double axis_max, Vec<double, 11>& p_disp,
                            Vec<double, 11>& recovery, int unused) {
  if (slimtube_chart_hooks.plot_recovery)
    slimtube_chart_hooks.plot_recovery(n, axis_min, axis_max, p_disp, recovery, unused);
}

void slimtube_init(cell_record& state) {
  kept_stock_tank = KeptStockTank{};
  const int nc = fluid.nc;
  const int n = slimtube_ncells;
  allocate_cell_record(state, nc, 1, n, 1.0 / n);
  if (!cell_record_allocated(state)) return;
  state.temp = slimtube_run_t;
  state.inv_rt = 1.0 / (kLitreAtm * state.temp);
  state.dx = 1.0 / n;

  // The oil in the tube
  for (int i = 1; i <= n; ++i) {
    for (int c = 1; c <= nc; ++c) state.conc(c, i) = slimtube_oil(c);
    state.pressure(i) = slimtube_run_p;
  }
  for (int g = n + 1; g <= n + 3; ++g) copy_cell_column(state, n, g);

  // Viscosity tables of this fluid and temperature
  double z_one = 1.0, mu = 0.0, density = 0.0;
  lbc_phase_viscosity(0, nc, slimtube_oil.head(nc), z_one, state.temp, state.pressure(1), mu,
                      density);

  slimtube_flash_cell(state, n, state.conc.col(n));

  // The injection gas upstream
  for (int g = -2; g <= 0; ++g) {
    for (int c = 1; c <= nc; ++c) state.conc(c, g) = slimtube_gas(c);
    state.pressure(g) = slimtube_run_p;
  }
  const int mode = 0;
  slimtube_evaluate_cells(state, state.conc, mode);
  for (int i = state.first - 3; i <= state.last + 3; ++i) state.u_total(i) = 1.0;

  // Mole fractions into amounts per unit pore volume
  for (int i = state.first - 3; i <= state.last + 3; ++i) {
    const double sg = state.sg(i);
    const double a_o = state.rho_liq(i) * (1.0 - sg);
    const double a_g = state.rho_vap(i) * sg;
    for (int c = 1; c <= nc; ++c)
      state.conc(c, i) = state.x_liq(c, i) * a_o + state.y_vap(c, i) * a_g;
  }
}

void slimtube_progress(int nc, int ncells, double pvi) {
  if (pvi < -1.0) {
    redraw_memory = 0.0;
    return;
  }
  if (pvi - redraw_memory < kRedrawStep) return;
  redraw_memory = pvi;
  draw_slimtube_profiles(ncells, nc, pvi, 1);
}

void run_slimtube(int progress_bar, int pause_toggle, int abort_toggle, int /*nc*/, double pvi,
                  int& status, bool progress) {
  cell_record& state = slimtube_state;
  cell_record& work = slimtube_work;
  const double t_std = app_settings.t_std;
  const double p_std = app_settings.p_std;

  auto fail = [&](const char* text) {
    set_message(text);
    status = -1;
    deallocate_cell_record(work);
    deallocate_cell_record(state);
  };
  struct KeepInjectionFlash {
    KeepInjectionFlash() { slimtube_keep_injection_flash(true); }
    ~KeepInjectionFlash() { slimtube_keep_injection_flash(false); }
  } keep_injection_flash;

  slimtube_init(state);
  fluid.flash_calls = 0;
  fluid.flash_warm_tries = 0;
  fluid.flash_warm_fallbacks = 0;
  if (cell_record_allocated(state))
    allocate_cell_record(work, state.nc, state.first, state.last, state.dx);
  if (!cell_record_allocated(state) || !cell_record_allocated(work)) return fail(kMemoryText);
  const int nc = state.nc;
  const int ncells = state.last;
  double t = 0.0;
  slimtube_steps = 0;
  slimtube_time = 0.0;
  sto_initial = 0.0;
  sto_produced = 0.0;

  // Stock-tank oil in place
  CompVec n;
  for (int i = 1; i <= ncells; ++i) {
    for (int c = 1; c <= nc; ++c)
      n(c) = state.conc(c, i) * state.inv_rt * state.dx * ref_p_over_z;
    sto_initial += stock_tank_volume(nc, t_std, p_std, n);
  }
  if (!(sto_initial > 1e-12)) return fail(kNoOilText);

  double injected = 0.0;
  for (int c = 1; c <= nc; ++c) injected += state.conc(c, state.first - 1);
  const double growth_limit = kGrowthLimit * std::max(1.0, injected);

  double dt = std::min(slimtube_cfl * state.dx / slimtube_vmax, pvi - t);
  const bool one_pressure = slimtube_p_range.p_sweep == 0;
  if (one_pressure) slimtube_progress(nc, ncells, -2.0);

  int poll_count = 0;
  while (t < pvi) {
    t += dt;
    slimtube_time = t;
    ++slimtube_steps;
    ++poll_count;
    copy_cell_record(work, state);
    int step_status = 0;
    slimtube_transport_step(state, work, dt, step_status);
    swap_cell_records(state, work);
    state.dt = dt;
    const int mode = 3;
    slimtube_evaluate_cells(state, state.conc, mode);

    // Production through the outlet face during the step
    for (int c = 1; c <= nc; ++c)
      n(c) = state.flux(c, ncells) * dt * state.u_total(ncells) * state.inv_rt * ref_p_over_z;
    sto_produced += stock_tank_volume(nc, t_std, p_std, n);
    if (!std::isfinite(sto_produced) || !state_sound(state, growth_limit))
      return fail(kUnstableText);

    if (progress) GMSETPROGRESSVALUE(progress_bar, static_cast<int>(t * 1000.0 / pvi));
    if (poll_count == kPollEvery) {
      poll_count = 0;
      if (poll_user(pause_toggle, abort_toggle)) return fail(kAbortText);
    }
    if (one_pressure) slimtube_progress(nc, ncells, t);
    dt = std::min(slimtube_cfl * state.dx / slimtube_vmax, pvi - t);
  }

  status = 0;
  deallocate_cell_record(work);
  deallocate_cell_record(state);
}

}  // namespace varnok
