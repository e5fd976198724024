// The phase-envelope chart on the first "Graphics" page, and its replay from
// a phase-envelope entry of the results log.
#pragma once

#include <string_view>

namespace varnok {

// Draws envelope_result as a pressure-temperature chart: the envelope
// (black), the quality lines (blue), the liquid- and vapour-pressure
// branches of the capillary envelope (blue, green), the hydrate curve
// (green), a broken line at the reservoir temperature and the critical-point
// mark. The store's values are in the display units of t_unit and p_unit.
// The chart appends the reservoir line and the hydrate curve to the store's
// line slots. Fewer than 2 points on line 1: nothing is drawn. The
// capillary branches are drawn when capillary_branches is set; the task's
// chart draws them when capillary_switch is on.
void plot_phase_envelope(bool capillary_branches);
void plot_phase_envelope();

// Why a line of the envelope ends short, for the report and the chart:
// end_short as envelope_result.env_end_short (1 to 7), "" for any other.
std::string_view envelope_end_reason(int end_short);

// Rebuilds envelope_result from the text of entry `entry` of the
// phase-envelope category and draws it in the units the entry was written
// in; t_unit and p_unit are restored afterwards. Takes and releases the
// task-1 work arrays around the draw.
void replay_envelope_log(int entry);

// The parse of a phase-envelope report into envelope_result (its arrays
// must be allocated); gives the temperature and pressure unit codes the text
// names (1 when it names none).
void parse_envelope_text(std::string_view text, int& t_code, int& p_code);

}  // namespace varnok
