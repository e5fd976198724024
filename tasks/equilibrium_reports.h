// Report bodies of the phase envelope, PT flash, multiphase flash, bubble
// point and dew point tasks. Each writes its records to the open report
// scratch file from its result store, after putting the printed pressures
// and temperatures of the store into display units in place (the envelope
// chart drawn after the report reads those display values).
#pragma once

namespace varnok {

void report_phase_envelope();
void report_pt_flash();
void report_multiphase_flash();
void report_bubble_point();
void report_dew_point();

// Whether phase 1 (x) or 2 (y) of the two-phase PT flash is a vapour: its
// molar volume above its pseudo-critical volume. An oil over water is two
// liquids.
bool flash_phase_is_vapour(int phase);

}  // namespace varnok
