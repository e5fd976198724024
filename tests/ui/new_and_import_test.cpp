// File > New and Tools > Import (E300) after their save question: New closes
// the open project once the question is answered, Import after Yes (the
// project saved); after No the import leaves the project until it installs
// its fluid, and one that is cancelled, refused or fails inside the reader
// leaves it as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "characterization/char_wizard.h"
#include "core/app_settings.h"
#include "core/text_buffers.h"
#include "experiments/exp_store.h"
#include "platform/gui_kit.h"
#include "platform/gui_widgets.h"
#include "platform/script.h"
#include "project/registry_settings.h"
#include "project_session.h"
#include "sampledb/sample_chooser.h"
#include "stores/main_widgets.h"
#include "stores/text_page.h"
#include "tasks/results_log.h"
#include "tests/script_items.h"
#include "thermo/fluid_record.h"
#include "ui/component_select.h"
#include "ui/composition_grids.h"
#include "ui/crit_grid.h"
#include "ui/e300_commands.h"
#include "ui/kij_grid.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::action;
using testing::count_prefix;
using testing::dialog;
using testing::file_answer;
using testing::joined;
using testing::reply;
using testing::window_title;

constexpr int kYes = 6, kNo = 7;

std::string file_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string cell(int grid, int col, int row) {
  double v = 0.0;
  std::string text;
  GMENQCELLSETTING(grid, col, row, v, text);
  return text;
}

std::string task_title() {
  WidgetProp prop;
  GMENQWIDGETPROP(main_widgets.task_toggles(1), prop);
  return prop.title;
}

// What the user sees of the open project and what is not yet saved.
struct Seen {
  std::string path, name, title, task, first_name, last_name, edited_cell, log_title;
  int ncomp = 0, eos = 0, n_exps = 0, n_gas = 0;
  std::string exp_name;
  double task_t = 0.0, tc1 = 0.0, oil1 = 0.0;
  int crit_grid = 0, kij_grid = 0, text_field = 0, exp_tree = 0, log_tree = 0, frame = 0;

  static Seen now() {
    Seen s;
    const gui_tab_handles_record& t = main_widgets.tabs;
    s.path = file_path;
    s.name = project_name;
    s.title = window_title();
    s.task = task_title();
    s.ncomp = app_settings.ncomp;
    s.eos = app_settings.eos_code;
    s.first_name = fluid.comp_names[0];
    s.last_name = fluid.comp_names[std::size_t(app_settings.ncomp - 1)];
    s.tc1 = fluid.tc(1);
    s.oil1 = feed_tables.oil_compositions(1, 1);
    s.n_gas = feed_tables.n_gas;
    s.n_exps = exp_count;
    s.exp_name = exp_count >= 1 ? exp_records(1).name : "";
    s.task_t = app_settings.task_t;
    s.log_title = results_log.log_titles(2, 1);
    s.crit_grid = t.crit_grid;
    s.kij_grid = t.kij_grid;
    s.text_field = t.text_field;
    s.exp_tree = t.exp_tree;
    s.log_tree = t.log_tree;
    s.frame = t.graphics_frame_1;
    s.edited_cell = cell(t.crit_grid, 2, 1);
    return s;
  }
};

void expect_same(const Seen& a, const Seen& b) {
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(b.path, a.path);
  EXPECT_EQ(b.name, a.name);
  EXPECT_EQ(b.title, a.title);
  EXPECT_EQ(b.task, a.task);
  EXPECT_EQ(b.ncomp, a.ncomp);
  EXPECT_EQ(b.eos, a.eos);
  EXPECT_EQ(b.first_name, a.first_name);
  EXPECT_EQ(b.last_name, a.last_name);
  EXPECT_EQ(b.tc1, a.tc1);
  EXPECT_EQ(b.oil1, a.oil1);
  EXPECT_EQ(b.n_gas, a.n_gas);
  EXPECT_EQ(b.n_exps, a.n_exps);
  EXPECT_EQ(b.exp_name, a.exp_name);
  EXPECT_EQ(b.task_t, a.task_t);
  EXPECT_EQ(b.log_title, a.log_title);
  // The same widgets, still there, the typed edit still in its cell.
  EXPECT_EQ(b.crit_grid, a.crit_grid);
  EXPECT_EQ(b.kij_grid, a.kij_grid);
  EXPECT_EQ(b.text_field, a.text_field);
  EXPECT_EQ(b.exp_tree, a.exp_tree);
  EXPECT_EQ(b.log_tree, a.log_tree);
  EXPECT_EQ(b.frame, a.frame);
  for (int w : {b.crit_grid, b.kij_grid, b.text_field, b.exp_tree, b.log_tree})
    EXPECT_NE(gui::find(w), nullptr) << w;
  EXPECT_EQ(b.edited_cell, a.edited_cell);
}

