// The characterization wizard "Characterization of a Reservoir Fluid": step
// 1 (equation of state, available data, method and split), step 2 (the
// composition grid) and step 3 (the grouping of the light rows). The page
// logic works on char_wizard, which mirrors what the controls show; the view
// (char_wizard_view.cpp) copies the controls into it before each action and
// back after it.
#pragma once

#include <array>
#include <string>

#include "core/arrays.h"

namespace varnok {

inline constexpr int kCharGridRows = 40;  // right-hand rows of the step-2 grid
inline constexpr int kCharGridCols = 7;
inline constexpr int kCharMaxPlus = 46;  // plus fraction within the grid and the input rows
inline constexpr int kCharMaxChrom = 45;
inline constexpr int kCharGroupRows = 30;

// Action codes of the wizard.
namespace char_code {
inline constexpr int nplus = 1, nchrom = 3, eos = 4, close = 5, kij = 6, use_chrom = 7;
inline constexpr int pedersen_1989 = 8, pedersen_2002 = 9, whitson = 11;
inline constexpr int equal_mass = 12, quadrature = 13, chrom = 15, normalize = 16;
inline constexpr int next1 = 20, next2 = 21, load = 30, save = 40;
inline constexpr int last_grouped = 50, total = 51, recount_first = 61, recount_last = 150;
inline constexpr int finish = 1001, page = 1234, grid_other = 2000, grid_select = 2001;
inline constexpr int next_cell = 3000, previous_cell = 4000, cancel = -1;
}  // namespace char_code

struct char_wizard_state {
  bool open = false;
  int page = 1;  // page on show, 1..3

  // Step 1, as the controls show it.
  int eos_selected = 1;  // position in the equation-of-state list
  bool kij_on = true;
  int nplus_entry = 7;
  bool chrom_on = false;  // "Compositions beyond the plus fraction"
  int nchrom_entry = 6;
  bool nchrom_active = false;
  bool use_chrom_on = false;
  int method_on = 8;  // code of the method toggle on, 0 none
  bool equal_mass_on = true;
  bool quadrature_active = false;
  bool no_chrom = true;  // the grid has no rows beyond the plus fraction

  // Step 2: cells (column, row); columns 1 and 3 hold names.
  bool grid_exists = false;
  Mat<double, kCharGridCols, kCharGridRows> cell;
  Mat<bool, kCharGridCols, kCharGridRows> editable;
  Mat<bool, kCharGridCols, kCharGridRows> filled;  // shows a value
  std::array<std::string, kCharGridRows> left_names, right_names;
  int right_rows = 0;
  int cur_col = 0, cur_row = 0;
  bool keys_bound = false;

  // Step 3.
  bool last_list_active = true;
  int last_list_entries = 0;  // char_row_names 1..last_list_entries
  int last_grouped_sel = 11;
  int total_sel = 15;  // "1" .. "40"
  Vec<int, kCharGroupRows> group_entry;
  Vec<bool, kCharGroupRows> row_active;
  int shown_user_groups = 0, shown_prog_pseudo = 0;
  Vec<bool, kCharGroupRows> group_count_flags;

  int timer_period = 0;  // ms, 0 off; raises code 61
};
extern char_wizard_state char_wizard;

// Handles of the wizard's main controls while it is open (stale after).
struct char_wizard_handles {
  int box = 0, tab_box = 0, nplus_entry = 0, nchrom_entry = 0, chrom_toggle = 0, grid = 0;
  int last_list = 0, total_list = 0;
  int first_group_entry = 0;  // the group-number entry of row 1
};
extern char_wizard_handles char_wizard_widgets;

// Shows the wizard and returns when it closes; status is always 0.
// characterized 0 starts from a fresh input.
void characterization_wizard(int& status, int characterized);

// The wizard without its view: the state at opening and one action. True
// when the action closes the wizard.
void char_wizard_open(int characterized);
bool char_wizard_action(int code);

// Builds the step-2 grid from the step-1 entries and char_input; status -1
// (with its message, step 1 shown) when the entries are inconsistent.
void char_data_step(int first, bool no_chrom, int& status);
// Copies the grid into cz, cmw and cdens, each plus 1e-25; status 0.
void get_char_grid(int& status);
// Checks the input and renumbers the groups; status 0 or -1 after its message.
void check_char_input(int& status);
// Fills step 3 from char_input.
void char_grouping_step();

// A selection of grid cells: a single cell of columns 2, 4, 5 or 6 becomes
// the current cell. True when it did.
bool char_grid_selected(int first_col, int first_row, int last_col, int last_row);

// The carbon numbers the grid and the input rows have room for.
bool char_counts_fit(int nplus, int nchrom, bool with_cuts);

}  // namespace varnok
