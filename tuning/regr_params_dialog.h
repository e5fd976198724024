// "Select parameters for regression": per component the property kinds that
// are tuned, and the pairs whose interaction coefficient is tuned.
#pragma once

#include "core/arrays.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Action codes of the dialogue.
inline constexpr int kRegrParamsClose = 5;  // the window's own close button
inline constexpr int kRegrParamsOk = 20;
inline constexpr int kRegrParamsClearAll = 30;
inline constexpr int kRegrParamsTabChange = 1234;

// Handles of the open dialogue (0 when closed); the tests read them.
struct regr_params_widgets {
  int box = 0, tab_box = 0, page_props = 0, page_pairs = 0;
  Mat<int, MAXNC, 6> prop_toggles{};      // (component, kind)
  Mat<int, MAXNC, MAXNC> pair_toggles{};  // (row component j, column component i)
};
extern regr_params_widgets regr_params_form;

// The dialogue for nc components, built, filled with the stored ticks and
// drawn with its first page on show; closing removes and erases it.
void open_regr_params_dialogue(int nc);
void close_regr_params_dialogue();
// One action of the open dialogue; true when it closed it.
bool regr_params_act(int code);

// Runs the dialogue until "Ok", "Cancel" or the window is closed. "Ok"
// stores the ticks; "Clear All" empties the page on show and its stored
// selection at once.
void regr_params_dialog();

}  // namespace varnok
