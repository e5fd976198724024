#include "tuning/regr_weights_dialog.h"

#include <cmath>
#include <string>

#include "core/fortran_format.h"
#include "core/free_format.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "resources/dialog_templates.h"
#include "regression/regression_settings.h"

namespace varnok {

namespace {

// The weight of each field 1091 .. 1098, and its initial value.
constexpr int kFieldWeight[] = {8, 7, 6, 5, 3, 4, 1, 2};
constexpr double kFieldDefault[] = {1000.0, 100.0, 300.0, 10.0, 1.0, 10.0, 0.1, 1.0};
constexpr int kFields = 8;

std::string shown(double weight) { return fmt_f(weight, 10, 3); }

bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The label in front of field f, as the template gives it.
std::string field_label(int f) {
  const DialogTemplate* t = find_dialog_template(kRegrWeightsDialogId);
  if (!t) return {};
  std::string label;
  for (const DialogControl& c : t->controls) {
    if (c.id == kRegrWeightsFirstField + f) return label;
    if (c.kind == ControlKind::label) label = c.caption;
  }
  return {};
}

// Reads the fields in order into the weights; false at the first field that
// is not a number, which is named in a box.
bool read_fields(const DialogRecord& dialog) {
  for (int f = 0; f < kFields; ++f) {
    std::string text;
    dialog_get_text(dialog, kRegrWeightsFirstField + f, text);
    if (blank(text)) continue;
    double value = 0.0;
    if (read_list_text(text, {value}) != 0 || !std::isfinite(value)) {
      GMDISPLAYMESSAGEBOX("Input error", "\"" + field_label(f) + "\" is not a number",
                          BOX_ICON_ERROR, 0);
      return false;
    }
    regression_setup.reg_weights(kFieldWeight[f]) = value;
  }
  return true;
}

}  // namespace

void regr_weights_defaults_cb(DialogRecord& dialog, int control, int /*event*/) {
  if (control != kRegrWeightsDefault) return;
  for (int f = 0; f < kFields; ++f)
    dialog_set_text(dialog, kRegrWeightsFirstField + f, shown(kFieldDefault[f]));
}

void regr_weights_dialog() {
  DialogRecord dialog;
  if (!dialog_init(kRegrWeightsDialogId, dialog)) return;
  for (int f = 0; f < kFields; ++f) {
    // Without the leading blanks, so that the field shows the number whole.
    const std::string text(trim(shown(regression_setup.reg_weights(kFieldWeight[f]))));
    dialog_set_text(dialog, kRegrWeightsFirstField + f, text);
  }
  dialog_set_callback(dialog, kRegrWeightsDefault, regr_weights_defaults_cb);
  while (dialog_modal(dialog) == 1 && !read_fields(dialog)) {
  }
  dialog_uninit(dialog);
}

}  // namespace varnok
