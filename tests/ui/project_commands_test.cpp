#include "ui/project_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/gui_kit.h"
#include "project/project_sections.h"
#include "project/registry_settings.h"
#include "experiments/exp_store.h"
#include "sampledb/sample_chooser.h"
#include "tests/script_items.h"
#include "project_session.h"
#include "stores/main_widgets.h"
#include "tasks/results_log.h"
#include "thermo/fluid_record.h"
#include "ui/crit_grid.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/program_start.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::action;
using testing::count_lines;
using testing::count_prefix;
using testing::file_answer;
using testing::joined;
using testing::reply;
using testing::window_title;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

class ProjectCommands : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    open_window();
    int status = 0;
    create_registry_defaults(status);
  }
  // A new project of Methane, Ethane, Propane and nC7 under PR78, shown and open.
  void new_project() {
    script_set({testing::new_project_choice(1048),
                testing::standard_components({4, 5, 6, 12}, testing::kPr78)});
    newproject();
    ASSERT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
    ASSERT_EQ(app_settings.project_open, 1);
    script_clear();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(ProjectCommands, NewProjectSavedToTheWorkingFolderAndReadBack) {
  new_project();
  EXPECT_EQ(file_path, path("New.vnk"));
  script_set({});
  run_command(150);  // no browser, no question
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, 0);
  ASSERT_TRUE(fs::exists(path("New.vnk")));

  close_project();
  EXPECT_EQ(fluid.cid(1), 0);
  EXPECT_EQ(fluid.parachor(4), 0.0);
  open_project(path("New.vnk"));
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 4);
  EXPECT_EQ(app_settings.eos_code, 3);
  EXPECT_EQ(fluid.comp_names[3], "nC7");
  EXPECT_EQ(fluid.cid(4), 12);
  EXPECT_GT(fluid.parachor(4), 250.0);
  EXPECT_EQ(fluid.vshift(1), -0.1595);
}

// The save question before each command that closes the project: Cancel
// stops, No goes on without saving, Yes saves first and stops when the
// save fails.
// The "Number of components" list shows the new project's count, already
// while the warning on too few components holds the window: a project made
// from two standard components and one imported from a three-component deck.
TEST_F(ProjectCommands, ComponentCountListFollowsTheNewProject) {
  const auto selected = [] {
    int entries = 0, state = 0, selected = 0;
    GMENQLISTSTATUS(main_widgets.ncomp_list, entries, state, selected);
    return selected;
  };
  struct Case {
    std::string name;
    std::vector<ScriptItem> script;
    int count;
  };
  const std::string deck = std::string(VARNOK_FIXTURES) + "/e300/lab.data";
  const std::vector<Case> cases = {
      {"Methane and Ethane",
       {testing::new_project_choice(1048), testing::standard_components({4, 5}), reply(4)},
       2},
      {"E300 deck lab.data",
       {testing::new_project_choice(1050), file_answer(deck), reply(4), reply(4)},  // notice
       3},
  };
  for (const Case& c : cases) {
    close_project();
    GMSETLISTENTRY(main_widgets.ncomp_list, 2, 15);
    reset_component_warning();
    script_set(c.script);
    int shown_with_warning = 0;
    script_watch_transcript([&](const TranscriptEntry& e) {
      if (e.title == "Some options will  be disabled") shown_with_warning = selected();
    });
    newproject();
    ASSERT_FALSE(script_failed()) << c.name << ": " << script_diagnostic()
                                  << joined(transcript_lines());
    ASSERT_EQ(app_settings.ncomp, c.count) << c.name;
    EXPECT_EQ(shown_with_warning, c.count) << c.name << "\n" << joined(transcript_lines());
    EXPECT_EQ(selected(), c.count) << c.name;
  }
}

