#include "tuning/regr_weights_dialog.h"

#include <string>

#include "core/fortran_format.h"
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
// is not one number, which is named in a box. Nothing is stored then, so
// that Cancel leaves the weights as they were.
bool read_fields(DialogRecord& dialog) {
  auto weights = regression_setup.reg_weights;
  for (int f = 0; f < kFields; ++f) {
    double value = 0.0;
    const dialog_number got = dialog_get_number(dialog, kRegrWeightsFirstField + f,
                                                "(" + field_label(f) + ")", value);
    if (got == dialog_number::bad) return false;
    if (got == dialog_number::ok) weights(kFieldWeight[f]) = value;
  }
  regression_setup.reg_weights = weights;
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
