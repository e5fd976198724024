// Report body of the PVT-simulation task (task 11): the tables and stage
// compositions of the experiment chosen in pvt_exp, from its record of
// pvt_results.
#pragma once

namespace varnok {

// Writes the report of pvt_exp.code to the open report scratch file; code 6
// (cooling cycles, reported in their own files) and unknown codes write
// nothing. The records of pvt_results keep their internal units.
void report_pvt_simulation();

}  // namespace varnok
