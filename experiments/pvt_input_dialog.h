// "PVT- Simulation": the run-time dialogue that edits the input of task 11
// (pvt_exp): the experiment, its count of stages or pressures and its
// lists in a grid of pressures and temperatures (display units).
#pragma once

#include "core/arrays.h"

namespace varnok {

// Callback codes of the dialogue; the toggle of each experiment raises its
// code (1 to 6).
inline constexpr int kPvtDlgPressureCount = 7;
inline constexpr int kPvtDlgStageCount = 8;
inline constexpr int kPvtDlgClose = 9;  // the window's close box
inline constexpr int kPvtDlgVolumeShift = 10;
inline constexpr int kPvtDlgOk = 11;
inline constexpr int kPvtDlgCancel = -1;
inline constexpr int kPvtDlgRows = 20;

// Handles of the showing dialogue (0 when none), for the tests.
struct pvt_dialog_widgets {
  int window = 0, panel = 0, radio_box = 0, grid = 0, ok = 0, cancel = 0;
  Vec<int, 6> toggles;  // by experiment code
  int count_panel = 0, stage_count = 0, pressure_count = 0;
  int volume_shift = 0, compare = 0, plot = 0;
  int psat_text = 0;
};
extern pvt_dialog_widgets pvt_dialog;

// Services of the main loop that the dialogue calls; the user interface
// installs them. Absent ones: the input check passes and the saturation
// text reads "Psat  N/A".
struct pvt_dialog_services {
  void (*check_run_input)(int& status) = nullptr;
  void (*get_feed_psat)(double& psat, int& kind, int& status) = nullptr;  // psat in atm
};
extern pvt_dialog_services pvt_dialog_hooks;

// parent: the master window. Returns when the dialogue closes; OK leaves
// pvt_exp defined when its checks pass.
void pvt_simulation_dialog(const int& parent);

// The dialogue's steps, which pvt_simulation_dialog runs in turn; apart for
// the tests. open: the input check, the window built and shown (false when
// the check failed); act: one action, true when it closes the dialogue;
// close: the window removed.
bool pvt_dialog_open(int parent);
bool pvt_dialog_act(int code);
void pvt_dialog_close();

}  // namespace varnok
