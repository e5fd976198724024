#include "experiments/pvt_input_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "experiments/pvt_simulation.h"
#include "experiments/reservoir_conditions_dialog.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/pvt_sim_input.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "stores/task_stores.h"
#include "thermo/phase_properties.h"

namespace varnok {

pvt_dialog_widgets pvt_dialog;
pvt_dialog_services pvt_dialog_hooks;

namespace {

constexpr char kInputError[] =
    "Please check your input:|Pressures must be in decreasing order |Temperatures must be > 0";

// Rows shown in the grid for the current code.
int grid_rows_shown = 0;

// The stored input and the volume-translation switch as the dialogue found
// them: Cancel and the window's close give both back.
pvt_exp_record input_before;
bool translation_before = true;

void restore_input() {
  pvt_exp = input_before;
  use_volume_translation = translation_before;
}

// The toggles from top to bottom: their codes, captions and widths.
struct toggle_row {
  int code;
  const char* caption;
  int width;
};
constexpr toggle_row kToggles[] = {
    {kPvtCmeOil, "Constant Mass Expansion (CME) for an oil", 17},
    {kPvtDde, "Differential Depletion Experiment (DDE) for an oil", 17},
    {kPvtCvd, "Constant Volume Depletion (CVD) for gas/condensate", 17},
    {kPvtCmeGas, "Constant Mass Expansion (CME) for gas/condensate", 17},
    {kPvtSeparator, "Separator test (sequential)", 17},
    {kPvtCooling, "Iso-baric cooling (IBC) of gas/condensate", 17},
};

bool stage_code(int code) { return code == kPvtSeparator || code == kPvtCooling; }

// A column's title is drawn bold while the column holds the selected cell;
// the kit measures its regular font, which bold widens by up to a fifth.
// The margin is that of a cell's text on both sides.
constexpr int kTitleMarginPx = 16;
int bold_title_px(std::string_view title) {
  int width = 0;
  GMENQTEXTLENGTH(title, width);
  return width + (width + 4) / 5 + kTitleMarginPx;
}
int column_px[2] = {0, 0};  // widths the grid's columns are given

// The grid holds the rows of the chosen experiment only: a row beyond its
// count is not there to be typed in, and Return in it cannot press OK.
void make_grid(int rows) {
  pvt_dialog_widgets& w = pvt_dialog;
  if (w.grid != 0) GMERASEWIDGET(w.grid);
  std::string row_titles;
  for (int r = 1; r <= rows; ++r) {
    if (r > 1) row_titles += '|';
    row_titles += std::to_string(r);
  }
  const std::string p_title = "Pressure [" + std::string(shown_unit(unit_kind::pressure)) + "]";
  const std::string t_title =
      " Temperature [" + std::string(shown_unit(unit_kind::temperature)) + "]";
  w.grid = GMCREATEVALUEARRAY(w.panel, 1, 10, 22, 12, 2, rows, 0, 0, p_title + "|" + t_title,
                              row_titles);
  column_px[0] = bold_title_px(p_title);
  column_px[1] = bold_title_px(t_title);
}

void lock_cells(int column, int first_row, int last_row, bool locked) {
  CellAttribs a;
  a.code = locked ? 12 : 10;
  a.editable = locked ? 0 : 1;
  a.width = column >= 1 && column <= 2 ? column_px[column - 1] : 0;
  for (int r = first_row; r <= last_row; ++r) GMSETCELLATTRIBS(pvt_dialog.grid, column, r, a);
}

// No rows: the chosen experiment's rows are made again after, so no other
// experiment's values show in them.
void lock_all() { make_grid(0); }

// Rows 1..n, every cell locked; the code's columns are opened after.
void make_rows(int n) {
  make_grid(n);
  lock_cells(1, 1, n, true);
  lock_cells(2, 1, n, true);
}

// A pressure of 0 is no pressure (every check asks for more): its cell
// shows empty, as a row that a larger count has just added.
void show_column(int column, const PvtList& list, int n, bool pressures) {
  lock_cells(column, 1, n, false);
  for (int r = 1; r <= n; ++r) {
    if (pressures && list(r) == 0.0)
      GMSETCELLSETTING(pvt_dialog.grid, column, r, std::string_view{});
    else
      GMSETCELLSETTING(pvt_dialog.grid, column, r, list(r));
  }
}

double cell(int column, int row) {
  double v = 0.0;
  std::string text;
  GMENQCELLSETTING(pvt_dialog.grid, column, row, v, text);
  return v;
}

void read_column(int column, PvtList& list, int n) {
  for (int r = 1; r <= n; ++r) list(r) = cell(column, r);
}

// The grid's rows 1..grid_rows_shown into the lists of the current code.
void read_grid() {
  pvt_exp_record& e = pvt_exp;
  const int n = std::clamp(grid_rows_shown, 0, kPvtDlgRows);
  if (e.code == kPvtSeparator) {
    read_column(1, e.sep_p, n);
    read_column(2, e.sep_t, n);
  } else if (e.code == kPvtCooling) {
    read_column(2, e.ibc_t, n);
  } else if (PvtList* list = pvt_pressure_list(e.code)) {
    read_column(1, *list, n);
  }
}

// The count typed, truncated; typed_count has refused any outside the grid.
int count_entry(int entry) {
  double v = 0.0;
  GMENQVALUESETTING(entry, v);
  if (!std::isfinite(v)) return 0;
  return std::clamp(static_cast<int>(v), 0, kPvtDlgRows);
}

// The dialogue's own refusal carries icon code 3, the refusals added to it the error icon.
void input_error(const std::string& text, int icon = BOX_ICON_ERROR) {
  GMDISPLAYMESSAGEBOX("Error in input", text, icon, 0);
}

// A count the grid can show: from 1 to its rows (0 too while the dialogue
// is used: it shows no rows). Any other is refused with the range named,
// and the entry keeps what was typed.
bool typed_count(int entry, const char* name, bool zero_allowed) {
  std::string text;
  if (GMENQBADENTRY(entry, text)) {
    input_error(bad_number_message("(" + std::string(name) + ")", text));
    return false;
  }
  double v = 0.0;
  GMENQVALUESETTING(entry, v);
  if (v >= (zero_allowed ? 0.0 : 1.0) && v <= kPvtDlgRows) return true;
  const std::string range = "1 to " + std::to_string(kPvtDlgRows);
  if (v == 0.0)
    input_error(std::string(name) + " must be from " + range);
  else
    input_error(input_fault_message("(" + std::string(name) + ")",
                                    "\"" + message_number(v) + "\" is outside the range " + range));
  return false;
}

// The cells of the current code's rows 1..n unlocked and filled.
void show_code_rows(int n) {
  pvt_exp_record& e = pvt_exp;
  grid_rows_shown = n;
  make_rows(n);
  if (e.code == kPvtSeparator) {
    show_column(1, e.sep_p, n, true);
    show_column(2, e.sep_t, n, false);
  } else if (e.code == kPvtCooling) {
    show_column(2, e.ibc_t, n, false);
  } else if (PvtList* list = pvt_pressure_list(e.code)) {
    show_column(1, *list, n, true);
  }
}

void select_counts(bool stages) {
  GMSETWIDGETSTATUS(pvt_dialog.stage_count, stages ? 1 : 0);
  GMSETWIDGETSTATUS(pvt_dialog.pressure_count, stages ? 0 : 1);
}

std::string psat_text() {
  const pvt_dialog_services& h = pvt_dialog_hooks;
  if (!h.get_feed_psat) return "Psat  N/A";
  allocate_task(4);
  double psat = 0.0;
  int kind = 0, status = 1;
  h.get_feed_psat(psat, kind, status);
  deallocate_task(4);
  double shown = 0.0;
  p_to_disp(app_settings.p_unit, psat, shown);
  if (status != 0 || !(shown > 0.001)) return "Psat  N/A";
  return "Psat = " + fmt_f(shown, 7, 2) + " " + std::string(shown_unit(unit_kind::pressure));
}

// The checks of OK, in display units for pressures and in K for
// temperatures.
bool pressures_pass(const PvtList& p, int n) {
  if (n < 1 || !(p(1) >= 1.0)) return false;
  for (int i = 2; i <= n; ++i)
    if (!(p(i) < p(i - 1)) || !(p(i) > 0.0)) return false;
  return true;
}

bool stages_pass(int n) {
  const pvt_exp_record& e = pvt_exp;
  for (int i = 1; i <= n; ++i) {
    double t_k = 0.0;
    temp_from_disp(app_settings.t_unit, e.sep_t(i), t_k);
    if (!(e.sep_p(i) > 0.0) || !(t_k > 0.0)) return false;
  }
  return true;
}

bool cooling_passes(int n) {
  const pvt_exp_record& e = pvt_exp;
  if (!(e.feed_t >= 1e-30)) return false;
  double before = e.feed_t;
  for (int i = 1; i <= n; ++i) {
    double t_k = 0.0;
    temp_from_disp(app_settings.t_unit, e.ibc_t(i), t_k);
    if (!(t_k > 0.001) || !(t_k < before)) return false;
    before = t_k;
  }
  return true;
}

// The rows 1..n of a grid column that show no text.
std::vector<int> empty_rows(int column, int n) {
  std::vector<int> rows;
  for (int r = 1; r <= n; ++r) {
    double v = 0.0;
    std::string text;
    GMENQCELLSETTING(pvt_dialog.grid, column, r, v, text);
    if (text.find_first_not_of(" \t") == std::string::npos) rows.push_back(r);
  }
  return rows;
}

// The empty cells of the rows the chosen experiment uses, named: they
// would read as 0.
std::string empty_cells(int code, int n) {
  std::string why;
  auto add = [&why](const std::string& phrase) {
    if (!phrase.empty()) why += (why.empty() ? "" : "|") + phrase;
  };
  if (code != kPvtCooling) add(rows_phrase(empty_rows(1, n), "no pressure"));
  if (stage_code(code)) add(rows_phrase(empty_rows(2, n), "no temperature"));
  return why;
}

// OK keeps every list the dialogue holds, and the project file takes
// none with a pressure (or a stage temperature) at or below 0: a list of
// another experiment whose count grew past its pressures is named.
std::string other_list_fault(int code) {
  const pvt_exp_record& e = pvt_exp;
  for (const toggle_row& t : kToggles) {
    if (t.code == code || t.code == kPvtCooling) continue;
    const int n = std::clamp(e.pvt_counts(t.code), 0, kPvtListLen);
    const PvtList& p = t.code == kPvtSeparator ? e.sep_p : *pvt_pressure_list(t.code);
    std::vector<int> no_pressure, cold;
    for (int i = 1; i <= n; ++i) {
      if (!(std::isfinite(p(i)) && p(i) > 0.0)) no_pressure.push_back(i);
      double t_k = 1.0;
      if (t.code == kPvtSeparator) temp_from_disp(e.list_t_unit, e.sep_t(i), t_k);
      if (!(std::isfinite(t_k) && t_k > 0.0)) cold.push_back(i);
    }
    std::string why = rows_phrase(no_pressure, "no pressure");
    if (const std::string c = rows_phrase(cold, "a temperature at or below 0 K"); !c.empty())
      why += (why.empty() ? "" : "|") + c;
    if (!why.empty()) {
      why[0] = char(std::tolower(static_cast<unsigned char>(why[0])));
      return std::string(t.caption) + ": " + why;
    }
  }
  return {};
}

// OK: true when the input passed its checks (the dialogue then closes).
bool accept() {
  pvt_exp_record& e = pvt_exp;
  for (const toggle_row& t : kToggles) {
    int on = 0;
    GMENQTOGGLESWITCH(pvt_dialog.toggles(t.code), on);
    if (on == 1) e.code = t.code;
  }
  if (pvt_pressure_list(e.code) &&
      !typed_count(pvt_dialog.pressure_count, "Num. of pressures", false))
    return false;
  if (stage_code(e.code) && !typed_count(pvt_dialog.stage_count, "Num. of stages", false))
    return false;
  // A cell holding a text that is no number is named; nothing is read.
  int bad_column = 0, bad_row = 0;
  std::string bad_text;
  if (GMENQBADCELL(pvt_dialog.grid, bad_column, bad_row, bad_text)) {
    input_error(bad_number_message("in row " + std::to_string(bad_row), bad_text));
    return false;
  }
  e.defined = false;
  bool passed = false;
  std::string empty;
  if (PvtList* list = pvt_pressure_list(e.code)) {
    e.npts = count_entry(pvt_dialog.pressure_count);
    empty = empty_cells(e.code, e.npts);
    read_column(1, e.work_p, e.npts);
    *list = e.work_p;
    passed = pressures_pass(e.work_p, e.npts);
  } else if (e.code == kPvtSeparator) {
    panel_conditions(e.feed_t, e.work_p(1));
    e.npts = count_entry(pvt_dialog.stage_count);
    empty = empty_cells(e.code, e.npts);
    read_column(1, e.sep_p, e.npts);
    read_column(2, e.sep_t, e.npts);
    passed = stages_pass(e.npts);
  } else if (e.code == kPvtCooling) {
    panel_conditions(e.feed_t, e.work_p(1));
    e.npts = count_entry(pvt_dialog.stage_count);
    empty = empty_cells(e.code, e.npts);
    read_column(2, e.ibc_t, e.npts);
    passed = cooling_passes(e.npts);
  } else {
    return true;
  }
  // Empty rows are named before the order and signs are judged.
  if (!empty.empty()) {
    input_error("Please check your input:|" + empty);
    return false;
  }
  if (!passed) {
    input_error(kInputError, BOX_ICON_QUESTION);
    return false;
  }
  if (const std::string why = other_list_fault(e.code); !why.empty()) {
    input_error("Please check your input:|" + why);
    return false;
  }
  e.defined = true;
  if (e.code == kPvtSeparator) {
    if (!res_specs.has_t_psat) res_temp_psat_dialog();
    if (!res_specs.has_pres) res_temp_psat_dialog();
  }
  return true;
}

void build(int parent) {
  pvt_dialog_widgets& w = pvt_dialog;
  w = pvt_dialog_widgets{};
  GMSETGUIGRIDMODE(1);
  w.window =
      GMCREATECOMPLEXDIALOGUEBOX(parent, 2, 6, 30, 23, "PVT- Simulation", "MSML1008", kPvtDlgClose);
  w.panel = GMCREATEPANEL(w.window, 0, 0, 30, 23);
  w.radio_box = GMCREATERADIOBOX(w.panel, 1, 1, 19, 8, "Experiments");
  int y = 1;
  for (const toggle_row& t : kToggles)
    w.toggles(t.code) = GMCREATETOGGLEBUTTON(w.radio_box, 1, y++, t.width, 1, t.caption, t.code, 0);

  make_grid(0);
  w.ok = GMCREATEPUSHBUTTON(w.panel, 26, 21, 3, 1, "OK", "", kPvtDlgOk);
  w.cancel = GMCREATEPUSHBUTTON(w.panel, 26, 20, 3, 1, "Cancel", "", kPvtDlgCancel);

  w.count_panel = GMCREATEPANEL(w.panel, 21, 1, 8, 4);
  GMCREATETEXTENTRY(w.count_panel, 0, 1, 6, 1, "Num. of stages ");
  GMCREATETEXTENTRY(w.count_panel, 0, 2, 6, 1, "Num. of pressures ");
  w.stage_count =
      GMCREATEVALUEENTRY(w.count_panel, 6, 1, 2, 1, 0.0, 3, 0, -1e300, 1e300, kPvtDlgStageCount);
  w.pressure_count =
      GMCREATEVALUEENTRY(w.count_panel, 6, 2, 2, 1, 0.0, 3, 0, -1e300, 1e300, kPvtDlgPressureCount);

  w.volume_shift = GMCREATETOGGLEBUTTON(w.panel, 21, 5, 8, 1, "Use volume translation",
                                        kPvtDlgVolumeShift, use_volume_translation ? 1 : 0);
  w.compare = GMCREATETOGGLEBUTTON(w.panel, 21, 6, 8, 1, "Compare with exp. data", 0, 0);
  w.plot = GMCREATETOGGLEBUTTON(w.panel, 21, 7, 8, 1, "Plot simulation results", 0, 0);
  for (int h : {w.compare, w.plot, w.toggles(kPvtCooling)}) GMSETWIDGETSTATUS(h, 0);
}

void show_input() {
  pvt_exp_record& e = pvt_exp;
  pvt_dialog_widgets& w = pvt_dialog;
  const app_settings_record& s = app_settings;
  lock_all();
  if (e.defined) {
    convert_pvt_sim_units();
    if (e.code < 1 || e.code > 6) e.code = kPvtCmeOil;
    for (const toggle_row& t : kToggles) GMSETWIDGETSTATUS(w.toggles(t.code), 1);
    GMSETTOGGLESWITCH(w.toggles(e.code), 1);
    const int n = std::clamp(e.pvt_counts(e.code), 0, kPvtDlgRows);
    const bool stages = stage_code(e.code);
    select_counts(stages);
    GMSETVALUESETTING(stages ? w.stage_count : w.pressure_count, n);
    show_code_rows(n);
  } else {
    e.list_p_unit = s.p_unit;
    e.list_t_unit = s.t_unit;
    e.code = kPvtCmeOil;
    grid_rows_shown = 0;
    GMSETVALUESETTING(w.pressure_count, 0.0);
    select_counts(false);
    GMSETTOGGLESWITCH(w.toggles(kPvtCmeOil), 1);
  }
  w.psat_text = GMCREATETEXTENTRY(w.panel, 10, 9, 6, 1, psat_text());
}

}  // namespace

bool pvt_dialog_open(int parent) {
  int status = 0;
  if (pvt_dialog_hooks.check_run_input) {
    pvt_dialog_hooks.check_run_input(status);
    if (status != 0) return false;
  }
  input_before = pvt_exp;
  translation_before = use_volume_translation;
  build(parent);
  show_input();
  GMDRAWWINDOW(pvt_dialog.window);
  return true;
}

bool pvt_dialog_act(int code) {
  pvt_exp_record& e = pvt_exp;
  pvt_dialog_widgets& w = pvt_dialog;
  if (code == kPvtDlgCancel) {
    restore_input();
    return true;
  }
  read_grid();
  // A count the grid cannot show leaves the rows as they are.
  if (code == kPvtDlgPressureCount && pvt_pressure_list(e.code) &&
      !typed_count(w.pressure_count, "Num. of pressures", true))
    return false;
  if (code == kPvtDlgStageCount && stage_code(e.code) &&
      !typed_count(w.stage_count, "Num. of stages", true))
    return false;
  if (code >= 1 && code <= 8) lock_all();
  switch (code) {
    case kPvtCmeOil:
    case kPvtDde:
    case kPvtCvd:
    case kPvtCmeGas:
    case kPvtDlgPressureCount: {
      if (code != kPvtDlgPressureCount) e.code = code;
      select_counts(false);
      if (code == kPvtDlgPressureCount && pvt_pressure_list(e.code))
        e.pvt_counts(e.code) = count_entry(w.pressure_count);
      const int n = std::clamp(e.pvt_counts(e.code), 0, kPvtDlgRows);
      GMSETVALUESETTING(w.pressure_count, n);
      show_code_rows(n);
      return false;
    }
    case kPvtSeparator:
    case kPvtCooling:
    case kPvtDlgStageCount: {
      if (code != kPvtDlgStageCount) e.code = code;
      select_counts(true);
      if (code == kPvtDlgStageCount && stage_code(e.code))
        e.pvt_counts(e.code) = count_entry(w.stage_count);
      const int n = std::clamp(e.pvt_counts(e.code), 0, kPvtDlgRows);
      GMSETVALUESETTING(w.stage_count, n);
      show_code_rows(n);
      return false;
    }
    case kPvtDlgClose: {
      ActionState state;
      GMENQACTIONSTATE(state);
      if (state.reason != 2) return false;
      restore_input();
      return true;
    }
    case kPvtDlgVolumeShift: {
      int on = 0;
      GMENQTOGGLESWITCH(w.volume_shift, on);
      use_volume_translation = on == 1;
      return false;
    }
    case kPvtDlgOk:
      return accept();
    default:
      return false;
  }
}

void pvt_dialog_close() {
  GMSETGUIGRIDMODE(0);
  GMREMOVEWINDOW(pvt_dialog.window);
  GMERASEWIDGET(pvt_dialog.window);
  pvt_dialog = pvt_dialog_widgets{};
}

void pvt_simulation_dialog(const int& parent) {
  if (!pvt_dialog_open(parent)) return;
  while (!pvt_dialog_act(GMACTION())) {
  }
  pvt_dialog_close();
}

}  // namespace varnok
