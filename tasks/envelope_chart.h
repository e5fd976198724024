// The phase-envelope chart on the first "Graphics" page, and its replay from
// a phase-envelope entry of the results log.
#pragma once

#include <string_view>

#include "equilibrium/phase_envelope.h"

namespace varnok {

// What a chart of envelope_result shows its lines as: the display units its
// values are in, how many lines after the envelope are quality lines, and
// whether the two lines after those are the capillary envelope's branches.
struct envelope_chart_setup {
  int t_unit = 1;
  int p_unit = 1;
  int n_quality_lines = 0;
  bool capillary = false;
};

// The task's chart: the display units, quality lines and capillary switch
// in force.
envelope_chart_setup current_envelope_chart_setup();

// Draws envelope_result as a pressure-temperature chart: the envelope
// (black), the quality lines, the liquid- and vapour-pressure branches of
// the capillary envelope (blue, green), the hydrate curve (green), a broken
// line at the reservoir temperature and the critical-point mark. Points that
// env_split marks (the feed splits on both sides of the line there) are no
// boundary: the segments that touch them are dashed, and no critical mark
// stands on them. The chart appends the reservoir line and the hydrate curve
// to the store's line slots. Fewer than 2 points on line 1 and no capillary
// line of 2 points to show: nothing is drawn (the old chart stays); with
// such a capillary line, line 1 is left out. The version without arguments
// draws with the current setup.
void plot_phase_envelope(const envelope_chart_setup& setup);
void plot_phase_envelope();

// Why a line of the envelope ends short, for the report and the chart:
// end_short as envelope_result.env_end_short (1 to 7), "" for any other.
std::string_view envelope_end_reason(int end_short);

// How the store keeps why a line ended: 0 as lines end, else the code of
// envelope_end_reason for a line that could not be continued.
int envelope_end_code(envelope_end why);

// Rebuilds envelope_result from the text of entry `entry` of the
// phase-envelope category and draws it as the run drew it, in the units the
// entry was written in, without quality lines, with the capillary branches
// when the entry holds them; the program's settings are left as they are.
// Takes and releases the task-1 work arrays around the draw.
void replay_envelope_log(int entry);

// The parse of a phase-envelope report into envelope_result (its arrays
// must be allocated): the setup to draw it with (the units the text names,
// 1 when it names none; no quality lines; capillary when it holds a
// capillary table).
envelope_chart_setup parse_envelope_text(std::string_view text);

// The word the report's tables put behind a point that lies where the feed
// splits into two phases on both sides of the line.
inline constexpr std::string_view kSplitMark = "split";

}  // namespace varnok
