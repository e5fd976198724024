// The results log on the "Log" page: the project at the root, a node per
// category, an item per entry; and the "Log file" commands on the selected
// entry (view, rename, delete) and on the whole log (clear).
#pragma once

namespace varnok {

inline constexpr int kRenameLogDialog = 115;
inline constexpr int kRenameCurrentName = 1016;  // read-only
inline constexpr int kRenameNewName = 1017;

// Builds the tree from the store, an earlier tree erased first. Items are
// labelled by category name and place ("Phase envelope 10") and their codes
// renumbered 10001.. / 11001.. in tree order.
void build_log_tree();

// A click on an entry's item (code 10001..10999) selects that entry; a code
// that matches no entry clears the selection.
void select_log_item(int code);

// The tree highlights the selected entry's item, or the root when no entry
// is selected (the selection is then cleared), so that "View log" always
// acts on the row the user sees highlighted.
void highlight_log_selection();

// The selected entry on the "Text output" page (" title||text"), its chart
// redrawn where the category has one; "Print" greyed.
void show_log_entry();

// Dialog 115 "Rename log entry": the stored title keeps 50 characters of the
// new name, the tree item shows up to 100. " STOPLOG" is refused (it closes
// the log block of the project file).
void rename_log_entry();

// Deletes the selected entry; the later entries of its category move up
// with their items, labels, codes and titles. The selection is cleared.
void delete_log_entry();

// After "Clear log file" is answered OK: the log emptied and the empty tree
// built again. Any other reply changes nothing.
void clear_log();

}  // namespace varnok
