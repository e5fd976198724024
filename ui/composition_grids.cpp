#include "ui/composition_grids.h"

#include <array>
#include <cmath>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "platform/gui_kit.h"
#include "stores/main_widgets.h"
#include "ui/crit_grid.h"
#include "ui/master_window.h"

namespace varnok {

namespace {

constexpr double kHighlightBelow = 1e-6;

enum class feed_grid { gas, oil, water };

struct grid_kind {
  int& grid;
  int page;
  int count;
  Mat<double, 40, kFeedCols>& table;
  int code;  // action code of an edited cell (0: none)
};

grid_kind kind_of(feed_grid g) {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  feed_tables_record& f = feed_tables;
  switch (g) {
    case feed_grid::gas:
      return {tabs.gas_grid, tabs.gas_page, f.n_gas, f.gas_compositions, 1001};
    case feed_grid::oil:
      return {tabs.oil_grid, tabs.oil_page, f.n_oil, f.oil_compositions, 1000};
    case feed_grid::water:
      break;
  }
  return {tabs.water_grid, tabs.water_page, f.n_aq, f.aqueous_compositions, 0};
}

std::string column_label(feed_grid g, int c) {
  switch (g) {
    case feed_grid::gas:
      return "Gas" + std::to_string(c);
    case feed_grid::oil:
      return "Oil" + fmt_i(c, 2);
    case feed_grid::water:
      break;
  }
  return "Wat" + fmt_i(c, 2);
}

int clamped_count(int count) { return count < 0 ? 0 : (count > kMaxGas ? kMaxGas : count); }

void load_columns(const grid_kind& k) {
  const int n = app_settings.ncomp;
  if (k.grid == 0 || n < 1) return;
  for (int c = 1; c <= clamped_count(k.count); ++c) {
    std::array<double, 40> column{};
    for (int i = 1; i <= n; ++i) column[i - 1] = k.table(i, c);
    GMSETVALUEARRAY(k.grid, c, 1, 1, n, column.data());
  }
}

// A cell that holds no number is named: "(Oil 1) for CO2".
void name_bad_cell(feed_grid g, int column, int row, std::string_view text) {
  GMDISPLAYMESSAGEBOX(
      "Input error",
      bad_number_message("(" + column_label(g, column) + ") for " + component_label(row), text),
      BOX_ICON_ERROR, 0);
}

void read_columns(const grid_kind& k) {
  const int n = app_settings.ncomp;
  if (k.grid == 0 || n < 1) return;
  for (int c = 1; c <= clamped_count(k.count); ++c) {
    std::array<double, 40> column{};
    GMENQVALUEARRAY(k.grid, c, 1, 1, n, column.data());
    for (int i = 1; i <= n; ++i) k.table(i, c) = column[i - 1];
  }
}

void build_grid(feed_grid g, int& mode) {
  grid_kind k = kind_of(g);
  const int n = app_settings.ncomp;
  const int count = clamped_count(k.count);
  // Read back what the old grid holds
  if (k.grid != 0 && mode < 2) get_fluid_grids(mode);
  // The old grid goes
  GMERASEWIDGET(k.grid);
  k.grid = 0;
  // Row and column titles; ten labels of at most 5 characters fit the 80-character title.
  int widest = 60;
  const std::string row_titles = component_titles(widest);
  std::string column_titles;
  for (int c = 1; c <= count; ++c) {
    if (c > 1) column_titles += "|";
    column_titles += column_label(g, c);
  }
  // A new grid filling its page
  GMDEFINEARRAYACTION(1, 0, 0);
  const PageRoom room = page_room(k.page, 5, 5);  // the grid uses its page
  k.grid = GMCREATEVALUEARRAY(k.page, 5, 5, room.width, room.height, count, n, widest + 20, 30,
                              column_titles, row_titles, k.code);
  // Cell look, the report's number format, and small amounts highlighted
  CellAttribs cell;
  cell.width = widest + 20;
  cell.height = 25;
  cell.code = 10;
  cell.highlight = 0;
  cell.colour = 7;
  GMSETCELLATTRIBS(k.grid, 0, 0, cell);
  set_report_format(k.grid);
  CellAttribs low = cell;
  low.highlight = 1;
  low.colour = 3;
  for (int c = 1; c <= count; ++c)
    for (int i = 1; i <= n; ++i)
      if (k.table(i, c) < kHighlightBelow) GMSETCELLATTRIBS(k.grid, c, i, low);
  // The feed columns' values
  load_columns(k);
  // Nothing changed yet: "Save text" off
  GMSETWIDGETSTATUS(menu_entry(kSaveTextCode), 0);
  GMSETWIDGETSTATUS(icon_bar_icon(kSaveTextCode), 0);
}

void recolour_edited_cell(feed_grid g) {
  const int grid = kind_of(g).grid;
  ActionState state;
  GMENQACTIONSTATE(state);
  if (grid == 0 || state.column < 1 || state.row < 1) return;
  CellAttribs cell;
  GMENQCELLATTRIBS(grid, state.column, state.row, cell);
  // The value as typed: the cell shows it rounded.
  double value = 0.0, shown = 0.0;
  std::string text;
  GMENQCELLSETTING(grid, state.column, state.row, value, text);
  if (!read_number(text, shown)) {
    name_bad_cell(g, state.column, state.row, text);
    return;
  }
  const bool low = value < kHighlightBelow;
  cell.highlight = low ? 1 : 0;
  cell.colour = low ? 3 : 7;
  GMSETCELLATTRIBS(grid, state.column, state.row, cell);
}

}  // namespace

void disp_gas_grid(int& mode) { build_grid(feed_grid::gas, mode); }
void disp_oil_grid(int& mode) { build_grid(feed_grid::oil, mode); }
void disp_water_grid(int& mode) { build_grid(feed_grid::water, mode); }

void disp_fluid_grids(int& mode) {
  disp_gas_grid(mode);
  disp_oil_grid(mode);
  disp_water_grid(mode);
}

namespace {

void read_fluid_grids(int& status, bool tell) {
  status = 0;
  // Nothing is stored while one cell of the three grids holds no number.
  for (feed_grid g : {feed_grid::gas, feed_grid::oil, feed_grid::water}) {
    const grid_kind k = kind_of(g);
    int column = 0, row = 0;
    std::string text;
    if (k.grid == 0 || !GMENQBADCELL(k.grid, column, row, text)) continue;
    status = -1;
    if (!tell) return;
    name_bad_cell(g, column, row, text);
    GMSETWIDGETSTATUS(k.page, 1);
    GMSETACTIVECELL(k.grid, column, row);
    return;
  }
  for (feed_grid g : {feed_grid::gas, feed_grid::oil, feed_grid::water}) read_columns(kind_of(g));
}

}  // namespace

void get_fluid_grids(int& status) { read_fluid_grids(status, true); }
void get_fluid_grids_quietly(int& status) { read_fluid_grids(status, false); }

void on_oil_cell_edited() { recolour_edited_cell(feed_grid::oil); }
void on_gas_cell_edited() { recolour_edited_cell(feed_grid::gas); }

void normalize_feed(int& status) {
  if (app_settings.project_open != 1) return;
  get_fluid_grids(status);
  if (status == -1) return;
  const int n = app_settings.ncomp;
  for (feed_grid g : {feed_grid::gas, feed_grid::oil, feed_grid::water}) {
    grid_kind k = kind_of(g);
    for (int c = 1; c <= clamped_count(k.count); ++c) {
      double sum = 0.0;
      for (int i = 1; i <= n; ++i) sum += k.table(i, c);
      // A column that already sums to 1 is left as it is, so that a file
      // does not change its last digits on every cycle.
      if (std::abs(sum - 1.0) <= 1e-12) continue;
      sum += 1e-50;
      for (int i = 1; i <= n; ++i) k.table(i, c) /= sum;
    }
    load_columns(k);
  }
}

}  // namespace varnok
