// "Regress selected data": counts the measured points of the experiments
// marked for the regression and the selected parameters, runs the
// least-squares fit of the regression objective, shows the iteration log and
// lets the user accept or reject the fitted fluid.
#pragma once

#include "experiments/exp_store.h"

namespace varnok {

inline constexpr int kRegressionDoneDialogId = 241;  // "Regression completed"
inline constexpr int kRegressionDoneNote = 3;        // its note above the buttons

// The log's line before "Regression completed" and the dialog's note when
// the fit ended with every modifier on one of its limits.
inline constexpr const char* kOnLimitsLine = "Every modifier is at one of its limits";

// The closing line of the log and the message of a run that accepted no
// step.
inline constexpr const char* kNoStepLine =
    "No step lowered the sum of squares: the fluid is unchanged";
inline constexpr const char* kNoStepBoxText =
    "No step lowered the sum of squares|The fluid is unchanged";

// Whether a record takes part in a regression: in use and marked for it.
bool regr_record_selected(const exp_record& record);

// The places a selected record takes in the residual vector: rows x
// (cols - 1), or rows for a one-column table, but never fewer than the
// residuals the objective forms for it (a one-row separator test with Bo and
// Rs forms two).
int regr_record_points(const exp_record& record);

// m of a regression: 1 for the reservoir saturation pressure when it is set,
// plus the places of every selected record.
int regr_data_points();

// status: untouched without an open project; 0 when the selection dialog
// opened or the fit was refused; otherwise the solver's outcome (a run
// without an accepted step closes the log with kNoStepLine and shows
// kNoStepBoxText instead of the accept question), or -1 with
// the shared message text set and the starting fluid kept when the objective
// stopped the run, the solution could not be simulated or nothing was
// evaluated (no "Regression completed", no accept question).
void regress_selected_data(int& status);

}  // namespace varnok
