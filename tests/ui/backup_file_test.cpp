#include "ui/backup_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/app_settings.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "project_session.h"
#include "ui/mission.h"
#include "ui/new_project.h"
#include "ui/program_start.h"
#include "ui/project_commands.h"
#include "ui_fixture.h"

namespace varnok {
namespace {

namespace fs = std::filesystem;
using testing::action;
using testing::count_lines;
using testing::count_prefix;
using testing::joined;
using testing::reply;

const std::vector<int> kFourComponents = {4, 5, 6, 12};

ScriptItem crash_item() {
  ScriptItem item;
  item.kind = ScriptItem::Kind::crash;
  item.code = 3;
  return item;
}

std::string first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

class BackupFile : public testing::UiTest {
 protected:
  fs::path copy() const { return dir_ / kBackupFileName; }
  // A copy of a new four-component project, as the main loop writes it.
  void write_copy() {
    open_window();
    script_set({testing::new_project_choice(1048),
                testing::standard_components(kFourComponents, testing::kPr78)});
    newproject();
    ASSERT_EQ(app_settings.project_open, 1);
    generate_backupfile();
    close_project();
    close_master_window();
    script_clear();
    ASSERT_TRUE(fs::exists(copy()));
  }
};

TEST_F(BackupFile, CrashLeavesTheCopyAndYesRestoresItUnderABackupName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Set here only: the process that runs the session keeps the one it inherits.
  setenv("VARNOK_CRASH_DIR", dir_.c_str(), 0);
  EXPECT_EXIT(
      {
        // The test runs again in a process of its own: the session works in
        // this folder, not in the scratch folder that process made.
        const fs::path own = fs::current_path();
        fs::current_path(std::getenv("VARNOK_CRASH_DIR"));
        fs::remove_all(own);
        script_set({testing::new_project_choice(1048),
                    testing::standard_components(kFourComponents, testing::kPr78), action(4242),
                    crash_item()});
        main_program("");
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "");
  unsetenv("VARNOK_CRASH_DIR");
  ASSERT_TRUE(fs::exists(copy()));

  // The next start asks; Yes shows the copy's project, and Save writes a
  // file of its own beside the copy.
  script_set({reply(6), action(150), action(-1), reply(7)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "message: Backup file exist | Varnok was not shut down correctly"),
            1)
      << joined(lines);
  EXPECT_EQ(count_prefix(lines, "dialog: Create a new project"), 0) << joined(lines);
  const fs::path restored = dir_ / "New(Backup).vnk";
  EXPECT_EQ(count_lines(lines, "title:  Varnok v3.0  -  " + restored.string()), 1) << joined(lines);
  EXPECT_EQ(project_name, "New(Backup).vnk");
  ASSERT_TRUE(fs::exists(restored));
  EXPECT_EQ(first_line(restored), "New(Backup).vnk");
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_FALSE(fs::exists(dir_ / "New.vnk"));
}

TEST_F(BackupFile, NoDeletesTheCopyAndTheNextStartAsksNothing) {
  write_copy();
  script_set({reply(7), testing::dialog(kNewProjectDialog, 2), action(-1)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Backup file exist"), 1);
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_EQ(app_settings.project_open, 0);

  script_clear();
  script_set({testing::dialog(kNewProjectDialog, 2), action(-1)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_EQ(count_prefix(transcript_lines(), "message: Backup file exist"), 0);
}

// The only copy of the unsaved work is kept under a name of its own, and
// the box says where.
TEST_F(BackupFile, AnUnreadableCopyIsKeptAndANewProjectOffered) {
  std::ofstream(copy()) << "not a project\n";
  script_set({reply(6), reply(4), reply(4), testing::dialog(kNewProjectDialog, 2), action(-1)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "message: Error while loading file"), 1) << joined(lines);
  const fs::path kept = dir_ / kUnreadableBackupName;
  EXPECT_EQ(count_prefix(
                lines, "message: Backup file | The backup copy could not be read; it is kept as " +
                           kept.string()),
            1)
      << joined(lines);
  EXPECT_EQ(count_prefix(lines, "dialog: Create a new project"), 1) << joined(lines);
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_EQ(first_line(kept), "not a project");
  EXPECT_EQ(app_settings.project_open, 0);
}

// A copy that cannot be written is told once, and the older copy is kept:
// after a crash it still holds all but the last actions. Without an older
// copy the box claims none.
TEST_F(BackupFile, ACopyThatCannotBeWrittenIsToldAndTheOlderOneKept) {
  write_copy();
  open_window();
  app_settings.project_open = 1;
  project_name = "own.vnk";
  script_set({reply(4), reply(4)});
  set_safe_write_fault(1);
  generate_backupfile();
  generate_backupfile();
  set_safe_write_fault(0);
  EXPECT_EQ(first_line(copy()), "New.vnk");
  const std::string told = "message: Backup file | The backup copy " + copy().string() +
                           " could not be written";
  std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, told + "; the older copy is kept"), 1) << joined(lines);
  generate_backupfile();
  EXPECT_EQ(first_line(copy()), "own.vnk");

  fs::remove(copy());
  set_safe_write_fault(1);
  generate_backupfile();
  set_safe_write_fault(0);
  lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, told), 1) << joined(lines);

  // A start folder where nothing can be made: the copy and its lock both
  // fail, and the box says so (root writes into read-only folders anyway).
  if (::geteuid() != 0) {
    generate_backupfile();
    delete_backupfile();
    ::chmod(dir_.c_str(), 0555);
    script_clear();
    script_set({reply(4)});
    generate_backupfile();
    ::chmod(dir_.c_str(), 0755);
    lines = transcript_lines();
    EXPECT_EQ(count_lines(lines, told), 1) << joined(lines);
  }
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  app_settings.project_open = 0;
}

TEST_F(BackupFile, NormalExitLeavesNoCopy) {
  script_set({testing::new_project_choice(1048),
              testing::standard_components(kFourComponents, testing::kPr78), action(4242),
              action(-1), reply(7)});
  EXPECT_EQ(main_program(""), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  EXPECT_FALSE(fs::exists(copy()));
}

// Started with a project path while a copy is present: Yes shows the copy's
// fluid, not the grids of the project the command line opened.
TEST_F(BackupFile, RestoreReplacesAProjectOpenedFromTheCommandLine) {
  open_window();
  script_set({testing::new_project_choice(1048),
              testing::standard_components({1, 2, 3, 4}, testing::kSrk)});
  newproject();
  ASSERT_EQ(app_settings.project_open, 1);
  file_path = (dir_ / "start.vnk").string();
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  close_project();
  close_master_window();
  script_clear();
  write_copy();  // Methane, Ethane, Propane, nC7

  script_set({reply(6), action(150), action(-1), reply(7)});
  EXPECT_EQ(main_program((dir_ / "start.vnk").string()), 0);
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  const fs::path restored = dir_ / "New(Backup).vnk";
  ASSERT_TRUE(fs::exists(restored)) << joined(transcript_lines());
  close_master_window();
  script_clear();
  open_window();
  open_project(restored.string());
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(app_settings.ncomp, 4);
  EXPECT_EQ(fluid.comp_names[0], "Methane");
  EXPECT_EQ(fluid.comp_names[3], "nC7");
}

// Started with a project path while an unreadable copy is present: the copy
// is read before the project gives way, so the project stays open as it was.
TEST_F(BackupFile, UnreadableCopyLeavesTheProjectOpenedFromTheCommandLine) {
  open_window();
  script_set({testing::new_project_choice(1048),
              testing::standard_components({1, 2, 3, 4}, testing::kSrk)});
  newproject();
  ASSERT_EQ(app_settings.project_open, 1);
  const fs::path start = dir_ / "start.vnk";
  file_path = start.string();
  int status = 0;
  save_project(status);
  ASSERT_EQ(status, 0);
  const std::string first_name = fluid.comp_names[0];
  close_project();
  close_master_window();
  script_clear();
  // The project as a start with it and a Save leave it (the feeds normalised).
  script_set({action(150), action(-1)});
  ASSERT_EQ(main_program(start.string()), 0);
  ASSERT_FALSE(script_failed()) << script_diagnostic();
  script_clear();
  std::ifstream in(start);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::ofstream(copy()) << "not a project\n";

  // Yes, the reader's box, the box that tells where the copy is kept, then
  // Save writes the project to its own file.
  script_set({reply(6), reply(4), reply(4), action(150), action(-1)});  // no save question after
  EXPECT_EQ(main_program(start.string()), 0);
  EXPECT_TRUE(script_exhausted());
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  const std::vector<std::string> lines = transcript_lines();
  EXPECT_EQ(count_prefix(lines, "message: Error while loading file"), 1) << joined(lines);
  EXPECT_EQ(count_prefix(lines, "dialog: Create a new project"), 0) << joined(lines);
  const auto failed = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("message: Error while loading file", 0) == 0;
  });
  EXPECT_NE(std::find(failed, lines.end(), "title:  Varnok v3.0  -  " + start.string()),
            lines.end())
      << joined(lines);
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_FALSE(fs::exists(dir_ / "New(Backup).vnk"));
  std::ifstream again(start);
  const std::string after((std::istreambuf_iterator<char>(again)),
                          std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before);            // the project put back whole
  EXPECT_EQ(fluid.comp_names[0], "");  // closed at the exit
  close_master_window();
  script_clear();
  open_window();
  open_project(start.string());
  ASSERT_EQ(app_settings.project_open, 1);
  EXPECT_EQ(fluid.comp_names[0], first_name);
}

// A copy cut short is restored with the notice of what it lost, and kept
// under a name of its own until the restored project is saved; closed
// unsaved, the kept copy stays, whatever is saved later.
TEST_F(BackupFile, ACopyCutShortIsKeptUntilTheRestoredProjectIsSaved) {
  write_copy();
  std::vector<std::string> lines;
  {
    std::ifstream in(copy());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  const auto cut = std::find(lines.begin(), lines.end(), "[parachor]");
  ASSERT_NE(cut, lines.end());
  lines.erase(cut, lines.end());
  std::string cut_text;
  for (const std::string& line : lines) cut_text += line + "\n";
  const fs::path kept = dir_ / kDamagedBackupName;

  for (const bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "saved" : "closed unsaved");
    std::ofstream(copy()) << cut_text;
    open_window();
    // Yes, the notice of the load, the box that tells where the copy is kept.
    script_set({reply(6), reply(4), reply(4)});
    int flag = 0;
    check_backupfile(flag);
    ASSERT_EQ(flag, 1);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    const std::vector<std::string> shown = transcript_lines();
    EXPECT_EQ(count_prefix(shown, "message: Loading project | " + copy().string() + " ends early"),
              1)
        << joined(shown);
    const std::string where =
        "message: Backup file | The backup copy was not whole; it is kept as " + kept.string() +
        " until the project is saved";
    EXPECT_EQ(count_lines(shown, where), 1) << joined(shown);
    EXPECT_FALSE(fs::exists(copy()));
    ASSERT_TRUE(fs::exists(kept));
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              cut_text);
    in.close();
    int mode = 0;
    disp_new_proj(mode);
    // The copies of the actions that follow leave it alone.
    generate_backupfile();
    EXPECT_TRUE(fs::exists(copy()));
    EXPECT_TRUE(fs::exists(kept));
    script_clear();
    script_set({});
    if (!saved) close_project();
    if (!saved) {
      script_set({testing::new_project_choice(1048),
                  testing::standard_components(kFourComponents, testing::kPr78)});
      newproject();
      ASSERT_EQ(app_settings.project_open, 1);
      file_path = (dir_ / "other.vnk").string();
    }
    int status = 0;
    save_project(status);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(fs::exists(kept), !saved);
    close_project();
    close_master_window();
    script_clear();
    fs::remove(copy());
  }
}

TEST_F(BackupFile, CopyKeepsTheProjectsOwnPath) {
  open_window();
  app_settings.project_open = 1;
  file_path = (dir_ / "own.vnk").string();
  project_name = "own.vnk";
  generate_backupfile();
  EXPECT_EQ(file_path, (dir_ / "own.vnk").string());
  EXPECT_EQ(first_line(copy()), "own.vnk");
  // Without a copy the look at start leaves the open project's path alone.
  fs::remove(copy());
  int flag = 0;
  check_backupfile(flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(file_path, (dir_ / "own.vnk").string());
  // No copy is written while no project is open.
  app_settings.project_open = 0;
  generate_backupfile();
  EXPECT_FALSE(fs::exists(copy()));
}

TEST(BackupName, ExtensionReplacedInAnyCaseOrAppended) {
  const struct {
    const char* name;
    const char* restored;
  } cases[] = {
      {"New.vnk", "New(Backup).vnk"},         {"/data/Field A.VNK", "/data/Field A(Backup).vnk"},
      {"oil.Vnk", "oil(Backup).vnk"},         {"fluid", "fluid(Backup).vnk"},
      {"fluid.dat", "fluid.dat(Backup).vnk"}, {"vnk", "vnk(Backup).vnk"}};
  for (const auto& c : cases) EXPECT_EQ(backup_project_name(c.name), c.restored) << c.name;
}

}  // namespace
}  // namespace varnok
