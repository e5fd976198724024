#include "ui/program_start.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "core/fortran_format.h"
#include "core/text_buffers.h"
#include "platform/settings_store.h"
#include "project/registry_settings.h"
#include "thermo/fluid_record.h"
#include "ui/debug_log.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

using testing::action;
using testing::count_lines;
using testing::count_prefix;
using testing::dialog;
using testing::joined;

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ProgramStart : public testing::UiTest {};

TEST_F(ProgramStart, NoArgumentCancelledNewProjectThenExit) {
  script_set({dialog(kNewProjectDialog, 2), action(-1)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_TRUE(script_exhausted());
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "title:  Varnok v3.0"), 2) << joined(lines);  // alone, then with New.vnk
  EXPECT_EQ(lines.front(), "title:  Varnok v3.0") << joined(lines);
  EXPECT_EQ(count_lines(lines, "dialog: Create a new project | 143"), 1) << joined(lines);
  EXPECT_EQ(count_prefix(lines, "message: Closing project"), 0) << joined(lines);
  EXPECT_EQ(app_settings.project_open, 0);
  EXPECT_FALSE(std::filesystem::exists("VKdbg.txt"));
}

TEST_F(ProgramStart, WindowTitleAfterCancelNamesTheProposedProject) {
  script_set({dialog(kNewProjectDialog, 2)});  // the exhausted script then exits
  EXPECT_EQ(main_program(""), 0);
  const std::string expected =
      "title:  Varnok v3.0  -  " + (std::filesystem::current_path() / "New.vnk").string();
  EXPECT_EQ(count_lines(transcript_lines(), expected), 1) << joined(transcript_lines());
}

TEST_F(ProgramStart, DebugLogTracesTheStartAndEachAction) {
  script_set({dialog(kNewProjectDialog, 2), action(4242), action(-1)});
  EXPECT_EQ(main_program("1"), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::string copy = (std::filesystem::current_path() / "vkback.up").string();
  const std::string length_line =
      " check_backupfile - set backup file() " + fmt_i(static_cast<int>(copy.size()), 12);
  const std::vector<std::string> expected = {" calling activate()",
                                             " calling mission()",
                                             " check_backupfile()",
                                             " check_backupfile - get_start_dir_reg()",
                                             length_line,
                                             length_line,
                                             " " + copy.substr(0, 20),
                                             " check_backupfile - inquire()",
                                             " newproject()",
                                             " generate_backupfile()",
                                             " generate_backupfile()"};
  EXPECT_EQ(read_lines("VKdbg.txt"), expected);
  EXPECT_FALSE(debug_log);
}

TEST_F(ProgramStart, OtherSwitchesWriteNoDebugLog) {
  for (const char* arg : {"7", "x", "0", " "}) {
    script_set({dialog(kNewProjectDialog, 2), action(-1)});
    EXPECT_EQ(main_program(arg), 0) << arg;
    EXPECT_FALSE(std::filesystem::exists("VKdbg.txt")) << "argument \"" << arg << "\"";
    script_clear();
  }
}

TEST_F(ProgramStart, LongArgumentIsCutAt240Characters) {
  std::string path(300, 'a');
  path.replace(0, 3, "dir");
  script_set({dialog(kNewProjectDialog, 2), action(-1)});
  EXPECT_EQ(main_program(path), 0);
  EXPECT_EQ(command_line, path.substr(0, 240));
  // A path is no debug switch.
  EXPECT_FALSE(std::filesystem::exists("VKdbg.txt"));
}

TEST_F(ProgramStart, StartResetsBothRegistryFoldersToTheWorkingFolder) {
  int status = 0;
  create_registry_defaults(status);
  set_start_dir_reg("/", status);
  set_current_dir_reg("/", status);
  script_set({dialog(kNewProjectDialog, 2), action(-1)});
  EXPECT_EQ(main_program(""), 0);
  std::string start, current;
  get_start_dir_reg(start, status);
  get_current_dir_reg(current, status);
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(start, here);
  EXPECT_EQ(current, here);
  EXPECT_EQ(start_folder, here);
}

// A settings file that is a pipe neither holds the start nor goes unsaid:
// a box names it before the new-project dialog, and the settings the start
// writes go to a new plain file.
TEST_F(ProgramStart, ASettingsFileThatIsAPipeIsSetAsideWithABox) {
  const std::filesystem::path ini = dir_ / "varnok.ini";
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  use_ini_settings();
  script_set({testing::reply(4), dialog(kNewProjectDialog, 2), action(-1)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, "message: Settings file | The settings file " + ini.string() +
                                   " is a named pipe (FIFO); it is kept as " + ini.string() +
                                   ".unusable and the defaults are used"),
            1)
      << joined(lines);
  EXPECT_TRUE(std::filesystem::is_regular_file(ini));
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "varnok.ini.unusable"));
  use_memory_settings();
}

