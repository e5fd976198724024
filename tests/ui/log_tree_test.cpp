// The "Log" page's tree and the "Log file" commands, driven through the main
// loop's action codes as a person's clicks and menu choices deliver them.
#include "tasks/log_tree.h"

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "project_session.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "tasks/results_log.h"
#include "tests/script_items.h"
#include "ui/backup_file.h"
#include "ui/mission.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::action;
using testing::joined;
using testing::reply;

std::string label(int item) {
  WidgetProp prop;
  GMENQWIDGETPROP(item, prop);
  return prop.title;
}

std::vector<int> children(int entry) {
  const gui::Widget* w = gui::find(entry);
  return w ? w->children : std::vector<int>{};
}

int& item(int c, int e) {
  return results_log.log_nodes[static_cast<std::size_t>(c)][static_cast<std::size_t>(e)];
}

std::pair<int, int> selection() {
  return {results_log.log_selection(1), results_log.log_selection(2)};
}

// The text of an entry of category c, with its keyword up front.
std::string entry_text(int c, int e) {
  return " " + task_names[static_cast<std::size_t>(c - 1)] + " run " + std::to_string(e) +
         "\n  line two\n";
}

WidgetChange tree_click(int entry) {
  WidgetChange change;
  change.kind = WidgetChange::Kind::click_tree_entry;
  change.widget = entry;
  return change;
}

