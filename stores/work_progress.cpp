#include "stores/work_progress.h"

#include <algorithm>

#include "platform/resource_dialog.h"

namespace varnok {

namespace {

DialogRecord progress_window;

}  // namespace

void open_work_progress(std::string_view text, int steps) {
  if (progress_window.slot == 0 && !dialog_init(kWorkProgressDialogId, progress_window)) return;
  const int length = std::max(steps, 0);
  dialog_set_int(progress_window, kWorkProgressBar, 0, DIALOG_RANGE_MIN);
  dialog_set_int(progress_window, kWorkProgressBar, length, DIALOG_RANGE_MAX);
  dialog_set_int(progress_window, kWorkProgressBar, 0, DIALOG_POSITION);
  dialog_set_text(progress_window, kWorkProgressText, text);
  dialog_modeless(progress_window);
}

void step_work_progress(int done, std::string_view text) {
  if (progress_window.slot == 0) return;
  dialog_set_text(progress_window, kWorkProgressText, text);
  // Setting the position also repaints the window.
  dialog_set_int(progress_window, kWorkProgressBar, done, DIALOG_POSITION);
}

void close_work_progress() {
  if (progress_window.slot == 0) return;
  dialog_exit(progress_window);
  dialog_uninit(progress_window);
}

bool work_progress_open() { return progress_window.slot != 0; }

work_progress_scope::work_progress_scope(std::string_view text, int steps) {
  if (work_progress_open()) return;
  open_work_progress(text, steps);
  opened_ = work_progress_open();
}

work_progress_scope::~work_progress_scope() {
  if (opened_) close_work_progress();
}

}  // namespace varnok