TEST_F(ProgramStart, NewProjectDefaults) {
  init_program();
  fluid.kij(2, 3) = 0.1;
  pore_radius = 0.01;
  init_project_data();
  EXPECT_EQ(project_name, "New.vnk");
  EXPECT_EQ(app_settings.ncomp, 15);
  EXPECT_EQ(app_settings.eos_code, 1);
  EXPECT_EQ(app_settings.task_index, 1);
  EXPECT_EQ(app_settings.t_unit, 1);
  EXPECT_EQ(app_settings.p_unit, 1);
  EXPECT_DOUBLE_EQ(app_settings.task_t, 375.0);
  EXPECT_DOUBLE_EQ(app_settings.task_p, 100.0);
  EXPECT_EQ(app_settings.slimtube_cfg.cells, 100);
  EXPECT_DOUBLE_EQ(app_settings.env_p_max, 1000.0);
  EXPECT_EQ(crit_grid_text(1, 1), "Comp1");
  EXPECT_EQ(crit_grid_text(40, 1), "Comp40");
  EXPECT_EQ(crit_grid_text(17, 6), "0.3");
  EXPECT_EQ(crit_grid_text(17, 2), "0.0");
  EXPECT_EQ(fluid.kij(2, 3), 0.0);
  for (int j = 1; j <= kFeedCols; ++j) {
    EXPECT_EQ(feed_tables.gas_compositions(1, j), 1.0) << "gas " << j;
    EXPECT_EQ(feed_tables.gas_compositions(2, j), 0.0) << "gas " << j;
  }
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(feed_tables.oil_compositions(i, 1), 1.0) << i;
  EXPECT_EQ(feed_tables.oil_compositions(1, 2), 0.0);
  EXPECT_EQ(pore_radius, 1.0);
  EXPECT_EQ(hydrate_type, 1);
  EXPECT_EQ(ncomp_labels(9), "9");
  EXPECT_EQ(ncomp_labels(40), "40");
  EXPECT_EQ(program_title, " Varnok v3.0");
}

TEST_F(ProgramStart, StatusBarDateHasNineCharacters) {
  const std::string date = status_date_text();
  ASSERT_EQ(date.size(), 9u) << date;
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[6], '-');
}

// Without a display the widget kit cannot start: the program says so and
// ends with code 0.
TEST_F(ProgramStart, ProgramWithoutDisplayEndsWithCodeZero) {
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") +
                              VARNOK_PROGRAM + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  const int rc = pclose(out);
  EXPECT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0);
  EXPECT_NE(text.find("Error initializing application Varnok_2_04"), std::string::npos) << text;
}

// --- The command table ---------------------------------------------------------

class CommandTable : public testing::UiTest {};

TEST_F(CommandTable, UnknownCodesMatchNoRow) {
  for (int code : {0, 2, 49, 303, 997, 1002, 4242, 8000, 8013, 10000, 11000, 12004, 14500, 30000})
    EXPECT_EQ(find_command(code), nullptr) << code;
  for (int code : {-1, 1, 50, 150, 998, 1001, 1234, 8001, 8012, 9003, 10999, 14499, 26000})
    EXPECT_NE(find_command(code), nullptr) << code;
}

TEST_F(CommandTable, ProjectCommandsAreGuardedWhileNoProjectIsOpen) {
  // Save, gas and lumping commands also need an open project, so that a
  // closed project's file is never overwritten with the emptied stores.
  for (int code : {7001, 288, 150, 276, 278, 301, 2000}) {
    const command_row* row = find_command(code);
    ASSERT_NE(row, nullptr) << code;
    app_settings.project_open = 0;
    EXPECT_FALSE(guard_passes(row->guard)) << code;
    app_settings.project_open = 1;
    EXPECT_TRUE(guard_passes(row->guard)) << code;
  }
  const command_row* close = find_command(250);
  app_settings.project_open = -1;
  EXPECT_TRUE(guard_passes(close->guard));
  app_settings.project_open = 0;
  EXPECT_FALSE(guard_passes(close->guard));
}

TEST_F(CommandTable, IgnoredActionsShowNothingAndChangeNothing) {
  script_set({dialog(kNewProjectDialog, 2), action(4242), action(7001), action(288), action(150),
              action(2000), action(250), action(-1)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  // Nothing after the new-project dialog: no box, no title, no page change.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "dialog: Create a new project | 143") << joined(lines);
  EXPECT_EQ(app_settings.ncomp, 15);
  EXPECT_EQ(app_settings.project_open, 0);
}

TEST_F(CommandTable, ExitWithAnOpenProjectAsksAndCancelStays) {
  open_window();
  app_settings.project_open = 1;
  script_set({testing::reply(1)});
  EXPECT_FALSE(run_command(-1));
  EXPECT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(count_lines(transcript_lines(), "message: Closing project | Save changes to project ?"), 1);
  // No: the loop ends.
  script_set({testing::reply(7)});
  EXPECT_TRUE(run_command(-1));
}

}  // namespace
}  // namespace varnok
