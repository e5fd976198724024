// "Simulate experiment(s)": the stored experiments simulated with the
// current fluid and compared with their measurements in a text report on
// the "Text output" page and one chart page per compared property.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/arrays.h"

namespace varnok {

inline constexpr int kCompareChannel = 64;  // the report's scratch file
inline constexpr int kCompareCharts = 50;   // chart slots the comparison uses

// Charts requested by the current comparison (also those not drawn).
extern int chart_count;

// selection: 0 every stored experiment, k experiment k alone.
// status: -1 empty store; -2 the selected oil has no composition (message
// on the text page, no report); 1 or -10 an MMP refusal (the report is
// dropped and message_buffer shown; charts so far stay); otherwise what the
// last saturation-point, MMP or viscosity calculation left (0 success).
void compare_experiments(int selection, int& status);

// Chart k (1..50) of the simulated series (x1, y1) as a line against the
// measured series (x2, y2) as markers on a new page of the main tab box.
// A series ends before its first point with x + y below 1e-12; a series of
// fewer than 2 points, or k outside 1..50, draws nothing. Texts are the page
// label and the axis titles.
void plot_experiment_compare(int k, std::span<const double> x1, std::span<const double> y1,
                             std::span<const double> x2, std::span<const double> y2,
                             std::string_view title, std::string_view x_title,
                             std::string_view y_title);

// Axis limits of two series: the smaller minimum less 2.5 % of its
// magnitude, the larger maximum plus 2.5 % of the magnitude of the smaller
// maximum; a zero span is widened by 1 (by 1 % of the value when it is not 0).
void compare_axis_limits(double min1, double max1, double min2, double max2, double& lo,
                         double& hi);

}  // namespace varnok