TEST_F(ProjectCommands, SaveQuestionsBeforeEachClosingCommand) {
  enum { cancel = 1, yes = 6, no = 7, failing_yes = 0 };
  const std::string other = path("other.vnk");
  struct Case {
    int code;
    const char* title;
    const char* text;
    std::vector<ScriptItem> after;  // what the command asks once it goes on
  };
  const std::vector<Case> cases = {
      {50,
       "Creating new project",
       "Save changes to current project ?",
       {testing::dialog(kNewProjectDialog, 2)}},
      {100, "Opening new project", "Save changes to current project ?", {file_answer("")}},
      {250, "Closing project", "Save changes to project ?", {}},
      {9000, "Opening new project", "Save changes to current project ?", {}},
      {-1, "Closing project", "Save changes to project ?", {}},
  };
  for (const Case& c : cases) {
    for (int answer : {cancel, yes, no, failing_yes}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + " answer " + std::to_string(answer));
      new_project();
      if (c.code == 9000 && !fs::exists(other)) {
        file_path = other;
        int status = 0;
        save_project(status);
        ASSERT_EQ(status, 0);
        add_recent_file(other);
        read_recent_files(status);
      }
      const std::string target =
          answer == failing_yes ? path("no such folder/p.vnk") : path("p.vnk");
      fs::remove(target);
      file_path = target;
      std::vector<ScriptItem> items = {reply(answer == failing_yes ? yes : answer)};
      if (answer == failing_yes) items.push_back(reply(4));  // the write error box
      const bool goes_on = answer == yes || answer == no;
      if (goes_on) items.insert(items.end(), c.after.begin(), c.after.end());
      script_set(items);
      const bool leaves = run_command(c.code);
      EXPECT_FALSE(script_failed()) << script_diagnostic();
      EXPECT_TRUE(script_exhausted());
      const std::vector<std::string> lines = transcript_lines();
      EXPECT_EQ(count_lines(lines, std::string("message: ") + c.title + " | " + c.text), 1)
          << joined(lines);
      EXPECT_EQ(fs::exists(target), answer == yes);
      EXPECT_EQ(leaves, c.code == -1 && goes_on);
      if (answer == failing_yes) {
        EXPECT_EQ(count_prefix(lines, "message: Error while saving file"), 1) << joined(lines);
        EXPECT_NE(lines.back().find("no such folder"), std::string::npos) << joined(lines);
      }
      // Open asks for the file before the project gives way: the browser
      // cancelled leaves it open. New closes it once the question is answered.
      if (!goes_on || c.code == 100) {
        EXPECT_EQ(app_settings.project_open, 1);
        EXPECT_EQ(file_path, target);
      } else if (c.code == 9000) {
        EXPECT_EQ(app_settings.project_open, 1);  // the recent project
        EXPECT_EQ(file_path, other);
      } else {
        EXPECT_EQ(app_settings.project_open, 0);
      }
      script_clear();
    }
  }
}

TEST_F(ProjectCommands, OpenOfAMissingFileLeavesTheRecentList) {
  new_project();
  file_path = path("kept.vnk");
  int status = 0;
  save_project(status);
  add_recent_file(file_path);
  rebuild_recent_menu();
  close_project();
  const recent_files_record before = recent_files_list;
  ASSERT_EQ(before.count, 1);

  script_set({file_answer(path("missing.vnk")), reply(4)});
  run_command(100);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_lines(transcript_lines(),
                        "message: Requested file does not exist | The "
                        "requested file name is not valid or does not exist!"),
            1);
  for (const TranscriptEntry& e : transcript()) {
    if (e.title == "Requested file does not exist") {
      EXPECT_EQ(e.icon, BOX_ICON_QUESTION);
    }
  }
  EXPECT_EQ(app_settings.project_open, 0);
  read_recent_files(status);
  EXPECT_EQ(recent_files_list.count, 1);
  EXPECT_EQ(recent_files_list.files(1), before.files(1));

  // A remembered file deleted since: the same box, the list unchanged.
  fs::remove(path("kept.vnk"));
  script_set({reply(4)});
  run_command(9000);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 0);
  EXPECT_EQ(recent_files_list.files(1), before.files(1));
  EXPECT_EQ(main_widgets.recent_count, 1);
}

