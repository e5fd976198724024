// The progress dialogs of the MMP calculation (239: one bar) and of the
// minimum miscibility enrichment run (240: a current and an overall bar):
// modeless, with a button that asks the calculation to stop. At most one is
// open at a time.
#pragma once

#include "platform/resource_dialog.h"

namespace varnok {

inline constexpr int kMmpProgressDialogId = 239;
inline constexpr int kProgressDialogId = 240;
inline constexpr int kProgressCurrentBar = 1127;  // range 0 to 400
inline constexpr int kProgressOverallBar = 1128;  // range 0 to 11
inline constexpr int kProgressTerminate = 1129;   // "Terminate simultion"

// The shared record of the progress dialogs; the MME calculation moves the
// overall bar through it.
extern DialogRecord progress_dialog;
// Set by the terminate button, cleared when the dialog is opened.
extern bool terminate_requested;

// kind 0 opens dialog 239, any other kind dialog 240 (the MME calculation
// passes 1).
void open_mmp_progress(int kind);
// Moves the current bar to the nearest integer to 1000 e^v (at least 0); once
// a stop was asked for, sets status to -2 and does nothing else.
void set_progress(double v, int& status);
void progress_cancel_cb(DialogRecord& dialog, int control, int event);
void close_progress();
// Binds the MME calculation's progress calls to this dialog.
void bind_progress_dialog();

}  // namespace varnok
