// The charts of the slimtube simulation: recovery of the oil initially in
// place against pressure over a sweep ("Recovery vs P", first page), the
// ln(K) and gas-saturation profiles along the tube during a run (first and
// second page), and the recovery chart again from a slimtube log entry.
// Their frames raise kSlimtubeFrameCode when clicked, which pauses a run.
#pragma once

#include <string_view>
#include <vector>

#include "core/arrays.h"

namespace varnok {

inline constexpr int kSlimtubeFrameCode = 666;

// n points (p(i), recovery(i)), pressures in the display unit of p_unit,
// on an x axis from p_low to p_high and a y axis from recovery(1) to 1.
// With n = 1 a second point 0.00001 beyond the first is written into p(2)
// and recovery(2) (when the arrays hold two) so that a line shows.
// n of 0 or less: nothing is drawn.
void plot_slimtube_recovery(int n, double p_low, double p_high, VecView<double> p,
                            VecView<double> recovery);

// The profiles of the run in progress (lnk_profile and sg_profile of the
// simulator) over cells 1..slimtube_cfg.cells, titled with pvi, the pore
// volumes injected. frames_exist 0 makes both frames anew with their tab
// titles; any other value clears and redraws the existing ones. cells_out
// and ncomp_out receive the cell and component counts.
void plot_slimtube_profiles(int& cells_out, int& ncomp_out, double pvi, int frames_exist);

// The recovery chart of entry e of the slimtube category, from the pressure
// table of its text, in the entry's pressure unit; p_unit is as before
// afterwards. An entry without the table draws nothing.
void replay_slimtube_log(int e);

// The pressure table of a slimtube report text and the unit code its header
// names (1 when none). False when the text has no complete table.
bool parse_slimtube_text(std::string_view text, std::vector<double>& p,
                         std::vector<double>& recovery, int& p_code);

// After a run, however it ended: a "Graphics" page that the run titled for
// a chart but left without one (a run aborted or failed before its first
// point) is titled "Graphics" again, as an emptied page is.
void release_empty_slimtube_pages();

// Binds the slimtube task's chart calls to these charts.
void bind_slimtube_charts();

}  // namespace varnok
