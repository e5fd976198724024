// Report bodies of the swelling test, the MMP and MME calculations, the
// dispersive distance and the slimtube simulation (tasks 6 to 10).
#pragma once

namespace varnok {

// Each writes its task's report from the task's result store to the open
// report scratch file, in display units; the stores keep their own units, so
// a report written again reads the same. The swelling, MME and slimtube
// texts are read back from the results log by the chart replays, so their
// layouts are fixed.
void report_swelling();
void report_mmp();
void report_mme();
void report_dispersion();
void report_slimtube();

}  // namespace varnok
