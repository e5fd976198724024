// Handles of the master window and everything on it (0: the widget does not
// exist), and the user interface's own program-wide stores.
#pragma once

#include <array>
#include <map>
#include <string>

#include "core/arrays.h"
#include "project/registry_settings.h"
#include "thermo/fluid_record.h"

namespace varnok {

// The tab box's pages and what they hold.
struct gui_tab_handles_record {
  int tab_box = 0;
  int crit_page = 0, kij_page = 0, oil_page = 0, gas_page = 0, water_page = 0;
  int exp_page = 0, log_page = 0, text_page = 0;
  int graphics_page_1 = 0, graphics_page_2 = 0;
  int crit_grid = 0, kij_grid = 0, oil_grid = 0, gas_grid = 0, water_grid = 0;
  int exp_tree = 0, log_tree = 0;
  int text_field = 0;  // the "Text output" field
  int graphics_frame_1 = 0, graphics_frame_2 = 0;
};

// The slimtube run's toggles, shown only while it runs.
struct gui_panel_handles_record {
  int pause = 0;  // callback 123
  int abort = 0;  // callback 124
};

inline constexpr int kMenuCount = 9;
inline constexpr int kTaskCount = 12;
inline constexpr int kResultSlots = 100;

struct main_widgets_record {
  int master = 0, status_bar = 0, menu_bar = 0;
  Vec<int, kMenuCount> menus;  // File, Edit, Tools, Settings, Run, Exp. data, Regression, Log file, Help
  // Menu entries and icon-bar icons by their callback code (each code is unique within each).
  std::map<int, int> menu_entries;
  std::map<int, int> icons;
  Vec<int, kRecentFiles> recent_menu;  // the recent-file entries
  int recent_count = 0;
  int previous_files_entry = 0;        // "Previous files " while none is remembered
  int main_panel = 0, icon_panel = 0;
  int pore_label = 0, pore_entry = 0;
  // Task panel, on a panel of its own that scrolls in a short window.
  int task_panel = 0;
  int eos_list = 0, ncomp_list = 0;
  int t_entry = 0, t_unit_list = 0, p_entry = 0, p_unit_list = 0;
  int task_box = 0;
  Vec<int, kTaskCount> task_toggles;
  int feed_box = 0, oil_toggle = 0, gas_toggle = 0;
  int oil_list = 0, gas_a_list = 0, gas_a_label = 0, gas_b_list = 0, gas_b_label = 0;
  int process_button = 0;
  gui_panel_handles_record panel;
  int progress_bar = 0;  // positions 0 to 1000
  gui_tab_handles_record tabs;
  Vec<int, kResultSlots> result_widgets;  // tab pages of result charts
  Vec<int, kResultSlots> result_frames;   // their graphics frames
};

extern main_widgets_record main_widgets;

// Callback codes of the File commands that the pages and task endings grey
// and enable, each shared by its menu entry and its icon.
inline constexpr int kSaveTextCode = 175;  // "Save text to file" and its icon saveTasF
inline constexpr int kPrintCode = 300;     // "Print" and its icon Mstd1007

// The menu entry or icon with this callback code (0 when there is none).
int menu_entry(int code);
int icon_bar_icon(int code);

// Labels of the "Number of components" list: "1" .. "40".
extern Vec<std::string, 40> ncomp_labels;

// Task names as the toggles and the log categories show them.
extern const std::array<std::string, kTaskCount> task_names;

// Cell texts of the "Critical prop." grid, 40 rows by 8 columns (name, Tc,
// Pc, acentric factor, Mw, Zcrit, volume shift, parachor), display units.
extern Mat<std::string, 40, 8> crit_grid_text;

// The slimtube run over a pressure range, set by its configuration dialog.
struct slimtube_p_range_record {
  int p_sweep = 0;      // 0 one pressure, 1 recovery against pressure
  double p_high = 0.0;  // atm
  double p_low = 0.0;   // atm
};
extern slimtube_p_range_record slimtube_p_range;

// The vapour composition the task runner keeps after a flash (components
// 1..ncomp), which the flash report can add as a new gas.
extern CompVec kept_vapour_composition;

// "Add new injection gas" of the interface, which the flash report offers;
// bound at start-up (nullptr: the offer adds nothing).
extern void (*add_injection_gas_hook)(int source);

}  // namespace varnok
