/*
 * Stores finished results by task category in the shared results_log, each entry with a title, a
 * text, a tree item and two command codes. add_log_entry takes the page's text or a report handed
 * to it, appends the fluid and interaction tables and files the result; log_entry_text gives it
 * back. Positions and entries count from 1, and log_counts says how many slots of a category are
 * in use. list_log_categories fills the table that log_position searches; when a category is not
 * in it, add_log_entry uses the category number as the position.
 */
#include "tasks/results_log.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "project/units.h"
#include "stores/main_widgets.h"
#include "tasks/report_fields.h"
#include "tasks/report_units.h"
#include "thermo/fluid_record.h"

namespace varnok {

results_log_record results_log;

namespace {

constexpr std::size_t kCatNameLen = 25;
constexpr std::size_t kLogTitleLen = 50;

// Trimming comes after the cut, so blanks that the cut leaves at the end go too.
std::string cut(std::string_view text, std::size_t n) {
  return std::string(trim_blanks(text.substr(0, std::min(n, text.size()))));
}

// Appends after the text without its trailing blanks, as every step of the
// composed entry does.
void append_trimmed(std::string& text, std::string_view part) {
  text.resize(trim_blanks(text).size());
  text += part;
}

// The lowest running number that no entry of the log uses; after deletions
// the count of entries could repeat the code of an older entry.
int free_running_number() {
  std::vector<bool> used(kLogMaxRunning + 1, false);
  const results_log_record& lg = results_log;
  for (int c = 1; c <= kLogCategories; ++c)
    for (int e = 1; e <= lg.log_counts(c) && e <= kLogEntries; ++e) {
      // Codes are stored as kLogCodeClick + m, so the subtraction recovers m; a result out of
      // range marks nothing.
      const int m = lg.log_codes(c, e) - kLogCodeClick;
      if (m >= 1 && m <= kLogMaxRunning) used[static_cast<std::size_t>(m)] = true;
    }
  for (int m = 1; m <= kLogMaxRunning; ++m)
    if (!used[static_cast<std::size_t>(m)]) return m;
  // Zero means that every number is taken.
  return 0;
}

// The number of a new entry's title: its place, or one above the highest
// number any title of the log gives this category's name, so that after a
// deletion the new title repeats none that is kept.
int new_title_number(const std::string& name, int place) {
  const results_log_record& lg = results_log;
  int number = place;
  // The blank keeps a name from matching a longer word that merely begins with it. With "MMP 1"
  // and "MMP 4" kept, place is 3, but the 4 raises the new number to 5.
  const std::string prefix = name + " ";
  for (int c = 1; c <= kLogCategories; ++c)
    for (int e = 1; e <= lg.log_counts(c) && e <= kLogEntries; ++e) {
      const std::string_view title = trim_blanks(lg.log_titles(c, e));
      if (!title.starts_with(prefix)) continue;
      const std::string_view digits = title.substr(prefix.size());
      // Six digits at most keep std::stoi within the range of int.
      if (digits.empty() || digits.size() > 6 ||
          digits.find_first_not_of("0123456789") != std::string_view::npos)
        continue;
      number = std::max(number, std::stoi(std::string(digits)) + 1);
    }
  return number;
}

std::string model_line(int eos_code) {
  switch (eos_code) {
    case 1:
      return "\n PVT input (SRK)\n\n";
    case 2:
      return "\n PVT input (PR76)\n\n";
    case 3:
      return "\n PVT input (PR78)\n\n";
    case 4:
      return "\n PVT input (sCPA)\n\n";
    // An unlisted code adds no heading, and the tables follow the report directly.
    default:
      return {};
  }
}

std::string column_titles(int category) {
  std::string line =
      std::string(" Name") + blanks(16) + "     Tc" + "(" + report_units::t_unit_text() + ")";
  line = std::string(trim_blanks(line)) + "       Pc" + "(" + report_units::p_unit_text() + ")";
  line = std::string(trim_blanks(line));
  // fluid_table drops the Mw column under this same condition; change the two together or the
  // titles no longer match the columns.
  if (category == kTaskBubblePoint)
    line += std::string("       Omega") + "       Feed";
  else
    line += std::string("      Omega   ") + "  Mw(g/mole)" + "    Zfeed  ";
  return line + "\n";
}

std::string fluid_table(const Vec<double, 40>& feed, int category) {
  const int nc = app_settings.ncomp;
  std::string rows;
  for (int j = 1; j <= nc && j <= 40; ++j) {
    // tc and pc are printed as fluid_shown holds them, with no conversion here, although
    // column_titles names the report's units above them.
    rows += " " + report_units::comp_name(j, 20) + rep_f(fluid_shown.tc(j), 12, 4) + rep_f(fluid_shown.pc(j), 12, 4) +
            rep_f(fluid_shown.omega(j), 12, 4);
    if (category != kTaskBubblePoint) rows += rep_f(fluid_shown.mw(j), 12, 4);
    rows += rep_f(feed(j), 12, 4) + "\n";
  }
  return rows;
}

std::string interaction_rows() {
  const int nc = app_settings.ncomp;
  std::string rows;
  // Row 1 would be empty because the diagonal is left out. Three components give two rows:
  // kij(2,1), then kij(3,1) and kij(3,2). A single component gives no text.
  for (int j = 2; j <= nc && j <= 40; ++j) {
    for (int k = 1; k <= j - 1; ++k) rows += rep_f(fluid.kij(j, k), 6, 3);
    rows += "\n";
  }
  return rows;
}

}  // namespace

// c, i and task run in step, so each position holds the category of the same number and both name
// lists come out alike.
void list_log_categories() {
  results_log_record& lg = results_log;
  int c = 0;
  for (int i = 1; i <= kLogCategories; ++i) {
    const int task = i;  // the task list holds 1..12 in order
    ++c;
    lg.log_cat_names(c) = cut(task_names[static_cast<std::size_t>(i - 1)], kCatNameLen);
    lg.log_cat_at[static_cast<std::size_t>(c)] = task;
    lg.log_cat_names2(c) = cut(task_names[static_cast<std::size_t>(task - 1)], kCatNameLen);
  }
}

int log_entry_total() {
  int total = 0;
  for (int c = 1; c <= kLogCategories; ++c) total += results_log.log_counts(c);
  return total;
}

// Returns a position from 1 up, or 0 when the category is not listed; callers must test for 0
// before indexing with it.
int log_position(int category) {
  for (int k = 1; k <= kLogCategories; ++k)
    if (results_log.log_cat_at[static_cast<std::size_t>(k)] == category) return k;
  return 0;
}

// Turns a position into the category held there, and gives c back unchanged when c is out of range
// or its slot holds no valid category.
int log_name_position(int c) {
  const bool held = c >= 1 && c <= kLogCategories;
  const int cat = held ? results_log.log_cat_at[static_cast<std::size_t>(c)] : 0;
  return cat >= 1 && cat <= kLogCategories ? cat : c;
}

// When the category or entry does not exist, text keeps its earlier content.
bool log_entry_text(int category, int e, std::string& text) {
  const results_log_record& lg = results_log;
  const int c = log_position(category);
  if (c == 0 || e < 1 || e > std::min(lg.log_counts(c), kLogEntries)) return false;
  text = lg.log_texts(c, e);
  return true;
}

// Nothing is stored until the category and both capacities have been checked, so a refused result
// leaves the log as it was. A null report_text means that the page's text is used.
void add_log_entry(const Vec<double, 40>& feed, const int& category,
                   const std::string* report_text) {
  results_log_record& lg = results_log;
  // The position of the category.
  int c = log_position(category);
  if (c == 0) {
    if (category < 1 || category > kLogCategories) return;
    c = category;
  }
  // Capacities: a tree item per entry and a code the main loop accepts.
  if (lg.log_counts(c) >= kLogTreeItems || log_entry_total() >= kLogMaxRunning) {
    // When both limits are reached, the message about this task's entries is the one shown.
    GMDISPLAYINFOBOX("Results log",
                     lg.log_counts(c) >= kLogTreeItems
                         ? " The log holds 100 entries of this task.|| Delete entries "
                           "on the Log page to keep new results."
                         : " The log holds 999 entries.|| Delete entries on the Log page "
                           "to keep new results.");
    return;
  }
  // Count and title.
  const int n = lg.log_counts(c) + 1;
  const std::string name(trim_blanks(lg.log_cat_names(log_name_position(c))));
  const std::string title =
      cut(name + " " + std::to_string(new_title_number(name, n)), kLogTitleLen);
  // Raised only after the title is made, so that new_title_number does not read the slot still
  // being filled.
  lg.log_counts(c) = n;
  // Tree item, under the category's node once the tree is built.
  const int m = free_running_number();
  // Element 0 of a row is the category's own node and entries use 1 to n. Without that node the
  // entry is still stored, with 0 as its tree item.
  const int node = lg.log_nodes[static_cast<std::size_t>(c)][0];
  lg.log_nodes[static_cast<std::size_t>(c)][static_cast<std::size_t>(n)] =
      node != 0 ? GMCREATETREEENTRY(node, -2, title, kLogCodeClick + m, kLogCodeDouble + m) : 0;
  // Both codes carry the same m, and free_running_number reads it back from this one.
  lg.log_codes(c, n) = kLogCodeClick + m;
  lg.log_codes2(c, n) = kLogCodeDouble + m;
  // The page's text, or the report itself when the page shows a stand-in.
  std::string work;
  if (report_text) {
    work = *report_text;
    // Report records mark line ends with "|", while the log text uses newlines; swapping one
    // character for one keeps the length.
    for (char& ch : work)
      if (ch == '|') ch = '\n';
  } else {
    GMENQTEXTSETTING(main_widgets.tabs.text_field, work);
  }
  // Cut before the tables are appended, so an overlong report loses its own end here and not the
  // fluid data.
  if (work.size() > kTextBufferLen) work.resize(kTextBufferLen);
  // The fluid table.
  append_trimmed(work, model_line(app_settings.eos_code));
  append_trimmed(work, column_titles(category));
  append_trimmed(work, fluid_table(feed, category));
  append_trimmed(work, "\n\n BIC - Lower triangle\n\n");
  append_trimmed(work, interaction_rows());
  work.resize(trim_blanks(work).size());
  // The entry's title and text
  lg.log_titles(c, n) = title;
  // The tables stand last, so they are the first to be shortened by this final limit.
  if (work.size() > kLogTextLen) work.resize(kLogTextLen);
  lg.log_texts(c, n) = std::string(trim_blanks(work));
}

void add_log_entry(const Vec<double, 40>& feed, const int& category) {
  add_log_entry(feed, category, nullptr);
}

void reset_log() {
  results_log_record& lg = results_log;
  for (int c = 1; c <= kLogCategories; ++c) {
    // Slots above the count are cleared too: a count of 3 clears 50 and a count of 70 clears 70,
    // with kLogEntries as the ceiling.
    const int used = std::max(lg.log_counts(c), 50);
    for (int e = 1; e <= used && e <= kLogEntries; ++e) {
      lg.log_titles(c, e).clear();
      lg.log_texts(c, e).clear();
      lg.log_codes(c, e) = 0;
      lg.log_codes2(c, e) = 0;
    }
    lg.log_counts(c) = 0;
  }
  // This only forgets the handles and erases no tree items. Until category nodes are set again,
  // add_log_entry stores entries without tree items.
  for (auto& row : lg.log_nodes) row.fill(0);
  lg.log_selection(1) = lg.log_selection(2) = 0;
  // Only the unused element 0 is reset; the positions from 1 up keep their categories, so lookups
  // work on after a reset.
  lg.log_cat_at[0] = 0;
}

}  // namespace varnok
