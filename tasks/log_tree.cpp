#include "tasks/log_tree.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/resource_dialog.h"
#include "stores/command_codes.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "tasks/envelope_chart.h"
#include "tasks/result_curve_chart.h"
#include "tasks/slimtube_charts.h"
#include "tasks/report_fields.h"
#include "tasks/results_log.h"

namespace varnok {

namespace {

constexpr std::size_t kWorkNameLen = 100;  // what the rename dialog reads and the tree shows

int& node(int c, int e) {
  return results_log.log_nodes[static_cast<std::size_t>(c)][static_cast<std::size_t>(e)];
}

// The selected entry, when it exists.
bool selected_entry(int& c, int& e) {
  const results_log_record& lg = results_log;
  c = lg.log_selection(1);
  e = lg.log_selection(2);
  return c >= 1 && c <= kLogCategories && e >= 1 && e <= std::min(lg.log_counts(c), kLogEntries);
}

std::string first(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, std::min(n, text.size())));
}

}  // namespace

void build_log_tree() {
  results_log_record& lg = results_log;
  gui_tab_handles_record& tabs = main_widgets.tabs;
  if (tabs.log_tree != 0) {
    GMERASEWIDGET(tabs.log_tree);
    tabs.log_tree = 0;
  }
  for (auto& row : lg.log_nodes) row.fill(0);
  // The box and the project at its root.
  tabs.log_tree = GMCREATETREEVIEWBOX(tabs.log_page, 2, 30, 702, 545, 2, 0, 0, 0, 2, 0);
  const int root = GMCREATETREEENTRY(tabs.log_tree, 1, trim(project_name));
  lg.log_cat_at[0] = root;
  // The category nodes; their codes reach no command.
  for (int c = 1; c <= kLogCategories; ++c)
    node(c, 0) = GMCREATETREEENTRY(root, -2, first(lg.log_cat_names2(c), 25), 110 + c, 100 + c);
  // The items, codes renumbered in tree order. Each is labelled with its
  // entry's title, which "View log" shows too; the category and place name
  // only an entry without a title.
  int m = 0;
  for (int c = 1; c <= kLogCategories; ++c) {
    const int name_at = log_name_position(c);
    const int entries = std::min(lg.log_counts(c), kLogTreeItems);
    for (int e = 1; e <= entries; ++e) {
      ++m;
      std::string label = first(trim_blanks(lg.log_titles(c, e)), kNameLen);
      if (label.empty())
        label = first(std::string(trim_blanks(lg.log_cat_names(name_at))) + " " + std::to_string(e),
                      kNameLen);
      node(c, e) =
          GMCREATETREEENTRY(node(name_at, 0), -2, label, kLogCodeClick + m, kLogCodeDouble + m);
      lg.log_codes(c, e) = kLogCodeClick + m;
      lg.log_codes2(c, e) = kLogCodeDouble + m;
    }
  }
  // The tree opened out
  GMTREEVIEWACTION(root, 2);
}

void select_log_item(int code) {
  results_log_record& lg = results_log;
  lg.log_selection(1) = lg.log_selection(2) = 0;
  for (int e = 1; e <= kLogEntries; ++e)
    for (int c = 1; c <= kLogCategories; ++c) {
      if (e > lg.log_counts(c) || lg.log_codes(c, e) != code) continue;
      lg.log_selection(1) = c;
      lg.log_selection(2) = e;
      return;
    }
}

void highlight_log_selection() {
  results_log_record& lg = results_log;
  int c = 0, e = 0;
  const int item = selected_entry(c, e) && e <= kLogTreeItems ? node(c, e) : 0;
  if (item != 0) {
    GMTREEVIEWACTION(item, 0);
    return;
  }
  lg.log_selection(1) = lg.log_selection(2) = 0;
  if (lg.log_cat_at[0] != 0) GMTREEVIEWACTION(lg.log_cat_at[0], 0);
}