// Open and a recent file replace the open project only with a file that
// reads: after "No" to the save question, a cancelled browse, a missing
// file or one that does not read leave the project, its unsaved changes, its
// pages and its title as they were.
TEST_F(ProjectCommands, OpenKeepsTheOpenProjectUntilAnotherFileReads) {
  write_file(path("bad.vnk"), "not a project\n");
  new_project();
  file_path = path("mine.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  fs::copy_file(path("mine.vnk"), path("other.vnk"));
  add_recent_file(path("bad.vnk"));
  read_recent_files(status);
  // Unsaved work: a store changed, a log entry, an edit still in a grid.
  app_settings.task_t = 412.5;
  results_log.log_counts(2) = 1;
  results_log.log_titles(2, 1) = "PT-flash 1";
  GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "200.0");
  const std::string title = window_title(), name = project_name;
  const int crit_grid = main_widgets.tabs.crit_grid;
  const auto cell = [](int grid, int col, int row) {
    double v = 0.0;
    std::string text;
    GMENQCELLSETTING(grid, col, row, v, text);
    return text;
  };
  struct Case {
    const char* name;
    int code;
    std::vector<ScriptItem> after_no;
  };
  const std::vector<Case> cases = {
      {"browser cancelled", 100, {file_answer("")}},
      {"missing file", 100, {file_answer(path("missing.vnk")), reply(4)}},
      {"file that does not read", 100, {file_answer(path("bad.vnk")), reply(4)}},
      {"recent file that does not read", 9000, {reply(4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ScriptItem> items = {reply(7)};
    items.insert(items.end(), c.after_no.begin(), c.after_no.end());
    script_set(items);
    run_command(c.code);
    EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
    EXPECT_TRUE(script_exhausted());
    EXPECT_EQ(app_settings.project_open, 1);
    EXPECT_EQ(file_path, path("mine.vnk"));
    EXPECT_EQ(project_name, name);
    EXPECT_EQ(window_title(), title);
    EXPECT_EQ(app_settings.ncomp, 4);
    EXPECT_EQ(fluid.comp_names[3], "nC7");
    EXPECT_EQ(fluid.cid(4), 12);
    EXPECT_GT(feed_tables.oil_compositions(1, 1), 0.0);
    EXPECT_EQ(app_settings.task_t, 412.5);
    EXPECT_EQ(results_log.log_titles(2, 1), "PT-flash 1");
    EXPECT_EQ(main_widgets.tabs.crit_grid, crit_grid);
    EXPECT_EQ(cell(crit_grid, 2, 1), "200.0");
    script_clear();
  }
  // The changes are still there to be saved.
  script_set({reply(1)});
  run_command(250);
  EXPECT_EQ(count_lines(transcript_lines(), "message: Closing project | Save changes to project ?"),
            1);
  EXPECT_EQ(app_settings.project_open, 1);
  script_clear();

  // A file that reads takes the place of the open project.
  script_set({reply(7), file_answer(path("other.vnk"))});
  run_command(100);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(file_path, path("other.vnk"));
  EXPECT_EQ(window_title(), std::string(trim_right(program_title)) + "  -  " + path("other.vnk"));
  EXPECT_NE(app_settings.task_t, 412.5);
  EXPECT_EQ(results_log.log_counts(2), 0);
  EXPECT_NE(cell(main_widgets.tabs.crit_grid, 2, 1), "200.0");
  EXPECT_EQ(fluid.comp_names[3], "nC7");
}

// A file that does not read never enters the recent list nor moves in it.
TEST_F(ProjectCommands, RecentListHoldsOnlyFilesThatOpened) {
  write_file(path("bad.vnk"), "not a project\n");
  script_set({file_answer(path("bad.vnk")), reply(4)});
  run_command(100);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Error while loading file"), 1);
  EXPECT_EQ(app_settings.project_open, 0);
  int status = 0;
  read_recent_files(status);
  EXPECT_EQ(recent_files_list.count, 0);

  for (const char* name : {"a.vnk", "b.vnk"}) {
    new_project();
    file_path = path(name);
    save_project(status);
    ASSERT_EQ(status, 0);
    close_project();
    script_set({file_answer(path(name))});
    run_command(100);
    ASSERT_EQ(app_settings.project_open, 1) << name;
    close_project();
  }
  read_recent_files(status);
  ASSERT_EQ(recent_files_list.count, 2);
  EXPECT_EQ(recent_files_list.files(1), path("b.vnk"));
  // The older entry, spoilt since: the reader's box, and it stays second.
  write_file(path("a.vnk"), "not a project\n");
  script_set({reply(4)});
  run_command(9001);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 0);
  read_recent_files(status);
  EXPECT_EQ(recent_files_list.files(1), path("b.vnk"));
  EXPECT_EQ(recent_files_list.files(2), path("a.vnk"));
}

// Save as gives a name that does not end in ".vnk" that extension, so Open
// lists the file; a dot inside the name is no extension of ours.
TEST_F(ProjectCommands, SaveAsAddsTheExtensionToANameWithoutOne) {
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {{"mine", "mine.vnk"},
               {"mine2.", "mine2.vnk"},
               {"fluid.dat", "fluid.dat.vnk"},
               {"Oil 1.5 bar", "Oil 1.5 bar.vnk"},
               {"fluid v2.1", "fluid v2.1.vnk"},
               {"Field.VNK", "Field.VNK"}};
  new_project();
  for (const auto& c : cases) {
    script_set({file_answer(path(c.typed))});
    run_command(155);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(file_path, path(c.written)) << c.typed;
    EXPECT_EQ(project_name, path(c.written)) << c.typed;
    EXPECT_TRUE(fs::exists(path(c.written))) << c.typed;
  }
  EXPECT_FALSE(fs::exists(path("mine")));
  EXPECT_FALSE(fs::exists(path("Oil 1.5 bar")));
}

// Closing a project greys what needs one, as at start-up; "Process task"
// can then not be chosen at all.
TEST_F(ProjectCommands, ControlsAfterCloseAreAsAfterStartUp) {
  const main_widgets_record& mw = main_widgets;
  auto states = [&] {
    std::vector<int> s;
    for (const auto& [code, icon] : mw.icons) s.push_back(state(icon));
    for (const auto& [code, entry] : mw.menu_entries) s.push_back(state(entry));
    for (int m = 1; m <= kMenuCount; ++m) s.push_back(state(mw.menus(m)));
    for (int w :
         {mw.process_button, mw.eos_list, mw.ncomp_list, mw.t_entry, mw.p_entry, mw.t_unit_list,
          mw.p_unit_list, mw.oil_toggle, mw.gas_toggle, mw.gas_a_list, mw.gas_b_list, mw.oil_list})
      s.push_back(state(w));
    return s;
  };
  activate(0);  // as start-up leaves the window without a project
  for (int code : {50, 100, 280}) GMSETWIDGETSTATUS(icon_bar_icon(code), 1);
  const std::vector<int> at_start = states();
  new_project();
  EXPECT_EQ(state(mw.process_button), 1);
  script_set({reply(7)});
  run_command(250);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 0);
  EXPECT_EQ(states(), at_start);
  EXPECT_EQ(state(mw.process_button), 0);
  EXPECT_EQ(state(icon_bar_icon(7001)), 0);
  EXPECT_EQ(state(mw.menus(5)), 0);  // "Run"
  EXPECT_EQ(state(icon_bar_icon(100)), 1);
}

// Right after Save (or Save as) nothing is asked; a change in the stores or
// an edit still in a grid brings the question back.
TEST_F(ProjectCommands, NoSaveQuestionRightAfterASave) {
  new_project();
  file_path = path("p.vnk");
  script_set({});
  run_command(150);
  ASSERT_EQ(mission_status, 0);
  EXPECT_TRUE(run_command(-1));  // Exit without a question
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Closing project"), 0);
  EXPECT_EQ(app_settings.project_open, 0);

  const std::function<void()> changes[] = {
      [] { app_settings.task_t += 10.0; },
      [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 1, "200.0"); },
      [] { GMSETCELLSETTING(main_widgets.tabs.oil_grid, 1, 2, 0.75); },
  };
  int n = 0;
  for (const auto& change : changes) {
    const std::string name = "q" + std::to_string(++n);
    new_project();
    script_set({file_answer(path(name))});
    run_command(155);
    ASSERT_EQ(file_path, path(name + ".vnk"));
    script_clear();
    script_set({});
    run_command(250);  // unchanged since Save as: closed without a question
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(app_settings.project_open, 0);

    open_project(path(name + ".vnk"));
    int mode = 0;
    disp_new_proj(mode);
    script_set({});
    run_command(150);
    change();
    script_clear();
    script_set({reply(1)});
    run_command(250);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(
        count_lines(transcript_lines(), "message: Closing project | Save changes to project ?"), 1);
    for (const TranscriptEntry& e : transcript())
      if (e.text == "Save changes to project ?") {
        EXPECT_EQ(e.icon, BOX_ICON_QUESTION);
      }
    EXPECT_EQ(app_settings.project_open, 1);
    script_clear();
  }
}

