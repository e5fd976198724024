#include "viscosity/viscosity_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "project/units.h"
#include "resources/dialog_templates.h"
#include "viscosity/viscosity_task.h"

namespace varnok {

viscosity_dialog_services viscosity_dialog_hooks;

namespace {

constexpr int kMaxTypedCount = 20;  // limit of the count entry
constexpr int kStartCount = 10;     // the count entry's initial value
constexpr int kRows = kViscMaxPoints;

// Rows 1..count of the grid that the dialogue reads and unlocks.
int row_count = kStartCount;

const char* unit_name(int code) {
  switch (code) {
    case 2:
      return "psi";
    case 3:
      return "bar";
    case 4:
      return "MPa";
    default:
      return "atm";
  }
}

std::string number_text(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// "Viscosity calculation": model frame, count, four toggles, the Psat line,
// a 40-row grid of pressure and viscosity cells (two blocks of 20 rows).
DialogTemplate viscosity_template() {
  DialogTemplate t;
  t.id = kViscosityDialogId;
  t.title = "Viscosity calculation";
  t.width = 296;
  t.height = 345;
  auto& c = t.controls;
  c.push_back(make_control(-1, ControlKind::group_box, "Viscosity model:", 7, 7, 282, 88));
  DialogControl name = make_control(kViscModelName, ControlKind::edit, "", 14, 19, 100, 12);
  name.read_only = true;
  c.push_back(name);
  c.push_back(make_control(kViscChange, ControlKind::push_button, "Change", 124, 18, 50, 14));
  c.push_back(make_control(-1, ControlKind::label, "Number of pressures ", 14, 37, 100, 10));
  c.push_back(make_control(kViscCount, ControlKind::edit, "10", 124, 35, 30, 12));
  c.push_back(
      make_control(kViscCompare, ControlKind::check_box, "Compare with exp. data", 14, 50, 140, 10));
  c.push_back(make_control(kViscRegress, ControlKind::check_box, "Regress exp. data", 14, 61, 140, 10));
  c.push_back(
      make_control(kViscPlot, ControlKind::check_box, "Plot simulation results", 14, 72, 140, 10));
  c.push_back(make_control(kViscDde, ControlKind::check_box, "Differential depletion", 14, 83, 140, 10));
  c.push_back(make_control(kViscPsatLine, ControlKind::label, "", 70, 99, 150, 10));
  // Each column as wide as its title ("Pressure [MPa]", "Viscosity [cp]").
  for (int block = 0; block < 2; ++block) {
    const int x0 = 7 + block * 144;
    c.push_back(make_control(block == 0 ? kViscPressureTitle : kViscPressureTitle2,
                             ControlKind::label,
                             "Pressure [atm]", x0 + 16, 112, 62, 10));
    c.push_back(make_control(-1, ControlKind::label, "Viscosity [cp]", x0 + 80, 112, 62, 10));
    for (int r = 1; r <= 20; ++r) {
      const int row = block * 20 + r;
      const int y = 112 + 10 * r;
      c.push_back(make_control(-1, ControlKind::label, std::to_string(row), x0, y + 1, 14, 9));
      c.push_back(make_control(kViscPressureCell + row, ControlKind::edit, "", x0 + 16, y, 58, 10));
      c.push_back(
          make_control(kViscViscosityCell + row, ControlKind::edit, "", x0 + 80, y, 58, 10));
    }
  }
  c.push_back(make_control(kViscOk, ControlKind::push_button, "OK", 93, 326, 50, 14));
  c.push_back(make_control(kViscCancel, ControlKind::push_button, "Cancel", 153, 326, 50, 14));
  return t;
}

// A cell as the grid holds it while the user types: a text that is not one
// number counts as 0 here; OK names it.
double cell_value(const DialogRecord& d, int id) {
  std::string text;
  dialog_get_text(d, id, text);
  double v = 0.0;
  return read_number(text, v) ? v : 0.0;
}

// Rows 1..count of both columns into the store, before every action.
void read_grid(const DialogRecord& d) {
  for (int i = 1; i <= row_count; ++i) {
    viscosity_input.p(i) = cell_value(d, kViscPressureCell + i);
    if (viscosity_input.compare_exp)
      viscosity_input.mu_exp(i) = cell_value(d, kViscViscosityCell + i);
  }
}

void set_row_states(DialogRecord& d) {
  for (int i = 1; i <= kRows; ++i) {
    dialog_set_logical(d, kViscPressureCell + i, i <= row_count, DIALOG_ENABLED);
    dialog_set_logical(d, kViscViscosityCell + i, i <= row_count && viscosity_input.compare_exp,
                       DIALOG_ENABLED);
  }
}

// The toggles show the stored flags; regression needs measured values.
void show_toggles(DialogRecord& d) {
  const viscosity_input_record& v = viscosity_input;
  dialog_set_logical(d, kViscCompare, v.compare_exp, DIALOG_STATE);
  dialog_set_logical(d, kViscRegress, v.regress_exp, DIALOG_STATE);
  dialog_set_logical(d, kViscRegress, v.compare_exp, DIALOG_ENABLED);
  dialog_set_logical(d, kViscPlot, v.plot_results, DIALOG_STATE);
  dialog_set_logical(d, kViscDde, v.dde_mode, DIALOG_STATE);
}

void show_model(DialogRecord& d) {
  dialog_set_text(d, kViscModelName,
                  viscosity_input.model == 2 ? "Lohrenz-Bray-Clark" : "Friction theory");
}

// Checks of OK, in the display unit.
bool pressures_pass(const viscosity_input_record& v) {
  if (v.npts < 1 || v.npts > kRows) return false;
  if (!(v.p(1) >= 1.0)) return false;
  for (int i = 2; i <= v.npts; ++i)
    if (!(v.p(i) < v.p(i - 1)) || !(v.p(i) > 0.0)) return false;
  return true;
}

// "Row 2 has no pressure" or "Rows 1, 2, 3 have no pressure" for the
// empty pressure cells of rows 1..n; empty when every row has one.
std::string empty_pressure_rows(const DialogRecord& d, int n) {
  std::vector<int> rows;
  for (int i = 1; i <= n; ++i) {
    std::string text;
    dialog_get_text(d, kViscPressureCell + i, text);
    if (text.find_first_not_of(" \t") == std::string::npos) rows.push_back(i);
  }
  return rows_phrase(rows, "no pressure");
}

// The count as typed so far; fallback while it is not one whole number.
int count_entry(const DialogRecord& d, int fallback) {
  std::string text;
  dialog_get_text(d, kViscCount, text);
  double n = 0.0;
  if (!read_number(text, n) || n != std::floor(n) || std::fabs(n) > 1e6) return fallback;
  return std::clamp(int(n), 1, kMaxTypedCount);
}

// Rows 1..n of the grid by the rule of typed numbers; false after the box
// that names the first cell that holds no number (it takes the cursor). An
// empty cell reads as 0.
bool read_rows(DialogRecord& d, int n, viscosity_input_record& v) {
  for (int i = 1; i <= n; ++i) {
    const std::string row = " in row " + std::to_string(i);
    double p = 0.0, mu = 0.0;
    if (dialog_get_number(d, kViscPressureCell + i, "(Pressure)" + row, p) == dialog_number::bad)
      return false;
    // Without the comparison the column is locked and holds zeros.
    if (v.compare_exp &&
        dialog_get_number(d, kViscViscosityCell + i, "(Viscosity)" + row, mu) == dialog_number::bad)
      return false;
    v.p(i) = p;
    v.mu_exp(i) = v.compare_exp ? mu : cell_value(d, kViscViscosityCell + i);
  }
  return true;
}

void on_count(DialogRecord& d) {
  row_count = count_entry(d, row_count);
  viscosity_input.npts = row_count;
  set_row_states(d);
}

void on_action(DialogRecord& d, int control, int event) {
  viscosity_input_record& v = viscosity_input;
  read_grid(d);
  bool state = false;
  switch (control) {
    case kViscCount:
      if (event == DIALOG_EVENT_CHANGED) on_count(d);
      break;
    case kViscCompare:
      dialog_get_logical(d, kViscCompare, state, DIALOG_STATE);
      if (state) {
        v.compare_exp = true;
      } else {
        v.compare_exp = false;
        v.regress_exp = false;
        for (int i = 1; i <= kRows; ++i) {
          v.mu_exp(i) = 0.0;
          dialog_set_text(d, kViscViscosityCell + i, "0");
        }
      }
      show_toggles(d);
      on_count(d);
      break;
    case kViscPlot:
      dialog_get_logical(d, kViscPlot, state, DIALOG_STATE);
      v.plot_results = state;
      break;
    case kViscRegress:
      dialog_get_logical(d, kViscRegress, state, DIALOG_STATE);
      v.regress_exp = state && v.compare_exp;
      show_toggles(d);
      break;
    case kViscDde:
      dialog_get_logical(d, kViscDde, state, DIALOG_STATE);
      v.dde_mode = state;
      break;
    case kViscChange:
      if (event != DIALOG_EVENT_CLICKED) break;
      if (viscosity_dialog_hooks.visc_model_dialog) {
        const int before = v.model;
        viscosity_dialog_hooks.visc_model_dialog();
        // A change of model starts its regression choice afresh.
        if (v.model != before) v.regress_exp = false;
      } else {
        set_message("Selection of the viscosity model is not available yet");
      }
      show_model(d);
      show_toggles(d);
      break;
    case kViscOk: {
      if (event != DIALOG_EVENT_CLICKED) break;
      v.defined = false;
      {
        // A count outside its limits is refused by name, not clamped.
        int typed = 0;
        const dialog_number got = dialog_get_count(d, kViscCount, "(Number of pressures)", typed);
        if (got == dialog_number::bad) break;
        if (got == dialog_number::blank || typed < 1 || typed > kMaxTypedCount) {
          GMDISPLAYMESSAGEBOX(
              "Error in input",
              "Number of pressures must be from 1 to " + std::to_string(kMaxTypedCount),
              BOX_ICON_ERROR, 0);
          dialog_set_focus(d, kViscCount);
          break;
        }
      }
      v.npts = count_entry(d, row_count);
      row_count = v.npts;
      if (!read_rows(d, v.npts, v)) break;
      // Empty rows are named: they would read as pressures of 0.
      if (const std::string empty = empty_pressure_rows(d, v.npts); !empty.empty()) {
        GMDISPLAYMESSAGEBOX("Error in input", "Please check your input:|" + empty, BOX_ICON_ERROR,
                            0);
        break;
      }
      if (!pressures_pass(v)) {
        GMDISPLAYMESSAGEBOX("Error in input",
                            "Please check your input:|Pressures must be in decreasing order "
                            "|Temperatures must be > 0",
                            BOX_ICON_QUESTION, 0);
        break;
      }
      bool measured = false;
      for (int i = 1; i <= v.npts; ++i) measured = measured || v.mu_exp(i) > 1e-8;
      v.compare_exp = measured;
      if (!measured) v.regress_exp = false;
      v.defined = true;
      dialog_exit(d, 1);
      break;
    }
    default:
      break;
  }
}

void show_psat(DialogRecord& d) {
  const viscosity_dialog_services& h = viscosity_dialog_hooks;
  std::string line = "Psat  N/A";
  if (h.get_feed_psat) {
    if (h.allocate_task) h.allocate_task(4);
    double psat = 0.0;
    int kind = 0, status = 1;
    h.get_feed_psat(psat, kind, status);
    if (h.deallocate_task) h.deallocate_task(4);
    double shown = 0.0;
    p_to_disp(app_settings.p_unit, psat, shown);
    if (status == 0 && shown > 0.001) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Psat = %7.2f %s", shown, unit_name(app_settings.p_unit));
      line = buf;
    }
  }
  dialog_set_text(d, kViscPsatLine, line);
}

}  // namespace

void register_viscosity_templates() { register_dialog_template(viscosity_template()); }

void viscosity_dialog(const int& /*parent*/) {
  viscosity_input_record& v = viscosity_input;
  int status = 0;
  if (viscosity_dialog_hooks.check_run_input) {
    viscosity_dialog_hooks.check_run_input(status);
    if (status != 0) return;
  }
  if (!find_dialog_template(kViscosityDialogId)) register_viscosity_templates();
  DialogRecord d;
  if (!dialog_init(kViscosityDialogId, d)) return;

  const int disp = app_settings.p_unit;
  for (int title : {kViscPressureTitle, kViscPressureTitle2})
    dialog_set_text(d, title, std::string("Pressure [") + unit_name(disp) + "]");
  show_psat(d);
  if (!v.defined) {
    v.p_unit = disp;
    row_count = kStartCount;
    dialog_set_text(d, kViscCount, std::to_string(row_count));
  } else {
    convert_visc_pressures();
    row_count = std::clamp(v.npts, 1, kRows);
    dialog_set_text(d, kViscCount, std::to_string(v.npts));
    for (int i = 1; i <= row_count; ++i) {
      dialog_set_text(d, kViscPressureCell + i, number_text(v.p(i)));
      if (v.compare_exp) dialog_set_text(d, kViscViscosityCell + i, number_text(v.mu_exp(i)));
    }
  }
  show_model(d);
  show_toggles(d);
  set_row_states(d);
  for (int id : {kViscCount, kViscCompare, kViscPlot, kViscRegress, kViscDde, kViscChange, kViscOk,
                 kViscCancel})
    dialog_set_callback(d, id, &on_action);

  // Cancel and the window's close keep what the toggles and the grid have
  // stored, and the flag of a refused OK.
  dialog_modal(d);
  if (!v.compare_exp) v.regress_exp = false;
  dialog_uninit(d);
}

}  // namespace varnok
