// The widgets of the characterization wizard: built when it opens, copied
// into char_wizard before each action and refreshed from it after.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "characterization/char_input.h"
#include "characterization/char_wizard.h"
#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "platform/gui_kit.h"
#include "project/characterization_section.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"

namespace varnok {

// Filled in a single assignment at the end of build(), once all three pages exist. tear_down()
// leaves the old numbers in place.
char_wizard_handles char_wizard_widgets;

namespace {

namespace cc = char_code;

// Holds the widget handles together with two copies of char_wizard that serve different
// comparisons. The copy in read is taken after the controls are copied in and before the action
// runs, so a difference from it is the action's own work. The copy in written is what the last
// write_out() left on screen, so a difference from it may also come from the user's typing.
struct wizard_view {
  int box = 0, tab_box = 0;
  // Slot 0 stays empty so that the page numbers 1 to 3 index the array directly.
  int pages[4] = {0, 0, 0, 0};
  // Step 1.
  int eos_list = 0, kij_toggle = 0, nplus_entry = 0, chrom_toggle = 0, nchrom_entry = 0;
  int use_chrom_toggle = 0, method_box = 0, split_box = 0;
  int pedersen_1989 = 0, whitson = 0, pedersen_2002 = 0, equal_mass = 0, quadrature = 0;
  // Step 2.
  int grid = 0;
  // Step 3.
  int last_list = 0, user_field = 0, total_list = 0, prog_field = 0;
  // One slot longer than the row count, because rows are counted from 1 here while char_row_names
  // is read at k - 1.
  int names[kCharGroupRows + 1] = {};
  int entries[kCharGroupRows + 1] = {};
  // What the widgets show, so that only changes are written.
  int shown_page = 1, timer_period = 0, last_list_entries = -1;
  bool keys_bound = false;
  int active_col = 0, active_row = 0;
  char_wizard_state written;
  char_wizard_state read;  // as the controls stood before the action
  bool all = true;         // the next write sets every control
  // False until the first write_grid(), so that a new grid is written even if it happens to equal
  // the default state held in written.
  bool grid_written = false;
  // Cells whose text is no number: they keep it as typed, and the page's
  // buttons refuse to read the grid until it is corrected.
  Mat<bool, kCharGridCols, kCharGridRows> bad;
};
wizard_view wizard_shown;  // what the wizard's controls show now

int toggle_on(int toggle) {
  int on = 0;
  GMENQTOGGLESWITCH(toggle, on);
  return on;
}

int int_value(int entry) {
  int v = 0;
  GMENQVALUESETTING(entry, v);
  return v;
}

int list_selection(int list) {
  int entries = 0, state = 0, selected = 0;
  GMENQLISTSTATUS(list, entries, state, selected);
  return selected;
}

// The cell's format, or the shortest text that gives the value back when
// the format has no room for it: a value shows whole, never as asterisks.
std::string cell_text(int col, double v) {
  // Column 5 gets three decimals and the other columns five, in eight places. A value of 100 with
  // five decimals needs nine places and comes back as asterisks, so the loop below tries "%.6g"
  // and gives "100". For 123.4567 six digits give 123.457, which does not read back equal, and
  // seven digits do. Seventeen digits are enough for any finite double, so the loop need not go
  // further.
  std::string text = fmt_f(v, 8, col == 5 ? 3 : 5);
  if (text.find('*') == std::string::npos) return text;
  char buffer[32];
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
    if (std::strtod(buffer, nullptr) == v) break;
  }
  return buffer;
}

// One finite number and nothing else, as every grid of the program reads it.
bool cell_number(std::string_view text, double& value) { return read_number(text, value); }

// Text that is empty and text of spaces alone both count as blank; a tab does not.
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Removes leading spaces and leaves trailing ones. Text of nothing but spaces becomes empty, which
// the callers' messages rely on to tell that a row has no name.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// "Error in input data (z) for CO2": the column's quantity and the row's name.
void bad_cell_message(int col, int row) {
  // Indexed by the grid column itself, so the name columns 1 and 3 and the unused index 0 need
  // empty places. A new numeric column needs its label here and its number in the column lists of
  // read_grid_cells() and refuse_bad_cell().
  static const char* const labels[] = {"", "", "(z)", "", "(z)", "(Mw)", "(Density)"};
  const char_wizard_state& w = char_wizard;
  // Column 2 belongs to the names on the left, and columns 4 to 6 share the names on the right.
  const auto& names = col == 2 ? w.left_names : w.right_names;
  const std::string name = trimmed(names[static_cast<std::size_t>(row - 1)]);
  GMDISPLAYMESSAGEBOX("Input error",
                      std::string("Error in input data ") + labels[col] +
                          (name.empty() ? "" : " for " + name) + "|Please correct and retry",
                      BOX_ICON_ERROR, 0);
}

// Each control is created with its code from char_code, which is what GMACTION() later hands to
// the main loop. The method and split toggles get no starting state here; the first write_out()
// sets them from char_wizard. The two carbon number entries accept practically any number, so
// limits on them have to be applied by the action that uses them.
void build_step1(int page) {
  wizard_view& v = wizard_shown;
  const char_wizard_state& w = char_wizard;
  GMCREATEPANEL(page, 10, 5, 570, 55, "Select Equation of State");
  v.eos_list = GMCREATECOMBOBOX(page, 20, 25, 220, 24, cc::eos);
  for (const std::string& name : fluid.eos_names) GMSETLISTENTRY(v.eos_list, 0, 0, name);
  // The clamp turns a position outside the list's range into the nearest end, so 0 selects entry 1
  // and 9 selects entry 4.
  GMSETLISTENTRY(v.eos_list, 2, std::clamp(w.eos_selected, 1, 4));
  v.kij_toggle = GMCREATETOGGLEBUTTON(page, 260, 25, 250, 24, "Use non-zero interactions", cc::kij,
                                      w.kij_on ? 1 : 0);
  GMCREATEPANEL(page, 10, 65, 570, 110, "Specify Available Data");
  const int a = GMCREATETEXTENTRY(page, 20, 85, 300, 22, "Carbon number of plus fraction (nplus):");
  GMSETWIDGETHELP(a, "Carbon number of plus-fraction from the compositional analysis");
  v.nplus_entry =
      GMCREATEVALUEENTRY(page, 330, 85, 60, 22, w.nplus_entry, 4, 0, -1e300, 1e300, cc::nplus);
  const int b = GMCREATETEXTENTRY(page, 20, 108, 300, 22, "Compositions beyond the plus fraction");
  GMSETWIDGETHELP(b,
                  "Check if compositional data (molefractions) are |available for TBP cuts "
                  "above the plus-fraction");
  v.chrom_toggle = GMCREATETOGGLEBUTTON(page, 330, 108, 24, 22, "", cc::chrom, w.chrom_on ? 1 : 0);
  GMCREATETEXTENTRY(page, 20, 131, 300, 22, "Max. carbon number in the chromatographic data");
  v.nchrom_entry =
      GMCREATEVALUEENTRY(page, 330, 131, 60, 22, w.nchrom_entry, 4, 0, -1e300, 1e300, cc::nchrom);
  GMCREATETEXTENTRY(page, 20, 154, 300, 22, "Use chromatographic data in distribution function");
  v.use_chrom_toggle =
      GMCREATETOGGLEBUTTON(page, 330, 154, 24, 22, "", cc::use_chrom, w.use_chrom_on ? 1 : 0);
  v.method_box = GMCREATERADIOBOX(page, 10, 180, 570, 95, "Select Characterization Method");
  v.pedersen_1989 = GMCREATETOGGLEBUTTON(
      v.method_box, 10, 20, 550, 22,
      "Pedersen (1989)/Knudsen and Stenby (1996): Light/medium reservoir fluids.",
      cc::pedersen_1989);
  v.whitson = GMCREATETOGGLEBUTTON(v.method_box, 10, 44, 550, 22,
                                   "Whitson and Brule (2000): Light to heavy reservoir fluids",
                                   cc::whitson);
  v.pedersen_2002 = GMCREATETOGGLEBUTTON(
      v.method_box, 10, 68, 550, 22,
      "Pedersen (2002): Recommended for heavy oils and HT/HP fluids.", cc::pedersen_2002);
  v.split_box = GMCREATERADIOBOX(page, 10, 280, 570, 50, "Select split of C7+ fraction");
  v.equal_mass = GMCREATETOGGLEBUTTON(v.split_box, 10, 20, 200, 22, "Equal mass", cc::equal_mass);
  v.quadrature =
      GMCREATETOGGLEBUTTON(v.split_box, 220, 20, 200, 22, "Quadrature points", cc::quadrature);
  GMCREATEPUSHBUTTON(page, 10, 345, 80, 26, "&Next", "Ready for next step", cc::next1);
  GMCREATEPUSHBUTTON(page, 100, 345, 80, 26, "&Cancel", "Cancel", cc::cancel);
  GMCREATEPUSHBUTTON(page, 190, 345, 80, 26, "&Load", "Load data from file", cc::load);
}

void build_step2(int page) {
  wizard_view& v = wizard_shown;
  GMDEFINEARRAYACTION(1, 1, 1);
  v.grid = GMCREATETEXTARRAY(page, 5, 5, 575, 330, kCharGridCols, kCharGridRows, 85, 22,
                             "Name|z(moles)|Name|z(moles)|Mw(g/mole)|Density(g/ccm)|", "",
                             cc::grid_other, cc::grid_select);
  CellAttribs wide;
  wide.width = 105;
  GMSETCELLATTRIBS(v.grid, 6, 0, wide);
  wide.width = 205;
  GMSETCELLATTRIBS(v.grid, 7, 0, wide);
  GMCREATEPUSHBUTTON(page, 10, 345, 80, 26, "&Next", "Ready for next step", cc::next2);
  GMCREATEPUSHBUTTON(page, 100, 345, 80, 26, "Normali&ze", "Ready for next step", cc::normalize);
  GMCREATEPUSHBUTTON(page, 190, 345, 80, 26, "&Cancel", "Cancel", cc::cancel);
  GMCREATEPUSHBUTTON(page, 280, 345, 80, 26, "&Save", "", cc::save);
  char_page_flags(2) = false;
}

// Step 3's two upper panels, sized so that their titles and the texts
// before the count fields show whole in the kit's font (never below the
// sizes first given); the window widens with them.
struct step3_layout {
  int left_width = 280;    // panel at x 5
  int user_text = 220;     // text at x 15, its field after it
  int right_x = 295;       // second panel
  int right_width = 285;
  int prog_text = 230;     // text at right_x + 10, its field after it
  int page_width = 600;
};

constexpr char kUserCountText[] = "Number of components/groups defined by user ";
constexpr char kProgCountText[] = "Number of pseudocomponents defined by program ";
constexpr char kLastGroupedTitle[] = "Select last component grouped by user";
constexpr char kTotalTitle[] = "Select total number of components in fluid description";

int shown_width(const char* text, int margin) {
  int width = 0;
  GMENQTEXTLENGTH(text, width);
  return width + margin;
}

// The sizes build on each other from left to right, so the order of the statements matters: text
// width, panel width, position of the second panel, then the page. If the measured texts all fit
// the starting sizes, the left panel still grows to 10 + 220 + 5 + 40 + 10 = 285, the second panel
// starts at 300 and is 295 wide, and the page becomes 300 + 295 + 20 = 615 rather than 600.
step3_layout step3_sizes() {
  step3_layout l;
  constexpr int kField = 40, kGap = 5, kInset = 10, kLabelMargin = 8, kTitleMargin = 24;
  l.user_text = std::max(l.user_text, shown_width(kUserCountText, kLabelMargin));
  l.left_width = std::max({l.left_width, kInset + l.user_text + kGap + kField + kInset,
                           shown_width(kLastGroupedTitle, kTitleMargin)});
  l.right_x = 5 + l.left_width + 10;
  l.prog_text = std::max(l.prog_text, shown_width(kProgCountText, kLabelMargin));
  l.right_width = std::max({l.right_width, kInset + l.prog_text + kGap + kField + kInset,
                            shown_width(kTotalTitle, kTitleMargin)});
  l.page_width = std::max(l.page_width, l.right_x + l.right_width + 20);
  return l;
}

void build_step3(int page) {
  wizard_view& v = wizard_shown;
  const step3_layout l = step3_sizes();
  GMCREATEPANEL(page, 5, 5, l.left_width, 70, kLastGroupedTitle);
  v.last_list = GMCREATECOMBOBOX(page, 15, 25, 120, 24, cc::last_grouped);
  GMCREATETEXTENTRY(page, 15, 50, l.user_text, 20, kUserCountText);
  v.user_field = GMCREATETEXTENTRY(page, 15 + l.user_text + 5, 50, 40, 20, "");
  GMCREATEPANEL(page, l.right_x, 5, l.right_width, 70, kTotalTitle);
  v.total_list = GMCREATECOMBOBOX(page, l.right_x + 10, 25, 120, 24, cc::total);
  // The numbers are added in order from 1, so the position of an entry equals the number it shows
  // and total_sel can be used as the count itself.
  for (int k = 1; k <= MAXNC; ++k) GMSETLISTENTRY(v.total_list, 0, 0, std::to_string(k));
  GMCREATETEXTENTRY(page, l.right_x + 10, 50, l.prog_text, 20, kProgCountText);
  v.prog_field = GMCREATETEXTENTRY(page, l.right_x + 10 + l.prog_text + 5, 50, 40, 20, "");
  GMCREATEPANEL(page, 5, 80, l.page_width - 25, 260, "Group components into pseodocomponents");
  for (int col = 0; col < 3; ++col)
    GMCREATETEXTENTRY(page, 15 + col * 190, 95, 170, 18, "Group number ");
  for (int k = 1; k <= kCharGroupRows; ++k) {
    // Rows 1 to 11 fill the first column, 12 to 22 the second and 23 to 30 the third. Row 12
    // becomes column 1, row 1, at x 205 and y 115; row 30 becomes column 2, row 8, at x 395 and y
    // 255.
    const int col = k <= 11 ? 0 : (k <= 22 ? 1 : 2);
    const int row = k <= 11 ? k : (k <= 22 ? k - 11 : k - 22);
    const int x = 15 + col * 190, y = 95 + row * 20;
    v.names[k] =
        GMCREATETEXTENTRY(page, x, y, 100, 18, char_row_names[static_cast<std::size_t>(k - 1)]);
    // Rows 1 to 11 accept group numbers up to 30 and raise the codes 61 to 71 when edited. Later
    // rows stop at 26 and carry code 0; their numbers reach char_wizard with the next read_back(),
    // which reads all the rows whatever the action was.
    v.entries[k] = GMCREATEVALUEENTRY(page, x + 105, y, 50, 18, k, 3, 0, 0, k <= 11 ? 30 : 26,
                                      k <= 11 ? 60 + k : 0);
  }
  GMCREATEPUSHBUTTON(page, 10, 345, 80, 26, "&Finish", "", cc::finish);
  GMCREATEPUSHBUTTON(page, 100, 345, 80, 26, "&Cancel", "", cc::cancel);
}

void build() {
  wizard_view& v = wizard_shown;
  // Starting from a fresh view also sets the flag all, so the first write_out() after this sets
  // each entry whatever read holds.
  v = wizard_view{};
  // build_step3() measures the same texts again and gets the same sizes, which keeps the box and
  // its panels in step. A change to the layout therefore belongs in step3_sizes().
  const int width = step3_sizes().page_width;
  v.box = GMCREATECOMPLEXDIALOGUEBOX(main_widgets.master, 100, 100, width, 500,
                                     "Characterization of a Reservoir Fluid", "", cc::close);
  v.tab_box = GMCREATETABDIALOGUEBOX(v.box, 0, 0, width, 460, cc::page);
  const char* titles[3] = {"  Step 1:  ", "  Step 2:  ", "  Step 3:  "};
  for (int p = 1; p <= 3; ++p) v.pages[p] = GMCREATEPANEL(v.tab_box, 0, 0, width, 440, titles[p - 1]);
  build_step1(v.pages[1]);
  build_step2(v.pages[2]);
  build_step3(v.pages[3]);
  // The values are matched to the fields of char_wizard_handles by position alone. All of them are
  // int, so the compiler will not notice if the order here and in the struct drift apart.
  char_wizard_widgets = {v.box,          v.tab_box, v.nplus_entry, v.nchrom_entry,
                         v.chrom_toggle, v.grid,    v.last_list,   v.total_list,
                         v.entries[1]};
}

// The grid's numbers into char_wizard. A text that is no number stays in its
// cell and marks it bad; only the cell just edited says so.
void read_grid_cells(int edited_col, int edited_row) {
  wizard_view& v = wizard_shown;
  char_wizard_state& w = char_wizard;
  for (int col : {2, 4, 5, 6})
    for (int r = 1; r <= kCharGridRows; ++r) {
      // Cleared on each pass, so a corrected cell is released at the next action without further
      // work.
      v.bad(col, r) = false;
      if (!w.filled(col, r)) continue;
      double value = 0.0;
      std::string text;
      GMENQCELLSETTING(v.grid, col, r, value, text);
      // The number is taken from the text, replacing the one the kit delivered. On failure w.cell
      // keeps its former number, which write_grid() later uses to see whether the action changed
      // the cell. Blank text neither changes the number nor marks the cell.
      if (cell_number(text, value)) {
        w.cell(col, r) = value;
      } else if (!blank(text)) {
        v.bad(col, r) = true;
        // Column 0 matches no cell, so passing 0, 0 for an action that is not a grid edit marks
        // bad cells without a message.
        if (col == edited_col && r == edited_row) bad_cell_message(col, r);
      }
    }
}

// The first bad cell is named and made the current cell on step 2; true
// when there was one, and the action that would read the grid is refused.
bool refuse_bad_cell() {
  const wizard_view& v = wizard_shown;
  char_wizard_state& w = char_wizard;
  // Goes down one column before starting the next, so with bad cells at column 4, row 1 and column
  // 2, row 9 the latter is named first.
  for (int col : {2, 4, 5, 6})
    for (int r = 1; r <= kCharGridRows; ++r)
      if (v.bad(col, r)) {
        bad_cell_message(col, r);
        // This just sets the target in char_wizard; the caller must run write_out() afterwards to
        // turn the page and move the selection.
        w.page = 2;
        w.cur_col = col;
        w.cur_row = r;
        return true;
      }
  return false;
}

// A group number that is no number, or outside its entry's range, is named
// and step 3 shown; true when there was one, and Finish or Save is refused
// rather than run on the number shown before.
bool refuse_bad_group_entry() {
  const wizard_view& v = wizard_shown;
  for (int k = 1; k <= kCharGroupRows; ++k) {
    const std::string name = trimmed(std::string(char_row_names[static_cast<std::size_t>(k - 1)]));
    if (refuse_bad_entry(v.entries[k], "(Group number) for " + name)) {
      char_wizard.page = 3;
      return true;
    }
  }
  return false;
}

// Must be asked after read_back(), because for the page code char_wizard.page has to be the tab
// the user has just turned to. Load, Cancel and closing are not listed, so a bad cell does not
// hold them up.
bool reads_grid(int code) {
  return code == cc::next2 || code == cc::normalize || code == cc::save || code == cc::finish ||
         (code == cc::page && char_wizard.page == 3);
}

void read_back(int edited_col, int edited_row) {
  wizard_view& v = wizard_shown;
  char_wizard_state& w = char_wizard;
  w.eos_selected = list_selection(v.eos_list);
  w.kij_on = toggle_on(v.kij_toggle) == 1;
  w.nplus_entry = int_value(v.nplus_entry);
  w.chrom_on = toggle_on(v.chrom_toggle) == 1;
  w.nchrom_entry = int_value(v.nchrom_entry);
  w.use_chrom_on = toggle_on(v.use_chrom_toggle) == 1;
  // The first toggle found on decides, in the order written here; 0 means that no method is
  // chosen.
  w.method_on = toggle_on(v.pedersen_1989)   ? cc::pedersen_1989
                : toggle_on(v.whitson)       ? cc::whitson
                : toggle_on(v.pedersen_2002) ? cc::pedersen_2002
                                             : 0;
  w.equal_mass_on = toggle_on(v.equal_mass) == 1;
  for (int p = 1; p <= 3; ++p) {
    WidgetInfo info;
    GMENQWIDGETINFO(v.pages[p], info);
    // If no page reports itself on view, w.page keeps its former number.
    if (info.on_view == 1) w.page = p;
  }
  v.shown_page = w.page;  // the user may have changed it
  // Before step 2 has been built there is nothing in the grid to read, and the bad marks stay as
  // they are.
  if (w.grid_exists) read_grid_cells(edited_col, edited_row);
  w.last_grouped_sel = list_selection(v.last_list);
  w.total_sel = list_selection(v.total_list);
  for (int k = 1; k <= kCharGroupRows; ++k) w.group_entry(k) = int_value(v.entries[k]);
}

void write_grid() {
  wizard_view& v = wizard_shown;
  const char_wizard_state& w = char_wizard;
  // Once the rows have been rebuilt, a bad text belongs to another component even if the number in
  // its place is unchanged, so a change in the names alone ends its protection.
  const bool same_rows = w.left_names == v.read.left_names && w.right_names == v.read.right_names;
  for (int r = 1; r <= kCharGridRows; ++r) {
    const std::string left = w.left_names[static_cast<std::size_t>(r - 1)];
    const std::string right = w.right_names[static_cast<std::size_t>(r - 1)];
    GMSETCELLSETTING(v.grid, 1, r, left);
    GMSETCELLSETTING(v.grid, 3, r, right);
    for (int col = 1; col <= kCharGridCols; ++col) {
      // A bad cell keeps its text unless the action gave it a new value.
      const bool keep =
          v.bad(col, r) && w.filled(col, r) && same_rows && w.cell(col, r) == v.read.cell(col, r);
      if (!keep) v.bad(col, r) = false;
      if (col != 1 && col != 3 && !keep)
        GMSETCELLSETTING(v.grid, col, r, w.filled(col, r) ? cell_text(col, w.cell(col, r)) : "");
      CellAttribs at;
      // The attributes are fetched first so that those not set below keep their values.
      GMENQCELLATTRIBS(v.grid, col, r, at);
      at.width = 0;
      at.height = 0;
      at.code = w.editable(col, r) ? 10 : 12;
      at.editable = w.editable(col, r) ? 1 : 0;
      GMSETCELLATTRIBS(v.grid, col, r, at);
    }
  }
  v.grid_written = true;
}

// Compares with what was last written, not with read, so a number the user typed counts as a
// change too. Typing .5 over another value makes the grid be rewritten and the cell show 0.50000,
// while typing 0.50 where 0.5 already stood changes nothing and stays as typed.
bool grid_changed() {
  const char_wizard_state& w = char_wizard;
  const char_wizard_state& o = wizard_shown.written;
  if (!wizard_shown.grid_written) return true;
  for (int col = 1; col <= kCharGridCols; ++col)
    for (int r = 1; r <= kCharGridRows; ++r)
      if (w.cell(col, r) != o.cell(col, r) || w.editable(col, r) != o.editable(col, r) ||
          w.filled(col, r) != o.filled(col, r))
        return true;
  return w.left_names != o.left_names || w.right_names != o.right_names;
}

void write_out() {
  wizard_view& v = wizard_shown;
  const char_wizard_state& w = char_wizard;
  GMSETLISTENTRY(v.eos_list, 2, std::clamp(w.eos_selected, 1, 4));
  GMSETTOGGLESWITCH(v.kij_toggle, w.kij_on ? 1 : 0);
  // Entries are set only where the action changed them, so that the timer
  // of step 3 never resets what is being typed.
  const auto changed = [&](int now, int before) { return v.all || now != before; };
  // The comparison is with read because it holds what the user has typed. If 7 was written and the
  // user has since typed 9, both now and read are 9 and the entry is left alone; comparing with
  // written would set it again.
  if (changed(w.nplus_entry, v.read.nplus_entry)) GMSETVALUESETTING(v.nplus_entry, w.nplus_entry);
  GMSETTOGGLESWITCH(v.chrom_toggle, w.chrom_on ? 1 : 0);
  if (changed(w.nchrom_entry, v.read.nchrom_entry))
    GMSETVALUESETTING(v.nchrom_entry, w.nchrom_entry);
  GMSETWIDGETSTATUS(v.nchrom_entry, w.nchrom_active ? 1 : 0);
  GMSETTOGGLESWITCH(v.use_chrom_toggle, w.use_chrom_on ? 1 : 0);
  GMSETTOGGLESWITCH(v.pedersen_1989, w.method_on == cc::pedersen_1989 ? 1 : 0);
  GMSETTOGGLESWITCH(v.whitson, w.method_on == cc::whitson ? 1 : 0);
  GMSETTOGGLESWITCH(v.pedersen_2002, w.method_on == cc::pedersen_2002 ? 1 : 0);
  GMSETTOGGLESWITCH(v.equal_mass, w.equal_mass_on ? 1 : 0);
  GMSETTOGGLESWITCH(v.quadrature, w.equal_mass_on ? 0 : 1);
  GMSETWIDGETSTATUS(v.quadrature, w.quadrature_active ? 1 : 0);
  if (w.grid_exists && grid_changed()) write_grid();

  // The view starts at -1, a count that cannot occur, so the list is filled on the first write.
  // Refilling empties it first, which is why the selection is set after this block.
  if (w.last_list_entries != v.last_list_entries) {
    GMSETLISTENTRY(v.last_list, -2);
    for (int k = 1; k <= w.last_list_entries; ++k)
      GMSETLISTENTRY(v.last_list, 0, 0, char_row_names[static_cast<std::size_t>(k - 1)]);
    v.last_list_entries = w.last_list_entries;
  }
  // A selection of 0 means that nothing is selected, as list_selection() returns for a list
  // without one, and is not written.
  if (w.last_grouped_sel >= 1) GMSETLISTENTRY(v.last_list, 2, w.last_grouped_sel);
  GMSETWIDGETSTATUS(v.last_list, w.last_list_active ? 1 : 0);
  if (w.total_sel >= 1) GMSETLISTENTRY(v.total_list, 2, w.total_sel);
  GMSETTEXTSETTING(v.user_field, std::to_string(w.shown_user_groups));
  GMSETTEXTSETTING(v.prog_field, std::to_string(w.shown_prog_pseudo));
  for (int k = 1; k <= kCharGroupRows; ++k) {
    if (changed(w.group_entry(k), v.read.group_entry(k)))
      GMSETVALUESETTING(v.entries[k], w.group_entry(k));
    GMSETWIDGETSTATUS(v.entries[k], w.row_active(k) ? 1 : 0);
    GMSETWIDGETSTATUS(v.names[k], w.row_active(k) ? 1 : 0);
  }

  if (w.page != v.shown_page) {
    WidgetInfo info;
    // The page's present settings are fetched so that on_view is the one field altered.
    GMENQWIDGETINFO(v.pages[w.page], info);
    info.on_view = 1;
    GMSETWIDGETINFO(v.pages[w.page], info);
    v.shown_page = w.page;
  }
  // The timer raises the same code as an edit of the group number in row 1, so the action behind
  // that code must cope with being called when nothing was typed.
  if (w.timer_period != v.timer_period) {
    GMDEFINETIMERCALLBACK(w.timer_period, cc::recount_first);
    v.timer_period = w.timer_period;
  }
  // The keys are bound once and stay bound until tear_down(), even if keys_bound in char_wizard is
  // cleared in between.
  if (w.keys_bound && !v.keys_bound) {
    GMDEFINEKEYCALLBACK(13, cc::next_cell);
    GMDEFINEKEYCALLBACK(536, cc::next_cell);
    GMDEFINEKEYCALLBACK(535, cc::previous_cell);
    v.keys_bound = true;
  }
  // Column 0 stands for no current cell. The selection is touched when the current cell has moved,
  // not on each write.
  if (w.cur_col != 0 && (w.cur_col != v.active_col || w.cur_row != v.active_row)) {
    GMSETACTIVECELL(v.grid, w.cur_col, w.cur_row);
    GMSELECTARRAYCELLS(v.grid, w.cur_col, w.cur_row, w.cur_col, w.cur_row);
    v.active_col = w.cur_col;
    v.active_row = w.cur_row;
  }
  // Taken last, when the controls and char_wizard agree, as grid_changed() compares the next state
  // with it.
  v.written = w;
  v.all = false;
}

void tear_down() {
  wizard_view& v = wizard_shown;
  // The timer and the keys are released before the box is removed, since they are not part of it
  // and would go on raising wizard codes. Clearing the timer needs no check, while the keys are
  // released if this wizard bound them.
  GMDEFINETIMERCALLBACK(0, cc::recount_first);
  if (v.keys_bound) {
    GMDEFINEKEYCALLBACK(536, 0);
    GMDEFINEKEYCALLBACK(13, 0);
    GMDEFINEKEYCALLBACK(535, 0);
  }
  GMREMOVEWINDOW(v.box);
  GMERASEWIDGET(v.box);
  v = wizard_view{};
}

}  // namespace

