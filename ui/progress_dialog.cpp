#include "ui/progress_dialog.h"

#include <climits>
#include <cmath>

#include "miscibility/mme_calculation.h"
#include "resources/dialog_templates.h"

namespace varnok {

DialogRecord progress_dialog;
bool terminate_requested = false;

namespace {

// "MMP calculation in progress" (239), 235 x 60 dialog units.
void register_mmp_template() {
  if (find_dialog_template(kMmpProgressDialogId)) return;
  DialogTemplate t;
  t.id = kMmpProgressDialogId;
  t.title = "MMP calculation in progress";
  t.width = 235;
  t.height = 60;
  t.controls = {
      make_control(kProgressCurrentBar, ControlKind::progress_bar, "", 7, 10, 221, 12),
      make_control(kProgressTerminate, ControlKind::push_button, "Terminate calculation", 75, 34,
                   85, 16),
  };
  register_dialog_template(std::move(t));
}

// "MME simulation in progress" (240), 235 x 90 dialog units.
void register_progress_template() {
  if (find_dialog_template(kProgressDialogId)) return;
  DialogTemplate t;
  t.id = kProgressDialogId;
  t.title = "MME simulation in progress";
  t.width = 235;
  t.height = 90;
  t.controls = {
      make_control(-1, ControlKind::label, "Current:", 7, 10, 40, 8),
      make_control(kProgressCurrentBar, ControlKind::progress_bar, "", 50, 8, 178, 12),
      make_control(-1, ControlKind::label, "Overall:", 7, 32, 40, 8),
      make_control(kProgressOverallBar, ControlKind::progress_bar, "", 50, 30, 178, 12),
      make_control(kProgressTerminate, ControlKind::push_button, "Terminate simultion", 75, 62, 85, 16),
  };
  register_dialog_template(std::move(t));
}

}  // namespace

void open_mmp_progress(int kind) {
  terminate_requested = false;
  const bool mmp = kind == 0;
  if (mmp)
    register_mmp_template();
  else
    register_progress_template();
  dialog_init(mmp ? kMmpProgressDialogId : kProgressDialogId, progress_dialog);
  dialog_set_int(progress_dialog, kProgressCurrentBar, 0, DIALOG_RANGE_MIN);
  dialog_set_int(progress_dialog, kProgressCurrentBar, 400, DIALOG_RANGE_MAX);
  dialog_set_int(progress_dialog, kProgressCurrentBar, 0, DIALOG_POSITION);
  if (!mmp) {
    dialog_set_int(progress_dialog, kProgressOverallBar, 0, DIALOG_RANGE_MIN);
    dialog_set_int(progress_dialog, kProgressOverallBar, 11, DIALOG_RANGE_MAX);
    dialog_set_int(progress_dialog, kProgressOverallBar, 0, DIALOG_POSITION);
  }
  dialog_set_callback(progress_dialog, kProgressTerminate, progress_cancel_cb);
  dialog_modeless(progress_dialog);
}

void set_progress(double v, int& status) {
  if (terminate_requested) {
    status = -2;
    return;
  }
  // Clamped while still a double: e^v overflows any integer for large v.
  double position = 1000.0 * std::exp(v);
  if (!(position > 0.0)) position = 0.0;  // also NaN
  if (position > double(INT_MAX)) position = double(INT_MAX);
  // Setting the position also lets a press of the button through.
  dialog_set_int(progress_dialog, kProgressCurrentBar, int(std::lround(position)), DIALOG_POSITION);
}

void progress_cancel_cb(DialogRecord& /*dialog*/, int /*control*/, int /*event*/) {
  terminate_requested = true;
}

void close_progress() {
  dialog_exit(progress_dialog);
  dialog_uninit(progress_dialog);
}

void bind_progress_dialog() {
  mme_progress_hooks.open = open_mmp_progress;
  mme_progress_hooks.set = set_progress;
  mme_progress_hooks.overall = [](int levels) {
    dialog_set_int(progress_dialog, kProgressOverallBar, levels, DIALOG_POSITION);
  };
  mme_progress_hooks.close = close_progress;
}

}  // namespace varnok
