/*
 * Moves the phase-envelope settings and the pore radius between the stored records and what the
 * user types. Pressures are held in atm and pass through the display unit both ways: to text when
 * the envelope dialog is loaded, back to atm when OK is checked. Entries are gathered in locals
 * and stored only after the last check, and a refused entry brings the same dialog record up
 * again. The pore radius can also come from a panel field, under the same lower limit.
 */
#include "ui/envelope_settings.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "ui/dialog_numbers.h"

namespace varnok {

std::string envelope_pressure_text(double p_atm) {
  double shown = 0.0;
  p_to_disp(app_settings.p_unit, p_atm, shown);
  return std::string(trim_right(shown_f(shown, 9, 2)));
}

std::string pore_radius_text(double r) { return fmt_e(r, 12, 4); }

namespace {

// Enables the first n quality boxes and disables the rest: n = 3 leaves 1083, 1093 and 1094 open.
// The loop runs over the boxes, not up to n, so an n below 0 or above kMaxQualityLines does no
// harm.
void show_quality_edits(DialogRecord& dialog, int n) {
  for (int k = 0; k < kMaxQualityLines; ++k)
    dialog_set_logical(dialog, kEnvQualityEdits[k], k < n, DIALOG_ENABLED);
}

void load_envelope_dialog(DialogRecord& dialog) {
  const app_settings_record& s = app_settings;
  dialog_init(kEnvelopeDialogId, dialog);
  dialog_set_logical(dialog, kEnvFromBubble, s.env_from_bubble);
  dialog_set_text(dialog, kEnvStartEdit, envelope_pressure_text(s.env_p_start));
  dialog_set_text(dialog, kEnvMaxEdit, envelope_pressure_text(s.env_p_max));
  // A unit code outside 1 to 4 is shown under name 5, so the lookup gets an index from 1 to 5
  // whatever is stored.
  const int unit = s.p_unit >= 1 && s.p_unit <= 4 ? s.p_unit : 5;
  // The leading blank matters beyond looks: envelope_defaults_cb reads this label back and
  // compares it with texts such as " atm".
  const std::string unit_text = " " + std::string(trim(p_unit_names(unit)));
  dialog_set_text(dialog, kEnvStartUnit, unit_text);
  dialog_set_text(dialog, kEnvMaxUnit, unit_text);
  dialog_set_callback(dialog, kEnvDefaultButton, &envelope_defaults_cb);
  const envelope_quality_lines_record& q = envelope_quality_lines;
  for (int k = 1; k <= q.n_quality_lines && k <= kMaxQualityLines; ++k)
    dialog_set_text(dialog, kEnvQualityEdits[k - 1], fmt_f(q.quality_values(k), 6, 4));
  dialog_set_int(dialog, kEnvQualitySlider, 0, DIALOG_RANGE_MIN);
  dialog_set_int(dialog, kEnvQualitySlider, kMaxQualityLines, DIALOG_RANGE_MAX);
  dialog_set_int(dialog, kEnvQualitySlider, 1, DIALOG_SMALL_STEP);
  dialog_set_int(dialog, kEnvQualitySlider, 1, DIALOG_BIG_STEP);
  dialog_set_int(dialog, kEnvQualitySlider, q.n_quality_lines, DIALOG_POSITION);
  dialog_set_callback(dialog, kEnvQualitySlider, &envelope_slider_cb);
  // Brings the boxes in line with the stored count at once; later changes come through
  // envelope_slider_cb.
  show_quality_edits(dialog, q.n_quality_lines);
}

// A typed number without a box of its own: blank, one number, or not one.
typed_number silent_number(DialogRecord& dialog, int control, double& value) {
  // A blank text returns before value is touched, so the caller's starting value survives;
  // typed_pressure relies on this.
  std::string text;
  dialog_get_text(dialog, control, text);
  if (text.find_first_not_of(" \t") == std::string::npos) return typed_number::blank;
  return read_number(text, value) ? typed_number::ok : typed_number::bad;
}

// A typed pressure in atm; a blank text keeps the value shown. False after
// the box for a text that is not one number.
bool typed_pressure(DialogRecord& dialog, int control, double stored_atm, double& p_atm) {
  // Starts from the stored pressure in display units, so a blank box converts back to the setting
  // already in force. On false p_atm is not written.
  double shown = 0.0;
  p_to_disp(app_settings.p_unit, stored_atm, shown);
  if (silent_number(dialog, control, shown) == typed_number::bad) {
    GMDISPLAYINFOBOX("Error", "Somethings wrong!");
    dialog_set_focus(dialog, control);
    return false;
  }
  p_from_disp(app_settings.p_unit, shown, p_atm);
  return true;
}

// Returns false in every case, so that a check can show its message, move the focus and fail in
// one return statement.
bool refuse(DialogRecord& dialog, int control, const char* title, const char* message) {
  GMDISPLAYINFOBOX(title, message);
  dialog_set_focus(dialog, control);
  return false;
}

// The checks of OK in their order; false after the first failure (its
// message shown). Nothing is stored unless all pass, so that Cancel after a
// refusal leaves the settings as they were.
bool accept_envelope_entries(DialogRecord& dialog) {
  app_settings_record& s = app_settings;
  bool from_bubble = s.env_from_bubble;
  dialog_get_logical(dialog, kEnvFromBubble, from_bubble);
  double p_start = 0.0, p_max = 0.0;
  if (!typed_pressure(dialog, kEnvStartEdit, s.env_p_start, p_start) ||
      !typed_pressure(dialog, kEnvMaxEdit, s.env_p_max, p_max))
    return false;
  // p_start is in atm by now, so the limit is 0.001 atm whatever unit is displayed. The negated
  // comparison also refuses a NaN, which a plain "less than" would let through.
  if (!(p_start >= 0.001))
    return refuse(dialog, kEnvStartEdit, "Error", "Invalid initial pressure value");
  // A maximum at or below the start traces nothing.
  if (!(p_max > p_start))
    return refuse(dialog, kEnvMaxEdit, "Error",
                  "Invalid maximum pressure|The maximum pressure must be above the initial "
                  "pressure");
  // Only a warning: the checks go on and the value can still be stored. The limit is in atm, so
  // the psi default of 22000, about 1497 atm, stays below it.
  if (p_max > 2000.0) GMDISPLAYINFOBOX("Error", "Max P exceeds recomended values");

  int n = 0;
  dialog_get_int(dialog, kEnvQualitySlider, n, DIALOG_POSITION);
  // The count is held to 0..kMaxQualityLines because it bounds the index into kEnvQualityEdits and
  // the writes to beta.
  if (n < 0) n = 0;
  if (n > kMaxQualityLines) n = kMaxQualityLines;
  Vec<double, kMaxQualityLines> beta{};
  // Only the first n boxes are read, so a leftover text in a disabled box cannot refuse OK.
  for (int k = 1; k <= n; ++k) {
    const int control = kEnvQualityEdits[k - 1];
    double v = 0.0;
    const typed_number r =
        read_typed_real(dialog, control, "(Quality line " + std::to_string(k) + ")", v);
    if (r == typed_number::bad) return false;
    // A blank box within the chosen count is refused here, unlike a blank pressure, since there is
    // no fallback value for it.
    if (r != typed_number::ok) return refuse(dialog, control, "Error", "Check your input!");
    if (v < 0.0 || v > 1.0)
      return refuse(dialog, control, "Input error", "Quality lines must be between 0 and 1");
    beta(k) = v;
  }
  // Every check has passed; from here on nothing can fail, so the settings and the quality lines
  // change together.
  s.env_from_bubble = from_bubble;
  s.env_p_start = p_start;
  s.env_p_max = p_max;
  envelope_quality_lines.n_quality_lines = n;
  envelope_quality_lines.quality_values = beta;
  return true;
}

}  // namespace

void envelope_dialog() {
  if (app_settings.project_open == 0) return;
  DialogRecord dialog;
  // A refused OK shows the dialog again as the user left it.
  load_envelope_dialog(dialog);
  for (;;) {
    // Any result other than 1 leaves without calling accept_envelope_entries, so nothing is
    // stored.
    if (dialog_modal(dialog) != 1) break;
    if (accept_envelope_entries(dialog)) break;
  }
  dialog_uninit(dialog);
}

void envelope_slider_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control != kEnvQualitySlider) return;
  int n = 0;
  dialog_get_int(dialog, kEnvQualitySlider, n, DIALOG_POSITION);
  show_quality_edits(dialog, n);
}

