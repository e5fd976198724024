// Report body of the viscosity task (task 12).
#pragma once

namespace varnok {

// Writes the viscosity table of viscosity_results to the open report scratch
// file, pressures in the display unit.
void report_viscosity();

// The viscosity task's chart ending: with plotting on and more than two
// pressures, the viscosity chart on the first "Graphics" page (the "Print"
// commands greyed) and true; otherwise nothing and false, and the task ends
// on the text page.
bool viscosity_chart_ending();

}  // namespace varnok
