#include "ui/kij_grid.h"

#include <array>
#include <string>

#include "core/app_settings.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "thermo/fluid_record.h"
#include "ui/crit_grid.h"
#include "ui/master_window.h"

namespace varnok {

void disp_kij(int& mode) {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  const int n = app_settings.ncomp;
  // Read back what the old grid holds
  if (tabs.kij_grid != 0 && mode < 2) get_kij_grid(mode);
  // The old grid goes
  GMERASEWIDGET(tabs.kij_grid);
  tabs.kij_grid = 0;
  // Component titles, and the widest of them
  int widest = 60;
  const std::string titles = component_titles(widest);
  // A new grid filling its page
  GMDEFINEARRAYACTION(1, 0, 0);
  const PageRoom room = page_room(tabs.kij_page, 1, 1);  // the grid uses its page
  tabs.kij_grid = GMCREATEVALUEARRAY(tabs.kij_page, 1, 1, room.width, room.height, n, n,
                                     widest + 20, 30, titles, titles, 998);
  // Cell look and the report's number format
  CellAttribs cell;
  cell.width = widest + 20;
  cell.height = 25;
  cell.code = 10;
  cell.highlight = 0;
  cell.colour = 6;
  GMSETCELLATTRIBS(tabs.kij_grid, 0, 0, cell);
  set_report_format(tabs.kij_grid);
  // The lower triangle's values, column by column
  for (int k = 1; k <= n; ++k) {
    std::array<double, 40> column{};
    for (int i = 1; i <= n; ++i) column[i - 1] = fluid.kij(i, k);
    GMSETVALUEARRAY(tabs.kij_grid, k, 1, 1, n, column.data());
  }
  // Locked cells: the diagonal and the upper part follow the lower part.
  CellAttribs locked = cell;
  locked.code = 12;
  locked.editable = 0;
  for (int k = 1; k <= n; ++k)
    for (int j = k; j <= n; ++j) GMSETCELLATTRIBS(tabs.kij_grid, j, k, locked);
  // Nothing changed yet: "Save text" off
  GMSETWIDGETSTATUS(menu_entry(kSaveTextCode), 0);
  GMSETWIDGETSTATUS(icon_bar_icon(kSaveTextCode), 0);
}

namespace {

// "(kij) for CO2 and N2": the cell's row, then its column.
void name_bad_cell(int column, int row, std::string_view text) {
  GMDISPLAYMESSAGEBOX(
      "Input error",
      bad_number_message("(kij) for " + component_label(row) + " and " + component_label(column),
                         text),
      BOX_ICON_ERROR, 0);
}

}  // namespace

namespace {

void read_kij_grid(int& status, bool tell) {
  status = 0;
  const int grid = main_widgets.tabs.kij_grid;
  const int n = app_settings.ncomp;
  CompMat& shown = fluid_shown.kij;
  int column = 0, row = 0;
  std::string text;
  if (grid != 0 && GMENQBADCELL(grid, column, row, text)) {
    status = -1;
    if (!tell) return;
    name_bad_cell(column, row, text);
    GMSETWIDGETSTATUS(main_widgets.tabs.kij_page, 1);
    GMSETACTIVECELL(grid, column, row);
    return;
  }
  if (grid != 0) {
    for (int k = 1; k <= n; ++k) {
      std::array<double, 40> column{};
      GMENQVALUEARRAY(grid, k, 1, 1, n, column.data());
      for (int i = 1; i <= n; ++i) shown(i, k) = column[i - 1];
    }
  }
  // Row k := column k, in ascending k: the lower part wins.
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= n; ++j) shown(k, j) = shown(j, k);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) fluid.kij(i, j) = shown(i, j);
}

}  // namespace

void get_kij_grid(int& status) { read_kij_grid(status, true); }
void get_kij_grid_quietly(int& status) { read_kij_grid(status, false); }

void on_kij_cell_edited() {
  const int grid = main_widgets.tabs.kij_grid;
  const int n = app_settings.ncomp;
  ActionState state;
  GMENQACTIONSTATE(state);
  const int c = state.column, r = state.row;
  if (grid == 0 || c < 1 || c > n || r < 1 || r > n) return;
  // The value as typed: the cell shows it rounded.
  double v = 0.0, shown = 0.0;
  std::string text;
  GMENQCELLSETTING(grid, c, r, v, text);
  if (!read_number(text, shown)) {
    name_bad_cell(c, r, text);
    return;
  }
  fluid.kij(r, c) = v;
  fluid.kij(c, r) = v;
  fluid_saved.kij(r, c) = v;
  fluid_saved.kij(c, r) = v;
  GMSETCELLSETTING(grid, r, c, v);
  // After the last row the cursor stays on the edited cell.
  GMSETACTIVECELL(grid, c, r < n ? r + 1 : r);
}

}  // namespace varnok
