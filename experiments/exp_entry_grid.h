// The "Experimental data form": one measured experiment typed or edited,
// checked on OK and stored in the experiment store with its tree entry.
#pragma once

#include "core/arrays.h"

namespace varnok {

inline constexpr int kExpFormColumns = 6;  // column lists and grid columns
inline constexpr int kExpFormRows = 25;    // grid rows
// Callback codes of the form.
inline constexpr int kExpFormClose = 9;
inline constexpr int kExpFormOk = 100;
inline constexpr int kExpFormCancel = -1;
inline constexpr int kExpFormRowsList = 500;
inline constexpr int kExpFormColsList = 600;
inline constexpr int kExpFormFirstColumnList = 701;  // .. 706
inline constexpr int kExpFormTypeList = 800;
inline constexpr int kExpFormGasList = 900;
inline constexpr int kExpFormRegression = 1000;
inline constexpr int kExpFormMixture = 1100;

// The form's widgets while it is shown, and its working state.
struct exp_form_record {
  int box = 0, panel = 0, upper_left = 0, upper_right = 0;
  int type_list = 0, name_entry = 0, cols_list = 0, rows_list = 0;
  int t_label = 0, t_entry = 0, t_unit = 0, p_entry = 0, p_unit = 0;
  int regression_toggle = 0, gas_list = 0, mixture_toggle = 0, mix_gas_list = 0, mix_fraction = 0;
  Vec<int, kExpFormColumns> column_lists{};
  int grid = 0;
  Vec<int, 17> codes{};  // chosen code of each column list (0 none), 1..6 used
  int rows = 0, cols = 0;
  int type = 0;          // type chosen in the form
  int target = 0;        // record that OK writes
};
extern exp_form_record exp_form;

// k 0: a new experiment, returned as its record number on OK; otherwise the
// record to edit. A new one is refused with a box when the store is full.
void exp_entry_grid(int parent, int& k);

// The cell formats for c columns and r rows of the form's grid.
void set_exp_cell_formats(int c, int r);
// The formats for the whole grid, 6 columns and 25 rows.
void init_exp_cell_formats();

}  // namespace varnok
