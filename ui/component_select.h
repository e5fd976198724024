// The component selection dialogs of a new project: standard components
// with the equation of state, and polar components added to an opened fluid
// for sCPA.
#pragma once

#include "platform/resource_dialog.h"

namespace varnok {

inline constexpr int kStandardComponentsDialog = 116;
inline constexpr int kPolarComponentsDialog = 242;

// Makes a new fluid from the standard components chosen in dialog 116, with
// its interaction coefficients, volume shifts and parachors, and rebuilds
// the grids. status 1 closed with OK, 0 otherwise (nothing changed).
void select_components(int& status);

// The control routine of dialog 116: the ">" and "<" buttons and the
// highlighted entries of "Components".
void select_components_cb(DialogRecord& dialog, int control, int event);

// Appends the associating components chosen in dialog 242 to the fluid and
// switches it to sCPA; the caller rebuilds the grids.
void add_polar_components();

}  // namespace varnok
