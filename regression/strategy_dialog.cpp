#include "regression/strategy_dialog.h"

#include "core/app_settings.h"
#include "platform/resource_dialog.h"
#include "regression/regression_settings.h"

namespace varnok {

void regr_strategy_dialog() {
  if (app_settings.project_open == 0) return;
  DialogRecord dialog;
  if (!dialog_init(kStrategyDialogId, dialog)) return;
  int& strategy = regression_setup.reg_strategy;
  dialog_set_logical(dialog, strategy == 0 ? kStrategyFreeRadio : kStrategyLumpedRadio, true);
  if (dialog_modal(dialog) == 1) {
    bool free_on = false;
    dialog_get_logical(dialog, kStrategyFreeRadio, free_on);
    strategy = free_on ? 0 : 1;
  }
  dialog_uninit(dialog);
}

}  // namespace varnok
