/*
 * Moves components one explicit time step along the tube: fluxes come from state, new amounts go
 * to work, then work's ghost cells are refilled.
 */
#include "miscibility/slimtube_transport.h"

#include "miscibility/slimtube_phase.h"

namespace varnok {

namespace {

constexpr double kAmountFloor = 1e-15;

}  // namespace

void slimtube_component_fluxes(cell_record& rec) {
  // Starting below first gives the first tube cell an inflow flux at i - 1.
  const int lo = rec.first - 3, hi = rec.last + 3;
  for (int i = lo; i <= hi; ++i) {
    const double a_g = rec.rho_vap(i) * rec.fg(i);
    const double a_o = rec.rho_liq(i) * (1.0 - rec.fg(i));
    for (int c = 1; c <= rec.nc; ++c)
      rec.flux(c, i) = rec.x_liq(c, i) * a_o + rec.y_vap(c, i) * a_g;
  }
}

void slimtube_transport_step(cell_record& state, cell_record& work, const double& dt,
                             int& status) {
  status = 0;
  slimtube_component_fluxes(state);

  // Donor-cell update: d conc/dt + d(u flux)/dx = 0, one forward-Euler step
  const double r = dt / state.dx;
  for (int i = state.first; i <= state.last; ++i)
    for (int c = 1; c <= state.nc; ++c) {
      // Upstream is i - 1, so u_total must not be negative; with r = 0.5, outflow 0.4 and inflow
      // 0.6, conc rises by 0.1.
      double next = state.conc(c, i) - r * (state.flux(c, i) * state.u_total(i) -
                                            state.flux(c, i - 1) * state.u_total(i - 1));
      if (next < kAmountFloor) next = kAmountFloor;  // NaN passes
      work.conc(c, i) = next;
    }

  // The state after the swap carries the fluxes of this step
  work.flux.data = state.flux.data;

  // The injection cell is evaluated before the copies, so the two cells further upstream take its
  // fresh values.
  const int inj = work.first - 1;
  slimtube_evaluate_cell(work, inj, work.conc.col(inj), 0);
  copy_cell_column(work, inj, inj - 1);
  copy_cell_column(work, inj, inj - 2);
  for (int g = work.last + 1; g <= work.last + 3; ++g) copy_cell_column(work, work.last, g);
}

}  // namespace varnok