#if !defined(__SANITIZE_ADDRESS__)
// Caps the address space just above what the process uses, imports the deck
// and exits 0 when the import said it failed and the project stayed (not
// built under the sanitizer, whose allocator does not throw).
[[noreturn]] void import_under_memory_cap(const std::string& deck, const Seen& before) {
  long pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(32) << 20);
  const rlimit limit{cap, cap};
  setrlimit(RLIMIT_AS, &limit);
  script_set({file_answer(deck), reply(4)});
  int status = 0;
  import_e300_dialog(status);
  const std::vector<std::string> lines = transcript_lines();
  const Seen after = Seen::now();
  const bool kept = status == -1 && after.path == before.path && after.name == before.name &&
                    after.ncomp == before.ncomp && after.first_name == before.first_name &&
                    after.tc1 == before.tc1 && after.n_exps == before.n_exps &&
                    after.exp_name == before.exp_name && after.crit_grid == before.crit_grid &&
                    after.edited_cell == before.edited_cell && after.title == before.title;
  const bool boxed =
      count_prefix(lines, "message: Import E300 Data | Could not import E300 file|") == 1;
  std::fprintf(stderr, "%s%s\n", kept ? "kept " : "changed ", boxed ? "boxed" : "unboxed");
  for (const std::string& l : lines) std::fprintf(stderr, "%s\n", l.c_str());
  std::fflush(stderr);
  std::_Exit(kept && boxed ? 0 : 1);
}
#endif

class NewAndImport : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    int status = 0;
    create_registry_defaults(status);
    reset_component_warning();
    // Sample fluid 7 (fifteen components, two gases, experiments), saved.
    script_set({testing::new_project_choice(1051),
                test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 7)}, 1)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
    ASSERT_EQ(app_settings.project_open, 1);
    ASSERT_GE(exp_count, 1);
    file_path = path("mine.vnk");
    save_project(status);
    ASSERT_EQ(status, 0);
    script_clear();
    // Unsaved work: a store changed, a log entry, an edit still in a grid.
    app_settings.task_t = 412.5;
    GMSETVALUESETTING(main_widgets.t_entry, app_settings.task_t);
    results_log.log_counts(2) = 1;
    results_log.log_titles(2, 1) = "PT-flash 1";
    GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "200.0");
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The command by its real action code, as the main loop runs it.
  void run(const std::vector<ScriptItem>& items) {
    script_set(items);
    run_command(GMACTION());
  }
};

