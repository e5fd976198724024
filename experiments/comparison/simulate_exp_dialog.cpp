#include "experiments/comparison/simulate_exp_dialog.h"

#include "experiments/comparison/compare_experiments.h"
#include "experiments/exp_store.h"
#include "experiments/exp_tree.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "stores/fluid_grid_hooks.h"
#include "stores/main_widgets.h"

namespace varnok {

namespace {

void close_with_simulate_all(DialogRecord& dialog, int /*control*/, int event) {
  if (event == DIALOG_EVENT_CLICKED) dialog_exit(dialog, kSimulateAllButton);
}

// The selection of compare_experiments for the closing button and the chosen
// list entry (0 none); -1 compares nothing.
int selection_of(int button, int chosen) {
  if (button != 1 && button != kSimulateAllButton) return -1;
  if (chosen == 0) return button == kSimulateAllButton ? 0 : -1;
  if (chosen == exp_count + 1) return 0;
  if (chosen >= 1 && chosen <= exp_count) return chosen;
  return -1;
}

void run_comparison(int selection) {
  main_widgets_record& mw = main_widgets;
  // A grid cell that is no number has been named and its page shown: the
  // pages stay as they were until it is corrected.
  int read_status = 0;
  read_fluid_grids(true, read_status);
  if (read_status == -1) return;
  for (int k = 1; k <= kResultSlots; ++k) {
    GMERASEWIDGET(mw.result_widgets(k));
    mw.result_widgets(k) = 0;
    mw.result_frames(k) = 0;  // the frame went with its page
  }
  GMDRAWWIDGET(mw.tabs.tab_box);
  GMSETGUICURSOR(-1, -1, 0);
  int status = -1;
  compare_experiments(selection, status);
  GMSETGUICURSOR(-1, 0, 0);
  GMSETWIDGETSTATUS(mw.tabs.text_page, 1);
  GMSETWIDGETSTATUS(menu_entry(kSaveTextCode), 1);
  GMSETWIDGETSTATUS(icon_bar_icon(kSaveTextCode), 1);
  GMSETWIDGETSTATUS(menu_entry(kPrintCode), 1);
  GMSETWIDGETSTATUS(icon_bar_icon(kPrintCode), 1);
  // The charts' tabs come after the ten pages, beyond the right end of the
  // tab bar in a window of the first size: the first is brought into view,
  // the text stays the page shown.
  for (int k = 1; k <= kResultSlots; ++k)
    if (mw.result_widgets(k) != 0) {
      show_page_tab(mw.result_widgets(k));
      break;
    }
}

}  // namespace

void simulate_exp_dialog() {
  if (exp_count == 0) return;
  GMSETWIDGETSTATUS(main_widgets.tabs.exp_page, 1);
  DialogRecord dialog;
  if (!dialog_init(kSimulateExpDialogId, dialog)) return;
  for (int k = 1; k <= exp_count; ++k) {
    dialog_set_text(dialog, kExpChoiceList, exp_list_entry(k), DIALOG_ADD_ENTRY);
  }
  dialog_set_text(dialog, kExpChoiceList, "All experiments", DIALOG_ADD_ENTRY);
  dialog_set_callback(dialog, kSimulateAllButton, &close_with_simulate_all);
  int button = 0, chosen = 0;
  for (;;) {
    button = dialog_modal(dialog);
    chosen = 0;
    if (button == 1 || button == kSimulateAllButton) {
      if (!dialog_get_int(dialog, kExpChoiceList, chosen, 1)) chosen = 0;
    }
    if (button != 1 || chosen != 0) break;
    // OK with no entry chosen compares nothing: say so and ask again.
    GMDISPLAYINFOBOX("Error", kNoExperimentChosen);
  }
  const int selection = selection_of(button, chosen);
  if (selection >= 0) run_comparison(selection);
  dialog_uninit(dialog);
}

}  // namespace varnok
