// The main loop: settles which project is open, then waits for user actions
// and runs the command bound to each action code.
#pragma once

#include "platform/gui_kit.h"

namespace varnok {

// Mission-local stores; they keep their values between passes.
extern int mission_status;       // status handed to the commands (0 done, -1 failed)
extern int action_code;          // callback number of the current action
extern ActionState action_state; // read after each wait; the grid handlers use it
extern int last_width;           // master window width at the last resize (0 at start)
extern int last_height;          // and its height

// Which rows run: open only while a project is open, not_closed also while
// the Exit question is asked.
enum class command_guard { none, open, not_closed, characterized, text_field, exp_page };

struct command_row {
  int first, last;     // action codes
  command_guard guard;
  void (*run)(int code);  // null: the command is not part of the program yet
};

// The row of an action code, or null when no row matches.
const command_row* find_command(int code);
bool guard_passes(command_guard guard);
// Runs the command of an action code as the loop does; true when the Exit
// sequence asks the loop to end.
bool run_command(int code);

void mission();

// Re-expresses the panel pressure from prev_unit in p_unit.
void convert_panel_pressure();

}  // namespace varnok
