// The master window: menu bar, icon bar with the pore-radius field, task
// panel, tab box with its ten pages; the states of the project-dependent
// controls and the two titles the program changes.
#pragma once

#include <string_view>

namespace varnok {

void create_main_window();  // master window and menu bar
void build_main_panel();    // main panel, icon bar, task panel
void create_main_tabs();    // tab box and its pages

// State 0 greys every control that needs a project, 1 makes them usable.
void activate(int state);
// Sets which task toggles suit the chosen equation of state.
void on_eos_changed();

void set_main_title(std::string_view text, int length);
void set_task_title(std::string_view text, int length);

// Lets the next activate show the "fewer than 4 components" warning again
// (it is shown once per program run).
void reset_component_warning();

}  // namespace varnok