class LogTree : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    script_set({testing::new_project_choice(1048),
                testing::standard_components({4, 5, 6, 12}, testing::kPr78)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
    ASSERT_EQ(app_settings.project_open, 1);
    script_clear();
    reset_log();  // the store outlives the window of an earlier test
    build_log_tree();
  }
  // Entries straight into the store (per category, how many), then the
  // tree built again as after a load.
  void fill_log(const std::vector<std::pair<int, int>>& counts) {
    for (auto [c, n] : counts)
      for (int e = 1; e <= n; ++e) {
        const int k = ++results_log.log_counts(c);
        results_log.log_titles(c, k) =
            task_names[static_cast<std::size_t>(c - 1)] + " " + std::to_string(k);
        results_log.log_texts(c, k) = entry_text(c, k);
      }
    build_log_tree();
  }
  // The actions as the main loop takes them from the kit.
  void deliver(std::vector<ScriptItem> items) {
    script_set(std::move(items));
    while (!script_exhausted()) run_command(GMACTION());
    ASSERT_FALSE(script_failed()) << script_diagnostic();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(LogTree, LoadedProjectShowsRootNodesAndItemsByCategoryAndPlace) {
  fill_log({{1, 10}, {2, 1}, {12, 1}});
  results_log.log_titles(2, 1) = "my own flash";  // as the rename command leaves it
  file_path = path("logged.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  close_project();
  EXPECT_EQ(main_widgets.tabs.log_tree, 0);
  EXPECT_EQ(log_entry_total(), 0);

  open_project(path("logged.vnk"));
  ASSERT_EQ(app_settings.project_open, 1);
  int mode = 0;
  disp_new_proj(mode);
  ASSERT_NE(main_widgets.tabs.log_tree, 0);
  const int root = results_log.log_cat_at[0];
  EXPECT_EQ(label(root), "New.vnk");  // the project's name line
  const std::vector<int> nodes = children(root);
  ASSERT_EQ(nodes.size(), 12u);
  for (int c = 1; c <= 12; ++c) {
    EXPECT_EQ(nodes[static_cast<std::size_t>(c - 1)], item(c, 0));
    EXPECT_EQ(label(item(c, 0)), task_names[static_cast<std::size_t>(c - 1)]);
  }
  EXPECT_EQ(children(item(1, 0)).size(), 10u);
  EXPECT_EQ(label(item(1, 10)), "Phase envelope 10");
  EXPECT_EQ(results_log.log_codes(1, 10), 10010);
  EXPECT_EQ(results_log.log_codes2(1, 10), 11010);
  // Labels are the titles, which survive the file.
  EXPECT_EQ(label(item(2, 1)), "my own flash");
  EXPECT_EQ(results_log.log_titles(2, 1), "my own flash");
  EXPECT_EQ(results_log.log_codes(2, 1), 10011);
  EXPECT_EQ(label(item(12, 1)), "Viscosity calculation 1");
  EXPECT_EQ(results_log.log_codes(12, 1), 10012);
  EXPECT_TRUE(children(item(3, 0)).empty());
}

TEST_F(LogTree, ClicksSelectAndADoubleClickShows) {
  fill_log({{2, 3}, {4, 6}});
  // Entry 2 of category 4 is the fifth item in tree order.
  ASSERT_EQ(results_log.log_codes(4, 2), 10005);
  deliver({action(10005, tree_click(item(4, 2)))});
  EXPECT_EQ(selection(), std::make_pair(4, 2));
  EXPECT_EQ(page(), "");

  // The root has no code; a category node's codes reach no command.
  const std::string before = page();
  deliver({action(111, tree_click(item(1, 0))), action(104, tree_click(item(4, 0)))});
  EXPECT_EQ(selection(), std::make_pair(4, 2));
  EXPECT_EQ(page(), before);

  // A double click on entry 1 of category 2 selects it and shows it.
  deliver({action(11001, tree_click(item(2, 1)))});
  EXPECT_EQ(selection(), std::make_pair(2, 1));
  EXPECT_EQ(page(), " PT-flash 1\n\n" + entry_text(2, 1));
  EXPECT_EQ(state(main_widgets.tabs.text_page), 2);
  EXPECT_EQ(state(main_widgets.tabs.graphics_page_2), 0);
  // The text it shows can be printed and saved.
  for (int code : {kPrintCode, kSaveTextCode}) {
    EXPECT_EQ(state(menu_entry(code)), 1) << code;
    EXPECT_EQ(state(icon_bar_icon(code)), 1) << code;
  }

  // A code that matches no entry clears the selection.
  deliver({action(10999)});
  EXPECT_EQ(selection(), std::make_pair(0, 0));
}

TEST_F(LogTree, ViewLogRedrawsTheChartsAndShowsTheTextOfTheOthers) {
  fill_log({{1, 1}, {2, 1}, {6, 1}, {8, 1}, {10, 1}, {11, 1}, {12, 1}});
  gui_tab_handles_record& tabs = main_widgets.tabs;
  for (int c : {1, 2, 6, 8, 10, 11, 12}) {
    SCOPED_TRACE(c);
    WidgetProp graphics;
    GMENQWIDGETPROP(tabs.graphics_page_1, graphics);
    graphics.title = "Graphics";
    GMSETWIDGETPROP(tabs.graphics_page_1, graphics);
    GMSETWIDGETSTATUS(tabs.crit_page, 2);
    deliver({action(results_log.log_codes(c, 1), tree_click(item(c, 1))), action(12001)});
    EXPECT_EQ(page(), " " + results_log.log_titles(c, 1) + "\n\n" + entry_text(c, 1));
    GMENQWIDGETPROP(tabs.graphics_page_1, graphics);
    // Print and Save text are offered on the text page only.
    bool on_text_page = false;
    if (c == 1) {
      // The envelope replay names its chart and brings its page up.
      EXPECT_EQ(graphics.title, "Phase envelope");
      EXPECT_EQ(state(tabs.graphics_page_1), 2);
    } else if (c == 6 || c == 8 || c == 10) {
      // Their replays find no table in these texts: no chart, no page brought up.
      EXPECT_EQ(graphics.title, "Graphics");
      EXPECT_EQ(state(tabs.crit_page), 2);
    } else {
      EXPECT_EQ(graphics.title, "Graphics");
      EXPECT_EQ(state(tabs.text_page), 2);
      on_text_page = true;
    }
    EXPECT_EQ(state(menu_entry(kPrintCode)), on_text_page ? 1 : 0);
    EXPECT_EQ(state(menu_entry(kSaveTextCode)), on_text_page ? 1 : 0);
    EXPECT_EQ(selection(), std::make_pair(c, 1));
  }
}

// Entries with their tables: View log draws their charts; a click in the
// slimtube chart raises the action that pauses a run.
TEST_F(LogTree, ViewLogDrawsTheSwellingMmeAndSlimtubeCharts) {
  fill_log({{6, 1}, {8, 1}, {10, 1}});
  const std::string tail = "\n PVT input (SRK)\n\n Name   Tc(K)\n";
  results_log.log_texts(6, 1) =
      "      Gas fraction   Psat [bar]   Vsat [cm3/mol]   Swelling factor\n"
      "         0.0000       150.0000         100.0000         1.000000\n"
      "         0.5000       250.0000         120.0000         2.400000     crit\n" + tail;
  results_log.log_texts(8, 1) =
      "       Enrichment     MMP (bar)   Mass fraction of gas 2\n"
      "         0.1000         300.00              0.15\n"
      "         0.2000         280.00              0.30\n" + tail;
  results_log.log_texts(10, 1) =
      " Pressure(bar)  Recovery of OOIP\n    100.000           0.5000\n"
      "    200.000           0.7000\n" + tail;
  gui_tab_handles_record& tabs = main_widgets.tabs;
  const struct {
    int c;
    const char* tab;
    int frame_code;
  } cases[] = {{6, "Swelling test", 0}, {8, "MME simulation", 0}, {10, "Recovery vs P", 666}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.c);
    deliver({action(results_log.log_codes(k.c, 1), tree_click(item(k.c, 1))), action(12001)});
    WidgetProp graphics;
    GMENQWIDGETPROP(tabs.graphics_page_1, graphics);
    EXPECT_EQ(graphics.title, k.tab);
    EXPECT_EQ(state(tabs.graphics_page_1), 2);
    const gui::Widget* frame = gui::find(tabs.graphics_frame_1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->code, k.frame_code);
  }
}

TEST_F(LogTree, RenameKeepsFiftyCharactersAndLabelsTheItemWithAHundred) {
  fill_log({{3, 2}});
  const std::string long_name = std::string(30, 'a') + std::string(50, 'b');  // 80 characters
  deliver({action(10002, tree_click(item(3, 2))), action(12002),
           test::showing(kRenameLogDialog, {test::typed(kRenameNewName, long_name)}, 1)});
  EXPECT_EQ(results_log.log_titles(3, 2), long_name.substr(0, 50));
  EXPECT_EQ(label(item(3, 2)), long_name);
  EXPECT_EQ(selection(), std::make_pair(3, 2));

  // Cancel changes nothing.
  deliver({action(12002), test::showing(kRenameLogDialog, {test::typed(kRenameNewName, "x")}, 2)});
  EXPECT_EQ(results_log.log_titles(3, 2), long_name.substr(0, 50));

  // The closing line of the log block is refused and the dialog shown again.
  deliver({action(12002),
           test::showing(kRenameLogDialog, {test::typed(kRenameNewName, " STOPLOG   ")}, 1),
           reply(4), test::showing(kRenameLogDialog, {}, 2)});
  EXPECT_EQ(results_log.log_titles(3, 2), long_name.substr(0, 50));
  EXPECT_EQ(label(item(3, 2)), long_name);
  ASSERT_GE(transcript().size(), 1u);
  bool refused = false;
  for (const TranscriptEntry& e : transcript()) refused |= e.title == "Error";
  EXPECT_TRUE(refused) << joined(transcript_lines());

  // The new title goes into the file and comes back.
  deliver(
      {action(12002), test::showing(kRenameLogDialog, {test::typed(kRenameNewName, "kept")}, 1)});
  file_path = path("renamed.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  close_project();
  open_project(path("renamed.vnk"));
  EXPECT_EQ(results_log.log_titles(3, 2), "kept");
  EXPECT_EQ(results_log.log_titles(3, 1), "Multiphase flash (PT) 1");
}

TEST_F(LogTree, DeletedEntryLeavesTheOthersWithTheirLabels) {
  fill_log({{6, 3}});
  const int first = item(6, 1), third = item(6, 3);
  const int third_code = results_log.log_codes(6, 3);
  deliver({action(10002, tree_click(item(6, 2))), action(12003)});
  EXPECT_EQ(results_log.log_counts(6), 2);
  // The entry that took the deleted one's place is highlighted and selected.
  EXPECT_EQ(selection(), std::make_pair(6, 2));
  EXPECT_EQ(children(item(6, 0)), (std::vector<int>{first, third}));
  EXPECT_EQ(item(6, 2), third);
  EXPECT_EQ(label(item(6, 2)), "Swelling test 3");
  EXPECT_EQ(results_log.log_titles(6, 2), "Swelling test 3");
  EXPECT_EQ(results_log.log_texts(6, 2), entry_text(6, 3));
  // A click on the item labelled 3 selects place 2.
  deliver({action(third_code, tree_click(third))});
  EXPECT_EQ(selection(), std::make_pair(6, 2));
}

// The item the tree highlights after a deletion, and the shown header of
// an entry: "View log" acts on that row, and its header is the row's label.
int highlighted() {
  const gui::Widget* tree = gui::find(main_widgets.tabs.log_tree);
  if (!tree || !tree->w) return 0;
  const QTreeWidgetItem* current = qobject_cast<QTreeWidget*>(tree->w.data())->currentItem();
  return current ? current->data(0, Qt::UserRole).toInt() : 0;
}

std::string header(const std::string& shown) {
  return shown.empty() ? std::string() : shown.substr(1, shown.find('\n') - 1);
}

// Deleting an entry, saving and opening again: every label is its entry's
// title (the header "View log" shows), no two entries share a name and the
// next run's name is new.
TEST_F(LogTree, NamesAfterADeleteSaveAndOpenAgree) {
  fill_log({{12, 4}});
  // View log after a delete shows the row the tree highlights, whichever
  // entry was deleted.
  deliver({action(results_log.log_codes(12, 2), tree_click(item(12, 2))), action(12003)});
  ASSERT_EQ(results_log.log_counts(12), 3);
  EXPECT_EQ(highlighted(), item(12, 2));
  deliver({action(12001)});
  EXPECT_EQ(header(page()), "Viscosity calculation 3");
  EXPECT_EQ(header(page()), label(highlighted()));
  deliver({action(results_log.log_codes(12, 3), tree_click(item(12, 3))), action(12003),
           action(12001)});
  EXPECT_EQ(highlighted(), item(12, 2));
  EXPECT_EQ(header(page()), label(highlighted()));
  deliver({action(results_log.log_codes(12, 2), tree_click(item(12, 2))), action(12003)});
  deliver({action(results_log.log_codes(12, 1), tree_click(item(12, 1))), action(12003)});
  EXPECT_EQ(results_log.log_counts(12), 0);
  EXPECT_EQ(highlighted(), item(12, 0));
  EXPECT_EQ(selection(), std::make_pair(0, 0));

  // Four entries again; "Viscosity calculation 2" deleted, saved, opened.
  reset_log();
  fill_log({{12, 4}});
  deliver({action(results_log.log_codes(12, 2), tree_click(item(12, 2))), action(12003)});
  file_path = path("deleted.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  close_project();
  open_project(path("deleted.vnk"));
  int mode = 0;
  disp_new_proj(mode);
  ASSERT_EQ(results_log.log_counts(12), 3);
  // The next run takes a number no kept entry has.
  Vec<double, 40> feed{};
  feed(1) = 1.0;
  const std::string report = " Viscosity calculation (CME)\n";
  add_log_entry(feed, 12, &report);
  ASSERT_EQ(results_log.log_counts(12), 4);
  const std::vector<std::string> expected = {"Viscosity calculation 1", "Viscosity calculation 3",
                                             "Viscosity calculation 4", "Viscosity calculation 5"};
  for (int e = 1; e <= 4; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(label(item(12, e)), expected[static_cast<std::size_t>(e - 1)]);
    EXPECT_EQ(results_log.log_titles(12, e), expected[static_cast<std::size_t>(e - 1)]);
    deliver({action(results_log.log_codes(12, e), tree_click(item(12, e))), action(12001)});
    EXPECT_EQ(header(page()), label(item(12, e)));
  }
}

TEST_F(LogTree, ClearLogAsksFirstAndLeavesTheEmptyTree) {
  fill_log({{1, 2}, {7, 1}});
  deliver({action(274), reply(1)});
  EXPECT_EQ(log_entry_total(), 3);
  ASSERT_FALSE(transcript().empty());
  EXPECT_EQ(transcript().back().title, "Clear log file");
  EXPECT_EQ(transcript().back().text, "This operation will delete your entire log structure   ");

  deliver({action(10001, tree_click(item(1, 1))), action(274), reply(4)});
  EXPECT_EQ(log_entry_total(), 0);
  EXPECT_EQ(selection(), std::make_pair(0, 0));
  ASSERT_NE(main_widgets.tabs.log_tree, 0);
  const std::vector<int> nodes = children(results_log.log_cat_at[0]);
  ASSERT_EQ(nodes.size(), 12u);
  for (int node : nodes) EXPECT_TRUE(children(node).empty());
  // Confirmed on an empty log: the same empty tree.
  deliver({action(274), reply(4)});
  EXPECT_EQ(children(results_log.log_cat_at[0]).size(), 12u);
}

TEST_F(LogTree, CommandsWithoutASelectionDoNothing) {
  fill_log({{2, 2}});
  const int items_before = static_cast<int>(children(item(2, 0)).size());
  set_text_window("unchanged", 1, 9);
  script_set({});
  for (int code : {12001, 12002, 12003}) run_command(code);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_TRUE(transcript().empty()) << joined(transcript_lines());
  EXPECT_EQ(page(), "unchanged");
  EXPECT_EQ(results_log.log_counts(2), 2);
  EXPECT_EQ(static_cast<int>(children(item(2, 0)).size()), items_before);
}

// Coming back to the "Log" page, the tree highlights the entry last clicked,
// and "View log" shows that row; with nothing selected the root is
// highlighted and "View log" does nothing.
TEST_F(LogTree, ShowingTheLogPageKeepsTheSelectionHighlighted) {
  fill_log({{1, 1}, {2, 3}});
  deliver({action(results_log.log_codes(2, 2), tree_click(item(2, 2)))});
  GMSETWIDGETSTATUS(main_widgets.tabs.crit_page, 2);
  GMSETWIDGETSTATUS(main_widgets.tabs.log_page, 2);
  run_command(1234);
  EXPECT_EQ(mission_status, 1);
  EXPECT_EQ(highlighted(), item(2, 2));
  EXPECT_EQ(selection(), std::make_pair(2, 2));
  deliver({action(12001)});
  EXPECT_EQ(header(page()), label(highlighted()));

  reset_log();
  fill_log({{1, 1}});
  set_text_window("unchanged", 1, 9);
  GMSETWIDGETSTATUS(main_widgets.tabs.crit_page, 2);
  GMSETWIDGETSTATUS(main_widgets.tabs.log_page, 2);
  run_command(1234);
  EXPECT_EQ(highlighted(), results_log.log_cat_at[0]);
  EXPECT_EQ(selection(), std::make_pair(0, 0));
  deliver({action(12001)});
  EXPECT_EQ(page(), "unchanged");
}

TEST_F(LogTree, CrashRecoveryCopyCarriesTheLog) {
  fill_log({{5, 2}});
  generate_backupfile();
  std::ifstream in(dir_ / kBackupFileName);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\nDew point P 2\n" + entry_text(5, 2) + "\n STOP\n STOPLOG\n"),
            std::string::npos)
      << text.str();
  close_project();
  file_path = (dir_ / kBackupFileName).string();
  int status = 0;
  load_project_file(status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(results_log.log_counts(5), 2);
  EXPECT_EQ(results_log.log_texts(5, 2), entry_text(5, 2));
}

}  // namespace
}  // namespace varnok
