/*
 * Runs the modal dialogs that choose the viscosity model, its Kc and LBC coefficients, the hydrate
 * type and volume translation. Each dialog returns at once without a project; otherwise it fills
 * its controls from the shared settings and writes them back only when the modal call returns 1.
 * The viscosity dialog can open the advanced one in between, and that one stores its own values
 * independently.
 */
#include "ui/model_settings.h"

#include <string>

#include "core/app_settings.h"
#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "thermo/lbc_coefficients.h"
#include "thermo/phase_properties.h"
#include "ui/dialog_numbers.h"
#include "viscosity/viscosity_task.h"

namespace varnok {
namespace {

// Only 0 counts as no project; the -1 that the Exit sequence sets during its save question still
// passes.
bool no_project() { return app_settings.project_open == 0; }

std::string lbc_text(double a) { return shown_f(a, 12, 7); }

// Ends the modal call with the button's own id as result, which visc_model_dialog tells apart from
// the accepting result 1.
void advanced_button_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control == kViscAdvancedButton) dialog_exit(dialog, kViscAdvancedButton);
}

// Kc and the five coefficients, all or nothing; false after the message.
bool accept_advanced_entries(DialogRecord& dialog) {
  double kc = 0.0;
  const typed_number typed = read_typed_real(dialog, kKcEdit, "(Current value of Kc)", kc);
  if (typed == typed_number::bad) return false;
  if (typed == typed_number::blank || kc < 0.0 || kc > 1000.0) {
    GMDISPLAYINFOBOX("Error", "Invalid Kc");
    dialog_set_focus(dialog, kKcEdit);
    return false;
  }
  // Values are collected in a local copy, so a refusal at the fourth coefficient leaves Kc and the
  // first three stored ones unchanged.
  LbcCoefficients a{};
  for (int k = 1; k <= 5; ++k) {
    // The edit ids must be consecutive: coefficient 3 is read from kLbcEdits + 2.
    const int control = kLbcEdits + k - 1;
    const typed_number r =
        read_typed_real(dialog, control, "(LBC parameter " + std::to_string(k) + ")", a(k));
    if (r == typed_number::bad) return false;
    // Only a missing number is refused here; unlike Kc, which must lie in 0 to 1000 inclusive, the
    // coefficients have no range check.
    if (r == typed_number::blank) {
      GMDISPLAYINFOBOX("Error", "Invalid LBC parameters");
      dialog_set_focus(dialog, control);
      return false;
    }
  }
  viscosity_input.ft_kc = kc;
  lbc_coefficients = a;
  return true;
}

}  // namespace

std::string kc_text(double kc) { return std::string(trim_right(shown_f(kc, 9, 6))); }

void visc_model_dialog() {
  if (no_project()) return;
  DialogRecord dialog;
  dialog_init(kViscModelDialogId, dialog);
  const int model = viscosity_input.model;
  // With any other stored model neither radio is set here.
  if (model == 1 || model == 2) {
    dialog_set_logical(dialog, kViscLbcRadio, model == 2);
    dialog_set_logical(dialog, kViscFtRadio, model == 1);
  }
  dialog_set_callback(dialog, kViscAdvancedButton, &advanced_button_cb);
  // "Advanced" is a step inside the choice: once its dialog closes, however,
  // the model dialog comes back with the model as the user left it.
  int result = dialog_modal(dialog);
  while (result == kViscAdvancedButton) {
    // Values accepted in there are stored at once and stay even if the model dialog is then
    // cancelled.
    visc_advanced_dialog();
    result = dialog_modal(dialog);
  }
  if (result == 1) {
    bool lbc = false;
    dialog_get_logical(dialog, kViscLbcRadio, lbc);
    // Anything but a set LBC radio gives model 1.
    viscosity_input.model = lbc ? 2 : 1;
  }
  dialog_uninit(dialog);
}

void visc_advanced_dialog() {
  if (no_project()) return;
  DialogRecord dialog;
  dialog_init(kViscAdvancedDialogId, dialog);
  dialog_set_text(dialog, kKcEdit, kc_text(viscosity_input.ft_kc));
  dialog_set_text(dialog, kKcDefaultEdit, kc_text(viscosity_input.ft_kc_default));
  for (int k = 1; k <= 5; ++k) {
    dialog_set_text(dialog, kLbcEdits + k - 1, lbc_text(lbc_coefficients(k)));
    dialog_set_text(dialog, kLbcDefaultEdits + k - 1, lbc_text(lbc_default_coefficients(k)));
  }
  dialog_set_callback(dialog, kKcDefaultButton, &visc_advanced_kc_cb);
  dialog_set_callback(dialog, kLbcDefaultButton, &visc_advanced_defaults_cb);
  // After a refusal the dialog comes back with the texts as the user left them.
  while (dialog_modal(dialog) == 1 && !accept_advanced_entries(dialog)) {
  }
  dialog_uninit(dialog);
}

// Changes only the text in the field; the stored Kc follows when the dialog is accepted.
void visc_advanced_kc_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control != kKcDefaultButton) return;
  dialog_set_text(dialog, kKcEdit, " 7.948300");
}

void visc_advanced_defaults_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control != kLbcDefaultButton) return;
  for (int k = 1; k <= 5; ++k)
    dialog_set_text(dialog, kLbcEdits + k - 1, lbc_text(lbc_default_coefficients(k)));
}

void hydrate_type_dialog() {
  if (no_project()) return;
  DialogRecord dialog;
  dialog_init(kHydrateTypeDialogId, dialog);
  if (hydrate_type == 1 || hydrate_type == 2) {
    dialog_set_logical(dialog, kHydrateType1Radio, hydrate_type == 1);
    dialog_set_logical(dialog, kHydrateType2Radio, hydrate_type == 2);
  }
  if (dialog_modal(dialog) == 1) {
    bool type1 = false;
    dialog_get_logical(dialog, kHydrateType1Radio, type1);
    // If neither radio is on, accepting stores type 2.
    hydrate_type = type1 ? 1 : 2;
  }
  dialog_uninit(dialog);
}

void volume_translation_dialog() {
  if (no_project()) return;
  DialogRecord dialog;
  dialog_init(kVolumeTranslationDialogId, dialog);
  dialog_set_logical(dialog, kVolumeTranslationCheck, use_volume_translation);
  if (dialog_modal(dialog) == 1) {
    bool on = false;
    dialog_get_logical(dialog, kVolumeTranslationCheck, on);
    use_volume_translation = on;
  }
  dialog_uninit(dialog);
}

}  // namespace varnok
