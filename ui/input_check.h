// The check before a task, a saturation-pressure match or a regression runs:
// the grids and the task panel are read into the stores, and component data,
// conditions and compositions that cannot be right are refused with a
// message that brings the user to the offending item.
#pragma once

namespace varnok {

// status 0 when everything is in order, -1 after a failure (its message
// has been shown).
void check_run_input(int& status);

}  // namespace varnok
