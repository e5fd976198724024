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

// Lays the main panel, the icon bar with the progress bar and the "Pause"
// and "Abort" toggles, the task panel, the tab box and the grids on its pages
// out over the master window's present size.
void fit_main_window();

// The room a widget placed at (x, y) on a tab page has up to the page's
// edges, with the margins on the right and below as on the left and above.
struct PageRoom {
  int width = 0, height = 0;  // pixels
};
PageRoom page_room(int page, int x, int y);

void set_main_title(std::string_view text, int length);
void set_task_title(std::string_view text, int length);

// Lets the next activate show the "fewer than 4 components" warning again
// (it is shown once per program run).
void reset_component_warning();

}  // namespace varnok