TEST_F(ProjectCommands, RecentFileOpensAndMakesItsFolderCurrent) {
  fs::create_directories(dir_ / "sub");
  const std::string recent = (dir_ / "sub" / "r.vnk").string();
  new_project();
  file_path = recent;
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  add_recent_file(recent);
  rebuild_recent_menu();
  close_project();
  script_set({});
  run_command(9000);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(file_path, recent);
  EXPECT_EQ(fluid.comp_names[0], "Methane");
  std::string current;
  get_current_dir_reg(current, status);
  EXPECT_EQ(current, (dir_ / "sub").string());
  WidgetProp win;
  GMENQWIDGETPROP(main_widgets.master, win);
  EXPECT_EQ(win.title, std::string(trim_right(program_title)) + "  -  " + recent);
}

TEST_F(ProjectCommands, SaveAsRefusedReplaceThenCancelChangesNothing) {
  new_project();
  file_path = path("p.vnk");
  int status = 0;
  save_project(status);
  const std::string name = project_name, own = file_path;
  write_file(path("other.vnk"), "not a project\n");
  script_set({file_answer(path("other.vnk")), reply(7), file_answer("")});
  run_command(155);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_lines(transcript_lines(), "message: File exists | Replace existing file ?"), 1);
  EXPECT_EQ(project_name, name);
  EXPECT_EQ(file_path, own);
  EXPECT_EQ(read_file(path("other.vnk")), "not a project\n");

  // A write that fails keeps the name and path and says where it failed.
  script_set({file_answer(path("gone/x.vnk")), reply(4)});
  run_command(155);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(project_name, name);
  EXPECT_EQ(file_path, own);
  EXPECT_NE(transcript_lines().back().find(path("gone/x.vnk")), std::string::npos);

  // Replacing with Yes: the project takes the new name, path, title and log root.
  main_widgets.tabs.log_tree =
      GMCREATETREEVIEWBOX(main_widgets.tabs.log_page, 2, 2, 300, 200, 2, 0, 0, 0, 2, 0);
  results_log.log_cat_at[0] = GMCREATETREEENTRY(main_widgets.tabs.log_tree, 1, name);
  script_set({file_answer(path("other.vnk")), reply(6)});
  run_command(155);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(project_name, path("other.vnk"));
  EXPECT_EQ(file_path, path("other.vnk"));
  EXPECT_EQ(read_file(path("other.vnk")).substr(0, project_name.size()), project_name);
  WidgetProp win;
  GMENQWIDGETPROP(main_widgets.master, win);
  EXPECT_EQ(win.title, std::string(trim_right(program_title)) + "  -  " + path("other.vnk"));
  WidgetProp root;
  GMENQWIDGETPROP(results_log.log_cat_at[0], root);
  EXPECT_EQ(root.title, path("other.vnk"));
}

