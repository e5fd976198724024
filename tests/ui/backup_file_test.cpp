#include "ui/backup_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTableWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/app_settings.h"
#include "core/file_guard.h"
#include "core/safe_write.h"
#include "core/text_buffers.h"
#include "platform/gui_widgets.h"
#include "project/registry_settings.h"
#include "project_session.h"
#include "stores/main_widgets.h"
#include "tests/platform/widget_driver.h"
#include "thermo/fluid_record.h"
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

using testing::slurp;

QTableWidget* table(int grid) {
  gui::Widget* rec = gui::find(grid);
  return rec ? qobject_cast<QTableWidget*>(rec->w.data()) : nullptr;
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
  // A new four-component project open on the master window.
  void open_new_project() {
    open_window();
    script_set({testing::new_project_choice(1048),
                testing::standard_components(kFourComponents, testing::kPr78)});
    newproject();
    ASSERT_EQ(app_settings.project_open, 1);
    script_clear();
  }
  // A copy of a new four-component project, as the main loop writes it.
  void write_copy() {
    open_new_project();
    generate_backupfile();
    close_project();
    close_master_window();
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
  const std::string why = " (writing the file failed: No space left on device)";
  EXPECT_EQ(count_lines(lines, told + why + "; the older copy is kept"), 1) << joined(lines);
  generate_backupfile();
  EXPECT_EQ(first_line(copy()), "own.vnk");

  fs::remove(copy());
  set_safe_write_fault(1);
  generate_backupfile();
  set_safe_write_fault(0);
  lines = transcript_lines();
  EXPECT_EQ(count_lines(lines, told + why + "; no copy is kept until one can be written"), 1)
      << joined(lines);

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

// Cells typed in the "Critical prop." grid, each ended by Return, are in the
// copy written before the next action, though no command has read the grid
// back: after a kill at most the last edit is missing.
TEST_F(BackupFile, TheCopyHoldsTheCellsTypedInTheGrid) {
  open_new_project();
  QTableWidget* grid = table(main_widgets.tabs.crit_grid);
  ASSERT_NE(grid, nullptr);
  QWidget* window = grid->window();
  test::WidgetDriver d;
  const auto enter = [&](int column, int row, const char* text) {
    d.add([=] { test::click_cell(grid, column, row); });
    d.add([=] { test::type_text(window, text); });
    d.add([=] { test::press_key(window, Qt::Key_Return); });
  };
  d.add([=] { window->activateWindow(); });
  enter(2, 4, "595");  // Tc of nC7, K
  enter(3, 3, "25");   // Pc of propane, atm
  std::string copy_then;
  bool done = false;
  d.add([&] {
    copy_then = slurp(copy());  // as a kill now would leave it
    done = true;
    gui::queue_action({.code = 0});
  });
  d.start([] {});
  // The main loop's pass: the copy before every command.
  for (int k = 0; k < 1000 && !done; ++k) {
    const int code = GMACTION();
    GMENQACTIONSTATE(action_state);
    generate_backupfile();
    if (!done) run_command(code);
  }
  GMFLUSHCALLBACKQUEUE();
  ASSERT_TRUE(d.all_ran());
  ASSERT_FALSE(copy_then.empty());
  close_project();
  const fs::path then = dir_ / "then.vnk";
  std::ofstream(then, std::ios::binary) << copy_then;
  file_path = then.string();
  int status = 0;
  load_project_file(status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(fluid.comp_names[3], "nC7");
  EXPECT_DOUBLE_EQ(fluid.tc(4), 595.0);
  EXPECT_DOUBLE_EQ(fluid.pc(3), 25.0);
  delete_backupfile();
}

// A second copy started elsewhere writes its folder into the shared
// settings as the start folder; the running copy's recovery file stays in
// the folder it started in, and its normal end removes it there.
TEST_F(BackupFile, ARunningCopyKeepsItsRecoveryFileWhereItStarted) {
  open_new_project();
  generate_backupfile();
  ASSERT_TRUE(fs::exists(copy()));
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  int status = 0;
  set_start_dir_reg(elsewhere.string(), status);  // as a start in that folder does
  ASSERT_EQ(status, -1);
  project_name = "later.vnk";
  generate_backupfile();
  EXPECT_EQ(first_line(copy()), "later.vnk");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  delete_backupfile();
  EXPECT_FALSE(fs::exists(copy()));
  EXPECT_FALSE(fs::exists(dir_ / ".vkback.up.lock"));
  close_project();
}

// A link another user makes at the copy's name, after this copy took the
// name, is replaced by the copy: the file it points to is never written.
TEST_F(BackupFile, TheCopyReplacesALinkAtItsNameNeverItsTarget) {
  const fs::path victim = dir_ / "victim" / "own.vnk";
  fs::create_directories(victim.parent_path());
  std::ofstream(victim) << "the victim's own file\n";
  open_new_project();
  ASSERT_EQ(backup_file_path(), copy().string());  // taken at the start
  fs::create_symlink(victim, copy());
  script_set({});
  generate_backupfile();
  generate_backupfile();
  EXPECT_FALSE(script_failed()) << script_diagnostic() << joined(transcript_lines());
  EXPECT_EQ(slurp(victim), "the victim's own file\n");
  EXPECT_FALSE(fs::is_symlink(copy()));
  EXPECT_EQ(first_line(copy()), "New.vnk");
  delete_backupfile();
  close_project();
}

// Every one of the 64 names taken, by links another user planted at the lock
// names or by running copies: no copy is written, and the box says why.
TEST_F(BackupFile, WithEveryBackupNameTakenTheBoxSaysWhy) {
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "kept\n";
  const auto lock_name = [&](int slot) {
    return dir_ / (slot == 1 ? std::string(".vkback.up.lock")
                             : ".vkback-" + std::to_string(slot) + ".up.lock");
  };
  const std::string none = "message: Backup file | No backup copy can be written in " +
                           dir_.string() + ": all 64 backup names are in use";
  const struct {
    const char* what;
    bool links;
    std::string told;
  } cases[] = {
      {"links", true, none + " (" + lock_name(1).string() + " is a link or another user's file)"},
      {"running copies", false, none + " by other running copies"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FileLock> running(64);
    for (int slot = 1; slot <= 64; ++slot) {
      if (c.links)
        fs::create_symlink(victim, lock_name(slot));
      else
        ASSERT_TRUE(running[std::size_t(slot - 1)].try_lock(lock_name(slot)));
    }
    open_new_project();
    script_set({reply(4)});
    generate_backupfile();
    generate_backupfile();  // told once
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(count_lines(transcript_lines(), c.told), 1) << joined(transcript_lines());
    EXPECT_FALSE(fs::exists(copy()));
    EXPECT_EQ(slurp(victim), "kept\n");
    close_project();
    close_master_window();
    script_clear();
    delete_backupfile();
    for (FileLock& lock : running) lock.remove();
    for (int slot = 1; slot <= 64; ++slot) fs::remove(lock_name(slot));
  }
}

// A copy that found every name in use searches again at each action, but
// takes only a free name: the file a killed copy leaves meanwhile stays, to
// be offered at the next start.
TEST_F(BackupFile, ALaterSearchNeverWritesOverAKilledCopysFile) {
  const auto slot_path = [&](int slot, bool lock) {
    const std::string name =
        slot == 1 ? std::string(kBackupFileName) : "vkback-" + std::to_string(slot) + ".up";
    return dir_ / (lock ? "." + name + ".lock" : name);
  };
  std::vector<FileLock> running(64);
  for (int slot = 1; slot <= 64; ++slot)
    ASSERT_TRUE(running[std::size_t(slot - 1)].try_lock(slot_path(slot, true)));
  open_new_project();
  script_set({reply(4)});
  generate_backupfile();  // every name in use: told
  std::ofstream(slot_path(5, false)) << "killed copy's project\n";
  running[4].release();  // that copy is killed
  generate_backupfile();
  EXPECT_EQ(first_line(slot_path(5, false)), "killed copy's project");
  EXPECT_FALSE(script_failed()) << script_diagnostic();
  close_project();
  delete_backupfile();
  for (FileLock& lock : running) lock.remove();
}

// Two copies that do not read, one after the other, are both kept, each
// under a name of its own that the box gives.
TEST_F(BackupFile, ASecondUnreadableCopyIsKeptBesideTheFirst) {
  const std::vector<std::string> kept = {kUnreadableBackupName,
                                         std::string(kUnreadableBackupName) + "-2"};
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::string text = "not a project " + std::to_string(k + 1);
    std::ofstream(copy()) << text << "\n";
    script_set({reply(6), reply(4), reply(4), testing::dialog(kNewProjectDialog, 2), action(-1)});
    EXPECT_EQ(main_program(""), 0);
    EXPECT_FALSE(script_failed()) << script_diagnostic();
    EXPECT_EQ(count_lines(transcript_lines(),
                          "message: Backup file | The backup copy could not be read; it is kept "
                          "as " +
                              (dir_ / kept[k]).string()),
              1)
        << joined(transcript_lines());
    EXPECT_EQ(first_line(dir_ / kept[k]), text);
    script_clear();
  }
  EXPECT_EQ(first_line(dir_ / kept[0]), "not a project 1");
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
