/*
 * Adds and removes injection gases, which are the first n_gas columns of
 * feed_tables.gas_compositions. Both commands first read the grids back, so that cell edits are in
 * the tables, then change the columns and the count, and last rebuild the grids from the tables. A
 * gas has no identity beyond its column: names are rewritten from positions, so a removal
 * renumbers the gases after it. The panel's two gas lists have to be kept in step with the count.
 */
#include "ui/gas_commands.h"

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "stores/main_widgets.h"
#include "ui/composition_grids.h"
#include "ui/dialog_numbers.h"

namespace varnok {

namespace {

std::string shown_name(int k) { return std::string(trim(positional_gas_name(k))); }

// The gas whose name equals the text (blank-padded), else the column after
// the last gas.
int gas_by_name(const std::string& text) {
  // Both sides are trimmed because stored names are padded to six characters while the lists show
  // them without blanks. The fallback column is capped at kMaxGas, which keeps the index inside
  // the gas columns.
  const feed_tables_record& f = feed_tables;
  for (int k = 1; k <= f.n_gas; ++k)
    if (trim(f.gas_names[k]) == trim(text)) return k;
  return std::min(f.n_gas + 1, kMaxGas);
}

// The new gas from the dialog; false when the user cancels.
bool gas_from_dialog(CompVec& composition) {
  const feed_tables_record& f = feed_tables;
  const int n = app_settings.ncomp;
  DialogRecord dialog;
  dialog_init(kAddGasDialogId, dialog);
  for (int list : {kAddGasAList, kAddGasBList}) {
    for (int k = 1; k <= f.n_gas; ++k)
      dialog_set_text(dialog, list, shown_name(k), DIALOG_ADD_ENTRY);
    dialog_set_text(dialog, list, shown_name(1));
  }
  dialog_set_logical(dialog, kAddGasNewRadio, true);
  for (;;) {
    // Any result but 1 counts as cancel; composition has not been written at that point.
    if (dialog_modal(dialog) != 1) {
      dialog_uninit(dialog);
      return false;
    }
    bool mix = false;
    dialog_get_logical(dialog, kAddGasMixRadio, mix);
    if (!mix) {
      // A new gas starts as pure component 1, which gives the user a complete column to edit in
      // the grid.
      composition.fill(0.0);
      composition(1) = 1.0;
      break;
    }
    std::string name_a, name_b;
    dialog_get_text(dialog, kAddGasAList, name_a);
    dialog_get_text(dialog, kAddGasBList, name_b);
    double fraction = 0.0;
    const typed_number typed =
        read_typed_real(dialog, kAddGasFraction, "(Fraction of gas A)", fraction);
    if (typed == typed_number::bad) continue;  // named; the dialog again, as the user left it
    // Both ends are allowed: 0 gives a copy of gas B and 1 a copy of gas A.
    if (typed == typed_number::blank || fraction < 0.0 || fraction > 1.0) {
      GMDISPLAYMESSAGEBOX("Invalid number", "The fraction of gas A must|be in the interval [0:1]",
                          BOX_ICON_QUESTION, 0);
      dialog_set_focus(dialog, kAddGasFraction);
      continue;
    }
    const int a = gas_by_name(name_a), b = gas_by_name(name_b);
    composition.fill(0.0);
    // Linear mix, component by component: with fraction 0.25, 0.8 in A and 0.4 in B give 0.2 + 0.3
    // = 0.5.
    for (int i = 1; i <= n && i <= MAXNC; ++i)
      composition(i) =
          fraction * f.gas_compositions(i, a) + (1.0 - fraction) * f.gas_compositions(i, b);
    break;
  }
  dialog_uninit(dialog);
  return true;
}

}  // namespace

void fill_panel_gas_lists() {
  feed_tables_record& f = feed_tables;
  // All kMaxGas names are written, not just those in use, so a column added later already has its
  // name.
  for (int k = 1; k <= kMaxGas; ++k) f.gas_names[k] = positional_gas_name(k);
  const int n_gas = std::clamp(f.n_gas, 0, kMaxGas);
  const main_widgets_record& mw = main_widgets;
  for (int list : {mw.gas_a_list, mw.gas_b_list}) {
    // A zero handle stands for a list that does not exist and is skipped.
    if (list == 0) continue;
    GMSETLISTENTRY(list, -2);
    for (int k = 1; k <= n_gas; ++k) GMSETLISTENTRY(list, 0, 0, shown_name(k));
    if (n_gas >= 1) GMSETLISTENTRY(list, 2, 1);
  }
}

std::string positional_gas_name(int k) {
  std::string name = "Gas " + std::to_string(k);
  if (name.size() < 6) name.resize(6, ' ');
  return name;
}

void add_injection_gas(int source) {
  feed_tables_record& f = feed_tables;
  // The new gas takes the column after the last one. The limit is tested before the grids are read
  // or a dialog opens.
  const int m = f.n_gas + 1;
  if (m > kMaxGas) {
    GMDISPLAYMESSAGEBOX("Project limitation",
                        "Current version of Varnokis limited|to a total of 10 injection gases",
                        BOX_ICON_QUESTION, 0);
    return;
  }
  int status = 0;
  get_fluid_grids(status);
  if (status == -1) return;  // a cell that holds no number has been named
  // Must come before the dialog: gas_by_name looks up the picked list text in these names.
  for (int k = 1; k <= f.n_gas; ++k) f.gas_names[k] = positional_gas_name(k);

  CompVec composition{};
  if (source != 0) {
    composition = kept_vapour_composition;
  } else if (!gas_from_dialog(composition)) {
    return;
  }
  const int n = app_settings.ncomp;
  // The column is filled before n_gas is raised, and a cancel has returned already, so a half-made
  // gas is not counted.
  for (int i = 1; i <= n && i <= MAXNC; ++i) f.gas_compositions(i, m) = composition(i);
  f.n_gas = m;
  f.gas_names[m] = positional_gas_name(m);
  const main_widgets_record& mw = main_widgets;
  for (int list : {mw.gas_a_list, mw.gas_b_list})
    if (list != 0) GMSETLISTENTRY(list, 0, 0, shown_name(m));

  // The grids were read back above: reading them again would take the new
  // column from a grid that does not have it yet and lose the new gas.
  int mode = 2;
  disp_fluid_grids(mode);
  GMSETWIDGETSTATUS(mw.tabs.gas_page, 1);
}

void remove_gases(const std::vector<int>& positions) {
  feed_tables_record& f = feed_tables;
  const int n = app_settings.ncomp;
  // One extra element lets the flags be indexed by the 1-based gas position.
  std::vector<bool> removed(std::size_t(kFeedCols) + 1, false);
  int count = 0;
  for (int k : positions) {
    // A repeated position is counted once; otherwise duplicates could make count equal n_gas while
    // some gases were not chosen.
    if (k >= 1 && k <= f.n_gas && !removed[std::size_t(k)]) {
      removed[std::size_t(k)] = true;
      ++count;
    }
  }
  if (count == 0) return;
  // A project keeps at least one gas: the first highlighted one stays.
  if (count == f.n_gas) {
    // "First" means the lowest position, not the order in the argument: with three gases and {3,
    // 1, 2}, gas 1 stays.
    for (int k = 1; k <= f.n_gas; ++k) {
      if (removed[std::size_t(k)]) {
        removed[std::size_t(k)] = false;
        --count;
        break;
      }
    }
  }
  // Closes the gaps in place. Since to never passes k, no column is overwritten before it has been
  // copied. Removing gas 2 of 4 moves 3 to 2 and 4 to 3, then column 4 is zeroed and n_gas becomes
  // 3.
  int to = 0;
  for (int k = 1; k <= f.n_gas; ++k) {
    if (removed[std::size_t(k)]) continue;
    ++to;
    if (to != k)
      for (int i = 1; i <= n && i <= MAXNC; ++i)
        f.gas_compositions(i, to) = f.gas_compositions(i, k);
  }
  for (int k = to + 1; k <= f.n_gas; ++k)
    for (int i = 1; i <= n && i <= MAXNC; ++i) f.gas_compositions(i, k) = 0.0;
  f.n_gas = to;
  for (int k = 1; k <= kMaxGas; ++k) f.gas_names[k] = positional_gas_name(k);
}

void remove_gas(int& status) {
  get_fluid_grids(status);
  if (status == -1) return;
  feed_tables_record& f = feed_tables;
  // With a single gas there is nothing that may be removed, so the dialog is not opened.
  if (f.n_gas <= 1) return;
  GMSETWIDGETSTATUS(main_widgets.tabs.oil_page, 1);
  for (int k = 1; k <= f.n_gas; ++k) f.gas_names[k] = positional_gas_name(k);
  DialogRecord dialog;
  dialog_init(kRemoveGasDialogId, dialog);
  for (int k = 1; k <= f.n_gas; ++k)
    dialog_set_text(dialog, kRemoveGasList, shown_name(k), DIALOG_ADD_ENTRY);
  // "Gas 1" shows first, but nothing starts highlighted: a Delete pressed
  // straight away must not remove a gas the user never chose.
  if (dialog_modal(dialog) != 1) {
    dialog_uninit(dialog);
    return;
  }
  std::vector<int> chosen;
  // Asks for the 1st, 2nd, 3rd highlighted entry and so on; a position of 0 or less ends the list.
  for (int n = 1;; ++n) {
    int k = 0;
    dialog_get_int(dialog, kRemoveGasList, k, n);
    if (k <= 0) break;
    chosen.push_back(k);
  }
  dialog_uninit(dialog);
  remove_gases(chosen);
  // Old selections may now point at a moved or freed column, so both go back to gas 1, matching
  // what fill_panel_gas_lists selects.
  f.sel_gas = f.sel_gas_b = 1;
  fill_panel_gas_lists();
  // Mode 2 as in add_injection_gas: the grids still show the removed columns, and reading them
  // back would undo the removal.
  int mode = 2;
  disp_fluid_grids(mode);
}

}  // namespace varnok
