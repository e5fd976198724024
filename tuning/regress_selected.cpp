#include "tuning/regress_selected.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "project/project_sections.h"
#include "regression/regression_driver.h"
#include "regression/regression_settings.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"
#include "stores/scratch_text.h"
#include "stores/text_page.h"
#include "stores/work_progress.h"
#include "thermo/fluid_record.h"
#include "tuning/regr_objective.h"
#include "tuning/regr_params_dialog.h"

namespace varnok {

namespace {

void show_log() {
  int length = 0;
  load_scratch_text(kRegressionLogChannel, length, 0);
  set_text_window(text_buffer, -1, length < 0 ? 0 : length);
}

// "Regression completed" with Accept and Reject: 1, 2, or another result.
// on_limits: the note that every modifier ended on a limit.
int ask_accept(bool on_limits) {
  DialogRecord dialog;
  int result = 0;
  if (dialog_init(kRegressionDoneDialogId, dialog)) {
    dialog_set_text(dialog, 1, "Accept");
    dialog_set_text(dialog, 2, "Reject");
    if (on_limits) dialog_set_text(dialog, kRegressionDoneNote, kOnLimitsLine);
    result = dialog_modal(dialog);
    dialog_uninit(dialog);
  }
  close_scratch(kRegressionLogChannel);
  return result;
}

}  // namespace

bool regr_record_selected(const exp_record& record) {
  return record.in_use && record.in_regression;
}

int regr_record_points(const exp_record& record) {
  const int rows = std::clamp(record.rows, 0, kExpRows);
  const int cols = std::clamp(record.cols, 0, kExpCodes);
  const int counted = cols == 1 ? rows : rows * (cols - 1);
  return std::max(counted, regr_record_residuals(record));
}

int regr_data_points() {
  int m = res_specs.has_t_psat ? 1 : 0;
  for (int r = 1; r <= std::clamp(exp_count, 0, EXP_CAPACITY); ++r)
    if (regr_record_selected(exp_records(r))) m += regr_record_points(exp_records(r));
  return m;
}

void regress_selected_data(int& status) {
  if (app_settings.project_open == 0) return;
  int read_status = 0;
  read_fluid_grids(false, read_status);
  regression_setup.reg_obj_calls = 0;
  status = 0;
  // A cell holding a text that is no number has been named; fitting the
  // value it hides would change what the user typed.
  if (read_status == -1) return;

  const int m = regr_data_points();
  const int nc = std::clamp(app_settings.ncomp, 0, MAXNC);
  const std::vector<regr_parameter> layout = regr_parameter_layout(nc);
  const int n = static_cast<int>(layout.size());
  seed_regr_kij(nc);
  if (n == 0) {
    regr_params_dialog();
    return;
  }
  if (m < n) {
    GMDISPLAYMESSAGEBOX("Data error", "Use of more variables than data points is not allowed",
                        BOX_ICON_QUESTION, 0);
    return;
  }

  DynVec<double> x(n);
  x.fill(1.0);
  text_buffer.clear();
  set_text_window(text_buffer, 0, 1);
  GMSETWIDGETSTATUS(main_widgets.tabs.text_page, 1);
  open_scratch(kRegressionLogChannel);
  for (const std::string& line : regr_unformed_columns())
    write_scratch(kRegressionLogChannel, line);

  regression_residuals.objective = regr_objective;
  message_buffer.clear();
  regression_active = true;
  GMSETGUICURSOR(-1, -1);
  {
    const work_progress_scope progress("Regression: evaluation 1", 0);
    // The solver keeps to the limits the objective holds the multipliers to.
    const lm_bounds bounds = regr_parameter_bounds(layout);
    regression_driver(m, n, x.view(), status, &bounds);
  }
  GMSETGUICURSOR(-1, 0);

  if (status <= 0) {
    // A stop, or a solution that could not be simulated: the shared message
    // text says why. The grids still show the starting fluid: keep fluid
    // with them.
    if (regression_setup.reg_obj_calls >= 1) fluid = fluid_saved;
    if (status == 0 && message_buffer.empty()) set_message(kCalculationErrorText);
    status = -1;
    return;
  }
  if (!regression_moved()) {
    // Nothing was fitted: no result to accept, and the fluid is the start.
    write_scratch(kRegressionLogChannel, std::string(kNoStepLine) + " ");
    show_log();
    close_scratch(kRegressionLogChannel);
    GMDISPLAYMESSAGEBOX("Regression", kNoStepBoxText, BOX_ICON_INFORMATION, 0);
    fluid = fluid_saved;
    show_fluid_grids(false);
    return;
  }
  const bool on_limits = regression_on_limits();
  if (on_limits) write_scratch(kRegressionLogChannel, std::string(kOnLimitsLine) + " ");
  write_scratch(kRegressionLogChannel, "Regression completed ");
  show_log();
  // Only Accept keeps the fitted fluid; a dialog closed any other way rejects.
  if (ask_accept(on_limits) == 1)
    fluid_saved = fluid;
  else
    fluid = fluid_saved;
  show_fluid_grids(false);
}

}  // namespace varnok
