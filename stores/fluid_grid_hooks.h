// The fluid's grids ("Critical prop.", "Interaction para.", "Oils", "Gases",
// "Water") belong to the user interface; the computing layers above the
// stores read them back and rebuild them through these links, which start-up
// binds. A null link is skipped.
#pragma once

namespace varnok {

struct fluid_grid_services {
  void (*get_crit_grid)(int& status) = nullptr;
  void (*get_kij_grid)(int& status) = nullptr;
  void (*get_fluid_grids)(int& status) = nullptr;
  void (*disp_crit_prop)(int& mode) = nullptr;    // mode 2: rebuilt without a read-back
  void (*disp_kij)(int& mode) = nullptr;
  void (*disp_fluid_grids)(int& mode) = nullptr;
};
extern fluid_grid_services fluid_grid_hooks;

// The "Critical prop." and "Interaction para." grids, and with compositions
// the composition grids too, read back into the stores (each link gets status;
// the first that gives -1 ends the read).
void read_fluid_grids(bool compositions, int& status);
// The same grids rebuilt from the stores (mode 2, no read-back first).
void show_fluid_grids(bool compositions);

}  // namespace varnok
