// The results log: the reports of past task runs of the open project, by
// task, each with the fluid description it ran with. The tree on the "Log"
// page and the log's block in the project file build on this store.
#pragma once

#include <array>
#include <string>

#include "core/arrays.h"
#include "stores/command_codes.h"

namespace varnok {

inline constexpr int kLogCategories = 12;     // one per task, in task order
inline constexpr int kLogEntries = 1000;      // titles, texts and codes per category
inline constexpr int kLogTreeItems = 100;     // tree items per category
inline constexpr int kLogMaxRunning = 999;    // entries of the whole log (codes 10001..10999)
inline constexpr int kLogCodeClick = kCmdLogEntry;       // + m: click on entry m's tree item
inline constexpr int kLogCodeDouble = kCmdShowLogEntry;  // + m: double click

struct results_log_record {
  // [0]: the log tree's root item (0 while no tree is built); [c]: the
  // category number shown at position c.
  std::array<int, kLogCategories + 1> log_cat_at{};
  Vec<std::string, kLogCategories> log_cat_names;            // name of each category, 25 characters
  Vec<std::string, kLogCategories> log_cat_names2;           // label of the category's tree node
  Vec<int, kLogCategories> log_counts;                       // entries of each category
  Mat<std::string, kLogCategories, kLogEntries> log_titles;  // 50 characters, trimmed
  Mat<std::string, kLogCategories, kLogEntries> log_texts;  // at most 20000 characters; "\n" breaks
  Mat<int, kLogCategories, kLogEntries> log_codes;          // 10000 + m
  Mat<int, kLogCategories, kLogEntries> log_codes2;         // 11000 + m
  // Tree item handles: log_nodes[c][0] the node of category c (c = 1..12),
  // log_nodes[c][e] the item of entry e (e = 1..100); row 0 is unused.
  std::array<std::array<int, kLogTreeItems + 1>, kLogCategories + 1> log_nodes{};
  Vec<int, 2> log_selection;  // category and entry of the selected entry; (0, 0) none
};

extern results_log_record results_log;

// Fills the category table from the task names (once at start, and before a
// log is read from a project).
void list_log_categories();

// Adds the report just shown on the "Text output" page as a new entry of
// category (the task number 1..12), followed by the fluid table of the run;
// feed holds the run's feed composition (components 1..ncomp). A category
// with 100 entries, or a log with 999, takes no new entry: an information
// box says so and the log stays as it was.
void add_log_entry(const Vec<double, 40>& feed, const int& category);
// As above, with the report's own text ("|" breaks) in place of the page's,
// for a report that the page shows as "Output to large".
void add_log_entry(const Vec<double, 40>& feed, const int& category,
                   const std::string* report_text);

// Empties the store; the category table stays. No kit call.
void reset_log();

// Number of entries in the whole log.
int log_entry_total();

// The position (1..12) that holds category (a task number); 0 when none does.
int log_position(int category);
// The category whose name labels position c: the one held there, or c when
// it holds none in 1..12.
int log_name_position(int c);
// Entry e of a category: its text into text and true; false, text left as
// it was, when the category holds no such entry.
bool log_entry_text(int category, int e, std::string& text);

}  // namespace varnok