// A save that fails says why, in the system's words, for Save and Save as.
TEST_F(ProjectCommands, AFailedSaveSaysWhy) {
  struct Case {
    int code;
    std::string target;
    int fault;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {150, path("p.vnk"), 1, "Writing the file failed: No space left on device."},
      {150, path("p.vnk"), 3,
       "The file could not take the place of " + path("p.vnk") + ": Permission denied."},
      {155, path("q.vnk"), 2, "The file could not be flushed to the disk: Input/output error."},
      {155, path("gone/x.vnk"), 0,
       "No file can be made in " + path("gone") + ": No such file or directory."},
  };
  new_project();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    file_path = path("p.vnk");
    std::vector<ScriptItem> items;
    if (c.code == 155) items.push_back(file_answer(c.target));
    items.push_back(reply(4));
    script_set(items);
    set_safe_write_fault(c.fault);
    run_command(c.code);
    set_safe_write_fault(0);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(count_lines(transcript_lines(),
                          "message: Error while saving file | The project could not be written "
                          "to||" +
                              c.target + "||" + c.reason),
              1)
        << joined(transcript_lines());
    EXPECT_FALSE(fs::exists(c.target));
    EXPECT_EQ(file_path, path("p.vnk"));
    script_clear();
  }
}

TEST_F(ProjectCommands, FirstSaveAsksBeforeReplacingAFileOfTheSameName) {
  write_file(path("New.vnk"), "someone else's file\n");
  new_project();
  script_set({reply(7)});
  run_command(150);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, -1);
  EXPECT_EQ(read_file(path("New.vnk")), "someone else's file\n");
  script_set({reply(6)});
  run_command(150);
  EXPECT_EQ(mission_status, 0);
  EXPECT_NE(read_file(path("New.vnk")), "someone else's file\n");
  // Its own file from now on: no question.
  script_set({});
  run_command(150);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, 0);
}

TEST_F(ProjectCommands, CloseAndLoadLeaveNothingOfThePreviousProject) {
  new_project();
  file_path = path("plain.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  // A file without the water and pore-radius sections.
  std::string text = read_file(path("plain.vnk"));
  for (const char* tag : {"[WAT]", "[rpore]"}) {
    const std::size_t at = text.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    const std::size_t next = text.find('[', at + 1);
    text.erase(at, next == std::string::npos ? std::string::npos : next - at);
  }
  write_file(path("plain.vnk"), text);

  feed_tables.aqueous_compositions(2, 1) = 0.7;
  pore_radius = 0.01;
  fluid.crit_visc(2) = 99.0;
  hydrate_option = true;
  results_log.log_counts(2) = 1;
  results_log.log_titles(2, 1) = "PT-flash 1";
  res_specs = {true, true, 380.0, 250.0, 300.0};
  close_project();
  EXPECT_EQ(app_settings.project_open, 0);
  EXPECT_EQ(results_log.log_counts(2), 0);
  EXPECT_EQ(results_log.log_titles(2, 1), "");
  EXPECT_EQ(fluid.comp_names[0], "");
  EXPECT_EQ(fluid.cid(1), 0);
  EXPECT_EQ(fluid.parachor(1), 0.0);
  EXPECT_EQ(fluid.crit_visc(2), 0.0);
  EXPECT_EQ(fluid.char_z(1), 1.0);
  EXPECT_EQ(feed_tables.aqueous_compositions(2, 1), 0.0);
  EXPECT_EQ(pore_radius, 1.0);
  EXPECT_FALSE(hydrate_option);
  // The reservoir point of the closed fluid is not drawn or saved with the next.
  EXPECT_FALSE(res_specs.has_t_psat);
  EXPECT_FALSE(res_specs.has_pres);
  EXPECT_EQ(main_widgets.tabs.crit_grid, 0);
  EXPECT_EQ(main_widgets.tabs.text_field, 0);
  WidgetProp win;
  GMENQWIDGETPROP(main_widgets.master, win);
  EXPECT_EQ(win.title, std::string(trim_right(program_title)));

  // Left over from elsewhere: a load starts from empty stores too.
  feed_tables.aqueous_compositions(2, 1) = 0.7;
  pore_radius = 0.01;
  fluid.cid(4) = 36;
  script_set({reply(4)});  // the notice of the sections the file lacks at its end
  open_project(path("plain.vnk"));
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(
      count_prefix(transcript_lines(), "message: Loading project | " + path("plain.vnk") +
                                           " ends early; sections [WAT], [rpore] are missing"),
      1)
      << joined(transcript_lines());
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(feed_tables.aqueous_compositions(2, 1), 0.0);
  EXPECT_EQ(pore_radius, 1.0);
  EXPECT_EQ(fluid.cid(4), 12);
}

// An imported or sample fluid named like the project open before it must
// not silently replace that project's file.
TEST_F(ProjectCommands, LoadedFluidNamedLikeThePreviousProjectAsksBeforeSaving) {
  new_project();
  int status = 0;
  save_project(status);  // New.vnk in the working folder
  ASSERT_EQ(status, 0);
  const std::string before = read_file(path("New.vnk"));
  project_name = "New.vnk";
  name_loaded_project();
  ASSERT_EQ(file_path, path("New.vnk"));
  script_set({reply(7)});
  run_command(150);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_lines(transcript_lines(), "message: File exists | Replace existing file ?"), 1);
  EXPECT_EQ(read_file(path("New.vnk")), before);
}

