// Report body of the viscosity task (task 12).
#pragma once

namespace varnok {

// Writes the viscosity table of viscosity_results to the open report scratch
// file, pressures in the display unit.
void report_viscosity();

}  // namespace varnok
