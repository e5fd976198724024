// The "Exp. data" page's tree of stored experiments and the two choice
// dialogs of "Edit experiment" and "Delete experiment".
#pragma once

#include <string>

#include "core/arrays.h"
#include "experiments/exp_store.h"
#include "stores/command_codes.h"

namespace varnok {

inline constexpr int kEditExpDialogId = 191;
inline constexpr int kDeleteExpDialogId = 192;
inline constexpr int kExpChoiceList = 1015;
inline constexpr int kExpFirstCode = 13000;   // + record: the entry's click
// + record: its double click, opens the form.
inline constexpr int kExpSecondCode = kCmdExpTreeEntry;
inline constexpr int kSimulateExpCode = kCmdSimulateExperiments;  // "Simulate experiment(s)"

struct exp_tree_record {
  int root = 0;                       // "Experimental data"
  Vec<int, EXP_CAPACITY> entry{};     // tree entry of each record
  Vec<int, EXP_CAPACITY> code1{};     // 13000 + i
  Vec<int, EXP_CAPACITY> code2{};     // 14000 + i
};
extern exp_tree_record exp_tree;

// "Exp # 1 - <name> - Included in regression" (or " - Not included ...").
std::string exp_tree_label(int i);
// "Exp #  1": the choice dialogs' entry of record i.
std::string exp_list_entry(int i);

// Greys "Simulate experiment(s)" while the store is empty.
void update_simulate_entry();

// (Re)creates the tree on the "Exp. data" page from the store.
void build_exp_tree();
// k >= 1 opens the entry form for record k; otherwise the user chooses the
// record first (none chosen: a new experiment). k returns the number.
void edit_exp_dialog(int& k);
// The user chooses one record, which is deleted; the tree is rebuilt.
void delete_exp_dialog();
// The record whose tree entry raises this second code (14001..14040), 0 for none.
int exp_record_of_code(int code);

}  // namespace varnok
