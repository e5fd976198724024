#include "experiments/reservoir_conditions_dialog.h"

#include <string>
#include <string_view>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "project/project_sections.h"
#include "project/units.h"

namespace varnok {

namespace {

// F12.3, wider where the value does not fit, so that what is shown reads back.
std::string shown_value(double v) {
  std::string s = fmt_f(v, 12, 3);
  if (s.find('*') != std::string::npos) s = fmt_f(v, 0, 3);
  return std::string(trim(s));
}

// The refused field is named, and takes the cursor when the dialog shows again.
bool refuse(DialogRecord& d, int control, const char* text) {
  set_message(text);
  GMDISPLAYINFOBOX("Error", text);
  dialog_set_focus(d, control);
  return false;
}

// One number of a field in the display unit; false after its box: a text
// that is not one number is named, an empty field or a value not above
// 1e-12 (a zero or negative pressure, or temperature in its unit) gets the
// field's own message.
bool field_value(DialogRecord& d, int control, std::string_view where, const char* message,
                 double& v) {
  double typed = 0.0;
  const dialog_number got = dialog_get_number(d, control, where, typed);
  if (got == dialog_number::bad) return false;
  if (got == dialog_number::blank || !(typed >= 1e-12)) return refuse(d, control, message);
  v = typed;
  return true;
}

void show_stored(DialogRecord& d) {
  const app_settings_record& s = app_settings;
  const res_specs_record& r = res_specs;
  dialog_set_text(d, kResTempUnit, unit_name(unit_kind::temperature, s.t_unit));
  dialog_set_text(d, kResPsatUnit, unit_name(unit_kind::pressure, s.p_unit));
  dialog_set_text(d, kResPresUnit, unit_name(unit_kind::pressure, s.p_unit));
  double v = 0.0;
  if (r.has_t_psat) {
    temp_to_disp(s.t_unit, r.t_res, v);
    dialog_set_text(d, kResTempEdit, shown_value(v));
    p_to_disp(s.p_unit, r.psat_exp, v);
    dialog_set_text(d, kResPsatEdit, shown_value(v));
  }
  if (r.has_pres) {
    p_to_disp(s.p_unit, r.p_res, v);
    dialog_set_text(d, kResPresEdit, shown_value(v));
  }
}

// The fields of OK in their order; true when all three were stored. A
// refused OK stores nothing.
bool store_fields(DialogRecord& d) {
  const app_settings_record& s = app_settings;
  res_specs_record& r = res_specs;
  double psat = 0.0, t = 0.0, p = 0.0;
  if (!field_value(d, kResPsatEdit, "(Saturation pressure)", "Invalid pressure", psat) ||
      !field_value(d, kResTempEdit, "(Temperature)", "Invalid temperature", t) ||
      !field_value(d, kResPresEdit, "(Reservoir pressure)", "Invalid pressure", p))
    return false;
  p_from_disp(s.p_unit, psat, r.psat_exp);
  temp_from_disp(s.t_unit, t, r.t_res);
  r.has_t_psat = true;
  p_from_disp(s.p_unit, p, r.p_res);
  r.has_pres = true;
  return true;
}

}  // namespace

void res_temp_psat_dialog() {
  if (app_settings.project_open == 0) return;
  DialogRecord d;
  if (!dialog_init(kResSpecsDialog, d)) return;
  show_stored(d);
  // A refused OK shows the dialog again with what was typed.
  for (;;) {
    const int result = dialog_modal(d);
    if (result != 1 || store_fields(d)) break;
  }
  dialog_uninit(d);
}

}  // namespace varnok
