// "Regression weights": the weight of each kind of measured data.
#pragma once

#include "platform/resource_dialog.h"

namespace varnok {

inline constexpr int kRegrWeightsDialogId = 228;
inline constexpr int kRegrWeightsDefault = 3;  // the "Default" button
// Edit fields 1091 .. 1098 in dialog order: pressures, densities, dropout,
// Z factors, relative volumes, Bo, Bg, Rs.
inline constexpr int kRegrWeightsFirstField = 1091;

// Runs the dialog; "OK" reads the fields into reg_weights and shows the
// dialog again at the first field that is not a number (the ones before it
// keep their new values; a blank field keeps its weight).
void regr_weights_dialog();

// Bound to "Default": writes the initial weights into the fields.
void regr_weights_defaults_cb(DialogRecord& dialog, int control, int event);

}  // namespace varnok
