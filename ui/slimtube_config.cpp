/*
 * Runs the modal dialog that edits the slim tube settings and an optional pressure sweep. The
 * controls are filled from app_settings.slimtube_cfg and slimtube_p_range, and the dialog is shown
 * until its entries are accepted or it is closed. Checking works on local copies, so a refused
 * entry leaves both stores as they were. Pressures are converted to the display unit on the way in
 * and back on the way out.
 */
#include "ui/slimtube_config.h"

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
namespace {

std::string f10_2(double v) { return std::string(trim_right(shown_f(v, 10, 2))); }

// Switches both bounds together and leaves their text alone, so bounds already typed return when
// the user goes back to the sweep.
void enable_sweep(DialogRecord& dialog, bool on) {
  dialog_set_logical(dialog, kSlimPLowEdit, on, DIALOG_ENABLED);
  dialog_set_logical(dialog, kSlimPHighEdit, on, DIALOG_ENABLED);
}

// dialog_init must come first, since the other calls work on the record it sets up.
void load_slimtube_dialog(DialogRecord& dialog) {
  const slimtube_config& c = app_settings.slimtube_cfg;
  dialog_init(kSlimtubeDialogId, dialog);
  dialog_set_text(dialog, kSlimCellsEdit, shown_i(c.cells, 4));
  dialog_set_text(dialog, kSlimPviEdit, f10_2(c.pvi));
  dialog_set_text(dialog, kSlimVmaxEdit, f10_2(c.vmax));
  dialog_set_text(dialog, kSlimSorEdit, f10_2(c.sor));
  dialog_set_text(dialog, kSlimKroeEdit, f10_2(c.kroe));
  dialog_set_text(dialog, kSlimKrgeEdit, f10_2(c.krge));
  // Units 1 to 4 are kept and anything else is labelled as 5, so 0 or 7 both give name 5.
  const int unit = app_settings.p_unit >= 1 && app_settings.p_unit <= 4 ? app_settings.p_unit : 5;
  dialog_set_text(dialog, kSlimPLowUnit, p_unit_names(unit));
  dialog_set_text(dialog, kSlimPHighUnit, p_unit_names(unit));
  if (slimtube_p_range.p_sweep == 1) {
    enable_sweep(dialog, true);
    dialog_set_text(dialog, kSlimPLowEdit, slimtube_pressure_text(slimtube_p_range.p_low));
    dialog_set_text(dialog, kSlimPHighEdit, slimtube_pressure_text(slimtube_p_range.p_high));
    dialog_set_logical(dialog, kSlimSweepRadio, true);
  } else {
    enable_sweep(dialog, false);
    dialog_set_text(dialog, kSlimPLowEdit, "");
    dialog_set_text(dialog, kSlimPHighEdit, "");
    dialog_set_logical(dialog, kSlimSingleRadio, true);
  }
  // Attached after the controls are filled, so nothing set above can run them; that is why
  // enable_sweep is called directly.
  dialog_set_callback(dialog, kSlimDefaultButton, &slimtube_defaults_cb);
  dialog_set_callback(dialog, kSlimSingleRadio, &slimtube_radio_cb);
  dialog_set_callback(dialog, kSlimSweepRadio, &slimtube_radio_cb);
}

// A refused entry's own message; the field takes the cursor when the
// dialog shows again.
bool refuse(DialogRecord& dialog, int control, const char* message) {
  GMDISPLAYINFOBOX("Error", message);
  dialog_set_focus(dialog, control);
  return false;
}

// A fraction-like entry: blank keeps the value shown, else a number in
// [lo, hi]. False after its message.
bool typed_in_range(DialogRecord& dialog, int control, std::string_view where, double lo,
                    double hi, const char* message, double& value) {
  // Starts from the current value, so a blank entry passes without the range test. The limits
  // themselves are allowed: with 0 to 1, an entry of 1 passes and 1.2 is refused.
  double v = value;
  const typed_number r = read_typed_real(dialog, control, where, v);
  if (r == typed_number::bad) return false;
  if (r == typed_number::ok && (v < lo || v > hi)) return refuse(dialog, control, message);
  value = v;
  return true;
}

// The checks of OK in their order. Nothing is stored unless all pass.
bool accept_slimtube_entries(DialogRecord& dialog) {
  slimtube_config c = app_settings.slimtube_cfg;
  slimtube_p_range_record range = slimtube_p_range;
  bool sweep = false;
  dialog_get_logical(dialog, kSlimSweepRadio, sweep);
  range.p_sweep = sweep ? 1 : 0;
  if (sweep) {
    // The bounds have no stored fallback here: unlike the fractions below, a blank one is refused.
    double low = 0.0, high = 0.0;
    typed_number r = read_typed_real(dialog, kSlimPLowEdit, "(P(low))", low);
    if (r == typed_number::bad) return false;
    if (r != typed_number::ok)
      return refuse(dialog, kSlimPLowEdit, "Illegal lower bound on pressure");
    r = read_typed_real(dialog, kSlimPHighEdit, "(P(high))", high);
    if (r == typed_number::bad) return false;
    if (r != typed_number::ok)
      return refuse(dialog, kSlimPHighEdit, "Illegal upper bound on pressure");
    p_from_disp(app_settings.p_unit, low, range.p_low);
    p_from_disp(app_settings.p_unit, high, range.p_high);
    // Equal bounds pass; 300 with 200 is refused, with the cursor on the upper field.
    if (range.p_low > range.p_high)
      return refuse(dialog, kSlimPHighEdit, "Illegal upper bound on pressure");
  }
  // A blank is refused here too; 1 and 10000 are both accepted.
  int cells = 0;
  const typed_number rc = read_typed_int(dialog, kSlimCellsEdit, "(Number of cells)", cells);
  if (rc == typed_number::bad) return false;
  if (rc != typed_number::ok || cells < 1 || cells > 10000)
    return refuse(dialog, kSlimCellsEdit, "Invalid number of cells");
  c.cells = cells;
  // The negated test below also refuses a NaN, which a plain "less than" would let through.
  double pvi = c.pvi;
  const typed_number r = read_typed_real(dialog, kSlimPviEdit, "(Pore volumes to inject)", pvi);
  if (r == typed_number::bad) return false;
  // A blank keeps the value shown, which must be one a run can start with too.
  if (!(pvi >= 0.001)) return refuse(dialog, kSlimPviEdit, "Invalid value of PVI");
  c.pvi = pvi;
  double vmax = c.vmax;
  const typed_number rv = read_typed_real(dialog, kSlimVmaxEdit, "(Maximum wave speed)", vmax);
  if (rv == typed_number::bad) return false;
  // Only a typed number is tested: 10 passes, 0 does not, and a blank keeps the stored speed.
  if (rv == typed_number::ok && (vmax <= 0.0 || vmax > 10.0))
    return refuse(dialog, kSlimVmaxEdit, "Invalid value of vmax ]0:10]");
  c.vmax = vmax;
  // The first failure ends the chain, so the user sees one message at a time.
  if (!typed_in_range(dialog, kSlimSorEdit, "(Residual oil (Sor))", 0.0, 1.0,
                      "Invalid residual oil saturation", c.sor) ||
      !typed_in_range(dialog, kSlimKroeEdit, "(End point kro (kroe))", 0.0, 1.0,
                      "Invalid oil end-point perm.", c.kroe) ||
      !typed_in_range(dialog, kSlimKrgeEdit, "(End point krg (krge))", 0.0, 1.0,
                      "Invalid gas end-point perm.", c.krge))
    return false;
  // From here on nothing can fail, so the settings and the sweep change together.
  app_settings.slimtube_cfg = c;
  slimtube_p_range.p_sweep = range.p_sweep;
  // A single run leaves the stored bounds in place, though the dialog then shows them blank.
  if (sweep) {
    slimtube_p_range.p_low = range.p_low;
    slimtube_p_range.p_high = range.p_high;
  }
  return true;
}

}  // namespace