TEST_F(ProjectCommands, LoadedProjectIsNamedInTheWorkingFolder) {
  project_name = "/elsewhere/Sample fluid 3.vnk";
  name_loaded_project();
  EXPECT_EQ(file_path, (fs::path(folder_buffer) / "Sample fluid 3.vnk").string());
  project_name = std::string(120, 'n');
  name_loaded_project();
  EXPECT_EQ(file_path, (fs::path(folder_buffer) / std::string(79, 'n')).string());
  set_project_path(path("a.vnk"));
  EXPECT_EQ(project_name, path("a.vnk"));
  EXPECT_EQ(file_path, path("a.vnk"));
  WidgetProp win;
  GMENQWIDGETPROP(main_widgets.master, win);
  EXPECT_EQ(win.title, std::string(trim_right(program_title)) + "  -  " + path("a.vnk"));
}

TEST_F(ProjectCommands, ScpaProjectFromAnExistingFluid) {
  new_project();
  file_path = path("base.vnk");
  int status = 0;
  save_project(status);
  close_project();
  // Water (the first polar entry) added to the opened four components.
  script_set({testing::new_project_choice(1052), file_answer(path("base.vnk")),
              test::showing(kPolarComponentsDialog, {test::chosen(1134, 1)}, 1)});
  newproject();
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 5);
  EXPECT_EQ(app_settings.eos_code, 4);
  EXPECT_EQ(fluid.comp_names[4], "Water");
  EXPECT_EQ(fluid.cid(5), 36);
  EXPECT_EQ(fluid.comp_names[3], "nC7");
  double value = 0.0;
  std::string text;
  GMENQCELLSETTING(main_widgets.tabs.crit_grid, 1, 5, value, text);
  EXPECT_EQ(text, "Water");
}

