// One explicit first-order upwind step of the slimtube's component transport.
#pragma once

#include "miscibility/slimtube_cells.h"

namespace varnok {

// flux(c, i) = x_liq rho_liq (1 - fg) + y_vap rho_vap fg over every cell.
void slimtube_component_fluxes(cell_record& rec);

// work.conc of the tube cells = state.conc - dt/dx (outflow - inflow), at
// least 1e-15; work takes state's fluxes, its injection cell is evaluated
// afresh and its ghost cells filled. work is a copy of state on entry.
// status: always 0.
void slimtube_transport_step(cell_record& state, cell_record& work, const double& dt,
                             int& status);

}  // namespace varnok
