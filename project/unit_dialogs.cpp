#include "project/unit_dialogs.h"

#include <array>
#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "project/registry_settings.h"
#include "project/units.h"

namespace varnok {
namespace {

struct unit_list {
  int control;
  unit_kind kind;
  int app_settings_record::*code;
};

constexpr std::array<unit_list, 8> kUnitLists = {{
    {kTempUnitList, unit_kind::temperature, &app_settings_record::t_unit},
    {kPressureUnitList, unit_kind::pressure, &app_settings_record::p_unit},
    {kVolumeUnitList, unit_kind::volume, &app_settings_record::v_unit},
    {kMassUnitList, unit_kind::mass, &app_settings_record::m_unit},
    {kMoleUnitList, unit_kind::moles, &app_settings_record::n_unit},
    {kBoUnitList, unit_kind::bo, &app_settings_record::bo_unit},
    {kBgUnitList, unit_kind::bg, &app_settings_record::bg_unit},
    {kRsUnitList, unit_kind::rs, &app_settings_record::rs_unit},
}};

// The code whose name equals the list's text; `code` is kept when none does.
void look_up_code(const DialogRecord& dialog, const unit_list& list, int& code) {
  std::string text;
  dialog_get_text(dialog, list.control, text);
  const std::string head = text.substr(0, 10);
  const std::string_view chosen = trim_right(head);
  for (int k = 1; k <= unit_count(list.kind); ++k) {
    if (unit_name(list.kind, k) == chosen) {
      code = k;
      return;
    }
  }
}

bool panel_entry_refused(int entry, const char* where) {
  return entry != 0 && refuse_bad_entry(entry, where);
}

// Re-expresses the panel and the grid after a temperature or pressure code
// changed from old_code to new_code. False when the grid could not be read
// back in the old unit: the request ends there (the reader said why).
bool apply_panel_unit(int app_settings_record::*code, int new_code, bool temperature) {
  int status = 0;
  if (read_crit_grid_hook) read_crit_grid_hook(status);
  if (status == -1) return false;
  app_settings.prev_unit = app_settings.*code;
  app_settings.*code = new_code;
  if (redisplay_crit_grid) redisplay_crit_grid();
  if (temperature) {
    convert_panel_temperature();
    if (panel_t_unit_list != 0) GMSETLISTENTRY(panel_t_unit_list, 2, new_code);
  } else {
    if (convert_panel_pressure_hook) convert_panel_pressure_hook();
    if (panel_p_unit_list != 0) GMSETLISTENTRY(panel_p_unit_list, 2, new_code);
  }
  return true;
}

void show_std_conditions(DialogRecord& dialog) {
  const app_settings_record& s = app_settings;
  dialog_set_text(dialog, kStdPressureUnitLabel, unit_name(unit_kind::pressure, s.p_unit));
  dialog_set_text(dialog, kStdTempUnitLabel, unit_name(unit_kind::temperature, s.t_unit));
  double t = 0.0, p = 0.0;
  temp_to_disp(s.t_unit, s.t_std, t);
  p_to_disp(s.p_unit, s.p_std, p);
  dialog_set_text(dialog, kStdTempEdit, fmt_f(t, 8, 4));
  dialog_set_text(dialog, kStdPressureEdit, fmt_f(p, 8, 4));
}

}  // namespace

void units_dialog() {
  if (app_settings.project_open == 0) return;
  DialogRecord dialog;
  if (!dialog_init(kUnitsDialogId, dialog)) return;
  for (const unit_list& list : kUnitLists)
    dialog_set_text(dialog, list.control, unit_name(list.kind, app_settings.*list.code));
  dialog_set_callback(dialog, kUnitsDefaultButton, &units_dialog_lists);

  if (dialog_modal(dialog) != 1) {
    dialog_uninit(dialog);
    return;
  }
  int new_t = app_settings.t_unit, new_p = app_settings.p_unit;
  for (const unit_list& list : kUnitLists) {
    if (list.control == kTempUnitList) look_up_code(dialog, list, new_t);
    if (list.control == kPressureUnitList) look_up_code(dialog, list, new_p);
  }
  // A panel value that is no number cannot be re-expressed: it is named and
  // no unit changes.
  if ((new_t != app_settings.t_unit && panel_entry_refused(panel_t_entry, "(T)")) ||
      (new_p != app_settings.p_unit && panel_entry_refused(panel_p_entry, "(P)"))) {
    dialog_uninit(dialog);
    return;
  }
  for (const unit_list& list : kUnitLists)
    if (list.control != kTempUnitList && list.control != kPressureUnitList)
      look_up_code(dialog, list, app_settings.*list.code);
  dialog_uninit(dialog);

  if (new_t != app_settings.t_unit && !apply_panel_unit(&app_settings_record::t_unit, new_t, true))
    return;
  if (new_p != app_settings.p_unit && !apply_panel_unit(&app_settings_record::p_unit, new_p, false))
    return;
  int status = 0;
  write_units_reg(status);
}

void units_dialog_lists(DialogRecord& dialog, int control, int /*event*/) {
  if (control != kUnitsDefaultButton) return;
  for (const unit_list& list : kUnitLists)
    dialog_set_text(dialog, list.control, unit_name(list.kind, 1));
}

void std_conditions_dialog() {
  // The settings in memory are authoritative here: reloading them from the
  // store would undo the open project's model and units.
  if (app_settings.project_open != 0) {
    DialogRecord dialog;
    if (dialog_init(kStdConditionsDialogId, dialog)) {
      // A refused OK shows the dialog again with what was typed. Conditions
      // at or below absolute zero are refused: they would stay in the
      // settings for every later project.
      show_std_conditions(dialog);
      for (;;) {
        // A dialog that cannot be shown (-1) ends like Cancel.
        const int result = dialog_modal(dialog);
        if (result == 2 || result < 0) break;
        // Both are stored only once both pass, so that Cancel after a
        // refusal leaves the conditions as they were.
        double p = 0.0, t = 0.0, p_atm = 0.0, t_k = 0.0;
        const dialog_number typed_p = dialog_get_number(dialog, kStdPressureEdit, "(Pressure)", p);
        if (typed_p == dialog_number::bad) continue;
        if (typed_p == dialog_number::blank) {
          GMDISPLAYINFOBOX("Error", "Invalid pressure");
          dialog_set_focus(dialog, kStdPressureEdit);
          continue;
        }
        p_from_disp(app_settings.p_unit, p, p_atm);
        if (!(p_atm > 0.0)) {
          GMDISPLAYINFOBOX("Error", "Invalid pressure|The standard pressure must be above 0");
          dialog_set_focus(dialog, kStdPressureEdit);
          continue;
        }
        const dialog_number typed_t = dialog_get_number(dialog, kStdTempEdit, "(Temperature)", t);
        if (typed_t == dialog_number::bad) continue;
        if (typed_t == dialog_number::blank) {
          GMDISPLAYINFOBOX("Error", "Invalid temperature");
          dialog_set_focus(dialog, kStdTempEdit);
          continue;
        }
        temp_from_disp(app_settings.t_unit, t, t_k);
        if (!(t_k > 0.0)) {
          GMDISPLAYINFOBOX("Error",
                           "Invalid temperature|The standard temperature must be above absolute zero");
          dialog_set_focus(dialog, kStdTempEdit);
          continue;
        }
        app_settings.p_std = p_atm;
        app_settings.t_std = t_k;
        break;
      }
      dialog_uninit(dialog);
    }
  }
  int status = 0;
  write_units_reg(status);
}

}  // namespace varnok
