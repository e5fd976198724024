#include "stores/fluid_grid_hooks.h"

namespace varnok {

fluid_grid_services fluid_grid_hooks;

void read_fluid_grids(bool compositions, int& status) {
  const fluid_grid_services& g = fluid_grid_hooks;
  // The first grid that cannot be read has said why; the others wait.
  if (g.get_crit_grid) g.get_crit_grid(status);
  if (status == -1) return;
  if (g.get_kij_grid) g.get_kij_grid(status);
  if (status == -1) return;
  if (compositions && g.get_fluid_grids) g.get_fluid_grids(status);
}

void show_fluid_grids(bool compositions) {
  const fluid_grid_services& g = fluid_grid_hooks;
  int mode = 2;
  if (g.disp_crit_prop) g.disp_crit_prop(mode);
  mode = 2;
  if (g.disp_kij) g.disp_kij(mode);
  mode = 2;
  if (compositions && g.disp_fluid_grids) g.disp_fluid_grids(mode);
}

}  // namespace varnok