void show_log_entry() {
  int c = 0, e = 0;
  if (!selected_entry(c, e)) return;
  const results_log_record& lg = results_log;
  gui_tab_handles_record& tabs = main_widgets.tabs;
  // Title and text on the "Text output" page.
  text_buffer = " " + std::string(trim_blanks(lg.log_titles(c, e))) + "||" +
                std::string(trim_blanks(lg.log_texts(c, e)));
  set_text_window(text_buffer, 1, static_cast<int>(trim_blanks(text_buffer).size()));
  // The chart of the entry's category, or the text page.
  GMSETWIDGETSTATUS(tabs.graphics_page_2, 0);
  switch (lg.log_cat_at[static_cast<std::size_t>(c)]) {
    case kTaskEnvelope:
      replay_envelope_log(e);
      break;
    case kTaskSwelling:
      plot_swelling_test(e);
      break;
    case kTaskMme:
      replay_mme_log(e);
      break;
    case kTaskSlimtube:
      replay_slimtube_log(e);
      break;
    default:
      GMSETWIDGETSTATUS(tabs.text_page, 1);
      break;
  }
  // Print is off while a log entry is shown
  GMSETWIDGETSTATUS(menu_entry(kPrintCode), 0);
  GMSETWIDGETSTATUS(icon_bar_icon(kPrintCode), 0);
}

void rename_log_entry() {
  int c = 0, e = 0;
  if (!selected_entry(c, e)) return;
  results_log_record& lg = results_log;
  std::string name = lg.log_titles(c, e);
  name.resize(kWorkNameLen, ' ');
  DialogRecord dialog;
  if (!dialog_init(kRenameLogDialog, dialog)) return;
  dialog_set_text(dialog, kRenameCurrentName, name);
  dialog_set_text(dialog, kRenameNewName, name);
  for (;;) {
    if (dialog_modal(dialog) != 1) break;  // Cancel: nothing changes
    std::string typed;
    dialog_get_text(dialog, kRenameNewName, typed);
    typed = first(typed.substr(0, typed.find_first_of("\r\n")), kWorkNameLen);
    const std::string title(trim_blanks(first(typed, kNameLen)));
    if (title == " STOPLOG") {
      GMDISPLAYINFOBOX("Error",
                       " STOPLOG ends the results log in the project file|and cannot "
                       "name a log entry.");
      dialog_set_text(dialog, kRenameNewName, typed);
      continue;
    }
    lg.log_titles(c, e) = title;
    if (e <= kLogTreeItems) GMSETTREEVIEWLABEL(node(c, e), trim_blanks(typed));
    break;
  }
  dialog_uninit(dialog);
}

void delete_log_entry() {
  int c = 0, e = 0;
  if (!selected_entry(c, e)) return;
  results_log_record& lg = results_log;
  // One entry fewer, and its tree item gone
  const int n = std::min(lg.log_counts(c), kLogEntries);
  lg.log_counts(c) = n - 1;
  if (e <= kLogTreeItems) {
    GMERASEWIDGET(node(c, e));
    node(c, e) = 0;
  }
  // The later entries move up with their items, labels and codes.
  for (int k = e; k <= n - 1; ++k) {
    if (k <= kLogTreeItems) node(c, k) = k + 1 <= kLogTreeItems ? node(c, k + 1) : 0;
    lg.log_titles(c, k) = std::move(lg.log_titles(c, k + 1));
    lg.log_texts(c, k) = std::move(lg.log_texts(c, k + 1));
    lg.log_codes(c, k) = lg.log_codes(c, k + 1);
    lg.log_codes2(c, k) = lg.log_codes2(c, k + 1);
  }
  if (n <= kLogTreeItems) node(c, n) = 0;
  lg.log_titles(c, n).clear();
  lg.log_texts(c, n).clear();
  lg.log_codes(c, n) = lg.log_codes2(c, n) = 0;
  // The tree highlights a neighbour of the deleted item: the entry that
  // took its place, else the one before it, which becomes the selection so
  // that the commands act on the row the user sees highlighted.
  const int next = e <= n - 1 ? e : e - 1;
  lg.log_selection(1) = next >= 1 ? c : 0;
  lg.log_selection(2) = next >= 1 ? next : 0;
  const int shown = next >= 1 && next <= kLogTreeItems ? node(c, next) : node(c, 0);
  if (shown != 0) GMTREEVIEWACTION(shown, 0);
}

void clear_log() {
  if (GMDISPLAYMESSAGEBOX("Clear log file",
                          "This operation will delete your entire log structure   ",
                          BOX_ICON_INFORMATION, 1) != 4)
    return;
  gui_tab_handles_record& tabs = main_widgets.tabs;
  GMERASEWIDGET(tabs.log_tree);
  tabs.log_tree = 0;
  reset_log();
  build_log_tree();
}

}  // namespace varnok
