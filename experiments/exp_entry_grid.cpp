/*
 * Runs the form in which one PVT experiment is typed or edited, and copies it into the experiment
 * store once OK passes its checks. exp_entry_grid builds the window, fills it from a stored record
 * or from defaults, then loops on GMACTION while the handlers keep the shared exp_form record in
 * step with the lists. The store holds internal units: numbers are converted to display units when
 * shown and back in store_entries. Until store_entries runs no record is changed, so Cancel needs
 * no undo. Unit labels have to be rewritten before the layout is measured, since the layout and
 * the headers read them.
 */
#include "experiments/exp_entry_grid.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/main_widgets.h"

namespace varnok {

// State of the one form on show: widget handles, type, counts and column codes. It is replaced by
// a fresh record at each opening, so a handle of 0 means that widget has not been created.
exp_form_record exp_form;

namespace {

// A type is its position in type_list, which is filled from exp_type_names in order. This number,
// and the 4 and 5 tested below, therefore depend on the order of those names.
constexpr int kSeparatorTest = 6;
constexpr int kMaxGases = 10;
constexpr double kFormMaxTemperature = 1000.0;  // display unit

std::string unit_label(unit_kind kind) { return "[" + std::string(shown_unit(kind)) + "]"; }

// The labels of the codes shown in display units follow the current units.
void rewrite_unit_labels() {
  // Codes count from 1 and the array from 0, hence code - 1. The plain indices below are already
  // shifted: elements 7, 8, 14 and 15 belong to codes 8, 9, 15 and 16.
  for (int code : {1, 2, 6}) exp_column_units[code - 1] = unit_label(unit_kind::pressure);
  exp_column_units[7] = unit_label(unit_kind::bo);
  exp_column_units[8] = unit_label(unit_kind::rs);
  exp_column_units[14] = unit_label(unit_kind::bg);
  exp_column_units[15] = unit_label(unit_kind::temperature);
}

// Code 0 is a column with no property chosen. It gives an empty text here, which leaves its grid
// header blank and keeps the index inside the array.
std::string code_unit(int code) {
  return code >= 1 && code <= kExpCodes ? std::string(trim_blanks(exp_column_units[code - 1]))
                                        : std::string();
}

// Internal unit -> display unit of a column code, and back.
double to_display(int code, double v) {
  // Codes without a case pass through unchanged. The cases must match those of from_display, or a
  // value shown and then stored again would change its unit.
  double out = v;
  switch (code) {
    case 1: case 2: case 6: p_to_disp(app_settings.p_unit, v, out); break;
    case 9: rs_to_disp(v, out); break;
    case 15: bg_to_disp(v, out); break;
    case 16: temp_to_disp(app_settings.t_unit, v, out); break;
    default: break;
  }
  return out;
}
double from_display(int code, double v) {
  double out = v;
  switch (code) {
    case 1: case 2: case 6: p_from_disp(app_settings.p_unit, v, out); break;
    case 9: rs_from_disp(v, out); break;
    case 15: bg_from_disp(v, out); break;
    case 16: temp_from_disp(app_settings.t_unit, v, out); break;
    default: break;
  }
  return out;
}

// Gives 0 when nothing is selected; entries_pass relies on this to find a type, count or property
// still to be chosen.
int chosen_entry(int list) {
  int entries = 0, state = 0, selected = 0;
  GMENQLISTSTATUS(list, entries, state, selected);
  return selected;
}

void fill_gas_list(int list) {
  // The count is held to 0 to 10: a negative one lists nothing and 12 lists ten. The first gas is
  // preselected, so a list that has entries always starts with a choice.
  const int n_gas = feed_tables.n_gas < 0 ? 0 : (feed_tables.n_gas > kMaxGases ? kMaxGases : feed_tables.n_gas);
  for (int g = 1; g <= n_gas; ++g) GMSETLISTENTRY(list, 0, 0, "Gas " + fmt_i(g, 2));
  if (n_gas >= 1) GMSETLISTENTRY(list, 2, 1);
}

void fill_number_list(int list, int n) {
  for (int i = 1; i <= n; ++i) GMSETLISTENTRY(list, 0, 0, std::to_string(i));
}

// A number below 1 leaves the selection as it is. To clear a list, the callers select entry 0
// directly.
void choose(int list, int n) {
  if (n >= 1) GMSETLISTENTRY(list, 2, n);
}

void rebuild_headers() {
  std::string titles;
  for (int j = 1; j <= kExpFormColumns; ++j) titles += code_unit(exp_form.codes(j)) + "|";
  WidgetProp prop;
  // The widget's properties are read first and only the title replaced, so the others go back as
  // they were. The title is one field per grid column, each ended by a bar, and an unchosen column
  // gives an empty field.
  GMENQWIDGETPROP(exp_form.grid, prop);
  prop.title = titles;
  GMSETWIDGETPROP(exp_form.grid, prop);
  GMDRAWWIDGET(exp_form.grid);
}

// The form's layout in grid units, each text's field as wide as the text
// needs in the kit's font (never narrower than the first sizes given), so
// that no label, value or list entry is cut.
struct form_layout {
  int label_w = 6;    // labels before the left controls
  int control_x = 7;  // the left controls
  int type_w = 6, name_w = 10, count_w = 2, rows_label_w = 5, value_w = 2;
  int t_unit_w = 2, p_unit_w = 2;
  int left_w = 18;  // upper-left panel
  int right_label_w = 8, gas_label_w = 6, gas_w = 3, fraction_label_w = 4;
  int right_w = 11;  // upper-right panel
  int column_w = 4;  // each column list and grid column
  int grid_w = 27;
  int box_w = 29;
  // The temperature row is a chain in which each position follows from the width before it. With
  // the first sizes the value starts at 7, its unit at 9, the pressure entry at 11 and the
  // pressure unit at 13.
  int t_unit_x() const { return control_x + value_w; }
  int p_entry_x() const { return t_unit_x() + t_unit_w; }
  int p_unit_x() const { return p_entry_x() + value_w; }
};

constexpr int kLabelMargin = 6;   // px beside a label's text
constexpr int kEntryMargin = 14;  // px of an entry's frame and inner margins
constexpr int kListMargin = 40;   // px of a drop-down list's frame and arrow

int text_px(std::string_view text) {
  int width = 0;
  GMENQTEXTLENGTH(text, width);
  return width;
}

int grid_unit_px() {
  int width = 0, height = 0;
  GMENQGUIGRID(width, height);
  // At least 1, because units_for divides by this width.
  return std::max(width, 1);
}

// Rounds up to whole grid units. With a unit of 20 px, 40 px of text and margin take (40 + 19) /
// 20 = 2 units and 41 px take 3.
int units_for(int px) { return (px + grid_unit_px() - 1) / grid_unit_px(); }
int label_units(std::string_view text) { return units_for(text_px(text) + kLabelMargin); }
int entry_units(std::string_view text) { return units_for(text_px(text) + kEntryMargin); }
template <typename Texts>
int list_units(const Texts& texts) {
  int widest = 0;
  for (const auto& t : texts) widest = std::max(widest, text_px(t));
  return units_for(widest + kListMargin);
}

std::vector<std::string> number_texts(int n) {
  std::vector<std::string> texts;
  for (int i = 1; i <= n; ++i) texts.push_back(std::to_string(i));
  return texts;
}

// Sizes come from the texts themselves, so a new label in build_form must also be measured here or
// it may be cut. The name is measured once, as it stands when the form opens.
form_layout layout_form(std::string_view name) {
  form_layout l;
  // Upper-left panel: one column of labels, the controls after it.
  for (const char* text : {"Type of experiment ", "Name of experiment ", "Number of columns ",
                           "Temperature ", "Reservoir T & P"})
    l.label_w = std::max(l.label_w, label_units(text));
  l.control_x = 1 + l.label_w;
  l.type_w = std::max(l.type_w, list_units(exp_type_names));
  l.name_w = std::max(l.name_w, entry_units(name));
  l.count_w = std::max(
      {l.count_w, list_units(number_texts(kExpCodes)), list_units(number_texts(kExpFormRows))});
  l.rows_label_w = std::max(l.rows_label_w, label_units("Number of rows "));
  // Eight characters, the entries' format.
  l.value_w = std::max(l.value_w, entry_units("00000000"));
  l.t_unit_w = std::max(l.t_unit_w, label_units(code_unit(16)));
  l.p_unit_w = std::max(l.p_unit_w, label_units(code_unit(1)));
  // The widest of the panel's rows decides: type, name, the two counts, and temperature with
  // pressure. With the first sizes these need 14, 18, 18 and 16 units, which gives 18. Room for
  // the pressure entry is kept for every type, because it can appear later without a new layout.
  l.left_w =
      std::max({l.left_w, l.control_x + l.type_w + 1, l.control_x + l.name_w + 1,
                l.control_x + 2 * l.count_w + l.rows_label_w + 2, l.p_unit_x() + l.p_unit_w + 1});
  // Upper-right panel: the toggles after the longer of their labels, the
  // gas list after its own.
  for (const char* text : {"Include in regression ", "Mixture of res. oil and inj. gas "})
    l.right_label_w = std::max(l.right_label_w, label_units(text));
  l.gas_label_w = std::max(l.gas_label_w, label_units("Injection gas "));
  std::vector<std::string> gases;
  for (int g = 1; g <= kMaxGases; ++g) gases.push_back("Gas " + fmt_i(g, 2));
  l.gas_w = std::max(l.gas_w, list_units(gases));
  l.fraction_label_w = std::max(l.fraction_label_w, label_units("mole fraction "));
  // Three rows compete here: a toggle after its label, the gas list after its label, and the
  // mixture's gas with its fraction. With the first sizes each needs 11 units.
  l.right_w = std::max({l.right_w, 1 + l.right_label_w + 2, 1 + l.gas_label_w + l.gas_w + 1,
                        1 + l.gas_w + l.fraction_label_w + l.value_w + 1});
  // The column lists above the grid's columns, the first after its row numbers.
  l.column_w = std::max(l.column_w, list_units(exp_column_titles));
  // Three units stand beside the six columns, so columns of 4 units give 3 + 24 = 27. The box then
  // takes the wider of the two upper panels (18 + 11 = 29) and the grid with a unit on each side
  // (also 29).
  l.grid_w = std::max(l.grid_w, 3 + kExpFormColumns * l.column_w);
  l.box_w = std::max({l.box_w, l.left_w + l.right_w, 1 + l.grid_w + 1});
  return l;
}

// The layout of the form on show.
form_layout shown_layout;

// The separator test's reservoir pressure entry, beside the temperature.
void add_pressure_entry(double p_atm) {
  exp_form_record& f = exp_form;
  GMSETTEXTSETTING(f.t_label, "Reservoir T & P");
  // An entry that already exists is left alone with what was typed in it. The new one is placed by
  // the layout saved in build_form, which must have run first.
  if (f.p_entry == 0) {
    double p = 0.0;
    p_to_disp(app_settings.p_unit, p_atm, p);
    const form_layout& l = shown_layout;
    f.p_entry = GMCREATEVALUEENTRY(f.upper_left, l.p_entry_x(), 4, l.value_w, 1, p, 8, 2);
    f.p_unit = GMCREATETEXTENTRY(f.upper_left, l.p_unit_x(), 4, l.p_unit_w, 1, code_unit(1));
  }
}

void remove_pressure_entry() {
  exp_form_record& f = exp_form;
  GMSETTEXTSETTING(f.t_label, "Temperature");
  GMERASEWIDGET(f.p_entry);
  GMERASEWIDGET(f.p_unit);
  // The zero handles are what tells add_pressure_entry to create the entry again, and the checks
  // and store_entries that there is no pressure to read.
  f.p_entry = f.p_unit = 0;
}

void show_value(int column, int row, int code, double v) {
  // store_entries reads the cell text back, so the decimals chosen here also set the precision of
  // a value that is opened and stored again. A code outside the table gets two.
  const int decimals = code >= 1 && code <= kExpCodes ? exp_column_decimals[code - 1] : 2;
  GMSETCELLSETTING(exp_form.grid, column, row, std::string(trim(fmt_f(to_display(code, v), 0, decimals))));
}

void build_form(int parent, std::string_view name) {
  exp_form_record& f = exp_form;
  shown_layout = layout_form(name);
  const form_layout& l = shown_layout;
  // Positions and sizes from here on are in grid units. The mode stays on while the form is open,
  // as type_chosen may still add the pressure entry, and close_form turns it off.
  GMSETGUIGRIDMODE(1);
  f.box = GMCREATECOMPLEXDIALOGUEBOX(parent, 2, 5, l.box_w, 24, "Experimental data form",
                                     "MSML1008", kExpFormClose);
  f.panel = GMCREATEPANEL(f.box, 0, 0, l.box_w, 24);
  f.upper_left = GMCREATEPANEL(f.panel, 0, 0, l.left_w, 6);
  f.upper_right = GMCREATEPANEL(f.panel, l.left_w, 0, l.right_w, 6);

  const int ul = f.upper_left;
  const int x = l.control_x;
  GMCREATETEXTENTRY(ul, 1, 1, l.label_w, 1, "Type of experiment ");
  f.type_list = GMCREATECOMBOBOX(ul, x, 1, l.type_w, 1, kExpFormTypeList);
  for (const std::string& name : exp_type_names) GMSETLISTENTRY(f.type_list, 0, 0, name);
  GMCREATETEXTENTRY(ul, 1, 2, l.label_w, 1, "Name of experiment ");
  f.name_entry = GMCREATETEXTENTRY(ul, x, 2, l.name_w, 1, "Name ", 40, GTEXT_EDIT);
  GMCREATETEXTENTRY(ul, 1, 3, l.label_w, 1, "Number of columns ");
  f.cols_list = GMCREATECOMBOBOX(ul, x, 3, l.count_w, 1, kExpFormColsList);
  fill_number_list(f.cols_list, kExpCodes);
  const int rows_label_x = x + l.count_w + 1;
  GMCREATETEXTENTRY(ul, rows_label_x, 3, l.rows_label_w, 1, "Number of rows ");
  f.rows_list =
      GMCREATECOMBOBOX(ul, rows_label_x + l.rows_label_w, 3, l.count_w, 1, kExpFormRowsList);
  // Only the rows the grid has.
  fill_number_list(f.rows_list, kExpFormRows);
  f.t_label = GMCREATETEXTENTRY(ul, 1, 4, l.label_w, 1, "Temperature ");
  f.t_entry = GMCREATEVALUEENTRY(ul, x, 4, l.value_w, 1, 0.0, 8, 2);
  f.t_unit = GMCREATETEXTENTRY(ul, l.t_unit_x(), 4, l.t_unit_w, 1, code_unit(16));

  const int ur = f.upper_right;
  const int toggle_x = 1 + l.right_label_w;
  GMCREATETEXTENTRY(ur, 1, 1, l.right_label_w, 1, "Include in regression ");
  f.regression_toggle = GMCREATETOGGLEBUTTON(ur, toggle_x, 1, 1, 1, "", kExpFormRegression);
  GMCREATETEXTENTRY(ur, 1, 2, l.gas_label_w, 1, "Injection gas ");
  f.gas_list = GMCREATECOMBOBOX(ur, 1 + l.gas_label_w, 2, l.gas_w, 1, kExpFormGasList);
  fill_gas_list(f.gas_list);
  // Both gas lists start disabled. This one is enabled for types 4 and 5, the mixture's list and
  // fraction by the mixture toggle.
  GMSETWIDGETSTATUS(f.gas_list, 0);
  GMCREATETEXTENTRY(ur, 1, 3, l.right_label_w, 1, "Mixture of res. oil and inj. gas ");
  f.mixture_toggle = GMCREATETOGGLEBUTTON(ur, toggle_x, 3, 1, 1, "", kExpFormMixture);
  f.mix_gas_list = GMCREATECOMBOBOX(ur, 1, 4, l.gas_w, 1);
  fill_gas_list(f.mix_gas_list);
  GMSETWIDGETSTATUS(f.mix_gas_list, 0);
  GMCREATETEXTENTRY(ur, 1 + l.gas_w, 4, l.fraction_label_w, 1, "mole fraction ");
  f.mix_fraction =
      GMCREATEVALUEENTRY(ur, 1 + l.gas_w + l.fraction_label_w, 4, l.value_w, 1, 0.0, 8, 4);
  GMSETWIDGETSTATUS(f.mix_fraction, 0);

  for (int j = 1; j <= kExpFormColumns; ++j) {
    // Column j reports kExpFormFirstColumnList + j - 1, which the event loop turns back into j.
    // The codes after the first must therefore stay free for the other columns.
    f.column_lists(j) = GMCREATECOMBOBOX(f.panel, 2 + l.column_w * (j - 1), 6, l.column_w, 1,
                                         kExpFormFirstColumnList + j - 1);
    for (const std::string& title : exp_column_titles) GMSETLISTENTRY(f.column_lists(j), 0, 0, title);
    // A list shows a property only once one is chosen: an unchosen column
    // has no unit to show above it.
    GMSETLISTENTRY(f.column_lists(j), 2, 0);
  }
  f.grid = GMCREATETEXTARRAY(f.panel, 1, 7, l.grid_w, 14, kExpFormColumns, kExpFormRows, 0, 0,
                             "A|B|C|D|E|F|", "*digits");
  // Each grid column under its column list.
  CellAttribs column;
  // Cell widths are given in pixels, unlike the widgets' grid units, so the column width is
  // multiplied by the size of a unit.
  column.width = l.column_w * grid_unit_px();
  for (int j = 1; j <= kExpFormColumns; ++j) GMSETCELLATTRIBS(f.grid, j, 0, column);
  // Centres the buttons, whose places are laid out for a box of 29 units. There the shift is 0,
  // with OK at 11 and Cancel at 15; a box of 35 shifts both by 3.
  const int buttons_x = (l.box_w - 29) / 2;
  GMCREATEPUSHBUTTON(f.panel, buttons_x + 11, 22, 3, 1, "OK", "", kExpFormOk);
  GMCREATEPUSHBUTTON(f.panel, buttons_x + 15, 22, 3, 1, "Cancel", "", kExpFormCancel);
  init_exp_cell_formats();
}

void fill_existing(int k) {
  exp_form_record& f = exp_form;
  const exp_record& r = exp_records(k);
  // Set before set_exp_cell_formats is called below, because the locks of a separator test depend
  // on the type.
  f.type = r.type;
  choose(f.type_list, r.type);
  if (r.type == 4 || r.type == 5) GMSETWIDGETSTATUS(f.gas_list, 1);
  if (r.type == kSeparatorTest) add_pressure_entry(r.p);
  double t = 0.0;
  temp_to_disp(app_settings.t_unit, r.t, t);
  GMSETVALUESETTING(f.t_entry, t);
  if (r.gas >= 1) choose(f.gas_list, r.gas);
  GMSETTOGGLESWITCH(f.regression_toggle, r.in_regression ? 1 : 0);
  if (r.is_mixture) {
    GMSETTOGGLESWITCH(f.mixture_toggle, 1);
    choose(f.mix_gas_list, r.mix_gas);
    GMSETVALUESETTING(f.mix_fraction, r.mix_fraction);
    GMSETWIDGETSTATUS(f.mix_gas_list, 1);
    GMSETWIDGETSTATUS(f.mix_fraction, 1);
  }
  // The full counts are kept even when they exceed the grid, while the loops below stop at its
  // edge. Such a record is opened read-only, so the clipped view is not stored.
  f.cols = r.cols;
  f.rows = r.rows;
  choose(f.cols_list, r.cols);
  choose(f.rows_list, r.rows);
  GMSETTEXTSETTING(f.name_entry, r.name);
  for (int j = 1; j <= r.cols && j <= kExpFormColumns; ++j) {
    f.codes(j) = r.col_code(j);
    choose(f.column_lists(j), r.col_code(j));
  }
  set_exp_cell_formats(f.cols, f.rows);
  for (int j = 1; j <= r.cols && j <= kExpFormColumns; ++j)
    for (int i = 1; i <= r.rows && i <= kExpFormRows; ++i) show_value(j, i, r.col_code(j), r.table(i, j));
}

void fill_new() {
  exp_form_record& f = exp_form;
  f.type = 1;
  choose(f.type_list, 1);
  GMSETVALUESETTING(f.t_entry, app_settings.task_t);
  f.cols = 3;
  f.rows = 10;
  choose(f.cols_list, 3);
  choose(f.rows_list, 10);
  // A new experiment starts as type 1 with ten rows and columns for codes 1, 4 and 5. These are
  // only proposals in the form; no record exists yet.
  const int codes[] = {1, 4, 5};
  for (int j = 1; j <= 3; ++j) {
    f.codes(j) = codes[j - 1];
    choose(f.column_lists(j), codes[j - 1]);
  }
  set_exp_cell_formats(f.cols, f.rows);
}

void type_chosen() {
  exp_form_record& f = exp_form;
  const int s = chosen_entry(f.type_list);
  f.type = s;
  // Removed whatever the type was before. A separator test gets the entry back below, filled from
  // the stored pressure and not from what was typed.
  remove_pressure_entry();
  struct Preset {
    int cols = 0, rows = 0;
    std::vector<int> codes;
  };
  Preset preset;
  switch (s) {
    case 4: preset = {2, 5, {7, 2}}; break;
    case 5: preset = {1, 1, {6}}; break;
    case kSeparatorTest: {
      // The temperature entry keeps what was typed; it becomes the
      // reservoir temperature.
      preset = {4, 5, {16, 1, 8, 9}};
      add_pressure_entry(exp_records(f.target).p);
      break;
    }
    default: break;
  }
  GMSETWIDGETSTATUS(f.gas_list, s == 4 || s == 5 ? 1 : 0);
  // Types without a preset leave the counts and column codes as they were chosen.
  if (!preset.codes.empty()) {
    f.cols = preset.cols;
    f.rows = preset.rows;
    choose(f.cols_list, f.cols);
    choose(f.rows_list, f.rows);
    for (int j = 1; j <= kExpFormColumns; ++j) {
      // Columns beyond the preset get code 0 and an empty list. For type 4, columns 1 and 2 take
      // codes 7 and 2 and columns 3 to 6 are cleared.
      f.codes(j) = j <= int(preset.codes.size()) ? preset.codes[std::size_t(j - 1)] : 0;
      if (f.codes(j) >= 1)
        choose(f.column_lists(j), f.codes(j));
      else
        GMSETLISTENTRY(f.column_lists(j), 2, 0);
    }
    set_exp_cell_formats(f.cols, f.rows);
  }
  rebuild_headers();
}

void error_box(std::string_view text) {
  GMDISPLAYMESSAGEBOX("Error in data set", text, BOX_ICON_ERROR, 0);
}

// The Bo and Rs of a separator test are typed in its last row; the cells
// above are locked.
bool separator_total_only(int type, int c, int r, int j, int i) {
  // Goes by column position, not by code. With the preset of 4 columns and 5 rows, columns 3 and 4
  // are locked in rows 1 to 4 and open in row 5; a test of one row locks nothing.
  return type == kSeparatorTest && c > 2 && r > 1 && j >= 3 && i <= r - 1;
}

std::string cell_text(int column, int row) {
  std::string text;
  double shown = 0.0;
  GMENQCELLSETTING(exp_form.grid, column, row, shown, text);
  return text;
}

// A cell holds one number: "1,115" or "1.2 x" is no value at all.
bool cell_value(int column, int row, double& v) { return read_number(cell_text(column, row), v); }

// "Error in input data (Rel. vol.) in row 3" and what is wrong with the text.
void bad_cell_box(int column, int row) {
  const int code = exp_form.codes(column);
  const std::string title =
      code >= 1 && code <= kExpCodes ? std::string(trim_blanks(exp_column_titles[code - 1])) : "";
  error_box(
      bad_number_message("(" + title + ") in row " + std::to_string(row), cell_text(column, row)));
}

// A value entry holding a text that is no number is named; true when it was.
bool bad_entry(int entry, std::string_view what) {
  std::string text;
  // A handle of 0 is an entry that is not on the form, so there is nothing to refuse.
  if (entry == 0 || !GMENQBADENTRY(entry, text)) return false;
  error_box(bad_number_message("(" + std::string(what) + ")", text));
  return true;
}

// A typed value outside what the form takes is refused with its range; the
// entry keeps it. The temperature's bound is in the display unit; below it
// "Select relevant temperature" refuses what is too cold. A reservoir
// pressure has no bound above: the simulations take any.
bool out_of_range(int entry, std::string_view what) {
  double v = 0.0;
  GMENQVALUESETTING(entry, v);
  std::string fault;
  // The handle decides which limit applies, and any other entry passes. The limits themselves are
  // accepted: 1000 for the temperature and 0 for the pressure.
  if (entry == exp_form.t_entry && v > kFormMaxTemperature)
    fault = "\"" + message_number(v) + "\" is above " + message_number(kFormMaxTemperature) + " " +
            std::string(shown_unit(unit_kind::temperature)) +
            ", the highest temperature the form takes";
  else if (entry == exp_form.p_entry && v < 0.0)
    fault = "\"" + message_number(v) + "\" is below 0: a reservoir pressure is 0 or more";
  if (fault.empty()) return false;
  error_box(input_fault_message("(" + std::string(what) + ")", fault));
  return true;
}

// The seven checks of OK, in order; false after showing the first that fails.
bool entries_pass() {
  const exp_form_record& f = exp_form;
  if (f.type < 1) return error_box("Select type of experiment"), false;
  if (f.cols < 1) return error_box("Select number of columns"), false;
  if (f.rows < 1) return error_box("Select number of rows"), false;
  // The column list offers counts beyond the six grid columns. The test on j comes first, so a
  // larger count is refused before its code is looked up past the last column.
  for (int j = 1; j <= f.cols; ++j)
    if (j > kExpFormColumns || f.codes(j) < 1) return error_box("Select properties for each column"), false;
  // Text that is no number has to be caught before the range tests, which see only the number the
  // entry returns and not what was typed.
  if (bad_entry(f.t_entry, "Temperature")) return false;
  if (f.type == kSeparatorTest && bad_entry(f.p_entry, "Pressure")) return false;
  if (out_of_range(f.t_entry, "Temperature")) return false;
  if (f.type == kSeparatorTest && f.p_entry != 0 && out_of_range(f.p_entry, "Pressure"))
    return false;
  double t_disp = 0.0, t_k = 0.0;
  GMENQVALUESETTING(f.t_entry, t_disp);
  temp_from_disp(app_settings.t_unit, t_disp, t_k);
  // 173.15 K is -100 °C. The small tolerance lets exactly -100 pass when the conversion rounds
  // just below the limit, and the negated comparison also refuses a value that is not a number.
  if (!(t_k >= 173.15 - 1e-9)) return error_box("Select relevant temperature"), false;
  for (int j = 1; j <= f.cols; ++j)
    for (int i = 1; i <= f.rows; ++i) {
      double v = 0.0;
      // A locked cell cannot be filled, so it is not asked for.
      if (i <= kExpFormRows && separator_total_only(f.type, f.cols, f.rows, j, i)) continue;
      // The row test stands first so that no cell outside the grid is read. An empty cell gets its
      // own message here; only a filled one goes on to be read as a number.
      if (i > kExpFormRows || trim(cell_text(j, i)).empty())
        return error_box("Please input data in all rows and columns"), false;
      if (!cell_value(j, i, v)) return bad_cell_box(j, i), false;
    }
  int mixture = 0;
  GMENQTOGGLESWITCH(f.mixture_toggle, mixture);
  if (mixture != 0) {
    if (bad_entry(f.mix_fraction, "mole fraction")) return false;
    double fraction = 0.0;
    GMENQVALUESETTING(f.mix_fraction, fraction);
    if (fraction > 1.0 || fraction < 0.0) return error_box("mole fraction of gas > 1 or < 0"), false;
  }
  return true;
}

// Expects entries_pass to have succeeded, since it checks nothing itself. For a new experiment k
// is set to the new record's number, which the caller of the form receives.
void store_entries(int& k) {
  const exp_form_record& f = exp_form;
  const bool is_new = k < 1;
  // Stays within the store because exp_entry_grid refuses to open a new form once the store is
  // full.
  if (is_new) k = ++exp_count;
  exp_record& r = exp_records(k);
  r.type = f.type;
  std::string name;
  GMENQTEXTSETTING(f.name_entry, name);
  // Cut to 40 characters first and trimmed afterwards, so blanks left at the cut go too. A name of
  // blanks only becomes "No name".
  name = std::string(trim_blanks(name.substr(0, std::min<std::size_t>(40, name.size()))));
  r.name = trim(name).empty() ? "No name" : name;
  // Cleared first, so that turning the toggle off removes an earlier mixture. mix_gas then keeps
  // its old number, which fill_existing reads only when is_mixture is set.
  r.is_mixture = false;
  r.mix_fraction = 0.0;
  int mixture = 0;
  GMENQTOGGLESWITCH(f.mixture_toggle, mixture);
  if (mixture != 0) {
    GMENQVALUESETTING(f.mix_fraction, r.mix_fraction);
    r.mix_gas = chosen_entry(f.mix_gas_list);
    r.is_mixture = true;
  }
  double v = 0.0;
  GMENQVALUESETTING(f.t_entry, v);
  temp_from_disp(app_settings.t_unit, v, r.t);
  // For the other types the record's pressure is left as it was.
  if (f.type == kSeparatorTest && f.p_entry != 0) {
    GMENQVALUESETTING(f.p_entry, v);
    p_from_disp(app_settings.p_unit, v, r.p);
  }
  r.rows = f.rows;
  r.cols = f.cols;
  for (int j = 1; j <= f.cols; ++j) {
    r.col_code(j) = f.codes(j);
    for (int i = 1; i <= f.rows; ++i) {
      // An empty locked cell of a separator test holds 0.
      if (!cell_value(j, i, v)) v = 0.0;
      r.table(i, j) = from_display(f.codes(j), v);
    }
  }
  int on = 0;
  GMENQTOGGLESWITCH(f.regression_toggle, on);
  r.in_regression = on != 0;
  // Taken for every type, even where the list is disabled: the preselected first gas is then
  // stored as 1, or 0 when there are no gases.
  r.gas = chosen_entry(f.gas_list);
  r.in_use = true;

  // The tree entry.
  if (is_new) {
    // Both codes are the record number added to a fixed base, which keeps them distinct between
    // experiments. They are set even without a tree root, while the entry itself needs one.
    exp_tree.code1(k) = kExpFirstCode + k;
    exp_tree.code2(k) = kExpSecondCode + k;
    if (exp_tree.root != 0)
      exp_tree.entry(k) =
          GMCREATETREEENTRY(exp_tree.root, -2, exp_tree_label(k), exp_tree.code1(k), exp_tree.code2(k));
  } else {
    GMSETTREEVIEWLABEL(exp_tree.entry(k), exp_tree_label(k));
  }
  GMTREEVIEWACTION(exp_tree.root, 2);
}

void close_form() {
  update_simulate_entry();
  GMERASEWIDGET(exp_form.box);
  exp_form.box = 0;
  // Both ways out of the event loop, OK and Cancel, end in close_form, so the grid mode set by
  // build_form does not outlast the form.
  GMSETGUIGRIDMODE(0);
}

// An experiment the form cannot show whole (more than 25 rows or 6
// columns) is shown read-only: OK then stores nothing.
bool too_large(int k) {
  // The test on k comes first because a new experiment has no record to look at.
  return k >= 1 && (exp_records(k).rows > kExpFormRows || exp_records(k).cols > kExpFormColumns);
}

}  // namespace

void set_exp_cell_formats(int c, int r) {
  const exp_form_record& f = exp_form;
  CellAttribs normal;
  normal.code = 10;
  normal.editable = 1;
  CellAttribs locked;
  locked.code = 12;
  locked.editable = 0;
  // Normal attributes are set first through index 0, 0 and the locks laid over them. In the other
  // order cells locked for smaller counts would not stay open or locked as the new counts ask.
  GMSETCELLATTRIBS(f.grid, 0, 0, normal);
  for (int j = 1; j <= kExpFormColumns; ++j) {
    // Lists beyond the chosen count are disabled but keep their selection and code, so raising the
    // count again brings the property back.
    GMSETWIDGETSTATUS(f.column_lists(j), j <= c ? 1 : 0);
    for (int i = 1; i <= kExpFormRows; ++i) {
      if (j > c || i > r || separator_total_only(f.type, c, r, j, i))
        GMSETCELLATTRIBS(f.grid, j, i, locked);
    }
  }
}

void init_exp_cell_formats() { set_exp_cell_formats(kExpFormColumns, kExpFormRows); }

// k below 1 asks for a new experiment, otherwise k is the record to edit. It changes only when a
// new one is stored; after Cancel it is what the caller passed.
void exp_entry_grid(int parent, int& k) {
  if (k < 1 && exp_count >= EXP_CAPACITY) {
    GMDISPLAYINFOBOX("Experimental data form",
                     "The project holds 40 experiments, the most it can keep. Delete one "
                     "before adding another.");
    return;
  }
  rewrite_unit_labels();
  exp_form = exp_form_record{};
  // The record the form will write to: with 7 experiments stored, a new one has target 8.
  // type_chosen takes the separator pressure from it.
  exp_form.target = k >= 1 ? k : exp_count + 1;
  build_form(parent, k >= 1 ? std::string_view(exp_records(k).name) : std::string_view("Name "));
  const bool read_only = too_large(k);
  if (k >= 1)
    fill_existing(k);
  else
    fill_new();
  // Has to follow the filling, which sets the column codes the headers are made from.
  rebuild_headers();
  if (read_only)
    GMDISPLAYINFOBOX("Experimental data form",
                     "This experiment has more rows or columns than the form can show. It is "
                     "shown as far as it fits and cannot be changed here.");
  GMDRAWWINDOW(exp_form.box);

  // Codes not handled below, such as the regression toggle or a gas list, just go round again;
  // their state is read from the widgets at OK.
  for (;;) {
    const int code = GMACTION();
    exp_form_record& f = exp_form;
    if (code == kExpFormCancel || code == kExpFormClose) break;
    if (code == kExpFormOk) {
      if (read_only) break;
      // After a refusal the form stays open with its entries, so the user can correct the one that
      // was named.
      if (!entries_pass()) continue;
      store_entries(k);
      break;
    }
    if (code == kExpFormTypeList) {
      type_chosen();
    } else if (code == kExpFormRowsList) {
      // A new count only changes which cells are locked. No cell text is cleared here, and
      // entries_pass and store_entries look only at cells within the counts.
      f.rows = chosen_entry(f.rows_list);
      set_exp_cell_formats(f.cols, f.rows);
    } else if (code == kExpFormColsList) {
      f.cols = chosen_entry(f.cols_list);
      set_exp_cell_formats(f.cols, f.rows);
    } else if (code >= kExpFormFirstColumnList && code < kExpFormFirstColumnList + kExpFormColumns) {
      const int j = code - kExpFormFirstColumnList + 1;
      // Choosing another property does not convert the numbers already typed in the column. At OK
      // they are read in the display unit of the new code.
      f.codes(j) = chosen_entry(f.column_lists(j));
      rebuild_headers();
    } else if (code == kExpFormMixture) {
      int on = 0;
      GMENQTOGGLESWITCH(f.mixture_toggle, on);
      GMSETWIDGETSTATUS(f.mix_gas_list, on != 0 ? 1 : 0);
      GMSETWIDGETSTATUS(f.mix_fraction, on != 0 ? 1 : 0);
    }
  }
  close_form();
}

}  // namespace varnok
