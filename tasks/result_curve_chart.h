// The result-curve chart on the first "Graphics" page: saturation pressure
// against gas fraction (swelling test, task 6), MMP against enrichment (MME,
// task 8) and viscosity against pressure (task 12), and the replays of the
// swelling and MME charts from their results-log entries.
#pragma once

#include <string_view>
#include <vector>

#include "core/arrays.h"

namespace varnok {

// Draws the n points (x(i), y(i)), i = 1..n, in display units as the chart
// of app_settings.task_index (6, 8 or 12). Task 6 marks the point at
// swelling_result.swell_crit_index; task 12 marks the measured viscosities
// of viscosity_results when its comparison is on. n of 0 or less (or more
// than the arrays hold) draws at most what the arrays hold; none: the old
// chart stays.
void plot_result_curve(int n, VecView<const double> x, VecView<const double> y);

// The viscosity chart of the last viscosity run (viscosity_results): the
// calculated viscosities against the pressures in the display unit.
void plot_viscosity_curve();

// The MME chart again from entry `entry` of the MME category, in the
// pressure unit the entry was written in; p_unit and task_index are as
// before afterwards. A text without its table draws nothing.
void replay_mme_log(int entry);

// The swelling-test chart again from entry `entry` of the swelling-test
// category, with its critical point; takes and releases the task-6 work
// arrays around the draw.
void plot_swelling_test(int entry);

// The tables the replays read, for one text: rows (x, y) and the unit code
// the text names (1 when none). False when the text holds no complete table.
// The swelling parse also gives the 1-based index of the critical row (0 for none)
// and the saturation volumes.
bool parse_mme_text(std::string_view text, std::vector<double>& x, std::vector<double>& y,
                    int& p_code);
bool parse_swelling_text(std::string_view text, std::vector<double>& x, std::vector<double>& y,
                         std::vector<double>& v, int& crit_index, int& p_code);

}  // namespace varnok