// The state is opened before the widgets are built because build() takes starting values from it.
// Each turn of the loop then waits for a code, copies the controls into char_wizard, keeps that
// copy in read, refuses what cannot be read, and otherwise runs the action and writes the result
// back. A new check belongs between the copy and the action.
void characterization_wizard(int& status, int characterized) {
  char_wizard_open(characterized);
  build();
  wizard_shown.shown_page = 1;
  write_out();
  GMDRAWWINDOW(wizard_shown.box);
  for (;;) {
    const int code = GMACTION();
    ActionState state;
    GMENQACTIONSTATE(state);
    const bool edit = code == cc::grid_other && state.widget == wizard_shown.grid;
    read_back(edit ? state.column : 0, edit ? state.row : 0);
    // Has to stand between read_back() and the action: earlier it would miss the user's input,
    // later the action's changes would look like typing and not be written.
    wizard_shown.read = char_wizard;
    // A close code with a reason other than 2 is dropped here, before any check or action sees it.
    if (code == cc::close && state.reason != 2) continue;
    // Group numbers are checked before the grid, so when both are wrong the user is led to step 3
    // first. write_out() is needed even on refusal, since it is what shows the page just chosen.
    if ((code == cc::finish || code == cc::save) && refuse_bad_group_entry()) {
      write_out();
      continue;
    }
    if (reads_grid(code) && refuse_bad_cell()) {
      write_out();
      continue;
    }
    // Selections are settled here and do not reach char_wizard_action(), so they cannot close the
    // wizard.
    if (code == cc::grid_select) {
      char_grid_selected(state.column, state.row, state.last_column, state.last_row);
      write_out();
      wizard_shown.active_col = char_wizard.cur_col;  // the user's own selection
      wizard_shown.active_row = char_wizard.cur_row;
      continue;
    }
    // When the action closes the wizard the controls are not refreshed again, as tear_down()
    // removes them next.
    if (char_wizard_action(code)) break;
    write_out();
  }
  tear_down();
  status = 0;
}

}  // namespace varnok