// What the user is left with after each answer and each way of going on.
TEST_F(NewAndImport, TheAnsweredQuestionDecidesWhatStays) {
  const std::string bad_deck = path("bad.data");
  std::ofstream(bad_deck) << "METRIC\nNCOMPS\n 55 /\n";
  const std::string refused = "message: Import E300 Data | Could not import E300 file|";
  const std::string new_title = std::string(trim_right(program_title)) + "  -  " + path("New.vnk");
  enum class Left { same, none, new_defaults };
  struct Case {
    const char* name;
    int code;
    int answer;                     // to the save question
    std::vector<ScriptItem> after;  // what the command asks once it goes on
    bool import_box;                // "Could not import E300 file"
    Left left;
  };
  const auto choice = testing::new_project_choice;
  const std::vector<Case> cases = {
      {"New, question cancelled", 50, 1, {}, false, Left::same},
      {"New, No, Cancel", 50, kNo, {dialog(kNewProjectDialog, 2)}, false, Left::none},
      {"New, Yes, Cancel", 50, kYes, {dialog(kNewProjectDialog, 2)}, false, Left::none},
      {"New, No, standard components cancelled",
       50,
       kNo,
       {choice(1048), dialog(kStandardComponentsDialog, 2)},
       false,
       Left::new_defaults},
      {"New, No, database cancelled",
       50,
       kNo,
       {choice(1051), dialog(kFluidDatabaseDialog, 2)},
       false,
       Left::none},
      {"Import, question cancelled", 287, 1, {}, false, Left::same},
      {"Import, No, browser cancelled", 287, kNo, {file_answer("")}, false, Left::same},
      {"Import, No, deck refused", 287, kNo, {file_answer(bad_deck), reply(4)}, true, Left::same},
      {"Import, Yes, browser cancelled", 287, kYes, {file_answer("")}, false, Left::none},
      {"Import, Yes, deck refused", 287, kYes, {file_answer(bad_deck), reply(4)}, true, Left::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The project as saved, then unsaved changes: a store and a typed cell.
    if (app_settings.project_open != 1) {
      run({action(100), file_answer(path("mine.vnk"))});
      ASSERT_EQ(app_settings.project_open, 1) << joined(transcript_lines());
      create_text_window();  // a report's page, as after a run
      script_clear();
    }
    const std::string saved_text = file_text(path("mine.vnk"));
    const double typed_t = app_settings.task_t + 1.0;
    app_settings.task_t = typed_t;
    GMSETVALUESETTING(main_widgets.t_entry, typed_t);  // as the panel shows it
    const Seen before = Seen::now();
    std::vector<ScriptItem> items = {action(c.code), reply(c.answer)};
    items.insert(items.end(), c.after.begin(), c.after.end());
    run(items);
    EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
    EXPECT_TRUE(script_exhausted());
    const std::vector<std::string> lines = transcript_lines();
    EXPECT_EQ(count_prefix(lines, "message: Creating new project | Save changes"), 1)
        << joined(lines);
    EXPECT_EQ(count_prefix(lines, refused), c.import_box ? 1 : 0) << joined(lines);
    // Yes saved the change, and only Yes did.
    const std::string on_disk = file_text(path("mine.vnk"));
    if (c.answer == kYes)
      EXPECT_NE(on_disk, saved_text);
    else
      EXPECT_EQ(on_disk, saved_text);
    switch (c.left) {
      case Left::same:
        expect_same(before, Seen::now());
        EXPECT_EQ(app_settings.task_t, typed_t);
        break;
      case Left::none:
        EXPECT_EQ(app_settings.project_open, 0);
        EXPECT_EQ(exp_count, 0);
        EXPECT_EQ(results_log.log_counts(2), 0);
        for (int w : {before.crit_grid, before.kij_grid, before.exp_tree, before.log_tree})
          EXPECT_EQ(gui::find(w), nullptr) << w;
        // New leaves the title of the project it proposed; Import that of none.
        EXPECT_EQ(window_title(),
                  c.code == 50 ? new_title : std::string(trim_right(program_title)));
        break;
      case Left::new_defaults:
        EXPECT_EQ(app_settings.project_open, 1);
        EXPECT_EQ(app_settings.ncomp, 15);
        EXPECT_EQ(exp_count, 0);
        EXPECT_EQ(file_path, path("New.vnk"));
        EXPECT_EQ(window_title(), new_title);
        for (int w : {before.crit_grid, before.exp_tree, before.log_tree})
          EXPECT_EQ(gui::find(w), nullptr) << w;
        // The next New closes it without a question about the project before.
        close_project();
        break;
    }
    // Each case starts from the project as last saved.
    if (app_settings.project_open == 1 && c.left == Left::same) close_project();
    script_clear();
  }
}

// Once the new project is made, the pages of the one before are gone and
// nothing of it carries over.
TEST_F(NewAndImport, TheMadeProjectReplacesTheOneBefore) {
  const Seen before = Seen::now();
  run({action(50), reply(kNo), testing::new_project_choice(1048),
       testing::standard_components({4, 5, 6, 12}, testing::kPr78)});
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 4);
  EXPECT_EQ(fluid.comp_names[3], "nC7");
  EXPECT_EQ(exp_count, 0);
  EXPECT_EQ(results_log.log_counts(2), 0);
  EXPECT_EQ(file_path, path("New.vnk"));
  EXPECT_EQ(window_title(), std::string(trim_right(program_title)) + "  -  " + path("New.vnk"));
  for (int w :
       {before.crit_grid, before.kij_grid, before.text_field, before.exp_tree, before.log_tree})
    EXPECT_EQ(gui::find(w), nullptr) << w;
  const gui_tab_handles_record& t = main_widgets.tabs;
  for (int w : {t.crit_grid, t.kij_grid, t.text_field, t.exp_tree, t.log_tree})
    EXPECT_NE(gui::find(w), nullptr) << w;
  EXPECT_EQ(cell(t.crit_grid, 1, 4), "nC7");
  script_clear();

  // An import after Yes replaces the project once its file has read.
  run({action(287), reply(kYes),
       file_answer(std::string(VARNOK_FIXTURES) + "/e300/surface_eos.data"), reply(4)});
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 4);
  EXPECT_EQ(project_name, "new.vnk");
}

// The last safety net: a deck whose reading needs more memory than the
// process may take makes the reader throw (std::bad_alloc); the import says it failed and
// the open project stays. Run in a child process whose address space is
// capped just above what it uses.
TEST_F(NewAndImport, AFailureInsideTheReaderLeavesTheOpenProject) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not throw when memory runs out";
#else
  const std::string deck = path("huge.data");
  {
    // Three million short lines (6 MB): the lines kept as they are read ask
    // for more than the cap allows.
    std::ofstream out(deck, std::ios::binary);
    out << "METRIC\nNCOMPS\n 2 /\nTCRIT\n";
    const std::string block = [] {
      std::string b;
      for (int i = 0; i < 1000; ++i) b += "1\n";
      return b;
    }();
    for (int i = 0; i < 3000; ++i) out << block;
    out << " /\n";
  }
  const Seen before = Seen::now();
  // The child runs the test afresh rather than forking a process with threads.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(import_under_memory_cap(deck, before), ::testing::ExitedWithCode(0), "kept boxed");
  GTEST_FLAG_SET(death_test_style, style);
#endif
}

}  // namespace
}  // namespace varnok
