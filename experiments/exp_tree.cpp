#include "experiments/exp_tree.h"

#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "experiments/exp_entry_grid.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "stores/main_widgets.h"

namespace varnok {

exp_tree_record exp_tree;

namespace {

void show_exp_page() {
  WidgetInfo info;
  GMENQWIDGETINFO(main_widgets.tabs.exp_page, info);
  info.on_view = 1;
  GMSETWIDGETINFO(main_widgets.tabs.exp_page, info);
}

// Runs a choice dialog over the store; the chosen record, 0 for none, -1
// for Cancel.
int choose_experiment(int template_id) {
  DialogRecord dialog;
  if (!dialog_init(template_id, dialog)) return -1;
  for (int i = 1; i <= exp_count; ++i)
    dialog_set_text(dialog, kExpChoiceList, exp_list_entry(i), DIALOG_ADD_ENTRY);
  int chosen = -1;
  if (dialog_modal(dialog) == 1) {
    dialog_get_int(dialog, kExpChoiceList, chosen, 1);
    if (chosen < 1 || chosen > exp_count) chosen = 0;
  }
  dialog_uninit(dialog);
  return chosen;
}

}  // namespace

std::string exp_tree_label(int i) {
  const exp_record& r = exp_records(i);
  std::string label = "Exp #" + fmt_i(i, 2) + " - " + std::string(trim_blanks(r.name)) +
                      (r.in_regression ? " - Included in regression" : " - Not included in regression");
  if (label.size() > 100) label.resize(100);
  return label;
}

std::string exp_list_entry(int i) { return "Exp # " + fmt_i(i, 2); }

void update_simulate_entry() { GMSETWIDGETSTATUS(menu_entry(kSimulateExpCode), exp_count >= 1 ? 1 : 0); }

void build_exp_tree() {
  gui_tab_handles_record& tabs = main_widgets.tabs;
  if (tabs.exp_page == 0) return;
  GMSETWIDGETSTATUS(menu_entry(kSimulateExpCode), 0);
  GMERASEWIDGET(tabs.exp_tree);
  exp_tree = exp_tree_record{};
  tabs.exp_tree = GMCREATETREEVIEWBOX(tabs.exp_page, 2, 30, 702, 545);
  exp_tree.root = GMCREATETREEENTRY(tabs.exp_tree, 1, "Experimental data");
  for (int i = 1; i <= exp_count; ++i) {
    exp_tree.code1(i) = kExpFirstCode + i;
    exp_tree.code2(i) = kExpSecondCode + i;
    exp_tree.entry(i) =
        GMCREATETREEENTRY(exp_tree.root, -2, exp_tree_label(i), exp_tree.code1(i), exp_tree.code2(i));
  }
  update_simulate_entry();
  GMTREEVIEWACTION(exp_tree.root, 2);
  GMDRAWWIDGET(tabs.exp_tree);
}

void edit_exp_dialog(int& k) {
  if (exp_count == 0) return;
  show_exp_page();
  if (k < 1) {
    const int chosen = choose_experiment(kEditExpDialogId);
    if (chosen < 0) return;
    k = chosen;
  }
  exp_entry_grid(main_widgets.master, k);
}

void delete_exp_dialog() {
  if (exp_count == 0) return;
  show_exp_page();
  const int k = choose_experiment(kDeleteExpDialogId);
  if (k < 1) return;
  for (int i = k; i < exp_count; ++i) exp_records(i) = exp_records(i + 1);
  exp_records(exp_count) = exp_record{};
  --exp_count;
  update_simulate_entry();
  build_exp_tree();
}

int exp_record_of_code(int code) {
  for (int i = 1; i <= exp_count; ++i)
    if (exp_tree.code2(i) == code) return i;
  return 0;
}

}  // namespace varnok