std::string slimtube_pressure_text(double p_atm) {
  double shown = 0.0;
  p_to_disp(app_settings.p_unit, p_atm, shown);
  return shown_f(shown, 12, 3);
}

void slimtube_config_dialog() {
  if (app_settings.project_open == 0) return;
  DialogRecord dialog;
  // A refused OK shows the dialog again as the user left it.
  load_slimtube_dialog(dialog);
  for (;;) {
    // A dialog that cannot be shown (-1) ends like Cancel.
    const int result = dialog_modal(dialog);
    // Leaves without storing; every other result is treated as OK and checked.
    if (result == 2 || result < 0) break;
    if (accept_slimtube_entries(dialog)) break;
  }
  // Both ways out of the loop pass here, so an initialised dialog is released once.
  dialog_uninit(dialog);
}

void slimtube_radio_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control == kSlimSingleRadio) enable_sweep(dialog, false);
  if (control == kSlimSweepRadio) enable_sweep(dialog, true);
}

// Changes the controls only; the settings follow when OK accepts them.
void slimtube_defaults_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control != kSlimDefaultButton) return;
  dialog_set_text(dialog, kSlimCellsEdit, "100");
  dialog_set_text(dialog, kSlimPviEdit, "1.20");
  dialog_set_text(dialog, kSlimVmaxEdit, "3.0");
  dialog_set_text(dialog, kSlimSorEdit, "0.20");
  dialog_set_text(dialog, kSlimKrgeEdit, "1.00");
  dialog_set_text(dialog, kSlimKroeEdit, "1.00");
  dialog_set_logical(dialog, kSlimSingleRadio, true);
  // Greys the bounds directly instead of relying on the radio callback. Text left in them is
  // ignored while the sweep is off.
  enable_sweep(dialog, false);
}

}  // namespace varnok