// The sCPA project made from a saved fluid with experiments is a new
// project: Save writes it under its own name and leaves the source as it
// was; the added water starts at 0 and the hydrocarbons keep their shares.
TEST_F(ProjectCommands, ScpaProjectNeverReplacesItsSource) {
  script_set({testing::new_project_choice(1051),
              test::showing(kFluidDatabaseDialog, {test::chosen(kSampleListControl, 7)}, 1)});
  newproject();
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_GT(exp_count, 0);
  const int n = app_settings.ncomp;
  file_path = path("source.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  const auto oil = feed_tables.oil_compositions;
  const std::string source = read_file(path("source.vnk"));
  close_project();

  script_set({testing::new_project_choice(1052), file_answer(path("source.vnk")),
              test::showing(kPolarComponentsDialog, {test::chosen(1134, 1)}, 1)});
  newproject();
  ASSERT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  ASSERT_EQ(app_settings.ncomp, n + 1);
  EXPECT_EQ(exp_count, 0);
  EXPECT_EQ(file_path, path("New.vnk"));
  EXPECT_EQ(feed_tables.oil_compositions(n + 1, 1), 0.0);
  double sum = 0.0;  // the sample's oil sums to a little over 1
  for (int i = 1; i <= n; ++i) sum += oil(i, 1);
  for (int i = 1; i <= n; ++i)
    EXPECT_NEAR(feed_tables.oil_compositions(i, 1), oil(i, 1) / sum, 1e-12) << i;

  script_set({});
  run_command(150);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(mission_status, 0);
  EXPECT_EQ(read_file(path("source.vnk")), source);
  ASSERT_TRUE(fs::exists(path("New.vnk")));
}

// Save refuses, naming the reason, what Open would refuse; what it writes
// opens again.
TEST_F(ProjectCommands, SaveWritesOnlyWhatOpensAgain) {
  struct refusal_case {
    const char* what;
    std::function<void()> spoil;
    const char* reason;
  };
  const refusal_case cases[] = {
      {"oil of zeros",
       [] {
         std::array<double, 40> zeros{};
         GMSETVALUEARRAY(main_widgets.tabs.oil_grid, 1, 1, 1, app_settings.ncomp, zeros.data());
       },
       "Oil 1 holds no component"},
      {"Tc of 0",
       [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 2, 3, "0"); },
       "The critical temperature of component 3"},
      // Above zero but below the reader's floor: written, it would not open.
      {"Mw of 0.5",
       [] { GMSETCELLSETTING(main_widgets.tabs.crit_grid, 5, 3, "0.5"); },
       "The molecular weight of component 3"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    new_project();
    c.spoil();
    script_set({reply(1)});
    run_command(150);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_NE(mission_status, 0);
    EXPECT_FALSE(fs::exists(path("New.vnk")));
    const std::string lines = joined(transcript_lines());
    EXPECT_NE(lines.find(c.reason), std::string::npos) << lines;
    close_project();
  }
  new_project();
  script_set({});
  run_command(150);
  ASSERT_EQ(mission_status, 0);
  close_project();
  open_project(path("New.vnk"));
  EXPECT_EQ(app_settings.project_open, 1);
}

// A remembered file that is gone is reported with the open project left open.
TEST_F(ProjectCommands, MissingRecentFileKeepsTheOpenProject) {
  new_project();
  file_path = path("kept.vnk");
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  add_recent_file(path("gone.vnk"));
  rebuild_recent_menu();
  script_set({reply(1)});
  run_command(9000);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(file_path, path("kept.vnk"));
  const std::string lines = joined(transcript_lines());
  EXPECT_NE(lines.find("Requested file does not exist"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("Save changes"), std::string::npos) << lines;
}

// A closed project leaves no chart title on the emptied graphics pages.
TEST_F(ProjectCommands, ClosingResetsTheGraphicsPageTitles) {
  new_project();
  WidgetProp prop;
  GMENQWIDGETPROP(main_widgets.tabs.graphics_page_1, prop);
  prop.title = "MME simulation";
  GMSETWIDGETPROP(main_widgets.tabs.graphics_page_1, prop);
  close_project();
  GMENQWIDGETPROP(main_widgets.tabs.graphics_page_1, prop);
  EXPECT_EQ(prop.title, "Graphics");
}

TEST_F(ProjectCommands, ProjectNamedOnTheCommandLineStaysOpen) {
  new_project();
  file_path = path("start.vnk");
  int status = 0;
  save_project(status);
  close_project();
  close_master_window();
  // Unchanged since it was opened: it closes without the save question.
  script_set({action(-1)});
  EXPECT_EQ(main_program(path("start.vnk")), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "dialog: Create a new project"), 0) << joined(lines);
  EXPECT_EQ(count_lines(lines, "message: Closing project | Save changes to project ?"), 0)
      << joined(lines);
  EXPECT_EQ(file_path, path("start.vnk"));
  std::string current;
  get_current_dir_reg(current, status);
  EXPECT_EQ(current, dir_.string());
}

// ---- What a load repaired or could not read -----------------------------------

std::string golden_project() {
  return read_file(fs::path(VARNOK_FIXTURES) / "project" / "golden3.vnk");
}

WidgetChange cell_edit(int column, int row, std::string text) {
  WidgetChange c;
  c.kind = WidgetChange::Kind::edit_cell;
  c.widget = main_widgets.tabs.crit_grid;
  c.column = column;
  c.row = row;
  c.text = std::move(text);
  return c;
}

// The actions of the script through the command table, until a non-action.
void run_actions(std::vector<ScriptItem> items) {
  script_set(std::move(items));
  while (script_peek() && script_peek()->kind == ScriptItem::Kind::action) {
    const int code = GMACTION();
    GMENQACTIONSTATE(action_state);
    run_command(code);
  }
}

// The golden project's quoted name "n C10" is one the grid refuses: it is
// repaired when read, the load says so once, and the project can be edited
// and saved.
TEST_F(ProjectCommands, RepairedComponentNameLeavesTheProjectUsable) {
  write_file(path("golden3.vnk"), golden_project());
  script_set({reply(4)});
  open_project(path("golden3.vnk"));
  ASSERT_EQ(app_settings.project_open, 1);
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "message: Loading project | " + path("golden3.vnk") +
                                   ": component names may hold no blank, comma or /; they were "
                                   "renamed: 'n C10' to n_C10"),
            1)
      << joined(lines);
  EXPECT_EQ(fluid.comp_names[2], "n_C10");
  script_set({reply(4), reply(4), reply(4)});  // whatever the display asks
  int mode = 0;
  disp_new_proj(mode);
  script_clear();

  // A Tc edit is checked and saved with the repaired name.
  run_actions({action(999, cell_edit(2, 1, "305.5")), action(150)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Input error"), 0)
      << joined(transcript_lines());
  EXPECT_EQ(mission_status, 0);
  const std::string saved = read_file(path("golden3.vnk"));
  EXPECT_NE(saved.find("\n n_C10 "), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n 305.5 "), std::string::npos) << saved;
  EXPECT_DOUBLE_EQ(fluid.tc(1), 305.5);
}

// A name refused in the grid keeps the other edits of the same step: once
// the name is corrected they are saved.
TEST_F(ProjectCommands, RefusedNameKeepsTheOtherEdits) {
  write_file(path("golden3.vnk"), golden_project());
  script_set({reply(4)});
  open_project(path("golden3.vnk"));
  script_set({reply(4), reply(4), reply(4)});
  int mode = 0;
  disp_new_proj(mode);
  script_clear();
  run_actions({action(999, cell_edit(2, 1, "299.25")), action(999, cell_edit(1, 2, "C 1")),
               reply(4), action(150), reply(4)});
  EXPECT_EQ(count_prefix(transcript_lines(),
                         "message: Input error | Invalid component name:|Blanks, comma, and / "
                         "are not allowed"),
            2)
      << joined(transcript_lines());
  EXPECT_EQ(read_file(path("golden3.vnk")), golden_project());  // nothing saved yet
  run_actions({action(999, cell_edit(1, 2, "C1x")), action(150)});
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::string saved = read_file(path("golden3.vnk"));
  EXPECT_NE(saved.find("\n 299.25 "), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n C1x "), std::string::npos) << saved;
}

// A project cut a few lines after "[shift_data]" opens with its defaults
// and one notice that names the section and the sections lost with the
// cut, before anything is written.
TEST_F(ProjectCommands, TruncatedSectionIsNamedWhenTheProjectOpens) {
  std::string text = golden_project();
  text.resize(text.find("[shift_data]"));
  text += "[shift_data]\n       -0.100000000000000\n";
  write_file(path("cut.vnk"), text);
  script_set({reply(4)});
  open_project(path("cut.vnk"));
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.project_open, 1);
  const std::string box = "message: Loading project | " + path("cut.vnk") +
                          ": component names may hold no blank, comma or /; they were "
                          "renamed: 'n C10' to n_C10||" +
                          path("cut.vnk") +
                          ": section [shift_data] could not be read; defaults are used||" +
                          path("cut.vnk") +
                          " ends early; sections [parachor], [crit_visc], [Exp_data], [units], "
                          "[STD], [CID], [HYD], [WAT], [rpore] are missing";
  EXPECT_EQ(count_lines(transcript_lines(), box), 1) << joined(transcript_lines());
  EXPECT_EQ(read_file(path("cut.vnk")), text);
  EXPECT_DOUBLE_EQ(fluid.vshift(1), 1.0 - 2.258 / std::pow(44.01, 0.1823));
}

// Two damaged experiments, a CME row deleted and a pressure lost from a
// conditions line: one notice each, naming the experiment, with a blank
// line between the notices of the box.
TEST_F(ProjectCommands, EachDroppedExperimentHasANoticeOfItsOwn) {
  std::string text = golden_project();
  const std::string empty = "[Exp_data]\n           0\n";  // line 103
  ASSERT_NE(text.find(empty), std::string::npos);
  text.replace(text.find(empty), empty.size(),
               "[Exp_data]\n 2\n"
               " 1\nCME A\n 356.0 256.0\n 2 2\n 1 5\n 300.0 0.95\n 1\n 0\n"  // a row lost
               " 1\nCME B\n 350.0\n 1 2\n 1 5\n 300.0 0.9\n 1\n 0\n");
  write_file(path("exp.vnk"), text);
  script_set({reply(4)});
  open_project(path("exp.vnk"));
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(exp_count, 0);
  // CME A takes the gas and flag lines for its second row and fails on the
  // name of CME B, where its regression flag is wanted.
  const std::string p = path("exp.vnk");
  const std::string box =
      "message: Loading project | " + p +
      ": component names may hold no blank, comma or /; they were renamed: 'n C10' to n_C10||" + p +
      ", line 114 in section [Exp_data]: experiment \"CME A\" cannot be read and is dropped||" + p +
      ", line 115 in section [Exp_data]: experiment \"CME B\" is dropped: its conditions line "
      "lacks the temperature or the pressure";
  EXPECT_EQ(count_lines(transcript_lines(), box), 1) << joined(transcript_lines());
}

// A body that cannot be read names the file and the line.
TEST_F(ProjectCommands, UnreadableProjectShowsTheReadersBox) {
  std::string text = golden_project();
  text.replace(text.find(" 72.8000 "), 8, " -72.800");
  write_file(path("bad.vnk"), text);
  script_set({reply(4)});
  open_project(path("bad.vnk"));
  EXPECT_EQ(app_settings.project_open, 0);
  EXPECT_EQ(count_lines(transcript_lines(),
                        "message: Error while loading file | Invalid input format       "),
            1)
      << joined(transcript_lines());
}

}  // namespace
}  // namespace varnok
