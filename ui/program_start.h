// The program main and its one-time initialisation, and the defaults of a
// new project.
#pragma once

#include <string>
#include <string_view>

namespace varnok {

// The program main: initialises, builds the master window, reads the
// command-line argument (cut at 240 characters), runs the main loop and
// shuts the kits down. Returns the process exit code (0).
int main_program(std::string_view argument);

// Opens the graphics and widget kits and builds and shows the master window
// with its status bar, progress bar and slimtube toggles.
void open_master_window();
// Closes the kits; every handle of main_widgets is cleared.
void close_master_window();

void init_program();
void set_program_title();
void init_project_data();

// Today's date as the status bar shows it: "15-Dec-26".
std::string status_date_text();

}  // namespace varnok