// Fills in texts only; the defaults reach the settings through the same OK checks as typed values.
void envelope_defaults_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control != kEnvDefaultButton) return;
  std::string unit;
  dialog_get_text(dialog, kEnvStartUnit, unit);
  // Pads or cuts the label to the four characters of the table's unit texts, so that the
  // comparison is exact. A unit not in the table leaves both boxes as they are.
  unit.resize(4, ' ');
  struct defaults {
    const char* unit;
    const char* start;
    const char* max;
  };
  static constexpr defaults kDefaults[] = {{" atm", "5.00", "1500"},
                                           {" psi", "50.0", "22000"},
                                           {" bar", "5.0", "1500"},
                                           {" MPa", "0.50", "150"}};
  for (const defaults& d : kDefaults) {
    if (unit == d.unit) {
      dialog_set_text(dialog, kEnvStartEdit, d.start);
      dialog_set_text(dialog, kEnvMaxEdit, d.max);
      return;
    }
  }
}

void pore_radius_dialog() {
  if (app_settings.project_open == 0) return;
  DialogRecord dialog;
  dialog_init(kPoreRadiusDialogId, dialog);
  // A refused OK shows the dialog again as the user left it.
  dialog_set_text(dialog, kPoreRadiusEdit, pore_radius_text(pore_radius));
  for (;;) {
    // A dialog that cannot be shown (-1) ends like Cancel.
    const int result = dialog_modal(dialog);
    if (result == 2 || result < 0) break;
    double r = 0.0;
    // Blank counts as invalid here, so an emptied box does not mean "keep the current radius".
    if (silent_number(dialog, kPoreRadiusEdit, r) != typed_number::ok) {
      GMDISPLAYINFOBOX("Error", "Invalid pore radius format");
      dialog_set_focus(dialog, kPoreRadiusEdit);
      continue;
    }
    // Exactly 5e-9 is accepted; a NaN fails the comparison and is refused.
    if (!(r >= kMinPoreRadius)) {
      GMDISPLAYINFOBOX("Error", kPoreRadiusBelowLimit);
      continue;
    }
    set_pore_radius(r);
    // The panel's field shows the radius in use.
    if (main_widgets.pore_entry != 0) GMSETVALUESETTING(main_widgets.pore_entry, pore_radius);
    break;
  }
  dialog_uninit(dialog);
}

void pore_radius_field_entered() {
  const int entry = main_widgets.pore_entry;
  std::string typed;
  double value = 0.0;
  if (GMENQBADENTRY(entry, typed)) {
    GMDISPLAYINFOBOX("Error", bad_number_message("(Pore radius (m))", typed));
  } else {
    GMENQVALUESETTING(entry, value);
    // The comparison already turns away a NaN; isfinite is there for infinity, which would pass
    // the lower limit.
    if (value >= kMinPoreRadius && std::isfinite(value)) {
      set_pore_radius(value);
      return;
    }
    GMDISPLAYINFOBOX("Error", kPoreRadiusBelowLimit);
  }
  // Reached after either refusal; an accepted radius has returned above.
  GMSETVALUESETTING(entry, pore_radius);
}

}  // namespace varnok
