// The dialog of "Simulate experiment(s)": one stored experiment or all of
// them, then the comparison with the busy cursor shown.
#pragma once

namespace varnok {

inline constexpr int kSimulateExpDialogId = 193;
inline constexpr int kSimulateAllButton = 1084;
inline constexpr const char* kNoExperimentChosen =
    "No experiment is chosen.|Choose one in the list, or \"All experiments\", and then OK;|"
    "\"Simulate all\" compares every experiment.";

// Does nothing while the store is empty.
void simulate_exp_dialog();

}  // namespace varnok
